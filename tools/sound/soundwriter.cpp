// Writers of sound object and package files.
#include "tools/sound/soundwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/sound/dspadpcm.h"

namespace soundtool {

// Builds sound objects, packages and multitrack streams as byte vectors, and writes the demo set
// made of them to disk. ObjectFile puts a 40-byte header before a payload; ResourceObject builds
// such a payload from a 128-byte head, a list and further data, and most resource builders call it
// and then patch words of their own into the result. Object words are big-endian, while the
// package index and the PCM samples are little-endian. PutBE32, which underlies the patching,
// grows the vector with zeros when the word lies past its end, so a wrong offset changes the size
// instead of failing. WriteDemoSet ties the builders together and hands the results to WriteFile.
void PutBE32(Bytes& out, uint32_t offset, uint32_t value) {
  if (out.size() < offset + 4) out.resize(offset + 4);
  out[offset] = static_cast<uint8_t>(value >> 24);
  out[offset + 1] = static_cast<uint8_t>(value >> 16);
  out[offset + 2] = static_cast<uint8_t>(value >> 8);
  out[offset + 3] = static_cast<uint8_t>(value);
}

void AppendBE32(Bytes& out, uint32_t value) { PutBE32(out, static_cast<uint32_t>(out.size()), value); }

void AppendLE32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Bytes 0 to 31 stay zero, the type is at 32 and the allocation kind at 36. The payload starts at
// 40, the base that PutHead and PutElement add to their offsets.
Bytes ObjectFile(uint32_t type, const Bytes& payload, uint32_t allocationKind) {
  // Sized once for header and payload: GCC 12 at -O3 sees a false overflow in the growth of an insert.
  Bytes out(40 + payload.size(), 0);
  PutBE32(out, 32, type);
  PutBE32(out, 36, allocationKind);
  std::copy(payload.begin(), payload.end(), out.begin() + 40);
  return out;
}

// Offsets in `words` count from the start of the 68-byte head, not of the file. They are written
// after the kind, so a pair with offset 4 would replace it, and an offset past 64 would grow the
// head and push `tail` back.
Bytes EventObject(uint32_t kind, const std::vector<std::pair<uint32_t, uint32_t>>& words, const Bytes& tail) {
  Bytes head(68, 0);
  PutBE32(head, 4, kind);
  for (const auto& [offset, value] : words) PutBE32(head, offset, value);
  head.insert(head.end(), tail.begin(), tail.end());
  return ObjectFile(kTypeEvent, head);
}

// Bytes of one list element. Kinds outside the switch get 0, and for them the ids of a list add no
// bytes to the data.
static uint32_t ElementSize(uint32_t kind) {
  switch (kind) {
    case 2: return 4;
    case 3: return 8;
    case 4: return 16;
    case 5: return 20;
    case 6: return 40;
    case 7: return 28;
    default: return 0;
  }
}

// Sequences, switches, randoms, themes and multilayers keep the list offset at 12 and its count in a
// word of their own kind; other kinds keep the loader's words (offset 24, count 28).
static bool IsContainer(uint32_t kind) { return (kind >= 2 && kind <= 5) || kind == 7; }
// 0x2C is 44, so sequences and themes keep the count in the same word. That leaves their word 28
// free for the loop flag of a sequence and the loop start of a theme; switches, randoms and
// multilayers have the count at 28, which their builders must not overwrite.
static uint32_t ListCountWord(uint32_t kind) { return kind == 2 ? 0x2C : kind == 5 ? 44 : 0x1C; }

// Lays out the head, `listOffset` zero bytes, the list elements, a theme's outro and last the
// caller's data. Only the id of each element is filled in; the callers add the other words
// afterwards.
Bytes ResourceObject(const ResourceDesc& desc) {
  Bytes head(128, 0);
  PutBE32(head, 4, desc.kind);
  PutBE32(head, 8, desc.flags);
  PutBE32(head, 20, desc.dataLength);
  const uint32_t count = static_cast<uint32_t>(desc.list.size());
  if (IsContainer(desc.kind)) {
    PutBE32(head, 12, desc.listOffset);
    PutBE32(head, ListCountWord(desc.kind), count);
  } else {
    PutBE32(head, 12, desc.soundData);
    PutBE32(head, 16, desc.prefetchLength);
    PutBE32(head, 24, desc.listOffset);
    PutBE32(head, 28, count);
  }
  Bytes data(desc.listOffset, 0);
  const uint32_t stride = ElementSize(desc.kind);
  // An element of kind 6 carries its id in the last of its ten words; the other kinds begin with
  // it.
  const uint32_t at = desc.kind == 6 ? 36 : 0;
  for (uint32_t id : desc.list) {
    Bytes element(stride, 0);
    if (stride != 0) PutBE32(element, at, id);
    data.insert(data.end(), element.begin(), element.end());
  }
  if (desc.kind == 5) {
    // The outro record follows the part table; -1 says there is none.
    PutBE32(head, 48, desc.extraResource == kNullId ? kNullId : count * stride);
    // The outro has the size of a part and only its id filled in. With two parts of 20 bytes the
    // offset word is 40, the length of the part table.
    if (desc.extraResource != kNullId) {
      Bytes outro(stride, 0);
      PutBE32(outro, 0, desc.extraResource);
      data.insert(data.end(), outro.begin(), outro.end());
    }
  }
  // The caller's data comes after the list, so offsets into it that count from the start of the
  // data part have to include the list's bytes, as MultiLayerResource does.
  data.insert(data.end(), desc.data.begin(), desc.data.end());
  head.insert(head.end(), data.begin(), data.end());
  return ObjectFile(kTypeResource, head);
}

namespace {
// Copies the bit pattern without converting the value: 1.0f gives 0x3F800000.
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}
// A word of a resource object's 128-byte head (the object header comes first).
void PutHead(Bytes& object, uint32_t offset, uint32_t value) { PutBE32(object, 40 + offset, value); }
// A word of a list element: `index` from the list's start, element size `stride`.
void PutElement(Bytes& object, uint32_t stride, uint32_t index, uint32_t offset, uint32_t value) {
  // The 168 bytes skipped are object header and head, so this fits only objects whose list starts
  // the data part. Word 8 of a theme's part 1 lies at 168 + 20 + 8 = 196.
  PutBE32(object, 40 + 128 + index * stride + offset, value);
}
}  // namespace

// ResourceObject has already written the part count at 44 and the outro's offset at 48, so the
// words set here leave those two out. Word 20, its data length, is replaced by the volume.
Bytes ThemeResource(const ThemeDesc& desc) {
  std::vector<uint32_t> ids;
  for (const ThemePartDesc& part : desc.parts) ids.push_back(part.resource);
  Bytes object = ResourceObject({.kind = 5, .list = ids, .extraResource = desc.outro});
  PutHead(object, 20, static_cast<uint32_t>(desc.volume));
  PutHead(object, 28, desc.loopStart);
  PutHead(object, 32, desc.passes);
  PutHead(object, 36, FloatBits(desc.length));
  PutHead(object, 52, static_cast<uint32_t>(desc.fadeIn));
  PutHead(object, 60, static_cast<uint32_t>(desc.fadeOut));
  PutHead(object, 64, desc.fadeType);
  PutHead(object, 68, desc.fadeOutAtOnce);
  PutHead(object, 72, desc.notify);
  PutHead(object, 76, desc.notifyValue);
  PutHead(object, 80, desc.trackMask);
  PutHead(object, 84, desc.transitionType);
  for (uint32_t i = 0; i < desc.parts.size(); ++i) {
    PutElement(object, 20, i, 4, desc.parts[i].repeat);
    PutElement(object, 20, i, 8, desc.parts[i].endOfBlock);
    PutElement(object, 20, i, 12, desc.parts[i].count);
  }
  return object;
}

Bytes SilenceResource(float seconds) {
  Bytes object = ResourceObject({.kind = 8});
  uint32_t bits;
  std::memcpy(&bits, &seconds, sizeof bits);
  // Kind 8 is no container, so ResourceObject put the list count, 0 here, into word 28; the length
  // in seconds replaces it.
  PutBE32(object, 40 + 28, bits);
  return object;
}

// A sequence's element is the 4-byte id alone, so nothing is left to patch in the list and only
// head words follow.
Bytes SequenceResource(const SequenceDesc& desc) {
  Bytes object = ResourceObject({.kind = 2, .list = desc.elements});
  PutHead(object, 20, static_cast<uint32_t>(desc.volume));
  PutHead(object, 0x1C, desc.loop ? 1u : 0u);
  PutHead(object, 0x20, desc.loopStart);
  PutHead(object, 0x24, desc.loopEnd);
  PutHead(object, 0x28, desc.loopCount);
  PutHead(object, 0x30, FloatBits(desc.length));
  return object;
}

// ResourceObject places the ids at the start of the 16-byte elements, and the loop adds weight and
// repeat flag at 4 and 8. The last word of an element stays zero. A negative weight is stored as
// its two's complement word.
Bytes RandomResource(const RandomDesc& desc) {
  std::vector<uint32_t> ids;
  for (const RandomElementDesc& e : desc.elements) ids.push_back(e.resource);
  Bytes object = ResourceObject({.kind = 4, .list = ids});
  PutHead(object, 0x20, static_cast<uint32_t>(desc.silenceWeight));
  PutHead(object, 0x24, desc.silenceMayRepeat);
  PutHead(object, 0x28, desc.shuffle);
  for (uint32_t i = 0; i < desc.elements.size(); ++i) {
    PutElement(object, 16, i, 4, static_cast<uint32_t>(desc.elements[i].weight));
    PutElement(object, 16, i, 8, desc.elements[i].mayRepeat);
  }
  return object;
}

// The pairs are {resource, value}. Their order is kept and equal values are not merged, so each
// pair becomes one 8-byte element.
Bytes SwitchResource(const SwitchDesc& desc) {
  std::vector<uint32_t> ids;
  for (const auto& [resource, value] : desc.elements) ids.push_back(resource);
  Bytes object = ResourceObject({.kind = 3, .list = ids});
  PutHead(object, 0x20, desc.switchId);
  PutHead(object, 0x24, desc.defaultValue);
  PutHead(object, 0x28, desc.mayChange);
  for (uint32_t i = 0; i < desc.elements.size(); ++i) PutElement(object, 8, i, 4, desc.elements[i].second);
  return object;
}

Bytes MultiLayerResource(const MultiLayerDesc& desc) {
  std::vector<uint32_t> ids;
  for (const MultiLayerLayerDesc& layer : desc.layers) ids.push_back(layer.resource);
  // After the layer records: every layer's graph records, then every graph's points.
  const uint32_t layers = static_cast<uint32_t>(desc.layers.size()) * 28;
  uint32_t graphs = 0;
  for (const MultiLayerLayerDesc& layer : desc.layers) graphs += static_cast<uint32_t>(layer.graphs.size());
  // Room for all graph records is made first, because AppendBE32 adds the points at the end of
  // `tail` while the records in front are still being filled.
  Bytes tail(graphs * 24, 0);
  // Offsets count from the start of the layer records. Two layers with one and two graphs take 56
  // bytes, so the graph records start at 56 and 80 and the points at 56 + 3 * 24 = 128.
  uint32_t graphAt = layers, pointAt = layers + graphs * 24, g = 0;
  std::vector<uint32_t> graphOffsets;
  for (const MultiLayerLayerDesc& layer : desc.layers) {
    // Taken before the layer's graphs advance it. A layer without graphs gets the offset at which
    // the next layer's graphs start, with a count of 0.
    graphOffsets.push_back(graphAt);
    for (const MultiLayerGraphDesc& graph : layer.graphs) {
      PutBE32(tail, g * 24 + 0, graph.type);
      PutBE32(tail, g * 24 + 4, graph.parameter);
      PutBE32(tail, g * 24 + 8, static_cast<uint32_t>(graph.points.size()));
      // Stored before the loop below moves it on by 8 bytes a point, so it names this graph's own
      // first point.
      PutBE32(tail, g * 24 + 12, pointAt);
      for (const auto& [x, y] : graph.points) {
        AppendBE32(tail, FloatBits(x));
        AppendBE32(tail, FloatBits(y));
        pointAt += 8;
      }
      ++g;
      graphAt += 24;
    }
  }
  // The ids go in as the list, which puts the 28-byte layer records ahead of `tail` and makes the
  // offsets computed above come true.
  Bytes object = ResourceObject({.kind = 7, .list = ids, .data = tail});
  PutHead(object, 20, static_cast<uint32_t>(desc.volume));
  for (uint32_t i = 0; i < desc.layers.size(); ++i) {
    PutElement(object, 28, i, 4, static_cast<uint32_t>(desc.layers[i].graphs.size()));
    PutElement(object, 28, i, 8, graphOffsets[i]);
    PutElement(object, 28, i, 12, desc.layers[i].flag);
    PutElement(object, 28, i, 16, desc.layers[i].invert);
  }
  return object;
}

Bytes SoundDataObject(const Bytes& samples, uint32_t allocationKind) {
  return ObjectFile(kTypeSndData, samples, allocationKind);
}

// Also the base of the looping and Ogg resources, which overwrite some of these words; a change
// here reaches them too.
Bytes PcmSampleResource(uint32_t soundData, uint32_t channels, uint32_t rate, uint32_t bytes) {
  Bytes object = ResourceObject({.kind = 1, .soundData = soundData});
  auto put = [&](uint32_t offset, uint32_t value) { PutBE32(object, 40 + offset, value); };
  put(48, 1);  // software codec: PCM
  put(68, channels);
  put(76, rate);
  // Bytes a second at 16 bits a sample: 32000 Hz mono gives 64000.
  put(80, rate * 2 * channels);
  put(88, bytes);
  put(100, 1);  // codec: PCM
  put(112, 7);
  return object;
}

Bytes LoopingPcmSampleResource(uint32_t soundData, uint32_t channels, uint32_t rate, uint32_t attackBytes,
                               uint32_t loopBytes) {
  Bytes object = PcmSampleResource(soundData, channels, rate, attackBytes);
  const uint32_t frameBytes = 2 * channels;
  PutHead(object, 52, 1);  // loops
  // Attack and loop are given in bytes but stored here in frames: in stereo a frame has 4 bytes,
  // so 8000 attack bytes become 2000 frames. `channels` must not be 0. The attack's byte count is
  // already in word 88 from the PCM builder.
  PutHead(object, 84, attackBytes / frameBytes);
  PutHead(object, 92, loopBytes / frameBytes);
  PutHead(object, 96, loopBytes);
  return object;
}

Bytes OggSampleResource(uint32_t soundData, uint32_t channels, uint32_t rate, uint32_t frames, uint32_t bytes) {
  Bytes object = PcmSampleResource(soundData, channels, rate, bytes);
  // Whole seconds and at least 1, so that a stream shorter than a second does not divide by zero
  // below; 80000 frames at 32000 Hz count as 2.
  const uint32_t seconds = std::max(1u, frames / rate);
  // Replaces the PCM byte rate with the average rate of the compressed stream.
  PutHead(object, 80, bytes / seconds);
  PutHead(object, 84, frames);
  PutHead(object, 100, 4);  // codec: Ogg Vorbis
  return object;
}

Bytes DspSampleResource(uint32_t soundData, uint32_t rate, uint32_t samples, uint8_t firstPredScale) {
  // The channel header: sample count, loop start and last nibble (nibble offsets: two header nibbles
  // start every 8-byte frame of 14 samples), the coefficients, then the first frame's predictor and scale.
  Bytes header(64, 0);
  // Rounded up, since a partly filled frame still takes 8 bytes: 15 samples need 2 frames.
  const uint32_t frames = (samples + 13) / 14;
  PutBE32(header, 0, samples);
  PutBE32(header, 4, 2);
  // For 15 samples this is 16 + 2 + 1 - 1 = 18: nibbles 16 and 17 are the second frame's header,
  // and 18 is its first sample.
  PutBE32(header, 8, (frames - 1) * 16 + 2 + (samples - (frames - 1) * 14) - 1);
  // Each pair shares one word. The casts through uint16_t keep the sign of a negative second
  // coefficient out of the first one's half: {4096, -2048} becomes 0x1000F800.
  for (uint32_t i = 0; i < 8; ++i) {
    PutBE32(header, 16 + 4 * i,
            static_cast<uint32_t>(static_cast<uint16_t>(dsp::kCoefs[i][0])) << 16 |
                static_cast<uint16_t>(dsp::kCoefs[i][1]));
  }
  // The low byte of the big-endian word at 48, right after the eight coefficient words.
  header[51] = firstPredScale;
  Bytes object = ResourceObject({.kind = 1, .soundData = soundData, .data = header});
  PutHead(object, 48, 0);  // no software codec: the sample voices decode it
  PutHead(object, 68, 1);
  PutHead(object, 76, rate);
  PutHead(object, 84, samples);
  PutHead(object, 112, 7);  // no speaker
  PutHead(object, 120, 0);  // the header starts the data part
  return object;
}

// `rolloff` may be kNullId, which WriteDemoSet passes for its music events. The word at 56 is the
// only one that depends on `positioned`.
Bytes PlayEventObject(uint32_t resource, uint32_t rolloff, bool positioned) {
  return EventObject(1, {{8, resource}, {16, 0x10000u}, {28, rolloff}, {52, 1}, {56, positioned ? 1u : 0u}});
}

// A zero word, the point count and then 8 bytes a point, distance before volume, both as float
// bits. Points are written in the order given, without sorting; three of them make a payload of 32
// bytes.
Bytes RolloffObject(const std::vector<std::pair<float, float>>& points) {
  Bytes payload;
  AppendBE32(payload, 0);
  AppendBE32(payload, static_cast<uint32_t>(points.size()));
  for (const auto& [distance, volume] : points) {
    uint32_t bits;
    std::memcpy(&bits, &distance, 4);
    AppendBE32(payload, bits);
    std::memcpy(&bits, &volume, 4);
    AppendBE32(payload, bits);
  }
  return ObjectFile(kTypeRolloff, payload);
}

Bytes TableRecord(uint32_t id, uint32_t size, const std::vector<uint32_t>& words) {
  Bytes record(size, 0);
  PutBE32(record, 0, id);
  // Words that do not fit whole into `size` are dropped: a 12-byte record holds the id and two
  // words. Without this bound PutBE32 would grow the record, and the records after it in the table
  // would shift.
  for (size_t i = 0; i < words.size() && 4 + 4 * i + 4 <= size; ++i) PutBE32(record, static_cast<uint32_t>(4 + 4 * i), words[i]);
  return record;
}

Bytes ProjectObject(const ProjectDesc& desc) {
  Bytes head(244, 0);
  PutBE32(head, 0, desc.version);
  // At most 127 bytes go into the 128 between offsets 4 and 131, so a zero always ends the name
  // and the word at 132 is not touched.
  std::memcpy(head.data() + 4, desc.mode.c_str(), desc.mode.size() < 127 ? desc.mode.size() : 127);
  PutBE32(head, 132, desc.localised);
  PutBE32(head, 140, desc.maxStreams);
  // The size of the head, which is where the table data begins.
  PutBE32(head, 148, 244);
  PutBE32(head, 156, static_cast<uint32_t>(desc.prefetchLength));
  const float full = 120.0f, none = 20000.0f;
  uint32_t bits;
  std::memcpy(&bits, &full, 4);
  PutBE32(head, 164, bits);
  std::memcpy(&bits, &none, 4);
  PutBE32(head, 168, bits);
  Bytes data;
  // Each table has a word pair {offset, record count} from 172 on, the last pair ending at 212.
  // Offsets count from the start of the table data, and an empty table gets the current offset
  // with a count of 0. The count is of records, not bytes.
  for (int t = 0; t < 5; ++t) {
    PutBE32(head, 172 + 8 * t, static_cast<uint32_t>(data.size()));
    PutBE32(head, 176 + 8 * t, static_cast<uint32_t>(desc.tables[t].size()));
    for (const Bytes& record : desc.tables[t]) data.insert(data.end(), record.begin(), record.end());
  }
  head.insert(head.end(), data.begin(), data.end());
  return ObjectFile(kTypeProject, head);
}

// The order is a 64-byte header, the index, the object bytes, the streamed records with their
// names, then the further names. Both name sections write their two counts even when empty, so a
// package with nothing in it is 64 + 16 = 80 bytes.
Bytes PackageFile(const PackageDesc& desc) {
  Bytes out(64, 0);
  out[1] = desc.major;
  out[2] = desc.minor;
  out[3] = 10;
  const uint32_t indexSize = static_cast<uint32_t>(desc.objects.size() * 8);
  // The index size is little-endian, unlike the words inside the objects; three objects give 24.
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(indexSize >> (8 * i));
  for (const auto& [id, object] : desc.objects) {
    AppendLE32(out, id);
    AppendLE32(out, static_cast<uint32_t>(object.size()));
  }
  // The index holds ids and sizes but no offsets, so the objects must follow in index order: each
  // one starts where the sizes before it add up to.
  for (const auto& [id, object] : desc.objects) out.insert(out.end(), object.begin(), object.end());
  Bytes names;
  std::vector<uint32_t> nameOffsets;
  for (const StreamedRecord& record : desc.streamed) {
    // Taken before the name is added, so it is the offset of its first character. The names \"ab\"
    // and \"c\" get 0 and 3, as each is followed by a zero byte.
    nameOffsets.push_back(static_cast<uint32_t>(names.size()));
    names.insert(names.end(), record.file.begin(), record.file.end());
    names.push_back(0);
  }
  AppendLE32(out, static_cast<uint32_t>(desc.streamed.size()));
  AppendLE32(out, static_cast<uint32_t>(names.size()));
  out.insert(out.end(), names.begin(), names.end());
  for (size_t i = 0; i < desc.streamed.size(); ++i) {
    AppendLE32(out, desc.streamed[i].id);
    AppendLE32(out, nameOffsets[i]);
    AppendLE32(out, desc.streamed[i].offset);
    AppendLE32(out, desc.streamed[i].spare);
  }
  Bytes further;
  for (const std::string& name : desc.further) {
    further.insert(further.end(), name.begin(), name.end());
    further.push_back(0);
  }
  AppendLE32(out, static_cast<uint32_t>(desc.further.size()));
  AppendLE32(out, static_cast<uint32_t>(further.size()));
  out.insert(out.end(), further.begin(), further.end());
  return out;
}

std::string AtomicFileName(uint32_t id, bool streamed) {
  char name[32];
  std::snprintf(name, sizeof name, streamed ? "%08x.sbao" : "%08x.bao", id);
  return name;
}

// `chunks` gives, for each chunk, the bytes to take from each track. The area after the head holds
// all extra header lengths first, then the headers themselves; the chunks follow it.
Bytes MultitrackStream(const std::vector<MttTrack>& tracks, const std::vector<std::vector<uint32_t>>& chunks) {
  const uint32_t n = static_cast<uint32_t>(tracks.size());
  Bytes area;
  for (const MttTrack& t : tracks) AppendBE32(area, static_cast<uint32_t>(t.extraHeader.size()));
  for (const MttTrack& t : tracks) area.insert(area.end(), t.extraHeader.begin(), t.extraHeader.end());
  std::vector<Bytes> bodies;
  std::vector<size_t> at(n, 0);
  for (const std::vector<uint32_t>& counts : chunks) {
    Bytes chunk;
    AppendBE32(chunk, 3);
    // A place for the size of the next chunk, filled in once all chunks are built.
    AppendBE32(chunk, 0);
    for (uint32_t i = 0; i < n; ++i) AppendBE32(chunk, i < counts.size() ? counts[i] : 0);
    for (uint32_t i = 0; i < n && i < counts.size(); ++i) {
      const Bytes& data = tracks[i].data;
      // `at` remembers how far earlier chunks have read into each track. The inner min keeps the
      // subtraction from wrapping, the outer one stops at the end of the track's data.
      const size_t take = std::min<size_t>(counts[i], data.size() - std::min(at[i], data.size()));
      chunk.insert(chunk.end(), data.begin() + static_cast<std::ptrdiff_t>(at[i]),
                   data.begin() + static_cast<std::ptrdiff_t>(at[i] + take));
      at[i] += take;
    }
    bodies.push_back(std::move(chunk));
  }
  // Each chunk announces the size of the one after it, and the last keeps 0. The first chunk has
  // none before it, so its size goes into the head at 24.
  for (size_t c = 0; c + 1 < bodies.size(); ++c) PutBE32(bodies[c], 4, static_cast<uint32_t>(bodies[c + 1].size()));
  Bytes out(92, 0);
  PutBE32(out, 0, 0x00100009u);
  PutBE32(out, 8, n);
  PutBE32(out, 12, static_cast<uint32_t>(bodies.size()));
  // The size of a chunk's own header: two words and one count a track, so 16 bytes for two tracks.
  PutBE32(out, 16, 8 + 4 * n);
  PutBE32(out, 20, static_cast<uint32_t>(area.size()));
  PutBE32(out, 24, bodies.empty() ? 0 : static_cast<uint32_t>(bodies[0].size()));
  // Sixteen sizes fill bytes 28 to 91, exactly the rest of the head. One more would grow `out` and
  // move the area behind it.
  for (uint32_t i = 0; i < n && i < 16; ++i) PutBE32(out, 28 + 4 * i, static_cast<uint32_t>(tracks[i].data.size()));
  out.insert(out.end(), area.begin(), area.end());
  for (const Bytes& b : bodies) out.insert(out.end(), b.begin(), b.end());
  return out;
}

Bytes MultitrackStream(const std::vector<MttTrack>& tracks, uint32_t chunkCount) {
  std::vector<std::vector<uint32_t>> chunks(chunkCount, std::vector<uint32_t>(tracks.size(), 0));
  for (size_t i = 0; i < tracks.size(); ++i) {
    const size_t size = tracks[i].data.size();
    // Both ends of a piece are rounded the same way, so the pieces meet without a gap and add up
    // to the whole track: 10 bytes in 4 chunks give 2, 3, 2 and 3.
    for (uint32_t c = 0; c < chunkCount; ++c)
      chunks[c][i] = static_cast<uint32_t>(size * (c + 1) / chunkCount - size * c / chunkCount);
  }
  return MultitrackStream(tracks, chunks);
}

// Builds its head itself instead of calling ResourceObject, since nearly all its words differ. The
// data part holds the 40-byte elements, then the stream or its beginning, then the markers.
Bytes MultitrackResource(const MultitrackDesc& desc) {
  Bytes head(128, 0);
  const uint32_t tracks = static_cast<uint32_t>(desc.elements.size());
  PutBE32(head, 0, desc.id);
  PutBE32(head, 4, 6);
  PutBE32(head, 12, 0);  // the element table starts the data part
  PutBE32(head, 20, static_cast<uint32_t>(desc.volumeOffset));
  PutBE32(head, 28, desc.channel);
  PutBE32(head, 32, tracks);
  PutBE32(head, 36, desc.hwStream);
  PutBE32(head, 40, desc.looping);
  PutBE32(head, 44, desc.streamed);
  PutBE32(head, 48, desc.notify);
  PutBE32(head, 52, desc.userEffects);
  PutBE32(head, 56, desc.notifyValue);
  PutBE32(head, 60, desc.streamed != 0 && desc.prefetch != 0 ? 1 : 0);
  PutBE32(head, 64, desc.byteRate);
  // The full length of the stream, even when only its beginning is embedded below.
  PutBE32(head, 68, static_cast<uint32_t>(desc.stream.size()));
  PutBE32(head, 76, 40 * tracks);
  PutBE32(head, 80, desc.streamed != 0 ? desc.prefetch : 0);
  Bytes data(40 * tracks, 0);
  for (uint32_t i = 0; i < tracks; ++i) {
    const MttElement& e = desc.elements[i];
    // The order of this array is the layout of the element: word w lands at byte 4 * w, so moving
    // an entry changes the format.
    const uint32_t words[10] = {e.rate,     e.channels, e.codec,       static_cast<uint32_t>(e.staticVolume), e.frames,
                                e.hwWord20, e.hwWord24, e.spatialMode, e.speaker,                             e.rolloff};
    for (uint32_t w = 0; w < 10; ++w) PutBE32(data, 40 * i + 4 * w, words[w]);
  }
  // A streamed resource embeds just its prefetch, cut to the stream's length when that is shorter;
  // otherwise the whole stream goes in.
  const size_t embedded = desc.streamed != 0 ? std::min<size_t>(desc.prefetch, desc.stream.size()) : desc.stream.size();
  data.insert(data.end(), desc.stream.begin(), desc.stream.begin() + static_cast<std::ptrdiff_t>(embedded));
  if (!desc.markers.empty()) {
    // 8-byte entries {name offset, time}, the names after the table; offsets from the data part's start.
    const uint32_t table = static_cast<uint32_t>(data.size());
    PutBE32(head, 84, static_cast<uint32_t>(desc.markers.size()));
    PutBE32(head, 88, table);
    // The table gets its room before any name is added, so that the names end up after it.
    data.resize(data.size() + 8 * desc.markers.size(), 0);
    for (size_t i = 0; i < desc.markers.size(); ++i) {
      uint32_t bits;
      std::memcpy(&bits, &desc.markers[i].second, 4);
      // The present end of the data is where this marker's name is about to go, so the offset has
      // to be taken before the insert. With two markers named \"a\" and \"b\" the names lie 16 and
      // 18 bytes after the table's start.
      PutBE32(data, table + static_cast<uint32_t>(8 * i), static_cast<uint32_t>(data.size()));
      PutBE32(data, table + static_cast<uint32_t>(8 * i + 4), bits);
      data.insert(data.end(), desc.markers[i].first.begin(), desc.markers[i].first.end());
      data.push_back(0);
    }
  }
  head.insert(head.end(), data.begin(), data.end());
  return ObjectFile(kTypeResource, head);
}

Bytes StreamedSoundFile(const Bytes& bytes) { return ObjectFile(0x50000000u, bytes); }

Bytes SinePcm(double hz, uint32_t frames, uint32_t rate, uint32_t channels, double amplitude) {
  Bytes out(static_cast<size_t>(frames) * channels * 2, 0);
  size_t at = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2.0 * 3.14159265358979 * hz * i / rate);
    // The value is not clamped, so `amplitude` must stay within 32767 to fit 16 bits.
    const uint16_t bits = static_cast<uint16_t>(static_cast<int16_t>(std::lround(v)));
    // The same sample goes to every channel, low byte first.
    for (uint32_t c = 0; c < channels; ++c, at += 2) {
      out[at] = static_cast<uint8_t>(bits & 0xFF);
      out[at + 1] = static_cast<uint8_t>(bits >> 8);
    }
  }
  return out;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // An error here is not looked at, because opening the file then fails and reports it. A bare
  // file name has no parent and needs no directory.
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

namespace {

// 16-bit little-endian PCM of notes (frequency in Hz, 0 for a rest) of `noteSamples` samples each at
// `rate` Hz, each note faded in and out so that it does not click.
Bytes Tune(const std::vector<double>& notes, uint32_t noteSamples, uint32_t rate, double amplitude) {
  Bytes out(notes.size() * noteSamples * 2, 0);
  size_t at = 0;
  for (double hz : notes) {
    for (uint32_t i = 0; i < noteSamples; ++i, at += 2) {
      // With notes of 8000 samples the ramps cover the first and last 400. The first and last
      // sample of a note are both 0, so neighbouring notes join without a jump.
      const double edge = std::min(1.0, std::min(i, noteSamples - 1 - i) / 400.0);
      const double v = hz == 0.0 ? 0.0 : amplitude * edge * std::sin(2.0 * 3.14159265358979 * hz * i / rate);
      const uint16_t bits = static_cast<uint16_t>(static_cast<int16_t>(std::lround(v)));
      out[at] = static_cast<uint8_t>(bits & 0xFF);
      out[at + 1] = static_cast<uint8_t>(bits >> 8);
    }
  }
  return out;
}

}  // namespace

bool WriteDemoSet(const std::string& directory, const std::string& mode, const std::string& package) {
  const std::string dir = directory + "/";
  ProjectDesc project;
  project.mode = mode;
  constexpr uint32_t kEvent = kDemoEventId, kResource = 0x00020001, kData = 0x00030001, kRolloff = 0x00070001;
  constexpr uint32_t kMusic = kDemoMusicEventId, kMusicResource = 0x00020002, kMusicData = 0x00030002;
  constexpr uint32_t kRate = 32000;
  const Bytes effect = Tune({880.0, 1320.0}, kRate / 4, kRate, 9000.0);
  // The composed music is at the song's rate but is described with kRate below; if the two
  // differed it would play at the wrong pitch and speed.
  static_assert(kRate == kDemoSongRate);
  // The menu's music: its jingle bar (the logo's music), then as the theme the jingle again and the
  // menu's loop again and again, the effect as the theme's outro.
  const Bytes music = FloatsToPcm(ComposeMenuJingle());
  constexpr uint32_t kTheme = kDemoThemeEventId, kThemeResource = 0x00020003, kHalfResource = 0x00020004;
  constexpr uint32_t kHalfData = 0x00030003;
  const Bytes half = FloatsToPcm(ComposeMenuLoop());
  constexpr uint32_t kMultitrack = kDemoMultitrackEventId, kMultitrackResource = 0x00020005,
                     kBassRate = 22050;
  const uint32_t tuneFrames = static_cast<uint32_t>(music.size() / 2);
  // The bass lasts as long as the tune at its own rate: 64000 frames become 44100. The product is
  // taken in 64 bits because 32 would overflow beyond 194783 frames, about six seconds.
  const uint32_t bassFrames = static_cast<uint32_t>(static_cast<uint64_t>(tuneFrames) * kBassRate / kRate);
  MultitrackDesc multitrack;
  multitrack.id = kMultitrackResource;
  multitrack.elements = {
      {.rate = kRate, .channels = 1, .frames = tuneFrames},
      {.rate = kBassRate, .channels = 1, .staticVolume = -6 * 65536, .frames = bassFrames}};
  multitrack.stream = MultitrackStream(
      {{{}, music}, {{}, SinePcm(kDemoMultitrackBassHz, bassFrames, kBassRate, 1, 5000.0)}}, 8);
  // The dance song, in Ogg Vorbis, as a theme of one part that plays once. Composed and encoded once a
  // process: every set written holds the same stream.
  constexpr uint32_t kHum = kDemoHumEventId, kHumResource = 0x00020006, kHumPart = 0x00020007,
                     kHumData = 0x00030004;
  static const std::vector<float> song = ComposeDemoSong();
  static const Bytes songOgg = OggVorbisStream({song}, kRate, 0.4f, 0x50A6);
  const uint32_t songFrames = static_cast<uint32_t>(song.size());
  // Objects name one another by id: an event names its resource, and a sample resource names its
  // sound data. kResource serves twice, for its own event and as the theme's outro, so changing
  // the effect changes both.
  const std::pair<uint32_t, Bytes> objects[] = {
      {kData, SoundDataObject(effect)},
      {kRolloff, RolloffObject({{1.0f, 0.0f}, {10.0f, -6.0f}, {40.0f, -96.0f}})},
      {kResource, PcmSampleResource(kData, 1, kRate, static_cast<uint32_t>(effect.size()))},
      {kEvent, PlayEventObject(kResource, kRolloff, false)},
      {kMusicData, SoundDataObject(music)},
      {kMusicResource, PcmSampleResource(kMusicData, 1, kRate, static_cast<uint32_t>(music.size()))},
      {kMusic, PlayEventObject(kMusicResource, kNullId, false)},
      {kHalfData, SoundDataObject(half)},
      {kHalfResource, PcmSampleResource(kHalfData, 1, kRate, static_cast<uint32_t>(half.size()))},
      {kThemeResource, ThemeResource({.parts = {{kMusicResource}, {kHalfResource}},
                                      .loopStart = 1,
                                      .passes = 0,
                                      .length = static_cast<float>(music.size() / 2) / kRate,
                                      .outro = kResource})},
      {kTheme, PlayEventObject(kThemeResource, kNullId, false)},
      {kMultitrackResource, MultitrackResource(multitrack)},
      {kMultitrack, PlayEventObject(kMultitrackResource, kNullId, false)},
      {kHumData, SoundDataObject(songOgg)},
      {kHumPart, OggSampleResource(kHumData, 1, kRate, songFrames, static_cast<uint32_t>(songOgg.size()))},
      {kHumResource, ThemeResource({.parts = {{kHumPart}},
                                    .loopStart = 0,
                                    .passes = 1,
                                    .length = static_cast<float>(songFrames) / kRate})},
      {kHum, PlayEventObject(kHumResource, kNullId, false)},
  };
  project.tables[0] = DemoReverbPresets();
  project.tables[4] = DemoMultilayerParameters();
  std::vector<std::pair<uint32_t, Bytes>> all(std::begin(objects), std::end(objects));
  for (auto& object : DemoGameSoundObjects()) all.push_back(std::move(object));
  for (auto& object : DemoJukeboxSoundObjects()) all.push_back(std::move(object));
  // The project is a file of its own in both modes and is not part of the package.
  bool ok = WriteFile(dir + AtomicFileName(kProjectId, false), ProjectObject(project));
  // Any mode other than exactly this word gives a package, though the project stores the text as
  // passed.
  if (mode == "ATOMIC") {
    // WriteFile stands before `ok` so that the remaining files are still written after one has
    // failed.
    for (const auto& [id, bytes] : all) ok = WriteFile(dir + AtomicFileName(id, false), bytes) && ok;
  } else {
    PackageDesc common;
    common.objects = all;
    // The second file is tried only when the first was written. `ok` comes last so that a failed
    // project file does not keep the package from being written.
    ok = WriteFile(dir + package + ".pk", PackageFile(common)) && WriteFile(dir + package + ".lpk", PackageFile({})) &&
         ok;
  }
  return ok;
}

}  // namespace soundtool

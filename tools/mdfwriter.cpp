/*
 * Turns descriptor structs and plain arguments into byte strings, one builder per payload layout,
 * by appending fields in a fixed order to a local string. A payload is built first and stored in
 * an MdfRecord, and MdfChain then joins the records behind their headers. The version value
 * chiefly decides which fields exist, with flags, masks and kinds choosing further blocks, so a
 * field's position depends on what was written before it. Small helpers in unnamed namespaces hold
 * sequences that several builders share. The builders keep no state between calls. Several
 * descriptors can also override a stored count or size, so the written number need not match the
 * data that follows.
 */
#include "tools/mdfwriter.h"

#include "tools/eventtrackwriter.h"

namespace tools {

namespace {
// Maps channel i to its mask bit, skipping one bit before each group of three. Channels 0-2 use
// bits 1-3, channels 3-5 use bits 5-7 and channels 6-8 use bits 9-11. For i = 4 the shift is 4 + 1
// + 1 = 6.
bool ChannelOn(uint32_t mask, uint32_t i) { return (mask & (1u << (i + i / 3 + 1))) != 0; }
}  // namespace

// Payloads are copied verbatim with no length between them, so a reader can find the next record
// only by knowing the size of the current payload. An empty list gives either an empty string or
// just the end word.
std::string MdfChain(const std::vector<MdfRecord>& records, bool endWord) {
  std::string out;
  for (const MdfRecord& r : records) {
    PutU32(out, r.type);
    PutU32(out, r.flags);
    // The platform word exists only when its flag bit is set, so the header is two or three words
    // long. The flag has to agree with the caller's intent, because r.platform is otherwise
    // dropped.
    if ((r.flags & kMdfHasPlatformMask) != 0) PutU32(out, r.platform);
    out += r.payload;
  }
  if (endWord) PutU32(out, 0xFFFFFFFFu);
  return out;
}

// Version 0 is a single word. Later versions write the axis mask, then four floats for each set
// bit among the lowest three.
std::string MdfPendulaPayload(const MdfPendulaDesc& d) {
  std::string out;
  PutU32(out, d.version);
  if (d.version == 0) return out;
  PutU32(out, d.axes);
  for (uint32_t i = 0; i < 3; ++i) {
    // The axis array is indexed by axis number, not packed. With axes = 5, entries 0 and 2 are
    // written and entry 1 is ignored. Bits above the third still go out in the mask word but add
    // no data.
    if ((d.axes & (1u << i)) == 0) continue;
    PutF32(out, d.axis[i].amplitude);
    PutF32(out, d.axis[i].ratioTime);
    PutF32(out, d.axis[i].ratioInit);
    PutF32(out, d.axis[i].frequency);
  }
  return out;
}

std::string MdfAnimatedScalePayload(const std::array<float, 3>& minimum, const std::array<float, 3>& maximum,
                                    const std::array<float, 3>& speed, uint32_t version) {
  std::string out;
  PutU32(out, version);
  // The loop goes through pointers so that the three arrays are not copied. They are written
  // whole, one after another, not interleaved per component.
  for (const auto* v : {&minimum, &maximum, &speed})
    for (float f : *v) PutF32(out, f);
  return out;
}

// Writes a common header that grows with the version, then a body chosen by kind. Kinds above 5
// have no body, so the result ends after the header.
std::string MdfAnimatedMaterialPayload(const MdfAnimatedMaterialDesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutU32(out, d.flags);
  PutU32(out, d.kind);
  PutU32(out, d.layer);
  if (d.version >= 2) PutU32(out, d.wordA);
  if (d.version >= 3) PutU32(out, d.wordB);
  if (d.kind == 1) {
    // Three floats; version >= 1: a byte, three floats, a byte; version >= 4: two floats.
    size_t f = 0;
    // Takes the next float from one running index and supplies 0 once the list is exhausted. A
    // short list therefore still gives a full-length body: version 4 consumes eight floats, so
    // five supplied values are followed by three zeros.
    auto next = [&] { PutF32(out, f < d.floats.size() ? d.floats[f] : 0.0f), ++f; };
    for (int i = 0; i < 3; ++i) next();
    if (d.version >= 1) {
      PutU8(out, d.bytes[0]);
      for (int i = 0; i < 3; ++i) next();
      PutU8(out, d.bytes[1]);
    }
    if (d.version >= 4) next(), next();
  } else if (d.kind == 5) {
    PutU32(out, d.kind5Word);
    PutF32(out, d.kind5Float);
    // A non-negative recordCount replaces the real count in this word only. The loop below still
    // writes the actual records, so the two can differ on purpose of the caller's value.
    PutU32(out, d.recordCount >= 0 ? static_cast<uint32_t>(d.recordCount)
                                   : static_cast<uint32_t>(d.records.size()));
    for (const auto& r : d.records)
      for (float v : r) PutF32(out, v);
  } else if (d.kind <= 4) {
    // Reached for kinds 0, 2, 3 and 4, since kind 1 was taken above. The list goes out unpadded
    // and with no count, so its length must already suit the kind.
    for (float v : d.floats) PutF32(out, v);
  }
  return out;
}

std::string MdfAnimatedPAGPayload(const MdfAnimatedPAGDesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutU32(out, d.flags);
  for (float v : {d.delayMin, d.delayMax, d.valueMin, d.valueMax, d.periodMin, d.periodMax}) PutF32(out, v);
  PutU32(out, d.object);
  return out;
}

// Channels are stored sparsely: the mask word is followed by data for the enabled channels in
// ascending index order, with no index written beside them. The reader has to derive the channel
// from the mask in the same way as ChannelOn.
std::string MdfAnimatedGAOPayload(const MdfAnimatedGAODesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutU32(out, d.mask);
  if (d.version > 1) {
    PutU32(out, d.reference);
    for (float f : d.vector) PutF32(out, f);
  }
  if (d.version >= 3) PutF32(out, d.speed);
  for (uint32_t i = 0; i < 9; ++i) {
    if (!ChannelOn(d.mask, i)) continue;
    const MdfChannelDesc& c = d.channels[i];
    PutU32(out, c.kind);
    // The float count is fixed by kind, and by version for kind 3, which has two floats in version
    // 0 and three afterwards. An unlisted kind gets zero floats and no trailing word, leaving just
    // its kind.
    size_t want = c.kind == 0   ? 6
                  : c.kind == 1 ? 10
                  : c.kind == 2 ? 4
                  : c.kind == 3 ? (d.version >= 1 ? 3 : 2)
                                : 0;
    // Forces the list to the expected length, since no count is stored: missing floats become 0
    // and surplus ones are dropped.
    for (size_t f = 0; f < want; ++f) PutF32(out, f < c.floats.size() ? c.floats[f] : 0.0f);
    // Kind 2 is the one kind with floats but no trailing word.
    if (c.kind == 0 || c.kind == 1 || c.kind == 3) PutU32(out, c.word);
  }
  return out;
}

namespace {
// The kind byte tells the reader how much follows: kind 2 has one vector and a radius, kind 1 has
// two vectors, and other values have nothing further.
void PutZone(std::string& out, const MdfAudioZone& z) {
  PutU8(out, z.kind);
  if (z.kind == 2) {
    for (float f : z.a) PutF32(out, f);
    PutF32(out, z.radius);
  } else if (z.kind == 1) {
    for (float f : z.a) PutF32(out, f);
    for (float f : z.b) PutF32(out, f);
  }
}
}  // namespace

// The body is assembled separately because its size has to be written in front of it. Version 5 is
// encoded from the fields; for other versions the caller supplies the bytes in d.raw.
std::string MdfAudioPayload(const MdfAudioDesc& d) {
  std::string body;
  if (d.version == 5) {
    PutU32(body, d.flags);
    PutU32(body, static_cast<uint32_t>(d.entry.size()));
    for (const MdfAudioMessage& m : d.entry)
      PutU32(body, m.id), PutU32(body, m.message), PutU32(body, m.type);
    PutU32(body, static_cast<uint32_t>(d.exit.size()));
    for (const MdfAudioMessage& m : d.exit) PutU32(body, m.id), PutU32(body, m.message), PutU32(body, m.type);
    PutZone(body, d.entryZone);
    // The exit zone needs both a non-empty exit list and bit 0x10 clear. With the bit set or no
    // exit messages, the listener test follows the entry zone directly.
    if (!d.exit.empty() && (d.flags & 0x10) == 0) PutZone(body, d.exitZone);
    PutU32(body, d.listenerTest);
  } else {
    body = d.raw;
  }
  std::string out;
  // The measured size covers the body alone, not this word or the version word after it. A 40-byte
  // body stores 40 although the result is two words longer. A non-negative sizeWord replaces the
  // measured value without changing the body.
  PutU32(out, d.sizeWord >= 0 ? static_cast<uint32_t>(d.sizeWord) : static_cast<uint32_t>(body.size()));
  PutU32(out, d.version);
  return out + body;
}

std::string MdfReverbZonePayload(uint32_t version, uint32_t reverbType) {
  std::string out;
  PutU32(out, 0);
  PutU32(out, version);
  // The type is tied to version 1 exactly, so version 2 and above end after the version word just
  // as version 0 does.
  if (version == 1) PutU32(out, reverbType);
  return out;
}

// The first word is a presence flag, and the key is left out entirely when it is 0.
std::string MdfSoundBankPayload(bool hasBank, uint32_t key) {
  std::string out;
  PutU32(out, hasBank ? 1u : 0u);
  if (hasBank) PutU32(out, key);
  return out;
}

std::string MdfTexturePayload(uint32_t version, uint32_t identifier, float width, float height, float third,
                              uint32_t background) {
  std::string out;
  PutU32(out, version);
  PutU32(out, identifier);
  // These three filler words belong to version 1 alone. They sit before the sizes, so the floats
  // start three words later there than in versions 0 and 2.
  if (version == 1)
    for (int i = 0; i < 3; ++i) PutU32(out, 0);
  PutF32(out, width);
  PutF32(out, height);
  PutF32(out, third);
  if (version >= 2) PutU32(out, background);
  return out;
}

namespace {
void PutVec(std::string& out, const std::array<float, 3>& v) {
  for (float f : v) PutF32(out, f);
}
// The shared bone record used by several kinds. The four bone bytes are not contiguous, because
// the blend float sits between the second and third.
void PutPositionRecord(std::string& out, const MdfProceduralBoneDesc& d, bool legacy) {
  PutU8(out, d.bones[0]);
  PutU8(out, d.bones[1]);
  PutF32(out, d.blend);
  PutU8(out, d.bones[2]);
  PutU8(out, d.bones[3]);
  PutU8(out, d.aimAxis);
  PutU8(out, d.secondAxis);
  PutVec(out, d.firstOffset);
  PutVec(out, d.secondOffset);
  // Appends a zero vector for the older layout. Of the callers, kind 3 passes legacy as false, so
  // its record loses this vector from version 2 on.
  if (legacy || d.version < 2) PutVec(out, {});
}
}  // namespace

// The kind byte selects the body and the version selects its form. Below version 2, every kind
// falls back to the same position record with the trailing zero vector.
std::string MdfProceduralBonePayload(const MdfProceduralBoneDesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutU32(out, d.flags);
  PutU8(out, d.kind);
  switch (d.kind) {
    case 1:
      if (d.version >= 2) {
        PutU8(out, d.bones[0]);
        PutU8(out, d.bones[1]);
        PutF32(out, d.blend);
      } else {
        PutPositionRecord(out, d, true);
      }
      break;
    case 2:
      if (d.version <= 1) {
        PutPositionRecord(out, d, true);
        break;
      }
      // Only version 2 gets here with this condition true, as versions 0 and 1 left above. Its
      // zero vector pushes the remaining fields back by three floats compared with version 3.
      if (d.version < 3) PutVec(out, {});
      PutF32(out, d.pushLimit);
      PutU8(out, d.bones[0]);
      PutU8(out, d.bones[1]);
      for (int i = 0; i < 2; ++i) {
        PutVec(out, d.centres[i]);
        PutF32(out, d.radii[i]);
      }
      PutVec(out, d.elevation);
      PutVec(out, d.heading);
      PutF32(out, d.restElevation);
      PutF32(out, d.restHeading);
      break;
    case 3:
      PutPositionRecord(out, d, false);
      break;
    default:
      // An unknown kind still carries a position record in versions 0 and 1, but from version 2 it
      // ends after the kind byte.
      if (d.version < 2) PutPositionRecord(out, d, true);
      break;
  }
  return out;
}

std::string MdfSnakePayload(const MdfSnakeDesc& d) {
  std::string out;
  // In this builder and several others below, a non-binary layout starts with an extra zero word.
  // Everything after it shifts by one word, so the flag must match the way the result will be
  // read.
  if (!d.binary) PutU32(out, 0);
  if (d.version <= 1) {
    PutU32(out, d.count);
  } else {
    // From version 2 the version is stored negated ahead of the count, so version 3 becomes
    // 0xFFFFFFFD. Versions 0 and 1 store just the count, which makes their output identical.
    PutU32(out, static_cast<uint32_t>(-static_cast<int32_t>(d.version)));
    PutU32(out, d.count);
  }
  PutF32(out, d.bend);
  PutF32(out, d.stretch);
  PutF32(out, d.bendIncrement);
  // Chooses the length of the rank table: an explicit rankWords wins, then the count from version
  // 4, and otherwise a fixed 20. With version 3 and count 6, 20 words are written; with version 4,
  // six are.
  const uint64_t words = d.rankWords >= 0 ? static_cast<uint64_t>(d.rankWords) : d.version >= 4 ? d.count : 20u;
  // The table length rules over the supplied ranks: missing entries become 0 and extra ones are
  // cut off.
  for (uint64_t i = 0; i < words; ++i) PutU32(out, i < d.ranks.size() ? d.ranks[i] : 0u);
  PutU32(out, d.flags);
  if (d.version >= 2) {
    PutF32(out, d.gravity);
    PutU8(out, d.planeRank);
    PutVec(out, d.normal);
    PutF32(out, d.distance);
    if (d.version >= 3) {
      PutVec(out, d.boxMin);
      PutVec(out, d.boxMax);
    }
  }
  if (d.version >= 5) {
    PutF32(out, d.axisFollow);
    PutU8(out, d.segmentAxis);
    PutU8(out, d.secondAxis);
  }
  return out;
}

// Writes the header counts, then the effect lists, then the groups in two passes. A list
// introduced by a later version is omitted together with its count when the version is too low, so
// both conditions must change together.
std::string MdfCharacterFXPayload(const MdfCharacterFXDesc& d) {
  std::string out;
  const uint32_t v = d.version;
  const auto count = [&out](size_t n) { PutU32(out, static_cast<uint32_t>(n)); };
  const auto vec = [&out](const std::array<float, 3>& a) {
    for (float f : a) PutF32(out, f);
  };
  const auto name = [&out, &d] {
    // Names are reserved as 128 zero bytes, and are absent altogether when d.names is false. The
    // choice applies to the whole payload, since the lambda reads the one descriptor flag.
    if (d.names) out.append(128, '\0');
  };
  PutU32(out, v);
  count(d.particles.size());
  count(d.alphas.size());
  if (v >= 2) count(d.objects.size());
  if (v >= 3) count(d.sounds.size());
  if (v >= 5) count(d.afterEffects.size());
  count(d.groups.size());
  if (v >= 16) PutU32(out, static_cast<uint32_t>(d.maxInstances));
  for (const MdfCfxParticle& p : d.particles) {
    PutU32(out, static_cast<uint32_t>(p.id));
    PutU32(out, static_cast<uint32_t>(p.channel));
    PutU32(out, p.flags);
    vec(p.offset);
    vec(p.rotation);
    name();
    PutU32(out, p.object);
  }
  for (const MdfCfxAlpha& a : d.alphas) {
    PutU32(out, static_cast<uint32_t>(a.id));
    PutU32(out, a.subMaterial);
    PutU32(out, a.level);
    PutU32(out, a.flags);
    PutU32(out, static_cast<uint32_t>(a.start));
    PutU32(out, static_cast<uint32_t>(a.end));
    PutF32(out, a.duration);
    name();
  }
  if (v >= 2)
    for (const MdfCfxObjectFX& b : d.objects) {
      PutU32(out, static_cast<uint32_t>(b.id));
      PutU32(out, static_cast<uint32_t>(b.channel));
      PutU32(out, b.flags);
      vec(b.offset);
      vec(b.rotation);
      name();
      PutU32(out, b.object);
      // The single drive byte exists only in versions 2 and 3, as the list itself starts at
      // version 2. It leaves the following floats off a four-byte boundary; version 4 replaces it
      // with the scale and behaviour after the fades.
      if (v < 4) out.push_back(static_cast<char>(b.driveByte));
      PutF32(out, b.fadeIn);
      PutF32(out, b.sustain);
      PutF32(out, b.fadeOut);
      if (v >= 4) {
        vec(b.scale);
        PutU32(out, b.behaviour);
      }
      if (v > 12) {
        PutF32(out, b.noiseAmplitude);
        PutF32(out, b.noiseFrequency);
      }
    }
  if (v >= 3)
    for (const MdfCfxSound& s : d.sounds) {
      PutU32(out, static_cast<uint32_t>(s.id));
      PutU32(out, s.flags);
      PutU32(out, static_cast<uint32_t>(s.audioType));
      PutU32(out, s.event);
      // Added in a later version than stopEvent below, yet placed before it. Version 12 has the
      // event alone, while version 18 has the setting and then the event.
      if (v > 17) PutU32(out, static_cast<uint32_t>(s.stopSetting));
      if (v > 9) PutU32(out, s.stopEvent);
      PutF32(out, s.duration);
      name();
    }
  if (v >= 5)
    for (const MdfCfxAfterEffect& e : d.afterEffects) {
      PutU32(out, e.flags);
      PutU32(out, static_cast<uint32_t>(e.id));
      PutU32(out, static_cast<uint32_t>(e.word));
      PutU32(out, static_cast<uint32_t>(e.type));
      vec(e.vector);
      PutF32(out, e.duration);
      name();
      for (uint32_t w : e.params) PutU32(out, w);
    }
  // First pass: fixed group data and the reference counts for all groups. The references
  // themselves come only after the last group's header, so a reader must keep these counts until
  // then.
  for (const MdfCfxGroup& g : d.groups) {
    PutU32(out, static_cast<uint32_t>(g.id));
    if (v >= 12) {
      count(g.selectors.size());
      for (int32_t s : g.selectors) PutU32(out, static_cast<uint32_t>(s));
      PutU32(out, static_cast<uint32_t>(g.owner));
    }
    // Here the alpha count precedes the particle count, whereas the second pass writes particle
    // references before alpha references. The two orders must not be aligned on one side alone.
    count(g.alphas.size());
    count(g.particles.size());
    if (v >= 2) count(g.objects.size());
    if (v >= 3) count(g.sounds.size());
    if (v >= 5) count(g.afterEffects.size());
    PutU32(out, g.flags);
    name();
  }
  // Second pass: the references of each group, in the same group order as the headers. No count or
  // separator is repeated here.
  for (const MdfCfxGroup& g : d.groups) {
    const auto head = [&out](const MdfCfxRef& r) {
      PutU32(out, static_cast<uint32_t>(r.id));
      PutF32(out, r.delay);
    };
    // Particle references have the longest form: id and delay, a duration from version 1 and a
    // kill word from version 20.
    for (const MdfCfxRef& r : g.particles) {
      head(r);
      if (v > 0) PutF32(out, r.duration);
      if (v > 19) PutU32(out, static_cast<uint32_t>(r.kill));
    }
    // Alpha references stop at id and delay, with no duration in any version.
    for (const MdfCfxRef& r : g.alphas) head(r);
    if (v >= 2)
      for (const MdfCfxRef& r : g.objects) {
        head(r);
        if (v > 0) PutF32(out, r.duration);
      }
    if (v >= 3)
      for (const MdfCfxRef& r : g.sounds) {
        head(r);
        if (v > 0) PutF32(out, r.duration);
      }
    if (v >= 5)
      for (const MdfCfxRef& r : g.afterEffects) {
        head(r);
        PutF32(out, r.duration);
      }
  }
  return out;
}

// The binary form has no bytes at all, so an empty string is a valid result here.
std::string MdfSemiLookAtPayload(bool binary) {
  std::string out;
  if (!binary) PutU32(out, 0);
  return out;
}

std::string MdfSpecialLookAtPayload(const MdfSpecialLookAtDesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutU32(out, d.mode);
  PutF32(out, d.distance);
  PutU32(out, d.groupRank);
  PutU32(out, d.target);
  PutF32(out, d.extra1);
  PutF32(out, d.extra2);
  if (d.version >= 29) PutU32(out, d.channel);
  return out;
}

std::string MdfPastePayload(uint32_t version, uint32_t source) {
  std::string out;
  PutU32(out, version);
  PutU32(out, source);
  return out;
}

std::string MdfWavePayload(const MdfWaveDesc& d) {
  std::string out;
  const uint32_t v = d.version;
  PutU32(out, v);
  PutU32(out, d.flags);
  PutF32(out, d.phase);
  for (const MdfWaveNoisy* n : {&d.amplitude, &d.frequency, &d.speed}) {
    PutF32(out, n->value);
    // The three noise values are interleaved per quantity, not grouped at the end. Up to version
    // 25 this loop yields three floats in total; from version 26 it yields twelve.
    if (v > 25) {
      PutF32(out, n->maximum);
      PutF32(out, n->noiseFactor);
      PutF32(out, n->noiseFrequency);
    }
  }
  PutU32(out, static_cast<uint32_t>(d.elementFilter));
  if (v > 26) PutF32(out, d.speedLimit);
  if (v > 27) PutF32(out, d.smoothing);
  if (v > 28) {
    // A zero word takes the place of ripple[0], which is why the loop starts at 1. The value in
    // ripple[0] never reaches the output.
    PutU32(out, 0);
    for (size_t i = 1; i < d.ripple.size(); ++i) PutF32(out, d.ripple[i]);
  }
  if (v >= 30) PutF32(out, d.filePhase);
  if (v > 30) PutU32(out, 0);
  return out;
}

// Writes the counts first, then the targets and the channels. Each target or channel carries its
// own length, so the lists can vary in size.
std::string MdfMorphPayload(const MdfMorphDesc& d) {
  std::string out;
  auto name = [&] {
    if (d.names) out.append(64, '\0');
  };
  PutU32(out, d.version);
  PutU32(out, 0);
  PutU32(out, d.vertexCount);
  if (d.version > 3)
    for (uint32_t i = 0; i < 3 * d.vertexCount; ++i) PutF32(out, 0.0f);
  // A negative count means the list size is used. Any other value is stored as given, while the
  // loops below still follow the real lists.
  PutU32(out, d.targetCount < 0 ? static_cast<uint32_t>(d.targets.size()) : static_cast<uint32_t>(d.targetCount));
  PutU32(out, d.channelCount < 0 ? static_cast<uint32_t>(d.channels.size()) : static_cast<uint32_t>(d.channelCount));
  if (d.version >= 2) {
    PutF32(out, d.cyclePeriod);
    PutF32(out, d.cycleOverlap);
    if (d.version > 2)
      for (float f : d.interval) PutF32(out, f);
  }
  for (const MdfMorphTarget& t : d.targets) {
    PutU32(out, static_cast<uint32_t>(t.indices.size()));
    name();
    for (uint32_t i : t.indices) PutU32(out, i);
    // Offsets follow the full index list and are driven by its length. A target with four indices
    // and three offsets gets a zero vector for the fourth, keeping one offset per index.
    for (size_t i = 0; i < t.indices.size(); ++i)
      for (int k = 0; k < 3; ++k) PutF32(out, i < t.offsets.size() ? t.offsets[i][k] : 0.0f);
  }
  for (const MdfMorphChannel& c : d.channels) {
    PutU32(out, static_cast<uint32_t>(c.targets.size()));
    PutF32(out, c.factor);
    PutF32(out, c.value);
    name();
    for (uint32_t t : c.targets) PutU32(out, t);
  }
  return out;
}

std::string MdfAlphaFadePayload(float farDistance, float nearDistance, int32_t mode, int32_t noMaterial,
                                uint32_t version) {
  std::string out;
  PutU32(out, version);
  PutF32(out, farDistance);
  PutF32(out, nearDistance);
  PutU32(out, static_cast<uint32_t>(mode));
  PutU32(out, static_cast<uint32_t>(noMaterial));
  return out;
}

std::string MdfAlphaOccluderPayload(const MdfAlphaOccluderDesc& d) {
  std::string out;
  PutU32(out, d.version);
  // The flags are inserted before the two floats rather than appended, so version 1 and version 2
  // differ from the second word on.
  if (d.version >= 2) PutU32(out, d.flags);
  PutF32(out, d.minAlpha);
  PutF32(out, d.fadeSpeed);
  if (d.version >= 3) {
    PutF32(out, d.radiusScale);
    for (float f : d.offset) PutF32(out, f);
  }
  return out;
}

// Writes a header with the counts, then points, links, planes and bones without repeating those
// counts. Newer fields are inserted at fixed places within the header, so the version order of the
// tests is not the order of the bytes.
std::string MdfSoftBodyPayload(const MdfSoftBodyDesc& d) {
  std::string out;
  auto vec = [&out](const std::array<float, 3>& v) {
    for (float f : v) PutF32(out, f);
  };
  if (!d.binary) PutU32(out, 0);
  PutU32(out, d.version);
  if (d.version >= 3) PutU32(out, d.flags);
  // Version 0 ends here, with no counts or lists even if the descriptor has points.
  if (d.version < 1) return out;
  PutU32(out, d.outer);
  PutU32(out, d.inner);
  PutU32(out, static_cast<uint32_t>(d.points.size()));
  PutU32(out, static_cast<uint32_t>(d.links.size()));
  PutU32(out, static_cast<uint32_t>(d.planes.size()));
  vec(d.gravity);
  // Although it needs version 10, this vector sits directly after gravity and moves everything
  // behind it by three floats.
  if (d.version >= 10) vec(d.localForce);
  PutF32(out, d.stepSmoothing);
  vec(d.windScale);
  vec(d.maxForce);
  PutF32(out, d.freqU);
  PutF32(out, d.freqV);
  PutF32(out, d.speedU);
  PutF32(out, d.speedV);
  if (d.version >= 2) {
    PutF32(out, d.staticFriction);
    PutF32(out, d.dynamicFriction);
  }
  if (d.version >= 5)
    for (float f : d.tearing) PutF32(out, f);
  if (d.version >= 6) {
    PutU32(out, d.channel);
    PutU32(out, d.reference);
    PutF32(out, d.maxDisplacement);
    PutF32(out, d.follow);
  }
  // Just the bone count belongs to the header; the bone values are written at the very end under
  // the same version test.
  if (d.version >= 7) PutU32(out, static_cast<uint32_t>(d.bones.size()));
  if (d.version >= 8) {
    PutF32(out, d.maxSpeed);
    PutF32(out, d.displacementAtMaxSpeed);
  }
  if (d.version >= 9) PutF32(out, d.displacementSmoothing);
  for (const MdfSoftBodyPoint& p : d.points) {
    PutU32(out, p.flags);
    PutU32(out, p.index);
    PutF32(out, p.u);
    PutF32(out, p.v);
    // The partner word needs both version 4 and point flag 0x2, so points can differ in length
    // within one payload.
    if (d.version >= 4 && (p.flags & 0x2u) != 0) PutU32(out, p.partner);
  }
  for (const MdfSoftBodyLink& l : d.links) {
    PutU32(out, l.first);
    PutU32(out, l.second);
    PutF32(out, l.rest);
  }
  for (const auto& p : d.planes)
    for (float f : p) PutF32(out, f);
  if (d.version >= 7)
    for (int32_t c : d.bones) PutU32(out, static_cast<uint32_t>(c));
  return out;
}

// Builds a straight chain of n points in which neighbours are linked at the given spacing. For n =
// 3 the u values are 0, 0.25 and 0.5 and the links are 0-1 and 1-2. Point 0 alone gets flag 0x1,
// and n = 0 gives no points or links.
MdfSoftBodyDesc MdfSoftBodyRope(uint32_t n, float spacing) {
  MdfSoftBodyDesc d;
  for (uint32_t i = 0; i < n; ++i) {
    MdfSoftBodyPoint p;
    p.flags = i == 0 ? 0x1u : 0u;
    p.index = i;
    p.u = static_cast<float>(i) * 0.25f;
    p.v = 0.5f;
    d.points.push_back(p);
    // The first point has no predecessor, which is why it is skipped and n points give n - 1
    // links.
    if (i > 0) d.links.push_back({i - 1, i, spacing});
  }
  return d;
}

// A type-specific block sits between a common header and a common tail. An unlisted type writes no
// block, so the tail follows the type word directly. Version 0 is the version word alone.
std::string MdfBeamGenPayload(const MdfBeamGenDesc& d) {
  std::string out;
  PutU32(out, d.version);
  if (d.version == 0) return out;
  PutU32(out, d.flags);
  PutU32(out, static_cast<uint32_t>(d.type));
  switch (d.type) {
    case 0:
    case 2:
    case 5:
      PutU32(out, static_cast<uint32_t>(d.rows));
      PutU32(out, static_cast<uint32_t>(d.columns));
      break;
    case 1:
      // Type 1 stores columns before rows, the reverse of types 0, 2 and 5.
      PutU32(out, static_cast<uint32_t>(d.columns));
      PutU32(out, static_cast<uint32_t>(d.rows));
      break;
    case 3:
      // The extra non-binary word appears here, just before the point count, and for type 3 alone,
      // not at the start of the payload.
      if (!d.binary) PutU32(out, 0);
      PutU32(out, d.count >= 0 ? static_cast<uint32_t>(d.count) : static_cast<uint32_t>(d.points.size()));
      for (const auto& p : d.points)
        for (float f : p) PutF32(out, f);
      break;
    case 4:
      PutU16(out, static_cast<uint16_t>(d.rows));
      PutF32(out, 0);
      PutU32(out, d.target);
      // The field widens from one zero byte to a 16-bit value after version 2, which moves the
      // rest of the block by one byte.
      if (d.version > 2)
        PutU16(out, d.targetFlags);
      else
        PutU8(out, 0);
      PutU32(out, 0);
      if (d.version > 5) PutU16(out, d.boneIndex);
      PutU32(out, d.count >= 0 ? static_cast<uint32_t>(d.count) : static_cast<uint32_t>(d.skin.size()));
      for (const MdfBeamSkin& k : d.skin) {
        if (d.version > 6) {
          for (float f : k.position) PutF32(out, f);
          for (uint8_t b : k.bones) PutU8(out, b);
          for (uint8_t w : k.weights) PutU8(out, w);
        } else {
          // Up to version 6 an entry shrinks to one zero word, but there is still one per skin
          // element, so the count stays meaningful.
          PutU32(out, 0);
        }
      }
      break;
    default:
      break;
  }
  for (float f : d.params) PutF32(out, f);
  PutU32(out, d.startColor);
  PutU32(out, d.endColor);
  PutU32(out, d.flareColor);
  if (d.version > 7) {
    for (int i = 0; i < 5; ++i) PutU32(out, 0);
    // Ones fall at indices 0, 5, 10 and 15, so the first 16 floats form a 4x4 identity matrix;
    // index 16 gives a final 0.
    for (int i = 0; i < 17; ++i) PutF32(out, i % 5 == 0 ? 1.0f : 0.0f);
  }
  PutU32(out, d.material);
  if (d.version > 1) PutU32(out, d.beamIndex);
  return out;
}

std::string MdfCharacterFxRefPayload(uint32_t version, uint32_t source) {
  std::string out;
  PutU32(out, version);
  PutU32(out, source);
  return out;
}

// The source record is inserted as ready-made bytes. Version 0 ends with it, version 1 adds the
// two sounds, and later versions consist of the version word alone.
std::string MdfWindPayload(uint32_t version, const std::string& sourceRecord, uint32_t startSound,
                           uint32_t stopSound) {
  std::string out;
  PutU32(out, version);
  if (version > 1) return out;
  out += sourceRecord;
  if (version == 1) {
    PutU32(out, startSound);
    PutU32(out, stopSound);
  }
  return out;
}

std::string MdfDisturberPayload(const MdfDisturberDesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutF32(out, d.scale);
  if (d.version >= 2) {
    PutU32(out, d.randomMode);
    PutF32(out, d.randomAmplitude);
    PutF32(out, d.randomPeriod);
  }
  // The ten zero words are particular to version 2. From version 3 the grass fields take their
  // place, so this test must stay an equality.
  if (d.version == 2)
    for (int i = 0; i < 10; ++i) PutU32(out, 0);
  if (d.version >= 3) {
    PutU32(out, d.grassWord);
    PutVec(out, d.grassVector);
    for (float f : d.grassFloats) PutF32(out, f);
  }
  if (d.version >= 8) {
    PutU32(out, d.particleMode);
    // The particle floats depend on the mode as well as the version. With mode 0 the mode word is
    // followed directly by the next versioned block.
    if (d.particleMode != 0)
      for (float f : d.particle) PutF32(out, f);
  }
  if (d.version >= 9) PutU32(out, d.flag);
  if (d.version >= 11) {
    PutU32(out, d.grassMode);
    PutF32(out, d.grassRadius);
    PutF32(out, d.grassValueA);
    PutU32(out, d.grassSettingWord);
    PutF32(out, d.grassValueB);
    PutF32(out, d.grassHeight);
  }
  return out;
}

// Version 0 writes no spring values, and from version 3 the flags come ahead of the stiffness.
std::string MdfSpringPayload(const MdfSpringDesc& d) {
  std::string out;
  if (!d.binary) PutU32(out, 0);
  PutU32(out, d.version);
  if (d.version >= 3) PutU32(out, d.flags);
  if (d.version >= 1) {
    PutF32(out, d.stiffness);
    PutF32(out, d.damping);
    PutVec(out, d.minimum);
    PutVec(out, d.maximum);
    PutVec(out, d.gravity);
  }
  if (d.version >= 2) PutF32(out, d.windFactor);
  return out;
}

std::string MdfSoftBodyCollPayload(const MdfVec3& radii, const MdfVec3& offset) {
  std::string out;
  PutU32(out, 0);
  PutVec(out, radii);
  PutVec(out, offset);
  return out;
}

std::string MdfLazyPayload(const MdfLazyDesc& d) {
  std::string out;
  if (!d.binary) PutU32(out, 0);
  PutU32(out, d.version);
  PutF32(out, d.factor);
  PutU32(out, d.flags);
  PutVec(out, d.minimum);
  PutVec(out, d.maximum);
  PutF32(out, d.gravity);
  PutF32(out, d.friction);
  return out;
}

std::string MdfBoneRefinePayload(uint32_t mode, float factor) {
  std::string out;
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, mode);
  PutF32(out, factor);
  return out;
}

// Both lists are preceded by their own counts, so empty lists leave a zero count and the fields
// after them stay readable.
std::string MdfBoneMecaPayload(const MdfBoneMecaDesc& d) {
  std::string out;
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(d.ellipsoids.size()));
  for (const MdfEllipsoidDesc& e : d.ellipsoids) {
    PutU32(out, e.carrier);
    PutVec(out, e.radii);
    PutVec(out, e.offset);
  }
  PutU32(out, static_cast<uint32_t>(d.chain.size()));
  for (uint32_t b : d.chain) PutU32(out, b);
  PutF32(out, d.gravityStep);
  PutF32(out, d.damping);
  PutU32(out, 0);
  PutF32(out, d.fatherShare);
  return out;
}

std::string MdfRotCPayload(const MdfRotCDesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutU32(out, d.flags);
  PutF32(out, d.inertia);
  PutF32(out, d.step);
  PutVec(out, d.gravity);
  if (d.version >= 2) {
    PutVec(out, d.offset);
    PutF32(out, d.fadeTime);
  }
  if (d.version >= 3) PutF32(out, d.fadeThreshold);
  PutU32(out, static_cast<uint32_t>(d.constraints.size()));
  for (const MdfRotConstraintDesc& c : d.constraints) {
    PutVec(out, c.plane1);
    PutVec(out, c.plane2);
    // The second edge is written before the first, unlike the planes.
    PutVec(out, c.edge2);
    PutVec(out, c.edge1);
    // The non-binary form differs here per constraint rather than at the start: each one gains
    // four zero floats and a zero word, so two constraints add ten words.
    if (d.binary) continue;
    for (int i = 0; i < 4; ++i) PutF32(out, 0.0f);
    PutU32(out, 0);
  }
  if (d.version >= 1) PutF32(out, d.windFactor);
  return out;
}

std::string MdfRotRPayload(const MdfVec3& rates, uint32_t word, float fourth, bool binary) {
  std::string out;
  if (!binary) PutU32(out, 0);
  PutU32(out, word);
  PutVec(out, rates);
  PutF32(out, fourth);
  return out;
}

namespace {
// The byte form keeps the low eight bits, so 0x1A4 is written as 0xA4.
void PutMask(std::string& out, uint16_t mask, bool byte) {
  if (byte)
    PutU8(out, static_cast<uint8_t>(mask));
  else
    PutU16(out, mask);
}
// The blocks a zone and a pocket share, up to the contrast.
void PutAmbianceFirst(std::string& out, uint16_t m, const MdfAmbianceFilters& f, bool overlayTwo) {
  if (m & 0x1) PutU32(out, f.colorBurn);
  if (m & 0x2) PutU32(out, f.highlight);
  if (m & 0x8) PutU32(out, f.smartBlur);
  if (m & 0x4)
    for (uint32_t w : f.glow) PutU32(out, w);
  if (m & 0x10) {
    PutF32(out, f.monoAmount);
    PutU32(out, f.monoHue);
    PutU32(out, f.monoSaturation);
    // These words go out in reverse, from index 2 down to 0.
    for (int i = 2; i >= 0; --i) PutU32(out, f.monoWords[i]);
  }
  if (m & 0x20) PutU32(out, f.colorize);
  if (m & 0x40) {
    PutU32(out, f.overlay1);
    // The second overlay word has its own version gate, passed in because the two callers differ:
    // version 5 for the zone and version 3 for the pocket.
    if (overlayTwo) PutU32(out, f.overlay2);
  }
  if (m & 0x80) PutF32(out, f.contrast);
}
void PutSpiral(std::string& out, const std::array<float, 9>& p) {
  // The file order is a permutation of the array: the first float written is p[3] and the last is
  // p[1]. Reordering the array would change the output without any compile error.
  for (int i : {3, 7, 8, 2, 5, 4, 6, 0, 1}) PutF32(out, p[i]);
}
}  // namespace

// After the shared blocks, the remaining ones are written in the order 0x400, 0x100, 0x200 and
// upwards. A block newer than the version is left out even though its bit may still be set in the
// mask.
std::string MdfAmbiancePayload(const MdfAmbianceDesc& d) {
  std::string out;
  const uint16_t m = d.mask;
  const uint32_t v = d.version;
  PutU32(out, v);
  PutMask(out, m, v == 0);
  PutAmbianceFirst(out, m, d.filters, v >= 5);
  if ((m & 0x400) && v > 3)
    for (float f : d.filters.colorBalance) PutF32(out, f);
  if (m & 0x100) PutF32(out, d.filters.brightness);
  if ((m & 0x200) && v > 2) PutSpiral(out, d.filters.spiral);
  if ((m & 0x800) && v > 5)
    for (float f : d.filters.floats3) PutF32(out, f);
  if ((m & 0x1000) && v > 6) {
    for (float f : d.textureA) PutF32(out, f);
    for (float f : d.textureB) PutF32(out, f);
    PutF32(out, d.textureC);
    PutU32(out, d.textureKey);
    PutF32(out, d.textureD);
    PutU32(out, d.textureWord);
    for (float f : d.textureE) PutF32(out, f);
  }
  if ((m & 0x2000) && v > 7)
    for (float f : d.floats5) PutF32(out, f);
  if (v <= 1) PutU32(out, d.legacyColor);
  // A negative count selects the real number of links. An override changes this word alone, and
  // the links below are written in full.
  PutU32(out, static_cast<uint32_t>(d.count >= 0 ? d.count : static_cast<int64_t>(d.links.size())));
  for (uint32_t k : d.links) PutU32(out, k);
  return out;
}

// Uses the same filter blocks as the zone but with lower version thresholds: the spiral needs
// version 2 here and version 3 there, and the 0x800 floats need version 4 instead of 6.
std::string MdfAmbiancePocketPayload(const MdfAmbiancePocketDesc& d) {
  std::string out;
  const uint16_t m = d.mask;
  const uint32_t v = d.version;
  PutU32(out, v);
  PutMask(out, m, v == 0);
  PutF32(out, d.inner);
  PutF32(out, d.outer);
  PutU32(out, d.target);
  PutAmbianceFirst(out, m, d.filters, v >= 3);
  if (m & 0x100) PutF32(out, d.filters.brightness);
  if ((m & 0x200) && v >= 2) PutSpiral(out, d.filters.spiral);
  if ((m & 0x800) && v >= 4)
    for (float f : d.filters.floats3) PutF32(out, f);
  return out;
}

std::string MdfAmbianceLinkerPayload(const MdfAmbianceLinkerDesc& d) {
  std::string out;
  const uint32_t v = d.version;
  PutU32(out, v);
  PutU8(out, d.axis);
  // Versions 0 and 1 hold the axis alone, without sides or the closing lead-out.
  if (v < 2) return out;
  PutU8(out, d.option);
  for (const MdfAmbianceLinkerSide& s : d.sides) {
    // The mask is a byte in version 2 and 16 bits from version 3. Each side has its own mask, so
    // the sides may differ in length.
    PutMask(out, s.mask, v < 3);
    for (float f : {s.threshold, s.fadeIn, s.fadeOut, s.hold}) PutF32(out, f);
    if (s.mask & 0x4)
      for (uint32_t w : s.filters.glow) PutU32(out, w);
    if (s.mask & 0x80) PutF32(out, s.filters.contrast);
    if ((s.mask & 0x400) && v >= 4)
      for (float f : s.filters.colorBalance) PutF32(out, f);
    if (s.mask & 0x100) PutF32(out, s.filters.brightness);
    if ((s.mask & 0x800) && v >= 5)
      for (float f : s.filters.floats3) PutF32(out, f);
  }
  PutF32(out, d.leadOut);
  return out;
}

std::string MdfSectoElementPayload(const MdfSectoElementDesc& d) {
  std::string out;
  PutU32(out, d.version);
  if (d.version == 0) return out;
  PutU32(out, d.kind);
  // Up to version 2 this pair precedes the flags for every kind. From version 3 it moves behind
  // the flags and is kept for kind 1 only.
  if (d.version <= 2) {
    PutU32(out, d.first);
    PutU32(out, d.second);
  }
  PutU32(out, d.flags);
  // An extra zero word for one combination: version 2 with kind 0.
  if (d.version == 2 && d.kind == 0) PutU32(out, 0);
  if (d.version >= 3 && d.kind == 1) {
    PutU32(out, d.first);
    PutU32(out, d.second);
  }
  if (d.version >= 4 && d.kind == 1) {
    PutU32(out, d.doorFirst);
    PutU32(out, d.doorSecond);
  }
  return out;
}

std::string MdfShadowPayload(const MdfShadowDesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutU32(out, d.flags);
  PutU32(out, d.textureKey);
  // The top bit is removed for choosing the layout but kept in the word already written. A version
  // of 0x80000004 is thus laid out as version 4.
  const uint32_t v = d.version & 0x7FFFFFFFu;
  // The older layout is padded with zeros around the colour and offset and has no distances. The
  // single zero byte in it moves the later floats off a four-byte boundary.
  if (v < 4) {
    for (int i = 0; i < 4; ++i) PutU32(out, 0);
    PutU32(out, d.color);
    PutU32(out, 0);
    for (float f : d.offset) PutF32(out, f);
    PutU32(out, 0);
    PutU32(out, 0);
    out.push_back('\0');
    for (int i = 0; i < 6; ++i) PutF32(out, 0.0f);
    if (v >= 3) PutF32(out, 0.0f);
  } else {
    PutU32(out, 0);
    PutU32(out, d.color);
    for (float f : d.offset) PutF32(out, f);
    PutF32(out, d.farDistance);
    PutF32(out, d.nearDistance);
  }
  return out;
}

std::string MdfTrailPayload(const MdfTrailDesc& d) {
  std::string out;
  if (d.withEditorWord) PutU32(out, 0);
  PutU32(out, d.version);
  PutU32(out, d.flags);
  // A negative boneCount means the list size is stored; otherwise the given value is written and
  // the bone entries still follow in full.
  PutU32(out, d.boneCount >= 0 ? static_cast<uint32_t>(d.boneCount) : static_cast<uint32_t>(d.bones.size()));
  for (const MdfTrailBone& b : d.bones) {
    PutU32(out, b.bone);
    PutF32(out, b.width);
  }
  PutU32(out, 0);
  if (d.version >= 1) PutU32(out, static_cast<uint32_t>(d.mode));
  if (d.version >= 2) PutF32(out, d.period);
  // Versions 3 and 6 each add just a zero word. Their places matter, because the offset and
  // exponent are read after the first of them.
  if (d.version >= 3) PutU32(out, 0);
  if (d.version >= 4)
    for (float f : d.offset) PutF32(out, f);
  if (d.version >= 5) PutU32(out, d.exponent);
  if (d.version >= 6) PutU32(out, 0);
  return out;
}

}  // namespace tools


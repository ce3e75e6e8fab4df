/*
 * Builds event-track data by appending fields to byte strings, low byte first. A caller makes a
 * value with one of the value encoders, wraps it with EncodeKey and stores the result as an
 * event's payload; EncodeListFile then runs EncodeList, which writes the list head and passes each
 * track to EncodeTrack. Payloads are copied unread, so their form has to suit the track's flags.
 * Sizes and counts are derived from the contents unless the description overrides them, and an
 * override is written even where it disagrees with what follows. The functions share no state.
 */
#include "tools/eventtrackwriter.h"

#include <cstring>

namespace tools {

void PutU8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }
void PutU16(std::string& out, uint16_t v) {
  PutU8(out, static_cast<uint8_t>(v));
  PutU8(out, static_cast<uint8_t>(v >> 8));
}
void PutU32(std::string& out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}
// Copies the bit pattern, not the number: 1.0f goes out as 00 00 80 3F.
void PutF32(std::string& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutU32(out, bits);
}

// The body is built first because the size field ahead of it counts its bytes.
std::string EncodeKey(const KeySpec& key) {
  std::string body = key.value;
  if (!key.warp.empty() || key.warpCount != 0) {
    // The floats number 2n - 1, so three of them give (3 + 1) / 2 = 2. A nonzero warpCount wins
    // over this, and then the count is written even with no floats.
    PutU32(body, key.warpCount != 0 ? key.warpCount : static_cast<uint32_t>((key.warp.size() + 1) / 2));
    for (const float f : key.warp) PutF32(body, f);
  }
  std::string out;
  // The 4 stands for the size and type words and is added even when the type is left out; a vector
  // key gives 4 + 12 = 16.
  if (key.writeSize) PutU16(out, static_cast<uint16_t>(key.size >= 0 ? key.size : 4 + body.size()));
  if (key.writeType) PutU16(out, key.type);
  return out + body;
}

std::string KeyVector(float x, float y, float z) {
  std::string out;
  PutF32(out, x);
  PutF32(out, y);
  PutF32(out, z);
  return out;
}
std::string KeyMatrix(const float (&m)[17]) {
  std::string out;
  for (int i = 0; i < 16; ++i) PutF32(out, m[i]);
  // The last element is a type word held in a float's bits. It is copied as bits, since a
  // conversion would change any pattern other than zero.
  uint32_t type;
  std::memcpy(&type, &m[16], 4);
  PutU32(out, type);
  return out;
}
std::string KeyQuaternion(float x, float y, float z, float w) {
  std::string out = KeyVector(x, y, z);
  PutF32(out, w);
  return out;
}
std::string KeyCQ10(uint32_t word) {
  std::string out;
  PutU32(out, word);
  return out;
}
// Each byte goes through uint8_t before it is widened; otherwise a negative one would extend its
// sign over the bytes above it. (0, 127, 0, 0) gives 0x007F0000, and w comes first in the file.
std::string KeyCQ8(int8_t x, int8_t y, int8_t z, int8_t w) {
  return KeyCQ10((static_cast<uint32_t>(static_cast<uint8_t>(x)) << 24) |
                 (static_cast<uint32_t>(static_cast<uint8_t>(y)) << 16) |
                 (static_cast<uint32_t>(static_cast<uint8_t>(z)) << 8) | static_cast<uint8_t>(w));
}
std::string KeyCompressedVector(int16_t a, int16_t b, int16_t c) {
  std::string out;
  PutU16(out, static_cast<uint16_t>(a));
  PutU16(out, static_cast<uint16_t>(b));
  PutU16(out, static_cast<uint16_t>(c));
  return out;
}
std::string KeyUltraVector(int16_t w, int8_t p, int8_t q) {
  std::string out;
  PutU16(out, static_cast<uint16_t>(w));
  PutU8(out, static_cast<uint8_t>(p));
  PutU8(out, static_cast<uint8_t>(q));
  return out;
}
std::string KeyCompressedQuaternion(int16_t x, int16_t y, int16_t z) { return KeyCompressedVector(x, y, z); }
std::string KeyUltraQuaternion(int16_t s, int8_t a, int8_t b) { return KeyUltraVector(s, a, b); }

namespace {

void EncodeTrack(std::string& out, const TrackSpec& t, bool wideFlags, bool binary) {
  PutU16(out, t.flags);
  PutU16(out, t.gizmo);
  uint32_t data = 0;
  for (const EventSpec& e : t.events) data += e.blockBytes;
  PutU32(out, t.dataSize >= 0 ? static_cast<uint32_t>(t.dataSize) : data);
  // These bits choose the layout of the events below; the rest of the flags, 0x8000 apart, do not
  // alter it.
  const uint16_t encoding = t.flags & 0x3F00;
  if ((t.flags & 0x8000) == 0) {
    PutU32(out, t.objectKey);
    if (!binary) out.append(16, '\0');  // the 15-byte name and the byte after it
  } else if (encoding == 0) {
    PutU32(out, t.droppedWord);
  }
  PutU32(out,
         t.eventCount >= 0 ? static_cast<uint32_t>(t.eventCount) : static_cast<uint32_t>(t.events.size()));
  for (size_t i = 0; i < t.events.size(); ++i) {
    const EventSpec& e = t.events[i];
    // One byte keeps only the low 8 bits, so a duration of 300 would go out as 44.
    if ((encoding & 0x0200) != 0)
      PutU8(out, static_cast<uint8_t>(e.duration));
    else
      PutU16(out, e.duration);
    // With 0x0800 the first event's flags stand for the whole track, and later events' flags are
    // dropped.
    if ((encoding & 0x0800) == 0 || i == 0) {
      if (wideFlags)
        PutU32(out, e.flags);
      else
        PutU16(out, static_cast<uint16_t>(e.flags));
    }
    out += e.payload;
  }
}

}  // namespace

// An inline list is written whole between the zero key and this list's own head, using its own
// width and binary settings. The chain of inline lists has to end, as each one is a recursive
// call.
std::string EncodeList(const ListDesc& list) {
  std::string out;
  PutU32(out, list.appendedInline != nullptr ? 0 : list.appendedKey);
  if (list.appendedInline != nullptr) out += EncodeList(*list.appendedInline);
  const uint32_t count = list.trackCount >= 0 ? static_cast<uint32_t>(list.trackCount)
                                              : static_cast<uint32_t>(list.tracks.size());
  if (list.wideFlags) {
    PutU16(out, 0x8000);
    PutU16(out, static_cast<uint16_t>(count));
  } else {
    PutU16(out, static_cast<uint16_t>(count));
  }
  PutU16(out, list.listFlags);
  for (const TrackSpec& t : list.tracks) EncodeTrack(out, t, list.wideFlags, list.binary);
  return out;
}

std::string EncodeListFile(const ListDesc& list, const std::vector<bool>& fastTracks) {
  std::string out = EncodeList(list);
  if (list.binary) {
    // Rounded up to whole bytes: 9 flags take 2. The length follows fastTracks, not the tracks, so
    // an empty vector adds nothing.
    std::string bits((fastTracks.size() + 7) / 8, '\0');
    for (size_t i = 0; i < fastTracks.size(); ++i)
      if (fastTracks[i]) bits[i / 8] = static_cast<char>(bits[i / 8] | (0x80 >> (i % 8)));
    out += bits;
  }
  return out;
}

}  // namespace tools

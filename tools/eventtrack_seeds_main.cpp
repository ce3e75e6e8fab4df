// eventtrack_seeds DIR: writes the seed corpus of the event-track list fuzz target: each seed is one
// byte (0 text data, 1 binary data) and a list file made by the event-track writer.
#include <cstdio>
#include <string>

#include "tools/eventtrackwriter.h"
#include "tools/seedwriter.h"

namespace {

using tools::EncodeKey;
using tools::EventSpec;
using tools::ListDesc;
using tools::TrackSpec;

// The block room is taken as the payload's whole length, size and type words included: a vector
// key takes 4 + 12 = 16. An empty warp leaves the table out.
EventSpec Key(uint16_t type, std::string value, std::vector<float> warp = {}) {
  tools::KeySpec k;
  k.type = type;
  k.value = std::move(value);
  k.warp = std::move(warp);
  EventSpec e;
  e.duration = 4;
  e.flags = 0x0080;
  e.payload = EncodeKey(k);
  e.blockBytes = static_cast<uint32_t>(e.payload.size());
  return e;
}

// The payload goes out as given, with no size or type put before it. The block room is the
// caller's own figure because it can differ from the payload's length: the morph record below is
// 36 bytes and claims 40.
EventSpec Plain(uint16_t duration, uint32_t flags, std::string payload = {}, uint32_t block = 0) {
  EventSpec e;
  e.duration = duration;
  e.flags = flags;
  e.payload = std::move(payload);
  e.blockBytes = block;
  return e;
}

// The data size and event count stay negative, so the encoder derives both from the events.
TrackSpec Track(uint16_t flags, std::vector<EventSpec> events) {
  TrackSpec t;
  t.flags = flags;
  t.events = std::move(events);
  return t;
}

using tools::WriteSeed;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: eventtrack_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Gathered with &=, which does not stop at a failure: the later seeds are still tried, and the
  // exit code becomes 1.
  bool ok = true;

  // Text data: every key form, labels and jumps, script, morph and magic-box records, a reference.
  ListDesc text;
  // 4 + 4 + 2 + 1 + 1 = 12 bytes, the block room given with its event below.
  std::string ai;
  tools::PutU32(ai, 1);
  tools::PutU32(ai, 7);
  tools::PutU16(ai, 3);
  tools::PutU8(ai, 0);
  tools::PutU8(ai, 31);
  std::string morph;
  tools::PutU16(morph, 40);
  tools::PutU16(morph, 1);
  for (int i = 0; i < 6; ++i) tools::PutU32(morph, static_cast<uint32_t>(i));
  tools::PutU32(morph, 1);
  tools::PutF32(morph, 1.0f);
  std::string magic;
  for (int i = 0; i < 4; ++i) tools::PutU32(magic, 1);
  std::string ref;
  tools::PutU32(ref, 0x00010000u);
  const float m[17] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  // Without 0x8000 the track carries an object key and, in text data, 16 bytes after it. No
  // encoding bit is set, so each event has its own 16-bit duration and flags.
  text.tracks.push_back(Track(
      0x0003,
      {Key(0x0001, tools::KeyVector(1, 2, 3)), Key(0x000A, tools::KeyVector(1, 1, 1), {2, 0.5f, 1}),
       Key(0x0004, tools::KeyMatrix(m)), Key(0x0010, tools::KeyQuaternion(0, 0, 0, 1)),
       Key(0x0090, tools::KeyCompressedQuaternion(100, 200, 300)),
       Key(0x0210, tools::KeyUltraQuaternion(50, -3, 4)),
       Key(0x3001, tools::KeyCompressedVector(1024, -512, 0)),
       Key(0x4001, tools::KeyUltraVector(2048, 1, -1)),
       Key(0x0800, tools::KeyVector(1, 0, 0) + tools::KeyVector(2, 0, 0) + tools::KeyVector(3, 0, 0))}));
  // Replaces the automatic sum with room counted key by key in the order above: the plain
  // quaternion counts 8 here, though its payload is 20 bytes.
  text.tracks.back().dataSize = 16 + 32 + 72 + 8 + 8 + 8 + 16 + 16 + 40;
  text.tracks.push_back(
      Track(0x8000, {Plain(5, 0x3000), Plain(1, 0x0040, ai, 12), Plain(2, 0x0600, morph, 40),
                     Plain(3, 0x0300, magic, 20), Plain(1, 0x00A0, ref), Plain(2, 0x0200 | 0x3000)}));
  ok &= WriteSeed(dir, "text_every_event", 0, tools::EncodeListFile(text));

  ListDesc appending;
  appending.appendedKey = 0x200;
  // 0x0200 makes the durations one byte and 0x0800 writes the first event's flags alone, so 0x1005
  // goes out once and the zeros of the other two never reach the file.
  appending.tracks.push_back(Track(0x8000 | 0x0800 | 0x0200, {Plain(9, 0x1005), Plain(8, 0), Plain(7, 0)}));
  ok &= WriteSeed(dir, "text_appending", 0, tools::EncodeListFile(appending));
  appending.appendedKey = 0x100;
  ok &= WriteSeed(dir, "text_self_appending", 0, tools::EncodeListFile(appending));

  ListDesc wide;
  wide.wideFlags = true;
  // The second event's payload is the bare 12-byte vector, without the size and type words that
  // the first one has.
  wide.tracks.push_back(Track(0x8000 | 0x2000 | 0x1000, {Key(0x0001, tools::KeyVector(1, 0, 0)),
                                                         Plain(4, 0x0080, tools::KeyVector(2, 0, 0))}));
  wide.tracks.back().events[0].flags = 0x0080;
  ok &= WriteSeed(dir, "text_wide_packed", 0, tools::EncodeListFile(wide));

  // Binary data: an appended list in place, an inline quaternion track, fast-track bits.
  ListDesc inner;
  inner.binary = true;
  inner.tracks.push_back(Track(0x8000, {Key(0x0002, tools::KeyVector(1, 1, 1))}));
  ListDesc binary;
  binary.binary = true;
  // Only the address is kept, so the inner list must live until this one is encoded.
  binary.appendedInline = &inner;
  tools::KeySpec first;
  first.type = 0x0010;
  first.size = 8;
  // One 4-byte word under type 0x0010, where the text seed has four floats.
  first.value = tools::KeyCQ10(0x1FF7FDFFu);
  binary.tracks.push_back(Track(
      0x8000 | 0x3000, {Plain(2, 0x0080, EncodeKey(first)), Plain(2, 0x0080, tools::KeyCQ10(0x5FF7FDFFu))}));
  binary.tracks.push_back(Track(0x8000, {Key(0x2010, tools::KeyCQ8(0, 127, 0, 0))}));
  // Three flags for three tracks, the inner list's one and the two here, packed into one byte:
  // 1010 0000, or 0xA0.
  ok &= WriteSeed(dir, "binary_inline_appended", 1, tools::EncodeListFile(binary, {true, false, true}));
  return ok ? 0 : 1;
}

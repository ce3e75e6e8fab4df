// Writers of event-track data: interpolation keys in each file form (plain values, 16-byte or compressed
// quaternions, compressed positions, change keys, time-warp tables) and whole track-list files with their
// tracks, events, appended lists and fast-track bits. All fields little-endian, as archive data is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Little-endian field writers.
void PutU8(std::string& out, uint8_t v);
void PutU16(std::string& out, uint16_t v);
void PutU32(std::string& out, uint32_t v);
void PutF32(std::string& out, float v);

// One interpolation key as its event's payload: size (unless packed after the first), type (unless shared),
// then the value bytes and the optional time-warp table. `size` < 0 writes 4 + value + table bytes.
struct KeySpec {
  uint16_t type = 0;
  int32_t size = -1;
  bool writeSize = true;
  bool writeType = true;
  std::string value;
  std::vector<float> warp;  // s0, t1, s1, ...: 2n - 1 floats
  uint32_t warpCount = 0;   // n; 0 with floats given writes (floats + 1) / 2
};
std::string EncodeKey(const KeySpec& key);

// Value encoders.
std::string KeyVector(float x, float y, float z);
std::string KeyMatrix(const float (&m)[17]);
std::string KeyQuaternion(float x, float y, float z, float w);  // 16 bytes, text data
std::string KeyCQ10(uint32_t word);                             // binary data
std::string KeyCQ8(int8_t x, int8_t y, int8_t z, int8_t w);     // a word whose top byte is x
std::string KeyCompressedVector(int16_t a, int16_t b, int16_t c);
std::string KeyUltraVector(int16_t w, int8_t p, int8_t q);
std::string KeyCompressedQuaternion(int16_t x, int16_t y, int16_t z);
std::string KeyUltraQuaternion(int16_t s, int8_t a, int8_t b);

// One event of a track: duration, flags (written unless the track shares the first event's), payload.
struct EventSpec {
  uint16_t duration = 1;
  uint32_t flags = 0;
  std::string payload;
  uint32_t blockBytes = 0;  // the room it takes in the data block, for the track's automatic size
};
struct TrackSpec {
  uint16_t flags = 0;  // with encoding bits 0x3F00 and 0x8000 (no object)
  uint16_t gizmo = 0;
  int64_t dataSize = -1;  // < 0: the sum of the events' block bytes
  uint32_t objectKey = 0xFFFFFFFFu;
  uint32_t droppedWord = 0;  // written with 0x8000 and no encoding bits
  std::vector<EventSpec> events;
  int64_t eventCount = -1;  // < 0: the number of events
};
struct ListDesc {
  uint32_t appendedKey = 0xFFFFFFFFu;
  const ListDesc* appendedInline = nullptr;  // binary data: the appended list written in place
  bool wideFlags = false;                    // head word 0x8000, then the count, 32-bit event flags
  uint16_t listFlags = 0;
  std::vector<TrackSpec> tracks;
  int64_t trackCount = -1;  // < 0: the number of tracks
  bool binary = false;      // leave out the fields absent from binary data
};
// The list alone (as the loader parses it recursively).
std::string EncodeList(const ListDesc& list);
// A whole file: the list, then in binary data the fast-track bits (one per track, most significant first).
std::string EncodeListFile(const ListDesc& list, const std::vector<bool>& fastTracks = {});

}  // namespace tools

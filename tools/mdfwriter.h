// Writers of modifier chains as they stand in a game object's file: records of type id, flag word,
// optional platform mask and the kind's payload, then the end word; and the payloads of the kinds the
// engine reads. All fields little-endian, as archive data is.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

constexpr uint32_t kMdfHasPlatformMask = 0x20000000u;
constexpr uint32_t kMdfStartsInactive = 0x40000000u;

struct MdfRecord {
  uint32_t type = 0;
  uint32_t flags = 0;     // with kMdfHasPlatformMask the platform mask is written
  uint32_t platform = 8;  // bit 3: this console
  std::string payload;
};
// The records, then the end word 0xFFFFFFFF unless endWord is false.
std::string MdfChain(const std::vector<MdfRecord>& records, bool endWord = true);

// Pendulum (type 42): version, then with a version other than 0 the axis flags and, for each of x, y, z
// whose flag is set, amplitude, ratio time, ratio at start and frequency.
struct MdfPendulaAxis {
  float amplitude = 0, ratioTime = 0, ratioInit = 0, frequency = 0;
};
struct MdfPendulaDesc {
  uint32_t version = 1;
  uint32_t axes = 0;  // 0x1 x, 0x2 y, 0x4 z, 0x8 phase from game time
  std::array<MdfPendulaAxis, 3> axis{};
};
std::string MdfPendulaPayload(const MdfPendulaDesc& d);

// Animated scale (type 26): version, minimum, maximum and noise speed vectors.
std::string MdfAnimatedScalePayload(const std::array<float, 3>& minimum, const std::array<float, 3>& maximum,
                                    const std::array<float, 3>& speed, uint32_t version = 1);

// Animated material (type 37): version, flags, kind, layer, two words (by version), then the kind's block.
// Kind 5 writes a word, a float, the record count and five floats per record from `records`; other kinds
// write `floats` and `bytes` in the order the kind reads them (see the engine's reader).
struct MdfAnimatedMaterialDesc {
  uint32_t version = 4;
  uint32_t flags = 0;
  uint32_t kind = 0;
  uint32_t layer = 0;
  uint32_t wordA = 0, wordB = 0;
  std::vector<float> floats;       // kinds 0 to 4, in file order (kind 1: before and after the bytes)
  std::array<uint8_t, 2> bytes{};  // kind 1, version >= 1
  uint32_t kind5Word = 0;
  float kind5Float = 0;
  std::vector<std::array<float, 5>> records;  // kind 5
  int64_t recordCount = -1;                   // < 0: the number of records
};
std::string MdfAnimatedMaterialPayload(const MdfAnimatedMaterialDesc& d);

// Animated particle firing (type 44): version, flags, delay, value and period ranges, particle-object key.
struct MdfAnimatedPAGDesc {
  uint32_t version = 1;
  uint32_t flags = 0;
  float delayMin = 0, delayMax = 0, valueMin = 0, valueMax = 0, periodMin = 1, periodMax = 1;
  uint32_t object = 0xFFFFFFFFu;
};
std::string MdfAnimatedPAGPayload(const MdfAnimatedPAGDesc& d);

// Animated object (type 45): version, channel mask, (version > 1) reference key and a vector, (version >=
// 3) speed, then for each enabled channel its kind and record fields.
struct MdfChannelDesc {
  uint32_t kind = 0;
  // kind 0: A, B, t1, t2, period, one float; kind 1: A min, A max, B min, B max, t1 min, t1 max, t2,
  // period, two floats; kind 2: A, B, scale, speed; kind 3: amplitude, cycle time, phase offset.
  std::vector<float> floats;
  uint32_t word = 0;  // ping-pong (kinds 0, 1) or quarter-cycle flag (kind 3)
};
struct MdfAnimatedGAODesc {
  uint32_t version = 3;
  uint32_t mask = 0;
  uint32_t reference = 0xFFFFFFFFu;
  std::array<float, 3> vector{};
  float speed = 1.0f;
  std::array<MdfChannelDesc, 9> channels{};
};
std::string MdfAnimatedGAOPayload(const MdfAnimatedGAODesc& d);

// Audio zone (type 15): payload size, version; version 5 the body: flags, entry and exit messages
// (sound id, message, audio type), the entry zone, the exit zone (with exit messages and without the
// crossing flag 0x10) and the listener test. Other versions write `raw` as the body; the size word counts
// the body (sizeWord >= 0 writes that instead).
struct MdfAudioMessage {
  uint32_t id = 0, message = 0, type = 0;
};
struct MdfAudioZone {
  uint8_t kind = 2;          // 1 box (max, min corners), 2 sphere (centre, radius)
  std::array<float, 3> a{};  // sphere centre, or box maximum corner
  std::array<float, 3> b{};  // box minimum corner
  float radius = 1.0f;
};
struct MdfAudioDesc {
  uint32_t version = 5;
  uint32_t flags = 0;
  std::vector<MdfAudioMessage> entry, exit;
  MdfAudioZone entryZone, exitZone;
  uint32_t listenerTest = 0;
  std::string raw;
  int64_t sizeWord = -1;
};
std::string MdfAudioPayload(const MdfAudioDesc& d);
// Reverb zone (type 59): a word, the version and, in version 1, the reverb type.
std::string MdfReverbZonePayload(uint32_t version, uint32_t reverbType);
// Sound bank (type 64): the has-bank word and, when set, the bank key.
std::string MdfSoundBankPayload(bool hasBank, uint32_t key);

// Flash and video texture (types 65 and 66): version, identifier, three reserved words in version 1, the
// size (three floats) and, from version 2, the background flag.
std::string MdfTexturePayload(uint32_t version, uint32_t identifier, float width, float height, float third,
                              uint32_t background);

// Projected shadow (type 6): version, flags, texture key; below version 4 the older block (its colour and
// offset in place, the other fields zero; one more float from version 3), else a word, colour, offset,
// far and near distances.
struct MdfShadowDesc {
  uint32_t version = 4;
  uint32_t flags = 0;
  uint32_t textureKey = 0xFFFFFFFFu;
  uint32_t color = 0x80808080u;
  std::array<float, 3> offset{};
  float farDistance = 25.0f, nearDistance = 15.0f;
};
std::string MdfShadowPayload(const MdfShadowDesc& d);
// Bone trails (type 9): the word absent from load streams (unless withEditorWord is false), version, flags, bone count
// (or boneCount when >= 0) and per bone its number and width, a word, then by version the mode, sample
// period, a word, offset, history exponent and a last word.
struct MdfTrailBone {
  uint32_t bone = 0;
  float width = 1.0f;
};
struct MdfTrailDesc {
  bool withEditorWord = true;
  uint32_t version = 6;
  uint32_t flags = 0;
  std::vector<MdfTrailBone> bones;
  int64_t boneCount = -1;
  int32_t mode = 0;
  float period = 0.0f;
  std::array<float, 3> offset{};
  uint32_t exponent = 3;
};
std::string MdfTrailPayload(const MdfTrailDesc& d);
}  // namespace tools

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

// ---- Secondary motion: wind, disturbers, springs, collision shapes, lazy and bone kinds ----
using MdfVec3 = std::array<float, 3>;

// Wind (type 27): version; versions 0 and 1 the wind source's record (see windwriter); version 1 then the
// start and stop sound ids.
std::string MdfWindPayload(uint32_t version, const std::string& sourceRecord, uint32_t startSound = 0xFFFFFFFFu,
                           uint32_t stopSound = 0xFFFFFFFFu);

// Disturber (type 24): the fields each version carries (see the engine's reader).
struct MdfDisturberDesc {
  uint32_t version = 11;
  float scale = 1.0f;
  uint32_t randomMode = 0;
  float randomAmplitude = 1.0f, randomPeriod = 0.0f;
  uint32_t grassWord = 0;
  MdfVec3 grassVector{};
  std::array<float, 9> grassFloats{};  // in file order
  uint32_t particleMode = 0;
  std::array<float, 7> particle{};
  uint32_t flag = 0;
  uint32_t grassMode = 0;
  float grassRadius = 0.5f, grassValueA = 1.0f;
  uint32_t grassSettingWord = 0;
  float grassValueB = 0.7f, grassHeight = 0.2f;
};
std::string MdfDisturberPayload(const MdfDisturberDesc& d);

// Spring (type 19): the word absent from pre-built streams, version, flags (version 3 on), stiffness,
// damping, minimum, maximum, gravity (version 1 on), wind factor (version 2 on).
struct MdfSpringDesc {
  uint32_t version = 3;
  uint32_t flags = 0;
  float stiffness = 10.0f, damping = 0.1f;
  MdfVec3 minimum{-2, 0, 0}, maximum{2, 2, 2}, gravity{0, 0, -10};
  float windFactor = 5.0f;
  bool binary = false;  // the form of pre-built binary streams: without their absent word
};
std::string MdfSpringPayload(const MdfSpringDesc& d);

// Soft-body collision shape (type 49): a word, radii, offset.
std::string MdfSoftBodyCollPayload(const MdfVec3& radii, const MdfVec3& offset);

// Lazy (type 3): the word absent from pre-built streams, version, factor, flags, minimum, maximum, gravity,
// friction.
struct MdfLazyDesc {
  uint32_t version = 1;
  float factor = 10.0f;
  uint32_t flags = 0;
  MdfVec3 minimum{-0.1f, -0.1f, -0.1f}, maximum{0.1f, 0.1f, 0.1f};
  float gravity = 0.0f, friction = 40.0f;
  bool binary = false;  // the form of pre-built binary streams: without their absent word
};
std::string MdfLazyPayload(const MdfLazyDesc& d);

// Bone refine (type 8): two words, mode, factor.
std::string MdfBoneRefinePayload(uint32_t mode, float factor);

// Bone mechanics (type 4): two words, the ellipsoids, the chain, gravity step, damping, a word, father share.
struct MdfEllipsoidDesc {
  uint32_t carrier = 0;
  MdfVec3 radii{1, 1, 1}, offset{};
};
struct MdfBoneMecaDesc {
  std::vector<MdfEllipsoidDesc> ellipsoids;
  std::vector<uint32_t> chain;
  float gravityStep = -0.1f, damping = 0.98f, fatherShare = 0.5f;
};
std::string MdfBoneMecaPayload(const MdfBoneMecaDesc& d);

// Dangling bone (type 22): version, flags, inertia and step factors, gravity, (version 2 on) offset and fade
// time, (version 3 on) fade threshold, the constraints (first plane, second plane, second edge, first edge
// normals, then four floats and a word absent from pre-built streams), (version 1 on) wind factor.
struct MdfRotConstraintDesc {
  MdfVec3 plane1{}, plane2{}, edge1{}, edge2{};
};
struct MdfRotCDesc {
  uint32_t version = 3;
  uint32_t flags = 0;
  float inertia = 1.0f, step = 1.0f;
  MdfVec3 gravity{0, 0, -10};
  MdfVec3 offset{};
  float fadeTime = 0.0f, fadeThreshold = 0.0f;
  std::vector<MdfRotConstraintDesc> constraints;
  float windFactor = 2.0f;
  bool binary = false;  // the form of pre-built binary streams: without the constraints' absent fields
};
std::string MdfRotCPayload(const MdfRotCDesc& d);

// Lagging bone (type 13): the word absent from pre-built streams (binary: left out), a word, the x, y and z
// lag rates and a fourth float.
std::string MdfRotRPayload(const MdfVec3& rates, uint32_t word = 0, float fourth = 0.0f, bool binary = false);

// Soft body (type 18): a word ignored by the reader, the version, then by version the flags (3), the
// iterations and counts (1), forces, noise, friction (2), six unused tearing floats (5), the attachment
// (6), the bone-constraint count (7), the speed limit (8), the displacement smoothing (9), the local force
// (10), then the points (a partner index for paired points from version 4), links, planes and bone channels.
struct MdfSoftBodyPoint {
  uint32_t flags = 0, index = 0;
  float u = 0, v = 0;
  uint32_t partner = 0;  // written for flag 0x2 from version 4
};
struct MdfSoftBodyLink {
  uint32_t first = 0, second = 0;
  float rest = 0;
};
struct MdfSoftBodyDesc {
  bool binary = false;  // the pre-built binary streams' form: without the leading word
  uint32_t version = 10;
  uint32_t flags = 0;
  uint32_t outer = 2, inner = 2;
  std::array<float, 3> gravity{0, 0, -30}, localForce{};
  float stepSmoothing = 1;
  std::array<float, 3> windScale{}, maxForce{};
  float freqU = 0.8f, freqV = 0.8f, speedU = 1.2f, speedV = 1.2f;
  float staticFriction = 0.5f, dynamicFriction = 0.95f;
  std::array<float, 6> tearing{};
  uint32_t channel = 0xFFFFFFFFu, reference = 0xFFFFFFFFu;
  float maxDisplacement = 1, follow = 0;
  float maxSpeed = 0, displacementAtMaxSpeed = 0, displacementSmoothing = 1;
  std::vector<MdfSoftBodyPoint> points;
  std::vector<MdfSoftBodyLink> links;
  std::vector<std::array<float, 4>> planes;  // normal x, y, z, d
  std::vector<int32_t> bones;                // channels
};
std::string MdfSoftBodyPayload(const MdfSoftBodyDesc& d);
// A rope of n points hanging down the z axis from a fixed first point, `spacing` apart, each point driving
// gizmo i, with a link between neighbours.
MdfSoftBodyDesc MdfSoftBodyRope(uint32_t n, float spacing);

// Beam generator (type 23): version; with a version other than 0 the flags, the type and its block (grid,
// disc, checkerboard: rows and columns; scatter: count and seed; explicit points: a skipped word, the count
// and per point position and direction; skinned points, below), the 13 parameters, the three colours,
// (version > 7) five words and a matrix, the material key and (version > 1) the beam index.
struct MdfBeamSkin {
  std::array<float, 3> position{};
  std::array<uint8_t, 4> bones{}, weights{};
};
struct MdfBeamGenDesc {
  uint32_t version = 8;
  uint32_t flags = 0;
  int32_t type = 0;
  int32_t rows = 1, columns = 1;             // scatter: columns is the count and rows the seed
  std::vector<std::array<float, 6>> points;  // explicit points: position, direction
  // Skinned points: the rows field (16 bits), target key, target flags (version > 2, else a skipped byte),
  // bone index (version > 5), then the records (version > 6, else one skipped word each).
  uint32_t target = 0xFFFFFFFFu;
  uint16_t targetFlags = 0, boneIndex = 0;
  std::vector<MdfBeamSkin> skin;
  int64_t count = -1;  // < 0: the number of points or records
  std::array<float, 13> params{1, 0, 0, 0.1f, 0, 0, 0, 0, 0, 0, 1, 0, 0};
  uint32_t startColor = 0xFFFFFFFFu, endColor = 0xFFFFFFFFu, flareColor = 0;
  uint32_t material = 0xFFFFFFFFu;
  uint32_t beamIndex = 0;
};
std::string MdfBeamGenPayload(const MdfBeamGenDesc& d);

// Character-effect reference (type 63): a version and the key of the source object.
std::string MdfCharacterFxRefPayload(uint32_t version, uint32_t source);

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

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

// Wave deformer (type 1) in its payload versions: version, flags, phase, amplitude, frequency and speed
// (each with maximum, noise factor and noise frequency above version 25), element filter, speed limit
// (above 26), smoothing (above 27), the ripple block (above 28), file phase (from 30), an unused word
// (above 30).
struct MdfWaveNoisy {
  float value = 1, maximum = 1, noiseFactor = 1, noiseFrequency = 1;
};
struct MdfWaveDesc {
  uint32_t version = 31;
  uint32_t flags = 0;
  float phase = 0;
  MdfWaveNoisy amplitude{}, frequency{}, speed{0.1f, 0.1f, 0.1f, 0.1f};
  int32_t elementFilter = -1;
  float speedLimit = 0, smoothing = 1;
  // A word that is not read, amplitude, duration, centre x and y, maximum radius, ring width, wave number.
  std::array<float, 8> ripple{0, 0.1f, 2, 0, 0, 5, 1, 5};
  float filePhase = 0;
};
std::string MdfWavePayload(const MdfWaveDesc& d);

// Morph deformer (type 2): version, an unused word, vertex count (and, above version 3, that many
// vectors), target and channel counts, the cycle (from version 2) and interval (above 2) floats, then
// each target (count, name, indices, offsets) and each channel (count, factor, value, name, targets).
// Names are 64-byte fields unless `names` is false (a pre-built binary stream). A count field below 0
// writes the number of entries given.
struct MdfMorphTarget {
  std::vector<uint32_t> indices;
  std::vector<std::array<float, 3>> offsets;
};
struct MdfMorphChannel {
  std::vector<uint32_t> targets;
  float factor = 1, value = 0;
};
struct MdfMorphDesc {
  uint32_t version = 3;
  uint32_t vertexCount = 0;
  float cyclePeriod = 0, cycleOverlap = 0;
  std::array<float, 4> interval{};  // minimum, maximum, noise frequency, noise factor
  std::vector<MdfMorphTarget> targets;
  std::vector<MdfMorphChannel> channels;
  bool names = true;
  int64_t targetCount = -1, channelCount = -1;
};
std::string MdfMorphPayload(const MdfMorphDesc& d);

// Alpha fade (type 52): version, far and near distances, mode, no-material word.
std::string MdfAlphaFadePayload(float farDistance, float nearDistance, int32_t mode, int32_t noMaterial,
                                uint32_t version = 1);
// Alpha occluder (type 53): version, occluder flags (from version 2), minimum alpha, fade speed, and from
// version 3 the radius scale and the offset.
struct MdfAlphaOccluderDesc {
  uint32_t version = 3;
  uint32_t flags = 0;
  float minAlpha = 0.5f, fadeSpeed = 2.0f, radiusScale = 1.0f;
  std::array<float, 3> offset{};
};
std::string MdfAlphaOccluderPayload(const MdfAlphaOccluderDesc& d);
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

// Procedural bone (type 58): version, flags, kind, then the kind's record. Rotation (kind 1) from version
// 2: two indices and the blend factor; before: a legacy position record. Collar (kind 2) from version 2:
// (version < 3: a dropped vector) push limit, sphere and angle bone indices, two spheres (centre,
// radius), elevation and heading vectors, rest elevation and heading; before: a legacy position record.
// Position (kind 3): four indices around the blend factor, the aim and second axis codes, two offsets and
// (version < 2) a dropped vector. A legacy position record is the position record of version 1.
struct MdfProceduralBoneDesc {
  uint32_t version = 3;
  uint32_t flags = 0;
  uint8_t kind = 1;
  std::array<uint8_t, 4> bones{};
  float blend = 0.0f;
  uint8_t aimAxis = 0, secondAxis = 1;
  std::array<float, 3> firstOffset{}, secondOffset{};
  float pushLimit = 0.0f;
  std::array<std::array<float, 3>, 2> centres{};
  std::array<float, 2> radii{};
  std::array<float, 3> elevation{}, heading{};
  float restElevation = 0.0f, restHeading = 0.0f;
};
std::string MdfProceduralBonePayload(const MdfProceduralBoneDesc& d);

// Snake chain (type 14): a word (left out with binary), then version 1 as the chain count, or the negated
// version and the count; the bend, stretch and bend-increment rates; the rank words (the count of them
// from version 4, else 20); the flags; from version 2 the gravity rate and the collision plane (rank,
// normal, distance, and from version 3 the box); from version 5 the axis-follow rate and the two axis
// codes.
struct MdfSnakeDesc {
  uint32_t version = 5;
  bool binary = false;
  uint32_t count = 0;
  float bend = 0.0f, stretch = 0.0f, bendIncrement = 0.0f, gravity = 0.0f, axisFollow = 0.0f;
  std::vector<uint32_t> ranks{};  // padded with 0 (or cut) to the words the version writes
  int64_t rankWords = -1;       // < 0: as the version says
  uint32_t flags = 0;
  uint8_t planeRank = 0;
  std::array<float, 3> normal{0.0f, 0.0f, 1.0f};
  float distance = 0.0f;
  std::array<float, 3> boxMin{-1000.0f, -1000.0f, -1000.0f}, boxMax{1000.0f, 1000.0f, 1000.0f};
  uint8_t segmentAxis = 1, secondAxis = 2;
};
std::string MdfSnakePayload(const MdfSnakeDesc& d);

// Semi look-at (type 5): one ignored word, left out with binary.
std::string MdfSemiLookAtPayload(bool binary = false);
// Special look-at (type 7): version, mode, distance, group rank, target key, two floats and, from version
// 29, the target channel.
struct MdfSpecialLookAtDesc {
  uint32_t version = 29;
  uint32_t mode = 2;
  float distance = 5.0f;
  uint32_t groupRank = 0xFFFFFFFFu;
  uint32_t target = 0xFFFFFFFFu;
  float extra1 = 5.0f, extra2 = 5.0f;
  uint32_t channel = 0xFFFFFFFFu;
};
std::string MdfSpecialLookAtPayload(const MdfSpecialLookAtDesc& d);
// Rotation and translation paste (types 38 and 43): version and the source key.
std::string MdfPastePayload(uint32_t version, uint32_t source);
// Character effects (type 47): version, the element counts the version has, the group count and (version
// >= 16) the instance capacity; then the particles, alphas, object effects (version >= 2), sounds (>= 3),
// after-effects (>= 5), the groups and their references. Each element's name is a 128-byte field, left out
// with names false (the pre-built binary form). Fields a version does not have are not written.
struct MdfCfxParticle {
  int32_t id = 0, channel = -1;
  uint32_t flags = 0;
  std::array<float, 3> offset{}, rotation{};
  uint32_t object = 0;  // key of the particle object
};
struct MdfCfxAlpha {
  int32_t id = 0;
  uint32_t subMaterial = 0, level = 0, flags = 0x40;
  int32_t start = 255, end = 0;
  float duration = 0;
};
struct MdfCfxObjectFX {
  int32_t id = 0, channel = -1;
  uint32_t flags = 0;
  std::array<float, 3> offset{}, rotation{};
  uint32_t object = 0;    // key of the template object
  uint8_t driveByte = 0;  // version < 4
  float fadeIn = 0, sustain = 0, fadeOut = 0;
  std::array<float, 3> scale{1, 1, 1};  // version >= 4
  uint32_t behaviour = 0;               // version >= 4
  float noiseAmplitude = 0, noiseFrequency = 0;  // version > 12
};
struct MdfCfxSound {
  int32_t id = 0;
  uint32_t flags = 0;
  int32_t audioType = 1;
  uint32_t event = 0;
  int32_t stopSetting = 0;          // version > 17
  uint32_t stopEvent = 0xFFFFFFFFu;  // version > 9
  float duration = 0;
};
struct MdfCfxAfterEffect {
  uint32_t flags = 0;
  int32_t id = 0, word = 0, type = 0;
  std::array<float, 3> vector{};
  float duration = 0;
  std::vector<uint32_t> params;  // written as given: the words the type and version read
};
struct MdfCfxRef {
  int32_t id = 0;
  float delay = 0;
  float duration = 0;  // particles, object effects (lifetime), sounds (version > 0), after-effects
  int32_t kill = 0;    // particles, version > 19
};
struct MdfCfxGroup {
  int32_t id = 0;
  std::vector<int32_t> selectors;  // version >= 12
  int32_t owner = 0;               // version >= 12
  uint32_t flags = 0;
  std::vector<MdfCfxRef> particles, alphas, objects, sounds, afterEffects;
};
struct MdfCharacterFXDesc {
  uint32_t version = 20;
  int32_t maxInstances = 10;  // version >= 16
  bool names = true;
  std::vector<MdfCfxParticle> particles;
  std::vector<MdfCfxAlpha> alphas;
  std::vector<MdfCfxObjectFX> objects;
  std::vector<MdfCfxSound> sounds;
  std::vector<MdfCfxAfterEffect> afterEffects;
  std::vector<MdfCfxGroup> groups;
};
std::string MdfCharacterFXPayload(const MdfCharacterFXDesc& d);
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
  bool binary = false;  // the form of pre-built binary streams: explicit points without their absent word
};
std::string MdfBeamGenPayload(const MdfBeamGenDesc& d);

// Character-effect reference (type 63): a version and the key of the source object.
std::string MdfCharacterFxRefPayload(uint32_t version, uint32_t source);

// Ambiance filters as the zone, pocket and linker payloads store them (see the engine's records): colours
// 0x00BBGGRR, the highlight's factor in the top byte, the glow's six words (flags, then parameters 3, 5,
// 4, 2, 7), the spiral blur's nine floats in parameter order.
struct MdfAmbianceFilters {
  uint32_t colorBurn = 0, highlight = 0, smartBlur = 0;
  std::array<uint32_t, 6> glow{1, 0, 128, 0, 0, 0};
  float monoAmount = 0;
  uint32_t monoHue = 0, monoSaturation = 0;
  std::array<uint32_t, 3> monoWords{};
  uint32_t colorize = 0, overlay1 = 0, overlay2 = 0;
  float contrast = 0, brightness = 0;
  std::array<float, 9> spiral{};
  std::array<float, 2> colorBalance{};  // intensity, spectre (zones and linker sides)
  std::array<float, 3> floats3{};
};
// Ambiance zone (type 39): version, mask (a byte in version 0), the blocks of the mask by version, the
// legacy colour (version 1 and below), the linked-object count and keys (count >= 0 writes that count
// instead of the number of keys).
struct MdfAmbianceDesc {
  uint32_t version = 8;
  uint16_t mask = 0;
  MdfAmbianceFilters filters;
  std::array<float, 3> textureA{};
  std::array<float, 5> textureB{};
  float textureC = 0, textureD = 0;
  uint32_t textureKey = 0, textureWord = 0;
  std::array<float, 3> textureE{};
  std::array<float, 5> floats5{};
  uint32_t legacyColor = 0;
  std::vector<uint32_t> links;
  int64_t count = -1;
};
std::string MdfAmbiancePayload(const MdfAmbianceDesc& d);
// Ambiance pocket (type 41): version, mask, inner and outer radius, target key, then the blocks.
struct MdfAmbiancePocketDesc {
  uint32_t version = 4;
  uint16_t mask = 0;
  float inner = 0, outer = 0;
  uint32_t target = 0xFFFFFFFFu;
  MdfAmbianceFilters filters;
};
std::string MdfAmbiancePocketPayload(const MdfAmbiancePocketDesc& d);
// Ambiance linker (type 40): version and axis; from version 2 the option byte, each side's mask,
// threshold, fade-in, fade-out, hold and blocks, then the lead-out time.
struct MdfAmbianceLinkerSide {
  uint16_t mask = 0;
  float threshold = 0, fadeIn = 0, fadeOut = 0, hold = 0;
  MdfAmbianceFilters filters;
};
struct MdfAmbianceLinkerDesc {
  uint32_t version = 5;
  uint8_t axis = 0, option = 0;
  std::array<MdfAmbianceLinkerSide, 2> sides{};
  float leadOut = 0;
};
std::string MdfAmbianceLinkerPayload(const MdfAmbianceLinkerDesc& d);

// Sectorisation element (type 36): version (0 ends it), kind, the linked keys in versions 1 and 2, the
// element flags, an ignored word for a sector of version 2, and for a door the linked keys (version 3
// on) and door values (version 4 on).
struct MdfSectoElementDesc {
  uint32_t version = 4;
  uint32_t kind = 0;
  uint32_t first = 0xFFFFFFFFu, second = 0xFFFFFFFFu;
  uint32_t flags = 0;
  uint32_t doorFirst = 4, doorSecond = 4;
};
std::string MdfSectoElementPayload(const MdfSectoElementDesc& d);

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

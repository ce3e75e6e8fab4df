// The gallery's workshop: a grey rail under the ceiling, a white trolley the scripts run along it, and
// hanging from the trolley a chain of three beads (red, orange, yellow), each a child of the one above it
// whose lazy modifier lets it follow its place with a delay and keeps it at its link's length from its
// father, so that the chain trails behind the trolley and swings out as it turns back; a cyan collar
// behind the middle bead, which its bone refine turns halfway between the top bead's and the middle
// bead's slant; and a green lamp on a spring beside the chain, which bobs and sways as the trolley starts and
// stops. A dark back wall and a pale floor behind them.
#include "demo/gallery_mods.h"

#include <cmath>
#include <string>
#include <utility>

#include "demo/gallery_placed.h"
#include "demo/scripts/DemoMods.h"
#include "demo/stage_disc.h"
#include "engine/modifiers/MDF.h"
#include "tools/animwriter.h"
#include "tools/eventtrackwriter.h"
#include "tools/mdfwriter.h"

namespace demo {

namespace {

constexpr uint32_t kExtended = 0x2000, kHierarchy = 0x400000;
constexpr uint32_t kLit = 0x20;
constexpr uint32_t kLazyKind = 3, kBoneRefineKind = 8, kSpringKind = 19;
constexpr uint32_t kFloorMesh = 0x3D00E900, kWallMesh = 0x3D00E901, kRailMesh = 0x3D00E902;
constexpr uint32_t kTrolleyMesh = 0x3D00E903, kBeadMesh = 0x3D00E904, kCollarMesh = 0x3D00E905;
constexpr uint32_t kLampMesh = 0x3D00E906;
// Textures and materials, one pair a colour: floor, wall, rail, trolley, three beads, collar, lamp.
constexpr uint32_t kTexture = 0x3D00E910, kMaterial = 0x3D00E920;
constexpr uint32_t kFloorColour = 0xFFB0A890u, kWallColour = 0xFF202838u, kRailColour = 0xFF808080u;
constexpr uint32_t kCollarColour = 0xFF20D0E0u;
constexpr uint32_t kFloor = 0x3D00E930, kWall = 0x3D00E931, kRail = 0x3D00E932, kTrolley = 0x3D00E933;
constexpr uint32_t kBeads[3] = {0x3D00E934, 0x3D00E935, 0x3D00E936};
constexpr uint32_t kCollar = 0x3D00E937, kLamp = 0x3D00E938;
constexpr float kBeadHalf = 0.16f;
// The puppet: an animated object whose skeleton has a body, two arms, a head and a rope of three knots
// hanging from the second arm's hand.
constexpr uint32_t kBase = 0x1000, kInitial = 0x10000, kAnim = 0x2, kGizmos = 0x200000, kVisual = 0x4000;
constexpr uint32_t kBoneMecaKind = 4, kProceduralBoneKind = 58;
constexpr uint32_t kPuppet = 0x3D00E940, kPuppetShape = 0x3D00E941, kPuppetInfo = 0x3D00E942;
constexpr uint32_t kPuppetModel = 0x3D00E943, kPuppetModelList = 0x3D00E944, kPuppetWave = 0x3D00E945;
constexpr uint32_t kPuppetKit = 0x3D00E946, kPuppetWaveAction = 0x3D00E947, kPuppetRest = 0x3D00E948;
constexpr uint32_t kPuppetRestAction = 0x3D00E949;
// A plain freeze: the shown pose eases into the next action's.
constexpr uint8_t kPlainFreeze = 0x80;
constexpr uint32_t kPuppetBones = 0x3D00E950;  // seven bones from here
constexpr uint32_t kTorsoMesh = 0x3D00E960, kArmMesh = 0x3D00E961, kHeadMesh = 0x3D00E962;
constexpr uint32_t kKnotMesh = 0x3D00E963;
constexpr uint32_t kPuppetBoneCount = 7;

enum Colour : uint32_t {
  kFloorC,
  kWallC,
  kRailC,
  kTrolleyC,
  kBead0C,
  kBead1C,
  kBead2C,
  kCollarC,
  kLampC,
  kTorsoC,
  kArmC,
  kHeadC,
  kKnotC,
  kColours
};

uint32_t ColourOf(uint32_t c) {
  switch (c) {
    case kFloorC:
      return kFloorColour;
    case kWallC:
      return kWallColour;
    case kRailC:
      return kRailColour;
    case kTrolleyC:
      return kModsTrolleyColour;
    case kCollarC:
      return kCollarColour;
    case kLampC:
      return kModsLampColour;
    case kTorsoC:
      return kModsTorsoColour;
    case kArmC:
      return kModsArmColour;
    case kHeadC:
      return kModsHeadColour;
    case kKnotC:
      return kModsKnotColour;
    default:
      return kModsBeadColours[c - kBead0C];
  }
}

void Show(tools::ObjectDesc* o, uint32_t mesh, uint32_t colour) {
  o->visual.geometry = mesh;
  o->visual.material = kMaterial + colour;
  o->visual.flags &= ~kLit;
}

// A child hanging at `local` under its father, whose place in the world is `at`.
tools::ObjectDesc Child(const char* name, uint32_t father, tools::Vec local, tools::Vec at, tools::Vec lo,
                        tools::Vec hi) {
  tools::ObjectDesc o = Placed(name, at.x, at.y, at.z, lo, hi);
  o.identity |= kHierarchy | kExtended;
  o.father = father;
  o.local = tools::Mat::Translation(local.x, local.y, local.z);
  o.initial = o.local;
  return o;
}

// A bead's lazy modifier: it follows its place with the delay of its laziness, keeps its link's length
// from the bead above it (or the trolley) and sags a little.
std::string LazyBead(float laziness) {
  tools::MdfLazyDesc d;
  d.factor = laziness;
  d.flags = MDF_Cul_Lazy_Translation | MDF_Cul_Lazy_Pendulum;
  d.gravity = kModsSag;
  d.binary = true;
  return tools::MdfChain({{kLazyKind, 0, 8, tools::MdfLazyPayload(d)}});
}

// The lamp's spring: stiff enough to hang a fifth of a unit below its rest, free to sway along the rail
// and a little towards the wall and back, never above the trolley.
std::string LampSpring() {
  tools::MdfSpringDesc d;
  d.stiffness = 20.0f;
  d.damping = 0.2f;
  d.gravity = {0, 0, -4};
  d.minimum = {kModsLampX - 1.0f, -0.5f, -kModsLampDrop - 0.6f};
  d.maximum = {kModsLampX + 1.0f, 0.5f, -0.3f};
  d.windFactor = 0.0f;
  d.binary = true;
  return tools::MdfChain({{kSpringKind, 0, 8, tools::MdfSpringPayload(d)}});
}

// An interpolation key of `frames` sixtieths: a turn of `angle` radians about the puppet's y axis (a
// compressed quaternion), or a place.
tools::EventSpec Key(uint16_t frames, uint16_t type, std::string value, uint32_t bytes) {
  tools::KeySpec key;
  key.type = type;
  key.value = std::move(value);
  tools::EventSpec e;
  e.duration = frames;
  e.flags = 0x0080;
  e.payload = tools::EncodeKey(key);
  e.blockBytes = bytes;
  return e;
}
tools::EventSpec TurnKey(uint16_t frames, float angle) {
  const auto c = static_cast<int16_t>(std::lround(32767.0f * std::sin(0.5f * angle)));
  return Key(frames, 0x0090, tools::KeyCompressedQuaternion(0, c, 0), 8);
}
tools::EventSpec PlaceKey(uint16_t frames, tools::Vec at) {
  return Key(frames, 0x0001, tools::KeyVector(at.x, at.y, at.z), 16);
}

// Where each bone of the puppet hangs under its father, and its father's bone (-1: the puppet itself).
struct PuppetBone {
  const char* name;
  int32_t father;
  tools::Vec local;
  uint32_t mesh, colour;
};
constexpr float kShoulderX = 0.42f, kShoulderZ = 1.8f, kArm = 0.8f, kKnotLink = 0.3f;
const PuppetBone kPuppetRig[kPuppetBoneCount] = {
    {"PuppetBody", -1, {0, 0, 0}, kTorsoMesh, kTorsoC},
    {"PuppetArmA", 0, {kShoulderX, 0, kShoulderZ}, kArmMesh, kArmC},
    {"PuppetArmB", 0, {-kShoulderX, 0, kShoulderZ}, kArmMesh, kArmC},
    {"PuppetHead", 0, {0, 0, kShoulderZ + 0.12f}, kHeadMesh, kHeadC},
    {"PuppetKnot", 2, {0, 0, -kArm - kKnotLink}, kKnotMesh, kKnotC},
    {"PuppetKnot", 4, {0, 0, -kKnotLink}, kKnotMesh, kKnotC},
    {"PuppetKnot", 5, {0, 0, -kKnotLink}, kKnotMesh, kKnotC},
};

// The bone's place in the puppet's space.
tools::Vec RestOf(uint32_t bone) {
  tools::Vec at{0, 0, 0};
  for (int32_t b = static_cast<int32_t>(bone); b >= 0; b = kPuppetRig[b].father) {
    at.x += kPuppetRig[b].local.x;
    at.y += kPuppetRig[b].local.y;
    at.z += kPuppetRig[b].local.z;
  }
  return at;
}

// The puppet's wave: the arms swing out and in against each other, three quarters of a second each way;
// the body and the head stay in place (the head's turn is its procedural bone's).
tools::ListDesc PuppetWave(bool rest) {
  tools::ListDesc list;
  const uint16_t kWave = 45, kWaves = rest ? 1 : 2;
  for (uint16_t arm = 1; arm <= 2; ++arm) {
    tools::TrackSpec turn;
    turn.flags = 0x8000;
    turn.gizmo = arm;
    for (uint16_t i = 0; i < kWaves; ++i) {
      const bool out = (i + arm) % 2 == 0;
      const float angle = out && !rest ? kModsArmOut : kModsArmIn;
      turn.events.push_back(TurnKey(kWave, arm == 1 ? -angle : angle));
    }
    list.tracks.push_back(turn);
  }
  for (uint16_t bone = 0; bone < 4; ++bone) {
    tools::TrackSpec place;
    place.flags = 0x8000;
    place.gizmo = bone;
    place.events.push_back(PlaceKey(static_cast<uint16_t>(kWave * kWaves), kPuppetRig[bone].local));
    list.tracks.push_back(place);
  }
  return list;
}

// The puppet's own modifiers: the rope's knots swing as one chain under gravity, and knock against the
// body's ellipsoid when the arm swings them in.
std::string PuppetRope() {
  tools::MdfBoneMecaDesc d;
  d.ellipsoids = {{0, {0.36f, 0.3f, 0.6f}, {0, 0, 1.3f}}};
  d.chain = {4, 5, 6};
  d.gravityStep = -0.08f;
  d.damping = 0.97f;
  d.fatherShare = 0.3f;
  return tools::MdfChain({{kBoneMecaKind, 0, 8, tools::MdfBoneMecaPayload(d)}});
}

// The head's turn: a share of the way from the body's to the first arm's, so that it looks after the
// arm as it waves.
std::string HeadTurn() {
  tools::MdfProceduralBoneDesc d;
  d.kind = 1;
  d.bones = {0, 1, 0, 0};
  d.blend = kModsHeadShare;
  return tools::MdfChain({{kProceduralBoneKind, 0, 8, tools::MdfProceduralBonePayload(d)}});
}

std::vector<uint32_t> AddPuppet(tools::Level* level) {
  level->AddRaw(kTorsoMesh, BoxMesh({-0.32f, -0.16f, 0.7f}, {0.32f, 0.16f, 1.85f}, 1));
  level->AddRaw(kArmMesh, BoxMesh({-0.08f, -0.08f, -kArm}, {0.08f, 0.08f, 0}, 1));
  level->AddRaw(kHeadMesh, BoxMesh({-0.2f, -0.2f, 0}, {0.2f, 0.2f, 0.4f}, 1));
  level->AddRaw(kKnotMesh, BoxMesh({-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}, 1));
  std::vector<uint32_t> bones;
  for (uint32_t i = 0; i < kPuppetBoneCount; ++i) {
    const PuppetBone& r = kPuppetRig[i];
    tools::ObjectDesc b;
    b.identity = kBase | kHierarchy | kVisual | kInitial;
    b.name = r.name;
    b.local = tools::Mat::Translation(r.local.x, r.local.y, r.local.z);
    b.initial = b.local;
    b.global = b.local;
    if (r.father >= 0) b.father = kPuppetBones + static_cast<uint32_t>(r.father);
    b.bvMin = {-0.4f, -0.4f, -1.0f};
    b.bvMax = {0.4f, 0.4f, 2.0f};
    Show(&b, r.mesh, r.colour);
    if (i == 3) {
      b.identity |= kExtended;
      b.modifiers = HeadTurn();
    }
    level->AddObject(kPuppetBones + i, b);
    bones.push_back(kPuppetBones + i);
  }
  level->AddObjectList(kPuppetModelList, bones);
  level->AddGroup(kPuppetModel, kPuppetModelList, 0);
  std::vector<tools::ShapeEntry> shape;
  std::vector<uint8_t> mirror = {0, 2, 1, 3, 4, 5, 6}, lod(kPuppetBoneCount, 1);
  for (uint8_t i = 0; i < kPuppetBoneCount; ++i) shape.push_back({i, i, 255});
  level->AddRaw(kPuppetShape, tools::EncodeShape(shape));
  level->AddRaw(kPuppetInfo, tools::EncodeSkeletonInfo({.version = 2, .mirror = mirror, .lod = lod}));
  // Its action kit: the wave, over and over, and the rest with the arms at its sides, which the wave
  // eases into over half a second; the workshop's scripts set the one and then the other.
  tools::AddTrackList(level, kPuppetWave, PuppetWave(false));
  tools::AddTrackList(level, kPuppetRest, PuppetWave(true));
  tools::ActionItemDesc wave;
  wave.lists[0] = kPuppetWave;
  wave.frequency = 60.0f;
  wave.transitions = {{1, 1, kPlainFreeze, 30}};
  tools::AddAction(level, kPuppetWaveAction, {.items = {wave}, .loop = 0});
  tools::ActionItemDesc rest;
  rest.lists[0] = kPuppetRest;
  rest.frequency = 60.0f;
  tools::AddAction(level, kPuppetRestAction, {.items = {rest}, .loop = 0});
  tools::AddActionKit(level, kPuppetKit, {kPuppetWaveAction, kPuppetRestAction});

  tools::ObjectDesc o;
  o.identity = kBase | kAnim | kInitial | kGizmos | kExtended;
  o.name = "Puppet";
  o.global = tools::Mat::Translation(kModsPuppetX, kModsPuppetY, kModsFloor);
  o.initial = o.global;
  o.bvMin = {-1.4f, -0.5f, -0.5f};
  o.bvMax = {1.4f, 0.5f, 2.5f};
  o.animKeys = {tools::kNoKey, kPuppetShape, kPuppetModel, kPuppetInfo};
  o.actionKit = kPuppetKit;
  for (uint32_t i = 0; i < kPuppetBoneCount; ++i) {
    const tools::Vec at = RestOf(i);
    o.gizmos.push_back(tools::Mat::Translation(at.x, at.y, at.z));
  }
  // The visuals its file kept for its bones when it was last saved: the torso's, with the white its
  // vertices were baked with, which the torso takes back as it loads; the head's with the arms' material,
  // which the head no longer wears, and which is dropped.
  tools::VisualDesc torso;
  torso.geometry = kTorsoMesh;
  torso.material = kMaterial + kTorsoC;
  torso.flags &= ~kLit;
  torso.colours.assign(24, 0xFFFFFFFFu);
  tools::VisualDesc head;
  head.geometry = kHeadMesh;
  head.material = kMaterial + kArmC;
  o.storedVisuals = {{true, torso}, {false, {}}, {false, {}}, {true, head}};
  o.modifiers = PuppetRope();
  level->AddObject(kPuppet, o);
  return {kPuppet};
}

}  // namespace

std::vector<uint32_t> AddGalleryMods(tools::Level* level) {
  std::vector<uint32_t> keys;
  for (uint32_t c = 0; c < kColours; ++c) {
    const uint32_t argb = ColourOf(c);
    level->AddRaw(kTexture + c, StageTexture(kTexture + c, [argb](int, int) { return argb; }));
    level->AddRaw(kMaterial + c, StageMaterial(kTexture + c));
  }
  const float x = kModsX, y = kModsRailY, z = kModsRailZ;
  // The floor and the back wall.
  const tools::Vec floorLo{-5, -5, -0.2f}, floorHi{5, 5, 0};
  level->AddRaw(kFloorMesh, BoxMesh(floorLo, floorHi, 1, 0x10));
  tools::ObjectDesc floor = Placed("ModsFloor", x, y, kModsFloor, floorLo, floorHi);
  Show(&floor, kFloorMesh, kFloorC);
  level->AddObject(kFloor, floor);
  keys.push_back(kFloor);
  const tools::Vec wallLo{-6, -0.2f, 0}, wallHi{6, 0, 6};
  level->AddRaw(kWallMesh, BoxMesh(wallLo, wallHi, 1));
  tools::ObjectDesc wall = Placed("ModsWall", x, y - 3.0f, kModsFloor, wallLo, wallHi);
  Show(&wall, kWallMesh, kWallC);
  level->AddObject(kWall, wall);
  keys.push_back(kWall);
  // The rail the trolley runs on, just above it.
  const tools::Vec railLo{-kModsRun - 0.6f, -0.06f, -0.05f}, railHi{kModsRun + 0.6f, 0.06f, 0.05f};
  level->AddRaw(kRailMesh, BoxMesh(railLo, railHi, 1));
  tools::ObjectDesc rail = Placed("ModsRail", x, y, z + 0.21f, railLo, railHi);
  Show(&rail, kRailMesh, kRailC);
  level->AddObject(kRail, rail);
  keys.push_back(kRail);
  // The trolley, at the rail's middle: the father of the chain and the lamp.
  const tools::Vec trolleyLo{-0.7f, -0.2f, -0.16f}, trolleyHi{0.7f, 0.2f, 0.16f};
  level->AddRaw(kTrolleyMesh, BoxMesh(trolleyLo, trolleyHi, 1));
  tools::ObjectDesc trolley = Placed("ModsTrolley", x, y, z, trolleyLo, trolleyHi);
  trolley.identity |= kExtended;
  Show(&trolley, kTrolleyMesh, kTrolleyC);
  level->AddObject(kTrolley, trolley);
  keys.push_back(kTrolley);
  // The beads, each a link below the one above it.
  const tools::Vec beadLo{-kBeadHalf, -kBeadHalf, -kBeadHalf}, beadHi{kBeadHalf, kBeadHalf, kBeadHalf};
  level->AddRaw(kBeadMesh, BoxMesh(beadLo, beadHi, 1));
  uint32_t father = kTrolley;
  for (uint32_t i = 0; i < 3; ++i) {
    const tools::Vec local = i == 0 ? tools::Vec{kModsChainX, 0, -kModsLink} : tools::Vec{0, 0, -kModsLink};
    const tools::Vec at{x + kModsChainX, y, z - kModsLink * static_cast<float>(i + 1)};
    tools::ObjectDesc bead = Child("ModsBead", father, local, at, beadLo, beadHi);
    Show(&bead, kBeadMesh, kBead0C + i);
    bead.modifiers = LazyBead(kModsLaziness[i]);
    level->AddObject(kBeads[i], bead);
    keys.push_back(kBeads[i]);
    father = kBeads[i];
  }
  // The collar behind the middle bead: a square plate facing the view, turned halfway between the top
  // bead's slant and the middle bead's.
  const tools::Vec collarLo{-0.3f, -0.25f, -0.3f}, collarHi{0.3f, -0.2f, 0.3f};
  level->AddRaw(kCollarMesh, BoxMesh(collarLo, collarHi, 1));
  tools::ObjectDesc collar = Child("ModsCollar", kBeads[1], {0, 0, 0},
                                   {x + kModsChainX, y, z - 2.0f * kModsLink}, collarLo, collarHi);
  Show(&collar, kCollarMesh, kCollarC);
  collar.modifiers = tools::MdfChain({{kBoneRefineKind, 0, 8, tools::MdfBoneRefinePayload(0, 0.5f)}});
  level->AddObject(kCollar, collar);
  keys.push_back(kCollar);
  // The lamp on its spring.
  const tools::Vec lampLo{-0.22f, -0.22f, -0.3f}, lampHi{0.22f, 0.22f, 0.1f};
  level->AddRaw(kLampMesh, BoxMesh(lampLo, lampHi, 1));
  tools::ObjectDesc lamp = Child("ModsLamp", kTrolley, {kModsLampX, 0, -kModsLampDrop},
                                 {x + kModsLampX, y, z - kModsLampDrop}, lampLo, lampHi);
  Show(&lamp, kLampMesh, kLampC);
  lamp.modifiers = LampSpring();
  level->AddObject(kLamp, lamp);
  keys.push_back(kLamp);
  for (uint32_t key : AddPuppet(level)) keys.push_back(key);
  for (uint32_t key : AddGalleryModsBench(level)) keys.push_back(key);
  return keys;
}

}  // namespace demo

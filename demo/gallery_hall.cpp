// The gallery's second hall: a long floor with pairs of coloured pillars down both sides, split into a near
// room and a far room by a doorway. Each room's ambiance zone gives the screen its look while the view is
// in it (the near room black and white like an old photograph, the far room cold, its red taken out); the
// doorway's linker, listed by both zones, mixes the two looks as the view walks through it, and its glow
// swells once as the view crosses it. An orb at the far end carries an ambiance pocket aimed at the hidden
// marker the scripts keep at the view: the nearer the view comes, the brighter the screen. Over the near
// room a lamp fans five beams down from explicit points, each with a flare where it leaves the lamp. Over
// the orb a brass swallow flies its round on tracks of its own.
#include "demo/gallery_hall.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "demo/gallery_placed.h"
#include "demo/scripts/DemoHall.h"
#include "demo/stage_beam.h"
#include "demo/stage_disc.h"
#include "engine/anim/EVEstruct.h"
#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDFmodifier_Ambiance.h"
#include "engine/modifiers/MDFmodifier_BeamGen.h"
#include "tools/animwriter.h"
#include "tools/eventtrackwriter.h"
#include "tools/mdfwriter.h"

namespace demo {

namespace {

constexpr uint32_t kVisual = 0x4000, kExtended = 0x2000;
constexpr uint32_t kLit = 0x20;
// Control flag: processed (the doorway's linker runs in the objects' pass).
constexpr uint32_t kProcess = 0x40000;
constexpr uint32_t kAmbianceKind = 39, kLinkerKind = 40, kPocketKind = 41, kBeamKind = 23;
constexpr uint32_t kFloorMesh = 0x3D00D700, kFloorTexture = 0x3D00D701, kFloorMaterial = 0x3D00D702;
constexpr uint32_t kPillarMesh = 0x3D00D703, kOrbMesh = 0x3D00D704, kLintelMesh = 0x3D00D705;
constexpr uint32_t kOrbTexture = 0x3D00D706, kOrbMaterial = 0x3D00D707;
constexpr uint32_t kFloor = 0x3D00D710, kNearZone = 0x3D00D711, kFarZone = 0x3D00D712, kDoor = 0x3D00D713;
constexpr uint32_t kOrb = 0x3D00D714, kEye = 0x3D00D715, kLamp = 0x3D00D716;
// The pillars' colours (ARGB) and their textures, materials and objects, one pair a colour.
constexpr std::array<uint32_t, 4> kPillarColours = {0xFFE03020u, 0xFF30C040u, 0xFF3050E0u, 0xFFE0C020u};
constexpr uint32_t kPillarTexture = 0x3D00D720, kPillarMaterial = 0x3D00D728, kPillar = 0x3D00D730;
static_assert(kHallGlowMaterial == kStageLampMaterial);
constexpr uint32_t kSwallow = 0x3D00D750, kSwallowMesh = 0x3D00D751, kSwallowTexture = 0x3D00D752;
constexpr uint32_t kSwallowMaterial = 0x3D00D753, kSwallowFlight = 0x3D00D754;
// The object's parts for its tracks: an extended part that holds its event tracks.
constexpr uint32_t kEvents = 0x2000000;
// Track flags: no object (the list's owner), runs from its start and loops; a packed track of one key
// type whose events share the first one's flags.
constexpr uint16_t kOwnLoop = 0x8000 | EVE_C_Track_RunningInit | EVE_C_Track_Loop;
constexpr uint16_t kPackedShared = 0x2000 | 0x1000 | 0x0800;
constexpr uint16_t kMagicBox = 0xFFFF;
// The figure: its records and its three bones (a body and two arms hanging from its shoulders).
constexpr uint32_t kFigure = 0x3D00D760, kFigureShape = 0x3D00D761, kFigureInfo = 0x3D00D762;
constexpr uint32_t kFigureModel = 0x3D00D763, kFigureBoneList = 0x3D00D764, kFigureKit = 0x3D00D765;
constexpr uint32_t kFigureAction = 0x3D00D766, kFigureRaised = 0x3D00D767, kFigureLowered = 0x3D00D768;
constexpr uint32_t kFigureBodyMesh = 0x3D00D769, kFigureArmMesh = 0x3D00D76A, kFigureTexture = 0x3D00D76B;
constexpr uint32_t kFigureMaterial = 0x3D00D76C, kFigureBones = 0x3D00D770;
constexpr uint32_t kFigureHigh = 0x3D00D76D, kFigureHighAction = 0x3D00D76E;
constexpr uint32_t kAnim = 0x2, kGizmos = 0x200000, kHierarchy = 0x400000, kMixer = 0x10000000;
constexpr float kShoulder = 0.3f, kShoulderHeight = 1.6f, kArmLength = 0.7f;
constexpr float kPillarSide = 1.5f, kPillarHeight = 4.0f;
constexpr uint32_t kPillarPairs = 6;

std::string Flat(uint32_t key, uint32_t argb) {
  return StageTexture(key, [argb](int, int) { return argb; });
}

// An object of the hall's with no visual of its own: a zone or a marker.
tools::ObjectDesc Hidden(const char* name, float x, float y, float z, tools::Vec lo, tools::Vec hi) {
  tools::ObjectDesc o = Placed(name, x, y, z, lo, hi);
  o.identity &= ~kVisual;
  return o;
}

void Show(tools::ObjectDesc* o, uint32_t mesh, uint32_t material) {
  o->visual.geometry = mesh;
  o->visual.material = material;
  o->visual.flags &= ~kLit;
}

// A room's zone: no visual, its box about the view's path, the doorway its one linked object.
uint32_t Zone(tools::Level* level, uint32_t key, const char* name, float y, float half,
              const tools::MdfAmbianceDesc& look) {
  tools::ObjectDesc o = Hidden(name, kHallX, y, 0.0f, {-6, -half, -4}, {6, half, 4});
  o.identity |= kExtended;
  o.modifiers = tools::MdfChain({{kAmbianceKind, 0, 8, tools::MdfAmbiancePayload(look)}});
  o.modifierRefs = {kDoor};
  level->AddObject(key, o);
  return key;
}

// The near room: black and white (the screen's luminance in a light grey), with a faint glow, its
// brightness and contrast at their neutral levels as the far room's are (a zone without them would mix
// the far room's with their zero, and darken the doorway).
tools::MdfAmbianceDesc OldPhotograph() {
  tools::MdfAmbianceDesc d;
  d.mask = Ambiance_Cuw_Monochromatic | Ambiance_Cuw_Glow | Ambiance_Cuw_Brightness | Ambiance_Cuw_Contrast;
  d.filters.brightness = 0.5f;
  d.filters.contrast = 0.5f;
  d.filters.monoAmount = 1.0f;
  d.filters.monoHue = static_cast<uint32_t>(kHallGreyHue);
  d.filters.monoSaturation = static_cast<uint32_t>(kHallGreySaturation);
  d.filters.glow = {1, 40, 60, 2, 1, 0};
  d.links = {kDoor};
  return d;
}

// The far room: its red taken out, with the brightness and contrast at their neutral levels (the orb's
// pocket raises them), a touch of smart blur and a still spiral blur.
tools::MdfAmbianceDesc ColdRoom() {
  tools::MdfAmbianceDesc d;
  d.mask = Ambiance_Cuw_ColorBalance | Ambiance_Cuw_Brightness | Ambiance_Cuw_Contrast |
           Ambiance_Cuw_SmartBlur | Ambiance_Cuw_SpiralBlur;
  d.filters.colorBalance = {kHallColdIntensity, 0.0f};
  d.filters.brightness = 0.5f;
  d.filters.contrast = 0.5f;
  d.filters.smartBlur = 10;
  d.filters.spiral = {0.5f, 0.5f, 0, 0, 0, 0, 1, 0, 0};
  d.links = {kDoor};
  return d;
}

// The doorway's linker, along y: crossing it from the near room (its +y side) past side B's threshold
// swells the glow once, in and out over a second and a half.
std::string DoorLinker() {
  tools::MdfAmbianceLinkerDesc d;
  d.axis = 1;
  for (tools::MdfAmbianceLinkerSide& side : d.sides) {
    side.mask = Ambiance_Cuw_Glow;
    side.fadeIn = 0.5f, side.hold = 0.5f, side.fadeOut = 0.5f;
    side.filters.glow = {1, 60, 120, 2, 1, 0};
  }
  d.sides[0].threshold = 0.5f;
  d.sides[1].threshold = -0.5f;
  d.leadOut = 0.5f;
  return tools::MdfChain({{kLinkerKind, 0, 8, tools::MdfAmbianceLinkerPayload(d)}});
}

// The orb's pocket about the view's marker: every filter a pocket carries, the brightness and contrast
// raised, the rest at levels that leave the screen as the room has it.
std::string OrbPocket() {
  tools::MdfAmbiancePocketDesc d;
  d.mask = Ambiance_Cuw_Glow | Ambiance_Cuw_ColorBurn | Ambiance_Cuw_Highlight | Ambiance_Cuw_Monochromatic |
           Ambiance_Cuw_Colorize | Ambiance_Cuw_Overlay | Ambiance_Cuw_Contrast | Ambiance_Cuw_Brightness |
           Ambiance_Cuw_SmartBlur | Ambiance_Cuw_SpiralBlur;
  d.inner = kHallOrbInner;
  d.outer = kHallOrbOuter;
  d.target = kEye;
  d.filters.colorBurn = 0x00FFFFFFu;
  d.filters.colorize = 0x00FFFFFFu;
  d.filters.overlay1 = d.filters.overlay2 = 0x00FFFFFFu;
  d.filters.highlight = 0x00FFF0C0u;  // its factor 0: no highlight
  d.filters.glow = {1, 40, 0, 2, 1, 0};
  d.filters.brightness = kHallOrbBrightness;
  d.filters.contrast = 0.52f;
  d.filters.spiral = {0.5f, 0.5f, 0, 0, 0, 0, 1, 0, 0};
  return tools::MdfChain({{kPocketKind, 0, 8, tools::MdfAmbiancePocketPayload(d)}});
}

// Five beams fanned down from the lamp's underside, their lengths flickering with the beam clock, each with
// a flare facing the view where it leaves the lamp.
std::string LampBeams() {
  tools::MdfBeamGenDesc d;
  d.flags = MDF_Cul_BeamGen_Flares | MDF_Cul_BeamGen_FlareFacesCamera | MDF_Cul_BeamGen_TimedLength;
  d.type = 3;
  d.binary = true;
  for (int i = 0; i < 5; ++i) {
    const float x = 0.25f * static_cast<float>(i - 2);
    d.points.push_back({x, 0.0f, 0.0f, 0.6f * x, 0.0f, -1.0f});
  }
  d.params = {3.2f, 0.3f, 0.9f, 0.05f, 0, 0, 0, 0, 0, 0, 0.8f, 0, 0};
  d.startColor = 0xFFFFF0C0u;
  d.endColor = 0x40FFE0A0u;
  d.flareColor = 0xFFFFFFE0u;
  d.material = kStageLampMaterial;
  return tools::MdfChain({{kBeamKind, 0, 8, tools::MdfBeamGenPayload(d)}});
}

// The swallow's place on its round at angle a (radians, from the round's right going up), and its way there
// per radian as it goes round the other way (clockwise, seen from the view).
tools::Vec RoundAt(float a) {
  return {kHallSwallowAt[0] + kHallSwallowReach * std::cos(a), kHallSwallowAt[1],
          kHallSwallowAt[2] + 0.5f * kHallSwallowReach * std::sin(a)};
}
tools::Vec RoundWay(float a) {
  return {kHallSwallowReach * std::sin(a), 0.0f, -0.5f * kHallSwallowReach * std::cos(a)};
}

// The round: a quarter each key, from the top, each a curve whose control points follow the ellipse
// (4/3 tan(pi/8) of the way per quarter); the first key eased in by its time warp (half speed over its
// first half, then one and a half).
tools::TrackSpec RoundTrack() {
  constexpr float kQuarter = 1.57079633f, kControl = 0.55228475f;
  const uint16_t frames = kHallSwallowLap / kHallSwallowKeys;
  tools::TrackSpec track;
  track.flags = kOwnLoop;
  track.gizmo = kMagicBox;
  for (int32_t k = 0; k < kHallSwallowKeys; ++k) {
    const float a0 = kQuarter * static_cast<float>(1 - k), a1 = a0 - kQuarter;
    const tools::Vec p = RoundAt(a0), q = RoundAt(a1), w0 = RoundWay(a0), w1 = RoundWay(a1);
    std::string value = tools::KeyVector(p.x, p.y, p.z);
    value += tools::KeyVector(p.x + kControl * w0.x, p.y, p.z + kControl * w0.z);
    value += tools::KeyVector(q.x - kControl * w1.x, q.y, q.z - kControl * w1.z);
    tools::KeySpec key;
    key.type = 0x0800;
    key.value = value;
    if (k == 0) {
      const float half = static_cast<float>(frames) / 120.0f;
      key.type |= 0x0008;
      key.warp = {0.5f, half, 1.5f};
    }
    tools::EventSpec e;
    e.duration = frames;
    e.flags = EVE_C_EventFlag_InterpolationKey;
    e.payload = tools::EncodeKey(key);
    e.blockBytes = static_cast<uint32_t>(e.payload.size());
    track.events.push_back(e);
  }
  return track;
}

// The turns that keep the swallow's head (its +x) on its way round: a quarter turn about the view's axis
// (y) each key. The disc's binary data packs them as compressed words in a fast track; its text data keeps
// whole quaternions.
tools::TrackSpec TurnTrack(bool packed) {
  const uint16_t frames = kHallSwallowLap / kHallSwallowKeys;
  tools::TrackSpec track;
  track.flags = static_cast<uint16_t>(kOwnLoop | (packed ? kPackedShared : 0));
  track.gizmo = kMagicBox;
  for (int32_t k = 0; k < kHallSwallowKeys; ++k) {
    const float half = 0.78539816f * static_cast<float>(k);
    MATH_tdst_Quaternion_ q{0.0f, std::sin(half), 0.0f, std::cos(half)};
    tools::EventSpec e;
    e.duration = frames;
    e.flags = EVE_C_EventFlag_InterpolationKey;
    tools::KeySpec key;
    key.type = 0x0010;
    if (packed) {
      MATH_tdst_CompressedQuaternion10_ c;
      c.Set(&q);
      key.size = 8;
      key.value = tools::KeyCQ10(c.ul);
      e.payload = k == 0 ? tools::EncodeKey(key) : key.value;
    } else {
      key.value = tools::KeyQuaternion(q.x, q.y, q.z, q.w);
      e.payload = tools::EncodeKey(key);
      e.blockBytes = 8;
    }
    track.events.push_back(e);
  }
  return track;
}

std::string SwallowFlight(bool binary) {
  tools::ListDesc list;
  list.tracks = {RoundTrack(), TurnTrack(binary)};
  list.binary = binary;
  return binary ? tools::EncodeListFile(list, {false, true}) : tools::EncodeListFile(list);
}

// A key of `frames` sixtieths: a place (the root's, which stays where the action starts), or a turn of
// `angle` radians about y as a compressed quaternion.
tools::EventSpec FigureKey(uint16_t frames, bool turn, float angle) {
  tools::KeySpec key;
  key.type = turn ? 0x0090 : 0x0001;
  key.value = turn ? tools::KeyCompressedQuaternion(
                         0, static_cast<int16_t>(std::lround(32767.0f * std::sin(0.5f * angle))), 0)
                   : tools::KeyVector(0, 0, 0);
  tools::EventSpec e;
  e.duration = frames;
  e.flags = EVE_C_EventFlag_InterpolationKey;
  e.payload = tools::EncodeKey(key);
  e.blockBytes = turn ? 8 : 16;
  return e;
}

// One of the figure's moves: its root's place and turn (the magic box, so that the mixer blends the
// root's motion and leaves the bones to the slots), then each arm held out at `angle`, the second arm
// mirrored.
tools::ListDesc FigureMove(float angle) {
  tools::ListDesc list;
  constexpr uint16_t kFrames = 60;
  for (bool turn : {false, true}) {
    tools::TrackSpec root;
    root.flags = 0x8000;
    root.gizmo = kMagicBox;
    root.events = {FigureKey(kFrames, turn, 0.0f), FigureKey(kFrames, turn, 0.0f)};
    list.tracks.push_back(root);
  }
  for (uint16_t arm = 1; arm <= 2; ++arm) {
    tools::TrackSpec t;
    t.flags = 0x8000;
    t.gizmo = arm;
    const float a = arm == 1 ? angle : -angle;
    t.events = {FigureKey(kFrames, true, a), FigureKey(kFrames, true, a)};
    list.tracks.push_back(t);
  }
  return list;
}

// The figure beside the orb: light wood, its body a post with a head, its arms hanging from its
// shoulders; its mixer has the eight slots of a blend of moves.
std::vector<uint32_t> AddFigure(tools::Level* level) {
  level->AddRaw(kFigureTexture, Flat(kFigureTexture, 0xFFC09060u));
  level->AddRaw(kFigureMaterial, StageMaterial(kFigureTexture));
  level->AddRaw(kFigureBodyMesh, BoxMesh({-0.15f, -0.1f, 0.0f}, {0.15f, 0.1f, kShoulderHeight + 0.35f}, 1));
  level->AddRaw(kFigureArmMesh, BoxMesh({-0.06f, -0.06f, -kArmLength}, {0.06f, 0.06f, 0.0f}, 1));
  const tools::Vec local[3] = {{0, 0, 0}, {kShoulder, 0, kShoulderHeight}, {-kShoulder, 0, kShoulderHeight}};
  std::vector<uint32_t> bones;
  for (uint32_t i = 0; i < 3; ++i) {
    tools::ObjectDesc b;
    b.identity = 0x1000 | kHierarchy | kVisual | 0x10000;
    b.name = i == 0 ? "FigureBody" : "FigureArm";
    b.local = tools::Mat::Translation(local[i].x, local[i].y, local[i].z);
    b.initial = b.local;
    b.global = b.local;
    if (i != 0) b.father = kFigureBones;
    b.bvMin = {-0.4f, -0.4f, -1.0f};
    b.bvMax = {0.4f, 0.4f, 2.2f};
    Show(&b, i == 0 ? kFigureBodyMesh : kFigureArmMesh, kFigureMaterial);
    level->AddObject(kFigureBones + i, b);
    bones.push_back(kFigureBones + i);
  }
  level->AddObjectList(kFigureBoneList, bones);
  level->AddGroup(kFigureModel, kFigureBoneList, 0);
  level->AddRaw(kFigureShape, tools::EncodeShape({{0, 0, 255}, {1, 1, 255}, {2, 2, 255}}));
  level->AddRaw(kFigureInfo,
                tools::EncodeSkeletonInfo({.version = 2, .mirror = {0, 2, 1}, .lod = {1, 1, 1}}));
  tools::AddTrackList(level, kFigureRaised, FigureMove(kHallFigureRaise));
  tools::AddTrackList(level, kFigureLowered, FigureMove(kHallFigureLower));
  tools::AddTrackList(level, kFigureHigh, FigureMove(kHallFigureHigh));
  // The two moves at once, and the arms raised high, into which the first blends (a normal blend: the two
  // actions' poses and roots mixed while both play).
  tools::ActionItemDesc both;
  both.lists[0] = kFigureRaised;
  both.lists[1] = kFigureLowered;
  both.frequency = 60.0f;
  both.transitions = {{1, 1, 0, static_cast<uint8_t>(kHallFigureBlend - 1)}};
  tools::AddAction(level, kFigureAction, {.items = {both}, .loop = 0});
  tools::ActionItemDesc high;
  high.lists[0] = kFigureHigh;
  high.frequency = 60.0f;
  tools::AddAction(level, kFigureHighAction, {.items = {high}, .loop = 0});
  tools::AddActionKit(level, kFigureKit, {kFigureAction, kFigureHighAction});

  tools::ObjectDesc o;
  o.identity = 0x1000 | kAnim | 0x10000 | kGizmos | kExtended | kMixer;
  o.name = "HallFigure";
  o.global = tools::Mat::Translation(kHallFigureAt[0], kHallFigureAt[1], kHallFigureAt[2]);
  o.initial = o.global;
  o.bvMin = {-1.2f, -0.5f, -0.2f};
  o.bvMax = {1.2f, 0.5f, 2.2f};
  o.animKeys = {tools::kNoKey, kFigureShape, kFigureModel, kFigureInfo};
  o.actionKit = kFigureKit;
  for (const tools::Vec& at : local) o.gizmos.push_back(tools::Mat::Translation(at.x, at.y, at.z));
  level->AddObject(kFigure, o);
  return {kFigure};
}

}  // namespace

std::vector<uint32_t> AddGalleryHall(tools::Level* level) {
  std::vector<uint32_t> keys;
  // The floor: pale stone, the length of both rooms.
  const tools::Vec floorLo{-5, -11, -0.2f}, floorHi{5, 11, 0};
  level->AddRaw(kFloorTexture, Flat(kFloorTexture, 0xFFB8B0A0u));
  level->AddRaw(kFloorMaterial, StageMaterial(kFloorTexture));
  level->AddRaw(kFloorMesh, BoxMesh(floorLo, floorHi, 1, 0x10));
  tools::ObjectDesc floor = Placed("HallFloor", kHallX, kHallY, kHallFloor, floorLo, floorHi);
  Show(&floor, kFloorMesh, kFloorMaterial);
  level->AddObject(kFloor, floor);
  keys.push_back(kFloor);

  // The pillars: a pair every three units down the hall, on both sides of the view's path, their colours
  // in turn.
  const tools::Vec pillarLo{-0.25f, -0.25f, 0}, pillarHi{0.25f, 0.25f, kPillarHeight};
  level->AddRaw(kPillarMesh, BoxMesh(pillarLo, pillarHi, 1));
  for (uint32_t c = 0; c < kPillarColours.size(); ++c) {
    level->AddRaw(kPillarTexture + c, Flat(kPillarTexture + c, kPillarColours[c]));
    level->AddRaw(kPillarMaterial + c, StageMaterial(kPillarTexture + c));
  }
  for (uint32_t k = 0; k < kPillarPairs; ++k)
    for (uint32_t side = 0; side < 2; ++side) {
      const uint32_t key = kPillar + 2 * k + side;
      const float y = -2.5f - 3.0f * static_cast<float>(k);
      tools::ObjectDesc p = Placed("HallPillar", kHallX + (side == 0 ? -kPillarSide : kPillarSide), y,
                                   kHallFloor, pillarLo, pillarHi);
      Show(&p, kPillarMesh, kPillarMaterial + (k + side) % kPillarColours.size());
      level->AddObject(key, p);
      keys.push_back(key);
    }

  // The rooms' zones and the doorway between them: a lintel across the hall at the doorway's middle, its
  // box the linker's, the view's path through it.
  keys.push_back(Zone(level, kNearZone, "HallNearRoom", kHallNearY, kHallNearHalf, OldPhotograph()));
  keys.push_back(Zone(level, kFarZone, "HallFarRoom", kHallFarY, kHallFarHalf, ColdRoom()));
  const tools::Vec lintelLo{-kPillarSide - 0.3f, -0.25f, kPillarHeight - 0.4f},
      lintelHi{kPillarSide + 0.3f, 0.25f, kPillarHeight};
  level->AddRaw(kLintelMesh, BoxMesh(lintelLo, lintelHi, 1));
  tools::ObjectDesc door =
      Placed("HallDoorway", kHallX, kHallDoorY, kHallFloor, {-6, -kHallDoorHalf, -1}, {6, kHallDoorHalf, 5});
  Show(&door, kLintelMesh, kFloorMaterial);
  door.identity |= kExtended;
  door.control = kProcess;
  door.modifiers = DoorLinker();
  level->AddObject(kDoor, door);
  keys.push_back(kDoor);

  // The marker the scripts keep at the view: no visual.
  const tools::Vec dot{-0.1f, -0.1f, -0.1f}, dotHi{0.1f, 0.1f, 0.1f};
  level->AddObject(kEye, Hidden("HallEye", kHallX, kHallEyeY, kHallEyeZ, dot, dotHi));
  keys.push_back(kEye);

  // The orb at the far end, warm white, its pocket aimed at the marker.
  const tools::Vec orbLo{-0.4f, -0.4f, -0.4f}, orbHi{0.4f, 0.4f, 0.4f};
  level->AddRaw(kOrbMesh, BoxMesh(orbLo, orbHi, 1));
  level->AddRaw(kOrbTexture, Flat(kOrbTexture, 0xFFFFF0C0u));
  level->AddRaw(kOrbMaterial, StageMaterial(kOrbTexture));
  tools::ObjectDesc orb = Placed("HallOrb", kHallX, kHallOrbY, kHallOrbZ, orbLo, orbHi);
  Show(&orb, kOrbMesh, kOrbMaterial);
  orb.identity |= kExtended;
  orb.control = kProcess;
  orb.modifiers = OrbPocket();
  orb.modifierRefs = {kEye};
  level->AddObject(kOrb, orb);
  keys.push_back(kOrb);

  // The lamp over the near room, drawn with the stage lamp's mesh and additive material.
  tools::ObjectDesc lamp = Placed("HallLamp", kHallX, -4.0f, 1.7f, {-2, -2, -4}, {2, 2, 1});
  Show(&lamp, kStageLampMesh, kStageLampMaterial);
  lamp.identity |= kExtended;
  lamp.modifiers = LampBeams();
  lamp.modifierRefs = {kStageLampMaterial};
  level->AddObject(kLamp, lamp);
  keys.push_back(kLamp);

  // The swallow, a small brass wedge at the top of its round, its tracks in its extended part.
  const tools::Vec birdLo{-0.2f, -0.06f, -0.05f}, birdHi{0.2f, 0.06f, 0.05f};
  level->AddRaw(kSwallowMesh, BoxMesh(birdLo, birdHi, 1));
  level->AddRaw(kSwallowTexture, Flat(kSwallowTexture, 0xFFD0A040u));
  level->AddRaw(kSwallowMaterial, StageMaterial(kSwallowTexture));
  level->AddFile(kSwallowFlight, SwallowFlight(false), SwallowFlight(true), {});
  const tools::Vec top = RoundAt(1.57079633f);
  tools::ObjectDesc swallow = Placed("HallSwallow", top.x, top.y, top.z, birdLo, birdHi);
  Show(&swallow, kSwallowMesh, kSwallowMaterial);
  swallow.identity |= kExtended | kEvents;
  swallow.control = kProcess;
  swallow.events = kSwallowFlight;
  level->AddObject(kSwallow, swallow);
  keys.push_back(kSwallow);
  for (uint32_t key : AddFigure(level)) keys.push_back(key);
  return keys;
}

}  // namespace demo

// The gallery's workshop: a grey rail under the ceiling, a white trolley the scripts run along it, and
// hanging from the trolley a chain of three beads (red, orange, yellow), each a child of the one above it
// whose lazy modifier lets it follow its place with a delay and keeps it at its link's length from its
// father, so that the chain trails behind the trolley and swings out as it turns back; a cyan collar
// behind the middle bead, which its bone refine turns halfway between the top bead's and the middle
// bead's slant; and a green lamp on a spring beside the chain, which bobs and sways as the trolley starts and
// stops. A dark back wall and a pale floor behind them.
#include "demo/gallery_mods.h"

#include <string>

#include "demo/gallery_disc.h"
#include "demo/scripts/DemoMods.h"
#include "demo/stage_disc.h"
#include "engine/modifiers/MDF.h"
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
  return keys;
}

}  // namespace demo

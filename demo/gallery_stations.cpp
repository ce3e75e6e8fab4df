// The gallery's stations: the objects inside the ring of grass, behind the walker's path, that own the
// effects the gallery's scripts hang on them (GalleryStations.cpp). Each is a small block on the floor
// in its own colour; the lamp's and the planter's colours are those of the pillars drawn with them. Above
// them hang the mobiles, each moved by its modifier: a lantern swinging on its pivot (a pendulum), a
// beacon that swells and shrinks (an animated scale), a kite that bobs and turns (an animated object) and
// a halo that follows the walker (a translation paste).
#include "demo/gallery_stations.h"

#include <string>
#include <utility>

#include "demo/scripts/DemoGallery.h"
#include "demo/stage_disc.h"
#include "tools/mdfwriter.h"

namespace demo {

namespace {

constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000, kExtended = 0x2000;
constexpr uint32_t kLit = 0x20;
// Control flag: processed (the view's culling then tells the effects whether their owner is in view).
constexpr uint32_t kProcess = 0x40000;
constexpr uint32_t kBlockMesh = 0x3D00D020, kPostMesh = 0x3D00D025;
constexpr uint32_t kLampTexture = 0x3D00D022, kPlanterTexture = 0x3D00D024;
constexpr uint32_t kIronTexture = 0x3D00D026, kIronMaterial = 0x3D00D027;
constexpr uint32_t kBrazier = 0x3D00D028, kLamp = 0x3D00D029, kPlanter = 0x3D00D02A;
constexpr uint32_t kBoltFrom = 0x3D00D02B, kBoltTo = 0x3D00D02C;
// The mobiles above the stations: a swinging lantern, a pulsing beacon and a halo over the walker.
constexpr uint32_t kLanternMesh = 0x3D00D02D, kLanternTexture = 0x3D00D02E, kLanternMaterial = 0x3D00D02F;
constexpr uint32_t kBeaconMesh = 0x3D00D030, kBeaconTexture = 0x3D00D031, kBeaconMaterial = 0x3D00D032;
constexpr uint32_t kHaloMesh = 0x3D00D033, kHaloTexture = 0x3D00D034, kHaloMaterial = 0x3D00D035;
constexpr uint32_t kLantern = 0x3D00D036, kBeacon = 0x3D00D037, kHalo = 0x3D00D038;
constexpr uint32_t kKiteMesh = 0x3D00D039, kKiteTexture = 0x3D00D03A, kKiteMaterial = 0x3D00D03B;
constexpr uint32_t kKite = 0x3D00D03C;
// Modifier kinds.
constexpr uint32_t kAnimatedScaleKind = 26, kPendulumKind = 42, kTranslationPasteKind = 43;
constexpr uint32_t kAnimatedObjectKind = 45;
// The animated object's channels: rotation about z (channel 2) and rise along z (channel 5), with their
// groups' bits; a channel's kinds: noise (2) and pendulum (3).
constexpr uint32_t kTurnChannel = 2, kRiseChannel = 5;
constexpr uint32_t kTurnBits = 0x1 | 0x8, kRiseBits = 0x10 | 0x80;
constexpr uint32_t kNoise = 2, kPendulum = 3;

std::string Flat(uint32_t key, uint32_t argb) {
  return StageTexture(key, [argb](int, int) { return argb; });
}

// A coloured block, drawn and processed, with its modifiers (none for a station).
uint32_t Block(tools::Level* level, uint32_t key, const char* name, tools::Vec at, uint32_t mesh,
               uint32_t material, tools::Vec lo, tools::Vec hi, std::string modifiers = {}) {
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial | (modifiers.empty() ? 0 : kExtended);
  o.name = name;
  o.global = tools::Mat::Translation(at.x, at.y, at.z);
  o.initial = o.global;
  o.bvMin = lo;
  o.bvMax = hi;
  o.visual.geometry = mesh;
  o.visual.material = material;
  o.visual.flags &= ~kLit;
  o.control = kProcess;
  o.modifiers = std::move(modifiers);
  level->AddObject(key, o);
  return key;
}

// A mobile: a block with one modifier.
uint32_t Mobile(tools::Level* level, uint32_t key, const char* name, tools::Vec at, uint32_t mesh,
                uint32_t material, tools::Vec lo, tools::Vec hi, uint32_t kind, const std::string& payload) {
  return Block(level, key, name, at, mesh, material, lo, hi, tools::MdfChain({{kind, 0, 8, payload}}));
}

// A station on the floor at x, along the back of the ring.
uint32_t Station(tools::Level* level, uint32_t key, const char* name, float x, uint32_t mesh,
                 uint32_t material, tools::Vec lo, tools::Vec hi) {
  return Block(level, key, name, {x, kGalleryStationY, kGalleryFloor}, mesh, material, lo, hi);
}

}  // namespace

std::vector<uint32_t> AddGalleryStations(tools::Level* level, uint32_t walker) {
  const tools::Vec blockLo{-0.3f, -0.3f, 0}, blockHi{0.3f, 0.3f, 0.5f};
  const tools::Vec postLo{-0.08f, -0.08f, 0}, postHi{0.08f, 0.08f, kGalleryPostTop};
  level->AddRaw(kBlockMesh, BoxMesh(blockLo, blockHi, 1));
  level->AddRaw(kPostMesh, BoxMesh(postLo, postHi, 1));
  // Dark iron for the brazier and the lightning's posts; magenta for the lamp, violet for the planter.
  level->AddRaw(kIronTexture, Flat(kIronTexture, 0xFF302830));
  level->AddRaw(kIronMaterial, StageMaterial(kIronTexture));
  level->AddRaw(kLampTexture, Flat(kLampTexture, 0xFFE020C0));
  level->AddRaw(kGalleryLampMaterial, StageMaterial(kLampTexture));
  level->AddRaw(kPlanterTexture, Flat(kPlanterTexture, 0xFF6040F0));
  level->AddRaw(kGalleryPlanterMaterial, StageMaterial(kPlanterTexture));
  // The lantern hangs from a pivot above the planter's right and swings across the view; the beacon
  // between the lamp and the planter swells and shrinks; the halo rides on the walker, above its ribbon.
  const tools::Vec lanternLo{-0.15f, -0.15f, -kGalleryLanternDrop}, lanternHi{0.15f, 0.15f, 0.0f};
  level->AddRaw(kLanternMesh, BoxMesh(lanternLo, {0.15f, 0.15f, -kGalleryLanternDrop + 0.3f}, 1));
  level->AddRaw(kLanternTexture, Flat(kLanternTexture, 0xFF20B0B0));
  level->AddRaw(kLanternMaterial, StageMaterial(kLanternTexture));
  tools::MdfPendulaDesc swing;
  swing.axes = 0x2;
  swing.axis[1].amplitude = 0.5f;
  swing.axis[1].frequency = 2.0f;
  const tools::Vec beaconLo{-0.12f, -0.12f, -0.12f}, beaconHi{0.12f, 0.12f, 0.12f};
  level->AddRaw(kBeaconMesh, BoxMesh(beaconLo, beaconHi, 1));
  level->AddRaw(kBeaconTexture, Flat(kBeaconTexture, 0xFFF0A0C0));
  level->AddRaw(kBeaconMaterial, StageMaterial(kBeaconTexture));
  const tools::Vec haloLo{-0.25f, -0.25f, kGalleryHaloHeight},
      haloHi{0.25f, 0.25f, kGalleryHaloHeight + 0.12f};
  level->AddRaw(kHaloMesh, BoxMesh(haloLo, haloHi, 1));
  level->AddRaw(kHaloTexture, Flat(kHaloTexture, 0xFFC0FF40));
  level->AddRaw(kHaloMaterial, StageMaterial(kHaloTexture));
  // The kite hangs high above the lamp, bobbing up and down and turning to and fro as if in the wind.
  const tools::Vec kiteLo{-0.35f, -0.05f, -0.25f}, kiteHi{0.35f, 0.05f, 0.25f};
  level->AddRaw(kKiteMesh, BoxMesh(kiteLo, kiteHi, 1));
  level->AddRaw(kKiteTexture, Flat(kKiteTexture, 0xFF3CA0FF));
  level->AddRaw(kKiteMaterial, StageMaterial(kKiteTexture));
  tools::MdfAnimatedGAODesc kite;
  kite.mask = kTurnBits | kRiseBits;
  kite.channels[kTurnChannel] = {kNoise, {-0.6f, 0.6f, 1.0f, 0.7f}};
  kite.channels[kRiseChannel] = {kPendulum, {0.3f, 0.6f, 0.0f}};
  return {
      Mobile(level, kKite, "GalleryKite", {kGalleryKiteX, kGalleryStationY, kGalleryKiteZ}, kKiteMesh,
             kKiteMaterial, kiteLo, kiteHi, kAnimatedObjectKind, tools::MdfAnimatedGAOPayload(kite)),
      Mobile(level, kLantern, "GalleryLantern", {kGalleryLanternX, kGalleryStationY, kGalleryLanternPivot},
             kLanternMesh, kLanternMaterial, lanternLo, lanternHi, kPendulumKind,
             tools::MdfPendulaPayload(swing)),
      Mobile(level, kBeacon, "GalleryBeacon", {kGalleryBeaconX, kGalleryStationY, kGalleryBeaconZ},
             kBeaconMesh, kBeaconMaterial, beaconLo, beaconHi, kAnimatedScaleKind,
             tools::MdfAnimatedScalePayload({0.5f, 0.5f, 0.5f}, {2.0f, 2.0f, 2.0f}, {0.8f, 0.8f, 0.8f})),
      Mobile(level, kHalo, "GalleryHalo", {kGalleryX, kGalleryWalkY, kGalleryFloor}, kHaloMesh, kHaloMaterial,
             haloLo, haloHi, kTranslationPasteKind, tools::MdfPastePayload(1, walker)),
      Station(level, kBrazier, "GalleryBrazier", kGalleryBrazierX, kBlockMesh, kIronMaterial, blockLo,
              blockHi),
      Station(level, kLamp, "GalleryLamp", kGalleryLampX, kBlockMesh, kGalleryLampMaterial, blockLo, blockHi),
      Station(level, kPlanter, "GalleryPlanter", kGalleryPlanterX, kBlockMesh, kGalleryPlanterMaterial,
              blockLo, blockHi),
      Station(level, kBoltFrom, "GalleryBoltFrom", kGalleryBoltFromX, kPostMesh, kIronMaterial, postLo,
              postHi),
      Station(level, kBoltTo, "GalleryBoltTo", kGalleryBoltToX, kPostMesh, kIronMaterial, postLo, postHi),
  };
}

}  // namespace demo

// The gallery's stations: the objects inside the ring of grass, behind the walker's path, that own the
// effects the gallery's scripts hang on them (GalleryStations.cpp). Each is a small block on the floor
// in its own colour; the lamp's and the planter's colours are those of the pillars drawn with them.
#include "demo/gallery_stations.h"

#include <string>

#include "demo/scripts/DemoGallery.h"
#include "demo/stage_disc.h"

namespace demo {

namespace {

constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000;
constexpr uint32_t kLit = 0x20;
// Control flag: processed (the view's culling then tells the effects whether their owner is in view).
constexpr uint32_t kProcess = 0x40000;
constexpr uint32_t kBlockMesh = 0x3D00D020, kPostMesh = 0x3D00D025;
constexpr uint32_t kLampTexture = 0x3D00D022, kPlanterTexture = 0x3D00D024;
constexpr uint32_t kIronTexture = 0x3D00D026, kIronMaterial = 0x3D00D027;
constexpr uint32_t kBrazier = 0x3D00D028, kLamp = 0x3D00D029, kPlanter = 0x3D00D02A;
constexpr uint32_t kBoltFrom = 0x3D00D02B, kBoltTo = 0x3D00D02C;

std::string Flat(uint32_t key, uint32_t argb) {
  return StageTexture(key, [argb](int, int) { return argb; });
}

uint32_t Station(tools::Level* level, uint32_t key, const char* name, float x, uint32_t mesh,
                 uint32_t material, tools::Vec lo, tools::Vec hi) {
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial;
  o.name = name;
  o.global = tools::Mat::Translation(x, kGalleryStationY, kGalleryFloor);
  o.initial = o.global;
  o.bvMin = lo;
  o.bvMax = hi;
  o.visual.geometry = mesh;
  o.visual.material = material;
  o.visual.flags &= ~kLit;
  o.control = kProcess;
  level->AddObject(key, o);
  return key;
}

}  // namespace

std::vector<uint32_t> AddGalleryStations(tools::Level* level) {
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
  return {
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

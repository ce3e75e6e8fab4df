// The gallery's passage: a long grey corridor floor, a doorway across it (two dark posts and the lintel
// between them) and a small warm lantern, the guide, standing in the corridor's near end where its lead,
// the point it walks to, waits. The far room
// behind the doorway is a world of its own: a pale statue on a plinth, lit by a lamp that hangs beside it.
// The far room's object files are of an older version of the object format, as a disc keeps the files it
// was made with.
#include "demo/gallery_world.h"

#include <string>

#include "demo/gallery_placed.h"
#include "demo/scripts/DemoWorld.h"
#include "demo/stage_disc.h"
#include "tools/materialwriter.h"

namespace demo {

namespace {

constexpr uint32_t kLit = 0x20;
constexpr uint32_t kFloorMesh = 0x3D00F500, kFloorTexture = 0x3D00F501, kFloorMaterial = 0x3D00F502;
constexpr uint32_t kPostMesh = 0x3D00F503, kPostTexture = 0x3D00F504, kPostMaterial = 0x3D00F505;
constexpr uint32_t kLintelMesh = 0x3D00F506, kGuideMesh = 0x3D00F507, kGuideTexture = 0x3D00F508;
constexpr uint32_t kGuideMaterial = 0x3D00F509;
constexpr uint32_t kFloor = 0x3D00F510, kLeftPost = 0x3D00F511, kRightPost = 0x3D00F512;
constexpr uint32_t kLintel = 0x3D00F513, kGuide = 0x3D00F514, kLead = 0x3D00F515;
// The far room's.
constexpr uint32_t kRoomObjects = kPassageWorldKey + 1;
constexpr uint32_t kStatueMesh = 0x3D00F620, kStatueTexture = 0x3D00F621, kStatueMaterial = 0x3D00F622;
constexpr uint32_t kStatue = 0x3D00F630, kLamp = 0x3D00F631, kLampLight = 0x3D00F632;
// An object with an extended part holding a light.
constexpr uint32_t kBase = 0x1000, kInitial = 0x10000, kExtended = 0x2000, kLight = 0x10;
constexpr uint32_t kOrientedBox = 0x80000;
// The far room's files: an older version of the object format.
constexpr uint32_t kStatueVersion = 18;

std::string Flat(uint32_t key, uint32_t argb) {
  return StageTexture(key, [argb](int, int) { return argb; });
}

tools::ObjectDesc Visible(const char* name, float x, float y, float z, tools::Vec lo, tools::Vec hi,
                          uint32_t mesh, uint32_t material, bool lit = false) {
  tools::ObjectDesc o = Placed(name, x, y, z, lo, hi);
  o.visual.geometry = mesh;
  o.visual.material = material;
  if (!lit) o.visual.flags &= ~kLit;
  return o;
}

// A point light (kind 0), on and listed, reaching kPassageLampReach.
std::string LampLight() {
  std::string r;
  auto u32 = [&](uint32_t v) { r.append(reinterpret_cast<const char*>(&v), 4); };
  auto f32 = [&](float v) { r.append(reinterpret_cast<const char*>(&v), 4); };
  u32(0x200000 | 0x200 | 0x100 | 0);  // on, listed, a point
  u32(0xFF80D0FFu);                   // a warm colour (red in the low byte)
  u32(0xFF80D0FFu);
  for (float v : {0.5f, kPassageLampReach, 0.0f, 0.0f, 0.0f, 1.0f})
    f32(v);  // near, far, parameters, occlusion
  return tools::GraphicObjectFile(2, 11, r);
}

}  // namespace

std::vector<uint32_t> AddGalleryPassage(tools::Level* level) {
  level->AddRaw(kFloorTexture, Flat(kFloorTexture, 0xFF585050u));
  level->AddRaw(kFloorMaterial, StageMaterial(kFloorTexture));
  level->AddRaw(kFloorMesh, BoxMesh({-3, -20, -0.2f}, {3, 4, 0}, 1));
  level->AddObject(kFloor, Visible("PassageFloor", kPassageX, 0.0f, kPassageFloor, {-3, -20, -0.2f},
                                   {3, 4, 0}, kFloorMesh, kFloorMaterial));
  // The doorway: its posts either side of the opening, the lintel over it.
  level->AddRaw(kPostTexture, Flat(kPostTexture, 0xFF203040u));
  level->AddRaw(kPostMaterial, StageMaterial(kPostTexture));
  const tools::Vec postLo{-0.2f, -0.2f, 0}, postHi{0.2f, 0.2f, kPassageDoorHeight};
  level->AddRaw(kPostMesh, BoxMesh(postLo, postHi, 1));
  level->AddObject(kLeftPost, Visible("PassagePostL", kPassageX - kPassageDoorHalf - 0.2f, kPassageDoorY,
                                      kPassageFloor, postLo, postHi, kPostMesh, kPostMaterial));
  level->AddObject(kRightPost, Visible("PassagePostR", kPassageX + kPassageDoorHalf + 0.2f, kPassageDoorY,
                                       kPassageFloor, postLo, postHi, kPostMesh, kPostMaterial));
  const tools::Vec lintelLo{-kPassageDoorHalf - 0.4f, -0.2f, 0},
      lintelHi{kPassageDoorHalf + 0.4f, 0.2f, 0.4f};
  level->AddRaw(kLintelMesh, BoxMesh(lintelLo, lintelHi, 1));
  level->AddObject(kLintel,
                   Visible("PassageLintel", kPassageX, kPassageDoorY, kPassageFloor + kPassageDoorHeight,
                           lintelLo, lintelHi, kLintelMesh, kPostMaterial));
  // The guide's lantern.
  level->AddRaw(kGuideTexture, Flat(kGuideTexture, 0xFF60D0FFu));
  level->AddRaw(kGuideMaterial, StageMaterial(kGuideTexture));
  const tools::Vec guideLo{-0.15f, -0.15f, -0.2f}, guideHi{0.15f, 0.15f, 0.2f};
  level->AddRaw(kGuideMesh, BoxMesh(guideLo, guideHi, 1));
  level->AddObject(kGuide, Visible("PassageGuide", kPassageX, kPassageGuideY, kPassageFloor + kPassageGuideZ,
                                   guideLo, guideHi, kGuideMesh, kGuideMaterial));
  // The point the guide walks to: no visual, where the guide stands.
  tools::ObjectDesc lead;
  lead.identity = kBase | kInitial;
  lead.name = "PassageLead";
  lead.global = tools::Mat::Translation(kPassageX, kPassageGuideY, kPassageFloor + kPassageGuideZ);
  lead.initial = lead.global;
  lead.bvMin = {-0.1f, -0.1f, -0.1f};
  lead.bvMax = {0.1f, 0.1f, 0.1f};
  level->AddObject(kLead, lead);
  return {kFloor, kLeftPost, kRightPost, kLintel, kGuide, kLead};
}

uint32_t AddGalleryPassageWorld(tools::Level* level) {
  level->AddRaw(kStatueTexture, Flat(kStatueTexture, 0xFFD8E0E8u));
  level->AddRaw(kStatueMaterial, StageMaterial(kStatueTexture));
  const tools::Vec statueLo{-0.5f, -0.5f, 0}, statueHi{0.5f, 0.5f, 1.8f};
  level->AddRaw(kStatueMesh, BoxMesh(statueLo, statueHi, 1));
  tools::ObjectDesc statue = Visible("PassageStatue", kPassageX, kPassageStatueY, kPassageFloor, statueLo,
                                     statueHi, kStatueMesh, kStatueMaterial, true);
  statue.version = kStatueVersion;
  // Its oriented box, in its own axes, from which its bounds follow it as it turns and grows.
  statue.identity |= kOrientedBox;
  statue.oMin = statueLo;
  statue.oMax = statueHi;
  level->AddObject(kStatue, statue);
  level->AddRaw(kLampLight, LampLight());
  tools::ObjectDesc lamp;
  lamp.identity = kBase | kInitial | kExtended | kLight;
  lamp.name = "PassageLamp";
  lamp.global = tools::Mat::Translation(kPassageLampX, kPassageLampY, kPassageLampZ);
  lamp.initial = lamp.global;
  lamp.bvMin = {-0.5f, -0.5f, -0.5f};
  lamp.bvMax = {0.5f, 0.5f, 0.5f};
  lamp.light = kLampLight;
  lamp.version = kStatueVersion;
  level->AddObject(kLamp, lamp);
  tools::WorldDesc w;
  w.name = "GalleryPassage";
  w.objectList = kRoomObjects;
  w.objectCount = 2;
  level->AddWorld(kPassageWorldKey, w);
  level->AddObjectList(kRoomObjects, {kStatue, kLamp});
  return kPassageWorldKey;
}

}  // namespace demo

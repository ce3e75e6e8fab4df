#include "demo/gallery_disc.h"

#include <string>

#include "demo/gallery_effects.h"
#include "demo/gallery_graphics.h"
#include "demo/gallery_hall.h"
#include "demo/gallery_mods.h"
#include "demo/gallery_studio.h"
#include "demo/gallery_placed.h"
#include "demo/gallery_script.h"
#include "demo/gallery_stations.h"
#include "demo/gallery_world.h"
#include "demo/scripts/DemoGallery.h"
#include "demo/stage_disc.h"
#include "demo/stage_grass.h"
#include "tools/mdfwriter.h"
#include "tools/windwriter.h"

namespace demo {

bool gb_PlainGallery = false;

namespace {

constexpr uint32_t kBase = 0x1000, kInitial = 0x10000, kExtended = 0x2000;
constexpr uint32_t kLit = 0x20;
constexpr uint32_t kFloorMesh = 0x3D00D000, kFloorMaterial = 0x3D00D001, kFloorTexture = 0x3D00D002;
constexpr uint32_t kWalkerMesh = 0x3D00D003, kWalkerMaterial = 0x3D00D004, kWalkerTexture = 0x3D00D005;
constexpr uint32_t kColumnMesh = 0x3D00D006, kColumnMaterial = 0x3D00D007, kColumnTexture = 0x3D00D008;
constexpr uint32_t kChalkTexture = 0x3D00D00A, kChalk = 0x3D00D014;
static_assert(kGalleryChalkMaterial == 0x3D00D00B);
constexpr uint32_t kFloor = 0x3D00D010, kGrass = 0x3D00D011, kWalker = 0x3D00D012, kColumn = 0x3D00D013;
// Modifier kinds.
constexpr uint32_t kDisturberKind = 24, kWindKind = 27, kAlphaFadeKind = 52, kReverbZoneKind = 59;
constexpr uint32_t kWind = 0x3D00D015, kReverbZone = 0x3D00D016, kReverbZoneMesh = 0x3D00D017;
// Control flag: processed (the reverb zone and its listener need it).
constexpr uint32_t kProcess = 0x40000;
// The reverb the zone switches on: the sound project's hall (tools/sound/soundwriter.h).
constexpr uint32_t kHallReverb = 1;
// The object's flag for a static current wind (the key of the source object follows its extended part).
constexpr uint8_t kStaticWind = 0x10;

std::string Flat(uint32_t key, uint32_t bgra) {
  return StageTexture(key, [bgra](int, int) { return bgra; });
}

}  // namespace

std::vector<uint32_t> AddGallery(tools::Level* level) {
  // The floor: dark earth under the grass, wider than it.
  const tools::Vec floorLo{-6, -7, -0.2f}, floorHi{6, 7, 0};
  level->AddRaw(kFloorTexture, Flat(kFloorTexture, 0xFF403020));
  level->AddRaw(kFloorMaterial, StageMaterial(kFloorTexture));
  level->AddRaw(kFloorMesh, BoxMesh(floorLo, floorHi, 1, 0x10));
  tools::ObjectDesc floor = Placed("GalleryFloor", kGalleryX, kGalleryY, kGalleryFloor, floorLo, floorHi);
  floor.visual.geometry = kFloorMesh;
  floor.visual.material = kFloorMaterial;
  level->AddObject(kFloor, floor);

  // The wind: a source on the gallery's left (+x) blowing across the grass to its right, along the
  // source object's +y axis turned to -x, in gusts between 1 and 5 units a second.
  tools::ObjectDesc wind;
  wind.identity = kBase | kInitial | kExtended;
  wind.name = "GalleryWind";
  wind.global.m = {
      0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, kGalleryX + kGalleryGrassHalfX + 1.0f, kGalleryY, kGalleryFloor,
      1};
  wind.global.type = 0x2 | 0x4;
  wind.initial = wind.global;
  wind.bvMin = {-0.5f, -0.5f, -0.5f};
  wind.bvMax = {0.5f, 0.5f, 0.5f};
  tools::WindSourceDesc source;
  source.minStrength = 1.0f;
  source.maxStrength = 5.0f;
  source.waveShape = 0.5f;
  source.waveFrequency = 0.4f;
  source.halfWidth = kGalleryGrassHalfY + 1.0f;
  source.halfHeight = 3.0f;
  source.noOcclusion = 1;
  wind.modifiers =
      tools::MdfChain({{kWindKind, 0, 8, tools::MdfWindPayload(1, tools::WindSourceRecord(6, source))}});
  level->AddObject(kWind, wind);

  // The grass: the stage's field, drawn here too (one field, so the disc loads and seeds it once); its
  // origin is its object's place moved by the volume's minimum x and y. It feels the gallery's wind.
  tools::ObjectDesc grass =
      Placed("GalleryGrass", kGalleryX, kGalleryY, kGalleryFloor, {-kStageGrassHalf, -kStageGrassHalf, 0},
             {kStageGrassHalf, kStageGrassHalf, 0.6f});
  grass.visual.geometry = kStageGrassField;
  grass.visual.flags &= ~kLit;
  grass.identity |= kExtended;
  grass.misc = kStaticWind;
  grass.staticWindSource = kWind;
  level->AddObject(kGrass, grass);

  // The walker: an orange block whose disturber parts the grass within a unit of it.
  const tools::Vec walkerLo{-0.3f, -0.3f, 0}, walkerHi{0.3f, 0.3f, 0.8f};
  level->AddRaw(kWalkerTexture, Flat(kWalkerTexture, 0xFFF08010));
  level->AddRaw(kWalkerMaterial, StageMaterial(kWalkerTexture, 0x1 | 0x2));
  level->AddRaw(kWalkerMesh, BoxMesh(walkerLo, walkerHi, 1));
  tools::ObjectDesc walker = Placed(kGalleryWalkerName, kGalleryX - kGalleryWalkHalf, kGalleryWalkY,
                                    kGalleryFloor, walkerLo, walkerHi);
  walker.identity |= kExtended;
  walker.visual.geometry = kWalkerMesh;
  walker.visual.material = kWalkerMaterial;
  walker.visual.flags &= ~kLit;
  tools::MdfDisturberDesc disturber;
  disturber.grassMode = 1;
  disturber.grassRadius = 1.0f;
  disturber.grassHeight = 0.2f;
  walker.control = kProcess;
  if (!gb_PlainGallery)
    walker.modifiers = tools::MdfChain({{kDisturberKind, 0, 8, tools::MdfDisturberPayload(disturber)}});
  level->AddObject(kWalker, walker);

  // The column: pale blue, opaque from kGalleryFadeFar away, gone when the view is kGalleryFadeNear from it.
  const tools::Vec columnLo{-0.35f, -0.35f, 0}, columnHi{0.35f, 0.35f, 3.5f};
  level->AddRaw(kColumnTexture, Flat(kColumnTexture, 0xFFF0C0A0));
  level->AddRaw(kColumnMaterial, StageMaterial(kColumnTexture));
  level->AddRaw(kColumnMesh, BoxMesh(columnLo, columnHi, 1));
  tools::ObjectDesc column =
      Placed(kGalleryColumnName, kGalleryColumnX, kGalleryColumnY, kGalleryFloor, columnLo, columnHi);
  column.identity |= kExtended;
  column.visual.geometry = kColumnMesh;
  column.visual.material = kColumnMaterial;
  column.visual.flags &= ~kLit;
  column.modifiers = tools::MdfChain(
      {{kAlphaFadeKind, 0, 8, tools::MdfAlphaFadePayload(kGalleryFadeFar, kGalleryFadeNear, 0, 0)}});
  level->AddObject(kColumn, column);

  // The reverb zone: the gallery's left half (+x, past the middle), a box the walker, who carries the
  // listener, walks in and out of; its geometry gives the zone's outline (the scripts hide it).
  if (!gb_PlainGallery) {
    const tools::Vec zoneLo{0, -kGalleryGrassHalfY - 1.0f, -0.5f},
        zoneHi{kGalleryGrassHalfX + 1.0f, kGalleryGrassHalfY + 1.0f, 3};
    level->AddRaw(kReverbZoneMesh, BoxMesh(zoneLo, zoneHi, 1));
    tools::ObjectDesc zone = Placed("GalleryReverb", kGalleryX, kGalleryY, kGalleryFloor, zoneLo, zoneHi);
    zone.identity |= kExtended;
    zone.control = kProcess;
    zone.visual.geometry = kReverbZoneMesh;
    zone.visual.material = kFloorMaterial;
    zone.modifiers = tools::MdfChain({{kReverbZoneKind, 0, 8, tools::MdfReverbZonePayload(1, kHallReverb)}});
    level->AddObject(kReverbZone, zone);
  }

  // The white material of the walker's effects, held by a block far below the gallery, out of every view.
  level->AddRaw(kChalkTexture, Flat(kChalkTexture, 0xFFFFFFFF));
  level->AddRaw(kGalleryChalkMaterial, StageMaterial(kChalkTexture));
  tools::ObjectDesc chalk = Placed("GalleryChalk", kGalleryX, kGalleryY, -50.0f, walkerLo, walkerHi);
  chalk.visual.geometry = kWalkerMesh;
  chalk.visual.material = kGalleryChalkMaterial;
  level->AddObject(kChalk, chalk);
  std::vector<uint32_t> keys = {kFloor, kWind, kGrass, kWalker, kColumn, kChalk};
  if (!gb_PlainGallery) keys.push_back(kReverbZone);
  for (uint32_t key : AddGalleryStations(level, kWalker)) keys.push_back(key);
  for (uint32_t key : AddGalleryWing(level)) keys.push_back(key);
  for (uint32_t key : AddGalleryHall(level)) keys.push_back(key);
  for (uint32_t key : AddGalleryMods(level)) keys.push_back(key);
  for (uint32_t key : AddGalleryClockRoom(level)) keys.push_back(key);
  for (uint32_t key : AddGalleryStudio(level)) keys.push_back(key);
  for (uint32_t key : AddGalleryPassage(level)) keys.push_back(key);
  for (uint32_t key : AddGalleryTheatre(level)) keys.push_back(key);
  return keys;
}

}  // namespace demo

// make_demo_disc DISC-DIR: writes the demo disc into a directory: the archive "KV_bin_wii.bf", with the
// extended header that carries the archive id and the universe key that the frame loop opens, the
// universe's script data as the load streams of speed mode (the model list with the universe's model,
// its variables and its track function; the universe's instance), a world list of two worlds with their
// objects in load streams, the sound project, the stage world's sound package (a music and a sound effect
// that the universe's script plays) with the list of packages on the disc, and the compiled-script module
// "AI2C_g.rel" that the build packed. The stage (stage_disc.h) holds the dancer and its decor, lit by a
// sun, in front of the world's view, which starts at the origin looking along -y with z up. The dance's
// files are dance_disc.h's.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/dance_disc.h"
#include "demo/gallery_disc.h"
#include "demo/gallery_fan.h"
#include "demo/gallery_physics.h"
#include "demo/gallery_world.h"
#include "demo/screening_disc.h"
#include "demo/scripts/DemoKeys.h"
#include "demo/scripts/DemoPhysics.h"
#include "demo/scripts/DemoWorld.h"
#include "demo/stage_ambiance.h"
#include "demo/stage_ball.h"
#include "demo/stage_beam.h"
#include "demo/stage_dancers.h"
#include "demo/stage_disc.h"
#include "demo/stage_fx.h"
#include "demo/stage_gauges.h"
#include "demo/stage_grass.h"
#include "demo/stage_grid.h"
#include "demo/stage_ribbon.h"
#include "demo/stage_scripts.h"
#include "demo/stage_seethrough.h"
#include "demo/stage_shadow.h"
#include "demo/stage_sound.h"
#include "demo/stage_sun.h"
#include "demo/stage_tassel.h"
#include "demo/stage_texts.h"
#include "demo/ui_disc.h"
#include "tools/aiwriter.h"
#include "tools/bigwriter.h"
#include "tools/kits/kitwriter.h"
#include "tools/kits/logowriter.h"
#include "tools/materialwriter.h"
#include "tools/meshwriter/meshwriter.h"
#include "tools/sound/soundwriter.h"
#include "tools/texturewriter.h"
#include "tools/worldwriter.h"

namespace {

constexpr uint32_t kDemoArchiveId = 20261221;

// The universe's script data: one model whose track 0 runs the universe's native frame counter and the
// song, with the song's best score as its one variable.
void AddScripts(tools::Level* writer) {
  tools::AIVarsFile vars;
  vars.tracks[0] = demo::kUniverseTrackKey;
  // "BestScore", an int the save file's shared block keeps (flag 0x400).
  vars.vars = {{"BestScore", 0, 1, 32, 0x400}};
  vars.init = {0};
  tools::AIFunctionFile track;
  track.nodes = {{0, 0, 0, 31}};
  tools::LoadStreamWriter models;
  // The stage's script models follow the universe's, in the order the loader asks for their files.
  std::vector<uint32_t> modelKeys = {demo::kUniverseModelKey};
  for (uint32_t k : demo::StageScriptModels()) modelKeys.push_back(k);
  models.AddFile(demo::kModelListKey, tools::AIModelList(modelKeys));
  models.AddFile(demo::kUniverseModelKey,
                 tools::AIModel({{demo::kUniverseVarsKey, ".ova"}, {demo::kUniverseTrackKey, ".ofc"}}));
  demo::AddStageScriptModels(&models);
  models.AddFile(demo::kUniverseVarsKey, tools::AIVars(vars, true));
  models.AddFile(demo::kUniverseTrackKey, tools::AIFunction(track, true));
  demo::AddStageScriptEntries(&models);
  writer->AddLoadStream(demo::kModelListKey, models.Build());
  tools::LoadStreamWriter universe;
  universe.AddFile(demo::kUniverseKey, tools::AIInstance(demo::kUniverseModelKey, 0, true));
  writer->AddLoadStream(demo::kUniverseKey, universe.Build());
}

// The demo's world list ("--StartMap-3D000100") and its two worlds.
constexpr uint32_t kWorldList = demo::kWorldListKey;
constexpr uint32_t kStage = 0x3D000200, kDancers = 0x3D000300;
constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kHierarchy = 0x400000, kInitial = 0x10000;

void AddWorld(tools::Level* level, uint32_t key, const char* name, uint32_t objects, uint32_t chain,
              std::vector<uint32_t> keys = {}, uint32_t text = tools::kNoKey, uint32_t grid = tools::kNoKey,
              uint32_t waypoints = tools::kNoKey) {
  tools::WorldDesc w;
  w.name = name;
  w.waypoints = waypoints;
  w.text = text;
  w.gridA = grid;
  w.objectCount = objects;
  w.objectList = key + 1;
  w.background = 0xFF402020;  // a dark blue: the colour word holds red in its low byte, alpha in its high one
  w.hasBackground = 1;
  w.objectCount += static_cast<uint32_t>(keys.size());
  level->AddWorld(key, w);
  for (uint32_t i = 0; i < objects; ++i) {
    const uint32_t k = key + 0x1000 + i;
    tools::ObjectDesc o;
    const bool child = chain != 0 && i % chain != 0;
    o.identity = kBase | kVisual | kInitial | (child ? kHierarchy : 0);
    o.name = name;
    o.global = tools::Mat::Translation(static_cast<float>(i % 6), static_cast<float>(i / 6), 0);
    o.initial = o.global;
    o.father = child ? k - 1 : tools::kNoKey;
    o.local = tools::Mat::Translation(0, 0, 1);
    o.bvMin = {-0.5f, -0.5f, -0.5f};
    o.bvMax = {0.5f, 0.5f, 0.5f};
    level->AddObject(k, o);
    keys.push_back(k);
  }
  level->AddObjectList(key + 1, keys);
}

constexpr uint32_t kSun = 0x3D000404, kSunLight = 0x3D000405;

// A directional light, on and listed, shining from behind the camera, above and to the right.
std::string SunLight() {
  std::string r;
  auto u32 = [&](uint32_t v) { r.append(reinterpret_cast<const char*>(&v), 4); };
  auto f32 = [&](float v) { r.append(reinterpret_cast<const char*>(&v), 4); };
  u32(0x200000 | 0x200 | 0x100 | 1);                              // on, listed, directional
  u32(0xFFFFFFFF);                                                // colour
  u32(0xFFFFFFFF);                                                // second colour
  for (float v : {0.0f, 100.0f, 0.0f, 0.0f, 0.0f, 1.0f}) f32(v);  // near, far, parameters, occlusion
  return tools::GraphicObjectFile(2, 11, r);
}

void AddSun(tools::Level* level) {
  level->AddRaw(kSunLight, SunLight());
  tools::ObjectDesc o;
  o.identity = kBase | kInitial | 0x2000 | 0x10;  // extended, light
  o.name = "Sun";
  // The light's J axis points towards it: from the stage towards the camera, up and to the right.
  const float j[3] = {0.4f, 0.75f, 0.53f};
  const float i[3] = {0.88f, -0.47f, 0.0f};
  const float k[3] = {i[1] * j[2] - i[2] * j[1], i[2] * j[0] - i[0] * j[2], i[0] * j[1] - i[1] * j[0]};
  o.global = tools::Mat::Translation(4, 0, 4);
  o.global.m = {i[0], i[1], i[2], 0, j[0], j[1], j[2], 0, k[0], k[1], k[2], 0, 4, 0, 4, 1};
  o.global.type = 0x2 | 0x4;
  o.initial = o.global;
  o.bvMin = {-0.5f, -0.5f, -0.5f};
  o.bvMax = {0.5f, 0.5f, 0.5f};
  o.light = kSunLight;
  level->AddObject(kSun, o);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[2]) == "--plain-dancer") {
    demo::gb_PlainDancer = true;
    argc = 2;
  }
  if (argc == 3 && std::string(argv[2]) == "--plain-gallery") {
    demo::gb_PlainGallery = true;
    argc = 2;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DISC-DIR [--plain-dancer | --plain-gallery]\n", argv[0]);
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  tools::Level level;
  AddScripts(&level);
  AddSun(&level);
  if (!demo::AddUi(&level, argv[1])) return 1;
  std::vector<uint32_t> stage = {demo::AddStageDancer(&level, 0), kSun, demo::AddLines(&level)};
  for (uint32_t key : demo::AddStageTassel(&level, stage[0], 0)) stage.push_back(key);
  for (uint32_t key : demo::AddStageDecor(&level)) stage.push_back(key);
  stage.push_back(demo::AddStageSpot(&level));
  stage.push_back(demo::AddStageDancerGlow(&level, 0));
  stage.push_back(demo::AddStageRibbon(&level, stage[0], 0));
  stage.push_back(demo::AddStageBeamLamp(&level));
  stage.push_back(demo::AddStageAmbiance(&level));
  for (uint32_t key : demo::AddStageFlagAndVeil(&level)) stage.push_back(key);
  for (uint32_t key : demo::AddStageGrass(&level)) stage.push_back(key);
  stage.push_back(demo::AddStageBall(&level));
  for (uint32_t key : demo::AddStageOtherDancers(&level)) stage.push_back(key);
  stage.push_back(demo::AddStageSun(&level));
  stage.push_back(demo::AddStageSoundZone(&level));
  stage.push_back(demo::AddStageGauges(&level));
  for (uint32_t key : demo::AddGallery(&level)) stage.push_back(key);
  for (uint32_t key : demo::AddGalleryPhysics(&level)) stage.push_back(key);
  for (uint32_t key : demo::AddGalleryFan(&level)) stage.push_back(key);
  for (uint32_t key : demo::AddScreening(&level)) stage.push_back(key);
  AddWorld(&level, kStage, "Stage", 24, 0, stage, demo::AddStageTexts(&level), demo::AddStageGrid(&level),
           demo::kGalleryPhysicsNetworks);
  AddWorld(&level, kDancers, "Dancers", 16, 4);
  level.AddWorldList(kWorldList, {{kStage, ".wow"}, {kDancers, ".wow"}});
  const uint32_t annex = demo::AddGalleryAnnex(&level);
  level.AddWorldList(demo::kGalleryWorldListKey, {{kStage, ".wow"}, {kDancers, ".wow"}, {annex, ".wow"}});
  // The gallery's passage streams its far room in behind the gallery's list.
  level.AddWorldList(demo::kPassageWorldListKey, {{kStage, ".wow"},
                                                  {kDancers, ".wow"},
                                                  {annex, ".wow"},
                                                  {demo::AddGalleryPassageWorld(&level), ".wow"}});
  // Two pieces of content that took one key would leave the disc with only the later one.
  for (uint32_t key : level.Clashes())
    std::fprintf(stderr, "make_demo_disc: key %08X is given two files\n", key);
  if (!level.Clashes().empty()) return 1;
  const std::string path = (std::filesystem::path(argv[1]) / "KV_bin_wii.bf").string();
  if (!tools::WriteWholeFile(path,
                             level.Build(tools::DataForm::kBinary, demo::kUniverseKey, kDemoArchiveId, 43))) {
    std::fprintf(stderr, "make_demo_disc: cannot write %s\n", path.c_str());
    return 1;
  }
  // The sound data, where the audio manager's project loading looks for packages: the stage world's
  // package, which the world loader loads by the world's key, and "AudioInfo.bin", the list of packages
  // the disc has (a little-endian count and keys).
  const std::string sound = (std::filesystem::path(argv[1]) / "sound" / "bin" / "Wii" / "Packages").string();
  char package[16];
  std::snprintf(package, sizeof package, "0x%08x", kStage);
  const soundtool::Bytes info = {
      1, 0, 0, 0, kStage & 0xFF, (kStage >> 8) & 0xFF, (kStage >> 16) & 0xFF, kStage >> 24};
  const std::string infoPath = (std::filesystem::path(argv[1]) / "sound" / "bin" / "AudioInfo.bin").string();
  if (!soundtool::WriteDemoSet(sound, "PACKAGE", package) || !soundtool::WriteDemoRecordPackage(sound) ||
      !soundtool::WriteDemoBSidePackage(sound) ||
      !soundtool::WriteFile(infoPath, info)) {
    std::fprintf(stderr, "make_demo_disc: cannot write the sound data into %s\n", sound.c_str());
    return 1;
  }
  // The logo video the engine plays at start, for each television format and aspect ratio: the game's
  // name written in gold, with its jingle.
  const std::vector<uint8_t> video = kitwriter::WriteLogoVideo();
  std::filesystem::create_directories(std::filesystem::path(argv[1]) / "videos", ec);
  for (const char* name :
       {"OxaLogoNTSC4x3.bik", "OxaLogoNTSC16x9.bik", "OxaLogoPAL4x3.bik", "OxaLogoPAL16x9.bik"}) {
    const std::string file = (std::filesystem::path(argv[1]) / "videos" / name).string();
    if (!tools::WriteWholeFile(file,
                               std::string_view(reinterpret_cast<const char*>(video.data()), video.size()))) {
      std::fprintf(stderr, "make_demo_disc: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  if (!demo::WriteScreeningVideos(argv[1])) return 1;
  // The dance: the move classifiers, the traces that dance the song, the save file's banner textures.
  if (!demo::WriteDanceClassifiers(argv[1]) || !demo::WriteDanceTraces(argv[1]) ||
      !demo::WriteSaveBannerIcons(argv[1]))
    return 1;
  const std::filesystem::path module = std::filesystem::path(argv[1]) / "AI2C_g.rel";
  std::filesystem::copy_file(TAVELIN_DEMO_MODULE, module, std::filesystem::copy_options::overwrite_existing,
                             ec);
  if (ec) {
    std::fprintf(stderr, "make_demo_disc: cannot copy the module to %s\n", module.string().c_str());
    return 1;
  }
  return 0;
}

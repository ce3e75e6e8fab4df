#include "demo/gallery_fan.h"

#include <cstring>
#include <string>
#include <vector>

#include "demo/scripts/DemoFan.h"
#include "demo/stage_disc.h"
#include "tools/aidecision.h"
#include "tools/aiwriter.h"

namespace demo {

namespace {

constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000, kExtended = 0x2000;
constexpr uint32_t kLit = 0x20;
// The extended part's system flags: it has personalities (0x1) and uses the decision system (0x2).
constexpr uint32_t kHasPersonalities = 0x1, kUsesDecisions = 0x2;
constexpr uint32_t kFan = kFanKey, kFanMesh = 0x3D0A5003, kFanMaterial = 0x3D0A5004, kFanTexture = 0x3D0A5005;
constexpr uint32_t kWandMesh = 0x3D0A5007, kWandMaterial = 0x3D0A5008, kWandTexture = 0x3D0A5009;
// Attribute types and operations of the decision file.
constexpr uint32_t kInteger = 0, kString = 1, kReal = 2, kCalibrated = 3;
constexpr uint32_t kMultiply = 0, kAdd = 1;
constexpr uint16_t kNone = 0xFFFF;
constexpr uint32_t kWeighsBehaviour = 8;

uint32_t Bits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// The fan's decision file. Two rules in turn: while the walker is near and the fan is fresh it cheers
// (a hop, a spin or a wave, weighted 3, 2 and the wave's weight attribute; a spin waits out its cooldown,
// a hop comes at most twice in a row); otherwise it keeps calm (a wave, or a rest once tired), through a
// reference to the calm set. Its mind's first row holds the predicates the scripts set; its attributes
// read the level calibrator at the fan's level.
std::vector<uint8_t> DecisionFile() {
  tools::AIDecisionWriter w(4);
  const uint32_t energy = w.Attribute("Energy", 0, kCalibrated);
  const uint32_t waveWeight = w.Attribute("WaveWeight", kFanWaveWeightValue, kInteger);
  const uint32_t hopHeight =
      w.AttributeRef("HopHeight", Bits(kFanHopPerEnergy), kReal, kMultiply, kFanEnergy, kNone);
  const uint32_t spinTurns = w.AttributeRef("SpinTurns", Bits(kFanSpinExtra), kReal, kAdd, kNone, kFanEnergy);
  const uint32_t nearBy = w.Predicate("Near", kFanNearBit, 0);
  const uint32_t fresh = w.Predicate("Fresh", kFanTiredBit, 1);
  const uint32_t tired = w.Predicate("Tired", kFanTiredBit, 0);
  const uint32_t cheering = w.PredicateSet("Cheering", {{nearBy, fresh}, 0});
  const uint32_t calm = w.PredicateSetRef("Calm", 0, 1, cheering);
  uint32_t move[kFanMoves];
  for (uint16_t m = 0; m < kFanMoves; ++m)
    move[m] = w.BehaviourInline(kFanMoveName[m],
                                {m == kFanRest ? std::vector<uint32_t>{tired} : std::vector<uint32_t>{}, 0},
                                m, kFanMoveName[m]);
  const tools::AIDecisionWriter::Value noCooldown{0, kReal};
  const uint32_t cheerHop =
      w.Weighted(kWeighsBehaviour, "CheerHop", move[kFanHop], {3}, {kFanHopMaxPlays}, noCooldown);
  const uint32_t cheerSpin =
      w.Weighted(kWeighsBehaviour, "CheerSpin", move[kFanSpin], {2}, {1000}, {Bits(kFanSpinCooldown), kReal});
  const uint32_t cheerWave = w.Weighted(kWeighsBehaviour, "CheerWave", move[kFanWave],
                                        {0, kInteger, kFanWaveWeight}, {1000}, noCooldown);
  const uint32_t calmWave = w.Weighted(kWeighsBehaviour, "CalmWave", move[kFanWave], {1}, {1000}, noCooldown);
  const uint32_t calmRest = w.Weighted(kWeighsBehaviour, "CalmRest", move[kFanRest], {4}, {1000}, noCooldown);
  const uint32_t cheer = w.BehaviourSet("Cheer", {{nearBy, fresh}, 0}, {cheerHop, cheerSpin, cheerWave}, 7);
  const uint32_t idle = w.BehaviourSet("Idle", {}, {calmWave, calmRest}, 5);
  const uint32_t calmSet = w.BehaviourSet("CalmSet", {}, {}, 0, idle);
  const uint32_t cheerRule = w.Rule("CheerTheWalker", {{nearBy, fresh}, 0}, {cheer});
  const uint32_t calmRule = w.Rule("KeepCalm", {{calm}, 1}, {calmSet});
  const uint32_t rules = w.RuleSet(kFanRules, {cheerRule, calmRule}, {});
  w.ChunkSet(kFanMovesSet, {}, {move[kFanHop], move[kFanSpin], move[kFanWave], move[kFanRest]}, 1);
  const uint32_t cheerWord = w.Attribute("CheerWord", w.String(kFanCheer), kString);
  const uint32_t mind = w.Mind("FanMind", {energy, waveWeight, hopHeight, spinTurns, cheerWord}, 1, {{0}});
  const uint32_t levels =
      w.Calibrator("FanLevels", 3, {"Energy"}, {{kFanEnergyAt[0], kFanEnergyAt[1], kFanEnergyAt[2]}});
  return w.Finish({rules, mind}, 2, kFanMoves, levels, mind);
}

std::string PersonalityFile() {
  tools::AIPersonalityFile p;
  p.id = tools::AIDecisionWriter::Crc(kFanName);
  p.values.assign(std::begin(kFanPersonality), std::end(kFanPersonality));
  tools::AIPersonalityMoment lift;
  lift.value = kFanHop;
  for (const auto& key : kFanLiftKeys) lift.pairs.emplace_back(key[0], key[1]);
  p.moments = {lift};
  p.block = kFanName;
  return tools::AIPersonality(p);
}

// A lit box on the gallery's floor at x, a texture of two colours in bands `band` pixels high: its files
// and its object's description, for the caller to finish and add.
tools::ObjectDesc Box(tools::Level* level, const char* name, float x, tools::Vec hi,
                      const uint32_t (&keys)[3], const uint32_t (&colours)[2], int band) {
  const uint32_t texture = keys[2];
  level->AddRaw(texture, StageTexture(texture, [&colours, band](int, int y) -> uint32_t {
                  return (y / band) % 2 == 0 ? colours[0] : colours[1];
                }));
  level->AddRaw(keys[1], StageMaterial(texture));
  const tools::Vec lo{-hi.x, -hi.y, 0};
  level->AddRaw(keys[0], BoxMesh(lo, hi, 1));
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial;
  o.name = name;
  o.initial = o.global = tools::Mat::Translation(x, kFanY, kGalleryFloor);
  o.bvMin = lo;
  o.bvMax = hi;
  o.visual.flags = (o.visual.flags | kLit) & ~0x40u;
  o.visual.geometry = keys[0];
  o.visual.material = keys[1];
  return o;
}

}  // namespace

std::vector<uint32_t> AddGalleryFan(tools::Level* level) {
  const std::vector<uint8_t> decisions = DecisionFile();
  level->AddRaw(kFanDecisionKey, std::string(decisions.begin(), decisions.end()));
  level->AddRaw(kFanPersonalityKey, PersonalityFile());
  // The fan: purple and lilac bands round its body; its extended part names its files.
  tools::ObjectDesc fan = Box(level, "GalleryFan", kFanX, {kFanHalf, kFanHalf, kFanHeight},
                              {kFanMesh, kFanMaterial, kFanTexture}, {0xFF9632C8u, 0xFFC080E0u}, 4);
  fan.identity |= kExtended;
  fan.systemFlags = kHasPersonalities | kUsesDecisions;
  fan.personalities = {kFanPersonalityKey};
  fan.system = kFanDecisionKey;
  level->AddObject(kFan, fan);
  // The wand: white with lilac rings.
  level->AddObject(kFanWandKey,
                   Box(level, "GalleryFanWand", kFanWandX, {kFanWandHalf, kFanWandHalf, kFanWandHeight},
                       {kWandMesh, kWandMaterial, kWandTexture}, {0xFFF0F0F0u, 0xFFC080E0u}, 2));
  return {kFan, kFanWandKey};
}

}  // namespace demo

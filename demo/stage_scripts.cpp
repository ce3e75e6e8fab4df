#include "demo/stage_scripts.h"

#include "demo/scripts/DemoKeys.h"
#include "tools/aiwriter.h"
#include "tools/bigwriter.h"
#include "tools/worldwriter.h"

namespace demo {

namespace {

constexpr uint32_t kScriptFlag = 0x20, kExtendedFlag = 0x2000;
constexpr uint32_t kScriptsRun = 0x40000;  // the control bit with which an object's scripts run
constexpr uint32_t kAfterCollision = 2, kAfterDynamics = 13;
// A trigger variable: its type, its size in words and where its message starts (sender, object, two
// vectors, two floats, two integers, the id).
constexpr int16_t kTriggerType = 53;
constexpr uint32_t kTriggerWords = 31, kTriggerMessageWord = 18;

// A native function's file: its one end node; the module binds the native by the key.
std::string NativeFunction() {
  tools::AIFunctionFile f;
  f.nodes = {{0, 0, 0, 31}};
  return tools::AIFunction(f, true);
}

void Give(tools::Level* level, tools::ObjectDesc* o, uint32_t model, uint32_t instance, uint8_t priority) {
  o->identity |= kScriptFlag | kExtendedFlag;
  o->control |= kScriptsRun;
  o->priority = priority;
  o->script = instance;
  level->AddFile(instance, tools::AIInstance(model, 0, false), tools::AIInstance(model, 0, true), {});
}

}  // namespace

std::vector<uint32_t> StageScriptModels() { return {kBallModelKey, kDancerModelKey}; }

void AddStageScriptModels(tools::LoadStreamWriter* models) {
  models->AddFile(kBallModelKey, tools::AIModel({{kBallVarsKey, ".ova"},
                                                 {kBallTrackKey, ".ofc"},
                                                 {kBallAfterDynaKey, ".ofc"},
                                                 {kBallAfterColKey, ".ofc"},
                                                 {kBallRestingKey, ".ofc"}}));
  models->AddFile(
      kDancerModelKey,
      tools::AIModel({{kDancerVarsKey, ".ova"}, {kDancerTrackKey, ".ofc"}, {kDancerSeesBallKey, ".ofc"}}));
}

void AddStageScriptEntries(tools::LoadStreamWriter* models) {
  tools::AIVarsFile ball;
  ball.tracks[0] = kBallTrackKey;
  ball.callbacks.assign(kAfterDynamics + 1, tools::kNoKey);
  ball.callbacks[kAfterCollision] = kBallAfterColKey;
  ball.callbacks[kAfterDynamics] = kBallAfterDynaKey;
  models->AddFile(kBallVarsKey, tools::AIVars(ball, true));
  for (uint32_t f : {kBallTrackKey, kBallAfterDynaKey, kBallAfterColKey, kBallRestingKey})
    models->AddFile(f, NativeFunction());
  tools::AIVarsFile dancer;
  dancer.tracks[0] = kDancerTrackKey;
  // The dancers' one variable, a trigger: its function hears that the ball rests, and its message names
  // the ball (a data key, which the load resolves to the object).
  dancer.vars = {{"BallRests", 0, 1, kTriggerType, 0}};
  dancer.init.assign(kTriggerWords, 0);
  dancer.init[0] = kDancerSeesBallKey;
  dancer.init[2] = 1;                                     // set
  dancer.init[kTriggerMessageWord + 1] = kBallObjectKey;  // the message's object
  dancer.init[kTriggerMessageWord + 12] = static_cast<uint32_t>(kBallRestsMessage);
  models->AddFile(kDancerVarsKey, tools::AIVars(dancer, true));
  for (uint32_t f : {kDancerTrackKey, kDancerSeesBallKey}) models->AddFile(f, NativeFunction());
}

void GiveBallScript(tools::Level* level, tools::ObjectDesc* ball) {
  Give(level, ball, kBallModelKey, kBallInstanceKey, kBallPriority);
}

void GiveDancerScript(tools::Level* level, tools::ObjectDesc* dancer, int32_t index) {
  Give(level, dancer, kDancerModelKey, DancerKey(kDancerInstanceKey, index), kDancerPriority);
}

}  // namespace demo

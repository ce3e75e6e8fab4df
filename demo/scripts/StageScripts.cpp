// The stage's objects' own scripts. The ball's script watches its vertical speed after the dynamics step
// (callback 13) and after the collision step (callback 2): a fall turned into a rise by the collision is
// a bounce. Once it has stayed still for a while it has come to rest: its track leaves the watching
// function for the resting one, and the ball's script gives up its turn before the dancers'. Each dancer's
// script asks the ball's script whether its track rests, and then says how far from it the ball rests. The
// ball's script runs before the dancers' by its priority, though the world lists the dancers first: a
// dancer's first run finds the ball's script already run that frame.
#include <cmath>
#include <cstdint>

#include "demo/scripts/DemoKeys.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/DYN.h"
#include "engine/script/AI.h"
#include "engine/script/AIfunctions.h"
#include "engine/script/AIgao.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr float kBounceSpeed =
    0.5f;  // a fall faster than this that the collision turns into a rise (a frame of gravity alone is 0.16)
constexpr float kStillSpeed = 0.02f;
constexpr uint32_t kStillFrames = 30;
constexpr float kKnockSpeed = 0.25f;  // a resting ball moving this fast has been knocked
constexpr int32_t kMaxDancers = 4;

struct BallWatch {
  uint32_t frames = 0;  // runs of the ball's track
  float fall = 0.0f;    // vertical speed after this frame's dynamics step
  int32_t bounces = 0;
  uint32_t still = 0;
  bool rested = false;
  MATH_tdst_Vector_ at{0.0f, 0.0f, 0.0f};
  OBJ_tdst_GameObject_* ball = nullptr;
  bool woken = false;
  bool dancersRan = false;   // a dancer's track ran since the ball's callbacks did
  bool restingSaid = false;  // the resting track has said its turn
  bool orderSaid = false;
  uint32_t dancerRuns = 0;                             // runs of the dancers' track, all dancers
  const OBJ_tdst_GameObject_* told[kMaxDancers] = {};  // the dancers that said where the ball rests
};

BallWatch g_ball;

bool Speed(const OBJ_tdst_GameObject_* o, MATH_tdst_Vector_* v) {
  if (o == nullptr || o->pst_Base == nullptr || o->pst_Base->pst_Dyna == nullptr) return false;
  DYN_GetSpeedVector(o->pst_Base->pst_Dyna, v);
  return true;
}

// The ball's model's function whose native entry is `native`: the track functions it changes to.
AI_tdst_Function_* BallFunction(AI_tdpfn_Native native) {
  const AI_tdst_Instance_* instance = AI_pst_InstanceOf(g_ball.ball);
  const AI_tdst_Model_* model = instance != nullptr ? instance->pst_Model : nullptr;
  for (uint32_t i = 0; model != nullptr && i < model->ul_NbFunctions; ++i)
    if (model->ppst_Functions[i] != nullptr && model->ppst_Functions[i]->pfn_Native == native)
      return model->ppst_Functions[i];
  return nullptr;
}

// Whether the ball's script's track runs its resting function: asked of the ball's instance.
bool BallRests() {
  AI_tdst_Instance_* instance = AI_pst_InstanceOf(g_ball.ball);
  AI_tdst_Function_* resting = BallFunction(&Ball_Resting);
  if (instance == nullptr || resting == nullptr) return false;
  AI_gpst_CurrentInstanceUltra = instance;
  AI_gpst_CurrentUltra = g_ball.ball;
  return AI_EvalFunc_AIIsTrack_C(0, resting) != 0;
}

}  // namespace

int32_t Ball_Track0() {
  ++g_ball.frames;
  return 0;
}

int32_t Ball_AfterDynamics() {
  MATH_tdst_Vector_ v;
  if (Speed(AI_gpst_CurrentGameObject, &v)) g_ball.fall = v.z;
  return 0;
}

int32_t Ball_AfterCollision() {
  OBJ_tdst_GameObject_* ball = AI_gpst_CurrentGameObject;
  g_ball.ball = ball;
  g_ball.dancersRan = false;
  MATH_tdst_Vector_ v;
  if (g_ball.rested || !Speed(ball, &v)) return 0;
  if (g_ball.fall < -kBounceSpeed && v.z > 0.0f) {
    ++g_ball.bounces;
    OSReport("demo: the ball's script hears bounce %d, falling at %.2f\n", g_ball.bounces,
             static_cast<double>(-g_ball.fall));
  }
  const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  g_ball.still = speed < kStillSpeed ? g_ball.still + 1 : 0;
  if (g_ball.still < kStillFrames || ball->pst_GlobalMatrix == nullptr) return 0;
  g_ball.rested = true;
  g_ball.at = ball->pst_GlobalMatrix->T;
  OSReport("demo: the ball's script sees it come to rest after %d bounces\n", g_ball.bounces);
  // At rest, the track stops watching the fall, and the dancers' scripts may run first.
  AI_EvalFunc_AITrackChange_C(0, BallFunction(&Ball_Resting));
  AI_EvalFunc_AIPrioritySet_C(ball, kDancerPriority + 1);
  return 0;
}

// The resting ball's track: should it be knocked into moving again, its script takes up the watch at once
// and has the ball's turn before the dancers' again.
int32_t Ball_Resting() {
  ++g_ball.frames;
  if (!g_ball.restingSaid) {
    g_ball.restingSaid = true;
    OSReport("demo: the resting ball's script runs %s the dancers'\n",
             g_ball.dancersRan ? "after" : "before");
  }
  MATH_tdst_Vector_ v;
  if (!Speed(AI_gpst_CurrentGameObject, &v) || std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < kKnockSpeed)
    return 0;
  g_ball.rested = false;
  g_ball.still = 0;
  if (!g_ball.woken) OSReport("demo: the resting ball is knocked; its script watches it again\n");
  g_ball.woken = true;
  AI_EvalFunc_AIPrioritySet_C(AI_gpst_CurrentGameObject, kBallPriority);
  return AI_EvalFunc_AITrackCurChangeNow_C(BallFunction(&Ball_Track0));
}

int32_t Dancer_Track0() {
  const OBJ_tdst_GameObject_* dancer = AI_gpst_CurrentGameObject;
  TraceDancerScript(g_ball.dancerRuns++);
  g_ball.dancersRan = true;
  if (!g_ball.orderSaid) {
    g_ball.orderSaid = true;
    OSReport("demo: the dancers' scripts run %s the ball's\n", g_ball.frames != 0 ? "after" : "before");
  }
  if (dancer == nullptr || dancer->pst_GlobalMatrix == nullptr || !BallRests()) return 0;
  int32_t free = -1;
  for (int32_t i = kMaxDancers - 1; i >= 0; --i) {
    if (g_ball.told[i] == dancer) return 0;
    if (g_ball.told[i] == nullptr) free = i;
  }
  if (free < 0) return 0;
  g_ball.told[free] = dancer;
  // The dancer's trigger variable (its model's first) runs its function with its message.
  const AI_tdst_Instance_* instance = AI_gpst_CurrentInstance;
  auto* trigger = instance != nullptr && instance->pc_Vars != nullptr
                      ? reinterpret_cast<SCR_tt_Trigger_*>(instance->pc_Vars)
                      : nullptr;
  if (trigger == nullptr || AI_EvalFunc_AITriggerIsValid_C(trigger) == 0) {
    OSReport("demo: the dancer's trigger is not set\n");
    return 0;
  }
  AI_EvalFunc_AI_TriggerSetResult_C(0);
  AI_EvalFunc_AITriggerExecute_C(trigger);
  if (AI_EvalFunc_AI_TriggerGetResult_C() == 0)
    OSReport("demo: the dancer's trigger does not find the ball\n");
  return 0;
}

// The dancers' trigger's function: its message names the ball, and the dancer says how far from it the
// ball rests. Its result tells the caller that it found the ball.
int32_t Dancer_SeesBall() {
  const OBJ_tdst_GameObject_* dancer = AI_gpst_CurrentGameObject;
  const AI_tdst_Message_* m = AI_EvalFunc_AI_TriggerGetMsg_C();
  const OBJ_tdst_GameObject_* ball =
      m != nullptr && m->i_Id == kBallRestsMessage ? m->pst_Object.Get() : nullptr;
  if (dancer == nullptr || dancer->pst_GlobalMatrix == nullptr || ball == nullptr ||
      ball->pst_GlobalMatrix == nullptr)
    return 0;
  const MATH_tdst_Vector_& d = dancer->pst_GlobalMatrix->T;
  const MATH_tdst_Vector_& b = ball->pst_GlobalMatrix->T;
  const float dx = b.x - d.x, dy = b.y - d.y;
  OSReport("demo: the dancer at (%.1f, %.1f) sees the ball rest %.2f from it\n", static_cast<double>(d.x),
           static_cast<double>(d.y), static_cast<double>(std::sqrt(dx * dx + dy * dy)));
  AI_EvalFunc_AI_TriggerSetResult_C(1);
  return 0;
}

void ResetStageScripts() { g_ball = BallWatch(); }

}  // namespace demo

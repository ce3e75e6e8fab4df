// The song's development traces. The song's and the dancers' scripts keep the traces their authors read
// on the development console: each judged move on one line coloured by its grade, with the dancer's swing
// and how far it leans from upright, and a warning for a move danced as the other one. They go to the
// engine's log (a console build drops its text); nothing here changes the stage, its sound or a judgement.
#include <cstdint>

#include "demo/scripts/DemoScripts.h"
#include "engine/objects/OBJstruct.h"
#include "engine/script/AI.h"
#include "engine/script/AIfunctions.h"
#include "engine/script/AIfunctions_debug.h"
#include "engine/script/AIfunctions_math.h"
#include "engine/script/AIfunctions_object.h"
#include "engine/script/AIfunctions_time.h"

namespace demo {

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kScriptsOff = 0x4000;  // the capability bit that stops an object's scripts

// A grade's colour: red for a poor move through yellow to green for a perfect one.
uint32_t GradeColour(float accuracy) {
  const float a = accuracy < 0.0f ? 0.0f : accuracy > 1.0f ? 1.0f : accuracy;
  const auto red = static_cast<int32_t>(AI_EvalFunc_MATHFloatFloor_C(255.0f * (1.0f - a * a)));
  const auto green =
      static_cast<int32_t>(AI_EvalFunc_MATHFloatCeil_C(255.0f * AI_EvalFunc_MATH_Pow_C(a, 0.5f)));
  return AI_EvalFunc_COLORSetRGBA_C(red, green, 0, 255);
}

// How far a swing leans from upright, in degrees; 0 for no swing.
float LeanDegrees(MATH_tdst_Vector_* swing) {
  if (AI_EvalFunc_MTHVecNullEpsilon_C(swing) != 0) return 0.0f;
  MATH_tdst_Vector_ unit;
  AI_EvalFunc_MATHVecNormalize_C(swing, &unit);
  return AI_EvalFunc_MATH_ACos_C(unit.z) * 180.0f / kPi;
}

}  // namespace

void TraceJudgedMove(int32_t player, uint32_t move, float accuracy, OBJ_tdst_GameObject_* dancer,
                     const MATH_tdst_Vector_& swing) {
  // The editor draws its own markers over the stage; the game's traces go to the log.
  if (AI_EvalFunc_DbgEditorRunning_C() != 0) return;
  const int32_t number = static_cast<int32_t>(move) + 1;
  if (AI_EvalFunc_MTHFloatSign_C(accuracy) < 0.0f) {
    AI_EvalFunc_DbgWarning_C(dancer, AI_EvalFunc_DbgFormatStrInt_C("danced the other move at move ", number),
                             player);
    AI_EvalFunc_DbgTraceIntString_C(number, "missed");
    return;
  }
  AI_EvalFunc_DbgAssert_C(dancer, accuracy <= 1.0f ? 1 : 0, "an accuracy above 1");
  const uint32_t colour = GradeColour(accuracy);
  const int32_t percent = AI_EvalFunc_MATH_IntMax_C(static_cast<int32_t>(accuracy * 100.0f), 0);
  MATH_tdst_Vector_ lean = swing;
  AI_EvalFunc_DbgPool_C();
  AI_EvalFunc_DbgTraceStringColor_C(AI_EvalFunc_DbgFormatStrInt_C("player ", player + 1), colour);
  AI_EvalFunc_DbgTraceIntColor_C(number, colour);
  AI_EvalFunc_DbgTraceFloatColor_C(accuracy, colour);
  AI_EvalFunc_DbgTraceUIntColor_C(static_cast<uint32_t>(percent), colour);
  AI_EvalFunc_DbgTraceVectorColor_C(&lean, colour);
  AI_EvalFunc_DbgTraceObjectColor_C(dancer, colour);
  AI_EvalFunc_DbgTraceFlushColor_C(colour);
  // The grade's channels, for a reader without colours.
  AI_EvalFunc_DbgPool_C();
  AI_EvalFunc_DbgTraceInt_C(AI_EvalFunc_COLORGetRed_C(colour));
  AI_EvalFunc_DbgTraceInt_C(AI_EvalFunc_COLORGetGreen_C(colour));
  AI_EvalFunc_DbgTraceInt_C(AI_EvalFunc_COLORGetBlue_C(colour));
  AI_EvalFunc_DbgTraceString_C(AI_EvalFunc_DbgFormatStrFloat_C(" lean ", LeanDegrees(&lean)));
  AI_EvalFunc_DbgFlush_C();
  if (AI_EvalFunc_MATHFloatNullEps_C(accuracy) != 0)
    AI_EvalFunc_DbgTraceObjectString_C(dancer, "scored nothing on a recognised move");
}

void TraceBeat(int32_t move, int32_t beat) {
  AI_EvalFunc_DbgPool_C();
  AI_EvalFunc_DbgTraceIntString_C(move, "move");
  AI_EvalFunc_DbgTraceIntString_C(beat, "beat");
  AI_EvalFunc_DbgFlush_C();
}

// The dancer's script: once a dancer's script runs, it traces who it is, whether the main actor is a
// dancer as well, and, once a second, its frame step and the time the song has run.
void TraceDancerScript(uint32_t run) {
  OBJ_tdst_GameObject_* me = AI_EvalFunc_OBJMe_C();
  const AI_tdst_Instance_* instance = AI_Mpst_GetCurrentInstance();
  if (me == nullptr || instance == nullptr) {
    AI_EvalFunc_DbgError_C(me, "a dancer's script runs without its dancer");
    return;
  }
  if (AI_EvalFunc_MTHModuloFloat_C(static_cast<float>(run), 60.0f) != 0.0f) return;
  if (run == 0) {
    OBJ_tdst_GameObject_* lead = AI_EvalFunc_AIMainActorGet_C(0);
    AI_EvalFunc_DbgTraceObject_C(me);
    AI_EvalFunc_DbgTraceString_C(AI_EvalFunc_DbgFormatStrObj_C("main actor: ", lead));
    AI_EvalFunc_DbgTraceIntString_C(AI_EvalFunc_AIIsModel_C(lead, instance->pst_Model),
                                    "the lead dances too");
    AI_EvalFunc_DbgTraceIntString_C(AI_EvalFunc_STRING_GetLength_C(AI_EvalFunc_OBJNameGet_C(me)),
                                    "name length");
    AI_EvalFunc_DbgTraceUInt_C(AI_EvalFunc_OBJ_FlagsStatusGet_C(me));
    AI_EvalFunc_DbgTraceInt_C(AI_EvalFunc_OBJ_GroTypeGet_C(me));
    if (AI_EvalFunc_OBJ_CapaTest_C(me, kScriptsOff) != 0) AI_EvalFunc_DbgWarning_C(me, "scripts off", 0);
  }
  AI_EvalFunc_DbgTraceFloatString_C(AI_EvalFunc_TIMEGetDt_C(me), "frame step");
  AI_EvalFunc_DbgTraceFloatString_C(AI_EvalFunc_TIMEGetDtWTF_C(), "real frame step");
  AI_EvalFunc_DbgTraceIntString_C(AI_EvalFunc_TIMEElapsed_C(0.0f, 1.0f), "a second has run");
}

}  // namespace demo

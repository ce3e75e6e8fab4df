// The script library's time functions: the game and real clocks, the world's time factor, the time lock,
// the engine timers of the time manager, and the script timer map that the compiled scripts fill and the
// frame loop collects.
#pragma once

#include <cstdint>
#include <map>

struct OBJ_tdst_GameObject_;

struct _sTimer {
  float f_Time;         // the time against which the collection measures the timer's age
  float f_Start;        // the clock when it was started
  float f_CollectMark;  // 0, or the clock when the collection found it too old
  int32_t b_RealTime;   // nonzero: the unpaused real clock, else the unpaused game clock
};

using AI_tdst_TimerMap = std::map<int32_t, _sTimer>;
extern AI_tdst_TimerMap* AI_g_pMapTimer;

// Where the time factor reaches the sound engine's extra pitch (pitch, duration): the special audio
// properties' by default. Null: nothing is passed on.
extern void (*AI_gpfn_SetExtraPitch)(float pitch, float weight);

float AI_EvalFunc_TIMEGet_C();
float AI_EvalFunc_TIMEGetWTF_C();
int32_t AI_EvalFunc_TIMEElapsed_C(float start, float duration);
float AI_EvalFunc_TIMEGetDt_C(OBJ_tdst_GameObject_* object);
float AI_EvalFunc_TIMEGetDtWTF_C();
void AI_EvalFunc_TIMEFactorSet_C(float factor);
float AI_EvalFunc_TIME_FactorGet_C();
uint32_t AI_EvalFunc_TIMELock_C();
int32_t AI_EvalFunc_TIMEUnlock_C();
int32_t AI_EvalFunc_TIMER_Create_C(OBJ_tdst_GameObject_* object, float seconds);
float AI_EvalFunc_TIMER_GetTime_C(int32_t id);
void AI_EvalFunc_TIMER_ResetTimeTo_C(OBJ_tdst_GameObject_* object, int32_t id, float seconds);

// The script timer map, made on first use.
AI_tdst_TimerMap* GetMapTimer();
// Empties the script timer map (engine reinitialisation).
void AI_TIME_DestroyAllTimers();

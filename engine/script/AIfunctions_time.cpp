// The library's time, time factor and timer functions.
#include "engine/script/AIfunctions_time.h"

#include <new>

#include "engine/audio/SpecialAudioProperties.h"
#include "engine/base/Timer.h"
#include "engine/script/AI.h"
#include "engine/script/AIgao.h"

AI_tdst_TimerMap* AI_g_pMapTimer = nullptr;

namespace {

// The sound engine's pitch follows the world's time factor.
void SetAudioExtraPitch(float pitch, float duration) {
  CSpecialAudioProperties::ms_Instance.SetExtraPitch(pitch, duration);
}

// Can be null, so each user tests it; the clock functions then answer 0.
CTimeManager* Time() { return CTimeManager::GetInstance(); }

CTimerList* Timers() {
  CTimeManager* tm = Time();
  return tm != nullptr ? tm->GetTimerList() : nullptr;
}

// A timer age this far in the past (seconds) marks the timer; a marked one this old goes.
constexpr float kCollectAge = -10.0f;

}  // namespace

void (*AI_gpfn_SetExtraPitch)(float pitch, float weight) = &SetAudioExtraPitch;

float AI_EvalFunc_TIMEGet_C() { return Time() != nullptr ? Time()->GetUnpausedFrameTime() : 0.0f; }

float AI_EvalFunc_TIMEGetWTF_C() { return Time() != nullptr ? Time()->GetUnpausedRealFrameTime() : 0.0f; }

// The limit is inclusive: start 10 and duration 2.5 answer 1 from clock 12.5 on.
int32_t AI_EvalFunc_TIMEElapsed_C(float start, float duration) {
  return AI_EvalFunc_TIMEGet_C() - start >= duration ? 1 : 0;
}

float AI_EvalFunc_TIMEGetDt_C(OBJ_tdst_GameObject_* object) {
  const float dt = Time() != nullptr ? Time()->GetDT() : 0.0f;
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  // A null object, or no hook, counts as factor 1, leaving the plain frame time.
  const float factor = object != nullptr && h.pfn_GetTimeFactor != nullptr ? h.pfn_GetTimeFactor(object) : 1.0f;
  return dt * factor;
}

float AI_EvalFunc_TIMEGetDtWTF_C() { return Time() != nullptr ? Time()->GetRealDT() : 0.0f; }

void AI_EvalFunc_TIMEFactorSet_C(float factor) {
  CTimeManager* tm = Time();
  // A negative factor sets the speed by its size but leaves the sound alone: -0.5 gives half speed
  // with the pitch as it was.
  if (factor < 0.0f) {
    if (tm != nullptr) tm->SetWorldSpeedFactor(-factor);
    return;
  }
  if (tm != nullptr) tm->SetWorldSpeedFactor(factor);
  if (AI_gpfn_SetExtraPitch != nullptr) AI_gpfn_SetExtraPitch(factor, factor == 1.0f ? 0.0f : 0.5f);
}

float AI_EvalFunc_TIME_FactorGet_C() { return Time() != nullptr ? Time()->GetWorldSpeedFactor() : 0.0f; }

uint32_t AI_EvalFunc_TIMELock_C() { return Time() != nullptr ? static_cast<uint32_t>(Time()->Lock()) : 0; }

int32_t AI_EvalFunc_TIMEUnlock_C() { return Time() != nullptr ? Time()->Unlock() : 0; }

int32_t AI_EvalFunc_TIMER_Create_C(OBJ_tdst_GameObject_* object, float seconds) {
  CTimerList* list = Timers();
  CTimer* t = list != nullptr ? list->AddTimer(object, seconds) : nullptr;
  // Id 0 stands for no timer, which is why the lookups below refuse it.
  return t != nullptr ? static_cast<int32_t>(t->id) : 0;
}

float AI_EvalFunc_TIMER_GetTime_C(int32_t id) {
  CTimerList* list = Timers();
  CTimer* t = list != nullptr && id != 0 ? list->FindTimer(static_cast<uint32_t>(id)) : nullptr;
  return t != nullptr ? t->remaining : 0.0f;
}

void AI_EvalFunc_TIMER_ResetTimeTo_C(OBJ_tdst_GameObject_* object, int32_t id, float seconds) {
  CTimerList* list = Timers();
  if (list == nullptr || id == 0) return;
  if (CTimer* t = list->FindTimer(static_cast<uint32_t>(id))) {
    t->SetRemainingTimeInSeconds(seconds);
    return;
  }
  // An unknown id is not an error: a timer is made under that same id, so the number the script
  // holds becomes valid again.
  list->AddTimer(static_cast<uint32_t>(id), object, seconds);
}

AI_tdst_TimerMap* GetMapTimer() {
  // A failed allocation leaves the pointer null and is tried again at the next call.
  if (AI_g_pMapTimer == nullptr) AI_g_pMapTimer = new (std::nothrow) AI_tdst_TimerMap;
  return AI_g_pMapTimer;
}

void AI_TIME_DestroyAllTimers() {
  if (AI_g_pMapTimer != nullptr) AI_g_pMapTimer->clear();
}

// Removes old timers in two steps. With f_Time 100, the first pass after clock 110, say at 111,
// marks the timer; the first pass after 121 erases it.
void GarbageCollectAITimers(float) {
  AI_tdst_TimerMap* map = GetMapTimer();
  if (map == nullptr) return;
  const float game = AI_EvalFunc_TIMEGet_C();
  const float real = AI_EvalFunc_TIMEGetWTF_C();
  for (auto it = map->begin(); it != map->end();) {
    _sTimer& t = it->second;
    const float now = t.b_RealTime != 0 ? real : game;
    // A start later than the clock means that the clock has gone back, so the timer can no longer
    // be measured.
    if (t.f_Start > now) {
      it = map->erase(it);
      continue;
    }
    const bool marked = t.f_CollectMark != 0.0f;
    const float age = (marked ? t.f_CollectMark : t.f_Time) - now;
    if (age < kCollectAge) {
      if (marked) {
        it = map->erase(it);
        continue;
      }
      t.f_CollectMark = now;
    } else if (age > 0.0f && marked) {
      // The mark itself lies ahead of the clock, so it is dropped and the age counts from f_Time
      // again.
      t.f_CollectMark = 0.0f;
    }
    ++it;
  }
}

// The engine's clock (CTimeManager) and the countdown timers attached to game objects (CTimerList,
// CTimer). Once per frame Update measures the real time since the previous frame, clamps it to 0.166 s,
// scales it by the world speed factor into the game step, keeps microsecond totals of real, game and
// paused time, and ticks the timers unless the game is paused. A pause is a nesting lock count. There is
// no fixed-step mode. Used from the main thread only.
#pragma once

#include <cstdint>

#include "framework/stopwatch.h"

struct OBJ_tdst_GameObject_;

// What the timers need of their owner objects, answered by the game-object module through these hooks
// (the timers name owners only through the object's flags). Without hooks an owner never blocks a timer
// and has no time factor.
struct CTimerOwnerHooks {
  // Sets OBJ_Status2_Timers in the owner's second status half-word.
  void (*pfn_MarkHasTimers)(OBJ_tdst_GameObject_* owner);
  // False when the owner lacks OBJ_StFlag_Active or has OBJ_CtlFlag_ActivationBlocked.
  bool (*pfn_IsRunning)(const OBJ_tdst_GameObject_* owner);
  // The time factor of the owner's extended part, 1.0 without one.
  float (*pfn_TimeFactor)(const OBJ_tdst_GameObject_* owner);
};
void CTimer_SetOwnerHooks(const CTimerOwnerHooks* hooks);
const CTimerOwnerHooks* CTimer_GetOwnerHooks();

class CTimer {
 public:
  static constexpr uint32_t kSuspended = 0x80000000u;
  static constexpr uint32_t kGameTime = 0x40000000u;     // counts game time, otherwise real time
  static constexpr uint32_t kFollowOwner = 0x20000000u;  // stops while the owner does not run

  void SetRemainingTimeInSeconds(float s) { remaining = s < 0.0f ? 0.0f : s; }
  void Tick(float gameDT, float realDT);

  uint32_t flags;
  uint32_t id;
  OBJ_tdst_GameObject_* owner;
  float remaining;
  float speed;
};

class CTimerList {
 public:
  // Null for id 0, or when the array cannot grow or the timer cannot be allocated (the list keeps its
  // timers then).
  CTimer* AddTimer(uint32_t id, OBJ_tdst_GameObject_* owner, float seconds);
  // With the next automatic id (never 0).
  CTimer* AddTimer(OBJ_tdst_GameObject_* owner, float seconds);
  CTimer* FindTimer(uint32_t id);
  void RemoveAllTimersOnObject(OBJ_tdst_GameObject_* owner);
  void Clear();
  // Expired timers are freed; callers notice through FindTimer.
  void Tick(float gameDT, float realDT);

  CTimer** items;
  int32_t top;
  int32_t capacity;
  uint32_t lastId;
};

class CTimeManager {
 public:
  CTimeManager();
  ~CTimeManager();

  void Reset();
  void Update();

  float GetDT() const { return m_DT; }
  float GetRealDT() const { return m_RealDT; }
  void SetDT(float dt);
  float GetWorldSpeedFactor() const { return m_WorldSpeedFactor; }
  void SetWorldSpeedFactor(float f) { m_WorldSpeedFactor = f; }
  // The stopwatch's cumulated time in microseconds, now.
  uint64_t GetTime_s64() const { return m_Watch.GetCumulUSec(); }
  uint64_t GetUnpausedFrameTime_s64() const { return m_GameTimeUs - m_PausedUs; }
  float GetUnpausedFrameTime() const;
  float GetUnpausedRealFrameTime() const;
  // Pause nesting; each returns the new count.
  int32_t Lock();
  int32_t Unlock();
  CTimerList* GetTimerList() const { return m_pTimerList; }
  static CTimeManager* GetInstance() { return sm_pInstance; }

  static CTimeManager* sm_pInstance;

  Quor::StopWatch m_Watch;
  CTimerList* m_pTimerList;
  uint64_t m_PrevRealUs;
  uint64_t m_GameTimeUs;
  uint64_t m_FrameUs;
  float m_DT;
  float m_RealDT;
  float m_MaxDT;
  int32_t m_SkipNextUpdate;  // written by world changes and dynamic loads
  float m_WorldSpeedFactor;
  int32_t m_LockCount;
  uint64_t m_PausedUs;
  uint64_t m_PauseMarkUs;
  uint64_t m_TotalRealUs;
  uint64_t m_RealTimeUs;
  uint64_t m_RealTimeTicks;
};

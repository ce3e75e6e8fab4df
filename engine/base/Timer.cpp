// Time manager and countdown timers.
#include "engine/base/Timer.h"
#include "platform/host/hook_table.h"

#include <cstring>
#include <new>

#include "engine/base/CriticalSections.h"
#include "engine/base/MATHfloat.h"
#include "framework/MEMdyn.h"

// Turns stopwatch readings into a real and a game step per frame and counts timers down with them.
// Update computes both steps, adds the game step to the microsecond totals and, while no lock is
// held, hands both to the timer list, which frees timers at or below zero. The list methods work
// inside one critical section, and installed hooks let an owner stop or scale its timers.
CTimeManager* CTimeManager::sm_pInstance;

namespace {

host::HookTable<CTimerOwnerHooks> s_OwnerHooks("timer owners");

// Microseconds from a float: the console's conversion, with negative results (a negative speed factor or
// step) taken as 0 for the unsigned totals.
uint64_t ToMicroseconds(float us) {
  const int32_t n = MATH_l_FloatToInt(us);
  return n < 0 ? 0 : static_cast<uint64_t>(n);
}

}  // namespace

void CTimer_SetOwnerHooks(const CTimerOwnerHooks* hooks) { s_OwnerHooks.Install(hooks); }
const CTimerOwnerHooks* CTimer_GetOwnerHooks() { return s_OwnerHooks.Get(); }

void CTimer::Tick(float gameDT, float realDT) {
  if (flags & kSuspended) return;
  const float step = (flags & kGameTime) ? gameDT : realDT;
  float rate = speed;
  if ((flags & kFollowOwner) && owner && s_OwnerHooks.Get()) {
    if (s_OwnerHooks.Get()->pfn_IsRunning && !s_OwnerHooks.Get()->pfn_IsRunning(owner)) return;
    if (s_OwnerHooks.Get()->pfn_TimeFactor) rate *= s_OwnerHooks.Get()->pfn_TimeFactor(owner);
  }
  // With 1.0 s remaining, a step of 0.1, speed 2 and an owner factor of 0.5, the rate is 1 and 0.9
  // s remain.
  remaining -= step * rate;
}

CTimer* CTimerList::AddTimer(uint32_t id, OBJ_tdst_GameObject_* owner, float seconds) {
  if (id == 0) return nullptr;
  CriticalSections::AutoSection section(CriticalSections::eCS_Timers);
  if (top == capacity) {
    const uint32_t bytes = static_cast<uint32_t>(capacity + 4) * sizeof(CTimer*);
    void* p = items ? _MEM_p_Realloc(items, bytes) : _MEM_p_Alloc(bytes, nullptr);
    // A failed growth leaves items and capacity as they were, so the timers already listed stay
    // valid.
    if (!p) return nullptr;
    items = static_cast<CTimer**>(p);
    capacity += 4;
  }
  CTimer* t = static_cast<CTimer*>(_MEM_p_Alloc(sizeof(CTimer), nullptr));
  // The console stored the pointer unchecked; a failed allocation stores nothing here.
  if (!t) return nullptr;
  // Without flags a new timer counts real time and ignores whether its owner runs; the caller sets
  // other behaviour on the returned timer.
  t->flags = 0;
  t->id = id;
  t->owner = owner;
  t->remaining = seconds;
  t->speed = 1.0f;
  items[top++] = t;
  if (owner && s_OwnerHooks.Get() && s_OwnerHooks.Get()->pfn_MarkHasTimers) s_OwnerHooks.Get()->pfn_MarkHasTimers(owner);
  return t;
}

CTimer* CTimerList::AddTimer(OBJ_tdst_GameObject_* owner, float seconds) {
  // The overload called below enters the same section again, so the section must allow nested
  // entry by one thread.
  CriticalSections::AutoSection section(CriticalSections::eCS_Timers);
  if (++lastId == 0) ++lastId;
  return AddTimer(lastId, owner, seconds);
}

CTimer* CTimerList::FindTimer(uint32_t id) {
  if (id == 0) return nullptr;
  CriticalSections::AutoSection section(CriticalSections::eCS_Timers);
  for (int32_t i = 0; i < top; ++i)
    if (items[i]->id == id) return items[i];
  return nullptr;
}

void CTimerList::RemoveAllTimersOnObject(OBJ_tdst_GameObject_* owner) {
  CriticalSections::AutoSection section(CriticalSections::eCS_Timers);
  // Going backwards, the last timer moved into the gap has already been checked, so none is
  // skipped. The order of the list changes, and a null owner removes the timers that have none.
  for (int32_t i = top - 1; i >= 0; --i) {
    if (items[i]->owner != owner) continue;
    _MEM_Free(items[i]);
    items[i] = items[--top];
  }
}

void CTimerList::Clear() {
  CriticalSections::AutoSection section(CriticalSections::eCS_Timers);
  for (int32_t i = 0; i < top; ++i) _MEM_Free(items[i]);
  if (items) _MEM_Free(items);
  items = nullptr;
  // lastId is kept, so automatic ids continue after a clear instead of starting over.
  top = capacity = 0;
}

void CTimerList::Tick(float gameDT, float realDT) {
  CriticalSections::AutoSection section(CriticalSections::eCS_Timers);
  for (int32_t i = top - 1; i >= 0; --i) {
    items[i]->Tick(gameDT, realDT);
    // This test also covers timers whose Tick returned early: a suspended one set to 0 is still
    // freed here.
    if (items[i]->remaining <= 0.0f) {
      _MEM_Free(items[i]);
      items[i] = items[--top];
    }
  }
}

CTimeManager::CTimeManager() : m_Watch(false), m_pTimerList(nullptr), m_TotalRealUs(0) {
  Reset();
  void* p = _MEM_p_Alloc(sizeof(CTimerList), nullptr);
  // If the allocation fails the manager has no list, and Update then skips the ticking.
  if (p) {
    std::memset(p, 0, sizeof(CTimerList));
    m_pTimerList = new (p) CTimerList;
  }
}

CTimeManager::~CTimeManager() {
  if (m_pTimerList) {
    m_pTimerList->Clear();
    _MEM_Free(m_pTimerList);
    m_pTimerList = nullptr;
  }
}

void CTimeManager::Reset() {
  // Read before Restart, so the run ending here enters m_TotalRealUs, the one total that Reset
  // carries over.
  m_TotalRealUs += m_Watch.GetCumulUSec();
  m_Watch.Restart();
  m_RealTimeUs = m_Watch.GetCumulUSec();
  m_RealTimeTicks = m_Watch.GetCumul();
  m_PrevRealUs = m_RealTimeUs;
  m_RealDT = 0.0f;
  m_MaxDT = 0.166f;
  m_FrameUs = 166000;
  m_DT = 0.166f;
  m_WorldSpeedFactor = 1.0f;
  m_LockCount = 0;
  m_PausedUs = 0;
  m_PauseMarkUs = 0;
  m_GameTimeUs = 0;
  m_SkipNextUpdate = 0;
}

void CTimeManager::Update() {
  // A skipped update reuses the previous step, or the one from SetDT, without reading the
  // stopwatch. The time that passes meanwhile falls into the next measured frame, where the clamp
  // limits it.
  if (m_SkipNextUpdate) {
    m_SkipNextUpdate = 0;
  } else {
    m_RealTimeUs = m_Watch.GetCumulUSec();
    m_RealTimeTicks = m_Watch.GetCumul();
    m_FrameUs = m_RealTimeUs - m_PrevRealUs;
    m_DT = m_RealDT = static_cast<float>(m_FrameUs) * 1e-6f;
    if (m_DT > m_MaxDT) {
      m_DT = m_RealDT = m_MaxDT;
      m_FrameUs = ToMicroseconds(1000000.0f * m_MaxDT);
    }
    // Only the game step is scaled: a 0.5 s frame at world speed 0.5 gives m_RealDT 0.166 and m_DT
    // 0.083.
    m_DT *= m_WorldSpeedFactor;
    m_FrameUs = ToMicroseconds(static_cast<float>(m_FrameUs) * m_WorldSpeedFactor);
  }
  m_PrevRealUs = m_RealTimeUs;
  m_GameTimeUs += m_FrameUs;
  // Game time advances during a pause too, but m_PausedUs grows by the same amount, so their
  // difference stands still.
  if (m_LockCount != 0) {
    m_PausedUs += m_FrameUs;
    m_PauseMarkUs += ToMicroseconds(1000000.0f * m_RealDT);
  } else if (m_pTimerList) {
    m_pTimerList->Tick(m_DT, m_RealDT);
  }
}

void CTimeManager::SetDT(float dt) {
  m_DT = dt;
  m_FrameUs = ToMicroseconds(1000000.0f * dt);
}

float CTimeManager::GetUnpausedFrameTime() const {
  return static_cast<float>(GetUnpausedFrameTime_s64()) * 1e-6f;
}

float CTimeManager::GetUnpausedRealFrameTime() const {
  return static_cast<float>(static_cast<int64_t>(m_PrevRealUs - m_PauseMarkUs)) * 1e-6f;
}

int32_t CTimeManager::Lock() {
  // Only the outermost lock sets the mark; nested ones must not move it.
  if (m_LockCount == 0) m_PauseMarkUs = m_PrevRealUs;
  return ++m_LockCount;
}

int32_t CTimeManager::Unlock() {
  if (m_LockCount == 1) m_PausedUs += m_PrevRealUs - m_PauseMarkUs;
  if (m_LockCount != 0) --m_LockCount;
  return m_LockCount;
}

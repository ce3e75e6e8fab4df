// Critical sections: wrappers created at start-up, a blocking lock for sections 1 and 12.
#include "engine/base/CriticalSections.h"

#include <new>

#include "framework/MEMdyn.h"
#include "framework/blockinglock.h"

CriticalSections::LockWrapper* CriticalSections::s_astAllCriticalSections[CriticalSections::eCS_Count];

CriticalSections::LockWrapper::LockWrapper(LockType t) : lock(nullptr), type(t) {
  if (type != eBlockingLock) return;
  void* p = _MEM_p_Alloc(sizeof(Quor::BlockingLock), nullptr);
  if (p) {
    lock = new (p) Quor::BlockingLock();
  } else {
    // Enter and Leave test only the type before using the lock, so the type must change when there
    // is no lock to call.
    type = eNoLock;
  }
}

void CriticalSections::Initialize() {
  // Every number up to eCS_Count gets a wrapper, including those the enum leaves unnamed.
  for (int32_t n = 0; n < eCS_Count; ++n) {
    const bool locks = Locks(static_cast<CriticalSectionType>(n));
    void* p = _MEM_p_Alloc(sizeof(LockWrapper), nullptr);
    s_astAllCriticalSections[n] =
        p ? new (p) LockWrapper(locks ? LockWrapper::eBlockingLock : LockWrapper::eNoLock) : nullptr;
  }
}

void CriticalSections::Shutdown() {
  // Taken by reference so that clearing w clears the table's entry.
  for (LockWrapper*& w : s_astAllCriticalSections) {
    if (!w) continue;
    if (w->lock) {
      // Both objects were built by placement new in _MEM_p_Alloc memory, so each is destroyed by
      // hand and then freed, the lock first because the wrapper holds its pointer.
      w->lock->~BlockingLock();
      _MEM_Free(w->lock);
    }
    w->~LockWrapper();
    _MEM_Free(w);
    // The console left the entries dangling; forgetting them turns a late use into nothing.
    w = nullptr;
  }
}

void CriticalSections::Enter(CriticalSectionType n) {
  if (n < 0 || n >= eCS_Count) return;
  LockWrapper* w = s_astAllCriticalSections[n];
  if (w && w->type == LockWrapper::eBlockingLock) w->lock->Lock();
}

// Applies the same tests as Enter, so a section that took no lock releases none.
void CriticalSections::Leave(CriticalSectionType n) {
  if (n < 0 || n >= eCS_Count) return;
  LockWrapper* w = s_astAllCriticalSections[n];
  if (w && w->type == LockWrapper::eBlockingLock) w->lock->Unlock();
}

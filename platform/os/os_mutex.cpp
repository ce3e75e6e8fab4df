// Mutexes, condition variables and counting semaphores over the scheduler's thread queues.
//
// A running console thread that has nothing waiting for the scheduler's attention has no switch point
// to pass in these calls, so where the object allows it takes the call without the scheduler lock: a
// free mutex, one it holds already, a mutex or semaphore nobody waits for. The owner word and the
// count then move with atomic operations on every path. A thread that is about to wait counts itself
// in the object's `waiters` before it looks at the owner or count a last time, and one that lets go
// without the lock looks at `waiters` after it has let go (both sequentially consistent): either the
// waiter sees the change, or the one who let go sees the waiter and wakes the queue under the lock.
#include "platform/os/os_mutex.h"

#include "platform/os/os_scheduler.h"

using namespace os_sched;

namespace {

OSThread* Owner(const OSMutex* m) { return __atomic_load_n(&m->thread, __ATOMIC_SEQ_CST); }

bool TakeFree(OSMutex* m, OSThread* t) {
  OSThread* expected = nullptr;
  return __atomic_compare_exchange_n(&m->thread, &expected, t, false, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED);
}

int32_t Waiters(const int32_t* waiters) { return __atomic_load_n(waiters, __ATOMIC_SEQ_CST); }
void CountWaiter(int32_t* waiters, int32_t delta) { __atomic_fetch_add(waiters, delta, __ATOMIC_SEQ_CST); }

// The list of held mutexes is changed by its thread alone while it runs (the scheduler leaves it to the
// thread while it runs, see Finish), and under the lock otherwise.
void Own(OSMutex* m, OSThread* t, int32_t count) {
  m->count = count;
  m->next = nullptr;
  m->prev = t->queueMutex.tail;
  if (t->queueMutex.tail)
    t->queueMutex.tail->next = m;
  else
    t->queueMutex.head = m;
  t->queueMutex.tail = m;
}

// Takes m out of its owner's list and lets it go; true when a thread may wait for it.
bool Release(OSMutex* m) {
  OSThread* t = Owner(m);
  if (m->prev)
    m->prev->next = m->next;
  else
    t->queueMutex.head = m->next;
  if (m->next)
    m->next->prev = m->prev;
  else
    t->queueMutex.tail = m->prev;
  m->next = m->prev = nullptr;
  m->count = 0;
  __atomic_store_n(&m->thread, nullptr, __ATOMIC_SEQ_CST);
  return Waiters(&m->waiters) != 0;
}

// Under the lock.
void Disown(OSMutex* m) {
  Release(m);
  WakeupQueue(&m->queue);
}

// Under the lock: takes the mutex, waiting while another thread owns it.
void LockLocked(OSMutex* m, OSThread* self, int32_t count) {
  for (;;) {
    OSThread* owner = Owner(m);
    if (!owner) {
      if (TakeFree(m, self)) {
        Own(m, self, count);
        return;
      }
      continue;
    }
    if (owner == self) {
      m->count += count;
      return;
    }
    CountWaiter(&m->waiters, 1);
    if (!Owner(m)) {  // let go meanwhile by a thread that did not see this one
      CountWaiter(&m->waiters, -1);
      continue;
    }
    self->mutex = m;
    EnqueueWait(&m->queue, self);
    Block(self);
    self->mutex = nullptr;
    CountWaiter(&m->waiters, -1);
  }
}

// Wakes what waits for a mutex or semaphore let go of without the lock; the call's switch point with it.
void WakeLate(OSThreadQueue* queue, OSThread* self) {
  Lock();
  WakeupQueue(queue);
  LeaveCall(Caller::kThread, self);
}

}  // namespace

void OSInitMutex(OSMutex* mutex) { *mutex = OSMutex{}; }

void OSLockMutex(OSMutex* mutex) {
  if (OSThread* self = QuietConsoleThread()) {
    if (Owner(mutex) == self) {  // only its owner sets the owner word to itself
      ++mutex->count;
      return;
    }
    if (TakeFree(mutex, self)) {
      Own(mutex, self, 1);
      return;
    }
  }
  Caller caller = CallerKind();
  if (caller == Caller::kInterrupt) {
    Warn("OSLockMutex called in an interrupt");
    return;
  }
  OSThread* self = Self(caller);
  Lock();
  LockLocked(mutex, self, 1);
  LeaveCall(caller, self);
}

void OSUnlockMutex(OSMutex* mutex) {
  if (OSThread* self = QuietConsoleThread()) {
    if (Owner(mutex) != self) return;  // not the owner: nothing to do, and no switch point due
    if (--mutex->count > 0) return;
    if (Release(mutex)) WakeLate(&mutex->queue, self);
    return;
  }
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  if (self && Owner(mutex) == self && --mutex->count <= 0) Disown(mutex);
  LeaveCall(caller, self);
}

bool OSTryLockMutex(OSMutex* mutex) {
  if (OSThread* self = QuietConsoleThread()) {
    if (Owner(mutex) == self) {
      ++mutex->count;
      return true;
    }
    if (TakeFree(mutex, self)) {
      Own(mutex, self, 1);
      return true;
    }
    return false;
  }
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  bool taken = false;
  if (self) {
    if (Owner(mutex) == self) {
      ++mutex->count;
      taken = true;
    } else if (TakeFree(mutex, self)) {
      Own(mutex, self, 1);
      taken = true;
    }
  }
  LeaveCall(caller, self);
  return taken;
}

void OSInitCond(OSCond* cond) { OSInitThreadQueue(&cond->queue); }

void OSWaitCond(OSCond* cond, OSMutex* mutex) {
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  if (self && Owner(mutex) == self) {
    int32_t count = mutex->count;
    Disown(mutex);
    EnqueueWait(&cond->queue, self);
    Block(self);
    LockLocked(mutex, self, count);
  }
  LeaveCall(caller, self);
}

void OSSignalCond(OSCond* cond) { OSWakeupThread(&cond->queue); }

// ---- Semaphores ---------------------------------------------------------------------------------

namespace {

int32_t Count(const OSSemaphore* sem) { return __atomic_load_n(&sem->count, __ATOMIC_SEQ_CST); }

// Takes one when the count is above 0; returns the count before.
int32_t TryTake(OSSemaphore* sem) {
  int32_t count = Count(sem);
  while (count > 0 && !__atomic_compare_exchange_n(&sem->count, &count, count - 1, true, __ATOMIC_SEQ_CST,
                                                   __ATOMIC_RELAXED)) {
  }
  return count;
}

// Whether the call may skip the lock: a quiet console thread, or an interrupt (which has no switch point).
OSThread* QuietCaller(bool* inInterrupt) {
  *inInterrupt = t_interruptDepth > 0;
  return *inInterrupt ? nullptr : QuietConsoleThread();
}

}  // namespace

void OSInitSemaphore(OSSemaphore* sem, int32_t count) {
  Lock();
  __atomic_store_n(&sem->count, count, __ATOMIC_SEQ_CST);
  sem->waiters = 0;
  OSInitThreadQueue(&sem->queue);
  Unlock();
}

int32_t OSWaitSemaphore(OSSemaphore* sem) {
  if (QuietConsoleThread() != nullptr) {
    const int32_t prev = TryTake(sem);
    if (prev > 0) return prev;
  }
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  int32_t prev;
  for (;;) {
    prev = TryTake(sem);
    if (prev > 0) break;
    if (caller == Caller::kInterrupt) {
      Unlock();
      Warn("OSWaitSemaphore would block in an interrupt");
      return prev;
    }
    CountWaiter(&sem->waiters, 1);
    if (Count(sem) > 0) {  // signalled meanwhile by a thread that did not see this one
      CountWaiter(&sem->waiters, -1);
      continue;
    }
    EnqueueWait(&sem->queue, self);
    Block(self);
    CountWaiter(&sem->waiters, -1);
  }
  LeaveCall(caller, self);
  return prev;
}

int32_t OSTryWaitSemaphore(OSSemaphore* sem) {
  bool inInterrupt;
  if (QuietCaller(&inInterrupt) || inInterrupt) return TryTake(sem);
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  const int32_t prev = TryTake(sem);
  LeaveCall(caller, self);
  return prev;
}

int32_t OSSignalSemaphore(OSSemaphore* sem) {
  bool inInterrupt;
  if (OSThread* self = QuietCaller(&inInterrupt); self || inInterrupt) {
    const int32_t prev = __atomic_fetch_add(&sem->count, 1, __ATOMIC_SEQ_CST);
    if (Waiters(&sem->waiters) != 0) {
      if (self) {
        WakeLate(&sem->queue, self);
      } else {
        Lock();
        WakeupQueue(&sem->queue);
        Unlock();  // an interrupt's wake-ups take effect when it ends
      }
    }
    return prev;
  }
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  const int32_t prev = __atomic_fetch_add(&sem->count, 1, __ATOMIC_SEQ_CST);
  WakeupQueue(&sem->queue);
  LeaveCall(caller, self);
  return prev;
}

int32_t OSGetSemaphoreCount(OSSemaphore* sem) { return Count(sem); }

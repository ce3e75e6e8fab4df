// Mutexes, condition variables and counting semaphores over the scheduler's thread queues.
#include "platform/os/os_mutex.h"

#include "platform/os/os_scheduler.h"

using namespace os_sched;

namespace {

// The owner is written under the scheduler lock but read without it by the owner's own fast path.
OSThread* Owner(const OSMutex* m) { return __atomic_load_n(&m->thread, __ATOMIC_RELAXED); }
void SetOwner(OSMutex* m, OSThread* t) { __atomic_store_n(&m->thread, t, __ATOMIC_RELAXED); }

// A thread that holds the mutex already takes or lets go of it once more: only its own count changes,
// so the scheduler lock is not needed unless something waits for the scheduler's attention (the call is
// then a switch point, or hands a free run token on).
bool OwnerFastPath(OSMutex* m, Caller caller, OSThread* self) {
  return caller != Caller::kInterrupt && self != nullptr && Owner(m) == self && !Sched().NeedsAttention();
}

void Own(OSMutex* m, OSThread* t) {
  SetOwner(m, t);
  m->count = 1;
  m->next = nullptr;
  m->prev = t->queueMutex.tail;
  if (t->queueMutex.tail)
    t->queueMutex.tail->next = m;
  else
    t->queueMutex.head = m;
  t->queueMutex.tail = m;
}

void Disown(OSMutex* m) {
  OSThread* t = m->thread;
  if (m->prev)
    m->prev->next = m->next;
  else
    t->queueMutex.head = m->next;
  if (m->next)
    m->next->prev = m->prev;
  else
    t->queueMutex.tail = m->prev;
  m->next = m->prev = nullptr;
  SetOwner(m, nullptr);
  m->count = 0;
  WakeupQueue(&m->queue);
}

// Takes the mutex, waiting while another thread owns it.
void LockLocked(OSMutex* m, OSThread* self, int32_t count) {
  for (;;) {
    if (!m->thread) {
      Own(m, self);
      m->count = count;
      return;
    }
    if (m->thread == self) {
      m->count += count;
      return;
    }
    self->mutex = m;
    EnqueueWait(&m->queue, self);
    Block(self);
    self->mutex = nullptr;
  }
}

}  // namespace

void OSInitMutex(OSMutex* mutex) { *mutex = OSMutex{}; }

void OSLockMutex(OSMutex* mutex) {
  Caller caller = CallerKind();
  if (caller == Caller::kInterrupt) {
    Warn("OSLockMutex called in an interrupt");
    return;
  }
  OSThread* self = Self(caller);
  if (OwnerFastPath(mutex, caller, self)) {
    ++mutex->count;
    return;
  }
  Lock();
  LockLocked(mutex, self, 1);
  LeaveCall(caller, self);
}

void OSUnlockMutex(OSMutex* mutex) {
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  if (OwnerFastPath(mutex, caller, self) && mutex->count > 1) {
    --mutex->count;
    return;
  }
  Lock();
  if (self && mutex->thread == self && --mutex->count <= 0) Disown(mutex);
  LeaveCall(caller, self);
}

bool OSTryLockMutex(OSMutex* mutex) {
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  bool taken = false;
  if (self) {
    if (!mutex->thread) {
      Own(mutex, self);
      taken = true;
    } else if (mutex->thread == self) {
      ++mutex->count;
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
  if (self && mutex->thread == self) {
    int32_t count = mutex->count;
    Disown(mutex);
    EnqueueWait(&cond->queue, self);
    Block(self);
    LockLocked(mutex, self, count);
  }
  LeaveCall(caller, self);
}

void OSSignalCond(OSCond* cond) { OSWakeupThread(&cond->queue); }

void OSInitSemaphore(OSSemaphore* sem, int32_t count) {
  Lock();
  sem->count = count;
  OSInitThreadQueue(&sem->queue);
  Unlock();
}

int32_t OSWaitSemaphore(OSSemaphore* sem) {
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  if (caller == Caller::kInterrupt && sem->count <= 0) {
    int32_t count = sem->count;
    Unlock();
    Warn("OSWaitSemaphore would block in an interrupt");
    return count;
  }
  while (sem->count <= 0) {
    EnqueueWait(&sem->queue, self);
    Block(self);
  }
  int32_t prev = sem->count--;
  LeaveCall(caller, self);
  return prev;
}

int32_t OSTryWaitSemaphore(OSSemaphore* sem) {
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  int32_t prev = sem->count;
  if (prev > 0) --sem->count;
  LeaveCall(caller, self);
  return prev;
}

int32_t OSSignalSemaphore(OSSemaphore* sem) {
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  int32_t prev = sem->count++;
  WakeupQueue(&sem->queue);
  LeaveCall(caller, self);
  return prev;
}

int32_t OSGetSemaphoreCount(OSSemaphore* sem) {
  Lock();
  int32_t count = sem->count;
  Unlock();
  return count;
}

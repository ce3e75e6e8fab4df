// Console threads: creation, ending, joining, suspension, priorities, sleeping and thread queues.
#include "platform/os/os_thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cstdio>

#include "platform/os/os_internal.h"
#include "platform/os/os_scheduler.h"
#include "platform/os/os_testing.h"

using namespace os_sched;

namespace {

// Given to the host thread that __OSInitThreads adopts; threads made by OSCreateThread bring their
// own priority.
constexpr int32_t kDefaultPriority = 16;

// Body of the host thread behind a created console thread. The host thread starts at once, but the
// entry function runs only after WaitToken returns, so a thread that is still suspended waits
// here.
void* HostStart(void* p) {
  OSThread* t = static_cast<OSThread*>(p);
  // Named by priority, so that a host profiler tells the console threads apart.
  char name[16];
  // Priority 16 gives "os-thread-p16", 13 characters; Linux refuses thread names longer than 15
  // characters plus the terminator.
  std::snprintf(name, sizeof name, "os-thread-p%d", static_cast<int>(t->priority));
  pthread_setname_np(pthread_self(), name);
  SetConsoleThread(t);
  Lock();
  WaitToken(t);
  OSThreadStartFunction entry = t->host.entry;
  void* arg = t->host.arg;
  // The entry function runs holding the token but not the lock, since the OS calls it makes take
  // the lock themselves.
  Unlock();
  void* val = entry(arg);
  Lock();
  Finish(t, val);
  // Dispatch needs a free token, so it is given up first. Finish comes before both, so the next
  // holder already sees this thread as ended.
  Sched().running = nullptr;
  Dispatch(true);
  // The record may be reused from here on.
  t->host.hostRunning = false;
  // Wakes an OSCreateThread waiting to reuse the record and an OSCancelThread waiting for the host
  // thread to leave it. Neither can go on before the Unlock below, after which t must not be
  // touched.
  pthread_cond_broadcast(&Sched().foreignCv);
  SetConsoleThread(nullptr);
  Unlock();
  return nullptr;
}

// Pushes t at the head of the live list; the caller holds the lock. A record must not be linked
// twice, as that would break the chain that OSHostCountLiveThreads walks.
void LinkLive(OSThread* t) {
  Scheduler& s = Sched();
  t->host.allPrev = nullptr;
  t->host.allNext = s.all;
  if (s.all) s.all->host.allPrev = t;
  s.all = t;
  t->host.live = true;
}

bool ValidPriority(int32_t priority) { return priority >= OS_PRIORITY_MIN && priority <= OS_PRIORITY_MAX; }

}  // namespace

void __OSInitThreads() {
  // ConsoleThread is null for a host thread not yet adopted, so a repeated call from the adopted
  // thread ends here without the lock.
  if (ConsoleThread()) return;
  static OSThread defaultThread;
  Scheduler& s = Sched();
  Lock();
  // Only one host thread is adopted per process, the first to get here; later ones stay foreign.
  if (s.defaultAdopted) {
    Unlock();
    return;
  }
  s.defaultAdopted = true;
  OSThread* t = &defaultThread;
  t->priority = kDefaultPriority;
  t->host.handle = pthread_self();
  t->host.hostRunning = true;
  LinkLive(t);
  SetConsoleThread(t);
  // With the token free the adopted thread takes it directly. Otherwise it queues like any ready
  // thread and returns only when given its turn.
  if (!s.running && !s.irqActive) {
    s.running = t;
    t->state = OS_THREAD_STATE_RUNNING;
  } else {
    MakeReady(t);
    WaitToken(t);
  }
  Unlock();
}

bool OSCreateThread(OSThread* thread, OSThreadStartFunction func, void* param, void* stack,
                    uint32_t stackSize, int32_t priority, uint16_t attr) {
  if (!thread || !func || !ValidPriority(priority)) return false;
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Scheduler& s = Sched();
  Lock();
  // A live record still belongs to its thread, and a foreign one to a host thread, so neither may
  // be overwritten.
  if (thread->host.live || thread->host.foreign) {
    LeaveCall(caller, self);
    return false;
  }
  // A host thread that has just ended is still leaving the record.
  while (thread->host.hostRunning) CondWait(&s.foreignCv);
  *thread = OSThread{};
  // Only the detach bit is kept; other attribute bits are dropped.
  thread->attr = attr & OS_THREAD_ATTR_DETACH;
  // A new thread starts suspended once and runs only after OSResumeThread brings the count to 0.
  thread->suspend = 1;
  thread->priority = priority;
  // The caller's stack is only recorded. The thread really runs on a stack that pthread allocates,
  // sized below.
  thread->stackBase = stack;
  thread->stackSize = stackSize;
  thread->state = OS_THREAD_STATE_READY;
  thread->host.entry = func;
  thread->host.arg = param;

  size_t hostStack = stackSize < OS_HOST_THREAD_STACK_MIN ? OS_HOST_THREAD_STACK_MIN : stackSize;
  // Rounds up to a multiple of 64 KiB: 70000 becomes 131072, while 131072 stays as it is.
  hostStack = (hostStack + 0xFFFF) & ~size_t{0xFFFF};
  pthread_attr_t pattr;
  pthread_attr_init(&pattr);
  pthread_attr_setstacksize(&pattr, hostStack);
  pthread_attr_setdetachstate(&pattr, PTHREAD_CREATE_DETACHED);
  // Set before the host thread exists. The lock is held until LeaveCall, so HostStart cannot reach
  // WaitToken on a half-made record.
  thread->host.hostRunning = true;
  LinkLive(thread);
  bool ok = pthread_create(&thread->host.handle, &pattr, &HostStart, thread) == 0;
  pthread_attr_destroy(&pattr);
  if (!ok) {
    // Undoes LinkLive. No host thread will ever clear hostRunning here, so it is cleared by hand;
    // otherwise the next OSCreateThread on this record would wait forever.
    Finish(thread, nullptr);
    thread->state = OS_THREAD_STATE_NONE;
    thread->host.hostRunning = false;
  }
  LeaveCall(caller, self);
  return ok;
}

void OSExitThread(void* val) {
  Caller caller = CallerKind();
  // A foreign host thread holds no token and has nobody to hand over to, so it simply ends.
  if (caller == Caller::kForeign) pthread_exit(nullptr);
  if (caller == Caller::kInterrupt) {
    Warn("OSExitThread called in an interrupt");
    __builtin_trap();
  }
  OSThread* self = Self(caller);
  Lock();
  Finish(self, val);
  Sched().running = nullptr;
  Dispatch(true);
  // The stack below this call cannot be unwound without exceptions: the host thread parks for good.
  Park(self);
}

void OSCancelThread(OSThread* thread) {
  if (!thread) return;
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  // Cancelling oneself is an exit, and this call does not return.
  if (caller == Caller::kThread && thread == self) OSExitThread(nullptr);
  Lock();
  if (thread->host.live && !thread->host.foreign) {
    Finish(thread, nullptr);
    thread->host.cancelled = true;
    // The cancelled thread may be asleep on its wake word; moving the word on lets its host thread
    // wake, see the flag and park.
    PostWake(&thread->host.wakeSeq);
    Sched().attention.store(true, std::memory_order_relaxed);  // a running thread stops at its next call
    // The host thread reads its record until it parks; the caller may free the record once this returns.
    if (caller != Caller::kInterrupt) {
      while (thread->host.hostRunning) CondWait(&Sched().foreignCv);
    }
  }
  LeaveCall(caller, self);
}

// Loops because a wake-up only means something changed: the thread ended, was detached, or another
// joiner came first. The first joiner to see MORIBUND takes the value and sets NONE; the others
// then find the thread no longer live and return false.
bool OSJoinThread(OSThread* thread, void** val) {
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  if (!thread || thread == self) return false;
  Lock();
  bool joined = false;
  for (;;) {
    if (thread->attr & OS_THREAD_ATTR_DETACH) break;
    if (thread->state == OS_THREAD_STATE_MORIBUND) {
      if (val) *val = thread->val;
      thread->state = OS_THREAD_STATE_NONE;
      joined = true;
      break;
    }
    if (!thread->host.live || caller == Caller::kInterrupt) break;
    EnqueueWait(&thread->queueJoin, self);
    Block(self);
  }
  LeaveCall(caller, self);
  return joined;
}

void OSDetachThread(OSThread* thread) {
  if (!thread) return;
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  thread->attr |= OS_THREAD_ATTR_DETACH;
  if (thread->state == OS_THREAD_STATE_MORIBUND) thread->state = OS_THREAD_STATE_NONE;
  // Joiners wake, find the detach bit set and return false.
  WakeupQueue(&thread->queueJoin);
  LeaveCall(caller, self);
}

int32_t OSSuspendThread(OSThread* thread) {
  if (!thread) return 0;
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Scheduler& s = Sched();
  Lock();
  int32_t prev = 0;
  if (thread->host.live) {
    // Suspensions nest, and only the step from 0 to 1 stops the thread. Two calls return 0 and 1;
    // two resumes then return 2 and 1, and only the second makes the thread ready.
    prev = thread->suspend++;
    if (prev == 0) {
      thread->host.ready = false;
      // Suspending oneself returns only after another caller resumes the thread. A thread that is
      // running or interrupted keeps its state until it reaches a switch point.
      if (caller == Caller::kThread && thread == self)
        Block(self);
      else if (thread != s.interrupted && thread != s.running)
        thread->state = OS_THREAD_STATE_WAITING;
      s.attention.store(true, std::memory_order_relaxed);  // a running thread stops at its next call
    }
  }
  LeaveCall(caller, self);
  return prev;
}

int32_t OSResumeThread(OSThread* thread) {
  if (!thread) return 0;
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  int32_t prev = 0;
  if (thread->host.live) {
    prev = thread->suspend;
    // A thread that is not suspended is left alone, so extra resumes cannot push the count below
    // 0.
    if (prev > 0 && --thread->suspend == 0) MakeReady(thread);
  }
  LeaveCall(caller, self);
  return prev;
}

bool OSSetThreadPriority(OSThread* thread, int32_t priority) {
  if (!thread || !ValidPriority(priority)) return false;
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  bool ok = thread->host.live;
  if (ok) {
    thread->priority = priority;
    // The new priority may change who should run, so the running thread is made to look again at
    // its next switch point.
    Sched().attention.store(true, std::memory_order_relaxed);
  }
  LeaveCall(caller, self);
  return ok;
}

int32_t OSGetThreadPriority(OSThread* thread) {
  if (!thread) return 0;
  Lock();
  int32_t priority = thread->priority;
  Unlock();
  return priority;
}

OSThread* OSGetCurrentThread() {
  Caller caller = CallerKind();
  // In an interrupt the current thread is the one it interrupted, which can be null.
  if (caller != Caller::kInterrupt) return Self(caller);
  Lock();
  OSThread* t = Sched().interrupted;
  Unlock();
  return t;
}

bool OSIsThreadTerminated(OSThread* thread) {
  if (!thread) return true;
  Lock();
  uint16_t state = thread->state;
  Unlock();
  return state == OS_THREAD_STATE_NONE || state == OS_THREAD_STATE_MORIBUND;
}

bool OSIsThreadSuspended(OSThread* thread) {
  if (!thread) return false;
  Lock();
  bool suspended = thread->suspend > 0;
  Unlock();
  return suspended;
}

void OSYieldThread() {
  Caller caller = CallerKind();
  if (caller == Caller::kForeign) {
    sched_yield();
    return;
  }
  if (caller == Caller::kInterrupt) return;
  OSThread* self = Self(caller);
  Scheduler& s = Sched();
  Lock();
  self->host.ready = true;
  // A fresh sequence number marks the caller as the latest to become ready.
  self->host.readySeq = ++s.seq;
  self->state = OS_THREAD_STATE_READY;
  s.running = nullptr;
  // With interrupts disabled, pending ones stay held off even across a yield. The caller is itself
  // ready, so Dispatch may hand the token straight back.
  Dispatch(!self->host.irqDisabled);
  WaitToken(self);
  LeaveCall(caller, self);
}

int32_t OSDisableScheduler() {
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  // Calls nest: each disable needs its own enable. An enable at 0 changes nothing.
  int32_t prev = Sched().schedulerDisabled++;
  LeaveCall(caller, self);
  return prev;
}

int32_t OSEnableScheduler() {
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  int32_t prev = Sched().schedulerDisabled;
  if (prev > 0) --Sched().schedulerDisabled;
  LeaveCall(caller, self);
  return prev;
}

void OSSleepTicks(OSTime ticks) {
  if (ticks <= 0) {
    OSYieldThread();
    return;
  }
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Scheduler& s = Sched();
  if (caller == Caller::kInterrupt) {
    Warn("OSSleepTicks called in an interrupt");
    return;
  }
  if (caller == Caller::kForeign) {
    if (!ManualClock()) {
      OSTime ns = OSTicksToNanoseconds(ticks);
      // Splits into whole seconds and the rest: 1500000000 ns gives 1 s and 500000000 ns.
      struct timespec ts = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      // When a signal cuts the sleep short, nanosleep stores the time left in ts, so the loop
      // sleeps only the remainder.
      while (nanosleep(&ts, &ts) != 0) {
      }
      return;
    }
    Lock();
    // The end is in manual time. The wait also ends if the real clock is restored, since that time
    // may then never be reached.
    OSTime end = Now() + ticks;
    while (ManualClock() && Now() < end) CondWait(&s.foreignCv);
    Unlock();
    return;
  }
  Lock();
  // The sleep must be fully entered in the record before KickTimer, as the timer picks its next
  // deadline from such records.
  self->host.wakeTime = Now() + ticks;
  self->host.sleeping = true;
  self->host.blocked = true;
  // On the real clock the sleeper's own host thread waits for the end (see WaitToken): no hand-off to
  // the timer thread and back for what is most often a short wait with nothing else to run.
  self->host.selfTimed = !ManualClock();
  if (!self->host.selfTimed) KickTimer();
  Block(self);
  LeaveCall(caller, self);
}

void OSInitThreadQueue(OSThreadQueue* queue) { queue->head = queue->tail = nullptr; }

void OSSleepThread(OSThreadQueue* queue) {
  Caller caller = CallerKind();
  if (caller == Caller::kInterrupt) {
    Warn("OSSleepThread called in an interrupt");
    return;
  }
  OSThread* self = Self(caller);
  Lock();
  // Queueing and blocking happen under one hold of the lock, so a wake-up cannot fall between them
  // and be lost.
  EnqueueWait(queue, self);
  Block(self);
  LeaveCall(caller, self);
}

void OSWakeupThread(OSThreadQueue* queue) {
  Caller caller = CallerKind();
  OSThread* self = Self(caller);
  Lock();
  WakeupQueue(queue);
  LeaveCall(caller, self);
}

void OSSetThreadSpecific(int32_t index, void* ptr) {
  if (index < 0 || index >= OS_THREAD_SPECIFIC_MAX) return;
  // From an interrupt this sets the slot of the interrupted thread, and does nothing when there is
  // none.
  if (OSThread* t = OSGetCurrentThread()) t->specific[index] = ptr;
}

void* OSGetThreadSpecific(int32_t index) {
  if (index < 0 || index >= OS_THREAD_SPECIFIC_MAX) return nullptr;
  OSThread* t = OSGetCurrentThread();
  return t ? t->specific[index] : nullptr;
}

int32_t OSHostCountLiveThreads() {
  Lock();
  int32_t n = 0;
  for (OSThread* t = Sched().all; t; t = t->host.allNext) ++n;
  Unlock();
  return n;
}

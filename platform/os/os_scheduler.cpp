// The scheduler's core: the run token, the ready threads, thread queues and the interrupt level.
#include "platform/os/os_scheduler.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/os/os_mutex.h"
#include "platform/os/os_report.h"

namespace os_sched {

constinit thread_local OSThread* t_thread = nullptr;
constinit thread_local int t_interruptDepth = 0;
Scheduler* g_scheduler = nullptr;

namespace {

std::atomic<OSHostIdleWork> g_idleWork{nullptr};
std::atomic<OSHostBlockedElsewhere> g_blockedElsewhere{nullptr};

// The host thread of a blocked console thread is doing the stand-ins' idle work (Block).
thread_local bool t_idleWork = false;
// The host thread of a console thread whose own sleep has ended raises the timers' interrupt.
thread_local bool t_endingOwnSleep = false;

// Wake words moved on under the lock, to be woken once it is let go.
constexpr int kPendingWakes = 4;
thread_local uint32_t* t_pendingWakes[kPendingWakes];
thread_local int t_pendingCount = 0;

void FutexWake(uint32_t* word) {
  syscall(SYS_futex, word, FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1, nullptr, nullptr, 0);
}

// A wake word counts in steps of two; bit 0 says its waiter sleeps in the kernel, so that a giver
// whose waiter is still spinning saves the wake-up call.
constexpr uint32_t kSleeper = 1;
constexpr uint32_t kStep = 2;

// A thread given the token is often woken within microseconds of starting to wait (the other side
// of a semaphore, a disc completion): it looks at its word for a while before it sleeps, which saves
// the kernel's sleep and wake-up. It yields as it looks, so that the giver, often queued on the same
// processor by the wake-up that made it run, runs at once; on a busy host a waiter that held its
// processor in a busy loop would keep its own giver off it. With one processor only a few yields.
// Each host thread learns how long to look from its own waits, as the pool of the rasteriser does: a
// thread whose waits last long (a service thread waiting for a busy console thread to take its
// interrupt, a thread waiting for the next retrace) stops burning the processor on looks that miss.
constexpr int64_t kLookNanoseconds = 30000;
constexpr int kLookYieldsAlone = 4;
thread_local int64_t t_lookNs = kLookNanoseconds;

bool SeveralProcessors() {
  static const bool several = [] {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 1;
  }();
  return several;
}

int64_t HostNanoseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Without the lock: true once the word has moved on from seen. start is when the wait began.
bool LookBeforeSleeping(uint32_t* word, uint32_t seen, int64_t start) {
  const bool several = SeveralProcessors();
  const int64_t until = start + t_lookNs;
  for (int i = 0;; ++i) {
    if ((LoadWord(word) | kSleeper) != (seen | kSleeper)) return true;
    if (several ? HostNanoseconds() >= until : i == kLookYieldsAlone) return false;
    sched_yield();
  }
}

// What a wait of waitedNs says of the look: one that a look would have caught grows the look to cover
// such waits twice over, a longer one halves it.
void LearnWait(int64_t waitedNs) {
  if (waitedNs <= kLookNanoseconds) {
    const int64_t want = 2 * waitedNs + 2000;
    if (want > t_lookNs) t_lookNs = want < kLookNanoseconds ? want : kLookNanoseconds;
  } else {
    t_lookNs = t_lookNs / 2 < 1000 ? 0 : t_lookNs / 2;
  }
}

void FlushWakes() {
  for (int i = 0; i < t_pendingCount; ++i) FutexWake(t_pendingWakes[i]);
  t_pendingCount = 0;
}

// A host thread that is not a console thread gets a record of its own on first use. The records are
// static and handed back when the host thread ends, so a stale thread id stays a readable record that
// reads as ended (callers test ids with OSIsThreadTerminated).
constexpr int kForeignRecords = 256;
OSThread g_foreignRecords[kForeignRecords];
OSThread g_foreignOverflow;  // shared once every record is taken
bool g_foreignUsed[kForeignRecords];
pthread_mutex_t g_foreignLock = PTHREAD_MUTEX_INITIALIZER;

struct ForeignHolder {
  OSThread* record = nullptr;
  int slot = -1;
  ~ForeignHolder() {
    if (slot < 0) return;
    Lock();
    record->state = OS_THREAD_STATE_NONE;
    Unlock();
    pthread_mutex_lock(&g_foreignLock);
    g_foreignUsed[slot] = false;
    pthread_mutex_unlock(&g_foreignLock);
  }
};

thread_local ForeignHolder t_foreign;

OSThread* ForeignRecord() {
  if (t_foreign.record) return t_foreign.record;
  OSThread* record = &g_foreignOverflow;
  pthread_mutex_lock(&g_foreignLock);
  for (int i = 0; i < kForeignRecords; ++i) {
    if (!g_foreignUsed[i]) {
      g_foreignUsed[i] = true;
      t_foreign.slot = i;
      record = &g_foreignRecords[i];
      break;
    }
  }
  pthread_mutex_unlock(&g_foreignLock);
  if (t_foreign.slot >= 0) *record = OSThread{};
  record->host.foreign = true;
  record->priority = 16;
  record->state = OS_THREAD_STATE_RUNNING;
  t_foreign.record = record;
  return record;
}

void InitCond(pthread_cond_t* cv, bool monotonic) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  if (monotonic) pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(cv, &attr);
  pthread_condattr_destroy(&attr);
}

void GrantInterrupt() {
  Scheduler& s = Sched();
  IrqRequest* req = s.irqHead;
  s.irqHead = req->next;
  if (!s.irqHead) s.irqTail = nullptr;
  s.irqActive = true;
  req->granted = true;
  PostWake(req->wake);
}

OSThread* BestReady() {
  Scheduler& s = Sched();
  OSThread* best = nullptr;
  for (OSThread* t = s.all; t; t = t->host.allNext) {
    if (t == s.running || t == s.interrupted || !Runnable(t)) continue;
    if (!best || t->priority < best->priority ||
        (t->priority == best->priority && t->host.readySeq < best->host.readySeq))
      best = t;
  }
  return best;
}

void GiveToken(OSThread* t) {
  Scheduler& s = Sched();
  s.running = t;
  t->host.ready = false;
  t->state = OS_THREAD_STATE_RUNNING;
  if (t != t_thread || t_interruptDepth > 0) PostWake(&t->host.wakeSeq);  // no wake-up of oneself
}

void RequeueReady(OSThread* t) {
  t->host.ready = true;
  t->host.readySeq = ++Sched().seq;
  t->state = OS_THREAD_STATE_READY;
}

// The interrupt holding the token has finished.
void EndInterrupt() {
  Scheduler& s = Sched();
  s.irqActive = false;
  OSThread* t = s.interrupted;
  if (s.irqHead && (!t || !t->host.irqDisabled)) {
    GrantInterrupt();
    return;
  }
  s.interrupted = nullptr;
  if (t && Runnable(t)) {
    OSThread* best = BestReady();
    if (s.schedulerDisabled > 0 || !best || best->priority >= t->priority) {
      GiveToken(t);
      return;
    }
    RequeueReady(t);  // preempted: behind the ready threads of its priority
  } else if (t && t->host.live) {
    t->state = OS_THREAD_STATE_WAITING;  // suspended by the interrupt
  }
  Dispatch(true);
}

// Runs the interrupts that service threads wait to run, one after another, on the calling console
// thread's host thread, as the console ran an interrupt on the processor it took: the thread that
// would have handed the token to the raiser and waited for it back goes on at once. Each raiser only
// learns that its handler ran. The token is free; interrupted is the thread they interrupt (null when
// it blocks).
void RunRequestsHere(OSThread* interrupted) {
  Scheduler& s = Sched();
  s.irqActive = true;
  s.interrupted = interrupted;
  while (IrqRequest* req = s.irqHead) {
    s.irqHead = req->next;
    if (!s.irqHead) s.irqTail = nullptr;
    const OSHostInterruptHandler handler = req->handler;
    void* const arg = req->arg;
    Unlock();
    ++t_interruptDepth;
    handler(arg);
    --t_interruptDepth;
    Lock();
    // The request lives on its raiser's stack: it is not touched once done.
    uint32_t* const wake = req->wake;
    const bool wakeRaiser = req->sleeper    ? req->sleeper->host.cancelled
                            : req->detached ? s.timerAwaitsDone
                                            : true;
    req->done = true;
    if (wakeRaiser) PostWake(wake);
  }
  EndInterrupt();
}

// Runs the deferred interrupts on the calling console thread's host thread, one after another; the
// token is free. interrupted is the thread they interrupt (null when it blocks).
void RunDeferred(OSThread* interrupted) {
  Scheduler& s = Sched();
  s.irqActive = true;
  s.interrupted = interrupted;
  while (s.deferredCount > 0) {
    Scheduler::Deferred d = s.deferred[s.deferredHead];
    s.deferredHead = (s.deferredHead + 1) % s.deferredCapacity;
    --s.deferredCount;
    Unlock();
    ++t_interruptDepth;
    d.handler(d.arg);
    --t_interruptDepth;
    Lock();
  }
  EndInterrupt();
}

// Holds an interrupt off until the running thread enables interrupts or blocks.
void Defer(OSHostInterruptHandler handler, void* arg) {
  Scheduler& s = Sched();
  if (s.deferredCount == s.deferredCapacity) {
    int capacity = s.deferredCapacity * 2;
    auto* grown = static_cast<Scheduler::Deferred*>(std::malloc(sizeof(Scheduler::Deferred) * capacity));
    if (!grown) {
      Warn("no memory to hold an interrupt off");
      __builtin_trap();
    }
    for (int i = 0; i < s.deferredCount; ++i)
      grown[i] = s.deferred[(s.deferredHead + i) % s.deferredCapacity];
    if (s.deferred != s.deferredInPlace) std::free(s.deferred);
    s.deferred = grown;
    s.deferredCapacity = capacity;
    s.deferredHead = 0;
  }
  s.deferred[(s.deferredHead + s.deferredCount) % s.deferredCapacity] = {handler, arg};
  ++s.deferredCount;
  s.attention.store(true, std::memory_order_relaxed);
}

// Under the lock: an alarm, or a sleep the timer times, is due.
bool TimerDue() {
  OSTime due;
  return EarliestDeadline(&due, false) && due <= Now();
}

// Under the lock: the calling console thread's own sleep has ended. Ends it as the timer's interrupt
// would, from this host thread: at once when the token is free, else raised to the thread that runs.
void EndOwnSleep() {
  Scheduler& s = Sched();
  OSThread* self = t_thread;
  // Another thread runs with interrupts enabled: the timer's interrupt would run at that thread's next
  // switch point and only make this one ready there, which its being ready now comes to. It saves this
  // host thread a wait for that switch point before its wait for the token. When an alarm (or a sleep
  // the timer times) has fallen due meanwhile, the interrupt still comes first, so that it fires before
  // this thread goes on however late the timer thread is.
  if (s.running && s.running != self && !s.running->host.irqDisabled && !s.irqActive && !s.irqHead &&
      s.deferredCount == 0 && !TimerDue()) {
    self->host.sleeping = self->host.selfTimed = false;
    self->host.blocked = false;
    MakeReady(self);
    return;
  }
  Unlock();
  // As for idle work: the request waits on this thread's own word, which also moves on when the thread
  // is given the token, and runs here at once should that happen first. Run by the thread that holds
  // the token, it ends this sleep, and this host thread sleeps on until the token comes: once, where a
  // wake-up to learn that the handler ran would be followed by a second wait for the token.
  t_idleWork = t_endingOwnSleep = true;
  RunAsInterrupt(&ProcessTimers, nullptr);
  t_idleWork = t_endingOwnSleep = false;
  Lock();
}

}  // namespace

Scheduler::Scheduler() {
  // Adaptive: a thread given the run token finds the lock still held by the giver for a moment, and
  // spinning for it beats a second sleep.
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
  pthread_mutex_init(&lock, &attr);
  pthread_mutexattr_destroy(&attr);
  InitCond(&foreignCv, true);
  InitCond(&parkCv, false);
  InitCond(&raisedCv, false);
}

namespace {

// A forked child (a death test) holds only the thread that forked: every other host thread, and with
// it every other console thread, the timer and any raising service thread, is gone.
void AfterForkInChild() {
  Scheduler& s = Sched();
  OSThread* self = t_thread;
  for (OSThread* t = s.all; t;) {
    OSThread* next = t->host.allNext;
    if (t != self) {
      UnlinkWait(t);
      t->host.allNext = t->host.allPrev = nullptr;
      t->host.live = t->host.hostRunning = false;
    }
    t = next;
  }
  s.all = self && self->host.live ? self : nullptr;
  if (s.all) self->host.allNext = self->host.allPrev = nullptr;
  s.irqHead = s.irqTail = nullptr;
  s.raising.store(0);
  s.timerStarted = false;
  s.timerWaiting = s.timerQueued = s.timerAwaitsDone = false;
  if (s.irqActive && s.interrupted == self && self) s.running = self;
  s.irqActive = false;
  s.interrupted = nullptr;
  if (s.running != self) s.running = self;
  Unlock();
}

}  // namespace

void Unlock() {
  pthread_mutex_unlock(&Sched().lock);
  if (t_pendingCount > 0) FlushWakes();
}

void PostWake(uint32_t* word) {
  uint32_t old = __atomic_load_n(word, __ATOMIC_RELAXED);
  while (!__atomic_compare_exchange_n(word, &old, (old + kStep) & ~kSleeper, true, __ATOMIC_SEQ_CST,
                                      __ATOMIC_RELAXED)) {
  }
  if ((old & kSleeper) == 0) return;  // its waiter is spinning, or not waiting at all
  if (t_pendingCount == kPendingWakes) FlushWakes();
  t_pendingWakes[t_pendingCount++] = word;
}

void WaitWord(uint32_t* word, uint32_t seen) {
  Unlock();
  const int64_t start = HostNanoseconds();
  if (!LookBeforeSleeping(word, seen, start)) {
    // Announce the sleep; a giver that moved the word on meanwhile makes the exchange fail.
    uint32_t expected = seen;
    if (__atomic_compare_exchange_n(word, &expected, seen | kSleeper, false, __ATOMIC_SEQ_CST,
                                    __ATOMIC_SEQ_CST) ||
        expected == (seen | kSleeper)) {
      syscall(SYS_futex, word, FUTEX_WAIT | FUTEX_PRIVATE_FLAG, seen | kSleeper, nullptr, nullptr, 0);
    }
  }
  LearnWait(HostNanoseconds() - start);
  Lock();
}

void WaitWordUntil(uint32_t* word, uint32_t seen, OSTime deadline) {
  Unlock();
  // No look first: nothing is expected to move the word before the deadline.
  uint32_t expected = seen;
  if (__atomic_compare_exchange_n(word, &expected, seen | kSleeper, false, __ATOMIC_SEQ_CST,
                                  __ATOMIC_SEQ_CST) ||
      expected == (seen | kSleeper)) {
    const struct timespec at = HostDeadline(deadline);
    syscall(SYS_futex, word, FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, seen | kSleeper, &at, nullptr,
            FUTEX_BITSET_MATCH_ANY);
    // Woken by the deadline: no giver is to call the kernel for a sleeper that has gone.
    expected = seen | kSleeper;
    __atomic_compare_exchange_n(word, &expected, seen, false, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED);
  }
  Lock();
}

void CondWait(pthread_cond_t* cv) {
  if (t_pendingCount > 0) FlushWakes();
  pthread_cond_wait(cv, &Sched().lock);
}

int CondTimedWait(pthread_cond_t* cv, const struct timespec* deadline) {
  if (t_pendingCount > 0) FlushWakes();
  return pthread_cond_timedwait(cv, &Sched().lock, deadline);
}

Scheduler& MakeScheduler() {
  alignas(Scheduler) static unsigned char storage[sizeof(Scheduler)];
  static Scheduler* scheduler = [] {
    Scheduler* created = new (storage) Scheduler();
    __atomic_store_n(&g_scheduler, created, __ATOMIC_RELEASE);
    pthread_atfork(&Lock, &Unlock, &AfterForkInChild);
    return created;
  }();
  return *scheduler;
}

OSThread* Self(Caller caller) {
  switch (caller) {
    case Caller::kThread:
      return t_thread;
    case Caller::kForeign:
      return ForeignRecord();
    case Caller::kInterrupt:
      break;
  }
  return nullptr;
}

bool Runnable(const OSThread* t) { return t->host.live && !t->host.blocked && t->suspend <= 0; }

bool Idle() {
  Scheduler& s = Sched();
  return !s.running && !s.irqActive && !s.irqHead && s.idleWorkers == 0 && !BestReady();
}

void Dispatch(bool allowInterrupts) {
  Scheduler& s = Sched();
  if (s.irqHead && allowInterrupts) {
    GrantInterrupt();
    return;
  }
  if (OSThread* t = BestReady()) {
    GiveToken(t);
    return;
  }
  if (s.irqHead) {
    GrantInterrupt();
    return;
  }
  if (ManualClock() && AdvanceWhenIdle()) KickTimer();
}

void WaitToken(OSThread* self) {
  Scheduler& s = Sched();
  for (;;) {
    if (self->host.cancelled) Park(self);
    if (s.running == self) return;
    if (self->host.sleeping && self->host.selfTimed) {
      if (Now() >= self->host.wakeTime) {
        EndOwnSleep();
        continue;
      }
      WaitWordUntil(&self->host.wakeSeq, LoadWord(&self->host.wakeSeq), self->host.wakeTime);
      continue;
    }
    WaitWord(&self->host.wakeSeq, LoadWord(&self->host.wakeSeq));
  }
}

void ReleaseMutexes(OSThread* t) {
  while (OSMutex* m = t->queueMutex.head) {
    t->queueMutex.head = m->next;
    m->next = m->prev = nullptr;
    m->count = 0;
    __atomic_store_n(&m->thread, nullptr, __ATOMIC_SEQ_CST);
    WakeupQueue(&m->queue);
  }
  t->queueMutex.tail = nullptr;
}

void Park(OSThread* self) {
  Scheduler& s = Sched();
  ReleaseMutexes(self);
  self->host.hostRunning = false;
  pthread_cond_broadcast(&s.foreignCv);
  t_thread = nullptr;
  for (;;) CondWait(&s.parkCv);
}

void SwitchPoint(OSThread* self) {
  Scheduler& s = Sched();
  // Nothing has become ready or pending since the last full look: every OS call passes here, and
  // most find nothing to do.
  if (!s.NeedsAttention() && s.deferredCount == 0 && !s.irqHead && self->suspend <= 0 &&
      !self->host.cancelled)
    return;
  if (self->host.cancelled) {
    // Cancelled by another host thread while it ran: it stops at its first switch point.
    if (s.running == self) {
      s.running = nullptr;
      Dispatch(true);
    }
    Park(self);
  }
  for (;;) {
    if (!self->host.irqDisabled && s.raising.load() > 0) {
      CondWait(&s.raisedCv);
      continue;
    }
    if (!self->host.irqDisabled && s.deferredCount > 0) {
      s.running = nullptr;
      RunDeferred(self);
      WaitToken(self);
      continue;
    }
    if (self->suspend > 0) {
      // Suspended by another host thread while it ran: it stops here.
      self->state = OS_THREAD_STATE_WAITING;
      s.running = nullptr;
      Dispatch(true);
      WaitToken(self);
      continue;
    }
    if (s.irqHead && !self->host.irqDisabled) {
      s.running = nullptr;
      RunRequestsHere(self);
      WaitToken(self);
      continue;
    }
    if (s.schedulerDisabled == 0) {
      OSThread* best = BestReady();
      if (best && best->priority < self->priority) {
        RequeueReady(self);
        GiveToken(best);
        WaitToken(self);
        continue;
      }
    }
    break;
  }
  // With the scheduler off the ready threads were not looked at: the next switch point looks again.
  if (s.schedulerDisabled == 0) s.attention.store(false, std::memory_order_relaxed);
}

void LeaveCall(Caller caller, OSThread* self) {
  Scheduler& s = Sched();
  if (caller == Caller::kThread)
    SwitchPoint(self);
  else if (!s.running && !s.irqActive)
    Dispatch(true);
  Unlock();
}

void Block(OSThread* self) {
  Scheduler& s = Sched();
  if (self->host.foreign) {
    if (!s.running && !s.irqActive) Dispatch(true);
    while (self->host.blocked) CondWait(&s.foreignCv);
    return;
  }
  self->host.ready = false;
  self->state = OS_THREAD_STATE_WAITING;
  s.running = nullptr;
  if (s.deferredCount > 0)
    RunDeferred(nullptr);
  else if (s.irqHead)
    RunRequestsHere(nullptr);
  else
    Dispatch(true);
  // Another thread runs: the stand-ins hand what they left for this thread to their own threads.
  if (s.running && s.running != self) {
    if (const OSHostBlockedElsewhere notice = g_blockedElsewhere.load(std::memory_order_acquire)) {
      Unlock();
      notice();
      Lock();
    }
  }
  // Nothing can run: this host thread does the stand-ins' pending work itself while that lasts.
  while (!s.running && !s.irqActive && !s.irqHead && !self->host.cancelled) {
    const OSHostIdleWork work = g_idleWork.load(std::memory_order_acquire);
    if (!work) break;
    ++s.idleWorkers;
    Unlock();
    t_idleWork = true;
    const bool did = work();
    t_idleWork = false;
    Lock();
    // The clock held still for the work; now it may move on if nothing else can run.
    if (--s.idleWorkers == 0 && ManualClock() && AdvanceWhenIdle()) KickTimer();
    if (!did) break;
  }
  WaitToken(self);
}

void SetIdleWork(OSHostIdleWork work) { g_idleWork.store(work, std::memory_order_release); }

bool RunIdleWorkWhilePolling() {
  const OSHostIdleWork work = g_idleWork.load(std::memory_order_acquire);
  return work != nullptr && work();
}

void SetBlockedElsewhere(OSHostBlockedElsewhere notice) {
  g_blockedElsewhere.store(notice, std::memory_order_release);
}

void EnqueueWait(OSThreadQueue* queue, OSThread* t) {
  OSThreadHost& h = t->host;
  h.queue = queue;
  h.queueNext = nullptr;
  h.queuePrev = queue->tail;
  if (queue->tail)
    queue->tail->host.queueNext = t;
  else
    queue->head = t;
  queue->tail = t;
  h.blocked = true;
  h.ready = false;
  if (!h.foreign) t->state = OS_THREAD_STATE_WAITING;
}

void UnlinkWait(OSThread* t) {
  OSThreadHost& h = t->host;
  OSThreadQueue* queue = h.queue;
  if (!queue) return;
  if (h.queuePrev)
    h.queuePrev->host.queueNext = h.queueNext;
  else
    queue->head = h.queueNext;
  if (h.queueNext)
    h.queueNext->host.queuePrev = h.queuePrev;
  else
    queue->tail = h.queuePrev;
  h.queue = nullptr;
  h.queueNext = h.queuePrev = nullptr;
}

void WakeupQueue(OSThreadQueue* queue) {
  while (OSThread* t = queue->head) {
    UnlinkWait(t);
    t->host.blocked = false;
    MakeReady(t);
  }
}

void MakeReady(OSThread* t) {
  Scheduler& s = Sched();
  if (t->host.foreign) {
    pthread_cond_broadcast(&s.foreignCv);
    return;
  }
  if (!Runnable(t) || t == s.running || t == s.interrupted) return;
  if (!t->host.ready) RequeueReady(t);
  s.attention.store(true, std::memory_order_relaxed);
}

void Finish(OSThread* t, void* val) {
  Scheduler& s = Sched();
  OSThreadHost& h = t->host;
  t->val = val;
  UnlinkWait(t);
  h.blocked = h.sleeping = h.selfTimed = h.ready = false;
  // A thread that runs on its own host thread (ended by a host thread that runs no console thread)
  // takes and lets go of mutexes without the lock: it releases those it holds itself, as it parks.
  if (t != s.running || t == t_thread) ReleaseMutexes(t);
  if (h.allPrev)
    h.allPrev->host.allNext = h.allNext;
  else
    s.all = h.allNext;
  if (h.allNext) h.allNext->host.allPrev = h.allPrev;
  h.allNext = h.allPrev = nullptr;
  h.live = false;
  t->state = (t->attr & OS_THREAD_ATTR_DETACH) ? OS_THREAD_STATE_NONE : OS_THREAD_STATE_MORIBUND;
  WakeupQueue(&t->queueJoin);
  pthread_cond_broadcast(&s.foreignCv);
}

namespace {

// Runs a granted interrupt's handler outside the scheduler lock, then ends the interrupt under it.
void RunGranted(OSHostInterruptHandler handler, void* arg) {
  Unlock();
  ++t_interruptDepth;
  handler(arg);
  --t_interruptDepth;
  Lock();
  EndInterrupt();
}

// The raiser is the console thread that holds the token: it runs the interrupt itself, at once.
void RunHere(OSThread* self, OSHostInterruptHandler handler, void* arg) {
  Scheduler& s = Sched();
  s.running = nullptr;
  s.interrupted = self;
  s.irqActive = true;
  RunGranted(handler, arg);
  WaitToken(self);
}

// A request at the end of the queue, seen at the running thread's next switch point.
void Enqueue(IrqRequest* req) {
  Scheduler& s = Sched();
  if (s.irqTail)
    s.irqTail->next = req;
  else
    s.irqHead = req;
  s.irqTail = req;
  s.attention.store(true, std::memory_order_relaxed);
}

// False when the request is no longer queued (another host thread has taken it to run).
bool Unqueue(IrqRequest* req) {
  Scheduler& s = Sched();
  IrqRequest* prev = nullptr;
  for (IrqRequest* r = s.irqHead; r; prev = r, r = r->next) {
    if (r != req) continue;
    (prev ? prev->next : s.irqHead) = r->next;
    if (s.irqTail == r) s.irqTail = prev;
    return true;
  }
  return false;
}

}  // namespace

void RunAsInterrupt(OSHostInterruptHandler handler, void* arg) {
  if (t_interruptDepth > 0) {
    handler(arg);
    return;
  }
  Scheduler& s = Sched();
  OSThread* self = t_thread;
  if (!self) s.raising.fetch_add(1);
  Lock();
  // A thread given the token while its host thread did idle work has not resumed yet: what that work
  // raises comes ahead of it, whatever its mask, and is never held off past the work's end.
  if (self && s.running == self && self->host.irqDisabled && !t_idleWork) {
    Defer(handler, arg);
    Unlock();
    return;
  }
  if (self && s.running == self) {
    RunHere(self, handler, arg);
    Unlock();
    return;
  }
  // Idle work with the token free and nothing queued ahead: the request would be granted at once to
  // this host thread, so it runs here without being queued.
  if (t_idleWork && !t_endingOwnSleep && !s.running && !s.irqActive && !s.irqHead) {
    s.irqActive = true;
    RunGranted(handler, arg);
    Unlock();
    return;
  }
  IrqRequest req;
  req.handler = handler;
  req.arg = arg;
  // Idle work waits on its thread's own word, which also moves on when that thread is given the token.
  if (t_idleWork) req.wake = &self->host.wakeSeq;
  if (t_endingOwnSleep) req.sleeper = self;
  Enqueue(&req);
  if (!self) {
    s.raising.fetch_sub(1);
    pthread_cond_broadcast(&s.raisedCv);
  }
  if (!s.running && !s.irqActive) Dispatch(true);
  while (!req.granted && !req.done) {
    if (t_idleWork && s.running == self) {
      Unqueue(&req);
      RunHere(self, handler, arg);
      Unlock();
      return;
    }
    // A sleeper cancelled meanwhile stops here: its canceller, which may hold the token, waits for it.
    // The timer thread fires what was due. Once another host thread has taken the request, the
    // sleeper waits for it to be done, and is woken then.
    if (req.sleeper && self->host.cancelled && Unqueue(&req)) Park(self);
    WaitWord(req.wake, LoadWord(req.wake));
  }
  if (!req.done) RunGranted(handler, arg);
  Unlock();
}

bool RaiseTimerInterrupt() {
  Scheduler& s = Sched();
  IrqRequest& req = s.timerRequest;
  req = IrqRequest{};
  req.handler = &ProcessTimers;
  req.wake = &s.timerWord;
  req.detached = true;
  Enqueue(&req);
  if (!s.running && !s.irqActive) Dispatch(true);
  if (req.granted) {
    RunGranted(req.handler, req.arg);
    return true;
  }
  s.timerQueued = true;
  return false;
}

bool TimerInterruptQueued() {
  Scheduler& s = Sched();
  if (!s.timerQueued) return false;
  IrqRequest& req = s.timerRequest;
  if (!req.granted && !req.done) return true;
  s.timerQueued = false;
  if (req.granted) RunGranted(req.handler, req.arg);
  return false;
}

void Warn(const char* what) { OSReport("OS: %s\n", what); }

// The adopted thread's identity is set here, where the thread-local lives.
void SetConsoleThread(OSThread* t) { t_thread = t; }

}  // namespace os_sched

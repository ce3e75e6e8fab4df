// The scheduler's core, shared by the thread, mutex, interrupt, alarm and time files. Not for engine code.
//
// One lock guards every OS object. The run token is held by at most one of: a console thread
// (`running`) or an interrupt (`irqActive`, with the thread it interrupted in `interrupted`). A console
// thread gives the token on by choosing the next holder and waiting on its own wake word until it is
// given the token back. A wake word is a futex: the giver moves it on under the lock and wakes its
// waiter only once it has let the lock go, so the woken thread finds the lock free.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "platform/os/os_alarm.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_thread.h"
#include "platform/os/os_time.h"

namespace os_sched {

// An interrupt waiting for the run token; lives on the raising thread's stack.
struct IrqRequest {
  OSHostInterruptHandler handler = nullptr;
  void* arg = nullptr;
  IrqRequest* next = nullptr;
  bool granted = false;  // the raiser may run it now
  bool done = false;     // it ran on the host thread of the console thread that took it
  uint32_t wakeSeq = 0;
  uint32_t* wake = &wakeSeq;  // the word its raiser waits on
  // A console thread whose sleep has ended, raising the timers' interrupt: run by another host thread,
  // the handler makes it ready, and it is woken only when given the token (or when cancelled), not
  // also to learn that the handler ran. Null: the raiser is woken once it ran.
  OSThread* sleeper = nullptr;
  // The timer thread's: its raiser does not wait for it (see RaiseTimerInterrupt).
  bool detached = false;
};

struct Scheduler {
  Scheduler();

  pthread_mutex_t lock;
  pthread_cond_t foreignCv;  // waits of host threads that are not console threads; record reuse
  pthread_cond_t parkCv;     // never signalled: ended host threads park on it
  OSThread* all = nullptr;   // live console threads
  OSThread* running = nullptr;
  OSThread* interrupted = nullptr;
  bool irqActive = false;
  IrqRequest* irqHead = nullptr;
  IrqRequest* irqTail = nullptr;
  int32_t schedulerDisabled = 0;
  uint64_t seq = 0;
  OSAlarm* alarms = nullptr;
  bool timerStarted = false;
  // The timer thread waits on its word for the next deadline: until timerWaitUntil while timerWaiting
  // (the largest time for a wait without one). Its interrupt, when queued for the thread that holds the
  // token, is timerRequest; it is woken when that has run only if timerAwaitsDone.
  uint32_t timerWord = 0;
  bool timerWaiting = false;
  OSTime timerWaitUntil = 0;
  IrqRequest timerRequest;
  bool timerQueued = false;
  bool timerAwaitsDone = false;
  bool defaultAdopted = false;
  // Something may need the running thread's attention (a ready thread, a pending interrupt): lets
  // cheap calls such as OSGetTime skip the lock otherwise.
  std::atomic<bool> attention{false};
  // Host threads on their way to raising an interrupt. A running thread that spins on switch points
  // waits for them to queue (on raisedCv), so that its quick retaking of the lock cannot starve them.
  std::atomic<int32_t> raising{0};
  pthread_cond_t raisedCv;
  // Host threads doing the stand-ins' idle work: under virtual time the clock waits for them.
  int32_t idleWorkers = 0;

  // Interrupts raised by a console thread while its interrupts were disabled, run at its next switch
  // point with interrupts enabled, or as soon as it blocks. A ring that starts in place and grows on
  // the host heap: however many are held off, none runs while interrupts are disabled.
  struct Deferred {
    OSHostInterruptHandler handler;
    void* arg;
  };
  static constexpr int kDeferredInPlace = 64;
  Deferred deferredInPlace[kDeferredInPlace];
  Deferred* deferred = deferredInPlace;
  int deferredCapacity = kDeferredInPlace;
  int deferredHead = 0;
  int deferredCount = 0;

  bool NeedsAttention() const {
    return attention.load(std::memory_order_relaxed) || raising.load(std::memory_order_relaxed) > 0;
  }
};

// Made at the first OS call and never destroyed (host threads left blocked at process exit still wait on
// its conditions); read without a call on the paths that skip the lock.
extern Scheduler* g_scheduler;
Scheduler& MakeScheduler();
inline Scheduler& Sched() {
  Scheduler* s = __atomic_load_n(&g_scheduler, __ATOMIC_ACQUIRE);
  return s != nullptr ? *s : MakeScheduler();
}
inline void Lock() { pthread_mutex_lock(&Sched().lock); }
// Lets the lock go, then wakes the waiters whose wake words moved on meanwhile.
void Unlock();
// Under the lock: moves a wake word on; its waiter is woken at the caller's next Unlock or wait.
void PostWake(uint32_t* word);
// Under the lock: lets it go and waits until the word is no longer seen (or a spurious wake-up);
// returns with the lock held. Callers loop on their condition.
void WaitWord(uint32_t* word, uint32_t seen);
// The same with a deadline on the time base (real clock): returns by then at the latest.
void WaitWordUntil(uint32_t* word, uint32_t seen, OSTime deadline);
inline uint32_t LoadWord(uint32_t* word) { return __atomic_load_n(word, __ATOMIC_ACQUIRE); }
// Waits on one of the scheduler's condition variables, waking what is posted first.
void CondWait(pthread_cond_t* cv);
int CondTimedWait(pthread_cond_t* cv, const struct timespec* deadline);

// The console thread this host thread runs, and how deep it is in interrupt handlers.
extern constinit thread_local OSThread* t_thread;
extern constinit thread_local int t_interruptDepth;

enum class Caller { kThread, kInterrupt, kForeign };
inline Caller CallerKind() {
  if (t_interruptDepth > 0) return Caller::kInterrupt;
  return t_thread != nullptr ? Caller::kThread : Caller::kForeign;
}
// Whether the calling host thread is a console thread's (in an interrupt or not).
inline bool OnConsoleHostThread() { return t_thread != nullptr; }
// The console thread of the calling host thread, or null (also in an interrupt).
inline OSThread* ConsoleThread() { return t_interruptDepth > 0 ? nullptr : t_thread; }
// The calling console thread, out of any interrupt, when nothing waits for the scheduler's attention:
// an OS call it makes then has no switch point to pass and may skip the lock where the object allows.
inline OSThread* QuietConsoleThread() {
  OSThread* self = ConsoleThread();
  return self != nullptr && !Sched().NeedsAttention() ? self : nullptr;
}
// The caller's record: its console thread, or the record of a foreign host thread; null in an interrupt.
OSThread* Self(Caller caller);

// All of the following run under the lock.
bool Runnable(const OSThread* t);
// Lets pending interrupts and higher-priority ready threads run; self holds the token.
void SwitchPoint(OSThread* self);
// Ends an OS call: a switch point for console threads, else hands a free token to a ready thread.
void LeaveCall(Caller caller, OSThread* self);
// self has been made not runnable (blocked or suspended): gives the token on and waits until it runs
// again (a foreign record waits until it is no longer blocked).
void Block(OSThread* self);
void EnqueueWait(OSThreadQueue* queue, OSThread* t);
void UnlinkWait(OSThread* t);
void WakeupQueue(OSThreadQueue* queue);
// t may have become runnable: enters it among the ready threads.
void MakeReady(OSThread* t);
// The token is free: gives it to a pending interrupt (when allowed) or the best ready thread.
void Dispatch(bool allowInterrupts);
void WaitToken(OSThread* self);
[[noreturn]] void Park(OSThread* self);
// Ends t: releases its mutexes (one still running on its own host thread releases them as it parks),
// wakes its joiners, takes it out of the scheduler.
void Finish(OSThread* t, void* val);
// Lets go of every mutex t holds and wakes their waiters.
void ReleaseMutexes(OSThread* t);
bool Idle();

// Without the lock.
void SetIdleWork(OSHostIdleWork work);
// Under virtual time a console thread that polls (a status query in a loop) holds the clock still, so the
// work it waits for is not left to a blocked thread: the running thread does the idle work itself, without
// the lock. Returns whether it did some.
bool RunIdleWorkWhilePolling();
void SetBlockedElsewhere(OSHostBlockedElsewhere notice);
void RunAsInterrupt(OSHostInterruptHandler handler, void* arg);
void Warn(const char* what);
// Makes t the calling host thread's console thread.
void SetConsoleThread(OSThread* t);

// The timer thread's interrupt, ProcessTimers, under the lock (which it may let go meanwhile). Raised
// from the timer thread without waiting: run at once on it when the token is free (true), else queued
// for the thread that holds the token (false), the timer thread going back to its wait.
bool RaiseTimerInterrupt();
// Whether it is still queued; when the token came free with it first in line, it runs here first.
bool TimerInterruptQueued();

// Timers (os_alarm.cpp), under the lock.
// Something timed has changed: the timer thread looks again, unless it is to wake by `at` anyway.
constexpr OSTime kTimerAnyTime = INT64_MIN;
void KickTimer(OSTime at = kTimerAnyTime);
// The earliest end of a sleep (leaving out those whose own threads wait for it) or alarm.
bool EarliestDeadline(OSTime* deadline, bool sleepsOnly);
// Hands the sleeps that their own threads wait for to the timer (the clock becomes a manual one).
void TimeSleepsByTimer();
// The interrupt that ends due sleeps and fires due alarms; without the lock.
void ProcessTimers(void*);

// Clock (os_time.cpp); safe without the lock.
OSTime Now();
bool ManualClock();
// Manual clock set for the program's virtual time (OSHostUseVirtualTime).
bool VirtualClock();
bool AdvanceWhenIdle();
// Real clock: the host monotonic time, in the form pthread_cond_timedwait takes, of a tick count.
struct timespec HostDeadline(OSTime ticks);
// Manual clock: moves it to target, firing what falls due on the way (os_testing.h); without the lock.
void AdvanceManualClock(OSTime target);

}  // namespace os_sched

// Alarms and the timer: one host thread waits for the next alarm or the end of the next sleep and
// raises the interrupt that fires them. Under a manual clock, advancing the clock fires them instead.
#include "platform/os/os_alarm.h"

#include <pthread.h>

#include <limits>

#include "platform/os/os_scheduler.h"

using namespace os_sched;

namespace {

bool IsSet(const OSAlarm* alarm) {
  for (const OSAlarm* a = Sched().alarms; a; a = a->next)
    if (a == alarm) return true;
  return false;
}

void Insert(OSAlarm* alarm) {
  Scheduler& s = Sched();
  alarm->prev = nullptr;
  alarm->next = s.alarms;
  if (s.alarms) s.alarms->prev = alarm;
  s.alarms = alarm;
  KickTimer(alarm->fire);
}

void Remove(OSAlarm* alarm) {
  Scheduler& s = Sched();
  if (alarm->prev)
    alarm->prev->next = alarm->next;
  else
    s.alarms = alarm->next;
  if (alarm->next) alarm->next->prev = alarm->prev;
  alarm->next = alarm->prev = nullptr;
}

// The first start + k * period after now (start itself when it lies ahead).
OSTime NextPeriodic(const OSAlarm* alarm, OSTime now) {
  if (alarm->start > now) return alarm->start;
  return alarm->start + ((now - alarm->start) / alarm->period + 1) * alarm->period;
}

// The earliest deadline once the queued timers' interrupt has run, as far as can be told before: what
// is due now is taken by it, a periodic alarm coming back one period on. A handler that sets an earlier
// alarm wakes the timer thread (KickTimer).
bool DeadlineAfterQueuedRun(OSTime* deadline) {
  Scheduler& s = Sched();
  const OSTime now = Now();
  bool any = false;
  auto consider = [&](OSTime t) {
    if (!any || t < *deadline) *deadline = t;
    any = true;
  };
  for (OSThread* t = s.all; t; t = t->host.allNext)
    if (t->host.sleeping && !t->host.selfTimed && t->host.wakeTime > now) consider(t->host.wakeTime);
  for (OSAlarm* a = s.alarms; a; a = a->next) {
    if (a->fire > now)
      consider(a->fire);
    else if (a->period > 0)
      consider(NextPeriodic(a, now));
  }
  return any;
}

// Under the lock: waits on the timer's word, seen before the caller looked at what is timed, until
// `until` (none: OSTime's largest).
void TimerWait(uint32_t seen, OSTime until) {
  Scheduler& s = Sched();
  s.timerWaiting = true;
  s.timerWaitUntil = until;
  if (until == std::numeric_limits<OSTime>::max())
    WaitWord(&s.timerWord, seen);
  else
    WaitWordUntil(&s.timerWord, seen, until);
  s.timerWaiting = false;
}

void* TimerMain(void*) {
  pthread_setname_np(pthread_self(), "os-timer");
  Scheduler& s = Sched();
  constexpr OSTime kNever = std::numeric_limits<OSTime>::max();
  bool waitedPastQueued = false;
  Lock();
  for (;;) {
    // Everything below that lets the lock go starts the loop again, with the word read anew.
    const uint32_t seen = LoadWord(&s.timerWord);
    OSTime due = 0;
    if (s.timerQueued) {
      if (!TimerInterruptQueued()) {
        waitedPastQueued = false;
        continue;
      }
      // The thread that holds the token runs it at its next switch point: the timer thread waits for
      // what comes after, which it mostly has by then. Still queued then (interrupts held off long), it
      // waits for it to have run: nothing can fire before. So it does under the manual clock, which
      // may have been set meanwhile.
      if (!ManualClock() && !waitedPastQueued && DeadlineAfterQueuedRun(&due) && due > Now()) {
        waitedPastQueued = true;
        TimerWait(seen, due);
      } else {
        s.timerAwaitsDone = true;
        TimerWait(seen, kNever);
        s.timerAwaitsDone = false;
      }
      continue;
    }
    waitedPastQueued = false;
    if (ManualClock()) {
      // Idle on a test's manual clock: only the end of a sleep moves the clock (alarms due on the way
      // fire), so a periodic alarm alone never races it ahead. Under the program's virtual time the
      // alarms are what drives it (the retrace, the audio frames): the next of them moves it too.
      if (!AdvanceWhenIdle() || !Idle() || !EarliestDeadline(&due, !VirtualClock())) {
        TimerWait(seen, kNever);
        continue;
      }
      Unlock();
      AdvanceManualClock(due);
      Lock();
      continue;
    }
    if (!EarliestDeadline(&due, false)) {
      TimerWait(seen, kNever);
      continue;
    }
    if (due > Now()) {
      TimerWait(seen, due);
      continue;
    }
    RaiseTimerInterrupt();
  }
}

}  // namespace

namespace os_sched {

void KickTimer(OSTime at) {
  Scheduler& s = Sched();
  if (!s.timerStarted) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t handle;
    s.timerStarted = pthread_create(&handle, &attr, &TimerMain, nullptr) == 0;
    pthread_attr_destroy(&attr);
  }
  // A wait that ends by then looks again at its end. Under the manual clock the timer thread waits
  // for any change.
  if (s.timerWaiting && at != kTimerAnyTime && at >= s.timerWaitUntil && !ManualClock()) return;
  PostWake(&s.timerWord);
}

bool EarliestDeadline(OSTime* deadline, bool sleepsOnly) {
  Scheduler& s = Sched();
  bool any = false;
  for (OSThread* t = s.all; t; t = t->host.allNext) {
    if (t->host.sleeping && !t->host.selfTimed && (!any || t->host.wakeTime < *deadline)) {
      *deadline = t->host.wakeTime;
      any = true;
    }
  }
  for (OSAlarm* a = s.alarms; a && !sleepsOnly; a = a->next) {
    if (!any || a->fire < *deadline) {
      *deadline = a->fire;
      any = true;
    }
  }
  return any;
}

void TimeSleepsByTimer() {
  for (OSThread* t = Sched().all; t; t = t->host.allNext) {
    if (!t->host.selfTimed) continue;
    t->host.selfTimed = false;
    PostWake(&t->host.wakeSeq);
  }
  KickTimer();
}

void ProcessTimers(void*) {
  Scheduler& s = Sched();
  Lock();
  OSTime now = Now();
  for (OSThread* t = s.all; t; t = t->host.allNext) {
    if (t->host.sleeping && t->host.wakeTime <= now) {
      t->host.sleeping = t->host.selfTimed = false;
      t->host.blocked = false;
      MakeReady(t);
    }
  }
  for (;;) {
    OSAlarm* due = nullptr;
    for (OSAlarm* a = s.alarms; a; a = a->next)
      if (a->fire <= now && (!due || a->fire < due->fire)) due = a;
    if (!due) break;
    Remove(due);
    OSAlarmHandler handler = due->handler;
    if (due->period > 0) {
      due->fire = NextPeriodic(due, now);
      Insert(due);
    } else {
      due->handler = nullptr;
    }
    Unlock();
    OSContext context;
    handler(due, &context);
    Lock();
    now = Now();
  }
  Unlock();
}

}  // namespace os_sched

void OSCreateAlarm(OSAlarm* alarm) {
  Lock();
  if (IsSet(alarm)) Remove(alarm);
  *alarm = OSAlarm{};
  Unlock();
}

void OSSetAlarm(OSAlarm* alarm, OSTime tick, OSAlarmHandler handler) {
  if (!alarm || !handler) return;
  Caller caller = CallerKind();
  Lock();
  if (IsSet(alarm)) Remove(alarm);
  alarm->handler = handler;
  alarm->period = 0;
  alarm->start = 0;
  // At least one tick ahead, so a handler that sets its alarm again cannot fire it forever at one time.
  alarm->fire = Now() + (tick > 0 ? tick : 1);
  Insert(alarm);
  LeaveCall(caller, Self(caller));
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler) {
  if (!alarm || !handler || period <= 0) return;
  Caller caller = CallerKind();
  Lock();
  if (IsSet(alarm)) Remove(alarm);
  alarm->handler = handler;
  alarm->period = period;
  alarm->start = start;
  alarm->fire = NextPeriodic(alarm, Now());
  Insert(alarm);
  LeaveCall(caller, Self(caller));
}

void OSCancelAlarm(OSAlarm* alarm) {
  if (!alarm) return;
  Caller caller = CallerKind();
  Lock();
  if (IsSet(alarm)) Remove(alarm);
  alarm->handler = nullptr;
  LeaveCall(caller, Self(caller));
}

void OSSetAlarmTag(OSAlarm* alarm, uint32_t tag) {
  Lock();
  alarm->tag = tag;
  Unlock();
}

void OSCancelAlarms(uint32_t tag) {
  if (tag == 0) return;
  Caller caller = CallerKind();
  Lock();
  OSAlarm* a = Sched().alarms;
  while (a) {
    OSAlarm* next = a->next;
    if (a->tag == tag) {
      Remove(a);
      a->handler = nullptr;
    }
    a = next;
  }
  LeaveCall(caller, Self(caller));
}

void OSSetAlarmUserData(OSAlarm* alarm, void* data) {
  Lock();
  alarm->userData = data;
  Unlock();
}

void* OSGetAlarmUserData(const OSAlarm* alarm) {
  Lock();
  void* data = alarm->userData;
  Unlock();
  return data;
}

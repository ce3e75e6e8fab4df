// Alarms and sleeps, driven by the manual clock and the real one.
#include "platform/os/os_alarm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/os/os_interrupt.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_thread.h"
#include "platform/os/os_time.h"
#include "tests/platform/os/os_test_support.h"

namespace {

using AlarmTest = OSSchedulerTest;

constexpr OSTime kHour = OSSecondsToTicks(3600);

std::vector<OSTime>* g_fired = nullptr;
void RecordFire(OSAlarm*, OSContext*) { g_fired->push_back(OSGetTime()); }

struct Sleep {
  OSTime ticks;
  OSTime wokeAt = -1;
};

void* SleepFor(void* arg) {
  Sleep* s = static_cast<Sleep*>(arg);
  OSSleepTicks(s->ticks);
  s->wokeAt = OSGetTime();
  return nullptr;
}

TEST_F(AlarmTest, ManualClockDrivesSleepsAndAlarmsWithoutRealWaiting) {
  const OSTime t0 = OSSecondsToTicks(1000);
  OSHostUseManualClock(t0);
  EXPECT_EQ(OSGetTime(), t0);
  std::vector<OSTime> once, periodic;
  OSAlarm a, p;
  OSCreateAlarm(&a);
  OSCreateAlarm(&p);
  g_fired = &once;
  OSSetAlarm(&a, 5 * kHour, RecordFire);
  OSSetPeriodicAlarm(&p, t0, 3 * kHour, [](OSAlarm* alarm, OSContext*) {
    static_cast<std::vector<OSTime>*>(OSGetAlarmUserData(alarm))->push_back(OSGetTime());
  });
  OSSetAlarmUserData(&p, &periodic);
  Sleep s{10 * kHour};
  OSThread t;
  ASSERT_TRUE(Create(&t, SleepFor, &s, 10));
  OSResumeThread(&t);

  OSHostAdvanceClock(4 * kHour);
  EXPECT_EQ(OSGetTime(), t0 + 4 * kHour);
  EXPECT_TRUE(once.empty());
  EXPECT_EQ(periodic, (std::vector<OSTime>{t0 + 3 * kHour}));
  EXPECT_EQ(s.wokeAt, -1);

  OSHostAdvanceClock(6 * kHour);                           // to t0 + 10 h
  EXPECT_EQ(once, (std::vector<OSTime>{t0 + 5 * kHour}));  // each fired at its own time
  EXPECT_EQ(periodic, (std::vector<OSTime>{t0 + 3 * kHour, t0 + 6 * kHour, t0 + 9 * kHour}));
  EXPECT_EQ(s.wokeAt, t0 + 10 * kHour);  // of higher priority: ran before the advance returned

  OSCancelAlarm(&p);
  OSHostAdvanceClock(10 * kHour);
  EXPECT_EQ(periodic.size(), 3u);
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
  g_fired = nullptr;
}

TEST_F(AlarmTest, VirtualTimeEndsTheTestThreadsOwnSleepAtOnce) {
  const OSTime t0 = OSSecondsToTicks(50);
  OSHostUseManualClock(t0, true);
  std::vector<OSTime> fired;
  g_fired = &fired;
  OSAlarm a;
  OSCreateAlarm(&a);
  OSSetAlarm(&a, kHour, RecordFire);
  OSSleepTicks(2 * kHour);
  EXPECT_EQ(OSGetTime(), t0 + 2 * kHour);
  EXPECT_EQ(fired, (std::vector<OSTime>{t0 + kHour}));
  g_fired = nullptr;

  // A join that waits for a sleeping thread ends as soon as every thread is blocked.
  Sleep s{3 * kHour};
  OSThread t;
  ASSERT_TRUE(Create(&t, SleepFor, &s, 20));
  OSResumeThread(&t);
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
  EXPECT_EQ(s.wokeAt, t0 + 5 * kHour);
}

// The program's virtual time: with every thread blocked the clock goes to the next alarm (not only to the
// end of a sleep), but never while idle work is being done; a thread that polls does the idle work itself.
OSThreadQueue g_virtualQueue;
std::vector<OSTime>* g_idleTimes = nullptr;
int g_idleCalls = 0;
bool CountedIdleWork() {
  if (g_idleCalls >= 2) return false;
  ++g_idleCalls;
  g_idleTimes->push_back(OSGetTime());
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // time for the timer thread to move the clock
  g_idleTimes->push_back(OSGetTime());
  return true;
}

TEST_F(AlarmTest, VirtualTimeMovesToTheNextAlarmAndHoldsStillForIdleWork) {
  const OSTime t0 = OSSecondsToTicks(70);
  OSHostUseVirtualTime(t0);
  EXPECT_TRUE(OSHostVirtualTime());
  OSInitThreadQueue(&g_virtualQueue);
  std::vector<OSTime> idle;
  g_idleTimes = &idle;
  g_idleCalls = 0;
  OSHostSetIdleWork(&CountedIdleWork);
  OSAlarm a;
  OSCreateAlarm(&a);
  OSSetAlarm(&a, kHour, [](OSAlarm*, OSContext*) { OSWakeupThread(&g_virtualQueue); });
  const bool level = OSDisableInterrupts();
  OSSleepThread(&g_virtualQueue);
  OSRestoreInterrupts(level);
  EXPECT_EQ(OSGetTime(), t0 + kHour);
  EXPECT_EQ(idle, (std::vector<OSTime>{t0, t0, t0, t0}));

  // Polling with nothing else to run does the idle work on the poller's own thread, the clock still.
  idle.clear();
  g_idleCalls = 1;
  OSHostSwitchPoint();
  EXPECT_EQ(idle, (std::vector<OSTime>{t0 + kHour, t0 + kHour}));
  OSHostSetIdleWork(nullptr);
  g_idleTimes = nullptr;
  OSHostUseRealClock();
  EXPECT_FALSE(OSHostVirtualTime());
}

TEST_F(AlarmTest, AHostThreadSleepsOnTheManualClockUntilItIsAdvanced) {
  OSHostUseManualClock(0);
  std::atomic<bool> woke{false};
  std::thread host([&] {
    OSSleepTicks(kHour);
    woke = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(woke);  // the manual clock stands still
  // The sleep began at some manual time not later than now; each advance passes a whole sleep.
  EXPECT_TRUE(Eventually([&] {
    OSHostAdvanceClock(kHour);
    return woke.load();
  }));
  host.join();
}

TEST_F(AlarmTest, CancelledAndRetaggedAlarmsDoNotFire) {
  OSHostUseManualClock(0);
  std::vector<OSTime> fired;
  g_fired = &fired;
  OSAlarm a, b, c;
  for (OSAlarm* x : {&a, &b, &c}) OSCreateAlarm(x);
  OSSetAlarmTag(&a, 7);
  OSSetAlarmTag(&b, 7);
  OSSetAlarm(&a, 10, RecordFire);
  OSSetPeriodicAlarm(&b, 0, 10, RecordFire);
  OSSetAlarm(&c, 30, RecordFire);
  OSSetAlarm(&c, 20, RecordFire);  // setting again moves it
  OSCancelAlarms(7);
  OSCancelAlarm(&a);  // not set any more: nothing happens
  OSHostAdvanceClock(100);
  EXPECT_EQ(fired, (std::vector<OSTime>{20}));
  g_fired = nullptr;
}

// Sets its alarm again for now, up to ten firings.
void RearmForNow(OSAlarm* alarm, OSContext*) {
  g_fired->push_back(OSGetTime());
  if (g_fired->size() < 10) OSSetAlarm(alarm, 0, RearmForNow);
}

TEST_F(AlarmTest, AnAlarmFiresAtLeastOneTickAfterItIsSet) {
  OSHostUseManualClock(100);
  std::vector<OSTime> fired;
  g_fired = &fired;
  OSAlarm a;
  OSCreateAlarm(&a);
  // Set for now, again and again from its handler: once a tick, never twice at one time.
  OSSetAlarm(&a, 0, RearmForNow);
  OSHostAdvanceClock(1);
  OSHostAdvanceClock(1);
  EXPECT_EQ(fired, (std::vector<OSTime>{101, 102}));
  OSCancelAlarm(&a);
  // Set for the past: at the next tick.
  fired.clear();
  OSSetAlarm(&a, -50, RecordFire);
  OSHostAdvanceClock(0);
  EXPECT_TRUE(fired.empty());
  OSHostAdvanceClock(1);
  EXPECT_EQ(fired, (std::vector<OSTime>{103}));
  g_fired = nullptr;
}

TEST_F(AlarmTest, RealClockSleepsAndAlarmsEnd) {
  std::atomic<int> fired{0};
  OSAlarm a;
  OSCreateAlarm(&a);
  OSSetAlarmUserData(&a, &fired);
  OSSetAlarm(&a, OSMillisecondsToTicks(1), [](OSAlarm* alarm, OSContext*) {
    (*static_cast<std::atomic<int>*>(OSGetAlarmUserData(alarm)))++;
  });
  OSTime before = OSGetTime();
  OSSleepTicks(OSMillisecondsToTicks(3));
  EXPECT_GE(OSGetTime() - before, OSMillisecondsToTicks(3));
  EXPECT_EQ(fired, 1);
}

// The end of a real-clock sleep reaches a thread that holds the core: the sleeper, of higher priority,
// runs at the runner's next OS call, never before its sleep has ended. A loaded host may stop the runner
// past the sleep's end before it looks: that the sleeper has not woken is asserted only when it looked
// in time.
TEST_F(AlarmTest, ARealClockSleepEndsWhileAnotherThreadRuns) {
  OSThread t;
  const OSTime sleep = OSMillisecondsToTicks(100);
  Sleep s{sleep};
  ASSERT_TRUE(Create(&t, SleepFor, &s, 10));
  const OSTime resumed = OSGetTime();
  OSResumeThread(&t);
  const OSTime wokeOnResume = s.wokeAt;
  if (OSGetTime() < resumed + sleep) {
    EXPECT_EQ(wokeOnResume, -1);
  }
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (s.wokeAt < 0 && std::chrono::steady_clock::now() < limit) OSGetTime();
  EXPECT_GE(s.wokeAt, resumed + sleep);
  OSJoinThread(&t, nullptr);
}

// A sleep that ends while the runner holds interrupts off ends through the timers' interrupt, which
// waits for the runner: the sleeper, of higher priority, goes on when the runner lets interrupts in,
// and after the alarm that fell due meanwhile. Cancelled in that state by the runner, it stops.
TEST_F(AlarmTest, ASleepEndingWhileInterruptsAreHeldOffGoesOnAfterTheAlarmsDue) {
  static std::atomic<int> fired{0};
  struct Sleeper {
    Sleep sleep;
    int firedSeen = -1;
  };
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "let go on");
    fired = 0;
    OSAlarm a;
    OSCreateAlarm(&a);
    if (!cancel) OSSetAlarm(&a, OSMillisecondsToTicks(30), [](OSAlarm*, OSContext*) { fired++; });
    OSThread t;
    Sleeper sleeper{{OSMillisecondsToTicks(20)}};
    ASSERT_TRUE(Create(
        &t,
        [](void* arg) -> void* {
          Sleeper* s = static_cast<Sleeper*>(arg);
          SleepFor(&s->sleep);
          s->firedSeen = fired;
          return nullptr;
        },
        &sleeper, 10));
    const bool level = OSDisableInterrupts();
    OSResumeThread(&t);
    const OSTime start = OSGetTime();
    while (OSGetTime() - start < OSMillisecondsToTicks(cancel ? 20 : 40)) {
    }
    ASSERT_TRUE(Eventually([] { return OSHostInterruptPending(); }));
    EXPECT_EQ(sleeper.sleep.wokeAt, -1);
    if (cancel) {
      OSCancelThread(&t);
      EXPECT_TRUE(OSIsThreadTerminated(&t));
      OSRestoreInterrupts(level);
      EXPECT_EQ(sleeper.sleep.wokeAt, -1);
      continue;
    }
    OSRestoreInterrupts(level);
    EXPECT_GE(sleeper.sleep.wokeAt, start + OSMillisecondsToTicks(20));
    EXPECT_EQ(sleeper.firedSeen, 1);
    OSJoinThread(&t, nullptr);
  }
}

// Real-clock alarms fire at the switch points of a thread that keeps the token: a periodic one on its
// schedule (never early, nor stalled), a one-shot one set by its handler; held off while interrupts
// are, the periodic one fires once when they are let in, then keeps its schedule.
TEST_F(AlarmTest, RealClockAlarmsFireWhileAThreadKeepsTheToken) {
  static std::vector<OSTime> times;
  static std::atomic<int> periodic{0}, oneShot{0};
  static OSAlarm once;
  times.clear();
  times.reserve(4096);
  periodic = oneShot = 0;
  const OSTime period = OSMillisecondsToTicks(2);
  auto spinUntil = [](auto done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < limit) OSGetTime();
    return done();
  };
  OSAlarm a;
  OSCreateAlarm(&a);
  OSCreateAlarm(&once);
  const OSTime start = OSGetTime();
  OSSetPeriodicAlarm(&a, start, period, [](OSAlarm*, OSContext*) {
    times.push_back(OSGetTime());
    if (++periodic == 3) OSSetAlarm(&once, OSMillisecondsToTicks(1), [](OSAlarm*, OSContext*) { oneShot++; });
  });
  EXPECT_TRUE(spinUntil([] { return periodic >= 10 && oneShot == 1; }));
  for (size_t k = 0; k < times.size(); ++k)
    EXPECT_GE(times[k], start + static_cast<OSTime>(k + 1) * period) << k;

  const bool level = OSDisableInterrupts();
  const int before = periodic;
  const OSTime off = OSGetTime();
  while (OSGetTime() - off < 5 * period) {
  }
  ASSERT_TRUE(Eventually([] { return OSHostInterruptPending(); }));
  EXPECT_EQ(periodic, before);
  // The periods missed while held off fire once when interrupts are let in; the next firing keeps the
  // schedule, at the first period's end after that. A loaded host may reach it before the count is
  // read, so exactly one is asserted only when the read came before it.
  const OSTime letIn = OSGetTime();
  const OSTime nextOnSchedule = start + ((letIn - start) / period + 1) * period;
  OSRestoreInterrupts(level);
  const int justAfter = periodic;
  const bool inTime = OSGetTime() < nextOnSchedule;
  EXPECT_GE(justAfter, before + 1);
  if (inTime) {
    EXPECT_EQ(justAfter, before + 1);
  }
  EXPECT_TRUE(spinUntil([before] { return periodic >= before + 4; }));
  OSCancelAlarm(&a);
  EXPECT_EQ(oneShot, 1);

  // One-shot alarms only (no handler sets another): two fall due while interrupts are held off past
  // both, and fire when they are let in; the third, set before, still fires at its time after.
  static std::atomic<int> fired{0};
  fired = 0;
  OSAlarm b[3];
  const OSAlarmHandler count = [](OSAlarm*, OSContext*) { fired++; };
  const bool held = OSDisableInterrupts();
  const OSTime setAt = OSGetTime();
  for (int i = 0; i < 3; ++i) {
    OSCreateAlarm(&b[i]);
    OSSetAlarm(&b[i], OSMillisecondsToTicks(i < 2 ? 5 * (i + 1) : 60), count);
  }
  const OSTime from = OSGetTime();
  while (OSGetTime() - from < OSMillisecondsToTicks(20)) {
  }
  ASSERT_TRUE(Eventually([] { return OSHostInterruptPending(); }));
  OSRestoreInterrupts(held);
  // The third is due 60 ms after it was set: a loaded host may let in interrupts only after that.
  const int firedOnLetIn = fired;
  if (OSGetTime() < setAt + OSMillisecondsToTicks(60)) {
    EXPECT_EQ(firedOnLetIn, 2);
  }
  EXPECT_GE(firedOnLetIn, 2);
  EXPECT_TRUE(spinUntil([] { return fired == 3; }));
}

// The timers' interrupt queued for a thread that holds interrupts off runs even when the clock has gone
// manual meanwhile and the token comes free with it first in line (that thread ends).
TEST_F(AlarmTest, AQueuedTimerInterruptRunsAfterASwitchToTheManualClock) {
  static std::atomic<int> fired{0};
  fired = 0;
  OSAlarm a;
  OSCreateAlarm(&a);
  OSSetAlarm(&a, OSMillisecondsToTicks(1), [](OSAlarm*, OSContext*) { fired++; });
  OSThread t;
  ASSERT_TRUE(Create(
      &t,
      [](void*) -> void* {
        OSDisableInterrupts();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!OSHostInterruptPending() && std::chrono::steady_clock::now() < limit)
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        OSHostUseManualClock(OSGetTime());
        return nullptr;  // ends with interrupts held off: the token comes free with the interrupt queued
      },
      nullptr, 10));
  OSResumeThread(&t);
  EXPECT_EQ(fired, 1);
  OSJoinThread(&t, nullptr);
}

// A sleep begun on the real clock goes over to the manual one when the test switches: it ends only as
// the clock is advanced past it. The sleep is long so that a loaded host cannot end it on the real clock
// before the switch.
TEST_F(AlarmTest, ASleepBegunOnTheRealClockFollowsASwitchToTheManualOne) {
  OSThread t;
  Sleep s{OSMillisecondsToTicks(60000)};
  ASSERT_TRUE(Create(&t, SleepFor, &s, 10));
  OSResumeThread(&t);
  const OSTime begun = OSGetTime();
  OSHostUseManualClock(begun);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  OSGetTime();
  EXPECT_EQ(s.wokeAt, -1);
  OSHostAdvanceClock(OSMillisecondsToTicks(60001));
  EXPECT_GE(s.wokeAt, begun);
  OSJoinThread(&t, nullptr);
}

}  // namespace

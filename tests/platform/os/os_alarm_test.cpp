// Time base, alarms and the interrupt level, driven by the manual clock.
#include "platform/os/os_alarm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/os/os_interrupt.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_mutex.h"
#include "platform/os/os_time.h"
#include "tests/platform/os/os_test_support.h"

namespace {

using AlarmTest = OSSchedulerTest;

constexpr OSTime kHour = OSSecondsToTicks(3600);

TEST(TimeTest, ConversionsFollowTheConsoleTimeBase) {
  struct Case {
    OSTime value;
    OSTime ticks;
    OSTime (*to)(OSTime);
    OSTime (*from)(OSTime);
  } cases[] = {
      {2, 121500000, OSSecondsToTicks, OSTicksToSeconds},
      {16, 972000, OSMillisecondsToTicks, OSTicksToMilliseconds},
      {1000, 60750, OSMicrosecondsToTicks, OSTicksToMicroseconds},
      {6666667, 405000, OSNanosecondsToTicks, OSTicksToNanoseconds},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.to(c.value), c.ticks) << c.value;
    EXPECT_LE(c.from(c.ticks) - c.value, 0) << c.value;  // never rounds up
  }
  EXPECT_EQ(OSTicksToMilliseconds(60749), 0);  // truncates
  EXPECT_EQ(OSTicksToNanoseconds(405000), 6666666);
  EXPECT_EQ(OS_TIMER_CLOCK, 60750000u);
  EXPECT_EQ(OSDiffTick(5, 0xFFFFFFFBu), 10);  // across the wrap
}

TEST_F(AlarmTest, RealClockCountsFrom2000AndNeverGoesBack) {
  OSTime t0 = OSGetTime();
  int64_t unixSeconds = OSTicksToSeconds(t0) + 946684800;
  EXPECT_NEAR(static_cast<double>(unixSeconds), static_cast<double>(std::time(nullptr)), 5.0);
  for (int i = 0; i < 1000; ++i) {
    OSTime t1 = OSGetTime();
    EXPECT_GE(t1, t0);
    t0 = t1;
  }
}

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

struct Flag {
  std::atomic<int> runs{0};
  OSThread* interrupted = nullptr;
};

void MarkRun(void* arg) {
  Flag* f = static_cast<Flag*>(arg);
  f->interrupted = OSGetCurrentThread();
  EXPECT_TRUE(OSHostInInterrupt());
  f->runs++;
}

TEST_F(AlarmTest, AlarmIsHeldOffWhileInterruptsAreDisabled) {
  OSHostUseManualClock(0);
  static Flag flag;
  flag.runs = 0;
  OSAlarm a;
  OSCreateAlarm(&a);
  OSSetAlarmUserData(&a, &flag);
  OSSetAlarm(&a, 100, [](OSAlarm* alarm, OSContext*) { MarkRun(OSGetAlarmUserData(alarm)); });

  bool level = OSDisableInterrupts();
  EXPECT_TRUE(level);
  std::thread service([] { OSHostAdvanceClock(200); });  // the alarm's interrupt, from a host thread
  ASSERT_TRUE(Eventually([] { return OSHostInterruptPending(); }));
  for (int i = 0; i < 50; ++i) OSGetTime();  // switch points: still held off
  OSYieldThread();
  EXPECT_EQ(flag.runs, 0);
  EXPECT_FALSE(OSDisableInterrupts());  // nested
  OSRestoreInterrupts(false);
  EXPECT_EQ(flag.runs, 0);
  EXPECT_FALSE(OSRestoreInterrupts(level));
  EXPECT_EQ(flag.runs, 1);  // ran at the restore
  EXPECT_EQ(flag.interrupted, OSGetCurrentThread());
  service.join();
}

void* DisableAndSleep(void* arg) {
  OSThreadQueue* queue = static_cast<OSThreadQueue*>(arg);
  bool level = OSDisableInterrupts();
  OSSleepThread(queue);  // interrupts run while this thread sleeps
  bool stillDisabled = !OSRestoreInterrupts(level);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(stillDisabled));
}

TEST_F(AlarmTest, AThreadSleepingWithInterruptsDisabledIsWokenByAnInterrupt) {
  static OSThreadQueue queue;
  OSInitThreadQueue(&queue);
  OSThread t;
  ASSERT_TRUE(Create(&t, DisableAndSleep, &queue, 10));
  OSResumeThread(&t);
  std::thread service([] { OSHostRaiseInterrupt([](void*) { OSWakeupThread(&queue); }, nullptr); });
  void* val = nullptr;
  EXPECT_TRUE(OSJoinThread(&t, &val));         // every console thread blocks: the interrupt runs at once
  EXPECT_EQ(val, reinterpret_cast<void*>(1));  // its own mask came back with it
  service.join();
}

struct Wake {
  OSSemaphore sem;
  std::atomic<bool> ran{false};
};

void* WaitSem(void* arg) {
  Wake* w = static_cast<Wake*>(arg);
  OSWaitSemaphore(&w->sem);
  w->ran = true;
  return nullptr;
}

TEST_F(AlarmTest, AnInterruptThatWakesAHigherThreadPreemptsTheInterruptedOne) {
  Wake w;
  OSInitSemaphore(&w.sem, 0);
  OSThread t;
  ASSERT_TRUE(Create(&t, WaitSem, &w, 8));
  OSResumeThread(&t);
  std::atomic<bool> raised{false};
  std::thread service([&] {
    OSHostRaiseInterrupt([](void* arg) { OSSignalSemaphore(&static_cast<Wake*>(arg)->sem); }, &w);
    raised = true;
  });
  ASSERT_TRUE(Eventually([] { return OSHostInterruptPending(); }));
  EXPECT_FALSE(w.ran);
  OSHostSwitchPoint();  // the interrupt runs here, then the woken thread ahead of main
  EXPECT_TRUE(w.ran);
  service.join();
  EXPECT_TRUE(raised);
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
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

}  // namespace

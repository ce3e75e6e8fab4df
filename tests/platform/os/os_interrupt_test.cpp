// The interrupt level: masking, delivery from service threads, and what runs after an interrupt.
#include "platform/os/os_interrupt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/os/os_alarm.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_mutex.h"
#include "tests/platform/os/os_test_support.h"

namespace {

using InterruptTest = OSSchedulerTest;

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

TEST_F(InterruptTest, AlarmIsHeldOffWhileInterruptsAreDisabled) {
  for (bool fromHostThread : {true, false}) {
    SCOPED_TRACE(fromHostThread ? "advanced by a host thread" : "advanced by the thread itself");
    OSHostUseManualClock(0);
    static Flag flag;
    flag.runs = 0;
    flag.interrupted = nullptr;
    OSAlarm a;
    OSCreateAlarm(&a);
    OSSetAlarmUserData(&a, &flag);
    OSSetAlarm(&a, 100, [](OSAlarm* alarm, OSContext*) { MarkRun(OSGetAlarmUserData(alarm)); });

    bool level = OSDisableInterrupts();
    EXPECT_TRUE(level);
    std::thread service;
    if (fromHostThread) {
      service = std::thread([] { OSHostAdvanceClock(200); });  // the alarm's interrupt, from a host thread
      ASSERT_TRUE(Eventually([] { return OSHostInterruptPending(); }));
    } else {
      OSHostAdvanceClock(200);
      EXPECT_EQ(OSGetTime(), 200);
    }
    for (int i = 0; i < 50; ++i) OSGetTime();  // switch points: still held off
    OSYieldThread();
    EXPECT_EQ(flag.runs, 0);
    EXPECT_FALSE(OSDisableInterrupts());  // nested
    OSRestoreInterrupts(false);
    EXPECT_EQ(flag.runs, 0);
    EXPECT_FALSE(OSRestoreInterrupts(level));
    EXPECT_EQ(flag.runs, 1);  // ran at the restore
    EXPECT_EQ(flag.interrupted, OSGetCurrentThread());
    if (service.joinable()) service.join();
  }
}

TEST_F(InterruptTest, AnInterruptHeldOffByTheRaisingThreadRunsWhenItBlocks) {
  static OSThreadQueue queue;
  OSInitThreadQueue(&queue);
  static std::atomic<int> runs;
  runs = 0;
  bool level = OSDisableInterrupts();
  // A completion delivered at once by the thread that asked for it, as a stand-in may do.
  OSHostRaiseInterrupt(
      [](void*) {
        runs++;
        OSWakeupThread(&queue);
      },
      nullptr);
  EXPECT_EQ(runs, 0);
  OSSleepThread(&queue);  // the interrupt runs as the thread blocks, and wakes it
  EXPECT_EQ(runs, 1);
  OSRestoreInterrupts(level);
  EXPECT_EQ(runs, 1);
}

TEST_F(InterruptTest, ManyInterruptsRaisedWhileDisabledAllWaitAndRunInOrder) {
  // Far more than any fixed queue would hold: none may run before the restore.
  constexpr int kRaised = 300;
  static int order[kRaised];
  static std::atomic<int> runs;
  runs = 0;
  bool level = OSDisableInterrupts();
  for (intptr_t i = 0; i < kRaised; ++i) {
    OSHostRaiseInterrupt(
        [](void* arg) {
          EXPECT_TRUE(OSHostInInterrupt());
          order[runs++] = static_cast<int>(reinterpret_cast<intptr_t>(arg));
        },
        reinterpret_cast<void*>(i));
    ASSERT_EQ(runs, 0) << "interrupt " << i << " ran while interrupts were disabled";
  }
  OSRestoreInterrupts(level);
  ASSERT_EQ(runs, kRaised);
  for (int i = 0; i < kRaised; ++i) EXPECT_EQ(order[i], i);
}

void* DisableAndSleep(void* arg) {
  OSThreadQueue* queue = static_cast<OSThreadQueue*>(arg);
  bool level = OSDisableInterrupts();
  OSSleepThread(queue);  // interrupts run while this thread sleeps
  bool stillDisabled = !OSRestoreInterrupts(level);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(stillDisabled));
}

TEST_F(InterruptTest, AThreadSleepingWithInterruptsDisabledIsWokenByAnInterrupt) {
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

TEST_F(InterruptTest, AnInterruptThatWakesAHigherThreadPreemptsTheInterruptedOne) {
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

// Idle work: done by a console thread's host thread as it blocks, but only while no console thread
// can run; an interrupt it raises runs there and then.
struct IdleWork {
  static inline std::atomic<int> pending{0};
  static inline std::thread::id ranOn;
  static inline OSSemaphore done;
  static bool Run() {
    if (pending.load() == 0) return false;
    pending--;
    ranOn = std::this_thread::get_id();
    OSHostRaiseInterrupt([](void*) { OSSignalSemaphore(&done); }, nullptr);
    return true;
  }
};

void* SeeIdleWorkThenSignal(void* seen) {
  *static_cast<int*>(seen) = IdleWork::pending.load();
  IdleWork::pending = 0;
  OSSignalSemaphore(&IdleWork::done);
  return nullptr;
}

TEST_F(InterruptTest, IdleWorkRunsOnTheBlockingThreadOnlyWhenNothingElseCanRun) {
  OSInitSemaphore(&IdleWork::done, 0);
  OSHostSetIdleWork(&IdleWork::Run);
  IdleWork::pending = 1;
  IdleWork::ranOn = {};
  OSWaitSemaphore(&IdleWork::done);  // nothing else can run: the work runs here and signals
  EXPECT_EQ(IdleWork::ranOn, std::this_thread::get_id());
  EXPECT_EQ(IdleWork::pending, 0);

  int seen = -1;
  OSThread t;
  ASSERT_TRUE(Create(&t, SeeIdleWorkThenSignal, &seen, 20));
  OSResumeThread(&t);
  IdleWork::pending = 1;
  OSWaitSemaphore(&IdleWork::done);  // the ready thread runs instead, and finds the work not done
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
  OSHostSetIdleWork(nullptr);
}

// The thread whose host thread does idle work can be given the token meanwhile. What the work raises
// then still runs before that thread resumes: not held off by its mask, and never waited for from a
// thread that holds the token.
struct Overtaken {
  static inline OSSemaphore resume;
  static inline OSThread other;
  static inline std::atomic<bool> handled{false};
  static inline std::atomic<bool> viaOther{false};
  static bool Work() {
    if (handled.load()) return false;
    if (viaOther.load()) {
      std::thread([] { OSResumeThread(&other); }).join();  // it takes the token, then gives it to main
    } else {
      std::thread([] { OSSignalSemaphore(&resume); }).join();  // main is given the token
    }
    OSHostRaiseInterrupt([](void*) { handled = true; }, nullptr);
    return true;
  }
};

void* SignalResumeWithInterruptsOff(void*) {
  const bool level = OSDisableInterrupts();
  // Until the idle work has raised (it may have run already, at the mask's switch point).
  while (!OSHostInterruptPending() && !Overtaken::handled) {
  }
  OSSignalSemaphore(&Overtaken::resume);  // main is higher: it gets the token ahead of a waiting interrupt
  OSRestoreInterrupts(level);
  return nullptr;
}

TEST_F(InterruptTest, IdleWorkOvertakenByItsOwnThreadStillRunsItsInterruptFirst) {
  for (bool viaOther : {false, true}) {
    SCOPED_TRACE(viaOther ? "given by a thread with interrupts off" : "given by a host thread");
    OSInitSemaphore(&Overtaken::resume, 0);
    Overtaken::handled = false;
    Overtaken::viaOther = viaOther;
    if (viaOther) {
      ASSERT_TRUE(Create(&Overtaken::other, SignalResumeWithInterruptsOff, nullptr, 20));
    }
    OSHostSetIdleWork(&Overtaken::Work);
    const bool level = OSDisableInterrupts();
    OSWaitSemaphore(&Overtaken::resume);
    EXPECT_TRUE(Overtaken::handled);  // ran before main resumed, though main has interrupts off
    OSRestoreInterrupts(level);
    OSHostSetIdleWork(nullptr);
    if (viaOther) {
      EXPECT_TRUE(OSJoinThread(&Overtaken::other, nullptr));
    }
  }
}

}  // namespace

// Threads and the scheduler model: who runs when, suspension, joining, priorities, thread queues.
#include "platform/os/os_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/os_alarm.h"
#include "platform/os/os_interrupt.h"
#include "platform/os/os_mutex.h"
#include "tests/platform/os/os_test_support.h"

namespace {

void* SpinForever(void* arg) {
  auto* spins = static_cast<std::atomic<int>*>(arg);
  for (;;) {
    (*spins)++;
    OSGetTime();
  }
}

class ThreadTest : public OSSchedulerTest {
 protected:
  // Runs SpinForever on the thread, which keeps the core until a host thread, once it has spun a while,
  // calls stop on it.
  template <class Stop>
  void SpinUntilAHostThreadCalls(OSThread* thread, std::atomic<int>* spins, Stop stop) {
    ASSERT_TRUE(Create(thread, SpinForever, spins, 16));
    OSResumeThread(thread);
    std::thread host([&] {
      EXPECT_TRUE(Eventually([&] { return *spins > 100; }));
      stop(thread);
    });
    OSYieldThread();
    host.join();
  }
};

// A thread that appends its name to a shared log when it runs.
struct Logger {
  std::string* log;
  char name;
};

void* LogName(void* arg) {
  Logger* l = static_cast<Logger*>(arg);
  *l->log += l->name;
  return nullptr;
}

struct ResumeCase {
  const char* priorities;        // one digit pair per thread, resumed in this order, named a, b, c...
  const char* beforeMainBlocks;  // what has run when resuming is done (the threads above main's 16)
  const char* total;
};

TEST_F(ThreadTest, ResumedThreadsRunInPriorityOrder) {
  const ResumeCase cases[] = {
      {"2005122510", "bec", "becad"},  // 20 05 12 25 10
      {"0505", "ab", "ab"},            // equal priorities keep their resume order
      {"1716", "", "ba"},              // below and equal to main: nothing runs before main blocks
      {"31001531", "bc", "bcad"},
  };
  for (const ResumeCase& c : cases) {
    SCOPED_TRACE(c.priorities);
    std::string log;
    size_t n = std::string(c.priorities).size() / 2;
    std::vector<OSThread> threads(n);
    std::vector<Logger> loggers(n);
    OSDisableScheduler();
    for (size_t i = 0; i < n; ++i) {
      int32_t prio = (c.priorities[2 * i] - '0') * 10 + (c.priorities[2 * i + 1] - '0');
      loggers[i] = {&log, static_cast<char>('a' + i)};
      ASSERT_TRUE(OSCreateThread(&threads[i], LogName, &loggers[i], nullptr, 0, prio, 0));
      EXPECT_EQ(OSResumeThread(&threads[i]), 1);
    }
    EXPECT_EQ(log, "");  // the scheduler is held off
    OSEnableScheduler();
    EXPECT_EQ(log, c.beforeMainBlocks);
    for (OSThread& t : threads) EXPECT_TRUE(OSJoinThread(&t, nullptr));
    EXPECT_EQ(log, c.total);
  }
}

struct Spinner {
  std::atomic<int> count{0};
  std::atomic<int> phase{0};
};

void* Spin(void* arg) {
  Spinner* s = static_cast<Spinner*>(arg);
  for (int i = 0; i < 1000; ++i) {
    s->count++;
    OSGetTime();  // an OS call, but nobody of higher priority is ready
  }
  s->phase = 1;
  OSYieldThread();
  s->phase = 2;
  return nullptr;
}

TEST_F(ThreadTest, EqualPrioritySpinnerKeepsTheCoreUntilItYields) {
  Spinner s;
  OSThread t;
  ASSERT_TRUE(Create(&t, Spin, &s, 16));
  OSResumeThread(&t);
  for (int i = 0; i < 100; ++i) OSGetTime();
  EXPECT_EQ(s.count, 0);  // no time slicing: main keeps running
  OSYieldThread();
  EXPECT_EQ(s.count, 1000);  // it spun to the end without giving way
  EXPECT_EQ(s.phase, 1);     // and main ran again only when it yielded
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
  EXPECT_EQ(s.phase, 2);
}

struct Waiter {
  OSSemaphore* sem;
  std::atomic<bool> woke{false};
};

void* WaitThenMark(void* arg) {
  Waiter* w = static_cast<Waiter*>(arg);
  OSWaitSemaphore(w->sem);
  w->woke = true;
  return nullptr;
}

TEST_F(ThreadTest, WokenThreadRunsAtTheSignallingCallOnlyWhenItsPriorityIsHigher) {
  struct Case {
    int32_t priority;
    bool runsAtSignal;
  } cases[] = {{10, true}, {15, true}, {16, false}, {20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.priority);
    OSSemaphore sem;
    OSInitSemaphore(&sem, 0);
    Waiter w{&sem};
    OSThread t;
    ASSERT_TRUE(Create(&t, WaitThenMark, &w, c.priority));
    OSResumeThread(&t);
    OSYieldThread();  // lets an equal-priority thread reach its wait
    if (c.priority > 16) {
      OSSetThreadPriority(OSGetCurrentThread(), 25);  // lets it reach its wait
      OSSetThreadPriority(OSGetCurrentThread(), 16);
    }
    EXPECT_FALSE(w.woke);
    EXPECT_EQ(OSSignalSemaphore(&sem), 0);
    EXPECT_EQ(w.woke.load(), c.runsAtSignal);
    EXPECT_TRUE(OSJoinThread(&t, nullptr));
    EXPECT_TRUE(w.woke);
  }
}

TEST_F(ThreadTest, RaisingAReadyThreadsPriorityAboveTheCallerRunsItAtOnce) {
  std::string log;
  Logger l{&log, 'a'};
  OSThread t;
  ASSERT_TRUE(Create(&t, LogName, &l, 20));
  OSResumeThread(&t);
  EXPECT_EQ(log, "");
  EXPECT_EQ(OSGetThreadPriority(&t), 20);
  EXPECT_TRUE(OSSetThreadPriority(&t, 3));
  EXPECT_EQ(log, "a");
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
  EXPECT_FALSE(OSSetThreadPriority(&t, 3));  // ended
  EXPECT_FALSE(OSSetThreadPriority(OSGetCurrentThread(), 32));
  EXPECT_FALSE(OSSetThreadPriority(OSGetCurrentThread(), -1));
}

struct Counter {
  OSSemaphore go;
  std::atomic<int> count{0};
};

void* CountThree(void* arg) {
  Counter* c = static_cast<Counter*>(arg);
  while (c->count < 3) {
    OSWaitSemaphore(&c->go);
    c->count++;
  }
  return nullptr;
}

TEST_F(ThreadTest, SuspensionNestsAndHoldsABlockedThreadAfterItsWakeUp) {
  Counter c;
  OSInitSemaphore(&c.go, 0);
  OSThread t;
  ASSERT_TRUE(Create(&t, CountThree, &c, 10));
  EXPECT_TRUE(OSIsThreadSuspended(&t));  // created suspended
  EXPECT_EQ(OSSuspendThread(&t), 1);
  EXPECT_EQ(OSResumeThread(&t), 2);
  EXPECT_TRUE(OSIsThreadSuspended(&t));
  EXPECT_EQ(OSResumeThread(&t), 1);  // runs now and blocks on the semaphore
  EXPECT_FALSE(OSIsThreadSuspended(&t));

  EXPECT_EQ(OSSuspendThread(&t), 0);
  EXPECT_EQ(OSSuspendThread(&t), 1);
  OSSignalSemaphore(&c.go);
  EXPECT_EQ(c.count, 0);  // woken but suspended
  EXPECT_EQ(OSResumeThread(&t), 2);
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(OSResumeThread(&t), 1);
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(OSResumeThread(&t), 0);  // not suspended: no change

  OSSignalSemaphore(&c.go);
  OSSignalSemaphore(&c.go);
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
  EXPECT_EQ(c.count, 3);
}

void* SuspendSelf(void* arg) {
  auto* phase = static_cast<std::atomic<int>*>(arg);
  *phase = 1;
  OSSuspendThread(OSGetCurrentThread());
  *phase = 2;
  return nullptr;
}

TEST_F(ThreadTest, AThreadThatSuspendsItselfStopsAtOnce) {
  std::atomic<int> phase{0};
  OSThread t;
  ASSERT_TRUE(Create(&t, SuspendSelf, &phase, 10));
  OSResumeThread(&t);
  EXPECT_EQ(phase, 1);
  EXPECT_TRUE(OSIsThreadSuspended(&t));
  EXPECT_FALSE(OSIsThreadTerminated(&t));
  OSResumeThread(&t);
  EXPECT_EQ(phase, 2);
  EXPECT_TRUE(OSIsThreadTerminated(&t));
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
}

void* ReturnArg(void* arg) { return arg; }

// Ends the thread a frame down, below a frame that is never unwound.
__attribute__((noinline)) void ExitWith(void* val) { OSExitThread(val); }

void* ExitDeep(void* arg) {
  ExitWith(arg);
  return nullptr;
}

TEST_F(ThreadTest, JoinReturnsTheExitValue) {
  int a = 0, b = 0;
  struct Case {
    OSThreadStartFunction fn;
    void* val;
    int32_t priority;  // above main: ends before the join; below: the join waits
  } cases[] = {{ReturnArg, &a, 10}, {ReturnArg, &b, 20}, {ExitDeep, &a, 10}, {ExitDeep, &b, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.priority);
    OSThread t;
    ASSERT_TRUE(Create(&t, c.fn, c.val, c.priority));
    OSResumeThread(&t);
    EXPECT_EQ(OSIsThreadTerminated(&t), c.priority < 16);
    void* val = nullptr;
    EXPECT_TRUE(OSJoinThread(&t, &val));
    EXPECT_EQ(val, c.val);
    EXPECT_TRUE(OSIsThreadTerminated(&t));
    EXPECT_FALSE(OSJoinThread(&t, &val));  // the record is free once joined
  }
}

TEST_F(ThreadTest, DetachedThreadsCannotBeJoinedAndFreeTheirRecord) {
  int v = 0;
  OSThread t;
  ASSERT_TRUE(Create(&t, ReturnArg, &v, 10, OS_THREAD_ATTR_DETACH));
  OSResumeThread(&t);
  EXPECT_TRUE(OSIsThreadTerminated(&t));
  EXPECT_FALSE(OSJoinThread(&t, nullptr));
  // The record is reusable.
  ASSERT_TRUE(Create(&t, ReturnArg, &v, 20));
  OSDetachThread(&t);
  OSResumeThread(&t);
  EXPECT_FALSE(OSJoinThread(&t, nullptr));
  while (!OSIsThreadTerminated(&t)) OSSleepTicks(OSMillisecondsToTicks(1));
  EXPECT_FALSE(OSJoinThread(OSGetCurrentThread(), nullptr));  // nobody joins itself
}

TEST_F(ThreadTest, CreationRejectsBadArgumentsAndRecordsInUse) {
  OSThread t;
  EXPECT_FALSE(Create(&t, ReturnArg, nullptr, 32));
  EXPECT_FALSE(Create(&t, ReturnArg, nullptr, -1));
  EXPECT_FALSE(OSCreateThread(&t, nullptr, nullptr, nullptr, 0, 16, 0));
  ASSERT_TRUE(Create(&t, ReturnArg, nullptr, 20));
  EXPECT_FALSE(Create(&t, ReturnArg, nullptr, 20));  // still live
  EXPECT_EQ(OSHostCountLiveThreads(), 2);
  OSResumeThread(&t);
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
}

struct Sleeper {
  OSThreadQueue* queue;
  std::atomic<int> wakes{0};
};

void* SleepTwice(void* arg) {
  Sleeper* s = static_cast<Sleeper*>(arg);
  for (int i = 0; i < 2; ++i) {
    OSSleepThread(s->queue);
    s->wakes++;
  }
  return nullptr;
}

TEST_F(ThreadTest, WakeupThreadWakesEverySleeperOfTheQueue) {
  OSThreadQueue queue;
  OSInitThreadQueue(&queue);
  Sleeper s{&queue};
  OSThread a, b;
  ASSERT_TRUE(Create(&a, SleepTwice, &s, 10));
  ASSERT_TRUE(OSCreateThread(&b, SleepTwice, &s, nullptr, 0, 11, 0));
  OSResumeThread(&a);
  OSResumeThread(&b);
  EXPECT_EQ(s.wakes, 0);
  OSWakeupThread(&queue);
  EXPECT_EQ(s.wakes, 2);
  OSWakeupThread(&queue);
  EXPECT_EQ(s.wakes, 4);
  EXPECT_TRUE(OSJoinThread(&a, nullptr));
  EXPECT_TRUE(OSJoinThread(&b, nullptr));
}

void* BlockForever(void* arg) {
  OSMutex* m = static_cast<OSMutex*>(arg);
  OSLockMutex(m);
  OSThreadQueue never;
  OSInitThreadQueue(&never);
  OSSleepThread(&never);
  return arg;
}

TEST_F(ThreadTest, CancelEndsABlockedThreadAndReleasesItsMutexes) {
  OSMutex m;
  OSInitMutex(&m);
  OSThread t;
  ASSERT_TRUE(Create(&t, BlockForever, &m, 10));
  OSResumeThread(&t);
  EXPECT_FALSE(OSTryLockMutex(&m));
  OSCancelThread(&t);
  EXPECT_TRUE(OSIsThreadTerminated(&t));
  void* val = &m;
  EXPECT_TRUE(OSJoinThread(&t, &val));
  EXPECT_EQ(val, nullptr);
  EXPECT_TRUE(OSTryLockMutex(&m));
  OSUnlockMutex(&m);
  // The record can hold a new thread.
  ASSERT_TRUE(Create(&t, ReturnArg, nullptr, 10));
  OSResumeThread(&t);
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
}

TEST_F(ThreadTest, ARunningThreadCancelledFromAHostThreadStopsAtItsNextOSCall) {
  std::atomic<int> spins{0};
  OSThread t;
  SpinUntilAHostThreadCalls(&t, &spins, OSCancelThread);
  EXPECT_TRUE(OSIsThreadTerminated(&t));
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
}

TEST_F(ThreadTest, ARunningThreadSuspendedFromAHostThreadStopsAtItsNextOSCall) {
  std::atomic<int> spins{0};
  OSThread t;
  SpinUntilAHostThreadCalls(&t, &spins, OSSuspendThread);
  int stoppedAt = spins;
  OSYieldThread();
  EXPECT_EQ(spins, stoppedAt);
  EXPECT_TRUE(OSIsThreadSuspended(&t));
  OSCancelThread(&t);
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
}

void* RecordSpecific(void* arg) {
  EXPECT_EQ(OSGetThreadSpecific(0), nullptr);
  OSSetThreadSpecific(0, arg);
  OSSetThreadSpecific(1, arg);
  OSYieldThread();
  return OSGetThreadSpecific(0);
}

TEST_F(ThreadTest, ThreadSpecificValuesBelongToEachThread) {
  int mine = 0, its = 0;
  OSSetThreadSpecific(0, &mine);
  OSSetThreadSpecific(2, &mine);  // out of range: ignored
  OSThread t;
  ASSERT_TRUE(Create(&t, RecordSpecific, &its, 16));
  OSResumeThread(&t);
  OSYieldThread();
  EXPECT_EQ(OSGetThreadSpecific(0), &mine);
  EXPECT_EQ(OSGetThreadSpecific(2), nullptr);
  void* val = nullptr;
  EXPECT_TRUE(OSJoinThread(&t, &val));
  EXPECT_EQ(val, &its);
  OSSetThreadSpecific(0, nullptr);
}

TEST_F(ThreadTest, InitialisingTwiceKeepsTheAdoptedThread) {
  OSThread* self = OSGetCurrentThread();
  __OSInitThreads();
  EXPECT_EQ(OSGetCurrentThread(), self);
  EXPECT_EQ(OSGetThreadPriority(self), 16);
  EXPECT_FALSE(OSIsThreadTerminated(self));
}

// ---- Host threads that are not console threads -------------------------------------------------

TEST_F(ThreadTest, HostThreadsSignalAndWaitWithoutTakingTheCore) {
  OSSemaphore toMain, toHost;
  OSInitSemaphore(&toMain, 0);
  OSInitSemaphore(&toHost, 0);
  std::atomic<bool> hostDone{false};
  OSThread* hostRecord = nullptr;
  std::thread host([&] {
    hostRecord = OSGetCurrentThread();
    EXPECT_FALSE(OSIsThreadTerminated(hostRecord));
    OSSignalSemaphore(&toMain);
    OSWaitSemaphore(&toHost);  // waits outside the scheduler
    hostDone = true;
  });
  OSWaitSemaphore(&toMain);  // main blocks; the host thread's signal wakes it
  OSSignalSemaphore(&toHost);
  host.join();
  EXPECT_TRUE(hostDone);
  EXPECT_NE(hostRecord, nullptr);
  EXPECT_NE(hostRecord, OSGetCurrentThread());
  EXPECT_TRUE(OSIsThreadTerminated(hostRecord));  // its id stays readable and reads as ended
}

TEST_F(ThreadTest, AHostThreadResumingAConsoleThreadRunsItWhenTheCoreIsFree) {
  std::string log;
  Logger l{&log, 'a'};
  OSThread t;
  ASSERT_TRUE(Create(&t, LogName, &l, 20));
  std::thread host([&] { OSResumeThread(&t); });
  host.join();
  EXPECT_EQ(log, "");  // lower priority than main, which holds the core
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
  EXPECT_EQ(log, "a");
}

}  // namespace

namespace {

OSThread g_leftBlocked;
OSThread g_leftSleeping;
OSSemaphore g_never;

void* WaitNever(void*) {
  OSWaitSemaphore(&g_never);
  return nullptr;
}

void* SleepLong(void*) {
  OSSleepTicks(OSSecondsToTicks(3600));
  return nullptr;
}

// Leaves one thread blocked and one asleep, with an alarm set, and ends the process.
[[noreturn]] void ExitWithThreadsLeft(int code) {
  OSInitSemaphore(&g_never, 0);
  OSCreateThread(&g_leftBlocked, WaitNever, nullptr, nullptr, 0, 10, 0);
  OSCreateThread(&g_leftSleeping, SleepLong, nullptr, nullptr, 0, 10, 0);
  OSResumeThread(&g_leftBlocked);
  OSResumeThread(&g_leftSleeping);
  static OSAlarm alarm;
  OSCreateAlarm(&alarm);
  OSSetPeriodicAlarm(&alarm, OSGetTime(), OSMillisecondsToTicks(1), [](OSAlarm*, OSContext*) {});
  OSSleepTicks(OSMillisecondsToTicks(5));
  std::exit(code);
}

TEST_F(ThreadTest, ThreadsLeftBlockedAtExitDoNotUpsetTheProcess) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a forked child of a threaded process is not safe
  EXPECT_EXIT(ExitWithThreadsLeft(3), ::testing::ExitedWithCode(3), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace

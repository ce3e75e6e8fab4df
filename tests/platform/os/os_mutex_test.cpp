// Mutexes, condition variables and semaphores.
#include "platform/os/os_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/os/os_interrupt_host.h"
#include "tests/platform/os/os_test_support.h"

namespace {

using MutexTest = OSSchedulerTest;

struct Contender {
  OSMutex* mutex;
  std::atomic<bool> tried{false};
  std::atomic<bool> tryResult{true};
  std::atomic<bool> locked{false};
};

void* TryThenLock(void* arg) {
  Contender* c = static_cast<Contender*>(arg);
  c->tryResult = OSTryLockMutex(c->mutex);
  c->tried = true;
  OSLockMutex(c->mutex);
  c->locked = true;
  OSUnlockMutex(c->mutex);
  return nullptr;
}

TEST_F(MutexTest, MutexIsRecursiveForItsOwnerAndPassesOnAtTheLastUnlock) {
  OSMutex m;
  OSInitMutex(&m);
  OSLockMutex(&m);
  EXPECT_TRUE(OSTryLockMutex(&m));  // again, by the owner
  Contender c{&m};
  OSThread t;
  ASSERT_TRUE(Create(&t, TryThenLock, &c, 10));
  OSResumeThread(&t);
  EXPECT_TRUE(c.tried);
  EXPECT_FALSE(c.tryResult);
  EXPECT_FALSE(c.locked);
  OSUnlockMutex(&m);
  EXPECT_FALSE(c.locked);  // still held once
  OSUnlockMutex(&m);
  EXPECT_TRUE(c.locked);  // the waiter, of higher priority, took it at once
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
  EXPECT_TRUE(OSTryLockMutex(&m));
  OSUnlockMutex(&m);
}

void* UnlockForeign(void* arg) {
  OSUnlockMutex(static_cast<OSMutex*>(arg));  // not the owner: ignored
  return reinterpret_cast<void*>(static_cast<uintptr_t>(OSTryLockMutex(static_cast<OSMutex*>(arg))));
}

TEST_F(MutexTest, OnlyTheOwnerUnlocks) {
  OSMutex m;
  OSInitMutex(&m);
  OSLockMutex(&m);
  OSThread t;
  ASSERT_TRUE(Create(&t, UnlockForeign, &m, 10));
  OSResumeThread(&t);
  void* val = reinterpret_cast<void*>(1);
  EXPECT_TRUE(OSJoinThread(&t, &val));
  EXPECT_EQ(val, nullptr);  // its try failed: main still owns the mutex
  OSUnlockMutex(&m);
}

// Takes three mutexes (the second twice), lets go of the middle one, and ends holding the others.
void* LockThreeAndEnd(void* arg) {
  OSMutex* m = static_cast<OSMutex*>(arg);
  OSLockMutex(&m[0]);
  OSLockMutex(&m[1]);
  OSLockMutex(&m[1]);
  EXPECT_TRUE(OSTryLockMutex(&m[2]));
  OSUnlockMutex(&m[1]);
  OSUnlockMutex(&m[1]);
  OSLockMutex(&m[0]);
  return nullptr;
}

TEST_F(MutexTest, AThreadThatEndsReleasesEveryMutexItStillHolds) {
  OSMutex m[3];
  for (OSMutex& each : m) OSInitMutex(&each);
  OSThread t;
  ASSERT_TRUE(Create(&t, LockThreeAndEnd, m, 10));
  OSResumeThread(&t);
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
  for (OSMutex& each : m) {
    EXPECT_TRUE(OSTryLockMutex(&each));
    EXPECT_EQ(each.count, 1);  // a fresh hold, not the ended thread's count
    OSUnlockMutex(&each);
  }
}

struct Spinner {
  OSMutex held[2];
  std::atomic<int> spins{0};
};

// Holds two mutexes and goes on taking and letting go of a third, never blocking.
void* HoldAndSpin(void* arg) {
  Spinner* s = static_cast<Spinner*>(arg);
  OSMutex other;
  OSInitMutex(&other);
  OSLockMutex(&s->held[0]);
  OSLockMutex(&s->held[1]);
  OSLockMutex(&s->held[1]);
  for (;;) {
    OSLockMutex(&other);
    OSUnlockMutex(&other);
    s->spins++;
  }
}

TEST_F(MutexTest, ARunningThreadCancelledFromAHostThreadReleasesItsMutexes) {
  Spinner s;
  for (OSMutex& each : s.held) OSInitMutex(&each);
  OSThread t;
  ASSERT_TRUE(Create(&t, HoldAndSpin, &s, 16));
  OSResumeThread(&t);
  std::thread host([&] {
    EXPECT_TRUE(Eventually([&] { return s.spins > 1000; }));
    OSCancelThread(&t);
    // Released by the time the cancel returns.
    for (OSMutex& each : s.held) {
      EXPECT_TRUE(OSTryLockMutex(&each));
      OSUnlockMutex(&each);
    }
  });
  OSYieldThread();  // the spinner keeps the core until it is cancelled
  host.join();
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
  for (OSMutex& each : s.held) {
    EXPECT_TRUE(OSTryLockMutex(&each));
    OSUnlockMutex(&each);
  }
}

TEST_F(MutexTest, AMutexHeldByAHostThreadIsTriedInVainAndWaitedFor) {
  OSMutex m;
  OSInitMutex(&m);
  std::atomic<bool> held{false};
  std::atomic<bool> release{false};
  std::thread host([&] {
    OSLockMutex(&m);
    EXPECT_TRUE(OSTryLockMutex(&m));  // recursive for a host thread too
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::microseconds(100));
    OSUnlockMutex(&m);
    OSUnlockMutex(&m);
  });
  ASSERT_TRUE(Eventually([&] { return held.load(); }));
  EXPECT_FALSE(OSTryLockMutex(&m));
  OSUnlockMutex(&m);  // not the owner: ignored
  release = true;
  OSLockMutex(&m);  // blocks until the host thread has let go of both holds
  EXPECT_EQ(m.count, 1);
  OSUnlockMutex(&m);
  host.join();
  EXPECT_TRUE(OSTryLockMutex(&m));
  OSUnlockMutex(&m);
}

// Console threads and host threads add to one plain counter under one mutex, some of them taking it
// twice; console threads also give way while they hold it, so that the others queue up behind them.
struct Tally {
  OSMutex mutex;
  int counter = 0;
  static constexpr int kRounds = 2000;
};

void AddOnce(Tally* t, int round, bool console) {
  OSLockMutex(&t->mutex);
  const bool twice = round % 3 == 0;
  if (twice) OSLockMutex(&t->mutex);
  const int seen = t->counter;
  if (console && round % 64 == 0) OSYieldThread();
  for (int i = 0; i < 20; ++i) asm volatile("" ::: "memory");  // widens the window between read and write
  t->counter = seen + 1;
  if (twice) OSUnlockMutex(&t->mutex);
  OSUnlockMutex(&t->mutex);
}

void* AddRounds(void* arg) {
  Tally* t = static_cast<Tally*>(arg);
  for (int round = 0; round < Tally::kRounds; ++round) AddOnce(t, round, true);
  return nullptr;
}

TEST_F(MutexTest, ConsoleAndHostThreadsContendingKeepACounterExact) {
  Tally t;
  OSInitMutex(&t.mutex);
  constexpr int kConsole = 3;
  constexpr int kHost = 3;
  OSThread threads[kConsole];
  for (OSThread& each : threads) {
    ASSERT_TRUE(Create(&each, AddRounds, &t, 16));
    OSResumeThread(&each);
  }
  std::vector<std::thread> hosts;
  for (int h = 0; h < kHost; ++h) {
    hosts.emplace_back([&] {
      for (int round = 0; round < Tally::kRounds; ++round) AddOnce(&t, round, false);
    });
  }
  for (OSThread& each : threads) EXPECT_TRUE(OSJoinThread(&each, nullptr));
  for (std::thread& each : hosts) each.join();
  EXPECT_EQ(t.counter, (kConsole + kHost) * Tally::kRounds);
  EXPECT_TRUE(OSTryLockMutex(&t.mutex));
  EXPECT_EQ(t.mutex.count, 1);
  OSUnlockMutex(&t.mutex);
}

struct Condition {
  OSMutex mutex;
  OSCond cond;
  int value = 0;
  int seen = 0;
  int countAfterWait = 0;
};

void* WaitForValue(void* arg) {
  Condition* c = static_cast<Condition*>(arg);
  OSLockMutex(&c->mutex);
  OSLockMutex(&c->mutex);
  while (c->value == 0) OSWaitCond(&c->cond, &c->mutex);
  c->seen = c->value;
  c->countAfterWait = c->mutex.count;
  OSUnlockMutex(&c->mutex);
  OSUnlockMutex(&c->mutex);
  return nullptr;
}

TEST_F(MutexTest, CondWaitReleasesTheMutexAndRetakesItAsOftenAsHeld) {
  Condition c;
  OSInitMutex(&c.mutex);
  OSInitCond(&c.cond);
  OSThread t;
  ASSERT_TRUE(Create(&t, WaitForValue, &c, 10));
  OSResumeThread(&t);
  EXPECT_TRUE(OSTryLockMutex(&c.mutex));  // released by the wait
  c.value = 7;
  OSSignalCond(&c.cond);
  EXPECT_EQ(c.seen, 0);  // it cannot run on while main holds the mutex
  OSUnlockMutex(&c.mutex);
  EXPECT_EQ(c.seen, 7);
  EXPECT_EQ(c.countAfterWait, 2);
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
  EXPECT_TRUE(OSTryLockMutex(&c.mutex));
  OSUnlockMutex(&c.mutex);
}

TEST_F(MutexTest, SemaphoreCallsReportTheCountBefore) {
  struct Step {
    char op;  // w wait, t try, s signal
    int32_t result;
    int32_t countAfter;
  } steps[] = {{'t', 0, 0}, {'s', 0, 1}, {'s', 1, 2}, {'w', 2, 1}, {'t', 1, 0}, {'t', 0, 0}, {'s', 0, 1}};
  OSSemaphore sem;
  OSInitSemaphore(&sem, 0);
  for (const Step& s : steps) {
    int32_t r = s.op == 'w'   ? OSWaitSemaphore(&sem)
                : s.op == 't' ? OSTryWaitSemaphore(&sem)
                              : OSSignalSemaphore(&sem);
    EXPECT_EQ(r, s.result) << s.op;
    EXPECT_EQ(OSGetSemaphoreCount(&sem), s.countAfter) << s.op;
  }
}

struct Taker {
  OSSemaphore* sem;
  std::atomic<int>* order;
  int taken = -1;
};

void* TakeOne(void* arg) {
  Taker* t = static_cast<Taker*>(arg);
  OSWaitSemaphore(t->sem);
  t->taken = (*t->order)++;
  return nullptr;
}

TEST_F(MutexTest, TheHighestPriorityWaiterTakesTheSemaphoreFirst) {
  OSSemaphore sem;
  OSInitSemaphore(&sem, 0);
  std::atomic<int> order{0};
  Taker low{&sem, &order}, high{&sem, &order};
  OSThread a, b;
  ASSERT_TRUE(Create(&a, TakeOne, &low, 12));
  ASSERT_TRUE(OSCreateThread(&b, TakeOne, &high, nullptr, 0, 8, 0));
  OSResumeThread(&a);
  OSResumeThread(&b);
  OSDisableScheduler();
  OSSignalSemaphore(&sem);
  OSSignalSemaphore(&sem);
  OSEnableScheduler();
  EXPECT_EQ(high.taken, 0);
  EXPECT_EQ(low.taken, 1);
  EXPECT_TRUE(OSJoinThread(&a, nullptr));
  EXPECT_TRUE(OSJoinThread(&b, nullptr));
}

OSSemaphore g_counted;

void SignalCounted(void*) { OSSignalSemaphore(&g_counted); }

// Host threads signal a semaphore directly and through interrupts while a console thread takes every
// signal, blocking whenever the count is out: no signal is lost and none is taken twice.
TEST_F(MutexTest, SignalsFromHostThreadsAndInterruptsAreEachTakenOnce) {
  OSInitSemaphore(&g_counted, 0);
  constexpr int kPerHost = 1000;
  constexpr int kHosts = 2;
  std::vector<std::thread> hosts;
  for (int h = 0; h < kHosts; ++h) {
    hosts.emplace_back([h] {
      for (int i = 0; i < kPerHost; ++i) {
        if (h == 0)
          OSSignalSemaphore(&g_counted);
        else
          OSHostRaiseInterrupt(&SignalCounted, nullptr);
      }
    });
  }
  for (int i = 0; i < kHosts * kPerHost; ++i) EXPECT_GT(OSWaitSemaphore(&g_counted), 0);
  for (std::thread& each : hosts) each.join();
  EXPECT_EQ(OSTryWaitSemaphore(&g_counted), 0);
  EXPECT_EQ(OSGetSemaphoreCount(&g_counted), 0);
}

TEST_F(MutexTest, HostThreadsShareAMutexWithConsoleThreads) {
  OSMutex m;
  OSInitMutex(&m);
  OSLockMutex(&m);
  std::atomic<bool> locked{false};
  std::atomic<bool> tried{false};
  std::thread host([&] {
    EXPECT_FALSE(OSTryLockMutex(&m));
    tried = true;
    OSLockMutex(&m);  // waits outside the scheduler
    locked = true;
    OSUnlockMutex(&m);
  });
  ASSERT_TRUE(Eventually([&] { return tried.load(); }));
  EXPECT_FALSE(locked);
  OSUnlockMutex(&m);
  host.join();
  EXPECT_TRUE(locked);
  EXPECT_TRUE(OSTryLockMutex(&m));
  OSUnlockMutex(&m);
}

}  // namespace

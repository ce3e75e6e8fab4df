// Mutexes, condition variables and semaphores.
#include "platform/os/os_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

void* LockAndEnd(void* arg) {
  OSLockMutex(static_cast<OSMutex*>(arg));
  OSLockMutex(static_cast<OSMutex*>(arg));
  return nullptr;
}

TEST_F(MutexTest, AThreadThatEndsReleasesItsMutexes) {
  OSMutex m;
  OSInitMutex(&m);
  OSThread t;
  ASSERT_TRUE(Create(&t, LockAndEnd, &m, 10));
  OSResumeThread(&t);
  EXPECT_TRUE(OSJoinThread(&t, nullptr));
  EXPECT_TRUE(OSTryLockMutex(&m));
  OSUnlockMutex(&m);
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

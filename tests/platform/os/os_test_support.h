// Shared fixture of the OS stand-in's scheduler tests: the test's own thread is the first console
// thread at priority 16, and a watchdog ends the process should a test hang.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/os/os_internal.h"
#include "platform/os/os_testing.h"
#include "platform/os/os_thread.h"

class OSSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    __OSInitThreads();
    OSHostUseRealClock();
    OSSetThreadPriority(OSGetCurrentThread(), 16);
    watchdog_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      // Far above what a test takes on a host whose cores are all busy (the longest, many thousand
      // hand-overs between host and console threads, take up to a dozen seconds there).
      if (!cv_.wait_for(lock, std::chrono::seconds(90), [this] { return done_; })) {
        std::fprintf(stderr, "test hung: %s\n",
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::abort();
      }
    });
  }

  void TearDown() override {
    OSHostUseRealClock();
    OSSetThreadPriority(OSGetCurrentThread(), 16);
    EXPECT_EQ(OSHostCountLiveThreads(), 1) << "a test left console threads behind";
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    watchdog_.join();
  }

  // Creates a thread with its own console stack record; the record and stack live in the fixture.
  bool Create(OSThread* thread, OSThreadStartFunction fn, void* arg, int32_t priority, uint16_t attr = 0) {
    return OSCreateThread(thread, fn, arg, stack_ + sizeof(stack_), sizeof(stack_), priority, attr);
  }

  // Waits in host time, with a bound, for a condition that another host thread makes true.
  template <typename F>
  static bool Eventually(F condition) {
    for (int i = 0; i < 10000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return condition();
  }

 private:
  std::thread watchdog_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  alignas(16) unsigned char stack_[4096];
};

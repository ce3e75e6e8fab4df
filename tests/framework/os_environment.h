// Starts the console OS once for the framework's tests, adopting GoogleTest's thread as the first
// console thread.
#pragma once

#include <gtest/gtest.h>

#include "platform/os/os.h"
#include "platform/os/os_testing.h"
#include "tests/platform/os/os_environment.h"

namespace quor_test {

inline ::testing::Environment* const g_osEnvironment = os_env::StartOsOnce();

// Puts the real clock back when a test used a manual one.
struct ManualClock {
  explicit ManualClock(OSTime start, bool advanceWhenIdle = true) {
    OSHostUseManualClock(start, advanceWhenIdle);
  }
  ~ManualClock() { OSHostUseRealClock(); }
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;
};

}  // namespace quor_test

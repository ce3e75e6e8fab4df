// The time base: conversions, the real clock's epoch and monotony.
#include "platform/os/os_time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/platform/os/os_test_support.h"

namespace {

using TimeBaseTest = OSSchedulerTest;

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
    // The nanosecond row is the inexact one: 6666667 ns is 405000.02 ticks, cut to 405000, which
    // converts back to 6666666, a difference of -1.
    EXPECT_LE(c.from(c.ticks) - c.value, 0) << c.value;  // never rounds up
  }
  // One tick short of the 60750 that make a millisecond.
  EXPECT_EQ(OSTicksToMilliseconds(60749), 0);  // truncates
  EXPECT_EQ(OSTicksToNanoseconds(405000), 6666666);
  EXPECT_EQ(OS_TIMER_CLOCK, 60750000u);
  // As a signed 32-bit value the second tick is -5, and 5 - (-5) = 10.
  EXPECT_EQ(OSDiffTick(5, 0xFFFFFFFBu), 10);  // across the wrap
}

TEST_F(TimeBaseTest, RealClockCountsFrom2000AndNeverGoesBack) {
  OSTime t0 = OSGetTime();
  // Shifts the count from 2000 to the 1970 epoch of std::time.
  int64_t unixSeconds = OSTicksToSeconds(t0) + 946684800;
  EXPECT_NEAR(static_cast<double>(unixSeconds), static_cast<double>(std::time(nullptr)), 5.0);
  for (int i = 0; i < 1000; ++i) {
    OSTime t1 = OSGetTime();
    // Equal readings are allowed, as two calls can fall within one tick.
    EXPECT_GE(t1, t0);
    t0 = t1;
  }
}

}  // namespace

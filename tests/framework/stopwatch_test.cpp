/*
 * Checks a stopwatch against a manual clock that moves only when the test advances it, so tick
 * counts can be compared exactly.
 */
#include "framework/stopwatch.h"

#include <gtest/gtest.h>

#include "os_environment.h"

namespace {

TEST(StopWatch, MeasuresTicksAndMicroseconds) {
  quor_test::ManualClock clock(1000, false);
  Quor::StopWatch idle(false);
  EXPECT_FALSE(idle.IsRunning());
  EXPECT_EQ(idle.GetElapsed(), 0u);
  EXPECT_EQ(idle.GetCumul(), 0u);

  Quor::StopWatch watch(true);
  OSHostAdvanceClock(OSMillisecondsToTicks(250));
  EXPECT_EQ(watch.GetElapsed(), 250u * 60750u);
  EXPECT_EQ(watch.GetElapsedUSec(), 250000u);
  EXPECT_EQ(watch.GetCumulUSec(), 250000u);
  // The watch started at tick 1000, so this end time is one millisecond, 60750 ticks, later.
  EXPECT_EQ(watch.GetElapsed(1000 + 60750), 60750u);

  watch.Restart();
  OSHostAdvanceClock(OSMicrosecondsToTicks(1500));
  EXPECT_EQ(watch.GetCumulUSec(), 1500u);
}

}  // namespace

// Timers over the OS time base under a manual clock, the random draw's range, and the string helpers.
#include <gtest/gtest.h>

#include "platform/os/os.h"
#include "platform/os/os_testing.h"
#include "sound/engine/data/sndCString.h"
#include "sound/engine/play/sndplay.h"

namespace {

TEST(SoundTimers, PausedTimeDoesNotCount) {
  OSHostUseManualClock(OSSecondsToTicks(100));
  const int32_t timer = SND_fn_hCreateTimer();
  ASSERT_NE(timer, -2);
  OSHostAdvanceClock(OSSecondsToTicks(3) / 2);
  EXPECT_NEAR(SND_fn_rGetCurrentTime(timer), 98304, 2);
  SND_fn_vPauseTimer(timer);
  OSHostAdvanceClock(OSSecondsToTicks(1));
  SND_fn_vPauseTimer(timer);  // a second pause keeps the first pause time
  OSHostAdvanceClock(OSSecondsToTicks(1));
  EXPECT_NEAR(SND_fn_fGetCurrentTime(timer), 1.5f, 1e-4f);
  SND_fn_vResumeTimer(timer);
  SND_fn_vResumeTimer(timer);  // resuming a running timer does nothing
  OSHostAdvanceClock(OSSecondsToTicks(1));
  EXPECT_NEAR(SND_fn_fGetCurrentTime(timer), 2.5f, 1e-4f);
  // A reset starts again from now, running even from a pause.
  SND_fn_vPauseTimer(timer);
  SND_fn_vResetTimer(timer);
  OSHostAdvanceClock(OSSecondsToTicks(2));
  EXPECT_NEAR(SND_fn_fGetCurrentTime(timer), 2.0f, 1e-4f);
  SND_fn_vDestroyTimer(timer);
  EXPECT_EQ(SND_fn_fGetCurrentTime(timer), 0.0f);
  EXPECT_EQ(SND_fn_rGetCurrentTime(-2), 0);
  OSHostUseRealClock();
}

TEST(SoundRandom, DrawsStayInTheRange) {
  for (int i = 0; i < 2000; ++i) {
    const int32_t r = SND_fn_rGetRandomSnd(65536);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 65536);
  }
}

TEST(SoundStrings, BoundedCaseFreeHelpers) {
  EXPECT_EQ(SND_fn_lStriCmp("Sound", "SOUND"), 0);
  EXPECT_EQ(SND_fn_lStriCmp("a", "b"), -1);
  EXPECT_EQ(SND_fn_lStriCmp("c", "a"), 2);
  char out[8] = "zzzzzzz";
  SND_fn_vStrncpy(out, "abcdef", 4);
  EXPECT_STREQ(out, "abc");
  SND_fn_vStrncat(out, "xyz", 5);
  EXPECT_STREQ(out, "abcx");
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"-42x", -42}, {"x1", 0}, {"", 0}, {"17", 17}};
  for (const Case& c : cases) EXPECT_EQ(SND_fn_lStringToLong(c.text), c.value) << c.text;
}

}  // namespace

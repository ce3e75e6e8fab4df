// Timers over the OS time base under a manual clock, the random draw's range, and the string helpers.
#include <gtest/gtest.h>

#include "platform/os/os.h"
#include "platform/os/os_testing.h"
#include "sound/engine/data/sndCString.h"
#include "sound/engine/play/Fader.h"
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

// The timed fader: a zero duration jumps at once; a fade reads the curve by the timer and ends at its
// target, letting its timer go; volumes below -96 dB read as -96.
TEST(TimedFader, FollowsTheCurveByItsTimerAndEndsAtTheTarget) {
  OSHostUseManualClock(OSSecondsToTicks(100));
  const int32_t lowest = SND_fn_hCreateTimer();
  SND_fn_vDestroyTimer(lowest);
  {
    Fader fader;
    EXPECT_FALSE(fader.IsFading());
    EXPECT_EQ(fader.GetCurrentVolume(), 0.0f);
    fader.SetTargetVolume(-20.0f, 0.0f, SND_eFadeLinear);
    EXPECT_FALSE(fader.IsFading());
    EXPECT_EQ(fader.GetCurrentVolume(), -20.0f);
    fader.SetTargetVolume(0.0f, 2.0f, SND_eFadeLinear);
    EXPECT_TRUE(fader.IsFading());
    OSHostAdvanceClock(OSSecondsToTicks(1));
    const float mid = static_cast<float>(fn_rGetVolFadeAttenuationFromTo(32768, SND_eFadeLinear, -20 * 65536, 0)) / 65536.0f;
    EXPECT_NEAR(fader.GetCurrentVolume(), mid, 0.01f);
    // A new target starts from the volume reached, on a timer started again.
    fader.SetTargetVolume(-40.0f, 1.0f, SND_eFadeLinear);
    EXPECT_NEAR(fader.GetCurrentVolume(), mid, 0.05f);
    OSHostAdvanceClock(OSSecondsToTicks(1));
    EXPECT_EQ(fader.GetCurrentVolume(), -40.0f);
    EXPECT_FALSE(fader.IsFading());
    fader.SetTargetVolume(-200.0f, 0.0f, SND_eFadeLinear);
    fader.SetTargetVolume(-200.0f, 4.0f, SND_eFadeLinear);
    OSHostAdvanceClock(OSSecondsToTicks(1));
    EXPECT_EQ(fader.GetCurrentVolume(), -96.0f);
  }
  // The fader gave its timer back when it went.
  const int32_t timer = SND_fn_hCreateTimer();
  EXPECT_EQ(timer, lowest);
  SND_fn_vDestroyTimer(timer);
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

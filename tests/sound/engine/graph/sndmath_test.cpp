// The fixed-point, decibel and fade maths against the values the engine relies on.
#include "sound/engine/graph/sndmath.h"

#include <gtest/gtest.h>

#include <cmath>


namespace {

TEST(SndMath, FixedPointAndDecibelTable) {
  // Values are 16.16 fixed point: 65536 is 1.0, or 1 dB. So 98304 times itself is 1.5 * 1.5 =
  // 2.25, or 147456, and 6553600 is 100 per cent. The log fade at 0 gives -95.25 dB, just above
  // silence, while an unknown fade type gives silence itself and a division by zero gives 0.
  struct Case {
    const char* what;
    int32_t got;
    int32_t expected;
  } cases[] = {
      {"0 dB at 17 bits", SND_fn_lConvertDb2LinearVolume(0, 17), 65536},
      {"-96 dB at 17 bits", SND_fn_lConvertDb2LinearVolume(SND_C_VOLUME_SILENCE, 17), 0},
      {"below -96 dB", SND_fn_lConvertDb2LinearVolume(-7000000, 17), 0},
      {"100 percent", SND_fn_rConvertLinearVolume2dB(6553600), 0},
      {"0 percent", SND_fn_rConvertLinearVolume2dB(0), SND_C_VOLUME_SILENCE},
      {"log fade at 1", fn_rGetVolFadeAttenuation(65536, SND_eFadeLog), 0},
      {"log fade at 0", fn_rGetVolFadeAttenuation(0, SND_eFadeLog), -6242304},
      {"unknown fade", fn_rGetVolFadeAttenuation(30000, static_cast<_SND_tdeFadeType>(12)), SND_C_VOLUME_SILENCE},
      {"fade to itself", fn_rGetVolFadeAttenuationFromTo(12345, SND_eFadePow9, -400000, -400000), -400000},
      {"mul negative", SND_fn_rMulRealRealSnd(-65536, 32768), -32768},
      {"mul exact", SND_fn_rMulRealRealSnd(98304, 98304), 147456},
      {"quick mul", SND_fn_rMulRealRealQuickSnd(65536, 65536), 65536},
      {"div", SND_fn_rDivRealRealSnd(65536, 131072), 32768},
      {"div by zero", SND_fn_rDivRealRealSnd(65536, 0), 0},
      {"quick div small", SND_fn_rDivRealRealQuickSnd(16384, 65536), 16384},
      {"quick div large", SND_fn_rDivRealRealQuickSnd(6553600, 6553600), 65536},
      {"pow18 entry 2", SND_fn_rGetFadeTableEntry(SND_eFadePow18, 2), SND_C_VOLUME_SILENCE},
      {"pow18 entry 127", SND_fn_rGetFadeTableEntry(SND_eFadePow18, 127), 0},
      {"log entry 127", SND_fn_rGetFadeTableEntry(SND_eFadeLog, 127), 0},
      {"time none", SND_fn_rConvertFloatTimeToRealTime(-1.0f), SND_C_TIME_NONE},
      {"time finished", SND_fn_rConvertFloatTimeToRealTime(-2.0f), SND_C_TIME_FINISHED},
      {"time 1.5", SND_fn_rConvertFloatTimeToRealTime(1.5f), 98304},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // -6 dB is slightly generous: the quick product drops the low bits.
  const int32_t half = SND_fn_rConvertdB2LinearFractionnal(-393216);
  // The exact gain for -6 dB is 0.50119, or about 32846, so the accepted range begins just above
  // it.
  EXPECT_GT(half, 32900);
  EXPECT_LT(half, 33300);
  // dB to gain and back stays within about 1.5 per cent: the quick products drop low bits, and below
  // -48 dB a 16.16 gain has few bits left.
  for (int32_t dB = -90; dB <= 0; dB += 6) {
    const int32_t gain = SND_fn_lConvertDb2LinearVolume(dB * 65536, 17);
    // The factor 100 turns a gain into per cent, 65536 becoming 6553600. The tolerance is 0.15 dB
    // at 0 dB, 0.87 at -48 and 2.35 at -90, where the gain is only about 2 and one step is a large
    // change.
    EXPECT_NEAR(SND_fn_rConvertLinearVolume2dB(gain * 100) / 65536.0, dB, 0.015 * -dB + (dB >= -48 ? 0.15 : 1.0)) << dB;
  }
  int32_t integer = 0, fraction = 0;
  SND_fn_vSndRealTwinToSndReal(98304, &integer, &fraction);
  EXPECT_EQ(integer, 256);
  EXPECT_EQ(fraction, -8388608);
  // The way back of the "time none" case in the table above.
  EXPECT_EQ(SND_fn_fConvertRealTimeToFloatTime(SND_C_TIME_NONE), -1.0f);
}

TEST(SndMath, SCurveTablesHoldTheirTellingEntriesAndSymmetry) {
  struct Case {
    uint32_t i;
    int32_t soft;
    int32_t steep;
  } cases[] = {{1, -3767819, -4300708}, {8, -2434773, -2886204}, {32, -1171083, -1363687},
               {63, -403384, -404465},  {64, -387256, -385369},  {96, -73629, -50386},
               {120, -7404, -3233},     {127, -697, -271}};
  for (const Case& c : cases) {
    // The tolerance is 0.05 dB, about 3277 steps, so the entries near the top are held only
    // loosely here; the symmetry check below is tighter.
    EXPECT_NEAR(SND_fn_rGetFadeTableEntry(SND_eFadeSCurveSoft, c.i), c.soft, 0.05 * 65536) << c.i;
    EXPECT_NEAR(SND_fn_rGetFadeTableEntry(SND_eFadeSCurveSteep, c.i), c.steep, 0.05 * 65536) << c.i;
  }
  // The curves are symmetric in gain, not in decibels, so entries are turned into linear gains
  // before they are added.
  auto lin = [](int32_t dB) { return std::pow(10.0, dB / 65536.0 / 20.0); };
  for (_SND_tdeFadeType t : {SND_eFadeSCurveSoft, SND_eFadeSCurveSteep}) {
    EXPECT_EQ(SND_fn_rGetFadeTableEntry(t, 0), SND_C_VOLUME_SILENCE);
    // The last entry lies a little below 0 dB, so mirrored pairs add up to its gain and not to 1.
    // For the soft curve that is about 0.9988, and entries 63 and 64 give 0.4923 + 0.5065.
    const double top = lin(SND_fn_rGetFadeTableEntry(t, 127));
    for (uint32_t i = 1; i < 127; ++i)
      EXPECT_NEAR(lin(SND_fn_rGetFadeTableEntry(t, i)) + lin(SND_fn_rGetFadeTableEntry(t, 127 - i)), top, 1e-4) << i;
  }
  // Every table rises from its first entry to its last and never goes below -96 dB.
  for (int32_t t = 1; t <= 11; ++t) {
    for (uint32_t i = 1; i < 128; ++i) {
      const auto type = static_cast<_SND_tdeFadeType>(t);
      // Equal neighbours are allowed, as steep curves stay at silence for a while: Pow18 still
      // does at entry 2.
      EXPECT_GE(SND_fn_rGetFadeTableEntry(type, i), SND_fn_rGetFadeTableEntry(type, i - 1)) << t << " " << i;
      EXPECT_GE(SND_fn_rGetFadeTableEntry(type, i), SND_C_VOLUME_SILENCE);
    }
  }
}

TEST(SndMath, FadeFromToRunsTheCurveBothWays) {
  // Rising and falling fades meet their ends; a falling fade runs the curve backwards in time.
  EXPECT_NEAR(fn_rGetVolFadeAttenuationFromTo(65536, SND_eFadeLog, SND_C_VOLUME_SILENCE, 0), 0, 700);
  // Only a bound, since the log curve begins at -95.25 dB and not at silence.
  EXPECT_LT(fn_rGetVolFadeAttenuationFromTo(0, SND_eFadeLog, SND_C_VOLUME_SILENCE, 0), -90 * 65536);
  // A rise from -20 to 0 dB at a quarter of its time must match the fall from 0 to -20 dB at three
  // quarters. The tolerance of 700 is about 0.01 dB.
  const int32_t up = fn_rGetVolFadeAttenuationFromTo(16384, SND_eFadePow9, -20 * 65536, 0);
  const int32_t down = fn_rGetVolFadeAttenuationFromTo(65536 - 16384, SND_eFadePow9, 0, -20 * 65536);
  EXPECT_NEAR(up, down, 700);
}

TEST(SndMath, FastAtanAndHelpers) {
  // Results are in turns, a right angle being 0.25, and move in steps of about one degree: 1.0
  // gives 44/360 = 0.1222, and 1.01 gives 0.125. A tiny non-zero input already gives one step,
  // 0.0028, while 0 gives exactly 0.
  struct Case {
    float x;
    float turn;
  } cases[] = {{1.0f, 0.1222f}, {1.01f, 0.125f}, {-1.0f, -0.1222f}, {0.00001f, 0.0028f}, {100.0f, 0.2472f},
               {0.0f, 0.0f},    {1e20f, 0.25f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(SND_fn_fFastAtan(c.x), c.turn) << c.x;
  EXPECT_TRUE(SND_SndFloatEqual(1.0f, 1.05f, 0.1f));
  EXPECT_FALSE(SND_SndFloatEqual(1.0f, 1.2f, 0.1f));
  // The sign is dropped, and 5.5 equals the larger magnitude plus half the smaller, 4 + 1.5, where
  // the true length is 5.
  EXPECT_FLOAT_EQ(calcul_pseudo_d(-3.0f, 4.0f), 5.5f);
}

}  // namespace

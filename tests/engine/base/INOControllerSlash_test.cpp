// Slash detectors: runs from beyond one threshold to beyond the other within the time window, the
// one-update flag, combined axes and inactive detectors.
#include "engine/base/INOControllerSlash.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds -1.5, -0.5, 0.5, 1.5 (or the given values) dt apart; returns the update index that fired, or -1.
int FirstFiring(Quor::AccelDirectionDetector& d, float dt, const std::vector<float>& values) {
  int fired = -1;
  for (size_t i = 0; i < values.size(); ++i) {
    d.Update(dt, values[i]);
    if (d.IsDetected() && fired < 0) fired = static_cast<int>(i);
  }
  return fired;
}

TEST(SlashDetector, APositiveRunFiresOnlyWithinTheWindow) {
  const Quor::Slash tester = Quor::Slash::CreateTester(-1.2f, 1.2f, 0.15f);
  struct Case {
    float dt;
    std::vector<float> values;
    int fires;
  } cases[] = {
      {0.02f, {-1.5f, -0.5f, 0.5f, 1.5f}, 3},
      {0.01f, {-1.5f, -0.5f, 0.5f, 1.5f}, -1},  // 0.03 s: too short
      {0.06f, {-1.5f, -0.5f, 0.5f, 1.5f}, -1},  // 0.18 s: too long
      {0.02f, {-1.0f, 0.0f, 1.0f, 2.0f}, -1},   // does not start below -1.2
  };
  for (const Case& c : cases) {
    Quor::AccelDirectionDetector d(Quor::Slash::kPositive, tester);
    EXPECT_EQ(FirstFiring(d, c.dt, c.values), c.fires) << c.dt;
  }
  Quor::AccelDirectionDetector d(Quor::Slash::kPositive, tester);
  FirstFiring(d, 0.02f, {-1.5f, -0.5f, 0.5f, 1.5f});
  ASSERT_TRUE(d.IsDetected());
  EXPECT_FLOAT_EQ(d.GetDetectedSlash().amplitude, 3.0f);
  EXPECT_NEAR(d.GetDetectedSlash().duration, 0.06f, 1e-5f);
  d.Update(0.02f, 2.5f);  // still rising: the flag lasts one update
  EXPECT_FALSE(d.IsDetected());
  EXPECT_EQ(d.GetDetectedSlash().direction, Quor::Slash::kNone);
}

TEST(SlashDetector, ExpectedAxesMustAllFireInTheSameUpdate) {
  Quor::Detector d;
  d.Configure(0, 1, -1, 0);
  const float xs[] = {-1.5f, -0.5f, 0.5f, 1.5f};
  const float ys[] = {0.8f, 0.0f, -1.0f, -2.6f};
  bool fired = false;
  for (int i = 0; i < 4; ++i) {
    d.Update(0.02f, xs[i], ys[i], 1.0f);
    if (i < 3) {
      EXPECT_FALSE(d.SlashDetected());
    }
    fired = d.SlashDetected();
  }
  EXPECT_TRUE(fired);
  Quor::Detector onlyX;
  onlyX.Configure(0, 1, -1, 0);
  for (float x : xs) onlyX.Update(0.02f, x, 0.0f, 1.0f);  // y never swings
  EXPECT_FALSE(onlyX.SlashDetected());
}

TEST(SlashDetector, AnInactiveDetectorNeverChanges) {
  Quor::Detector d;
  EXPECT_EQ(d.GetAccelerometerIndex(), -1);
  for (float x : {-1.5f, -0.5f, 0.5f, 1.5f}) d.Update(0.02f, x, x, x);
  EXPECT_FALSE(d.SlashDetected());
  EXPECT_FALSE(d.Axis(0).IsDetected());
  Quor::Detector noDirection;
  noDirection.Configure(0, 0, 0, 0);
  for (float x : {-1.5f, -0.5f, 0.5f, 1.5f}) noDirection.Update(0.02f, x, 0.0f, 0.0f);
  EXPECT_TRUE(noDirection.Axis(0).IsDetected());
  EXPECT_FALSE(noDirection.SlashDetected());
}

}  // namespace

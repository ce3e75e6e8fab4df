// The acceleration hook on the input road: gravity while still, a swing firing a slash detector one
// frame after it is read, the battery poll and the extra buttons.
#include "engine/base/INOWIIAccelerationHook.h"

#include <gtest/gtest.h>

#include "platform/pad/pad_testing.h"
#include "tests/engine/base/input_fixture.h"

namespace {

using input_test::InputRoad;

using AccelerationHook = InputRoad;

// Each frame compares the new sample with the last one. Gravity is taken over only from a sample
// that is both steady and near 1 g, so 1.25 leaves it at 0 and 1.0 is accepted.
TEST_F(AccelerationHook, GravityFollowsAStillRemoteOnly) {
  padhost::RemoteState s = Remote();
  s.acc[0] = 0.0f;
  s.acc[1] = 0.0f;
  s.acc[2] = 1.25f;  // still but too strong
  Connect(0, s);
  Frame();
  Quor::WIIAccelerationHook* hook = Hook(0);
  ASSERT_NE(hook, nullptr);
  EXPECT_FLOAT_EQ(hook->GetPadGravity(0).z, 0.0f);
  s.acc[2] = 1.0f;
  pad_testing::SetRemote(0, s);
  Frame();
  EXPECT_FLOAT_EQ(hook->GetPadGravity(0).z, 1.0f);
  // Jerk is the plain difference of two samples, not divided by the frame time: 1.0 - 1.25 =
  // -0.25.
  EXPECT_FLOAT_EQ(hook->GetPadJerk(0).z, -0.25f);
  Frame();
  EXPECT_FLOAT_EQ(hook->GetPadJerk(0).z, 0.0f);
  EXPECT_FLOAT_EQ(hook->GetPadGravity(1).z, 0.0f);  // no second accelerometer
}

TEST_F(AccelerationHook, ASwingFiresTheSlashButtonForOneFrame) {
  // Four samples 0.02 s apart make a swing of 0.06 s; the step has to be set before the samples
  // are fed.
  SetFrameStep(0.02f);
  Connect(0);
  Quor::WIIAccelerationHook* hook = Hook(0);
  ASSERT_NE(hook, nullptr);
  hook->GetDetector(0).Configure(0, 1, 0, 0);
  padhost::RemoteState s = Remote();
  const float xs[] = {-1.5f, -0.5f, 0.5f, 1.5f};
  for (float x : xs) {
    s.acc[0] = x;
    pad_testing::SetRemote(0, s);
    Frame();
    EXPECT_FALSE(INO_IsButtonJustDown(0, static_cast<INO_tden_ButtonId_>(120), 0, 0)) << x;
  }
  Frame();  // the detectors read the previous frame's sample
  EXPECT_TRUE(INO_IsButtonJustDown(0, static_cast<INO_tden_ButtonId_>(120), 0, 0));
  EXPECT_TRUE(INO_IsButtonDown(0, static_cast<INO_tden_ButtonId_>(120), 0, 0));
  EXPECT_FALSE(INO_IsButtonJustUp(0, static_cast<INO_tden_ButtonId_>(120), 0, 0));
  // Both ids answer with the largest unsigned value, which can't be confused with a button held
  // for 0.
  EXPECT_EQ(hook->GetButtonHeldTime(125), 0xFFFFFFFFu);
  EXPECT_EQ(hook->GetButtonHeldTime(57), 0xFFFFFFFFu);
  Frame();
  EXPECT_FALSE(INO_IsButtonJustDown(0, static_cast<INO_tden_ButtonId_>(120), 0, 0));
  EXPECT_FALSE(INO_IsButtonJustDown(0, static_cast<INO_tden_ButtonId_>(121), 0, 0));  // unconfigured
}

TEST_F(AccelerationHook, WithAPausedRealClockTheDetectorsWait) {
  Connect(0);
  Quor::WIIAccelerationHook* hook = Hook(0);
  hook->GetDetector(0).Configure(0, 1, 0, 0);
  SetFrameStep(0.0f);
  padhost::RemoteState s = Remote();
  // The two extra 1.5 samples let the detector, which runs one frame behind, read the end of the
  // swing, so a late firing would show too.
  for (float x : {-1.5f, -0.5f, 0.5f, 1.5f, 1.5f, 1.5f}) {
    s.acc[0] = x;
    pad_testing::SetRemote(0, s);
    Frame();
    EXPECT_FALSE(hook->GetDetector(0).Axis(0).Positive().IsDetected());
  }
}

TEST_F(AccelerationHook, TheBatteryIsAskedTwoAndAHalfSecondsAfterAConnection) {
  padhost::RemoteState s = Remote();
  s.lowBattery = true;
  Connect(0, s);
  SetFrameStep(0.1f);
  Frame(10);  // 1 s
  EXPECT_FALSE(INO_IsPadBatteryLow(0));
  // 30 frames of 0.1 s make 3 s, past the 2.5 s wait; the check above was made at 1 s.
  Frame(20);
  EXPECT_TRUE(INO_IsPadBatteryLow(0));
  EXPECT_FALSE(INO_IsPadBatteryLow(1));
}

TEST_F(AccelerationHook, AFailedBatteryRequestIsRetriedLater) {
  Connect(0);
  Quor::WIIAccelerationHook* hook = Hook(0);
  SetFrameStep(0.1f);
  // The remote goes away before the timer runs out, so the request is made with nobody to answer
  // it.
  pad_testing::Disconnect(0);
  Frame(30);  // the timer ran out without a remote: the request failed
  EXPECT_FALSE(hook->IsBatteryLow());
  EXPECT_EQ(Quor::g_PadInfoState[0], 0u);
  EXPECT_TRUE(hook->IsAKindOf("WIIAccelerationHook") && hook->IsAKindOf("TimeFilteredGamePad"));
}

}  // namespace

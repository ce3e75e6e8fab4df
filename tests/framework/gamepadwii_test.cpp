// The Wii pad read through KPAD: acceleration rounding, the pointer, capabilities, samples and the motor.
#include "framework/gamepadwii.h"

#include <gtest/gtest.h>

#include "tests/framework/pad_fixture.h"

namespace {

using Quor::GamePadInterface;
using quor_test::PadFramework;

// Runs the manager on a clock of its own that starts at 1000, with the scripted remote on channel
// 0.
class GamePadWiiTest : public PadFramework {
 protected:
  Quor::InteractiveDeviceManager* manager = Quor::InteractiveDeviceManager::pRef;
  uint32_t time = 1000;
  // The remote must be in place before the frame, because the pad is created during the manager's
  // update. The cast to GamePadWii holds as device 0 is the pad made for this remote.
  Quor::GamePadWii* Connect(const padhost::RemoteState& s) {
    pad_testing::SetRemote(0, s);
    Frame();
    return static_cast<Quor::GamePadWii*>(manager->GetPhysicalDevice(0));
  }
  // The clock moves first, so the frame inside Connect runs at 1016.
  void Frame(uint32_t step = 16) { manager->Update(time += step); }
};

TEST_F(GamePadWiiTest, SamplesBecomeThePadState) {
  padhost::RemoteState s = Remote(WPAD_BUTTON_A | WPAD_BUTTON_HOME);
  s.acc[0] = 0.123f;
  s.acc[1] = -0.123f;
  s.acc[2] = 1.0f;
  s.pointerValid = true;
  s.pos[0] = -1.0f;
  s.pos[1] = -1.0f;
  s.dist = 1.75f;
  Quor::GamePadWii* pad = Connect(s);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->GetButton(GamePadInterface::Button3), 255);
  EXPECT_EQ(pad->GetButton(GamePadInterface::ButtonHome), 255);
  EXPECT_EQ(pad->GetButton(GamePadInterface::Button4), 0);
  // Both expected values fit rounding up to the next hundredth: 12.3 hundredths become 13, and
  // -12.3 become -12. Rounding to the nearest would give 0.12 for the first.
  EXPECT_FLOAT_EQ(pad->GetAcceleration(0).x, 0.13f);
  EXPECT_FLOAT_EQ(pad->GetAcceleration(0).y, -0.12f);
  EXPECT_FLOAT_EQ(pad->GetPosition().x, -1.0f);
  EXPECT_FLOAT_EQ(pad->GetDistance(), 1.75f);
  s.pointerValid = false;
  pad_testing::SetRemote(0, s);
  Frame();
  // s.dist still holds 1.75, so the -1 comes from the pointer being invalid and not from the
  // sample.
  EXPECT_FLOAT_EQ(pad->GetDistance(), -1.0f);
  EXPECT_EQ(pad->GetButtonDownThreshold(), 235);
}

TEST_F(GamePadWiiTest, ANunchukKeepsTheRemotesCapabilities) {
  // The extension is attached from the first frame, yet the second accelerometer, the stick and
  // the shoulder button stay absent.
  Quor::GamePadWii* pad = Connect(Remote(0, WPAD_DEV_FREESTYLE));
  const GamePadInterface::Capabilities& caps = pad->GetCapabilities();
  EXPECT_EQ(caps.m_Accelerometers[0], 1);
  EXPECT_EQ(caps.m_Accelerometers[1], 0);
  EXPECT_EQ(caps.m_Sticks[0], 0);
  EXPECT_EQ(caps.m_Buttons[GamePadInterface::ButtonHome], 1);
  EXPECT_EQ(caps.m_Buttons[GamePadInterface::ShoulderLeft1], 0);
  EXPECT_FLOAT_EQ(pad->GetStick(0).x, 0.0f);
  EXPECT_EQ(pad->GetActiveSampleCount(), 1);
  EXPECT_FALSE(pad->SetActiveSample(5));
}

TEST_F(GamePadWiiTest, TheMotorRunsForTheDurationOfAStrongEnoughVibration) {
  Quor::GamePadWii* pad = Connect(Remote());
  pad->SetVibrationDuration(0, 40000, 0, 300);
  EXPECT_TRUE(pad_testing::IsMotorOn(0));
  Frame(150);
  EXPECT_TRUE(pad_testing::IsMotorOn(0));
  // Disabling silences the motor without cancelling the running vibration, so enabling it again
  // before the end time restarts it.
  pad->SetVibrationEnabled(false);
  EXPECT_FALSE(pad_testing::IsMotorOn(0));
  pad->SetVibrationEnabled(true);
  EXPECT_TRUE(pad_testing::IsMotorOn(0));
  // 150 and 160 make 310 since the start, beyond the duration of 300.
  Frame(160);  // past the end time
  EXPECT_FALSE(pad_testing::IsMotorOn(0));

  pad->SetLowVibration(65535);  // no duration: never starts
  EXPECT_FALSE(pad_testing::IsMotorOn(0));
  pad->SetLowVibrationDuration(6400, 500);  // not above 6400
  EXPECT_FALSE(pad_testing::IsMotorOn(0));
}

TEST_F(GamePadWiiTest, ADisconnectedRemoteReportsOnceAndKeepsItsPad) {
  Quor::GamePadWii* pad = Connect(Remote(WPAD_BUTTON_A));
  // Fetched once and read again after the reconnection, which works because the pad is kept.
  auto* data = static_cast<Quor::GamePadWii::PlatformData*>(pad->GetPlatformSpecificData());
  EXPECT_EQ(data->m_Channel, 0);
  pad_testing::Disconnect(0);
  // Called directly rather than through the manager, so that the test sees the returned mask. The
  // loss is reported by one call; the next returns 0.
  EXPECT_EQ(pad->UpdateConnectionState(time), Quor::InteractiveDevice::JustDisconnected);
  EXPECT_EQ(pad->UpdateConnectionState(time), 0u);
  EXPECT_FALSE(pad->IsConnected());
  pad_testing::SetRemote(0, Remote());
  const uint32_t mask = pad->UpdateConnectionState(time);
  EXPECT_EQ(mask, Quor::InteractiveDevice::Connected | Quor::InteractiveDevice::JustConnected);
  EXPECT_EQ(data->m_LastConnectionMask, mask);
}

}  // namespace

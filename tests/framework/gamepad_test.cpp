// The pad state's change flags and zones, and the base gamepad's threshold, listeners and samples.
#include "framework/gamepad.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/framework/pad_fixture.h"

namespace {

using Quor::GamePadInterface;
using quor_test::PadFramework;

// A pad whose update copies a scripted state.
class ScriptedPad : public Quor::GamePad {
 public:
  void InternalUpdate(uint32_t) override {
    // Every scripted value is written again on each update; a value equal to the stored one must
    // not count as a change.
    for (const auto& b : buttons) m_PadState.SetButton(b.first, b.second);
    m_PadState.SetStickComponent(0, 0, stickX);
  }
  std::vector<std::pair<uint32_t, uint8_t>> buttons;
  float stickX = 0.0f;
};

// Counts calls rather than changes, so a listener registered twice adds two for one update.
struct Calls {
  int count = 0;
  void Changed(GamePadInterface*, uint8_t) { ++count; }
};

using GamePadTest = PadFramework;

// By default 128 is down and 127 is not. With a threshold of 0 even an untouched button at 0
// counts as down.
TEST_F(GamePadTest, TheThresholdDecidesWhatIsDown) {
  ScriptedPad pad;
  pad.GetPadState().SetButton(GamePadInterface::Button3, 128);
  pad.GetPadState().SetButton(GamePadInterface::Button4, 127);
  EXPECT_TRUE(pad.IsDown(GamePadInterface::Button3));
  EXPECT_FALSE(pad.GetButtonDown(GamePadInterface::Button4));
  pad.SetButtonDownThreshold(0);
  EXPECT_TRUE(pad.IsDown(GamePadInterface::Button1));
}

TEST_F(GamePadTest, StickZonesClampAndSmallChangesAreNoChange) {
  struct Case {
    float value;
    // Values inside the 0.2 dead zone become 0 and those beyond 0.95 become 1 with their sign
    // kept; 0.5 between them passes unscaled.
    float expected;
  } cases[] = {{0.1f, 0.0f}, {0.5f, 0.5f}, {0.99f, 1.0f}, {-0.99f, -1.0f}, {-0.19f, 0.0f}};
  GamePadInterface::PadState state;
  state.SetDeadZone(0, {0.2f, 0.2f});
  state.SetOutZone(0, {0.95f, 0.95f});
  for (const Case& c : cases) {
    state.SetStickComponent(0, 0, c.value);
    EXPECT_FLOAT_EQ(state.m_Stick[0].x, c.expected) << c.value;
  }
  state.SetStickComponent(0, 0, 0.5f);
  state.InitChanges();
  // A difference of one millionth is too small to raise the change flag, while the step to 0.6
  // raises it.
  state.SetStickComponent(0, 0, 0.5f + 1e-6f);
  EXPECT_FALSE(state.SomeValueChanged());
  state.SetStickComponent(0, 0, 0.6f);
  EXPECT_TRUE(state.SomeValueChanged());
}

TEST_F(GamePadTest, ResetClearsButtonsOnlyOnceUntilOneIsPressed) {
  GamePadInterface::PadState state;
  EXPECT_EQ(state.m_Flags, 0x8001u);
  state.SetButton(2, 200);
  // Bit 0 is set in a new state, cleared by a press and set again by Reset.
  EXPECT_EQ(state.m_Flags & 1u, 0u);
  state.InitChanges();
  state.Reset();
  EXPECT_EQ(state.m_Buttons[2], 0);
  EXPECT_EQ(state.m_Flags, 0x8001u);
  state.InitChanges();
  // No button was pressed since the last Reset, so this one must report no button change.
  state.Reset();
  EXPECT_FALSE(state.SomeButtonValueChanged());
}

TEST_F(GamePadTest, ListenersRunOnlyWhenSomethingChanged) {
  ScriptedPad pad;
  Calls calls;
  const auto f = GamePadInterface::Listener::Bind<Calls, &Calls::Changed>(&calls);
  pad.AddStateChangeFunctor(f);
  pad.Update(0);  // nothing changed yet: the new pad's button flag is cleared first
  EXPECT_EQ(calls.count, 0);
  pad.buttons = {{0, 255}};
  pad.Update(16);
  EXPECT_EQ(calls.count, 1);
  pad.Update(32);
  EXPECT_EQ(calls.count, 1);
  pad.AddStateChangeFunctor(f);
  pad.stickX = 0.5f;
  pad.Update(48);
  // The functor is now registered twice, so this one change adds two calls to the earlier one: 1 +
  // 2 = 3.
  EXPECT_EQ(calls.count, 3);
  pad.RemoveStateChangeFunctor(f);  // both entries go
  pad.stickX = -0.5f;
  pad.Update(64);
  EXPECT_EQ(calls.count, 3);
}

TEST_F(GamePadTest, TheBasePadHasOneSample) {
  ScriptedPad pad;
  EXPECT_EQ(pad.GetActiveSampleCount(), 1);
  EXPECT_TRUE(pad.SetActiveSampleIndex(0));
  EXPECT_FALSE(pad.SetActiveSampleIndex(1));
  EXPECT_EQ(pad.GetHardwarePortNumber(), 255);
  EXPECT_EQ(pad.UpdateConnectionState(0), Quor::InteractiveDevice::Disconnected);
}

}  // namespace

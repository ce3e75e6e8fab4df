// The time-filtered gamepad: held durations, one-frame edges, differences, and the hook giving the top
// place back when it goes.
#include "framework/gamepadtimefiltered.h"

#include <gtest/gtest.h>

#include "tests/framework/pad_fixture.h"

namespace {

using Quor::GamePadInterface;
using quor_test::PadFramework;

// Button 2 repeats whatever the test last stored in value, so a test scripts the button frame by
// frame. It keeps its state until value is changed.
class ValuePad : public Quor::GamePad {
 public:
  void InternalUpdate(uint32_t) override { m_PadState.SetButton(2, value); }
  uint8_t value = 0;
};

// One frame as the device manager runs it: connection update, then update.
void Frame(Quor::TimeFilteredGamePad& hook, uint32_t time) {
  hook.UpdateConnectionState(time);
  hook.Update(time);
}

using TimeFilteredTest = PadFramework;

// Only a value change moves the button's state, so the steps below differ in time alone.
TEST_F(TimeFilteredTest, HeldIsTrueOnlyInTheUpdateThatReachesTheDuration) {
  ValuePad pad;
  Quor::TimeFilteredGamePad hook(&pad);
  pad.value = 255;
  Frame(hook, 1000);
  EXPECT_TRUE(hook.ButtonPressed(2));
  // The press falls at 1000, so a duration of 500 is reached at 1500. The update at 1490 has held
  // for 490 and says no; 1510 has held for 510 and is the first past the mark; at 1600 the mark
  // was already passed one update earlier, so the answer is no again.
  struct Step {
    uint32_t time;
    bool held;
  } steps[] = {{1400, false}, {1490, false}, {1510, true}, {1600, false}};
  for (const Step& s : steps) {
    Frame(hook, s.time);
    EXPECT_EQ(hook.ButtonHeld(2, 500), s.held) << s.time;
    EXPECT_FALSE(hook.ButtonPressed(2));
  }
  EXPECT_EQ(hook.GetButtonHeldTime(2), 600u);
  pad.value = 0;
  Frame(hook, 1700);
  EXPECT_TRUE(hook.ButtonReleased(2));
  // After the release the held time is all ones, which no longer counts from the press at 1000.
  EXPECT_EQ(hook.GetButtonHeldTime(2), 0xFFFFFFFFu);
  EXPECT_EQ(hook.GetButtonDifference(2), -255);
  Frame(hook, 1800);
  EXPECT_FALSE(hook.ButtonReleased(2));
}

TEST_F(TimeFilteredTest, TheThresholdOfThePadDecidesEdges) {
  ValuePad pad;
  Quor::TimeFilteredGamePad hook(&pad);
  hook.SetButtonDownThreshold(64);  // reaches the pad
  EXPECT_EQ(pad.GetButtonDownThreshold(), 64);
  // 10 is not zero but lies below the threshold of 64, so the press is dated 200, when the value
  // first exceeds it.
  pad.value = 10;
  Frame(hook, 100);
  pad.value = 200;
  Frame(hook, 200);
  EXPECT_TRUE(hook.ButtonPressed(2));
  EXPECT_EQ(hook.GetButtonHeldTime(2), 0u);
  pad.value = 250;
  Frame(hook, 300);
  EXPECT_FALSE(hook.ButtonPressed(2));
  EXPECT_EQ(hook.GetButtonHeldTime(2), 100u);  // press time kept
  EXPECT_TRUE(hook.ButtonValueChanged(2));
}

TEST_F(TimeFilteredTest, DestroyingTheOnlyHookPutsThePadBackOnTop) {
  pad_testing::SetRemote(0, Remote());
  Quor::InteractiveDeviceManager* manager = Quor::InteractiveDeviceManager::pRef;
  manager->Update(16);
  ASSERT_EQ(manager->GetDeviceCount(), 1u);
  auto* pad = static_cast<Quor::GamePad*>(manager->GetPhysicalDevice(0));
  {
    // The constructor alone puts the hook on top; the end of this scope destroys it while the pad
    // lives on.
    Quor::TimeFilteredGamePad hook(pad);
    EXPECT_EQ(manager->GetTopHook(0), &hook);
    EXPECT_TRUE(hook.IsAKindOf("InteractiveDeviceHook") && hook.IsAKindOf("GamePadHook"));
    EXPECT_EQ(hook.GetID(), 0);
  }
  EXPECT_EQ(manager->GetTopHook(0), pad);
}

}  // namespace

// The library's input functions over scripted remotes, and the HOME Button Menu lock through the shell.
#include "engine/script/AIfunctions_input.h"

#include <gtest/gtest.h>

#include "engine/shell/ENGaihooks.h"
#include "engine/shell/WiiHomeButton.h"
#include "platform/pad/pad_testing.h"
#include "tests/engine/base/input_fixture.h"

namespace {

using ScriptInput = input_test::InputRoad;

// The remote holds A before a single Frame, so that frame is the one where the press begins. Held
// and just-pressed therefore both answer for pad 0, while just-released stays 0 in every row.
TEST_F(ScriptInput, ButtonQueriesAnswerPerPadAndLock) {
  Connect(0);
  pad_testing::SetRemote(0, Remote(WPAD_BUTTON_A));
  Frame();
  struct Case {
    int32_t pad;
    uint32_t lock;
    int32_t pressed, justPressed;
  };
  const Case cases[] = {
      {0, 0, 255, 1},   // a held button answers 255, not 1
      {1, 0, 0, 0},     // no remote there
      {8, 0, 0, 0},     // beyond the last pad
      {-1, 0, 0, 0},    // taken as unsigned
      {0, 0x4, 0, 0},   // any lock bit silences the queries: no mask, no force
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pad " << c.pad << " lock " << c.lock);
    // The lock word is a global that the queries read at call time, so no new Frame is needed
    // between the rows.
    INO_gul_InputLogFlags = c.lock;
    EXPECT_EQ(AI_EvalFunc_IoButtonPressed_C(c.pad, INO_e_Button3), c.pressed);
    EXPECT_EQ(AI_EvalFunc_IoButtonJustPressed_C(c.pad, INO_e_Button3), c.justPressed);
    EXPECT_EQ(AI_EvalFunc_IoButtonJustReleased_C(c.pad, INO_e_Button3), 0);
  }
  // The last row leaves 0x4 in the lock word, which would silence the release checks below.
  INO_gul_InputLogFlags = 0;
  // An empty remote followed by one more Frame makes the release edge: just-released turns 1 and
  // held falls back to 0.
  pad_testing::SetRemote(0, Remote());
  Frame();
  EXPECT_EQ(AI_EvalFunc_IoButtonJustReleased_C(0, INO_e_Button3), 1);
  EXPECT_EQ(AI_EvalFunc_IoButtonJustReleased_C(8, INO_e_Button3), 0);
  EXPECT_EQ(AI_EvalFunc_IoButtonPressed_C(0, INO_e_Button3), 0);
  EXPECT_EQ(AI_EvalFunc_IsPadConnected_C(0), 1);
  EXPECT_EQ(AI_EvalFunc_IsPadConnected_C(2), 0);
  EXPECT_EQ(AI_EvalFunc_IoGetPadType_C(), 1);
  EXPECT_EQ(AI_EvalFunc_BalanceBoardExclusive_C(7), 7);
}

TEST_F(ScriptInput, RumbleStopAllStopsTheFirstFourPadsOnly) {
  for (int32_t chan = 0; chan < 4; ++chan) Connect(chan);
  for (int32_t pad = 0; pad < 4; ++pad) AI_EvalFunc_INO_RumbleStart_C(pad, 500);
  // Motors are looked at only after a Frame has followed the script's start or stop request.
  Frame();
  for (int32_t chan = 0; chan < 4; ++chan) EXPECT_TRUE(pad_testing::IsMotorOn(chan)) << chan;
  // Stopping pad 1 must leave pad 0 running, so the stop-all below still has motors to switch off.
  AI_EvalFunc_INO_RumbleStop_C(1);
  Frame();
  EXPECT_FALSE(pad_testing::IsMotorOn(1));
  EXPECT_TRUE(pad_testing::IsMotorOn(0));
  AI_EvalFunc_INO_RumbleStopAll_C();
  Frame();
  for (int32_t chan = 0; chan < 4; ++chan) EXPECT_FALSE(pad_testing::IsMotorOn(chan)) << chan;
}

TEST(ScriptHomeMenu, LockCountRisesAndFallsButNotBelowZero) {
  AI_SetHomeMenuHooks(nullptr);
  AI_EvalFunc_HBM_LockHomeMenu_C();  // no hook: nothing happens
  EXPECT_EQ(HBM_GetLockCount(), 0u);
  ENG_FillObjectScriptHooks();
  const struct {
    bool lock;
    uint32_t count;
  } steps[] = {{true, 1}, {true, 2}, {false, 1}, {false, 0}, {false, 0}, {true, 1}, {false, 0}};
  // The fifth step unlocks at zero and the sixth expects 1. Had the extra unlock been counted as
  // -1, that lock would only bring the count back to 0.
  for (const auto& s : steps) {
    s.lock ? AI_EvalFunc_HBM_LockHomeMenu_C() : AI_EvalFunc_HBM_UnlockHomeMenu_C();
    EXPECT_EQ(HBM_GetLockCount(), s.count);
  }
  // The hook table outlives the test, so it is emptied again here.
  AI_SetHomeMenuHooks(nullptr);
}

}  // namespace

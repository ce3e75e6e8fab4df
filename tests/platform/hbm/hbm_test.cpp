// The HOME menu stand-in over a paused game: what it draws over the game's frame, and the choices taken
// from the remote's buttons and from A with the pointer on a button.
#include "platform/hbm/hbm.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/hbm/hbm_testing.h"
#include "platform/os/os.h"
#include "platform/pad/wpad.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_testing.h"

namespace {

class HbmTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    OSInit();
    VIHostUseManualRetrace(true);
    VIInit();
  }
  void SetUp() override {
    hbm_testing::Reset();
    // The paused game's frame on screen: a mid grey.
    game_.assign(640 * 480 * 2, 0);
    for (size_t i = 0; i < game_.size(); i += 4) game_[i] = 160, game_[i + 1] = 128, game_[i + 2] = 160, game_[i + 3] = 128;
    VIConfigure(&GXNtsc480IntDf);
    VISetBlack(false);
    VISetNextFrameBuffer(game_.data());
    VIFlush();
    VIHostRetrace();
    HBMCreate(nullptr);
    HBMInit();
  }
  void TearDown() override { HBMDelete(); }

  // One remote: its buttons pressed this frame and its pointer.
  HBMSelectBtnNum Calc(uint32_t trig, float x = 0.0f, float y = 0.0f) {
    KPADStatus status{};
    status.trig = trig;
    HBMControllerData data{};
    data.wiiCon[0] = {&status, x, y, 0};
    return HBMCalc(&data);
  }

  std::vector<uint8_t> game_;
};

TEST_F(HbmTest, DrawsItsMenuOverTheDimmedGame) {
  Calc(0);
  HBMDraw();
  const auto* fb = static_cast<const uint8_t*>(VIGetNextFrameBuffer());
  ASSERT_NE(fb, nullptr);
  ASSERT_NE(fb, game_.data());
  VIHostRetrace();
  EXPECT_EQ(VIGetCurrentFrameBuffer(), fb);
  // The game shows through darkened in the corner; the title and buttons' letters are white.
  EXPECT_LT(fb[0], 100);
  EXPECT_GT(fb[0], 16);
  uint32_t white = 0, button = 0;
  for (size_t i = 0; i < size_t{640} * 480 * 2; i += 2) {
    white += fb[i] == 235;
    button += fb[i] == 60;
  }
  EXPECT_GT(white, 1000u);
  EXPECT_GT(button, 10000u);
  // The game's own frame is left as it was.
  EXPECT_EQ(game_[0], 160);
  // Drawn again, the menu alternates between two buffers and keeps the background it took.
  HBMDraw();
  const auto* second = static_cast<const uint8_t*>(VIGetNextFrameBuffer());
  EXPECT_NE(second, fb);
  EXPECT_EQ(second[0], fb[0]);
}

TEST_F(HbmTest, ButtonsAndThePointerChoose) {
  // The press that opened the menu is not a choice.
  EXPECT_EQ(Calc(WPAD_BUTTON_HOME), HBM_SELECT_NULL);
  struct Case {
    uint32_t trig;
    float x, y;
    HBMSelectBtnNum choice;
  };
  // Buttons: rows at 150-210, 240-300 and 330-390 of 480 lines, columns 120-520 of 640.
  const Case cases[] = {
      {0, 0.0f, 0.0f, HBM_SELECT_NULL},
      {WPAD_BUTTON_B, 0.0f, 0.0f, HBM_SELECT_HOMEBTN},
      {WPAD_BUTTON_HOME, 0.0f, 0.0f, HBM_SELECT_HOMEBTN},
      {WPAD_BUTTON_1, 0.0f, 0.0f, HBM_SELECT_BTN1},
      {WPAD_BUTTON_2, 0.0f, 0.0f, HBM_SELECT_BTN2},
      {WPAD_BUTTON_A, 0.0f, 180.0f / 240 - 1, HBM_SELECT_HOMEBTN},
      {WPAD_BUTTON_A, 0.0f, 270.0f / 240 - 1, HBM_SELECT_BTN1},
      {WPAD_BUTTON_A, 0.5f, 360.0f / 240 - 1, HBM_SELECT_BTN2},
      {WPAD_BUTTON_A, 0.0f, 225.0f / 240 - 1, HBM_SELECT_NULL},  // between two buttons
      {WPAD_BUTTON_A, -0.9f, 180.0f / 240 - 1, HBM_SELECT_NULL},  // left of them
  };
  for (const Case& c : cases) EXPECT_EQ(Calc(c.trig, c.x, c.y), c.choice) << c.trig << " " << c.x << "," << c.y;
}

TEST_F(HbmTest, ThePointerLightsTheButtonUnderIt) {
  Calc(0, 0.0f, 270.0f / 240 - 1);
  HBMDraw();
  const auto* fb = static_cast<const uint8_t*>(VIGetNextFrameBuffer());
  // The second button's corner is lit, the first's is not.
  EXPECT_EQ(fb[(size_t{242} * 640 + 124) * 2], 120);
  EXPECT_EQ(fb[(size_t{152} * 640 + 124) * 2], 60);
}

}  // namespace

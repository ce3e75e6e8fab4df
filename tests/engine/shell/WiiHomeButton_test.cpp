#include "engine/shell/WiiHomeButton.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ax/ax.h"
#include "platform/gx/gx_testing.h"
#include "platform/hbm/hbm_testing.h"
#include "tests/engine/shell/strap_fixture.h"

namespace {

class HomeMenu : public shell_test::ManualFrames {
 protected:
  void SetUp() override {
    ManualFrames::SetUp();
    hbm_testing::Reset();
    HBM_InitModule();
    tm->SetWorldSpeedFactor(0.5f);
  }
  void PressHome() {
    pad_testing::SetRemote(0, Remote(WPAD_BUTTON_HOME));
    INO_Update();
  }
};

TEST_F(HomeMenu, OverAPausedGameItKeepsTheGamesPauseAndRestoresTime) {
  for (int alreadyPaused = 0; alreadyPaused < 2; ++alreadyPaused) {
    if (alreadyPaused) tm->Lock();
    const int32_t locks = tm->m_LockCount;
    PressHome();
    hbm_testing::ScriptChoice(HBM_SELECT_HOMEBTN, 2);
    GXHostTraceStart();
    HBM_Loop();
    // The menu opens on the renderer's neutral state and gives the game its own back, swap table 3 as
    // start-up set it (the depth of field reads through it).
    const std::vector<std::string> gx = GXHostTraceStop();
    EXPECT_NE(std::find(gx.begin(), gx.end(), "GXSetTevSwapModeTable 0 0 1 2 3"), gx.end());
    std::string table3;
    for (const std::string& l : gx)
      if (l.rfind("GXSetTevSwapModeTable 3 ", 0) == 0) table3 = l;
    EXPECT_EQ(table3, "GXSetTevSwapModeTable 3 2 1 0 3");
    EXPECT_FALSE(HBM_IsMenuOpen());
    EXPECT_FALSE(hbm_testing::IsCreated());
    EXPECT_EQ(gb_OldGamePauseStatus, alreadyPaused);
    EXPECT_EQ(tm->m_LockCount, locks);
    EXPECT_FLOAT_EQ(tm->GetWorldSpeedFactor(), 0.5f);
    EXPECT_EQ(hbm_testing::CalcCount(), 3);
    pad_testing::SetRemote(0, Remote(0));
    INO_Update();
  }
  tm->Unlock();
}

// The menu draws on the renderer's neutral state and its close cleans the display for the game; when the
// service ends the renderer holds the state the game left, whether the menu opened or not.
TEST_F(HomeMenu, TheServiceGivesTheRendererTheGamesStateBack) {
  for (bool open : {false, true}) {
    GX_GXSetZMode(1, GX_GREATER, 0);
    if (open) {
      PressHome();
      hbm_testing::ScriptChoice(HBM_SELECT_HOMEBTN, 1);
    }
    HBM_Loop();
    EXPECT_EQ(hbm_testing::CreateCount(), open ? 1 : 0);
    EXPECT_EQ(g_GXI_HW_States.uc_ZCompare, 1) << open;
    EXPECT_EQ(g_GXI_HW_States.ul_ZFunc, static_cast<uint32_t>(GX_GREATER)) << open;
    EXPECT_EQ(g_GXI_HW_States.uc_ZUpdate, 0) << open;
    pad_testing::SetRemote(0, Remote(0));
    INO_Update();
  }
}

// The aux effects' returns are muted while the menu is open and come back as they were when it closes.
TEST_F(HomeMenu, TheAuxReturnsAreMutedWhileTheMenuIsOpen) {
  AXSetAuxAReturnVolume(0x6000);
  AXSetAuxBReturnVolume(0x7000);
  AXSetAuxCReturnVolume(0x8000);
  PressHome();
  HBM_Update();
  ASSERT_TRUE(HBM_IsMenuOpen());
  EXPECT_EQ(AXGetAuxAReturnVolume(), 0);
  EXPECT_EQ(AXGetAuxBReturnVolume(), 0);
  EXPECT_EQ(AXGetAuxCReturnVolume(), 0);
  hbm_testing::ScriptChoice(HBM_SELECT_HOMEBTN, 0);
  HBM_Update();
  EXPECT_FALSE(HBM_IsMenuOpen());
  EXPECT_EQ(AXGetAuxAReturnVolume(), 0x6000);
  EXPECT_EQ(AXGetAuxBReturnVolume(), 0x7000);
  EXPECT_EQ(AXGetAuxCReturnVolume(), 0x8000);
  pad_testing::SetRemote(0, Remote(0));
  INO_Update();
}

TEST_F(HomeMenu, ALockShowsTheIconInstead) {
  HBM_LockHomeMenu();
  PressHome();
  HBM_Loop();
  EXPECT_FALSE(HBM_IsMenuOpen());
  EXPECT_TRUE(HBM_IsIconDisplayed());
  HBM_HideIcon(0);
  EXPECT_FALSE(HBM_IsIconDisplayed());
  HBM_UnlockHomeMenu();
  HBM_UnlockHomeMenu();  // not locked: reported, the count stays at 0
  EXPECT_EQ(gi_LockCount, 0);
  EXPECT_EQ(hbm_testing::CreateCount(), 0);
}

}  // namespace

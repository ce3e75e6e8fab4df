#include "engine/shell/WiiHomeButton.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/RuloInterface.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/WORinit.h"
#include "graphics/display/GDIrecorder.h"
#include "graphics/display/GRO.h"
#include "graphics/gx/GXInterface.h"
#include "platform/ax/ax.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"
#include "platform/hbm/hbm_testing.h"
#include "platform/sc/sc.h"
#include "platform/sc/sc_testing.h"
#include "platform/vi/vi.h"
#include "tests/engine/shell/strap_fixture.h"
#include "tools/bigwriter.h"
#include "tools/tplwriter.h"
#include "ui/InterfaceManager.h"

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

// The menu's frozen picture is the paused game drawn once more, once, without the game's texts: the text
// objects and the interface's clips are left out of that draw alone.
TEST_F(HomeMenu, ItsPictureIsTheGameDrawnAgainWithoutItsTexts) {
  static int s_Draws = 0;
  static bool s_TextsLeftOut = false;
  GDI_RecordingDevice display;
  CInterfaceManager interface;
  WOR_tdst_World_* const world = reinterpret_cast<WOR_tdst_World_*>(&display);  // never read here
  GDInterface* const savedDisplay = GDInterface::pst_Instance;
  CInterfaceManager* const savedInterface = CInterfaceManager::m_pInstance;
  const ENG_tdpfn_Display savedDraw = ENG_gp_Display;
  WOR_tdst_World_* const savedWorld = MAI_gst_MainHandles.pst_World;
  GDInterface::pst_Instance = &display;
  CInterfaceManager::m_pInstance = &interface;
  MAI_gst_MainHandles.pst_World = world;
  const auto textRender = GRO_gast_Interface[GRO_2DText].pfn_Render;
  GRO_gast_Interface[GRO_2DText].pfn_Render = [](OBJ_tdst_GameObject_*) {};
  const auto withTexts = GRO_gast_Interface[GRO_2DText].pfn_Render;
  s_Draws = 0;
  ENG_gp_Display = [](void*, GDInterface*, int32_t onlyBeforeDisplay) {
    ++s_Draws;
    s_TextsLeftOut = onlyBeforeDisplay == 0 && GRO_gast_Interface[GRO_2DText].pfn_Render == nullptr &&
                     CInterfaceManager::m_pInstance->l_SortOrderLimit < -1000000;
  };
  PressHome();
  hbm_testing::ScriptChoice(HBM_SELECT_HOMEBTN, 3);
  HBM_Loop();
  EXPECT_EQ(s_Draws, 1);
  EXPECT_TRUE(s_TextsLeftOut);
  EXPECT_EQ(GRO_gast_Interface[GRO_2DText].pfn_Render, withTexts);
  EXPECT_EQ(interface.l_SortOrderLimit, 0x7FFFFFFF);
  GRO_gast_Interface[GRO_2DText].pfn_Render = textRender;
  ENG_gp_Display = savedDraw;
  MAI_gst_MainHandles.pst_World = savedWorld;
  CInterfaceManager::m_pInstance = savedInterface;
  GDInterface::pst_Instance = savedDisplay;
  pad_testing::SetRemote(0, Remote(0));
  INO_Update();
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

// The remotes' speakers are not fed while the menu is open: their feed stops as it opens, after the game's
// sounds and videos are paused, and starts again as it closes, before their volume is reset.
std::vector<std::string> g_speakerCalls;

TEST_F(HomeMenu, TheRemoteSpeakersFeedStopsWhileTheMenuIsOpen) {
  SSoundEngineCalls calls = CRuloInterface::Calls();
  calls.suspendSpeakers = [] { g_speakerCalls.push_back("suspend"); };
  calls.resumeSpeakers = [] { g_speakerCalls.push_back("resume"); };
  CRuloInterface::SetCalls(&calls);
  g_speakerCalls.clear();
  PressHome();
  HBM_Update();
  ASSERT_TRUE(HBM_IsMenuOpen());
  EXPECT_EQ(g_speakerCalls, (std::vector<std::string>{"suspend"}));
  HBM_Update();
  EXPECT_EQ(g_speakerCalls, (std::vector<std::string>{"suspend"})) << "a frame of the open menu";
  hbm_testing::ScriptChoice(HBM_SELECT_HOMEBTN, 0);
  HBM_Update();
  EXPECT_FALSE(HBM_IsMenuOpen());
  EXPECT_EQ(g_speakerCalls, (std::vector<std::string>{"suspend", "resume"}));
  CRuloInterface::SetCalls(nullptr);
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

// The icon's size on each kind of set: 56 frame-buffer pixels, widened or narrowed (and on PAL made taller)
// so that it shows square.
TEST(HomeIcon, ItsSizeFollowsTheAspectRatioAndTheTvFormat) {
  struct Case {
    uint8_t aspect;
    uint32_t tv;
    float width, height;
  };
  const Case cases[] = {
      {SC_ASPECT_RATIO_4x3, VI_NTSC, 1.11529f, 1.0f},
      {SC_ASPECT_RATIO_4x3, VI_EURGB60, 1.11529f, 1.0f},
      {SC_ASPECT_RATIO_4x3, VI_PAL, 1.06667f, 1.176533f},
      {SC_ASPECT_RATIO_16x9, VI_NTSC, 0.864f, 1.0f},
      {SC_ASPECT_RATIO_16x9, VI_EURGB60, 0.864f, 1.0f},
      {SC_ASPECT_RATIO_16x9, VI_PAL, 0.814038f, 1.185185f},
  };
  for (const Case& c : cases) {
    float w = 0.1f, h = 0.2f;
    HBM_IconAspect(c.aspect, c.tv, &w, &h);
    EXPECT_FLOAT_EQ(w, 0.1f * c.width) << int(c.aspect) << " " << c.tv;
    EXPECT_FLOAT_EQ(h, 0.2f * c.height) << int(c.aspect) << " " << c.tv;
  }
}

// A HOME press the game cannot allow shows the icon at the lower left of the screen: it fades in over
// 300 ms, stays until 1,300 ms and fades out until 1,600 ms, blended over the frame by its alpha; a
// second press meanwhile does nothing. Without the icon's file nothing is drawn.
TEST_F(HomeMenu, TheNotAvailableIconFadesInStaysAndFadesOut) {
  namespace fs = std::filesystem;
  const fs::path disc = fs::temp_directory_path() / ("hbm_icon_" + std::to_string(getpid()));
  fs::create_directories(disc / "HomeButton2");
  dvd_testing::SetDiscRoot(disc.string());
  SCSetAspectRatioForTesting(SC_ASPECT_RATIO_4x3);
  VIHostSetTvFormat(VI_NTSC);
  // The renderer's state record and GX agree again, whatever the tests before left in either.
  GXI_ResetNeutralStatesForExternalPlugins();
  GXSetViewport(0.0f, 0.0f, 640.0f, 448.0f, 0.0f, 1.0f);
  GXSetScissor(0, 0, 640, 448);
  // Alpha by 100 ms steps from the first drawing.
  const int32_t fade[] = {0, 85, 170, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 170, 85};
  tm->m_FrameUs = 100000;
  HBM_LockHomeMenu();
  for (bool withFile : {false, true}) {
    if (withFile) {
      tools::TplPicture red{56, 56, std::vector<uint32_t>(56 * 56, 0xFF0000FFu)};
      ASSERT_TRUE(
          tools::WriteWholeFile((disc / "HomeButton2" / "homeBtnIcon.tpl").string(), tools::TplFile({red})));
    }
    HBM_InitModule();
    PressHome();
    HBM_Loop();
    ASSERT_TRUE(HBM_IsIconDisplayed());
    // Each step draws over a frame cleared to grey, as each of the game's frames starts cleared.
    std::vector<uint8_t> xfb(640 * 448 * 2);
    auto clear = [&xfb] {
      GXSetCopyClear(GXColor{0x40, 0x40, 0x40, 0xFF}, 0xFFFFFF);
      GXSetDispCopySrc(0, 0, 640, 448);
      GXSetDispCopyDst(640, 448);
      GXCopyDisp(xfb.data(), GX_TRUE);
      GXDrawDone();
    };
    std::vector<uint32_t> efb(640 * 448);
    // The icon's middle: x from 0.125 of the width over 56 x 1.11529 pixels, y from 0.65 of the height
    // over 56.
    const size_t middle =
        static_cast<size_t>(0.65f * 448.0f + 28.0f) * 640 + static_cast<size_t>(80.0f + 31.0f);
    const size_t outside =
        static_cast<size_t>(0.65f * 448.0f + 28.0f) * 640 + static_cast<size_t>(80.0f + 66.0f);
    // The red under the icon's middle at each step, and the pixel beside it.
    std::vector<int32_t> red(sizeof fade / sizeof fade[0], -1);
    std::vector<uint32_t> beside(red.size(), 0);
    for (size_t step = 0; step < sizeof fade / sizeof fade[0]; ++step) {
      if (step == 5) {
        pad_testing::SetRemote(0, Remote(0));
        INO_Update();
        PressHome();
        HBM_Loop();
      }
      clear();
      GXHostTraceStart();
      HBM_DrawIcon(0);
      const std::vector<std::string> gx = GXHostTraceStop();
      EXPECT_TRUE(HBM_IsIconDisplayed()) << step;
      // Cut to whole numbers from float steps: within one of the exact value.
      EXPECT_NEAR(gi_IconAlpha, fade[step], 1) << step;
      const bool drawn =
          std::any_of(gx.begin(), gx.end(), [](const std::string& l) { return l.rfind("GXBegin", 0) == 0; });
      EXPECT_EQ(drawn, withFile) << step;
      // The first step draws at alpha 0, at the icon's first frame.
      if (!withFile || step == 0) continue;
      GXHostReadEfb(efb.data(), 640, 448);
      red[step] = static_cast<int32_t>((efb[middle] >> 16) & 255);
      beside[step] = efb[outside];
    }
    if (withFile) {
      // Blended by its alpha over the same cleared frame: brighter as it fades in, steady while it
      // stays, the same again at the same alpha as it fades out, and nothing drawn beside it.
      EXPECT_LT(red[1], red[2]);
      EXPECT_LT(red[2], red[3]);
      for (size_t step = 4; step <= 13; ++step) EXPECT_EQ(red[step], red[3]) << step;
      EXPECT_NEAR(red[14], red[2], 4);  // alphas within one, a 6-bit frame buffer
      EXPECT_NEAR(red[15], red[1], 4);
      EXPECT_GT(red[1], static_cast<int32_t>((beside[1] >> 16) & 255));
      for (size_t step = 2; step < red.size(); ++step) EXPECT_EQ(beside[step], beside[1]) << step;
    }
    HBM_DrawIcon(0);
    EXPECT_FALSE(HBM_IsIconDisplayed());
    EXPECT_EQ(gf_IconLifeTime, -1.0f);
    pad_testing::SetRemote(0, Remote(0));
    INO_Update();
  }
  HBM_UnlockHomeMenu();
  EXPECT_EQ(hbm_testing::CreateCount(), 0);
  dvd_testing::SetDiscRoot("");
  fs::remove_all(disc);
}

}  // namespace

// The GX display device over the host GX and a hand-driven video interface: the render mode and frame
// sizes of each console setting, the first colour clear, the frame shown, the GPU watchdog and the
// loading screen's fade.
#include "graphics/gx/GXInterface.h"

#include "engine/base/LOAread.h"
#include "framework/MEMdyn.h"
#include "graphics/gx/GXImaterial.h"
#include "platform/os/os_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/os_report_testing.h"
#include "platform/vi/vi.h"
#include "tests/graphics/gx_device_fixture.h"

namespace {

// Each test makes its device, some after choosing the TV format and console settings.
class GXInterfaceTest : public gx_test::DeviceTest<> {
 protected:
  void SetUp() override {}
  void AfterDevice() override { GXHostWithholdDrawDone(false); }
  // A white 4 x 4 RGBA8 picture in map 0.
  static void LoadWhitePicture() {
    alignas(32) static uint8_t white[64];
    std::fill(std::begin(white), std::end(white), 0xFF);
    static GXTexObj picture;
    GXInitTexObj(&picture, white, 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXLoadTexObj(&picture, GX_TEXMAP0);
  }
};

size_t Count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST_F(GXInterfaceTest, TheRenderModeFollowsTheTelevisionFormatAndTheConsoleSettings) {
  struct Case {
    uint32_t format;
    uint8_t eurgb60;
    uint32_t efbHeight, xfbSize;
  };
  const Case cases[] = {
      {VI_NTSC, 0, 448, 614464},    {VI_MPAL, 0, 448, 614464}, {VI_PAL, 0, 528, 675904},
      {VI_PAL, 1, 480, 675904},     {VI_EURGB60, 1, 480, 614464},
  };
  for (const Case& c : cases) {
    VIHostSetTvFormat(c.format);
    SCSetEuRgb60ModeForTesting(c.eurgb60);
    GXInterface* d = MakeDevice();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GXI_MaxExternalFrameBufferSize, c.xfbSize) << c.format;
    EXPECT_EQ(FRAME_BUFFER_WIDTH, 640.0f);
    EXPECT_EQ(FRAME_BUFFER_HEIGHT, static_cast<float>(c.efbHeight)) << c.format;
    EXPECT_EQ(d->ul_FrameHeight, c.efbHeight);
    EXPECT_EQ(d->p_CurrentXfb, d->p_XfbB);
    d->BeforeDisplay();
    float v[6];
    GXGetViewportv(v);
    EXPECT_EQ(v[2], 640.0f);
    EXPECT_EQ(v[3], static_cast<float>(c.efbHeight)) << c.format;
    DeleteDevice();
  }
}

TEST_F(GXInterfaceTest, TheFirstColourClearFlipsTwiceAndShowsTheColour) {
  GXInterface* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  GXHostTraceStart();
  d->Clear(3, 0xFF0000FFu);  // opaque red, stored 0xAABBGGRR
  std::vector<std::string> lines = GXHostTraceStop();
  EXPECT_EQ(Count(lines, "GXCopyDisp"), 2u);
  VIHostRetrace();
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> rgb = VIHostLastFrameRgb(&w, &h);
  ASSERT_EQ(w, 640u);
  ASSERT_EQ(h, 448u);
  const uint8_t* mid = &rgb[(static_cast<size_t>(h / 2) * w + w / 2) * 3];
  EXPECT_NEAR(mid[0], 255, 4);
  EXPECT_NEAR(mid[1], 0, 4);
  EXPECT_NEAR(mid[2], 0, 4);

  GXHostTraceStart();
  d->Clear(3, 0xFF00FF00u);
  EXPECT_EQ(Count(GXHostTraceStop(), "GXCopyDisp"), 0u);
  // The copy of each flip clears the EFB with the colour set then: green reaches the screen one flip
  // later, from the other frame buffer.
  uint8_t* before = d->p_CurrentXfb;
  for (int flip = 0; flip < 2; ++flip) {
    VIHostRetrace();
    d->Flip();
    VIHostRetrace();
    rgb = VIHostLastFrameRgb(&w, &h);
    mid = &rgb[(static_cast<size_t>(h / 2) * w + w / 2) * 3];
    EXPECT_NEAR(mid[0], flip == 0 ? 255 : 0, 4) << flip;
    EXPECT_NEAR(mid[1], flip == 0 ? 0 : 255, 4) << flip;
  }
  EXPECT_EQ(d->p_CurrentXfb, before);
}

// A screen blacked out with a countdown of 3 (as the logo video leaves it) comes back at the third flip.
TEST_F(GXInterfaceTest, TheUnblankCountdownShowsThePictureAgainAtItsThirdFlip) {
  GXInterface* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  d->Clear(3, 0xFF0000FFu);  // the first colour clear: red on screen
  VISetBlack(true);
  VIFlush();
  d->i_UnblankCountdown = 3;
  for (int flip = 1; flip <= 4; ++flip) {
    VIHostRetrace();
    d->Flip();
    VIHostRetrace();
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> rgb = VIHostLastFrameRgb(&w, &h);
    ASSERT_EQ(w, 640u);
    const uint8_t* mid = &rgb[(static_cast<size_t>(h / 2) * w + w / 2) * 3];
    EXPECT_NEAR(mid[0], flip < 3 ? 0 : 255, 4) << flip;
  }
  EXPECT_EQ(d->i_UnblankCountdown, 0);
}

// The display attached to the screen takes the render mode's frame-buffer width.
TEST_F(GXInterfaceTest, AttachingTheDisplayTakesTheFrameBufferWidth) {
  GXInterface* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  const float width = FRAME_BUFFER_WIDTH;
  FRAME_BUFFER_WIDTH = 608.0f;  // as a mode with horizontal overscan would give
  d->AttachDisplay(nullptr);
  FRAME_BUFFER_WIDTH = width;
  EXPECT_EQ(d->l_Width, 608);
  EXPECT_EQ(d->l_Height, 448);
}

// The background loader unloads textures while the frame that drew them is still queued for the GPU:
// those draws still show the texture as it was, and its memory goes only once the flip's draw done has
// passed; what is unloaded after that draw done waits for the next one.
TEST_F(GXInterfaceTest, ATextureUnloadedMidFrameStillDrawsAndItsMemoryGoesAtTheFlip) {
  GXInterface* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->InitTexture(4, 0), 1);
  // 16 x 16 green (source texels are blue, green, red, alpha), in entries 1 and 2.
  std::vector<uint8_t> green;
  for (int i = 0; i < 16 * 16; ++i) green.insert(green.end(), {0, 255, 0, 255});
  const GXI_tdst_TextureDesc desc = {
      16, 16, 32, 0, 0, 0.0f, green.data(), static_cast<uint32_t>(green.size()), nullptr, 0};
  for (uint32_t entry : {1u, 2u}) ASSERT_EQ(GXI_Texture_Load(d, &desc, entry), 1);
  const uint32_t bytes = GXGetTexBufferSize(16, 16, GX_TF_RGBA8, GX_FALSE, 0);
  d->Clear(3, 0xFF000000u);
  const MATH_tdst_Vector_ corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  const float st[4] = {0, 0, 1, 1};
  const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  GXI_DrawRectangleEx(d, corners, 0.5f, st, white, 0, 1, 0);
  GXI_RectangleBatcher::Get().Flush(d);
  GXI_Texture_Unload(d, 1);
  EXPECT_EQ(gs_st_Textures.dst_Textures[1].p_Data, nullptr);
  // Memory handed out after the unload (the same size: the freed block would be the first taken) is
  // written before the GPU draws the queued rectangle.
  auto* later = static_cast<uint8_t*>(_MEM_p_AllocAlign2(bytes, 32, "test"));
  ASSERT_NE(later, nullptr);
  std::memset(later, 0, bytes);
  GXDrawDone();
  const uint32_t mid = gx_test::EfbAt(320, 224);
  EXPECT_EQ(mid & 0xFFFFFFu, 0x00FF00u) << std::hex << mid;
  _MEM_Free(later);
  EXPECT_EQ(GXI_Texture_RetiredMark(), 1u);
  // A mark taken before entry 2 goes frees entry 1's memory only.
  const uint32_t mark = GXI_Texture_RetiredMark();
  GXI_Texture_Unload(d, 2);
  GXI_Texture_FreeRetired(mark);
  EXPECT_EQ(GXI_Texture_RetiredMark(), 1u);
  VIHostRetrace();
  d->Flip();
  EXPECT_EQ(GXI_Texture_RetiredMark(), 0u);
}

TEST_F(GXInterfaceTest, AGpuThatNeverFinishesAbortsTheFrameAndTheNextFrameIsFine) {
  GXInterface* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  GXHostWithholdDrawDone(true);
  VIHostRetrace();
  OSHostBeginReportCapture();
  const OSTime start = OSGetTime();
  d->Flip();
  const OSTime waited = OSGetTime() - start;
  EXPECT_EQ(OSHostEndReportCapture(), "\nGPU hang !!!!!!!!!!!!Abort frame...\n");
  // 101 sleeps of at least 1 ms each.
  EXPECT_GE(waited, OSMillisecondsToTicks(101));

  GXHostWithholdDrawDone(false);
  VIHostRetrace();
  OSHostBeginReportCapture();
  d->Flip();
  EXPECT_EQ(OSHostEndReportCapture(), "");
  EXPECT_EQ(gbDrawDoneOccured, 1);
}

// The neutral reset for the HOME menu, media errors and hang recovery leaves the swap tables as start-up
// set them: the depth of field reads its depth texture through table 3 for the rest of the run.
TEST_F(GXInterfaceTest, TheNeutralResetLeavesTheSwapTablesOfStartUp) {
  auto last = [](const std::vector<std::string>& lines, uint32_t table) {
    const std::string prefix = "GXSetTevSwapModeTable " + std::to_string(table) + " ";
    std::string found;
    for (const std::string& l : lines)
      if (l.rfind(prefix, 0) == 0) found = l;
    return found;
  };
  GXHostTraceStart();
  ASSERT_NE(MakeDevice(), nullptr);
  const std::vector<std::string> startUp = GXHostTraceStop();
  GXHostTraceStart();
  GXI_ResetNeutralStatesForExternalPlugins();
  const std::vector<std::string> reset = GXHostTraceStop();
  EXPECT_EQ(last(startUp, 3), "GXSetTevSwapModeTable 3 2 1 0 3");
  for (uint32_t table : {1u, 2u, 3u}) EXPECT_EQ(last(reset, table), last(startUp, table)) << table;
}

TEST_F(GXInterfaceTest, TheLoadingScreenDrawsItsPictureInTheFadesGreyAtEachRetrace) {
  GXInterface* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  LoadWhitePicture();
  g_bLoadingScreenFirstFrame = 1;
  g_eLoadingScreenState = 1;
  g_fLoadingScreenFadeProgress = 0.5f;
  g_bLoadingScreenIsActive = 1;
  for (int i = 0; i < 3; ++i) VIHostRetrace();
  g_bLoadingScreenIsActive = 0;
  g_eLoadingScreenState = 0;
  uint32_t w = 0, h = 0;
  const std::vector<uint8_t> rgb = VIHostLastFrameRgb(&w, &h);
  ASSERT_EQ(w, 640u);
  const uint8_t* centre = &rgb[(static_cast<size_t>(h / 2) * w + w / 2) * 3];
  const uint8_t* outside = &rgb[(static_cast<size_t>(h / 2) * w + w / 2 + 80) * 3];
  EXPECT_NEAR(centre[0], 255 * 0.54, 12);
  EXPECT_NEAR(centre[1], 255 * 0.54, 12);
  EXPECT_NEAR(outside[0], 0, 4);
  EXPECT_EQ(g_bLoadingScreenFirstFrame, 0);
}

// Progressive output is chosen when the console asks for it and a component cable is in; a console
// still scanning interlaced first shows 100 black retraces.
TEST_F(GXInterfaceTest, AProgressiveConsoleWithACableSwitchesAfterAHundredBlackRetraces) {
  struct Case {
    const char* what;
    uint8_t setting;
    uint32_t cable;
    uint32_t extraRetraces;
    uint32_t scanAfter;
  } cases[] = {
      {"interlaced console", 0, 1, 0, VI_INTERLACE},
      {"no component cable", 1, 0, 0, VI_INTERLACE},
      {"switch from interlaced", 1, 1, 100, VI_PROGRESSIVE},
      {"already progressive", 1, 1, 0, VI_PROGRESSIVE},
      {"back to interlaced", 0, 0, 0, VI_INTERLACE},
  };
  uint32_t plain = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SCSetProgressiveModeForTesting(c.setting);
    VIHostSetDTVStatus(c.cable);
    const uint32_t before = VIGetRetraceCount();
    ASSERT_NE(MakeDevice(), nullptr);
    const uint32_t retraces = VIGetRetraceCount() - before;
    if (plain == 0) plain = retraces;
    EXPECT_EQ(retraces, plain + c.extraRetraces);
    EXPECT_EQ(VIGetScanMode(), c.scanAfter);
    EXPECT_EQ(g_st_mode.viTVmode & 3u, c.scanAfter == VI_PROGRESSIVE ? VI_PROGRESSIVE : VI_INTERLACE);
    DeleteDevice();
  }
  VIHostSetDTVStatus(0);
}

// A reset asked for while the loading screen runs fades to black at once, unless an error is handled.
TEST_F(GXInterfaceTest, AResetDuringTheLoadingScreenFadesToBlackAtOnce) {
  GXInterface* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  LoadWhitePicture();
  static bool wantsReset = false;
  const GXI_tdst_LoadingHooks* saved = GXI_pst_GetLoadingHooks();
  static GXI_tdst_LoadingHooks hooks;
  hooks = GXI_LoadingHooks();
  hooks.pfn_WantReset = [] { return wantsReset; };
  GXI_SetLoadingHooks(&hooks);
  struct Case {
    const char* what;
    bool reset;
    uint8_t handleError;
    int32_t state;
    float progress;
  } cases[] = {
      {"no reset: the pulse goes on", false, 0, 1, 0.52f},
      {"reset: black at once", true, 0, 3, 0.0f},
      {"reset while an error is handled", true, 1, 1, 0.52f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wantsReset = c.reset;
    g_bHandleError = c.handleError;
    g_eLoadingScreenState = 1;
    g_fLoadingScreenFadeProgress = 0.5f;
    g_bLoadingScreenIsActive = 1;
    VIHostRetrace();
    g_bLoadingScreenIsActive = 0;
    EXPECT_EQ(g_eLoadingScreenState, c.state);
    EXPECT_NEAR(g_fLoadingScreenFadeProgress, c.progress, 1e-5f);
  }
  g_bHandleError = 0;
  g_eLoadingScreenState = 0;
  GXI_SetLoadingHooks(saved);
}

// After the neutral reset for the outside libraries the renderer's own states are back: its rectangles
// keep the engine's colour order, the viewport covers the mode's XFB height and every stage reads the
// rasterised colour through swap table 2 again.
TEST_F(GXInterfaceTest, TheNeutralResetRebuildsTheRenderersOwnStates) {
  GXInterface* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  GXHostTraceStart();
  GXI_ResetNeutralStatesForExternalPlugins();
  const std::vector<std::string> lines = GXHostTraceStop();
  EXPECT_EQ(Count(lines, "GXSetViewport 0 0 640 " + std::to_string(g_st_mode.xfbHeight) + " 0 1"), 1u);
  std::string lastTable1, lastTable2, lastStage[16];
  for (const std::string& l : lines) {
    if (l.rfind("GXSetTevSwapModeTable 1 ", 0) == 0) lastTable1 = l;
    if (l.rfind("GXSetTevSwapModeTable 2 ", 0) == 0) lastTable2 = l;
    unsigned stage = 0;
    if (std::sscanf(l.c_str(), "GXSetTevSwapMode %u", &stage) == 1 && l.rfind("GXSetTevSwapModeTable", 0) != 0 &&
        stage < 16)
      lastStage[stage] = l;
  }
  EXPECT_EQ(lastTable1, "GXSetTevSwapModeTable 1 1 1 1 1");  // green in all four
  EXPECT_EQ(lastTable2, "GXSetTevSwapModeTable 2 3 2 1 0");  // alpha, blue, green, red
  for (unsigned i = 0; i < 16; ++i) {
    EXPECT_EQ(lastStage[i], "GXSetTevSwapMode " + std::to_string(i) + " 2 0");
    EXPECT_EQ(g_GXI_HW_States.aul_SwapRas[i], static_cast<uint32_t>(GX_TEV_SWAP2));
  }
  d->Clear(3, 0xFF000000u);
  GXI_DrawRectangle(d, 0.0f, 0.0f, 0.5f, 1.0f, 0xFF0000FFu, 0);  // engine red
  GXI_DrawRectangle(d, 0.5f, 0.0f, 0.5f, 1.0f, 0xFFFF0000u, 0);  // engine blue
  std::vector<uint32_t> efb(640 * 448);
  GXHostReadEfb(efb.data(), 640, 448);
  EXPECT_EQ(efb[224 * 640 + 100] & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(efb[224 * 640 + 500] & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(GXInterfaceTest, TheGeneratedGradientHoldsRowAndColumnInEachTexel) {
  ASSERT_NE(MakeDevice(), nullptr);
  std::vector<uint8_t> rgba(256 * 256 * 4);
  ASSERT_NE(GXGetTexObjData(&g_GradientTexture), nullptr);
  ASSERT_TRUE(GXHostDecodeTexture(GXGetTexObjData(&g_GradientTexture), 256, 256, GX_TF_IA8, nullptr, 0, 0,
                                  rgba.data()));
  const uint8_t* t = &rgba[(7 * 256 + 5) * 4];
  EXPECT_EQ(t[0], 5);  // intensity: the column
  EXPECT_EQ(t[3], 7);  // alpha: the row
}

int g_IconDraws = 0, g_Wakes = 0;

TEST_F(GXInterfaceTest, TheFlipDrawsTheHomeIconAndWakesTheLoaderInSpeedMode) {
  GXInterface* d = MakeDevice();
  ASSERT_NE(d, nullptr);
  g_IconDraws = g_Wakes = 0;
  static GXI_tdst_LoadingHooks hooks;
  hooks = GXI_LoadingHooks();
  hooks.pfn_HomeIconShown = [] { return true; };
  hooks.pfn_DrawHomeIcon = [] { ++g_IconDraws; };
  hooks.pfn_WakeLoader = [] { ++g_Wakes; };
  GXI_SetLoadingHooks(&hooks);
  const uint32_t speedMode = LOA_gb_SpeedMode;
  LOA_gb_SpeedMode = 0;
  VIHostRetrace();
  d->Flip();
  LOA_gb_SpeedMode = 1;
  VIHostRetrace();
  d->Flip();
  LOA_gb_SpeedMode = speedMode;
  GXI_SetLoadingHooks(nullptr);
  EXPECT_EQ(g_IconDraws, 2);
  EXPECT_EQ(g_Wakes, 1);
}

TEST_F(GXInterfaceTest, TheErrorPageDrawsWhiteGlyphsOnBlack) {
  ASSERT_NE(MakeDevice(), nullptr);
  GXI_alloc_font();
  GXI_ErrBegin();
  GXI_ErrPrint("HI");
  std::vector<uint32_t> efb(640 * 448);
  GXHostReadEfb(efb.data(), 640, 448);
  // The glyphs start at the 5 % margin (x 32) of the first line.
  uint32_t lit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 32; x < 56; ++x) lit += (efb[y * 640 + x] & 0xFF) > 200 ? 1 : 0;
  EXPECT_GT(lit, 20u);
  uint32_t stray = 0;
  for (int y = 30; y < 448; y += 7)
    for (int x = 0; x < 640; x += 7) stray += (efb[y * 640 + x] & 0xFFFFFF) != 0 ? 1 : 0;
  EXPECT_EQ(stray, 0u);
  // Blend kind 2 leaves the blend as it was.
  GX_GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_SRCALPHA, GX_LO_NOOP);
  GXI_DrawText(0, 100, "x", 0, 0, 0, 2);
  EXPECT_EQ(g_GXI_HW_States.ul_BlendDst, static_cast<uint32_t>(GX_BL_SRCALPHA));
  VIHostRetrace();  // the page's flip waits for a retrace
  GXI_ErrEnd();
}

TEST(RomFont, EachCharacterHasItsCellAndOthersShowAsAQuestionMark) {
  alignas(32) static uint8_t buffer[OS_FONT_SIZE_ANSI];
  ASSERT_EQ(OSInitFont(reinterpret_cast<OSFontHeader*>(buffer)), 1u);
  void* image = nullptr;
  int32_t x = -1, y = -1, w = 0;
  const char* text = "A\x80";
  const char* next = OSGetFontTexture(text, &image, &x, &y, &w);
  EXPECT_EQ(next, text + 1);
  EXPECT_EQ(x, 12);  // 'A' is cell 33: column 1, row 2
  EXPECT_EQ(y, 32);
  EXPECT_EQ(w, 12);
  OSGetFontTexture(next, &image, &x, &y, &w);
  EXPECT_EQ(x, ('?' - 0x20) % 16 * 12);
  EXPECT_EQ(OSGetFontTexture("", &image, &x, &y, &w)[0], 0);
}

TEST_F(GXInterfaceTest, TheLoadingPulseStaysBetweenAFifthAndFullOverEightyRetraces) {
  g_eLoadingScreenState = 1;
  g_fLoadingScreenFadeProgress = 0.2f;
  int entered = -1, period = 0;
  for (int i = 0; i < 400; ++i) {
    const int32_t was = g_eLoadingScreenState;
    GXI_LoadingScreenFade();
    EXPECT_GE(g_fLoadingScreenFadeProgress, 0.2f);
    EXPECT_LE(g_fLoadingScreenFadeProgress, 1.0f);
    if (was == 1 && g_eLoadingScreenState == 2) {
      if (entered >= 0) period = i - entered;
      entered = i;
    }
  }
  EXPECT_EQ(period, 80);
  // A fade to black ends idle at 0.
  g_eLoadingScreenState = 3;
  for (int i = 0; i < 60; ++i) GXI_LoadingScreenFade();
  EXPECT_EQ(g_eLoadingScreenState, 0);
  EXPECT_EQ(g_fLoadingScreenFadeProgress, 0.0f);
}

}  // namespace

namespace {

// A 16 x 8 CMPR texture (four 4x4 blocks, two per 8x8 tile row): block 0 opaque red/blue with the
// indices 0,1,2,3 along each row; block 1 with colours in transparent order.
std::vector<uint8_t> CmprTexture() {
  std::vector<uint8_t> t(4 * 8 * 2, 0);
  auto put = [&](size_t block, uint16_t c0, uint16_t c1, uint8_t row) {
    uint8_t* b = &t[block * 8];
    b[0] = static_cast<uint8_t>(c0 >> 8), b[1] = static_cast<uint8_t>(c0);
    b[2] = static_cast<uint8_t>(c1 >> 8), b[3] = static_cast<uint8_t>(c1);
    for (int i = 0; i < 4; ++i) b[4 + i] = row;
  };
  put(0, 0xF800, 0x001F, 0x1B);  // indices 0 1 2 3
  put(1, 0x001F, 0xF800, 0x1B);  // second colour not below the first: mean and transparent
  return t;
}

TEST(CmprTexel, ReadsTheColourOfEachIndexAndWrapsTheCoordinates) {
  const std::vector<uint8_t> t = CmprTexture();
  struct Case {
    float u, v;
    uint32_t want;
  };
  const Case cases[] = {
      {0.0f / 16, 0.0f, 0x0000FFFFu},   // red
      {1.0f / 16, 0.0f, 0xFF0000FFu},   // blue
      {2.0f / 16, 0.0f, 0x5500AAFFu},   // two thirds red
      {3.0f / 16, 0.0f, 0xAA0055FFu},   // two thirds blue
      {4.0f / 16, 0.0f, 0xFF0000FFu},   // block 1, index 0: blue
      {6.0f / 16, 0.0f, 0x7F007FFFu},   // the mean
      {7.0f / 16, 0.0f, 0u},            // transparent
      {1.0f + 1.0f / 16, 0.0f, 0xFF0000FFu},  // u wraps
      {-15.0f / 16, 0.0f, 0xFF0000FFu},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GXI_GetCmprTexel(t.data(), static_cast<uint32_t>(t.size()), 16, 8, c.u, c.v), c.want) << c.u;
  // A texel outside the data or an empty texture reads as nothing.
  EXPECT_EQ(GXI_GetCmprTexel(t.data(), 8, 16, 8, 0.5f, 0.0f), 0u);
  EXPECT_EQ(GXI_GetCmprTexel(t.data(), static_cast<uint32_t>(t.size()), 0, 8, 0.5f, 0.0f), 0u);
}

}  // namespace

namespace {

TEST(ErrorPage, LongLinesAreCutAtSixtyCharactersAndANullCentredLineMovesUp) {
  GDInterface::pst_Instance = nullptr;
  FRAME_BUFFER_WIDTH = 640.0f;
  GXI_ErrBegin();
  EXPECT_EQ(gi_crash, 1);
  EXPECT_EQ(gi_crashX, 32);
  EXPECT_EQ(gi_crashY, 0);
  const std::string text(130, 'x');
  GXI_ErrPrint(text.c_str());
  EXPECT_EQ(gi_crashY, 3 * 24);
  GXI_ErrPrint("");
  EXPECT_EQ(gi_crashY, 4 * 24);
  GXI_ErrPrintVC(nullptr);
  EXPECT_EQ(gi_crashY, 3 * 24);
  GXI_ErrPrintVC("centred");
  EXPECT_EQ(gi_crashY, 4 * 24);
  GXI_ErrEnd();
  EXPECT_EQ(gi_crash, 0);
}

}  // namespace

// After-effects on GX: how many passes each effect runs for its parameters, and what a pass draws.
#include "graphics/gx/GXIafterfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/display/GDIafterfx.h"
#include "graphics/gx/GXIhwstates.h"
#include "graphics/gx/GXInterface.h"
#include "tests/graphics/gx_device_fixture.h"

namespace {

class GXIafterfxTest : public gx_test::DeviceTest<> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    device_->Clear(3, 0xFF000000u);
    GXI_PreBefore2D();
  }
  void TearDown() override {
    GXI_PostBefore2D();
    DeviceTest::TearDown();
  }
};

size_t Count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

TEST_F(GXIafterfxTest, BlursRunOneIterationPerHalvingAboveTheThreshold) {
  struct Case {
    void (*run)();
    size_t copies, quads;
  };
  const Case cases[] = {
      {[] { GXI_AE_BigBlur(0.001f, 1); }, 0, 0},
      {[] { GXI_AE_BigBlur(0.01f, 1); }, 3, 12},
      {[] { GXI_AE_MotionSmooth(0.001f, 0.0f); }, 0, 0},
      {[] { GXI_AE_MotionSmooth(-0.01f, 0.0f); }, 3, 6},
      {[] { GXI_AE_Remanence(0.05f); }, 0, 0},
      {[] { GXI_AE_ColorBalance(0.0f, 0.3f); }, 0, 0},
      // Glow with kernel 0.1: no blur iteration, the copies before and after it.
      {[] { GXI_AE_Glow(16.0f, 32.0f, 0.1f); }, 3, 4},
      {[] { GXI_AE_ZoomSmooth(0.1f, 0.5f, 0.5f, 0); }, 4, 8},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    GXHostTraceStart();
    cases[i].run();
    const std::vector<std::string> lines = GXHostTraceStop();
    EXPECT_EQ(Count(lines, "GXCopyTex"), cases[i].copies) << i;
    EXPECT_EQ(Count(lines, "GXBegin"), cases[i].quads) << i;
  }
}

TEST_F(GXIafterfxTest, ANegativeRemanenceInvertsTheFrameAndBack) {
  GXHostTraceStart();
  GXI_AE_Remanence(-0.5f);
  const std::vector<std::string> lines = GXHostTraceStop();
  EXPECT_EQ(Count(lines, "GXSetBlendMode 1 3 0 5"), 2u);
  GXHostTraceStart();
  GXI_AE_Remanence(0.5f);
  EXPECT_EQ(Count(GXHostTraceStop(), "GXSetBlendMode 1 3 0 5"), 0u);
}

TEST_F(GXIafterfxTest, TheStartUpInstallsTheEffectsOfTheAfterEffectPass) {
  EXPECT_EQ(GDI_AfterEffects::m_Blur_CB, GXI_AE_SmoothBlur);
  EXPECT_EQ(GDI_AfterEffects::m_Glow_CB, GXI_AE_Glow);
  EXPECT_EQ(GDI_AfterEffects::m_preBefore2D_CB, GXI_PreBefore2D);
  EXPECT_EQ(GDI_AfterEffects::m_RotateSmooth_CB, nullptr);
  EXPECT_EQ(GDI_AfterEffects::m_Pinch_CB, nullptr);
}

TEST_F(GXIafterfxTest, MotionBlurAlphaIsCappedAt255) {
  GXI_AE_MotionBlur(1.5f);
  EXPECT_EQ(g_GXI_HW_States.auc_MatColor[3], 255);
  GXI_AE_MotionBlur(0.5f);
  EXPECT_EQ(g_GXI_HW_States.auc_MatColor[3], 127);
}

TEST_F(GXIafterfxTest, BrightnessAddsGreyAndDarkensThroughTheInvertedFrame) {
  std::vector<uint32_t> efb(640 * 448);
  GXI_AE_Brightness(0.75f);
  GXHostReadEfb(efb.data(), 640, 448);
  EXPECT_NEAR(static_cast<int>((efb[100 * 640 + 100] >> 8) & 255), 127, 4);
  // Darker: a grey of 127 inverted (128), raised by 127 (255) and inverted back: black.
  GXI_AE_Brightness(0.25f);
  GXHostReadEfb(efb.data(), 640, 448);
  EXPECT_NEAR(static_cast<int>((efb[100 * 640 + 100] >> 8) & 255), 0, 4);
}

TEST_F(GXIafterfxTest, TheFrameCopyKeepsWhatWasDrawn) {
  GXI_AE_SendColorQuadToFrameBuffer(GXColor{0, 255, 0, 255}, GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
  GXI_AE_CopyFrameBufferToTexture(&g_AfterFXTextures[0]);
  // The processor reads the copy once it is written, as on the console.
  GXDrawDone();
  const uint8_t* t = static_cast<const uint8_t*>(GXGetTexObjData(&g_AfterFXTextures[0]));
  // RGBA8 tiles: AR pairs, then GB pairs 32 bytes on.
  EXPECT_EQ(t[1], 0);
  EXPECT_EQ(t[32], 255);
  EXPECT_EQ(GetPtrPixel(const_cast<uint8_t*>(t), 640, 448, 5, 6), t + 161 * 64 + (2 * 4 + 1) * 2);
}

// The depth blur blends sharp and blurred copies of the frame: a frame of one colour keeps its colour,
// near and far alike, from the first frame the effect is on.
TEST_F(GXIafterfxTest, TheDepthBlurKeepsAFrameOfOneColour) {
  std::vector<uint32_t> efb(640 * 448);
  for (int frame = 0; frame < 2; ++frame) {
    GXI_AE_SendColorQuadToFrameBuffer(GXColor{40, 200, 80, 255}, GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
    GXI_AE_DepthBlur(2.0f, 10.0f, 0.0f);
    GXHostReadEfb(efb.data(), 640, 448);
    for (const int at : {100 * 640 + 100, 224 * 640 + 320, 400 * 640 + 600}) {
      EXPECT_NEAR(static_cast<int>((efb[at] >> 16) & 255), 40, 8) << frame << " " << std::hex << efb[at];
      EXPECT_NEAR(static_cast<int>((efb[at] >> 8) & 255), 200, 8) << frame << " " << std::hex << efb[at];
      EXPECT_NEAR(static_cast<int>(efb[at] & 255), 80, 8) << frame << " " << std::hex << efb[at];
    }
  }
}

}  // namespace

// Materials and primitives on GX: the blend table, fog to black, the alpha test, batched rectangles and
// what they draw, and the floor-reflection probe.
#include "graphics/gx/GXImaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/display/GDIrectangle.h"
#include "graphics/gx/GXIhwstates.h"
#include "tests/graphics/gx_device_fixture.h"

namespace {

// The rectangle batcher and gs_st_Globals outlive a test, and some tests end with vertices still
// queued. TearDown drops those and resets the fog and reflection fields before the base fixture's
// own teardown, so the next test starts without them.
class GXImaterialTest : public gx_test::DeviceTest<> {
 protected:
  void TearDown() override {
    GXI_RectangleBatcher::Get().clear();
    gs_st_Globals.uc_FogEnable = 0;
    gs_st_Globals.uc_FogToBlack = 0;
    gs_st_Globals.ul_ReflectionProbe = 0;
    gs_st_Globals.ul_ReflectionValid = 0;
    DeviceTest::TearDown();
  }
};

// The blend mode sits in the flags word from bit 16 up: Mode(9) is 0x00090000, which leaves the
// low bits free for the option flags.
uint32_t Mode(uint32_t mode) { return mode << 16; }

TEST_F(GXImaterialTest, TheBlendModeOfTheFlagsSetsTheBlendFactors) {
  struct Case {
    uint32_t flags;
    uint32_t type, src, dst;
  };
  // The rows run in order on one device, and the last depends on the one before it, so a new row
  // must not go between them. The options combine: mode 1 alone gives SRCALPHA and INVSRCALPHA,
  // DestAlpha reads the destination's alpha instead, and InvertAlpha swaps the pair, giving
  // INVDSTALPHA and DSTALPHA.
  const Case cases[] = {
      {Mode(0), GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO},
      {Mode(1), GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA},
      {Mode(1) | GXI_Cul_InvertAlpha | GXI_Cul_DestAlpha, GX_BM_BLEND, GX_BL_INVDSTALPHA, GX_BL_DSTALPHA},
      {Mode(2) | GXI_Cul_DestAlpha, GX_BM_BLEND, GX_BL_ONE, GX_BL_DSTALPHA},
      {Mode(3) | GXI_Cul_InvertAlpha, GX_BM_BLEND, GX_BL_ZERO, GX_BL_INVSRCALPHA},
      {Mode(4), GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE},
      {Mode(15), GX_BM_BLEND, GX_BL_ZERO, GX_BL_INVSRCCLR},
      {Mode(6), GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE},
      {Mode(8), GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_SRCCLR},
      {Mode(9) | GXI_Cul_InvertAlpha, GX_BM_BLEND, GX_BL_ONE, GX_BL_SRCALPHA},
      {Mode(9) | GXI_Cul_InvertAlpha | GXI_Cul_DestAlpha, GX_BM_BLEND, GX_BL_ONE, GX_BL_DSTALPHA},
      // Modes 10 to 14 leave the blend as the previous case set it.
      {Mode(12), GX_BM_BLEND, GX_BL_ONE, GX_BL_DSTALPHA},
  };
  for (const Case& c : cases) {
    GXI_SetTextureBlending(device_, GXI_Cul_NoTexture, c.flags, 0, false);
    EXPECT_EQ(g_GXI_HW_States.ul_BlendType, c.type) << std::hex << c.flags;
    EXPECT_EQ(g_GXI_HW_States.ul_BlendSrc, c.src) << std::hex << c.flags;
    EXPECT_EQ(g_GXI_HW_States.ul_BlendDst, c.dst) << std::hex << c.flags;
    EXPECT_EQ(device_->ul_CurrentBlendingFlags, c.flags);
  }
  EXPECT_EQ(device_->i_Texturing, 0);
}

// Mode 8 comes twice, after mode 4 with the fog black and after mode 0 with it normal, because
// keeping a value can only be seen from both starting states.
TEST_F(GXImaterialTest, FogTurnsBlackForAdditiveModesAndModeEightKeepsIt) {
  gs_st_Globals.uc_FogEnable = 1;
  const struct {
    uint32_t mode;
    uint8_t toBlack;
  } steps[] = {{4, 1}, {8, 1}, {0, 0}, {8, 0}, {9, 1}, {12, 1}, {1, 0}};
  for (const auto& s : steps) {
    GXI_SetTextureBlending(device_, GXI_Cul_NoTexture, Mode(s.mode), 0, false);
    EXPECT_EQ(gs_st_Globals.uc_FogToBlack, s.toBlack) << s.mode;
  }
}

TEST_F(GXImaterialTest, TheAlphaTestTakesTheReferenceOfTheExtraWord) {
  // The reference is the top byte of the extra word, 0x80000000 giving 0x80, while lower bits
  // carry options such as ZEqual. The depth compare has to move behind texturing, or pixels the
  // alpha test rejects would still write their depth.
  GXI_SetTextureBlending(device_, GXI_Cul_NoTexture, GXI_Cul_AlphaTest, 0x80000000u | GXI_Cul_ZEqual, false);
  EXPECT_EQ(g_GXI_HW_States.ul_AlphaFunc0, static_cast<uint32_t>(GX_GREATER));
  EXPECT_EQ(g_GXI_HW_States.uc_AlphaRef0, 0x80);
  EXPECT_EQ(g_GXI_HW_States.uc_ZCompBeforeTex, 0);
  EXPECT_EQ(g_GXI_HW_States.ul_ZFunc, static_cast<uint32_t>(GX_EQUAL));
  // InvertAlpha turns the test from GREATER to LESS. ZEqual is absent this time, so the depth
  // function must return to LEQUAL and not stay as the previous call left it.
  GXI_SetTextureBlending(device_, GXI_Cul_NoTexture, GXI_Cul_AlphaTest | GXI_Cul_InvertAlpha | GXI_Cul_NoZWrite,
                         0x10000000u, false);
  EXPECT_EQ(g_GXI_HW_States.ul_AlphaFunc0, static_cast<uint32_t>(GX_LESS));
  EXPECT_EQ(g_GXI_HW_States.uc_AlphaRef0, 0x10);
  EXPECT_EQ(g_GXI_HW_States.uc_ZUpdate, 0);
  EXPECT_EQ(g_GXI_HW_States.ul_ZFunc, static_cast<uint32_t>(GX_LEQUAL));
  GXI_SetTextureBlending(device_, GXI_Cul_NoTexture, 0, 0, false);
  EXPECT_EQ(g_GXI_HW_States.ul_AlphaFunc0, static_cast<uint32_t>(GX_ALWAYS));
  EXPECT_EQ(g_GXI_HW_States.uc_ZCompBeforeTex, 1);
}

// The space after the name keeps out other calls that merely start with it, such as
// GXBeginDisplayList.
std::vector<std::string> Begins(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
               [](const std::string& l) { return l.rfind("GXBegin ", 0) == 0; });
  return out;
}

// Queues a quad a quarter of the screen wide and half of it high, in screen fractions. The corners
// go row by row, left then right, and not around the edge.
void Rect(GXInterface* d, float x, uint32_t colour, uint32_t options) {
  const MATH_tdst_Vector_ corners[4] = {{x, 0.25f, 0}, {x + 0.25f, 0.25f, 0}, {x, 0.75f, 0}, {x + 0.25f, 0.75f, 0}};
  const float st[4] = {0, 0, 1, 1};
  const uint32_t colours[4] = {colour, colour, colour, colour};
  GXI_DrawRectangleEx(d, corners, 0.5f, st, colours, 0, GXI_Cul_NoTexture, options);
}

// 27 rectangles make 108 vertices: 26 of them fill the batch of 104, and the last leaves 4
// waiting. In the trace 128 is GX_QUADS, followed by the vertex format and the vertex count.
TEST_F(GXImaterialTest, RectanglesOfOneMaterialAreDrawnInBatchesOfAtMost104Vertices) {
  GXHostTraceStart();
  for (int i = 0; i < 27; ++i) Rect(device_, 0.0f, 0xFF00FF00u, 0);
  std::vector<std::string> begins = Begins(GXHostTraceStop());
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_EQ(begins[0], "GXBegin 128 0 104");
  EXPECT_EQ(GXI_RectangleBatcher::Get().l_Count, 4);
  // The depth-test option is part of the material.
  GXHostTraceStart();
  // The changed option forces out the 4 vertices still waiting, which is the GXBegin seen here.
  // The 4 counted afterwards belong to the new rectangle.
  Rect(device_, 0.0f, 0xFF00FF00u, GXI_Cul_RectDepthTest);
  begins = Begins(GXHostTraceStop());
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_EQ(begins[0], "GXBegin 128 0 4");
  EXPECT_EQ(GXI_RectangleBatcher::Get().uc_DepthTest, 1);
}

TEST_F(GXImaterialTest, RectanglesDrawInTheEngineColourOrder) {
  device_->Clear(3, 0xFF000000u);
  // Engine colours are 0xAABBGGRR: red opaque, then a batched blue one.
  GXI_DrawRectangle(device_, 0.0f, 0.0f, 0.5f, 1.0f, 0xFF0000FFu, 0);
  Rect(device_, 0.5f, 0xFFFF0000u, 0);
  // The blue rectangle is only queued until this flush, so reading the frame buffer earlier would
  // miss it.
  GXI_RectangleBatcher::Get().Flush(device_);
  std::vector<uint32_t> efb(640 * 448);
  GXHostReadEfb(efb.data(), 640, 448);
  // The samples lie inside each shape: red covers columns 0 to 319, blue columns 320 to 479 in
  // rows 112 to 335, and the third point is outside both. The frame is read back with red above
  // blue, the reverse of the engine's order.
  const uint32_t red = efb[224 * 640 + 100], blue = efb[224 * 640 + 400], black = efb[20 * 640 + 600];
  EXPECT_EQ(red & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(blue & 0xFFFFFFu, 0x0000FFu);
  EXPECT_EQ(black & 0xFFFFFFu, 0u);
}

TEST_F(GXImaterialTest, AScreenRectangleReadsTheEngineColourWhateverSwapStageZeroWasLeftWith) {
  // The screen copy before the 2D pass leaves stage 0 on the identity swap: a screen-wide transition's
  // opaque black (alpha in the top byte) must still cover what is under it, and blue stays blue.
  device_->Clear(3, 0xFFFFFFFFu);
  // With the identity swap the engine's word would be read as RGBA, so 0xFF000000 would become red
  // with alpha 0 instead of opaque black. The white clear makes any such failure to cover visible.
  GX_GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
  GXI_DrawRectangle(device_, 0.0f, 0.0f, 0.5f, 1.0f, 0xFF000000u, 1);
  GXI_DrawRectangle(device_, 0.5f, 0.0f, 0.5f, 1.0f, 0xFFFF0000u, 0);
  std::vector<uint32_t> efb(640 * 448);
  GXHostReadEfb(efb.data(), 640, 448);
  EXPECT_EQ(efb[224 * 640 + 100] & 0xFFFFFFu, 0u);
  EXPECT_EQ(efb[224 * 640 + 500] & 0xFFFFFFu, 0x0000FFu);
  // The stage's swap is given back for what draws next.
  EXPECT_EQ(g_GXI_HW_States.aul_SwapRas[0], static_cast<uint32_t>(GX_TEV_SWAP0));
}

TEST_F(GXImaterialTest, TheDisplaysRectangleRecordIsBatchedFieldByField) {
  device_->Clear(3, 0xFF000000u);
  // A record's corners, colours and options reach the batch: a green quad over the right half, with
  // the depth test on.
  GDI_tdst_RectExInfo_ r = {};
  r.ast_Corners[0] = {0.5f, 0.0f, 0};
  r.ast_Corners[1] = {1.0f, 0.0f, 0};
  r.ast_Corners[2] = {0.5f, 1.0f, 0};
  r.ast_Corners[3] = {1.0f, 1.0f, 0};
  r.f_Depth = 0.5f;
  r.f_S1 = r.f_T1 = 1.0f;
  for (uint32_t& c : r.aul_Colors) c = 0xFF00FF00u;
  r.ul_Texture = GXI_Cul_NoTexture;
  r.ul_Options = GDI_Cul_RectEx_DepthTest;
  // The call goes through the display's base type, as code that knows nothing of GX would make it,
  // and the display's own depth-test option must arrive as the batcher's.
  GDInterface* display = device_;
  display->DrawRectangle(r);
  EXPECT_EQ(GXI_RectangleBatcher::Get().l_Count, 4);
  EXPECT_EQ(GXI_RectangleBatcher::Get().uc_DepthTest, 1);
  GXI_RectangleBatcher::Get().Flush(device_);
  std::vector<uint32_t> efb(640 * 448);
  GXHostReadEfb(efb.data(), 640, 448);
  EXPECT_EQ(efb[224 * 640 + 500] & 0xFFFFFFu, 0x00FF00u);
  EXPECT_EQ(efb[224 * 640 + 100] & 0xFFFFFFu, 0u);
}

// A floor at a fixed height under every ray.
float g_FloorHeight = 0.0f;
// The ray is ignored and a hit is reported each time, so the floor is level by construction and
// only its height decides the probe's answer.
bool Floor(const MATH_tdst_Vector_*, const MATH_tdst_Vector_*, float, float* z) {
  *z = g_FloorHeight;
  return true;
}

TEST_F(GXImaterialTest, TheReflectionProbeAcceptsOnlyALevelFloorAtThePlausibleHeight) {
  // The point is at height 7.5. A floor at 7.4, only 0.1 below, is refused, while one at 7.0, 0.5
  // below, is accepted. The stored height is 0.05 under the floor found, hence 6.95, and the X
  // kept is the point's own.
  const MATH_tdst_Vector_ p = {1.0f, 2.0f, 7.5f};
  gs_st_Globals.ul_ReflectionProbe = 1;
  g_FloorHeight = 7.4f;
  GXI_SetupReflectionPlane(&p, Floor);
  EXPECT_EQ(gs_st_Globals.ul_ReflectionValid, 0u);
  g_FloorHeight = 7.0f;
  GXI_SetupReflectionPlane(&p, Floor);
  EXPECT_EQ(gs_st_Globals.ul_ReflectionValid, 1u);
  EXPECT_FLOAT_EQ(gs_st_Globals.f_ReflectionHeight, 6.95f);
  EXPECT_EQ(gs_st_Globals.f_ReflectionX, 1.0f);
}

}  // namespace

// The device's requests on GX: unknown kinds, fog, the temporary sprite batch and its cap, pixel reads.
#include "graphics/gx/GXIrequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/graphics/gx_device_fixture.h"

namespace {

// Sends numbered requests to the device through GXI_l_Request and checks what they leave behind,
// in the host's trace of GX calls or in globals. The fog settings and the index of the last
// pending sprite outlast a test, so the fixture puts both back before the device is taken down.
// Sprites need the order 18 to begin, 19 for each sprite, then 20 to draw and empty the batch.
class GXIrequestTest : public gx_test::DeviceTest<> {
 protected:
  void TearDown() override {
    g_iCurNbTempSprite = -1;
    gs_st_Globals.uc_FogEnable = 0;
    DeviceTest::TearDown();
  }
};

std::vector<std::string> Begins(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
               [](const std::string& l) { return l.rfind("GXBegin ", 0) == 0; });
  return out;
}

TEST_F(GXIrequestTest, KindsWithoutAnActionDoNothing) {
  for (uint32_t kind : {0u, 2u, 66u, 68u, 100u}) {
    GXHostTraceStart();
    EXPECT_EQ(GXI_l_Request(device_, kind, 0, nullptr), 0);
    EXPECT_TRUE(GXHostTraceStop().empty()) << kind;
  }
}

TEST_F(GXIrequestTest, TheFogRequestStoresTheFogForTheNextDraw) {
  const GXI_tdst_FogRequest fog = {1, 1, 10.0f, 50.0f, 0x80302010u, 2.0f};
  EXPECT_EQ(GXI_l_Request(device_, 1, reinterpret_cast<uintptr_t>(&fog), nullptr), 0);
  EXPECT_EQ(gs_st_Globals.uc_FogEnable, 1);
  EXPECT_EQ(gs_st_Globals.ul_FogType, static_cast<uint32_t>(GX_FOG_PERSP_EXP));
  // The packed colour has red in its lowest byte: 0x80302010 gives red 0x10, blue 0x30 and alpha
  // 0x80.
  EXPECT_EQ(gs_st_Globals.st_FogColor.r, 0x10);
  EXPECT_EQ(gs_st_Globals.st_FogColor.b, 0x30);
  EXPECT_EQ(gs_st_Globals.st_FogColor.a, 0x80);
}

TEST_F(GXIrequestTest, SpritesAreDrawnInOneBatchOfAtMost500) {
  const GXI_tdst_RequestState state = {0x800, 0};
  GXHostTraceStart();
  GXI_l_Request(device_, 20, 0, &state);  // nothing pending: nothing drawn
  EXPECT_TRUE(Begins(GXHostTraceStop()).empty());

  GXI_l_Request(device_, 18, 0, &state);
  GXI_tdst_SpriteRequest sprite = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0xFFFFFFFFu};
  for (int i = 0; i < 501; ++i) GXI_l_Request(device_, 19, reinterpret_cast<uintptr_t>(&sprite), &state);
  // This is the index of the last sprite, not a count: -1 is empty and 499 means 500 held, so the
  // 501st request added nothing.
  EXPECT_EQ(g_iCurNbTempSprite, 499);
  GXHostTraceStart();
  GXI_l_Request(device_, 20, 0, &state);
  const std::vector<std::string> begins = Begins(GXHostTraceStop());
  ASSERT_EQ(begins.size(), 1u);
  // 500 sprites of four corners make 2000 vertices; 128 is GX_QUADS.
  EXPECT_EQ(begins[0], "GXBegin 128 0 2000");
  EXPECT_EQ(g_iCurNbTempSprite, -1);
}

TEST_F(GXIrequestTest, APixelReadGivesTheDepthOfTheFlippedRow) {
  device_->Clear(3, 0xFF000000u);
  // Row 448 - 449 is -1, outside the frame, so the read must answer 0 over the 5 stored
  // beforehand.
  MATH_tdst_Vector_ p = {10.0f, 449.0f, 0.0f};
  GFXF_f_depth = 5.0f;
  GXI_l_Request(device_, 27, reinterpret_cast<uintptr_t>(&p), nullptr);
  EXPECT_EQ(GFXF_f_depth, 0.0f);
  p.y = 100.0f;
  GXI_l_Request(device_, 27, reinterpret_cast<uintptr_t>(&p), nullptr);
  // Nothing was drawn since the clear, so the formula below would divide by 1 - 1; a huge finite
  // depth is given instead.
  EXPECT_EQ(GFXF_f_depth, 3.402822e38f);
  // A depth of one half: 1 / ((1 - 0.5) x 20).
  GXPokeZ(10, 448 - 100, 0x800000);
  GXI_l_Request(device_, 27, reinterpret_cast<uintptr_t>(&p), nullptr);
  EXPECT_NEAR(GFXF_f_depth, 0.1f, 1e-4f);
}

}  // namespace

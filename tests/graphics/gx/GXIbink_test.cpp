// Video textures on GX: the plane layout, the offset textures, a refused allocation, the blend and
// opacity of the quad, and decoded planes turned into BT.601 colours through the indirect reads.
#include "graphics/gx/GXIbink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/gx/GXInterface.h"
#include "tests/graphics/gx_device_fixture.h"

namespace {

BINKFRAMEBUFFERS Buffers(uint32_t w, uint32_t h, bool alpha) {
  BINKFRAMEBUFFERS b = {};
  b.TotalFrames = 2;
  b.YABufferWidth = w, b.YABufferHeight = h;
  b.cRcBBufferWidth = w / 2, b.cRcBBufferHeight = h / 2;
  for (BINKFRAMEPLANESET& f : b.Frames) {
    f.YPlane.Allocate = f.cRPlane.Allocate = f.cBPlane.Allocate = 1;
    f.APlane.Allocate = alpha ? 1 : 0;
  }
  return b;
}

TEST(BinkLayout, PlanesFollowEachOtherAndOffsetTexturesArePowersOfTwo) {
  GXI_tdst_BinkLayout l;
  BINKFRAMEBUFFERS b = Buffers(640, 480, false);
  calc_layout(&b, &l);
  EXPECT_EQ(GXI_BinkOffsetWidth(640), 128u);
  EXPECT_EQ(l.ul_YOffsetWidth, 128u);
  EXPECT_EQ(l.ul_ASize, 0u);  // Cr follows Y directly
  EXPECT_EQ(l.ul_YSize, 640u * 480u);
  EXPECT_EQ(l.ul_FrameSize, 640u * 480u + 2 * 320u * 240u);
  EXPECT_EQ(l.ul_OffsetTotal, 1024u + 512u);
  b = Buffers(100, 20, true);
  calc_layout(&b, &l);
  EXPECT_EQ(l.ul_YSize, 2048u);  // 2000 rounded up to 128
  EXPECT_EQ(l.ul_ASize, 2048u);
  EXPECT_EQ(GXI_BinkOffsetWidth(100), 16u);  // 12 is not a power of two
}

void* Refuse(uint32_t) { return nullptr; }

TEST(BinkLayout, AFailedAllocationLeavesNoBlock) {
  BINKTEXTURESET set = {};
  set.bink_buffers = Buffers(64, 32, false);
  RADSetMemory(Refuse, nullptr);
  EXPECT_EQ(Create_Bink_textures(&set), 0u);
  EXPECT_EQ(set.base_ptr, nullptr);
  RADSetMemory(nullptr, nullptr);
  // A plane too wide for the offset table is refused too.
  set.bink_buffers = Buffers(4096, 16, false);
  EXPECT_EQ(Create_Bink_textures(&set), 0u);
}

class BinkDrawTest : public gx_test::DeviceTest<> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    set_ = {};
    set_.bink_buffers = Buffers(64, 32, false);
    ASSERT_GT(Create_Bink_textures(&set_), 0u);
  }
  void TearDown() override {
    Free_Bink_textures(&set_);
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    DeviceTest::TearDown();
  }
  void Fill(uint8_t (*y)(uint32_t x, uint32_t row), uint8_t cr, uint8_t cb) {
    BINKFRAMEPLANESET& f = set_.bink_buffers.Frames[set_.bink_buffers.FrameNum];
    auto* yp = static_cast<uint8_t*>(f.YPlane.Buffer);
    for (uint32_t r = 0; r < 32; ++r)
      for (uint32_t x = 0; x < 64; ++x) yp[r * f.YPlane.BufferPitch + x] = y(x, r);
    std::memset(f.cRPlane.Buffer, cr, f.cRPlane.BufferPitch * 16);
    std::memset(f.cBPlane.Buffer, cb, f.cBPlane.BufferPitch * 16);
    SyncBinkTextures(&set_);
  }
  BINKTEXTURESET set_;
};

int Clamp(float v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(std::lround(v))); }

// The konstants are BT.601's coefficients halved and rounded to 8 bits, the combiner truncates each
// product and the last stage doubles: a lane may land up to 4 away from the exact colour.
TEST_F(BinkDrawTest, DecodedPlanesBecomeBT601Colours) {
  GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
  struct Case {
    uint8_t y, cb, cr;
  };
  const Case cases[] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {128, 128, 128}, {200, 100, 160}};
  std::vector<uint32_t> efb(640 * 448);
  for (const Case& c : cases) {
    static uint8_t level;
    level = c.y;
    Fill([](uint32_t, uint32_t) { return level; }, c.cr, c.cb);
    Draw_Bink_Tex_InScene(&set_, 0, 0, 0, 64, 32, 0, 1.0f);
    GXHostReadEfb(efb.data(), 640, 448);
    const uint32_t p = efb[16 * 640 + 40];
    const float yy = 1.164f * (c.y - 16);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 255), Clamp(yy + 1.596f * (c.cr - 128)), 4) << int(c.y);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 255), Clamp(yy - 0.813f * (c.cr - 128) - 0.391f * (c.cb - 128)), 4)
        << int(c.y);
    EXPECT_NEAR(static_cast<int>(p & 255), Clamp(yy + 2.018f * (c.cb - 128)), 4) << int(c.y);
  }
  // A luminance ramp across the plane's columns reaches the screen column by column: the linear rows
  // are read as if they were tiles.
  Fill([](uint32_t x, uint32_t row) { return static_cast<uint8_t>(16 + x * 3 + (row & 1)); }, 128, 128);
  Draw_Bink_Tex_InScene(&set_, 0, 0, 0, 64, 32, 0, 1.0f);
  GXHostReadEfb(efb.data(), 640, 448);
  for (uint32_t row : {0u, 5u, 30u})
    for (uint32_t x : {0u, 7u, 8u, 21u, 63u}) {
      const int want = Clamp(1.164f * static_cast<float>(x * 3 + (row & 1)));
      EXPECT_NEAR(static_cast<int>((efb[row * 640 + x] >> 8) & 255), want, 4) << x << "," << row;
    }
}

TEST_F(BinkDrawTest, OpacityChoosesTheBlendAndTheVertexAlpha) {
  struct Case {
    float alpha;
    const char* blend;
  };
  const Case cases[] = {{1.0f, "GXSetBlendMode 1 1 0 5"}, {0.995f, "GXSetBlendMode 1 1 0 5"},
                        {0.5f, "GXSetBlendMode 1 4 5 5"}, {0.005f, "GXSetBlendMode 1 4 5 5"}};
  for (const Case& c : cases) {
    GXHostTraceStart();
    Draw_Bink_Tex_InScene(&set_, 0, 0, 0, 64, 32, 0, c.alpha);
    const std::vector<std::string> lines = GXHostTraceStop();
    bool found = false;
    for (const std::string& l : lines) found = found || l == c.blend;
    EXPECT_TRUE(found) << c.alpha;
  }
  EXPECT_EQ(set_.drawing[0], 1u);
  EXPECT_EQ(GXReadDrawSync(), 0);
}

}  // namespace

// Copies out of the EFB: the display copy's YUYV colours, vertical filter, line scaling and clear; the
// texture copy in colour, intensity and depth formats with its half-size box filter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"
#include "tests/platform/gx/gx_scene.h"

namespace {

using gxtest::Argb;
using gxtest::Peek;
using gxtest::Quad;

TEST(GXCopy, DisplayCopyWritesVideoRangeYuyv) {
  struct Case {
    uint32_t rgba;
    uint8_t y, u, v;
  } cases[] = {{0xFFFFFFFF, 235, 128, 128},
               {0x000000FF, 16, 128, 128},
               {0xFF0000FF, 82, 90, 240},
               {0x00FF00FF, 145, 54, 34},
               {0x0000FFFF, 41, 240, 110}};
  for (const Case& c : cases) {
    gxtest::Setup2D();
    Quad(0, 0, 640, 480, c.rgba);
    std::vector<uint8_t> xfb(640 * 480 * 2);
    GXSetDispCopySrc(0, 0, 640, 480);
    GXSetDispCopyDst(640, 480);
    GXSetDispCopyYScale(1.0f);
    GXCopyDisp(xfb.data(), GX_FALSE);
    GXDrawDone();
    EXPECT_NEAR(xfb[1000], c.y, 1) << std::hex << c.rgba;
    EXPECT_NEAR(xfb[1001], c.u, 1) << std::hex << c.rgba;
    EXPECT_NEAR(xfb[1002], c.y, 1) << std::hex << c.rgba;
    EXPECT_NEAR(xfb[1003], c.v, 1) << std::hex << c.rgba;
  }
}

TEST(GXCopy, DisplayCopyFiltersScalesAndClears) {
  gxtest::Setup2D({0, 0, 0, 0});
  Quad(0, 10, 640, 11, 0xFFFFFFFF);  // one white line on black
  const uint8_t soft[7] = {8, 8, 10, 12, 10, 8, 8};
  const uint8_t samples[12][2] = {};
  GXSetCopyFilter(GX_FALSE, samples, GX_TRUE, soft);
  GXSetDispCopySrc(0, 0, 640, 20);
  GXSetDispCopyDst(640, 40);
  EXPECT_EQ(GXSetDispCopyYScale(2.0f), 40u);
  std::vector<uint8_t> xfb(640 * 40 * 2, 0xAA);
  GXSetCopyClear({0, 0, 255, 0}, 0x123456);
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  GXCopyDisp(xfb.data(), GX_TRUE);
  GXDrawDone();
  auto y = [&](int line) { return static_cast<int>(xfb[static_cast<size_t>(line) * 640 * 2]); };
  // Line 10 becomes XFB lines 20 and 21, filtered: a half of white; its neighbours a quarter.
  EXPECT_NEAR(y(20), 16 + (235 - 16) / 2, 2);
  EXPECT_NEAR(y(21), 16 + (235 - 16) / 2, 2);
  EXPECT_NEAR(y(18), 16 + (235 - 16) / 4, 2);
  EXPECT_NEAR(y(22), 16 + (235 - 16) / 4, 2);
  EXPECT_EQ(y(10), 16);
  // The source was cleared to the copy-clear colour and z.
  EXPECT_EQ(Peek(5, 10), Argb(255, 0, 0, 255));
  EXPECT_EQ(gxtest::PeekZ(5, 10), 0x123456u);
  EXPECT_EQ(Peek(5, 30), Argb(255, 0, 0, 0));  // outside the copy source
}

// The display copy's vertical filter, gamma and line scaling over a noisy EFB keep their exact bits:
// full frames, odd widths and offsets, columns past the EFB's edge, the edge clamps, and a filter
// whose sum passes 64 so that its results clamp.
TEST(GXCopy, DisplayCopyPathsKeepTheirExactBits) {
  const uint8_t soft[7] = {8, 8, 10, 12, 10, 8, 8};
  const uint8_t strong[7] = {20, 20, 20, 20, 20, 20, 20};
  const uint8_t lopsided[7] = {4, 6, 10, 20, 10, 8, 6};
  // Even outer weights whose centre is not twice theirs, summing to 64 and to less.
  const uint8_t even[7] = {6, 6, 10, 20, 10, 6, 6};
  const uint8_t faint[7] = {4, 4, 8, 16, 8, 4, 4};
  const uint8_t samples[12][2] = {};
  struct Case {
    const uint8_t* filter;  // null: none
    GXGamma gamma;
    GXFBClamp clamp;
    uint16_t x, y, w, h, stride;
    float yScale;
    uint64_t hash;
  } cases[] = {
      {soft, GX_GM_1_0, static_cast<GXFBClamp>(GX_CLAMP_TOP | GX_CLAMP_BOTTOM), 0, 0, 640, 480, 640, 1.0f,
       0xa72920812f4b0d09ull},
      {soft, GX_GM_1_7, GX_CLAMP_NONE, 3, 5, 637, 470, 637, 1.0f, 0x82fc4803d9d13ull},
      {strong, GX_GM_2_2, GX_CLAMP_TOP, 600, 10, 80, 40, 80, 1.0f, 0x5fb9329d4defeed4ull},
      {nullptr, GX_GM_1_7, GX_CLAMP_NONE, 1, 1, 639, 300, 640, 1.0f, 0x75bc27c76f324f0dull},
      {soft, GX_GM_1_0, GX_CLAMP_BOTTOM, 0, 280, 640, 200, 640, 2.0f, 0x6b1b922a19cf2af5ull},
      {nullptr, GX_GM_1_0, GX_CLAMP_NONE, 7, 3, 333, 100, 333, 1.0f, 0xa9a486adcbf13440ull},
      {strong, GX_GM_1_0, GX_CLAMP_NONE, 2, 0, 600, 528, 600, 1.0f, 0xd806aba651c9c504ull},
      {lopsided, GX_GM_1_0, GX_CLAMP_NONE, 5, 7, 630, 300, 630, 1.0f, 0xcafffaa3d106702bull},
      {even, GX_GM_1_0, static_cast<GXFBClamp>(GX_CLAMP_TOP | GX_CLAMP_BOTTOM), 0, 0, 640, 448, 640, 1.0f,
       0xb63f1db940ae6c1full},
      {faint, GX_GM_1_0, GX_CLAMP_NONE, 16, 1, 610, 449, 610, 1.0f, 0xa7a3a9cf02d0916cull},
  };
  gxtest::Setup2D();
  uint32_t seed = 12345;
  for (uint16_t y = 0; y < 528; ++y) {
    for (uint16_t x = 0; x < 640; ++x) {
      seed = seed * 1664525u + 1013904223u;
      GXPokeARGB(x, y, seed);
    }
  }
  for (const Case& c : cases) {
    GXSetCopyFilter(GX_FALSE, samples, c.filter != nullptr ? GX_TRUE : GX_FALSE,
                    c.filter != nullptr ? c.filter : soft);
    GXSetDispCopyGamma(c.gamma);
    GXSetCopyClamp(c.clamp);
    GXSetDispCopySrc(c.x, c.y, c.w, c.h);
    GXSetDispCopyDst(c.stride, c.h);
    const uint32_t lines = GXSetDispCopyYScale(c.yScale);
    std::vector<uint8_t> xfb(size_t{c.stride} * lines * 2, 0xAA);
    GXCopyDisp(xfb.data(), GX_FALSE);
    GXDrawDone();
    const uint64_t h = gxtest::Hash(xfb.data(), xfb.size());
    EXPECT_EQ(h, c.hash) << c.x << "," << c.y << " " << c.w << "x" << c.h << ": 0x" << std::hex << h;
  }
}

// A display copy that clears gives the frame the same copy without the clear gives, and clears its
// source rectangle alone, as far as the update masks let it: odd widths, offsets and the EFB's edge.
TEST(GXCopy, ClearingDisplayCopyCopiesFirstAndClearsItsRectangleOnly) {
  // With the vertical filter each line reads its neighbours' rows too: none may be cleared first.
  const uint8_t soft[7] = {8, 8, 10, 12, 10, 8, 8};
  const uint8_t samples[12][2] = {};
  struct Case {
    uint16_t x, y, w, h;
    GXBool colourUpdate, filter;
  } cases[] = {{0, 0, 640, 480, GX_TRUE, GX_FALSE}, {3, 5, 301, 77, GX_TRUE, GX_FALSE},
               {601, 0, 39, 10, GX_TRUE, GX_FALSE}, {10, 20, 64, 32, GX_FALSE, GX_FALSE},
               {0, 0, 640, 480, GX_TRUE, GX_TRUE},  {3, 5, 301, 77, GX_TRUE, GX_TRUE},
               {601, 0, 39, 17, GX_TRUE, GX_TRUE},  {10, 20, 64, 33, GX_FALSE, GX_TRUE},
               {0, 511, 640, 17, GX_TRUE, GX_TRUE}};
  for (const Case& c : cases) {
    gxtest::Setup2D({1, 2, 3, 0});
    GXSetCopyFilter(GX_FALSE, samples, c.filter, soft);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    for (int i = 0; i < 24; ++i) {
      const float x = static_cast<float>(i * 27), y = static_cast<float>(i * 19);
      Quad(x, y, x + 90, y + 70, 0x10305000u + static_cast<uint32_t>(i) * 0x0A070BFFu, false, 0.25f);
    }
    const std::vector<uint32_t> before = gxtest::Efb();
    GXSetDispCopySrc(c.x, c.y, c.w, c.h);
    GXSetDispCopyDst(c.w, c.h);
    std::vector<uint8_t> kept(size_t{c.w} * c.h * 2 + 2, 0xAA), cleared(kept.size(), 0xAA);
    GXCopyDisp(kept.data(), GX_FALSE);
    GXDrawDone();
    GXSetCopyClear({200, 100, 50, 0}, 0x345678);
    GXSetColorUpdate(c.colourUpdate);
    GXCopyDisp(cleared.data(), GX_TRUE);
    GXDrawDone();
    GXSetColorUpdate(GX_TRUE);
    EXPECT_TRUE(kept == cleared) << c.x << "," << c.y << " " << c.w << "x" << c.h << " filter " << c.filter;
    const std::vector<uint32_t> after = gxtest::Efb();
    int wrong = 0;
    for (int py = 0; py < 528; ++py) {
      for (int px = 0; px < 640; ++px) {
        const bool inside = px >= c.x && px < c.x + c.w && py >= c.y && py < c.y + c.h;
        const uint32_t want = !inside ? before[py * 640 + px]
                                      : (c.colourUpdate ? Argb(255, 200, 100, 50) : before[py * 640 + px]);
        wrong += after[py * 640 + px] != want;
      }
    }
    EXPECT_EQ(wrong, 0) << c.x << "," << c.y << " " << c.w << "x" << c.h << " filter " << c.filter;
    EXPECT_EQ(gxtest::PeekZ(c.x + c.w - 1, c.y + c.h - 1), 0x345678u);
    if (c.x > 0) {
      EXPECT_NE(gxtest::PeekZ(c.x - 1, c.y), 0x345678u);
    }
  }
}

// Clearing display copies over a noisy EFB keep their exact bits, in the frame and in the EFB's colours
// and depths left after the clear, on one worker and on eight: the demo's own mode (640 x 448, the soft
// filter, both edges clamped, RGBA6, colour and depth cleared), without the depth or alpha update, the
// plain and the clamping filters, gamma, line doubling, and rectangles whose last share is one line.
TEST(GXCopy, ClearingDisplayCopiesKeepTheirExactBits) {
  const uint8_t soft[7] = {8, 8, 10, 12, 10, 8, 8};
  const uint8_t strong[7] = {20, 20, 20, 20, 20, 20, 20};
  const uint8_t samples[12][2] = {};
  const GXFBClamp both = static_cast<GXFBClamp>(GX_CLAMP_TOP | GX_CLAMP_BOTTOM);
  struct Case {
    const uint8_t* filter;  // null: none
    GXGamma gamma;
    GXFBClamp clamp;
    GXPixelFmt pf;
    GXBool zUpdate, alphaUpdate;
    uint16_t x, y, w, h;
    float yScale;
    uint64_t hash;
  } cases[] = {
      {soft, GX_GM_1_0, both, GX_PF_RGBA6_Z24, GX_TRUE, GX_TRUE, 0, 0, 640, 448, 1.0f, 0xc388865e9865ad0ull},
      {soft, GX_GM_1_0, both, GX_PF_RGBA6_Z24, GX_FALSE, GX_TRUE, 0, 0, 640, 448, 1.0f, 0x1c162c0d3e28853ull},
      {soft, GX_GM_1_0, GX_CLAMP_NONE, GX_PF_RGBA6_Z24, GX_TRUE, GX_FALSE, 3, 5, 301, 77, 1.0f,
       0x13fdf425cc19f8a6ull},
      {soft, GX_GM_1_0, GX_CLAMP_NONE, GX_PF_RGB8_Z24, GX_TRUE, GX_TRUE, 601, 0, 39, 17, 1.0f,
       0xadad95a4b587a312ull},
      {soft, GX_GM_1_0, GX_CLAMP_TOP, GX_PF_RGB8_Z24, GX_TRUE, GX_TRUE, 10, 20, 64, 33, 1.0f,
       0xb3c94e6289d1d5e6ull},
      {nullptr, GX_GM_1_0, GX_CLAMP_NONE, GX_PF_RGB8_Z24, GX_TRUE, GX_TRUE, 0, 0, 640, 480, 1.0f,
       0x5356e731bc854f1dull},
      {strong, GX_GM_1_0, GX_CLAMP_NONE, GX_PF_RGBA6_Z24, GX_TRUE, GX_TRUE, 2, 0, 600, 528, 1.0f,
       0x62a2f2145980cec1ull},
      {soft, GX_GM_1_7, both, GX_PF_RGB8_Z24, GX_TRUE, GX_TRUE, 0, 0, 640, 480, 1.0f, 0x608acc9922b2c55cull},
      {soft, GX_GM_1_0, GX_CLAMP_BOTTOM, GX_PF_RGB8_Z24, GX_TRUE, GX_TRUE, 0, 280, 640, 200, 2.0f,
       0x6799bef26a6f443full},
  };
  for (const Case& c : cases) {
    for (uint32_t workers : {1u, 8u}) {
      gxtest::Setup2D();
      GXHostSetWorkers(workers);
      GXSetPixelFmt(c.pf, GX_ZC_LINEAR);
      uint32_t seed = 777;
      for (uint16_t y = 0; y < 528; ++y) {
        for (uint16_t x = 0; x < 640; ++x) {
          seed = seed * 1664525u + 1013904223u;
          GXPokeARGB(x, y, seed);
          GXPokeZ(x, y, seed >> 7);
        }
      }
      GXSetCopyFilter(GX_FALSE, samples, c.filter != nullptr ? GX_TRUE : GX_FALSE,
                      c.filter != nullptr ? c.filter : soft);
      GXSetDispCopyGamma(c.gamma);
      GXSetCopyClamp(c.clamp);
      GXSetDispCopySrc(c.x, c.y, c.w, c.h);
      GXSetDispCopyDst(c.w, c.h);
      const uint32_t lines = GXSetDispCopyYScale(c.yScale);
      GXSetCopyClear({32, 48, 64, 200}, 0xABCDEF);
      GXSetZMode(GX_TRUE, GX_ALWAYS, c.zUpdate);
      GXSetAlphaUpdate(c.alphaUpdate);
      std::vector<uint8_t> xfb(size_t{c.w} * lines * 2, 0xAA);
      GXCopyDisp(xfb.data(), GX_TRUE);
      GXDrawDone();
      std::vector<uint32_t> colour(640 * 528), depth(640 * 528);
      GXHostReadEfb(colour.data(), 640, 528);
      GXHostReadEfbDepth(depth.data(), 640, 528);
      uint64_t h = gxtest::Hash(xfb.data(), xfb.size());
      h = gxtest::Hash(colour.data(), colour.size() * 4, h);
      h = gxtest::Hash(depth.data(), depth.size() * 4, h);
      EXPECT_EQ(h, c.hash) << c.x << "," << c.y << " " << c.w << "x" << c.h << " on " << workers << ": 0x"
                           << std::hex << h;
    }
  }
}

TEST(GXCopy, TextureCopiesRoundTripThroughTheirFormats) {
  struct Case {
    GXTexFmt fmt;
    int tolerance;
    bool intensity;  // the copy keeps luma, not colour
  } cases[] = {{GX_TF_RGBA8, 0, false}, {GX_TF_RGB565, 8, false}, {GX_TF_RGB5A3, 16, false},
               {GX_TF_I8, 1, true},     {GX_TF_IA8, 1, true},     {GX_TF_I4, 17, true},
               {GX_CTF_R8, 0, false}};
  for (const Case& c : cases) {
    gxtest::Setup2D();
    Quad(0, 0, 8, 8, 0xC0602000 | 0xFF);
    Quad(8, 0, 16, 8, 0x20A0E0FF);
    GXSetTexCopySrc(0, 0, 16, 8);
    GXSetTexCopyDst(16, 8, c.fmt, GX_FALSE);
    std::vector<uint8_t> tex(GXGetTexBufferSize(16, 8, c.fmt, GX_FALSE, 0));
    GXCopyTex(tex.data(), GX_FALSE);
    GXDrawDone();
    std::vector<uint8_t> rgba(16 * 8 * 4);
    ASSERT_TRUE(GXHostDecodeTexture(tex.data(), 16, 8, c.fmt, nullptr, 0, 0, rgba.data()));
    const int ex[2][3] = {{0xC0, 0x60, 0x20}, {0x20, 0xA0, 0xE0}};
    for (int half = 0; half < 2; ++half) {
      const uint8_t* t = &rgba[(3 * 16 + 4 + 8 * half) * 4];
      for (int ch = 0; ch < 3; ++ch) {
        int want = ex[half][ch];
        if (c.intensity) want = ((66 * ex[half][0] + 129 * ex[half][1] + 25 * ex[half][2] + 128) >> 8) + 16;
        if (c.fmt == GX_CTF_R8) want = ex[half][0];
        EXPECT_NEAR(t[ch], want, c.tolerance) << c.fmt << " half " << half << " channel " << ch;
      }
    }
  }
}

TEST(GXCopy, HalfSizeCopyAveragesTwoByTwoAndDepthCopiesKeepZ) {
  gxtest::Setup2D();
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  for (int i = 0; i < 4; ++i) {
    const float x = static_cast<float>(i % 2), y = static_cast<float>(i / 2);
    const uint32_t grey = static_cast<uint32_t>(i * 80);
    Quad(x, y, x + 1, y + 1, (grey << 24) | (grey << 16) | (grey << 8) | 0xFF, false, -0.5f);
  }
  alignas(32) static uint8_t half[64];
  GXSetTexCopySrc(0, 0, 8, 8);
  GXSetTexCopyDst(4, 4, GX_TF_RGBA8, GX_TRUE);
  GXCopyTex(half, GX_FALSE);
  GXDrawDone();
  uint8_t rgba[16 * 4];
  ASSERT_TRUE(GXHostDecodeTexture(half, 4, 4, GX_TF_RGBA8, nullptr, 0, 0, rgba));
  EXPECT_EQ(rgba[0], (0 + 80 + 160 + 240 + 2) / 4);
  alignas(32) static uint8_t depth[64];
  GXSetTexCopyDst(4, 4, GX_TF_Z24X8, GX_FALSE);
  GXSetTexCopySrc(0, 0, 4, 4);
  GXCopyTex(depth, GX_FALSE);
  GXDrawDone();
  const uint32_t z = (uint32_t{depth[1]} << 16) | (uint32_t{depth[32]} << 8) | depth[33];
  EXPECT_EQ(z, gxtest::PeekZ(0, 0));
  EXPECT_NEAR(static_cast<double>(z), 0.5 * 0xFFFFFF, 1.0);
}

TEST(GXCopy, PokesWriteAndPeeksOutsideReadZero) {
  gxtest::Setup2D();
  GXPokeARGB(3, 4, 0x80112233);
  GXPokeZ(3, 4, 0xABCDEF);
  EXPECT_EQ(Peek(3, 4), 0x80112233u);
  EXPECT_EQ(gxtest::PeekZ(3, 4), 0xABCDEFu);
  EXPECT_EQ(Peek(640, 0), 0u);
  EXPECT_EQ(gxtest::PeekZ(0, 528), 0u);
}

}  // namespace

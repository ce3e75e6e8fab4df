// The host GX's rasteriser: coverage, culling, clipping, depth, perspective, the TEV, alpha test,
// blending, logic ops, the EFB format, lighting, fog, indirect offsets, vertex arrays and display
// lists and their instanced draws, and that the tiled parallel drawing equals drawing on one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"
#include "platform/host/settings.h"
#include "tests/platform/gx/gx_scene.h"

namespace {

using gxtest::Argb;
using gxtest::Peek;
using gxtest::PeekZ;
using gxtest::Quad;

TEST(GXRaster, QuadCoversItsPixelsOnceAndNoMore) {
  gxtest::Setup2D();
  // Two triangles of a quad added together: a pixel drawn twice or missed shows.
  GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
  Quad(10, 20, 30, 40, 0x323232FF);
  Quad(30, 20, 50, 40, 0x323232FF);  // shares an edge with the first
  int covered = 0;
  for (int y = 18; y < 42; ++y) {
    for (int x = 8; x < 52; ++x) {
      const uint32_t c = Peek(x, y);
      const bool inside = x >= 10 && x < 50 && y >= 20 && y < 40;
      ASSERT_EQ(c, inside ? Argb(255, 50, 50, 50) : Argb(255, 0, 0, 0)) << x << "," << y;
      covered += inside;
    }
  }
  EXPECT_EQ(covered, 40 * 20);
}

// A run that looks at no frame asks for no pixels: the quad is drawn (and its flush done) but fills none,
// and pixels are filled again as soon as they are asked for.
TEST(GXRaster, NoPixelIsFilledWhenTheRunAsksForNone) {
  const host::Settings before = host::GetSettings();
  host::Settings off = before;
  off.pixels = false;
  host::OverrideSettingsForTesting(off);
  gxtest::Setup2D();
  Quad(10, 20, 30, 40, 0x323232FF);
  EXPECT_EQ(Peek(20, 30), Argb(255, 0, 0, 0));
  host::OverrideSettingsForTesting(before);
  gxtest::Setup2D();
  Quad(10, 20, 30, 40, 0x323232FF);
  EXPECT_EQ(Peek(20, 30), Argb(255, 50, 50, 50));
}

TEST(GXRaster, CullModesDropFacesByScreenWinding) {
  struct Case {
    GXCullMode mode;
    bool clockwiseDrawn, counterDrawn;
  } cases[] = {{GX_CULL_NONE, true, true},
               {GX_CULL_FRONT, false, true},
               {GX_CULL_BACK, true, false},
               {GX_CULL_ALL, false, false}};
  for (const Case& c : cases) {
    gxtest::Setup2D();
    GXSetCullMode(c.mode);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
    gxtest::Emit({0, 0, 0, 0xFFFFFFFF, 0, 0}, false);  // clockwise with y down
    gxtest::Emit({20, 0, 0, 0xFFFFFFFF, 0, 0}, false);
    gxtest::Emit({0, 20, 0, 0xFFFFFFFF, 0, 0}, false);
    gxtest::Emit({100, 0, 0, 0xFFFFFFFF, 0, 0}, false);  // counter-clockwise
    gxtest::Emit({100, 20, 0, 0xFFFFFFFF, 0, 0}, false);
    gxtest::Emit({120, 0, 0, 0xFFFFFFFF, 0, 0}, false);
    GXEnd();
    EXPECT_EQ(Peek(3, 3) != Argb(255, 0, 0, 0), c.clockwiseDrawn) << c.mode;
    EXPECT_EQ(Peek(103, 3) != Argb(255, 0, 0, 0), c.counterDrawn) << c.mode;
  }
}

TEST(GXRaster, DepthIs24BitsAndFollowsTheZMode) {
  gxtest::Setup2D();
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  Quad(0, 0, 16, 16, 0xFF0000FF, false, -0.25f);  // eye z -0.25: a quarter of the depth range
  EXPECT_NEAR(static_cast<double>(PeekZ(4, 4)), 0.25 * 0xFFFFFF, 1.0);
  Quad(0, 0, 16, 16, 0x00FF00FF, false, -0.5f);  // behind: hidden
  EXPECT_EQ(Peek(4, 4), Argb(255, 255, 0, 0));
  GXSetZMode(GX_TRUE, GX_GREATER, GX_FALSE);
  Quad(0, 0, 16, 16, 0x0000FFFF, false, -0.5f);  // passes, but z stays
  EXPECT_EQ(Peek(4, 4), Argb(255, 0, 0, 255));
  EXPECT_NEAR(static_cast<double>(PeekZ(4, 4)), 0.25 * 0xFFFFFF, 1.0);
  EXPECT_EQ(PeekZ(100, 100), 0xFFFFFFu);
  uint32_t outside = 1;
  GXPeekZ(700, 10, &outside);
  EXPECT_EQ(outside, 0u);
}

TEST(GXRaster, EarlyDepthWritesEvenWhenTheAlphaTestFails) {
  for (const GXBool before : {GX_TRUE, GX_FALSE}) {
    gxtest::Setup2D();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetZCompLoc(before);
    GXSetAlphaCompare(GX_GREATER, 128, GX_AOP_AND, GX_ALWAYS, 0);
    Quad(0, 0, 8, 8, 0xFFFFFF40, false, -0.5f);  // alpha 64 fails
    EXPECT_EQ(Peek(2, 2), Argb(255, 0, 0, 0));
    EXPECT_EQ(PeekZ(2, 2) != 0xFFFFFFu, before == GX_TRUE);
  }
}

TEST(GXRaster, ColoursInterpolateInPerspective) {
  gxtest::Setup2D();
  Mtx44 p;
  C_MTXFrustum(p, 1, -1, -1, 1, 1, 10);
  GXSetProjection(p, GX_PERSPECTIVE);
  // A strip from eye depth 1 (red 0) to eye depth 3 (red 255); on screen the far edge is a third as far
  // out. Half way across the screen, red is a quarter, not a half.
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  gxtest::Emit({-1, -0.2f, -1, 0x000000FF, 0, 0}, false);
  gxtest::Emit({3, -0.2f, -3, 0xFF0000FF, 0, 0}, false);
  gxtest::Emit({3, 0.2f, -3, 0xFF0000FF, 0, 0}, false);
  gxtest::Emit({-1, 0.2f, -1, 0x000000FF, 0, 0}, false);
  GXEnd();
  // Screen x of the ends: 0 and 640 at the near end's -1 .. far end's 3/3 = 1: mid screen is x 320.
  const uint32_t c = Peek(320, 240);
  EXPECT_NEAR(static_cast<int>((c >> 16) & 255), 64, 2);
}

TEST(GXRaster, TrianglesThroughTheNearPlaneAreClipped) {
  gxtest::Setup2D();
  Mtx44 p;
  C_MTXFrustum(p, 1, -1, -1, 1, 1, 10);
  GXSetProjection(p, GX_PERSPECTIVE);
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
  gxtest::Emit({-1, -1, -2, 0xFFFFFFFF, 0, 0}, false);  // crosses the near plane
  gxtest::Emit({1, -1, -2, 0xFFFFFFFF, 0, 0}, false);
  gxtest::Emit({0, 3, 2, 0xFFFFFFFF, 0, 0}, false);
  gxtest::Emit({-1, -1, 1, 0xFF0000FF, 0, 0}, false);  // wholly behind the eye
  gxtest::Emit({1, -1, 1, 0xFF0000FF, 0, 0}, false);
  gxtest::Emit({0, 1, 1, 0xFF0000FF, 0, 0}, false);
  GXEnd();
  const std::vector<uint32_t> efb = gxtest::Efb();
  int lit = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint32_t c = efb[y * 640 + x];
      ASSERT_TRUE(c == Argb(255, 0, 0, 0) || c == Argb(255, 255, 255, 255));
      lit += c != Argb(255, 0, 0, 0);
    }
  EXPECT_GT(lit, 1000);
  EXPECT_EQ(Peek(320, 20), Argb(255, 0, 0, 0));  // the part behind the near plane is gone
  EXPECT_EQ(Peek(320, 300), Argb(255, 255, 255, 255));
}

TEST(GXRaster, TevPresetsCombineTextureAndColour) {
  const gxtest::SolidTile tile(200, 100, 50, 128);
  GXTexObj t;
  GXInitTexObj(&t, const_cast<uint8_t*>(tile.bytes), 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  struct Case {
    GXTevMode mode;
    uint32_t want;  // vertex colour (100, 200, 255, 255)
  } cases[] = {
      {GX_MODULATE, Argb(128, 78, 78, 50)},   {GX_REPLACE, Argb(128, 200, 100, 50)},
      {GX_PASSCLR, Argb(255, 100, 200, 255)}, {GX_DECAL, Argb(255, 150, 150, 153)},
      {GX_BLEND, Argb(128, 221, 221, 255)},
  };
  for (const Case& c : cases) {
    gxtest::Setup2D();
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    gxtest::UseTexture(t, c.mode);
    Quad(0, 0, 8, 8, 0x64C8FFFF, true);
    const uint32_t got = Peek(3, 3);
    for (int shift = 0; shift < 32; shift += 8) {
      EXPECT_NEAR(static_cast<int>((got >> shift) & 255), static_cast<int>((c.want >> shift) & 255), 4)
          << "mode " << c.mode << " shift " << shift;
    }
  }
}

TEST(GXRaster, TevCombinerArgumentsOpsAndSwapTables) {
  struct Case {
    const char* what;
    void (*set)();
    uint32_t want;
  } cases[] = {
      {"scale 2 with clamp",
       [] {
         GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
         GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
       },
       Argb(255, 200, 255, 20)},
      {"subtract with half bias",
       [] {
         GXSetTevColor(GX_TEVREG0, {10, 10, 10, 0});
         GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_C0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
         GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       },
       Argb(255, 218, 255, 128)},
      {"konstant fraction",
       [] {
         GXSetTevKColorSel(GX_TEVSTAGE0, static_cast<GXTevKColorSel>(4));  // 4/8
         GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_RASC, GX_CC_KONST, GX_CC_ZERO);
         GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       },
       Argb(255, 50, 100, 5)},
      {"compare red greater",
       [] {
         GXSetTevColor(GX_TEVREG0, {90, 0, 0, 0});
         GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_RASC, GX_CC_C0, GX_CC_ONE, GX_CC_ZERO);
         GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_COMP_R8_GT, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       },
       Argb(255, 255, 255, 255)},
      {"swap table reverses the engine's byte order",
       [] {
         GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED);
         GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP2, GX_TEV_SWAP0);
       },
       Argb(100, 255, 10, 200)},
      {"output to a register, read by the next stage",
       [] {
         GXSetNumTevStages(2);
         GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
         GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG1);
         GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
         GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C1);
         GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
         GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
         GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
       },
       Argb(255, 100, 200, 10)},
  };
  for (const Case& c : cases) {
    gxtest::Setup2D();
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    c.set();
    Quad(0, 0, 8, 8, 0x64C80AFF);  // (100, 200, 10, 255)
    const uint32_t got = Peek(3, 3);
    for (int shift = 0; shift < 32; shift += 8) {
      EXPECT_NEAR(static_cast<int>((got >> shift) & 255), static_cast<int>((c.want >> shift) & 255), 3)
          << c.what << " shift " << shift;
    }
  }
}

// An unclamped stage keeps its negative values for the next stage, and its halving truncates toward
// zero; a second stage adds a half (or one and a half) to show them.
TEST(GXRaster, UnclampedStagesKeepNegativesAndHalveTowardZero) {
  struct Case {
    const char* what;
    GXTevOp op;
    GXTevBias bias;
    GXTevScale scale;
    GXBool clamp;
    bool addOne;      // the second stage adds 255 besides the half
    uint32_t colour;  // 0xRRGGBBAA
    uint32_t want;
  } cases[] = {
      {"minus a half", GX_TEV_SUB, GX_TB_ZERO, GX_CS_DIVIDE_2, GX_FALSE, false, 0x0365FFFF,
       Argb(255, 127, 78, 1)},
      {"minus four times", GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_4, GX_FALSE, true, 0x285A00FF,
       Argb(255, 223, 23, 255)},
      {"less a half, halved", GX_TEV_ADD, GX_TB_SUBHALF, GX_CS_DIVIDE_2, GX_FALSE, false, 0x017FFFFF,
       Argb(255, 65, 128, 191)},
      {"clamped to zero first", GX_TEV_SUB, GX_TB_ZERO, GX_CS_DIVIDE_2, GX_TRUE, false, 0x0365FFFF,
       Argb(255, 128, 128, 128)},
  };
  for (const Case& c : cases) {
    gxtest::Setup2D();
    GXSetNumTevStages(2);
    // Stage 0: d - b or d + b (b = the colour, d = zero or the colour) with the case's op.
    if (c.op == GX_TEV_SUB) {
      GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_RASC, GX_CC_ONE, GX_CC_ZERO);
    } else {
      GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    }
    GXSetTevColorOp(GX_TEVSTAGE0, c.op, c.bias, c.scale, c.clamp, GX_TEVPREV);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, c.addOne ? GX_CC_ONE : GX_CC_ZERO, GX_CC_ONE, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ADDHALF, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    Quad(0, 0, 8, 8, c.colour);
    EXPECT_EQ(Peek(3, 3), c.want) << c.what;
  }
}

TEST(GXRaster, AlphaTestCombinesTwoComparisons) {
  struct Case {
    GXCompare c0;
    uint8_t r0;
    GXAlphaOp op;
    GXCompare c1;
    uint8_t r1;
    bool drawn;  // alpha 100
  } cases[] = {{GX_GREATER, 50, GX_AOP_AND, GX_LESS, 150, true},
               {GX_GREATER, 50, GX_AOP_AND, GX_LESS, 80, false},
               {GX_NEVER, 0, GX_AOP_OR, GX_EQUAL, 100, true},
               {GX_ALWAYS, 0, GX_AOP_XOR, GX_ALWAYS, 0, false},
               {GX_LEQUAL, 99, GX_AOP_XNOR, GX_NEVER, 0, true}};
  for (const Case& c : cases) {
    gxtest::Setup2D();
    GXSetAlphaCompare(c.c0, c.r0, c.op, c.c1, c.r1);
    Quad(0, 0, 8, 8, 0xFFFFFF64);
    EXPECT_EQ(Peek(2, 2) == Argb(255, 255, 255, 255), c.drawn) << c.c0 << " " << c.op << " " << c.c1;
  }
}

TEST(GXRaster, BlendFactorsSubtractAndLogicOps) {
  struct Case {
    GXBlendMode mode;
    GXBlendFactor src, dst;
    GXLogicOp op;
    uint32_t want;  // source (200, 100, 0, 64) over destination (40, 80, 120, 255)
  } cases[] = {
      {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY, Argb(255, 80, 85, 90)},
      {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY, Argb(255, 240, 180, 120)},
      {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO, GX_LO_COPY, Argb(255, 31, 31, 0)},
      {GX_BM_BLEND, GX_BL_ZERO, GX_BL_SRCCLR, GX_LO_COPY, Argb(255, 31, 31, 0)},
      {GX_BM_BLEND, GX_BL_INVDSTALPHA, GX_BL_DSTALPHA, GX_LO_COPY, Argb(255, 40, 80, 120)},
      {GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY, Argb(255, 0, 0, 120)},
      {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_INV, Argb(255, 215, 175, 135)},
      {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_XOR, Argb(255, 200 ^ 40, 100 ^ 80, 120)},
      {GX_BM_NONE, GX_BL_ZERO, GX_BL_ZERO, GX_LO_CLEAR, Argb(255, 200, 100, 0)},
  };
  for (const Case& c : cases) {
    gxtest::Setup2D({40, 80, 120, 255});
    GXSetBlendMode(c.mode, c.src, c.dst, c.op);
    GXSetAlphaUpdate(GX_FALSE);
    Quad(0, 0, 8, 8, 0xC8640040);
    EXPECT_EQ(Peek(2, 2), c.want) << c.mode << " " << c.src << " " << c.dst << " " << c.op;
  }
}

TEST(GXRaster, EfbFormatsQuantiseAndMasksKeepChannels) {
  gxtest::Setup2D();
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  Quad(0, 0, 8, 8, 0x85FF0081);
  EXPECT_EQ(Peek(2, 2), Argb(0x82, 0x86, 0xFF, 0x00));  // six bits each, widened again
  GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
  Quad(0, 0, 8, 8, 0x85FF0081);
  EXPECT_EQ(Peek(2, 2), Argb(0xFF, 0x84, 0xFF, 0x00));
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  GXSetColorUpdate(GX_FALSE);
  Quad(0, 0, 8, 8, 0xFFFFFFFF);
  EXPECT_EQ(Peek(2, 2) & 0x00FFFFFFu, Argb(0, 0x84, 0xFF, 0x00));
  EXPECT_EQ(Peek(2, 2) >> 24, 0xFFu);
  GXSetColorUpdate(GX_TRUE);
  GXSetDstAlpha(GX_TRUE, 0x40);
  Quad(0, 0, 8, 8, 0xFFFFFFFF);
  EXPECT_EQ(Peek(2, 2), Argb(0x41, 0xFF, 0xFF, 0xFF));
}

TEST(GXRaster, TexturesSampleBilinearlyWithTheirWrapModes) {
  // A 4 x 4 I8 texture: columns 0, 85, 170, 255.
  alignas(32) static uint8_t texels[32];
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) texels[y * 8 + x] = static_cast<uint8_t>(x < 4 ? x * 85 : 0);
  struct Case {
    GXTexWrapMode wrap;
    GXTexFilter filter;
    float s;   // sampled at the centre of the quad's first pixel
    int want;  // red of the texel read
  } cases[] = {
      {GX_CLAMP, GX_NEAR, 0.3f, 85},   {GX_CLAMP, GX_LINEAR, 0.25f, 43}, {GX_REPEAT, GX_NEAR, 1.3f, 85},
      {GX_MIRROR, GX_NEAR, 1.3f, 170}, {GX_CLAMP, GX_NEAR, 1.7f, 255},   {GX_REPEAT, GX_LINEAR, 0.0f, 128},
  };
  for (const Case& c : cases) {
    gxtest::Setup2D();
    GXTexObj t;
    GXInitTexObj(&t, texels, 4, 4, GX_TF_I8, c.wrap, c.wrap, GX_FALSE);
    GXInitTexObjLOD(&t, c.filter, c.filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    gxtest::UseTexture(t, GX_REPLACE);
    // A one-pixel quad whose texture coordinate is s everywhere.
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    gxtest::Emit({0, 0, 0, 0xFFFFFFFF, c.s, 0.5f}, true);
    gxtest::Emit({1, 0, 0, 0xFFFFFFFF, c.s, 0.5f}, true);
    gxtest::Emit({1, 1, 0, 0xFFFFFFFF, c.s, 0.5f}, true);
    gxtest::Emit({0, 1, 0, 0xFFFFFFFF, c.s, 0.5f}, true);
    GXEnd();
    EXPECT_NEAR(static_cast<int>((Peek(0, 0) >> 16) & 255), c.want, 2)
        << c.wrap << " " << c.filter << " " << c.s;
  }
}

TEST(GXRaster, TexturesRewrittenInPlaceDrawTheirNewTexelsAtTheNextFlush) {
  gxtest::Setup2D();
  // An 8 x 8 I8 texture (two tiles of 8 x 4) with its 4 x 4 second level (one tile) after it.
  alignas(32) static uint8_t texels[96];
  for (int i = 0; i < 64; ++i) texels[i] = 40;
  for (int i = 64; i < 96; ++i) texels[i] = 200;
  GXTexObj t;
  GXInitTexObj(&t, texels, 8, 8, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_TRUE);
  GXInitTexObjLOD(&t, GX_NEAR_MIP_NEAR, GX_NEAR, 0, 1, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  gxtest::UseTexture(t, GX_REPLACE);
  // Drawn at its size (level 0) and at half its size (level 1); each peek ends a flush.
  auto draw = [](float x) {
    Quad(x, 0, x + 8, 8, 0xFFFFFFFF, true);
    Quad(x, 10, x + 4, 14, 0xFFFFFFFF, true);
  };
  auto red = [](int x, int y) { return static_cast<int>((Peek(x, y) >> 16) & 255); };
  draw(0);
  EXPECT_EQ(red(1, 1), 40);
  EXPECT_EQ(red(1, 11), 200);
  // One texel of each level rewritten: texel (1, 1) of level 0 and of level 1.
  texels[9] = 90, texels[64 + 9] = 150;
  draw(20);
  EXPECT_EQ(red(21, 1), 90);
  EXPECT_EQ(red(22, 1), 40);
  EXPECT_EQ(red(21, 11), 150);
  EXPECT_EQ(red(22, 11), 200);
  // Put back, the old texels draw again; what was drawn before stays.
  texels[9] = 40, texels[64 + 9] = 200;
  draw(40);
  EXPECT_EQ(red(41, 1), 40);
  EXPECT_EQ(red(41, 11), 200);
  EXPECT_EQ(red(21, 1), 90);
  // The same bytes read as another format or size are another texture.
  GXTexObj wide;
  GXInitTexObj(&wide, texels, 16, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXInitTexObjLOD(&wide, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  texels[8 * 4 + 1] = 7;  // texel (9, 0) of the 16 x 4 layout: the second tile's first row
  gxtest::UseTexture(wide, GX_REPLACE);
  Quad(60, 0, 76, 4, 0xFFFFFFFF, true);
  EXPECT_EQ(red(69, 0), 7);
  EXPECT_EQ(red(68, 0), 40);
}

TEST(GXRaster, ColourIndexTexturesReadTheLoadedTable) {
  gxtest::Setup2D();
  alignas(32) static uint8_t index[32];
  for (int i = 0; i < 32; ++i) index[i] = 1;
  alignas(32) static uint8_t table[32];
  table[2] = 0xF8, table[3] = 0x00;  // entry 1: RGB565 red
  GXTlutObj tl;
  GXInitTlutObj(&tl, table, GX_TL_RGB565, 16);
  GXLoadTlut(&tl, 17);
  GXTexObj t;
  GXInitTexObjCI(&t, index, 8, 4, GX_TF_C8, GX_CLAMP, GX_CLAMP, GX_FALSE, 17);
  gxtest::UseTexture(t, GX_REPLACE);
  Quad(0, 0, 8, 8, 0xFFFFFFFF, true);
  // A table loaded after queuing does not change what was queued.
  table[2] = 0x07, table[3] = 0xE0;  // green
  GXLoadTlut(&tl, 17);
  Quad(10, 0, 18, 8, 0xFFFFFFFF, true);
  EXPECT_EQ(Peek(2, 2), Argb(255, 255, 0, 0));
  EXPECT_EQ(Peek(12, 2), Argb(255, 0, 255, 0));
}

TEST(GXRaster, LightingAddsAmbientAndClampedDiffuse) {
  struct Case {
    float nx, ny, nz;
    int want;  // red of a white material: ambient 64 plus a light of 160 from +z, by the clamped cosine
  } cases[] = {{0, 0, 1, 224}, {0, 0, -1, 64}, {0.6f, 0, 0.8f, 192}, {1, 0, 0, 64}};
  for (const Case& c : cases) {
    gxtest::Setup2D();
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, {64, 64, 64, 255});
    GXSetChanMatColor(GX_COLOR0A0, {255, 255, 255, 255});
    GXLightObj lt;
    GXInitLightColor(&lt, {160, 160, 160, 255});
    GXInitLightPos(&lt, 0, 0, 1e6f);
    GXLoadLightObjImm(&lt, GX_LIGHT0);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const float xy[4][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    for (const auto& p : xy) {
      GXPosition3f32(p[0], p[1], 0);
      GXNormal3f32(c.nx, c.ny, c.nz);
      GXColor1u32(0xFFFFFFFF);
    }
    GXEnd();
    EXPECT_NEAR(static_cast<int>((Peek(2, 2) >> 16) & 255), c.want, 2) << c.nx << " " << c.nz;
  }
}

TEST(GXRaster, SpotAttenuationDimsWithDistance) {
  gxtest::Setup2D();
  GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
  GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT1, GX_DF_NONE, GX_AF_SPOT);
  GXSetChanAmbColor(GX_COLOR0A0, {0, 0, 0, 255});
  GXSetChanMatColor(GX_COLOR0A0, {255, 255, 255, 255});
  GXLightObj lt;
  GXInitLightColor(&lt, {255, 255, 255, 255});
  GXInitLightPos(&lt, 4, 4, 10);
  GXInitLightDir(&lt, 0, 0, -1);
  GXInitLightAttn(&lt, 1, 0, 0, 1, 0, 0.03f);  // 1 / (1 + 0.03 d^2)
  GXLoadLightObjImm(&lt, GX_LIGHT1);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  const float xy[4][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  for (const auto& p : xy) {
    GXPosition3f32(p[0], p[1], 0);  // lit at the corners: d^2 = 132
    GXNormal3f32(0, 0, 1);
    GXColor1u32(0xFFFFFFFF);
  }
  GXEnd();
  EXPECT_NEAR(static_cast<int>((Peek(4, 4) >> 16) & 255), 51, 2);
}

TEST(GXRaster, LinearFogReachesItsColourAtTheEnd) {
  struct Case {
    float z;  // eye depth of the quad in the orthographic depth range 0..1
    int want;
  } cases[] = {{-0.2f, 0}, {-0.5f, 128}, {-0.9f, 255}};  // depth 0.25 .. 0.75 fogs
  for (const Case& c : cases) {
    gxtest::Setup2D();
    GXSetFog(GX_FOG_ORTHO_LIN, 0.25f, 0.75f, 0.0f, 1.0f, {255, 255, 255, 255});
    Quad(0, 0, 8, 8, 0x000000FF, false, c.z);
    EXPECT_NEAR(static_cast<int>(Peek(2, 2) & 255), c.want, 1) << c.z;
  }
}

TEST(GXRaster, IndirectOffsetsMoveTheTextureLookup) {
  gxtest::Setup2D();
  // Map 0: 8 x 4 I8 whose texel at column x reads 30 x; map 1: an IA8 offset texture whose s offset
  // byte is 128 + 1, moved 2 texels by the matrix (0.125 x 2^4).
  alignas(32) static uint8_t ramp[32];
  for (int i = 0; i < 32; ++i) ramp[i] = static_cast<uint8_t>((i % 8) * 30);
  alignas(32) static uint8_t offsets[32];
  for (int i = 0; i < 16; ++i) offsets[2 * i] = 129, offsets[2 * i + 1] = 128;
  GXTexObj base, off;
  GXInitTexObj(&base, ramp, 8, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXInitTexObjLOD(&base, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  GXInitTexObj(&off, offsets, 4, 4, GX_TF_IA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
  gxtest::UseTexture(base, GX_REPLACE);
  GXLoadTexObj(&off, GX_TEXMAP1);
  GXSetNumIndStages(1);
  GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP1);
  GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
  const float m[2][3] = {{0.125f, 0, 0}, {0, 0.125f, 0}};
  GXSetIndTexMtx(GX_ITM_0, m, 4);
  GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF,
                   GX_FALSE, GX_FALSE, GX_ITBA_OFF);
  Quad(0, 0, 8, 4, 0xFFFFFFFF, true);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(static_cast<int>((Peek(x, 1) >> 16) & 255), (x + 2) * 30) << x;
  GXSetTevDirect(GX_TEVSTAGE0);
  Quad(0, 0, 8, 4, 0xFFFFFFFF, true);
  EXPECT_EQ(static_cast<int>((Peek(1, 1) >> 16) & 255), 30);
}

TEST(GXRaster, IndexedArraysAreReadInsideTheirBoundsOnly) {
  static float pos[4][3] = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}};
  alignas(4) static uint8_t col[4] = {255, 0, 0, 255};  // arrays are in host memory order
  auto bind = [](bool bounded) {
    gxtest::Setup2D();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
    GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
    if (bounded) {
      GXSetArrayBounded(GX_VA_POS, pos, 12, sizeof pos);
    } else {
      GXSetArray(GX_VA_POS, pos, 12);
    }
    GXSetArrayBounded(GX_VA_CLR0, col, 4, sizeof col);
  };
  bind(true);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (uint8_t i = 0; i < 4; ++i) GXPosition1x8(i), GXColor1x16(0);
  GXEnd();
  EXPECT_EQ(Peek(2, 2), Argb(255, 255, 0, 0));
  // An index past the array reads nothing: the vertex keeps its default (the origin, white).
  bind(true);
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
  GXPosition1x8(1), GXColor1x16(0);
  GXPosition1x8(200), GXColor1x16(0);
  GXPosition1x8(2), GXColor1x16(9);
  GXEnd();
  const uint32_t c = Peek(6, 2);
  EXPECT_EQ(c >> 16 & 255, 255u);
  EXPECT_GT(c & 255, 0u);
  // An array of unknown size outside the memory banks is not read at all.
  bind(false);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (uint8_t i = 0; i < 4; ++i) GXPosition1x8(i), GXColor1x16(0);
  GXEnd();
  EXPECT_EQ(Peek(2, 2), Argb(255, 0, 0, 0));
}

TEST(GXRaster, DisplayListsDrawAsImmediatePrimitivesAndStopAtDamage) {
  gxtest::Setup2D();
  Quad(5, 5, 60, 40, 0x20A0E0FF);
  GXBegin(GX_TRIANGLEFAN, GX_VTXFMT0, 4);
  gxtest::Emit({100, 100, 0, 0xFF0000FF, 0, 0}, false);
  gxtest::Emit({200, 100, 0, 0x00FF00FF, 0, 0}, false);
  gxtest::Emit({220, 180, 0, 0x0000FFFF, 0, 0}, false);
  gxtest::Emit({90, 170, 0, 0xFFFFFFFF, 0, 0}, false);
  GXEnd();
  const std::vector<uint32_t> immediate = gxtest::Efb();

  gxtest::Setup2D();
  alignas(32) static uint8_t list[512];
  GXBeginDisplayList(list, sizeof list);
  Quad(5, 5, 60, 40, 0x20A0E0FF);
  GXBegin(GX_TRIANGLEFAN, GX_VTXFMT0, 4);
  gxtest::Emit({100, 100, 0, 0xFF0000FF, 0, 0}, false);
  gxtest::Emit({200, 100, 0, 0x00FF00FF, 0, 0}, false);
  gxtest::Emit({220, 180, 0, 0x0000FFFF, 0, 0}, false);
  gxtest::Emit({90, 170, 0, 0xFFFFFFFF, 0, 0}, false);
  GXEnd();
  const uint32_t size = GXEndDisplayList();
  ASSERT_GT(size, 0u);
  GXCallDisplayList(list, size);
  EXPECT_EQ(gxtest::Efb(), immediate);

  // A list cut inside a primitive draws what comes before the cut and stops.
  gxtest::Setup2D();
  GXCallDisplayList(list, 3 + 4 * 16 + 10);
  EXPECT_EQ(Peek(10, 10), immediate[10 * 640 + 10]);
  EXPECT_EQ(Peek(150, 130), Argb(255, 0, 0, 0));
  const uint8_t junk[] = {0x00, 0x61, 1, 2, 3, 4, 0x7F, 0x90, 0, 3};
  GXCallDisplayList(junk, sizeof junk);
  EXPECT_EQ(GXHostPendingTriangles(), 0u);
}

TEST(GXRaster, InstancedListsDrawAsTheirCopiesOneByOneInQueueOrder) {
  // A thin blade, its colour given per copy; 60 copies turned, moved and overlapping, between a quad
  // queued before and one after, which covers some of them.
  alignas(32) static uint8_t list[256];
  gxtest::Setup2D();
  GXBeginDisplayList(list, sizeof list);
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
  gxtest::Emit({-4, 0, 0, 0x000000FF, 0, 0}, false);
  gxtest::Emit({4, 0, 0, 0x000000FF, 0, 0}, false);
  gxtest::Emit({0, -60, 0, 0x000000FF, 0, 0}, false);
  GXEnd();
  const uint32_t size = GXEndDisplayList();
  ASSERT_GT(size, 0u);
  std::vector<GXHostInstance> copies(60);
  for (size_t i = 0; i < copies.size(); ++i) {
    const float a = 0.05f * static_cast<float>(i), k = 1.0f + 0.01f * static_cast<float>(i);
    const float m[3][4] = {{k * std::cos(a), -std::sin(a), 0, 20.0f + 9.0f * static_cast<float>(i)},
                           {k * std::sin(a), std::cos(a), 0, 300.0f - 2.0f * static_cast<float>(i)},
                           {0, 0, 1, 0}};
    std::copy(&m[0][0], &m[0][0] + 12, &copies[i].mtx[0][0]);
    copies[i].color = (static_cast<uint32_t>(40 + 3 * i) << 24) | (static_cast<uint32_t>(250 - 4 * i) << 16) |
                      (static_cast<uint32_t>(i * 7 % 256) << 8) | 0xFF;
  }
  Mtx shifted;
  PSMTXTrans(shifted, 0, 40, 0);
  auto after = [&] {
    // Later state changes leave the queued copies as they were drawn.
    GXLoadPosMtxImm(shifted, GX_PNMTX0);
    Quad(100, 200, 300, 260, 0x2040E0FF);
  };

  gxtest::Setup2D();
  Quad(0, 240, 640, 300, 0x808080FF);
  for (const GXHostInstance& c : copies) {
    GXLoadPosMtxImm(c.mtx, GX_PNMTX0);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    gxtest::Emit({-4, 0, 0, c.color, 0, 0}, false);
    gxtest::Emit({4, 0, 0, c.color, 0, 0}, false);
    gxtest::Emit({0, -60, 0, c.color, 0, 0}, false);
    GXEnd();
  }
  after();
  const std::vector<uint32_t> oneByOne = gxtest::Efb();

  gxtest::Setup2D();
  Quad(0, 240, 640, 300, 0x808080FF);
  GXHostInstance* room = GXHostBeginInstances(static_cast<uint32_t>(copies.size()));
  ASSERT_NE(room, nullptr);
  std::copy(copies.begin(), copies.end(), room);
  GXHostCallDisplayListInstanced(list, size, static_cast<uint32_t>(copies.size()));
  EXPECT_EQ(GXHostPendingTriangles(), 2u + copies.size());
  after();
  EXPECT_EQ(gxtest::Efb(), oneByOne);
  EXPECT_EQ(Peek(200, 270), Argb(255, 0x20, 0x40, 0xE0));  // the later quad, moved, over the copies

  // A damaged list, or copies asked for and never drawn, queue nothing.
  gxtest::Setup2D();
  const uint8_t junk[] = {0x00, 0x61, 1, 2, 3, 4, 0x7F, 0x90, 0, 3};
  GXHostBeginInstances(4);
  GXHostCallDisplayListInstanced(junk, sizeof junk, 4);
  GXHostBeginInstances(4);
  GXHostCallDisplayListInstanced(list, size, 0);
  EXPECT_EQ(GXHostPendingTriangles(), 0u);
}

TEST(GXRaster, LongPrimitivesDrawAsTheirQuadsOneByOne) {
  // 700 quads in one primitive, shared among the workers a chunk at a time, against the same quads
  // drawn one primitive each: blended and overlapping, some facing away (culled), some reaching far
  // past the screen (clipped), some without area; after an instanced draw and before a quad.
  alignas(32) static uint8_t list[256];
  gxtest::Setup2D();
  GXBeginDisplayList(list, sizeof list);
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
  gxtest::Emit({0, 0, 0, 0x000000FF, 0, 0}, false);
  gxtest::Emit({300, 20, 0, 0x000000FF, 0, 0}, false);
  gxtest::Emit({20, 300, 0, 0x000000FF, 0, 0}, false);
  GXEnd();
  const uint32_t size = GXEndDisplayList();
  ASSERT_GT(size, 0u);
  struct Q {
    gxtest::V v[4];
  };
  std::vector<Q> quads(700);
  for (size_t i = 0; i < quads.size(); ++i) {
    const float x = static_cast<float>((i * 37) % 600), y = static_cast<float>((i * 53) % 440);
    const float w = i % 7 == 3 ? 9000.0f : 30.0f, h = i % 11 == 5 ? 0.0f : 25.0f;
    const uint32_t c =
        0xFF000080u | (static_cast<uint32_t>(i * 5 % 256) << 8) | static_cast<uint32_t>(i % 3 << 16);
    Q& q = quads[i];
    q.v[0] = {x, y, 0, c, 0, 0}, q.v[1] = {x + w, y, 0, 0x00FF0080, 0, 0};
    q.v[2] = {x + w, y + h, 0, 0x0000FF80, 0, 0}, q.v[3] = {x, y + h, 0, c, 0, 0};
    if (i % 5 == 2) std::swap(q.v[1], q.v[3]);  // anticlockwise: culled
  }
  auto draw = [&](uint32_t workers, bool together) {
    gxtest::Setup2D();
    GXHostSetWorkers(workers);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    GXSetCullMode(GX_CULL_BACK);
    GXHostInstance* room = GXHostBeginInstances(2);
    for (int k = 0; k < 2; ++k) {
      const float m[3][4] = {{1, 0, 0, 100.0f * static_cast<float>(k)}, {0, 1, 0, 50}, {0, 0, 1, 0}};
      std::copy(&m[0][0], &m[0][0] + 12, &room[k].mtx[0][0]);
      room[k].color = 0x80FF40C0u;
    }
    GXHostCallDisplayListInstanced(list, size, 2);
    if (together) GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(4 * quads.size()));
    for (const Q& q : quads) {
      if (!together) GXBegin(GX_QUADS, GX_VTXFMT0, 4);
      for (const gxtest::V& v : q.v) gxtest::Emit(v, false);
      if (!together) GXEnd();
    }
    if (together) GXEnd();
    Quad(200, 200, 260, 240, 0x2040E0FF);
    const uint32_t pending = GXHostPendingTriangles();
    std::vector<uint32_t> efb = gxtest::Efb();
    GXHostSetWorkers(0);
    return std::make_pair(pending, efb);
  };
  const auto oneByOne = draw(1, false);
  for (const uint32_t workers : {1u, 8u}) {
    const auto long_ = draw(workers, true);
    EXPECT_EQ(long_.first, oneByOne.first) << workers << " workers";
    EXPECT_TRUE(long_.second == oneByOne.second) << workers << " workers";
  }
  EXPECT_EQ(Peek(230, 220), Argb(255, 0x20, 0x40, 0xE0));
}

TEST(GXRaster, QueuedPrimitivesDrawWithWhatTheyReadAtTheirCall) {
  // Primitives become triangles at the next flush; an array rewritten, a matrix reloaded, the cull mode
  // and the lit channel changed after a call leave what it drew as it was: the same as a flush after
  // each call. A quad, a strip and a fan, each from the same indexed positions.
  static float pos[4][3];
  auto draw = [&](bool flushEach) {
    gxtest::Setup2D();
    GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
    GXSetArrayBounded(GX_VA_POS, pos, 12, sizeof pos);
    GXSetNumChans(1);
    for (int k = 0; k < 3; ++k) {
      const float x = 20.0f + 100.0f * static_cast<float>(k);
      const float corners[4][3] = {{x, 10, 0}, {x + 60, 10, 0}, {x + 60, 50, 0}, {x, 50, 0}};
      std::copy(&corners[0][0], &corners[0][0] + 12, &pos[0][0]);
      Mtx m;
      PSMTXTrans(m, 0, 40.0f * static_cast<float>(k), 0);
      GXLoadPosMtxImm(m, GX_PNMTX0);
      GXSetCullMode(k == 1 ? GX_CULL_FRONT : GX_CULL_BACK);
      GXSetChanMatColor(GX_COLOR0A0, GXColor{static_cast<uint8_t>(80 * k + 40), 200, 10, 255});
      GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, k == 2 ? GX_SRC_VTX : GX_SRC_REG, 0, GX_DF_NONE,
                    GX_AF_NONE);
      const uint8_t strip[4] = {0, 3, 1, 2};  // wound the other way: drawn under GX_CULL_FRONT
      GXBegin(k == 0 ? GX_QUADS : k == 1 ? GX_TRIANGLESTRIP : GX_TRIANGLEFAN, GX_VTXFMT0, 4);
      for (uint8_t i = 0; i < 4; ++i) GXPosition1x8(k == 1 ? strip[i] : i), GXColor1u32(0x30609CFF);
      GXEnd();
      if (flushEach) (void)Peek(0, 0);
    }
    std::fill(&pos[0][0], &pos[0][0] + 12, 0.0f);  // nothing reads it now
    GXSetCullMode(GX_CULL_ALL);
    return gxtest::Efb();
  };
  const std::vector<uint32_t> flushed = draw(true);
  EXPECT_TRUE(draw(false) == flushed);
  EXPECT_EQ(flushed[30 * 640 + 40], Argb(255, 40, 200, 10));
  EXPECT_EQ(flushed[70 * 640 + 140], Argb(255, 120, 200, 10));
  EXPECT_EQ(flushed[110 * 640 + 240], Argb(255, 0x30, 0x60, 0x9C));
}

TEST(GXRaster, LongStripsAndFansDrawAsTheirTrianglesOneByOne) {
  // A strip and a fan of hundreds of vertices, blended, some of them far past the screen (clipped) and
  // some turning away (culled), against their triangles drawn one primitive each.
  std::vector<gxtest::V> strip(700), fan(500);
  for (size_t i = 0; i < strip.size(); ++i) {
    const float x = static_cast<float>(i) * 0.9f,
                y = (i & 1) != 0 ? 300.0f : 200.0f + static_cast<float>(i % 13);
    const uint32_t c =
        0x10000070u | static_cast<uint32_t>(i * 3 % 256) << 16 | static_cast<uint32_t>(i % 200) << 8;
    strip[i] = {i % 97 == 5 ? 20000.0f : x, i % 61 == 7 ? 100.0f : y, 0, c, 0, 0};
  }
  fan[0] = {320, 120, 0, 0xFFFFFF80, 0, 0};
  for (size_t i = 1; i < fan.size(); ++i) {
    const float a = 0.02f * static_cast<float>(i),
                r = i % 89 == 3 ? 9000.0f : 60.0f + static_cast<float>(i % 40);
    fan[i] = {320 + r * std::cos(a),
              120 + r * std::sin(a),
              0,
              0xC0400060u | static_cast<uint32_t>(i % 256) << 8,
              0,
              0};
  }
  auto draw = [&](uint32_t workers, bool whole) {
    gxtest::Setup2D();
    GXHostSetWorkers(workers);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    GXSetCullMode(GX_CULL_BACK);
    auto one = [](const gxtest::V& a, const gxtest::V& b, const gxtest::V& c) {
      GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
      gxtest::Emit(a, false), gxtest::Emit(b, false), gxtest::Emit(c, false);
      GXEnd();
    };
    if (whole) {
      GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, static_cast<uint16_t>(strip.size()));
      for (const gxtest::V& v : strip) gxtest::Emit(v, false);
      GXEnd();
      GXBegin(GX_TRIANGLEFAN, GX_VTXFMT0, static_cast<uint16_t>(fan.size()));
      for (const gxtest::V& v : fan) gxtest::Emit(v, false);
      GXEnd();
    } else {
      for (size_t i = 2; i < strip.size(); ++i)
        (i & 1) == 0 ? one(strip[i - 2], strip[i - 1], strip[i]) : one(strip[i - 1], strip[i - 2], strip[i]);
      for (size_t i = 2; i < fan.size(); ++i) one(fan[0], fan[i - 1], fan[i]);
    }
    std::vector<uint32_t> efb = gxtest::Efb();
    GXHostSetWorkers(0);
    return efb;
  };
  const std::vector<uint32_t> oneByOne = draw(1, false);
  for (const uint32_t workers : {1u, 8u})
    EXPECT_TRUE(draw(workers, true) == oneByOne) << workers << " workers";
  EXPECT_NE(oneByOne[250 * 640 + 100], Argb(255, 0, 0, 0));
  EXPECT_NE(oneByOne[120 * 640 + 380], Argb(255, 0, 0, 0));
}

TEST(GXRaster, FlushesDrawOnTheDrawingThreadUnlessOneParticipantDraws) {
  // With several participants the caller waits while a thread of the stand-in's own flushes; with one,
  // the caller draws itself. The pixels are the same.
  std::vector<uint32_t> efb[2];
  for (const uint32_t workers : {1u, 4u}) {
    gxtest::Setup2D();
    GXHostSetWorkers(workers);
    const uint64_t before = GXHostDrawingThreadFlushes();
    Quad(10, 10, 200, 120, 0x40C0A0FF);
    GXDrawDone();
    Quad(100, 60, 300, 200, 0xE02010FF);
    efb[workers > 1] = gxtest::Efb();
    EXPECT_EQ(GXHostDrawingThreadFlushes() - before, workers > 1 ? 2u : 0u) << workers << " workers";
    GXHostSetWorkers(0);
  }
  EXPECT_TRUE(efb[0] == efb[1]);
  EXPECT_EQ(efb[1][100 * 640 + 150], Argb(255, 0xE0, 0x20, 0x10));
}

TEST(GXRaster, LongStreamsAndOversizedTexturesStayBounded) {
  gxtest::Setup2D();
  // Over a quarter of a million one-pixel triangles: the queue is drawn as it fills.
  uint32_t most = 0;
  for (int batch = 0; batch < 13; ++batch) {
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 21000);
    for (int i = 0; i < 21000; ++i) {
      const float x = static_cast<float>(i % 600), y = static_cast<float>(batch * 30 + (i / 600) % 30);
      gxtest::Emit({x, y, 0, 0x00FF00FF, 0, 0}, false);
      gxtest::Emit({x + 1, y, 0, 0x00FF00FF, 0, 0}, false);
      gxtest::Emit({x, y + 1, 0, 0x00FF00FF, 0, 0}, false);
    }
    GXEnd();
    most = std::max(most, GXHostPendingTriangles());
  }
  EXPECT_LE(most, 1u << 18);
  EXPECT_EQ(Peek(10, 10), Argb(255, 0, 255, 0));
  // A texture larger than the console's 1024 texels a side is not read: the stage sees white.
  alignas(32) static uint8_t texels[64];
  GXTexObj t;
  GXInitTexObj(&t, texels, 2048, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  gxtest::UseTexture(t, GX_REPLACE);
  Quad(0, 0, 8, 8, 0x000000FF, true);
  EXPECT_EQ(Peek(2, 2), Argb(255, 255, 255, 255));
}

TEST(GXRaster, TiledDrawingOnManyThreadsEqualsOneThread) {
  auto draw = [](uint32_t workers) {
    gxtest::Setup2D();
    GXHostSetWorkers(workers);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    for (int i = 0; i < 200; ++i) {
      const float x = static_cast<float>((i * 37) % 600), y = static_cast<float>((i * 53) % 440);
      GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
      gxtest::Emit({x, y, 0, 0xFF000080u | (static_cast<uint32_t>(i) << 8), 0, 0}, false);
      gxtest::Emit({x + 90, y + 10, 0, 0x00FF0080, 0, 0}, false);
      gxtest::Emit({x + 20, y + 70, 0, 0x0000FF80, 0, 0}, false);
      GXEnd();
    }
    std::vector<uint32_t> efb = gxtest::Efb();
    GXHostSetWorkers(0);
    return efb;
  };
  EXPECT_EQ(draw(1), draw(8));
}

// One textured stage that multiplies or passes the texel and another operand, biased and scaled, is
// shaded as the same stage followed by a second that passes its output, over products that pass 255
// before the clamp and channels at 0 and 255, under each filter and wrap, from plain and projective
// coordinates (with q through zero): colours exactly (RGB8), and alpha through a blend (RGBA6).
TEST(GXRaster, BiasedAndScaledOneStageEqualsTheSameStageFollowedByAPass) {
  // 16 x 16 RGBA8: red and green ramps from 0 to 255, alpha falling with the rows.
  alignas(32) static uint8_t texels[16 * 16 * 4];
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      uint8_t* tile = texels + 64 * ((y / 4) * 4 + x / 4);
      const int i = (y % 4) * 4 + x % 4;
      tile[2 * i] = static_cast<uint8_t>((15 - y) * 17), tile[2 * i + 1] = static_cast<uint8_t>(x * 17);
      tile[32 + 2 * i] = static_cast<uint8_t>(y * 17),
                    tile[32 + 2 * i + 1] = static_cast<uint8_t>(x * y + 3 * x);
    }
  }
  constexpr GXTevColorArg Z = GX_CC_ZERO;
  constexpr GXTevAlphaArg ZA = GX_CA_ZERO;
  struct Case {
    GXTevColorArg cb, cc, cd;
    GXTevAlphaArg ab, ac, ad;
    GXTevBias cbias;
    GXTevScale cscale;
    GXBool cclamp;
    GXTevBias abias;
    GXTevScale ascale;
    GXBool aclamp;
    GXTexWrapMode wrap;
    GXTexFilter filter;
  };
  const Case cases[] = {
      // Modulate twice over, alpha plain.
      {GX_CC_TEXC, GX_CC_RASC, Z, GX_CA_TEXA, GX_CA_RASA, ZA, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TB_ZERO,
       GX_CS_SCALE_1, GX_TRUE, GX_REPEAT, GX_LINEAR},
      {GX_CC_TEXC, GX_CC_RASC, Z, GX_CA_TEXA, GX_CA_RASA, ZA, GX_TB_ZERO, GX_CS_SCALE_4, GX_TRUE, GX_TB_ZERO,
       GX_CS_SCALE_2, GX_TRUE, GX_CLAMP, GX_LINEAR},
      {GX_CC_TEXC, GX_CC_RASC, Z, GX_CA_TEXA, GX_CA_RASA, ZA, GX_TB_ZERO, GX_CS_DIVIDE_2, GX_TRUE,
       GX_TB_ADDHALF, GX_CS_SCALE_1, GX_TRUE, GX_REPEAT, GX_NEAR},
      {GX_CC_TEXC, GX_CC_RASC, Z, GX_CA_TEXA, GX_CA_RASA, ZA, GX_TB_ADDHALF, GX_CS_SCALE_2, GX_TRUE,
       GX_TB_SUBHALF, GX_CS_SCALE_4, GX_TRUE, GX_MIRROR, GX_LINEAR},
      // Unclamped: negative and past 255 before the pixel's clamp.
      {GX_CC_TEXC, GX_CC_RASC, Z, GX_CA_TEXA, GX_CA_RASA, ZA, GX_TB_SUBHALF, GX_CS_SCALE_2, GX_FALSE,
       GX_TB_SUBHALF, GX_CS_DIVIDE_2, GX_FALSE, GX_CLAMP, GX_NEAR},
      // The texel or the rasterised colour passed.
      {Z, Z, GX_CC_TEXC, ZA, ZA, GX_CA_TEXA, GX_TB_ADDHALF, GX_CS_SCALE_1, GX_TRUE, GX_TB_SUBHALF,
       GX_CS_SCALE_2, GX_TRUE, GX_REPEAT, GX_LINEAR},
      {Z, Z, GX_CC_RASC, ZA, ZA, GX_CA_RASA, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TB_ZERO, GX_CS_DIVIDE_2,
       GX_TRUE, GX_MIRROR, GX_NEAR},
      // Constant operands: a konstant, registers in range and out of it, a half.
      {GX_CC_TEXC, GX_CC_KONST, Z, GX_CA_TEXA, GX_CA_KONST, ZA, GX_TB_ZERO, GX_CS_SCALE_4, GX_TRUE,
       GX_TB_ADDHALF, GX_CS_SCALE_1, GX_TRUE, GX_CLAMP, GX_LINEAR},
      {GX_CC_TEXC, GX_CC_C0, Z, ZA, ZA, GX_CA_A1, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TB_ZERO,
       GX_CS_SCALE_2, GX_TRUE, GX_REPEAT, GX_NEAR},
      {Z, Z, GX_CC_C1, GX_CA_TEXA, GX_CA_RASA, ZA, GX_TB_ADDHALF, GX_CS_SCALE_2, GX_TRUE, GX_TB_ZERO,
       GX_CS_SCALE_2, GX_TRUE, GX_REPEAT, GX_LINEAR},
      {GX_CC_TEXC, GX_CC_HALF, Z, ZA, ZA, GX_CA_KONST, GX_TB_ZERO, GX_CS_SCALE_4, GX_TRUE, GX_TB_SUBHALF,
       GX_CS_SCALE_2, GX_TRUE, GX_CLAMP, GX_LINEAR},
  };
  constexpr int kCount = sizeof cases / sizeof cases[0];
  auto draw = [&](bool passAfter, GXPixelFmt fmt, bool blend, bool projective) {
    gxtest::Setup2D({40, 160, 90, 255});
    GXSetPixelFmt(fmt, GX_ZC_LINEAR);
    GXSetTevKColor(GX_KCOLOR0, {210, 90, 40, 170});
    GXSetTevColorS10(GX_TEVREG0, {300, -20, 90, 140});
    GXSetTevColorS10(GX_TEVREG1, {-100, 300, 90, 200});
    GXSetBlendMode(blend ? GX_BM_BLEND : GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    GXTexObj t;
    for (int i = 0; i < kCount; ++i) {
      const Case& c = cases[i];
      GXInitTexObj(&t, texels, 16, 16, GX_TF_RGBA8, c.wrap, c.wrap, GX_FALSE);
      GXInitTexObjLOD(&t, c.filter, c.filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
      gxtest::UseTexture(t, GX_MODULATE);
      if (projective) {
        const Mtx m = {{1.5f, 0, 0, 0.1f}, {0, 1, 0, 0}, {-0.8f, 0.3f, 1, 0}};
        GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX3x4);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX0);
      }
      GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
      GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
      GXSetTevColorIn(GX_TEVSTAGE0, Z, c.cb, c.cc, c.cd);
      GXSetTevAlphaIn(GX_TEVSTAGE0, ZA, c.ab, c.ac, c.ad);
      GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, c.cbias, c.cscale, c.cclamp, GX_TEVPREV);
      GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, c.abias, c.ascale, c.aclamp, GX_TEVPREV);
      GXSetNumTevStages(passAfter ? 2 : 1);
      GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
      GXSetTevColorIn(GX_TEVSTAGE1, Z, Z, Z, GX_CC_CPREV);
      GXSetTevAlphaIn(GX_TEVSTAGE1, ZA, ZA, ZA, GX_CA_APREV);
      GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
      GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
      const float x = 8.0f + static_cast<float>(i % 4) * 158.0f,
                  y = 6.0f + static_cast<float>(i / 4) * 118.0f;
      GXBegin(GX_QUADS, GX_VTXFMT0, 4);
      gxtest::Emit({x, y, 0, 0x00000000u, -0.3f, -0.1f}, true);
      gxtest::Emit({x + 150.5f, y, 0, 0xFFFFFFFFu, 1.6f, -0.1f}, true);
      gxtest::Emit({x + 150.5f, y + 110.25f, 0, 0xFF0080C8u, 1.6f, 1.4f}, true);
      gxtest::Emit({x, y + 110.25f, 0, 0x00FF40FFu, -0.3f, 1.4f}, true);
      GXEnd();
    }
    return gxtest::Efb();
  };
  for (int run = 0; run < 4; ++run) {
    const bool blend = run & 1, projective = run >= 2;
    const GXPixelFmt fmt = blend ? GX_PF_RGBA6_Z24 : GX_PF_RGB8_Z24;
    const std::vector<uint32_t> one = draw(false, fmt, blend, projective),
                                two = draw(true, fmt, blend, projective);
    for (int i = 0; i < kCount; ++i) {
      const int x0 = 8 + (i % 4) * 158, y0 = 6 + (i / 4) * 118;
      int differ = 0;
      for (int y = y0; y < y0 + 112; ++y)
        for (int x = x0; x < x0 + 152; ++x)
          differ += one[static_cast<size_t>(y * 640 + x)] != two[static_cast<size_t>(y * 640 + x)];
      EXPECT_EQ(differ, 0) << "case " << i << (blend ? " blended" : "") << (projective ? " projective" : "");
    }
  }
}

// A clamped bilinear texture over its edges gives the same pixels through the one-stage path, the
// span sampler of the general path (a second stage passing the first's output) and the per-texel
// sampler (indirect offsets of zero), whatever its size and whether its sides are powers of two.
TEST(GXRaster, ClampedBilinearSpansEqualThePerTexelSampler) {
  struct Size {
    uint16_t w, h;
  };
  const Size sizes[] = {{128, 64}, {100, 52}, {1024, 8}, {16, 16}, {1, 64}};
  alignas(32) static uint8_t texels[128 * 64 * 4];
  for (size_t i = 0; i < sizeof texels; ++i) texels[i] = static_cast<uint8_t>(i * 29 + (i >> 5));
  for (const Size& z : sizes) {
    auto draw = [&](int path) {
      gxtest::Setup2D({40, 160, 90, 255});
      GXTexObj t;
      GXInitTexObj(&t, texels, z.w, z.h, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
      GXInitTexObjLOD(&t, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
      gxtest::UseTexture(t, GX_MODULATE);
      GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
      if (path == 1) {
        GXSetNumTevStages(2);
        GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
        GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
        GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
      } else if (path == 2) {
        GXSetNumIndStages(0);
        GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_0, GX_ITW_OFF,
                         GX_ITW_OFF, GX_FALSE, GX_FALSE, GX_ITBA_OFF);
      }
      GXBegin(GX_QUADS, GX_VTXFMT0, 4);
      gxtest::Emit({8, 6, 0, 0xFFFFFFFFu, -0.3f, -0.1f}, true);
      gxtest::Emit({250.5f, 6, 0, 0xFF8040C0u, 1.6f, -0.1f}, true);
      gxtest::Emit({250.5f, 200.25f, 0, 0xFFFFFFFFu, 1.6f, 1.4f}, true);
      gxtest::Emit({8, 200.25f, 0, 0x40A0FFFFu, -0.3f, 1.4f}, true);
      GXEnd();
      std::vector<uint32_t> efb = gxtest::Efb();
      GXSetTevDirect(GX_TEVSTAGE0);
      return efb;
    };
    const std::vector<uint32_t> perTexel = draw(2);
    EXPECT_TRUE(draw(0) == perTexel) << z.w << "x" << z.h << " one stage";
    EXPECT_TRUE(draw(1) == perTexel) << z.w << "x" << z.h << " general";
  }
}

}  // namespace

// The span paths chosen per triangle (sampler filter and wrap, early z, blending) and the display
// copy shared among workers give the same EFB, z buffer and external frame on eight workers as on one.
TEST(GXRaster, TexturedDepthTestedFrameAndItsCopyOnManyThreadsEqualOneThread) {
  struct Case {
    uint16_t w, h;
    GXTexWrapMode wrap;
    GXTexFilter filter;
  };
  const Case cases[] = {{32, 32, GX_REPEAT, GX_NEAR},
                        {32, 32, GX_REPEAT, GX_LINEAR},
                        {24, 16, GX_MIRROR, GX_LINEAR},
                        {24, 16, GX_CLAMP, GX_NEAR}};
  alignas(32) static uint8_t texels[32 * 32 * 4];
  for (size_t i = 0; i < sizeof texels; ++i) texels[i] = static_cast<uint8_t>(i * 29 + (i >> 5));
  alignas(32) static uint8_t xfb[640 * 480 * 2];
  for (const Case& c : cases) {
    auto draw = [&](uint32_t workers, std::vector<uint8_t>* frame, std::vector<uint32_t>* z) {
      gxtest::Setup2D({10, 20, 30, 255});
      GXHostSetWorkers(workers);
      GXTexObj t;
      GXInitTexObj(&t, texels, c.w, c.h, GX_TF_RGBA8, c.wrap, c.wrap, GX_FALSE);
      GXInitTexObjLOD(&t, c.filter, c.filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
      gxtest::UseTexture(t, GX_MODULATE);
      GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
      GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
      for (int i = 0; i < 300; ++i) {
        const float x = static_cast<float>((i * 37) % 600) + 0.3f,
                    y = static_cast<float>((i * 53) % 440) + 0.7f;
        const float zz = static_cast<float>(i % 7) / 8.0f;
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        gxtest::Emit({x, y, zz, 0xFFFFFFC0u - (static_cast<uint32_t>(i) << 8), -0.5f, 0}, true);
        gxtest::Emit({x + 70, y + 9, zz, 0xFF8080A0, 2.5f, 0.25f}, true);
        gxtest::Emit({x + 15, y + 50, zz, 0x8080FF60, 0.5f, 1.75f}, true);
        GXEnd();
      }
      z->clear();
      for (int py = 0; py < 480; py += 3)
        for (int px = 0; px < 640; px += 5) z->push_back(PeekZ(px, py));
      GXSetDispCopySrc(0, 0, 640, 480);
      GXSetDispCopyDst(640, 480);
      GXCopyDisp(xfb, GX_FALSE);
      GXDrawDone();
      frame->assign(xfb, xfb + sizeof xfb);
      std::vector<uint8_t> efb;
      for (uint32_t v : gxtest::Efb()) efb.push_back(static_cast<uint8_t>(v >> 16));
      frame->insert(frame->end(), efb.begin(), efb.end());
      GXHostSetWorkers(0);
    };
    std::vector<uint8_t> one, many;
    std::vector<uint32_t> zOne, zMany;
    draw(1, &one, &zOne);
    draw(8, &many, &zMany);
    EXPECT_TRUE(one == many) << c.w << "x" << c.h << " wrap " << c.wrap << " filter " << c.filter;
    EXPECT_TRUE(zOne == zMany) << c.w << "x" << c.h;
  }
}

// The host GX rasteriser's fast paths draw the same bits as its plain ones (GXHostUseReferencePaths):
// every blend factor pair over each EFB format and update mask, with the alpha and late depth tests,
// the early depth test of every compare function; and the fog's and the indirect scale's powers of two
// as the C library gives them; the blocks the coarse depth cuts are those the plain walk rejects, and
// the blocks the edges accept and reject hold the pixels the plain walk finds inside.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_raster_span.h"
#include "platform/gx/gx_testing.h"
#include "platform/gx/mtx.h"
#include "tests/platform/gx/gx_scene.h"

namespace {

using gxtest::Emit;

// A triangle of vertices whose z is their depth in [0, 1] (the eye looks down -z), kept inside the
// depth range.
void Triangle(gxtest::V a, gxtest::V b, gxtest::V c) {
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
  for (gxtest::V* v : {&a, &b, &c}) {
    v->z = -(0.02f + 0.96f * v->z);
    Emit(*v, false);
  }
  GXEnd();
}

// What the scene left: the EFB's colours and depths.
struct Frame {
  std::vector<uint32_t> colour, depth;
};

Frame Read() {
  Frame f{gxtest::Efb(), std::vector<uint32_t>(640 * 528)};
  GXHostReadEfbDepth(f.depth.data(), 640, 528);
  return f;
}

// Stored pixels of every value from 0 to 255 in each channel, and depths over the whole range: two
// gradient triangles written without blending, depth always passing.
void Background(GXPixelFmt fmt) {
  gxtest::Setup2D({30, 60, 90, 120});
  GXSetPixelFmt(fmt, GX_ZC_LINEAR);
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  Triangle({0, 0, 0.0f, 0xFF0000FF, 0, 0}, {200, 0, 1.0f, 0x00FF0000, 0, 0},
           {0, 100, 0.5f, 0x0000FF80, 0, 0});
  Triangle({200, 0, 1.0f, 0xFFFFFF00, 0, 0}, {200, 100, 0.0f, 0x000000FF, 0, 0},
           {0, 100, 0.5f, 0x80FF40C0, 0, 0});
}

// Triangles over the background that make spans of every kind: long rows gathered from several rows,
// single whole rows, short runs, and runs cut by the early depth test; their colours and alphas reach
// 0 and 255.
void Foreground() {
  Triangle({3.5f, 2.25f, 0.9f, 0xFFFF00FF, 0, 0}, {190.5f, 30.5f, 0.1f, 0x00FFFF00, 0, 0},
           {20.25f, 97.5f, 0.6f, 0xFF00FF80, 0, 0});
  Triangle({120, 10, 0.3f, 0x102030FF, 0, 0}, {184, 11, 0.35f, 0xF0E0D000, 0, 0},
           {150, 90, 0.8f, 0x7F7F7F7F, 0, 0});
  for (int i = 0; i < 12; ++i) {
    const float x = 7.0f + 15.0f * static_cast<float>(i), y = 60.0f + static_cast<float>(i % 3);
    Triangle(
        {x, y, 0.05f * static_cast<float>(i), 0xFF000000u | (static_cast<uint32_t>(i) * 0x15151500u), 0, 0},
        {x + 9.0f, y + 1.5f, 0.4f, 0x00FFFFFFu, 0, 0}, {x + 2.0f, y + 6.0f, 1.0f, 0x80808080u, 0, 0});
  }
}

// The tests before the write: none, the alpha test, or the late depth test.
enum Tests { kNone, kAlpha, kLateZ };

struct BlendCase {
  GXPixelFmt fmt;
  GXBool colour, alpha;  // the update masks
  Tests tests;
  uint32_t src, dst;
};

// Every factor pair over the common format and mask, and a few pairs (each factor reading one of the
// four sources: constant, source, stored colour, stored alpha) over every format, mask and test.
std::vector<BlendCase> BlendCases() {
  std::vector<BlendCase> cases;
  for (uint32_t src = GX_BL_ZERO; src <= GX_BL_INVDSTALPHA; ++src)
    for (uint32_t dst = GX_BL_ZERO; dst <= GX_BL_INVDSTALPHA; ++dst)
      cases.push_back({GX_PF_RGBA6_Z24, GX_TRUE, GX_FALSE, kNone, src, dst});
  const uint32_t pairs[][2] = {
      {GX_BL_SRCCLR, GX_BL_ZERO}, {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA}, {GX_BL_INVDSTALPHA, GX_BL_INVSRCCLR}};
  const GXBool masks[][2] = {{GX_TRUE, GX_TRUE}, {GX_TRUE, GX_FALSE}, {GX_FALSE, GX_TRUE}};
  for (GXPixelFmt fmt : {GX_PF_RGB8_Z24, GX_PF_RGBA6_Z24, GX_PF_RGB565_Z16})
    for (const auto& m : masks)
      for (Tests tests : {kNone, kAlpha, kLateZ})
        for (const auto& p : pairs) cases.push_back({fmt, m[0], m[1], tests, p[0], p[1]});
  return cases;
}

TEST(GXFastPaths, EveryBlendFactorPairWritesWhatThePlainBlendWrites) {
  for (const BlendCase& c : BlendCases()) {
    auto draw = [&](bool reference) {
      GXHostUseReferencePaths(reference);
      Background(c.fmt);
      GXSetBlendMode(GX_BM_BLEND, static_cast<GXBlendFactor>(c.src), static_cast<GXBlendFactor>(c.dst),
                     GX_LO_COPY);
      GXSetColorUpdate(c.colour);
      GXSetAlphaUpdate(c.alpha);
      if (c.tests == kAlpha) GXSetAlphaCompare(GX_GREATER, 40, GX_AOP_AND, GX_LESS, 220);
      GXSetZCompLoc(c.tests == kLateZ ? GX_FALSE : GX_TRUE);
      GXSetZMode(c.tests == kLateZ ? GX_TRUE : GX_FALSE, GX_LEQUAL, GX_TRUE);
      Foreground();
      Frame f = Read();
      GXSetZCompLoc(GX_TRUE);
      GXHostUseReferencePaths(false);
      return f;
    };
    const Frame plain = draw(true), fast = draw(false);
    ASSERT_TRUE(plain.colour == fast.colour && plain.depth == fast.depth)
        << "format " << c.fmt << " colour " << int{c.colour} << " alpha " << int{c.alpha} << " tests "
        << c.tests << " factors " << c.src << " " << c.dst;
  }
}

// A perspective view of textured triangles in the eye's space, the texture's coordinates generated
// from the positions, through a projection (q read) or not.
void PerspectiveScene(bool projective) {
  gxtest::Setup2D({50, 100, 150, 200});
  alignas(32) static uint8_t texels[8 * 8 * 4];
  for (size_t i = 0; i < sizeof texels; ++i) texels[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
  GXTexObj t;
  GXInitTexObj(&t, texels, 8, 8, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
  GXInitTexObjLOD(&t, GX_LINEAR, GX_LINEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  GXLoadTexObj(&t, GX_TEXMAP0);
  Mtx44 p;
  C_MTXPerspective(p, 60, 640.0f / 480.0f, 0.5f, 30);
  GXSetProjection(p, GX_PERSPECTIVE);
  Mtx tex;
  if (projective) {
    C_MTXLightPerspective(tex, 40, 1.0f, 0.5f, -0.5f, 0.5f, 0.5f);
    GXLoadTexMtxImm(tex, GX_TEXMTX0, GX_MTX3x4);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0);
  } else {
    PSMTXScale(tex, 0.7f, 0.9f, 1.0f);
    GXLoadTexMtxImm(tex, GX_TEXMTX0, GX_MTX2x4);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_POS, GX_TEXMTX0);
  }
  GXSetNumTexGens(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
}

// Triangles at depths along the view, crossing each other.
void DepthTriangles(float shift) {
  for (int i = 0; i < 6; ++i) {
    const float x = -2.0f + 0.7f * static_cast<float>(i) + shift,
                z = -2.5f - 0.9f * static_cast<float>(i % 4);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    gxtest::Emit({x, -1.5f, z, 0xFF20A0FFu, 0, 0}, false);
    gxtest::Emit({x + 2.5f, -0.5f, z - 2.0f, 0x00FFFF80u, 0, 0}, false);
    gxtest::Emit({x + 0.5f, 1.8f, z + 1.2f, 0xFFFFFF00u, 0, 0}, false);
    GXEnd();
  }
}

TEST(GXFastPaths, EveryDepthFunctionTestsEarlyWhatThePlainWalkTests) {
  for (bool projective : {false, true}) {
    for (uint32_t func = GX_NEVER; func <= GX_ALWAYS; ++func) {
      for (GXBool update : {GX_FALSE, GX_TRUE}) {
        auto draw = [&](bool reference) {
          GXHostUseReferencePaths(reference);
          PerspectiveScene(projective);
          GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
          DepthTriangles(0.0f);
          GXSetZMode(GX_TRUE, static_cast<GXCompare>(func), update);
          GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
          DepthTriangles(0.35f);
          Frame f = Read();
          GXHostUseReferencePaths(false);
          return f;
        };
        const Frame plain = draw(true), fast = draw(false);
        ASSERT_TRUE(plain.colour == fast.colour && plain.depth == fast.depth)
            << "projective " << projective << " func " << func << " update " << int{update};
      }
    }
  }
}

// The fog's exponential over every 61st float of its range [-8, 0], its ends, and a number that is not
// one.
TEST(GXFastPaths, FogExponentialIsTheLibrarysBitForBit) {
  auto same = [](float x) {
    return std::bit_cast<uint32_t>(gxhost::raster::FogExp2(x)) == std::bit_cast<uint32_t>(std::exp2(x));
  };
  uint64_t wrong = 0;
  for (uint32_t bits = 0x80000000u; std::bit_cast<float>(bits) >= -8.0f; bits += 61)
    wrong += same(std::bit_cast<float>(bits)) ? 0 : 1;
  EXPECT_EQ(wrong, 0u);
  for (float x : {0.0f, -0.0f, -8.0f, -1.0f / 64, -7.96875f}) EXPECT_TRUE(same(x)) << x;
  EXPECT_TRUE(std::isnan(gxhost::raster::FogExp2(std::nanf(""))));
}

// The triangle box's floor and ceil and the exact edges' whole-number test against the library's, at
// halves, near-integers, the ends of float's fractions, infinities and a number that is not one.
TEST(GXFastPaths, BoxRoundingIsTheLibrarys) {
  for (float f :
       {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.75f, -2.75f, 639.99994f, -0.00001f, 8388607.5f, -8388607.5f,
        8388608.0f, -8388609.0f, 1e30f, -1e30f, 2147483648.0f, INFINITY, -INFINITY, NAN}) {
    const float fl = gxhost::raster::FloorOf(f), ce = gxhost::raster::CeilOf(f);
    EXPECT_TRUE(fl == std::floor(f) || (std::isnan(fl) && std::isnan(f))) << f;
    EXPECT_TRUE(ce == std::ceil(f) || (std::isnan(ce) && std::isnan(f))) << f;
    EXPECT_EQ(gxhost::raster::IsWhole(f), f == std::trunc(f)) << f;
  }
}

TEST(GXFastPaths, IndirectScaleIsTheLibrarysPowerOfTwo) {
  for (int e = -128; e <= 127; ++e) {
    EXPECT_EQ(std::bit_cast<uint32_t>(gxhost::raster::Pow2(static_cast<int8_t>(e))),
              std::bit_cast<uint32_t>(std::ldexp(1.0f, e)))
        << e;
  }
}

// A quad of one depth (in [0, 1]) and colour.
void FlatQuad(float x0, float y0, float x1, float y1, float z, uint32_t rgba) {
  Triangle({x0, y0, z, rgba, 0, 0}, {x1, y0, z, rgba, 0, 0}, {x1, y1, z, rgba, 0, 0});
  Triangle({x0, y0, z, rgba, 0, 0}, {x1, y1, z, rgba, 0, 0}, {x0, y1, z, rgba, 0, 0});
}

// Occluders that cover blocks of 8 x 8 pixels in part and whole, at depths near and far, then
// triangles behind, at and in front of them (some at the occluder's very depth, some crossing it at a
// block's edge), each depth test of the coarse depth's, blended or not, written or not, all in one
// flush: the frame is the plain walk's.
TEST(GXFastPaths, HiddenBlocksAreCutOnlyWhereThePlainWalkRejects) {
  struct Case {
    uint32_t func;
    GXBool update;
    bool blend;
  } cases[] = {{GX_LEQUAL, GX_TRUE, false},
               {GX_LEQUAL, GX_FALSE, true},
               {GX_LESS, GX_TRUE, true},
               {GX_LESS, GX_FALSE, false}};
  for (const Case& c : cases) {
    auto draw = [&](bool reference) {
      GXHostUseReferencePaths(reference);
      gxtest::Setup2D({30, 60, 90, 120});
      GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
      FlatQuad(0, 0, 640, 480, 0.9f, 0x202020FF);
      GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
      FlatQuad(3.5f, 2.25f, 21.75f, 40, 0.4f, 0xFF0000FF);  // blocks cut in part
      FlatQuad(64, 0, 128, 32, 0.25f, 0x00FF00FF);          // one tile whole
      FlatQuad(136, 8, 200, 24, 0.6f, 0x0000FFFF);          // blocks whole, then a far one over a near
      FlatQuad(224, 0, 288, 16, 0.3f, 0xFF00FFFF);          // the runs' ends, to a block row's end
      GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
      FlatQuad(64, 16, 96, 32, 0.95f, 0xFFFF00FF);
      GXSetZMode(GX_TRUE, static_cast<GXCompare>(c.func), c.update);
      GXSetBlendMode(c.blend ? GX_BM_BLEND : GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
      uint32_t tint = 0;
      for (float z : {0.4f, 0.25f, 0.6f, 0.399f, 0.401f, 0.95f}) {
        tint += 0x1D3B5900u;
        FlatQuad(0, 0, 288, 48, z, tint | 0x80u);
        Triangle({0, 0, z - 0.2f, 0xFF00FF80, 0, 0}, {288, 0, z + 0.2f, 0x00FFFF80, 0, 0},
                 {0, 48, z, 0xFFFFFF80, 0, 0});
      }
      // Depth that crosses the occluders' along a block's edge (x = 16, 72, 144).
      Triangle({16, 0, 0.0f, 0x10F0F0FF, 0, 0}, {16, 48, 0.0f, 0x10F0F0FF, 0, 0},
               {216, 0, 1.0f, 0xF0F010FF, 0, 0});
      Frame f = Read();
      GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
      GXHostUseReferencePaths(false);
      return f;
    };
    const Frame plain = draw(true), fast = draw(false);
    ASSERT_TRUE(plain.colour == fast.colour && plain.depth == fast.depth)
        << "func " << c.func << " update " << int{c.update} << " blend " << c.blend;
  }
}

// Triangles whose edges meet the blocks of 8 x 8 every way, each in both windings, drawn shaded behind
// an occluder that hides blocks in the middle of their rows, then flat in front of it: the frame is the
// plain walk's. They cover blocks whole, pass through blocks' corner pixels, tie with pixel centres
// along a block's first or last column or row (the fill rule decides), are thinner than a pixel, have
// no area, or have terms too large for the corners to decide.
TEST(GXFastPaths, BlocksAcceptedAndRejectedByTheirCornersDrawWhatThePlainWalkDraws) {
  struct Case {
    const char* what;
    float v[3][2];
  } cases[] = {
      {"blocks whole", {{-50, -50}, {700, -50}, {-50, 600}}},
      {"through block corners", {{0.5f, 0.5f}, {64.5f, 64.5f}, {0.5f, 64.5f}}},
      {"through block corners, other side", {{0.5f, 0.5f}, {64.5f, 0.5f}, {64.5f, 64.5f}}},
      {"tie on a block's first column", {{16.5f, 4}, {16.5f, 100}, {120, 50}}},
      {"tie on a tile's last column", {{63.5f, 2}, {63.5f, 90}, {5, 40}}},
      {"tie on a block's first row", {{10, 24.5f}, {130, 24.5f}, {70, 90}}},
      {"tie on a block's last row", {{10, 31.5f}, {130, 31.5f}, {70, 1}}},
      {"ties on a long diagonal", {{8, 8}, {200, 8}, {8, 200}}},
      {"sliver", {{3, 5}, {300, 40}, {3.3f, 5.2f}}},
      {"upright sliver", {{100.2f, 0}, {100.6f, 0}, {100.4f, 300}}},
      {"flat sliver across tiles", {{0, 100.1f}, {640, 100.4f}, {0, 100.6f}}},
      {"no area", {{10, 10}, {20, 20}, {30, 30}}},
      {"terms too large", {{-1e17f, 5}, {1e17f, 6}, {320, 200}}},
  };
  for (const Case& c : cases) {
    for (bool flip : {false, true}) {
      const int b = flip ? 2 : 1, d = flip ? 1 : 2;
      auto draw = [&](bool reference) {
        GXHostUseReferencePaths(reference);
        gxtest::Setup2D({30, 60, 90, 120});
        GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
        FlatQuad(0, 0, 640, 480, 0.9f, 0x202020FF);
        FlatQuad(24, 8, 48, 56, 0.5f, 0x3050A0FF);
        FlatQuad(136, 16, 176, 48, 0.5f, 0x3050A0FF);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
        Triangle({c.v[0][0], c.v[0][1], 0.7f, 0xFF2000C0, 0, 0},
                 {c.v[b][0], c.v[b][1], 0.6f, 0x20FF4080, 0, 0},
                 {c.v[d][0], c.v[d][1], 0.8f, 0x4020FFF0, 0, 0});
        std::vector<Frame> f{Read()};
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
        Triangle({c.v[0][0], c.v[0][1], 0.55f, 0xC0C040FF, 0, 0},
                 {c.v[b][0], c.v[b][1], 0.55f, 0xC0C040FF, 0, 0},
                 {c.v[d][0], c.v[d][1], 0.55f, 0xC0C040FF, 0, 0});
        f.push_back(Read());
        GXHostUseReferencePaths(false);
        return f;
      };
      const std::vector<Frame> plain = draw(true), fast = draw(false);
      for (size_t k = 0; k < plain.size(); ++k)
        ASSERT_TRUE(plain[k].colour == fast[k].colour && plain[k].depth == fast[k].depth)
            << c.what << (flip ? ", flipped" : "") << (k == 0 ? ", shaded" : ", flat");
    }
  }
}

// What the coarse depth saw in one flush is gone in the next: after a clear, a copy that clears and a
// poke of one depth, a triangle behind the old occluder is drawn where the depth was made far again.
TEST(GXFastPaths, CoarseDepthFollowsClearsAndPokes) {
  enum Change { kClear, kCopyClear, kPoke };
  for (Change change : {kClear, kCopyClear, kPoke}) {
    gxtest::Setup2D();
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    FlatQuad(0, 0, 64, 32, 0.2f, 0xFF0000FF);
    GXDrawDone();
    if (change == kPoke) {
      GXPokeZ(9, 9, 0xFFFFFF);
    } else {
      alignas(32) static uint8_t copy[64 * 32 * 4];
      GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
      GXSetTexCopySrc(0, 0, 64, 32);
      GXSetTexCopyDst(64, 32, GX_TF_RGBA8, GX_FALSE);
      if (change == kClear) GXCopyDisp(nullptr, GX_TRUE);
      if (change == kCopyClear) GXCopyTex(copy, GX_TRUE);
    }
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    FlatQuad(0, 0, 64, 32, 0.5f, 0x00FF00FF);
    uint32_t poked = 0, kept = 0;
    GXPeekARGB(9, 9, &poked);
    GXPeekARGB(10, 9, &kept);
    EXPECT_EQ(poked & 0xFFFFFF, 0x00FF00u) << change;
    EXPECT_EQ(kept & 0xFFFFFF, change == kPoke ? 0xFF0000u : 0x00FF00u) << change;
  }
}

}  // namespace

// What the parts of the host GX's rasteriser share: the triangle queue and the EFB it draws into, the
// screen tiles, and the span of pixels that the triangle walker (gx_raster_tri.cpp) hands to the TEV
// (gx_tev.cpp, gx_tev_direct.cpp) and the pixel writer (gx_pixel_write.cpp), with the sampling and
// TEV arithmetic they have in common. The shading units are built for the host's widest vectors where
// it has them; the arithmetic is the same on every path. Not for engine code.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/gx/gx_raster.h"
#include "platform/gx/gx_texcache.h"

// The shading and writing entry points: an AVX2 clone chosen at run time beside the default one, each
// with its callees inlined (GCC; clang cannot combine the two attributes and inlines on its own).
#if defined(__clang__)
#define GX_HOT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GX_HOT_CLONES __attribute__((flatten, target_clones("avx2", "default")))
#endif

// Eight-lane words (see QuadMix) live in registers of inlined code only: the ABI of passing them,
// which differs with the instruction set, is never used.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace gxhost::raster {

// Tiles are wide so that a row's span is long enough for the vectorised loops over it; kTile, the
// width, bounds every span.
constexpr int kTile = 64;
constexpr int kTileH = 32;
constexpr int kTilesX = (kEfbWidth + kTile - 1) / kTile;
constexpr int kTilesY = (kEfbHeight + kTileH - 1) / kTileH;
constexpr uint32_t kMaxQueuedTriangles = 1u << 18;

extern uint32_t gEfbColor[kEfbWidth * kEfbHeight];
extern uint32_t gEfbDepth[kEfbWidth * kEfbHeight];

struct Tri {
  SVert v[3];
  uint32_t state;
};

// The queue since the last flush: its triangles, the states they draw with, and per tile the triangles
// that touch it in submission order.
extern HostVec<Tri> gTris;
extern HostVec<PixelState> gStates;
extern HostVec<const Tri*> gBins[kTilesX * kTilesY];

// Instanced draws and primitives of triangles (gx_vertex.cpp), queued as runs of triangles between the
// single triangles (of lines and points) and drawn with them at the flush.
struct TriRun {
  uint32_t at;  // drawn after the queue's first `at` triangles
  const Tri* tris;
  uint32_t count;
};
// The triangles the fill slot's runs may make, and its single triangles, for the queue's bound.
uint32_t QueuedRunTriangles();
uint32_t QueuedTriangles();
// Makes a slot's queued draws' triangles on the host workers: every run's triangles in queue order,
// valid until ClearRuns empties the slot once drawn. DropRuns drops the fill slot's.
const TriRun* ExpandRuns(uint32_t slot, uint32_t* runCount);
void ClearRuns(uint32_t slot);
void DropRuns();

// The pixels counted by draw kind (see GXHostGetPixelCounts), in the benchmarks' build only: each
// participant adds into its own counts as it walks a tile and into the totals once the tile is done.
#if defined(TAVELIN_GX_COUNTERS)
struct PixelCounts {
  uint64_t walked[4], passed[4];
};
void AddPixelCounts(const PixelCounts& c);
#endif

// ---- Texture sampling --------------------------------------------------------------------------

inline int Wrap(int x, int n, uint32_t mode) {
  if (mode == GX_REPEAT && (n & (n - 1)) == 0) return x & (n - 1);
  if (mode == GX_REPEAT) {
    x %= n;
    return x < 0 ? x + n : x;
  }
  if (mode == GX_MIRROR) {
    const int p = 2 * n;
    x %= p;
    if (x < 0) x += p;
    return x < n ? x : p - 1 - x;
  }
  return x < 0 ? 0 : (x >= n ? n - 1 : x);
}

// fmin and fmax inlined (the library's are calls): the lesser or greater, and the other where one is not
// a number.
inline float MinOf(float a, float b) { return b != b || a < b ? a : b; }
inline float MaxOf(float a, float b) { return b != b || a > b ? a : b; }

// 2^e for an indirect matrix's scale exponent, built from its bits as ldexp(1, e) gives it (a
// subnormal below 2^-126).
inline float Pow2(int8_t e) {
  const int32_t x = e;
  return std::bit_cast<float>(x >= -126 ? static_cast<uint32_t>(x + 127) << 23 : 1u << (x + 149));
}

// 2^x for the fog's exponents, x in [-8, 0] (or not a number), without a library call: x is split into
// k / 32 plus r, |r| <= 1/64, by the rounding of a sum with a large constant; 2^(k / 32) is a table's
// double scaled by its exponent and 2^r a cubic, in double, rounded to float once. Over every float of
// [-8, 0] it gives the C library's exp2f bit for bit (checked over all of them; the tests compare a
// sample).
inline float FogExp2(float x) {
  // 2^(i / 32) as double words, less i << 47, so that adding k << 47 scales by 2^(k >> 5).
  static constexpr uint64_t kTable[32] = {
      0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
      0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
      0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
      0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
      0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
      0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
      0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
  constexpr double kShift = 0x1.8p+52 / 32, c0 = 0x1.c6af84b912394p-5, c1 = 0x1.ebfce50fac4f3p-3,
                   c2 = 0x1.62e42ff0c52d6p-1;
  const double xd = x;
  double kd = xd + kShift;
  const uint64_t ki = std::bit_cast<uint64_t>(kd);
  kd -= kShift;
  const double r = xd - kd;
  const double s = std::bit_cast<double>(kTable[ki % 32] + (ki << 47));
  const double z = c0 * r + c1, r2 = r * r;
  const double y = (z * r2 + (c2 * r + 1)) * s;
  return static_cast<float>(y);
}

// floor and ceil inline (the library's are calls where the host has no rounding instruction), exact but
// for the sign of a zero: a float of 2^23 or more, or one not a number, is its own.
inline float FloorOf(float f) {
  if (!(std::fabs(f) < 8388608.0f)) return f;
  const float i = static_cast<float>(static_cast<int32_t>(f));
  return i > f ? i - 1.0f : i;
}
inline float CeilOf(float f) {
  if (!(std::fabs(f) < 8388608.0f)) return f;
  const float i = static_cast<float>(static_cast<int32_t>(f));
  return i < f ? i + 1.0f : i;
}
// Whether a float is a whole number (infinities are, as trunc gives them back).
inline bool IsWhole(float f) {
  if (!(std::fabs(f) < 8388608.0f)) return f == f;
  return static_cast<float>(static_cast<int32_t>(f)) == f;
}

inline int FloorInt(float f) {
  const int i = static_cast<int>(f);
  return f < static_cast<float>(i) ? i - 1 : i;
}

// Samples at texel coordinates (u, v) of level 0's scale.
inline __attribute__((always_inline)) Rgba Sample(const Decoded& d, const GXTexObj& t, float u, float v,
                                                  float lod) {
  uint32_t level = 0;
  bool linear;
  if (lod <= 0.0f) {
    linear = t.magFilter == GX_LINEAR;
  } else {
    linear = t.minFilter == GX_LINEAR || t.minFilter == GX_LIN_MIP_NEAR || t.minFilter == GX_LIN_MIP_LIN;
    if (t.mipmap && t.minFilter >= GX_NEAR_MIP_NEAR) {
      float l = lod + t.lodBias;
      if (l < t.minLod) l = t.minLod;
      if (l > t.maxLod) l = t.maxLod;
      level = l <= 0 ? 0 : static_cast<uint32_t>(l + 0.5f);
      if (level >= d.levels) level = d.levels - 1;
    }
  }
  const int w = static_cast<int>(d.lw[level]), h = static_cast<int>(d.lh[level]);
  const Rgba* px = d.texels[level];
  if (level > 0) {
    u *= static_cast<float>(w) / static_cast<float>(d.w);
    v *= static_cast<float>(h) / static_cast<float>(d.h);
  }
  // Coordinates far outside the texture wrap the same way as near ones; keep them in integer range.
  u = u < -1048576.0f ? -1048576.0f : (u > 1048576.0f ? 1048576.0f : u);
  v = v < -1048576.0f ? -1048576.0f : (v > 1048576.0f ? 1048576.0f : v);
  if (!(u == u)) u = 0;
  if (!(v == v)) v = 0;
  if (!linear) {
    const int x = Wrap(FloorInt(u), w, t.wrapS);
    const int y = Wrap(FloorInt(v), h, t.wrapT);
    return px[y * w + x];
  }
  // Bilinear in 8-bit fixed point.
  const int ui = FloorInt((u - 0.5f) * 256.0f), vi = FloorInt((v - 0.5f) * 256.0f);
  const int x0 = ui >> 8, y0 = vi >> 8;
  const int wx = ui & 255, wy = vi & 255;
  const int xa = Wrap(x0, w, t.wrapS), xb = Wrap(x0 + 1, w, t.wrapS);
  const int ya = Wrap(y0, h, t.wrapT), yb = Wrap(y0 + 1, h, t.wrapT);
  const Rgba a = px[ya * w + xa], b = px[ya * w + xb], c = px[yb * w + xa], e = px[yb * w + xb];
  auto mix = [&](uint8_t p00, uint8_t p10, uint8_t p01, uint8_t p11) -> uint8_t {
    const int top = p00 * (256 - wx) + p10 * wx;
    const int bot = p01 * (256 - wx) + p11 * wx;
    return static_cast<uint8_t>((top * (256 - wy) + bot * wy) >> 16);
  };
  return {mix(a.r, b.r, c.r, e.r), mix(a.g, b.g, c.g, e.g), mix(a.b, b.b, c.b, e.b), mix(a.a, b.a, c.a, e.a)};
}

// ---- TEV arithmetic ------------------------------------------------------------------------------

inline int32_t Clamp(int32_t x, int32_t lo, int32_t hi) { return x < lo ? lo : (x > hi ? hi : x); }

inline int32_t Lerp8(int32_t a, int32_t b, int32_t c) {
  a = Clamp(a, 0, 255), b = Clamp(b, 0, 255), c = Clamp(c, 0, 255);
  const int32_t cc = c + (c >> 7);
  return (a * (256 - cc) + b * cc) >> 8;
}

inline __attribute__((always_inline)) bool Compare(uint32_t func, int32_t a, int32_t b) {
  switch (func) {
    case GX_NEVER:
      return false;
    case GX_LESS:
      return a < b;
    case GX_EQUAL:
      return a == b;
    case GX_LEQUAL:
      return a <= b;
    case GX_GREATER:
      return a > b;
    case GX_NEQUAL:
      return a != b;
    case GX_GEQUAL:
      return a >= b;
    default:
      return true;
  }
}

inline __attribute__((always_inline)) int32_t ApplyOp(uint32_t op, uint32_t bias, uint32_t scale,
                                                      GXBool clamp, int32_t a, int32_t b, int32_t c,
                                                      int32_t d, bool cmpResult) {
  int32_t r;
  if (op <= 1) {
    const int32_t l = Lerp8(a, b, c);
    r = op == 0 ? d + l : d - l;
    if (bias == GX_TB_ADDHALF) r += 128;
    if (bias == GX_TB_SUBHALF) r -= 128;
    switch (scale) {
      case GX_CS_SCALE_2:
        r *= 2;
        break;
      case GX_CS_SCALE_4:
        r *= 4;
        break;
      case GX_CS_DIVIDE_2:
        r /= 2;
        break;
      default:
        break;
    }
  } else {
    r = d + (cmpResult ? Clamp(c, 0, 255) : 0);
  }
  return clamp ? Clamp(r, 0, 255) : Clamp(r, -1024, 1023);
}

// The comparison of ops 8-13 over packed red, green-red or blue-green-red values.
inline bool PackedCompare(uint32_t op, const int32_t* a, const int32_t* b) {
  auto pack = [](const int32_t* x, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint32_t>(Clamp(x[i], 0, 255));
    return v;
  };
  const int n = op <= 9 ? 1 : (op <= 11 ? 2 : 3);
  const uint32_t pa = pack(a, n), pb = pack(b, n);
  return (op & 1) ? pa == pb : pa > pb;
}

// ---- Spans -----------------------------------------------------------------------------------------

// Pixels of a triangle that reach shading, gathered from one or more of its rows so that the work
// set up per span is shared by enough pixels, one array per value so that the loops over them
// vectorise: places in the EFB, quantised and interpolated depth, 1/w and its inverse, and the
// colours and coordinates still divided by w. Each pixel is shaded on its own, so how the pixels
// are gathered does not change what they get.
struct Span {
  int n;
  // n rounded up to whole groups of eight: the loops that only compute run over these, the lanes
  // past n repeating the last pixel, so they vectorise without a scalar tail; only n are written.
  int padded;
  bool contiguous;                // the pixels are at[0], at[0] + 1, ...
  alignas(32) int32_t at[kTile];  // y * kEfbWidth + x
  // Eight more: a row's depths are worked out in place, in groups of eight.
  alignas(32) uint32_t zq[kTile + 8];
  alignas(32) float z[kTile + 8];
  alignas(32) float iw[kTile];
  alignas(32) float inv[kTile];
  alignas(32) float c[2][4][kTile];
  alignas(32) float t[kMaxCoords][3][kTile];
};

// What a coordinate the vertices do not carry reads: s = t = 0, q = 1.
alignas(32) constexpr float kZeros[kTile] = {};
struct Ones {
  float v[kTile];
  constexpr Ones() : v() {
    for (float& f : v) f = 1.0f;
  }
};
alignas(32) constexpr Ones kOnesRow;
constexpr const float* kOnes = kOnesRow.v;

// TEV input rows of one value: one, a half and zero.
template <int32_t V>
struct ConstRow {
  int32_t v[kTile];
  constexpr ConstRow() : v() {
    for (int32_t& x : v) x = V;
  }
};
alignas(32) constexpr ConstRow<255> kRow255;
alignas(32) constexpr ConstRow<128> kRow128;
alignas(32) constexpr ConstRow<0> kRow0;

inline uint32_t Quantise(uint32_t pixelFmt, int32_t r, int32_t g8, int32_t b, int32_t a) {
  switch (pixelFmt) {
    case GX_PF_RGBA6_Z24: {
      auto q = [](int32_t v) { return static_cast<uint32_t>(((v >> 2) << 2) | (v >> 6)); };
      return (q(a) << 24) | (q(r) << 16) | (q(g8) << 8) | q(b);
    }
    case GX_PF_RGB565_Z16: {
      const uint32_t r5 = static_cast<uint32_t>(r >> 3), g6 = static_cast<uint32_t>(g8 >> 2),
                     b5 = static_cast<uint32_t>(b >> 3);
      return 0xFF000000u | (((r5 << 3) | (r5 >> 2)) << 16) | (((g6 << 2) | (g6 >> 4)) << 8) |
             ((b5 << 3) | (b5 >> 2));
    }
    default:
      return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g8) << 8) |
             static_cast<uint32_t>(b);
  }
}

// The alpha test of one pixel's alpha.
inline __attribute__((always_inline)) bool AlphaTest(const PixelState& ps, int32_t a) {
  const bool p0 = Compare(ps.alphaComp0, a, ps.alphaRef0);
  const bool p1 = Compare(ps.alphaComp1, a, ps.alphaRef1);
  switch (ps.alphaOp) {
    case GX_AOP_AND:
      return p0 && p1;
    case GX_AOP_OR:
      return p0 || p1;
    case GX_AOP_XOR:
      return p0 != p1;
    default:
      return p0 == p1;
  }
}

// How one stage samples its texture over a triangle: the mip level and filter are chosen per
// triangle, so the loops over a span carry no per-pixel choice of either.
struct StageSampler {
  bool active;    // the stage reads a decoded texture
  bool indirect;  // the stage's coordinates take indirect offsets: the general per-pixel path
  bool linear;
  bool scaled;      // a level below the base: coordinates scale by its size over the base's
  bool pow2Repeat;  // both axes repeat over power-of-two sizes
  bool clamped;     // both axes clamp
  float dw, dh;     // the base level's size
  float sx, sy;     // the level's size over the base's
  int w, h;         // the level's size
  uint32_t wrapS, wrapT;
  const uint32_t* words;
  const uint32_t* quads;       // the level's bilinear quads, repeating, or null
  const uint32_t* clampQuads;  // and clamping
};

// What a one-stage TEV that reads its texel and one other operand makes of them, per colour and
// alpha: their product (b = texel, c = the other, a = d = zero), or one of them passed. The other is
// the rasterised colour or a value the same over the whole triangle: a register (no stage has written
// it yet), a konstant, one, a half or zero.
enum StageForm : uint8_t { kFormMul, kFormTex, kFormOther };

// A direct stage's bias and scale of one output, as the TEV applies them after d + lerp and before
// the clamp: ((value + add) * mul) >> shift, a halving shift standing for the TEV's division since
// every negative result clamps to zero either way.
struct DirectScale {
  int32_t add, mul, shift;
};

// Mip level per triangle and coordinate, from its texel area over its screen area.
struct TriSetup {
  float lod[kMaxStages];
  StageSampler smp[kMaxStages];
  // The triangle's one stage is of that kind and samples without indirect offsets: it is shaded in a
  // single pass over the span, from coordinates to colours, with no table of TEV inputs.
  bool direct;
  StageForm colourForm, alphaForm;
  uint8_t ras;  // the colour channel the stage reads
  // The other operand per output channel (red, green, blue, alpha): the rasterised channel read
  // (after the swap table), or -1 for the constant `other` (clamped as the TEV takes its inputs).
  int8_t otherRas[4];
  int32_t other[4];
  bool otherConst;  // some channel that reads the other operand takes a constant
  bool biasScaled;  // the colour or the alpha is biased or scaled, then clamped
  DirectScale colourScale, alphaScale;
};

// The TEV's inputs as one table of rows, four channels (red, green, blue, alpha) to each value: the
// four registers (the previous stage's output first), the texel, the rasterised colour, the konstant,
// then one, a half and zero. An argument reads the row of its value's first channel plus the channel,
// or, where it gives one channel to all three, that channel's row alone. The rows up to the constants
// are filled per span; the constants' rows are read where they lie.
enum TevRow : uint8_t {
  kRowPrev = 0,  // the registers: kRowPrev + 4 r for register r
  kRowTex = 16,
  kRowRas = 20,
  kRowKonst = 24,
  kRowsFilled = 28,  // the rows filled per span
  kRowOne = kRowsFilled,
  kRowHalf = 32,
  kRowZero = 36,
  kRows = 40,
};
constexpr uint32_t kRowsOfRegisters = kRowTex;  // the registers' sixteen rows come first
constexpr uint8_t kAlpha = 3;                   // the alpha channel's place in a value's rows

// A register's row of the first channel.
constexpr uint8_t RegRow(uint32_t reg) { return static_cast<uint8_t>(kRowPrev + 4 * reg); }

// Each colour argument's row (in GXTevColorArg order), whether it is one channel given to all three,
// and each alpha argument's row (in GXTevAlphaArg order).
constexpr uint8_t kColourArg[16] = {RegRow(GX_TEVPREV),
                                    RegRow(GX_TEVPREV) + kAlpha,
                                    RegRow(GX_TEVREG0),
                                    RegRow(GX_TEVREG0) + kAlpha,
                                    RegRow(GX_TEVREG1),
                                    RegRow(GX_TEVREG1) + kAlpha,
                                    RegRow(GX_TEVREG2),
                                    RegRow(GX_TEVREG2) + kAlpha,
                                    kRowTex,
                                    kRowTex + kAlpha,
                                    kRowRas,
                                    kRowRas + kAlpha,
                                    kRowOne,
                                    kRowHalf,
                                    kRowKonst,
                                    kRowZero};
constexpr bool kColourBroadcast[16] = {false, true, false, true, false, true,  false, true,
                                       false, true, false, true, false, false, false, false};
constexpr uint8_t kAlphaArg[8] = {RegRow(GX_TEVPREV) + kAlpha,
                                  RegRow(GX_TEVREG0) + kAlpha,
                                  RegRow(GX_TEVREG1) + kAlpha,
                                  RegRow(GX_TEVREG2) + kAlpha,
                                  kRowTex + kAlpha,
                                  kRowRas + kAlpha,
                                  kRowKonst + kAlpha,
                                  kRowZero + kAlpha};
static_assert(kColourArg[GX_CC_A1] == 11 && kColourArg[GX_CC_KONST] == 24 && kColourArg[GX_CC_ZERO] == 36 &&
                  kAlphaArg[GX_CA_KONST] == 27 && kAlphaArg[GX_CA_ZERO] == 39,
              "the rows as the tables were laid out");
// The rows read marks of PixelState::rowsRead: the konstant's, and the registers', always there (the
// last stage's output and later stages' inputs).
constexpr uint64_t kKonstRowsMask = 0xFull << kRowKonst;
constexpr uint64_t kRegisterRowsMask = (1ull << kRowsOfRegisters) - 1;

// A coordinate component's row in a span; a coordinate the vertices do not carry reads (0, 0, 1).
inline const float* CoordRow(const Span& sp, int nc, uint32_t coord, int k) {
  if (coord < static_cast<uint32_t>(nc)) return sp.t[coord][k];
  return k == 2 ? kOnes : kZeros;
}

// ---- Span sampling ----------------------------------------------------------------------------------

// The bilinear mix of four texel words with 8-bit weights, each channel as the per-texel sampler
// mixes it: (top (256 - wy) + bottom wy) >> 16, with top and bottom the rows' mixes. Two channels
// share each 32-bit lane in 16-bit fields (red with blue, green with alpha); the products wrap
// modulo 2^32, which is exact because every field's true value lies in [0, 65535]. The vertical
// step splits each row's mix into its high and low bytes, X and Y their mixes (each under 65536):
// (256 X + Y) >> 16 == (X + (Y >> 8)) >> 8. In 32-bit lanes, so the loop over a span vectorises.
template <class U>
inline U Bilerp(U a, U b, U c, U e, U wx, U wy) {
  constexpr uint32_t m = 0x00FF00FFu;
  auto half = [wx, wy](U p, U q, U r, U s) {
    const U top = (p << 8) + (q - p) * wx, bot = (r << 8) + (s - r) * wx;
    const U th = (top >> 8) & m, tl = top & m, bh = (bot >> 8) & m, bl = bot & m;
    const U x = (th << 8) + (bh - th) * wy, y = (tl << 8) + (bl - tl) * wy;
    return ((x + ((y >> 8) & m)) >> 8) & m;
  };
  return half(a & m, b & m, c & m, e & m) |
         (half((a >> 8) & m, (b >> 8) & m, (c >> 8) & m, (e >> 8) & m) << 8);
}

// How a span's texels are fetched: by the wrap of both axes (repeating over power-of-two sizes,
// clamping, any), or bilinear from the level's quads, kWrapQuads repeating over power-of-two sizes,
// kWrapClampQuads clamping, or bilinear clamping from pairs of neighbours (kWrapClampPairs, levels
// of two texels or more a side).
enum WrapKind { kWrapPow2Repeat, kWrapClamp, kWrapAny, kWrapQuads, kWrapClampQuads, kWrapClampPairs };

typedef uint32_t U32x2 __attribute__((vector_size(8)));
typedef uint32_t U32x4 __attribute__((vector_size(16)));
typedef uint32_t U32x8 __attribute__((vector_size(32)));

// Eight pixels' bilinear mixes from the rows of their corners (top left, top right, bottom left,
// bottom right) and their weights, into out[0..7].
inline __attribute__((always_inline)) void MixEight(U32x8 a, U32x8 b, U32x8 c, U32x8 e, const uint32_t* wx,
                                                    const uint32_t* wy, uint32_t* out) {
  U32x8 x, y;
  std::memcpy(&x, wx, sizeof x);
  std::memcpy(&y, wy, sizeof y);
  const U32x8 mix = Bilerp(a, b, c, e, x, y);
  std::memcpy(out, &mix, sizeof mix);
}

// The bilinear mixes of a span's texels (n a whole number of groups of eight) from a level's quads:
// each pixel's texel and weights as the gathering fetch takes them, then per eight pixels their
// quads in one load each, turned into rows of the four corners, and mixed eight at a time.
template <int Kind>
inline void QuadMix(const StageSampler& sm, const float* uc, const float* vc, int n,
                    uint32_t* __restrict out) {
  const int w = sm.w, h = sm.h, mw = w - 1, mh = h - 1, shift = __builtin_ctz(static_cast<unsigned>(w));
  alignas(32) int32_t at[kTile];
  alignas(32) uint32_t wx[kTile], wy[kTile];
  for (int p = 0; p < n; ++p) {
    const int ui = FloorInt((uc[p] - 0.5f) * 256.0f), vi = FloorInt((vc[p] - 0.5f) * 256.0f);
    const int x0 = ui >> 8, y0 = vi >> 8;
    if (Kind == kWrapQuads) {
      at[p] = 4 * (((y0 & mh) << shift) + (x0 & mw));
    } else {
      const int x = x0 < -1 ? -1 : (x0 > mw ? mw : x0), y = y0 < -1 ? -1 : (y0 > mh ? mh : y0);
      at[p] = 4 * ((y + 1) * (w + 1) + x + 1);
    }
    wx[p] = static_cast<uint32_t>(ui & 255), wy[p] = static_cast<uint32_t>(vi & 255);
  }
  const uint32_t* const quads = Kind == kWrapQuads ? sm.quads : sm.clampQuads;
  for (int p = 0; p < n; p += 8) {
    U32x4 q[8];
    for (int k = 0; k < 8; ++k) std::memcpy(&q[k], quads + at[p + k], sizeof q[k]);
    // Pixels k and k + 4 share a row of two halves; two interleaving steps leave each corner's row.
    const U32x8 r0 = __builtin_shufflevector(q[0], q[4], 0, 1, 2, 3, 4, 5, 6, 7);
    const U32x8 r1 = __builtin_shufflevector(q[1], q[5], 0, 1, 2, 3, 4, 5, 6, 7);
    const U32x8 r2 = __builtin_shufflevector(q[2], q[6], 0, 1, 2, 3, 4, 5, 6, 7);
    const U32x8 r3 = __builtin_shufflevector(q[3], q[7], 0, 1, 2, 3, 4, 5, 6, 7);
    const U32x8 lo01 = __builtin_shufflevector(r0, r1, 0, 8, 1, 9, 4, 12, 5, 13);
    const U32x8 hi01 = __builtin_shufflevector(r0, r1, 2, 10, 3, 11, 6, 14, 7, 15);
    const U32x8 lo23 = __builtin_shufflevector(r2, r3, 0, 8, 1, 9, 4, 12, 5, 13);
    const U32x8 hi23 = __builtin_shufflevector(r2, r3, 2, 10, 3, 11, 6, 14, 7, 15);
    const U32x8 a = __builtin_shufflevector(lo01, lo23, 0, 1, 8, 9, 4, 5, 12, 13);
    const U32x8 b = __builtin_shufflevector(lo01, lo23, 2, 3, 10, 11, 6, 7, 14, 15);
    const U32x8 c = __builtin_shufflevector(hi01, hi23, 0, 1, 8, 9, 4, 5, 12, 13);
    const U32x8 e = __builtin_shufflevector(hi01, hi23, 2, 3, 10, 11, 6, 7, 14, 15);
    MixEight(a, b, c, e, wx + p, wy + p, out + p);
  }
}

// The bilinear mixes of a span's texels (n a whole number of groups of eight) from a clamping level
// of two texels or more a side, each row's two texels read as one pair of neighbours: the place is
// clamped to [0, size - 2], and where the clamp moved it down (up) the weight 0 (256) takes the
// pair's first (second) texel whole, which is what mixing the two equal texels that the clamp reads
// gives. The weights and the mix are otherwise the sampler's.
inline void PairMix(const StageSampler& sm, const float* uc, const float* vc, int n,
                    uint32_t* __restrict out) {
  const int w = sm.w, h = sm.h;
  alignas(32) int32_t at[kTile];
  alignas(32) uint32_t wx[kTile], wy[kTile];
  for (int p = 0; p < n; ++p) {
    const int ui = FloorInt((uc[p] - 0.5f) * 256.0f), vi = FloorInt((vc[p] - 0.5f) * 256.0f);
    const int x0 = ui >> 8, y0 = vi >> 8;
    const int x = x0 < 0 ? 0 : (x0 > w - 2 ? w - 2 : x0), y = y0 < 0 ? 0 : (y0 > h - 2 ? h - 2 : y0);
    at[p] = y * w + x;
    wx[p] = x0 < 0 ? 0u : (x0 > w - 2 ? 256u : static_cast<uint32_t>(ui & 255));
    wy[p] = y0 < 0 ? 0u : (y0 > h - 2 ? 256u : static_cast<uint32_t>(vi & 255));
  }
  const uint32_t* const px = sm.words;
  for (int p = 0; p < n; p += 8) {
    U32x2 t[8], b[8];
    for (int k = 0; k < 8; ++k) {
      std::memcpy(&t[k], px + at[p + k], sizeof t[k]);
      std::memcpy(&b[k], px + at[p + k] + w, sizeof b[k]);
    }
    // Four pairs to a row of eight words, then the first and the second of each pair.
    auto row = [](U32x2 q0, U32x2 q1, U32x2 q2, U32x2 q3) {
      const U32x4 lo = __builtin_shufflevector(q0, q1, 0, 1, 2, 3),
                  hi = __builtin_shufflevector(q2, q3, 0, 1, 2, 3);
      return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
    };
    const U32x8 t0 = row(t[0], t[1], t[2], t[3]), t1 = row(t[4], t[5], t[6], t[7]);
    const U32x8 b0 = row(b[0], b[1], b[2], b[3]), b1 = row(b[4], b[5], b[6], b[7]);
    MixEight(__builtin_shufflevector(t0, t1, 0, 2, 4, 6, 8, 10, 12, 14),
             __builtin_shufflevector(t0, t1, 1, 3, 5, 7, 9, 11, 13, 15),
             __builtin_shufflevector(b0, b1, 0, 2, 4, 6, 8, 10, 12, 14),
             __builtin_shufflevector(b0, b1, 1, 3, 5, 7, 9, 11, 13, 15), wx + p, wy + p, out + p);
  }
}

// ---- The parts' entries --------------------------------------------------------------------------

// The shading units' entries: what they read and write never overlaps, which their loops rely on to
// stay vector loops beside the stores into the EFB.
//
// The TEV over a span, any stages: each pixel's colour after the last stage, clamped, into `src`.
void ShadeTev(const PixelState& ps, const TriSetup& ts, const Span& sp, int nc, int32_t (*src)[kTile]);

// The same for a triangle whose one stage is direct (see TriSetup::direct), in one pass per pixel.
void ShadeDirect(const PixelState& ps, const TriSetup& ts, const Span& sp, int nc, int32_t (*src)[kTile]);

// The tests after the TEV, fog, blending and the write of a span's shaded pixels `src` into the EFB.
void WriteSpan(const PixelState& ps, const Span& sp, int32_t (*src)[kTile]);

// The plain forms of the pixel writer's and the triangle walker's fast paths, which must draw the same
// bits: for the tests that compare the two (GXHostUseReferencePaths).
extern bool gReferencePaths;

// Draws the triangles binned to one tile, in submission order.
void DrawTile(int tile);

}  // namespace gxhost::raster

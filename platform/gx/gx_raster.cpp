// The host GX's rasteriser: queued triangles are binned into screen tiles and drawn tile by tile on
// host worker threads (never console threads: they call neither the engine nor the OS stand-in), each
// tile by one worker in submission order, so the EFB ends as if drawn in one pass. Per pixel: the
// perspective-correct interpolation of colours and coordinates, the early or late z test against the
// 24-bit z buffer, texture sampling (mip level per triangle, bilinear or nearest), indirect offsets,
// the TEV stages, the alpha test, fog, blending or the logic op, and the write in the EFB's format.
#include "platform/gx/gx_raster.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "platform/gx/gx_testing.h"

namespace gxhost {

namespace {

// Tiles are wide so that a row's span is long enough for the vectorised loops over it; kTile, the
// width, bounds every span.
constexpr int kTile = 64;
constexpr int kTileH = 32;
constexpr int kTilesX = (kEfbWidth + kTile - 1) / kTile;
constexpr int kTilesY = (kEfbHeight + kTileH - 1) / kTileH;
constexpr uint32_t kMaxQueuedTriangles = 1u << 18;
// The console's largest texture side.
constexpr uint32_t kMaxTextureSide = 1024;
// The largest level (in texels) given a table of bilinear quads.
constexpr uint32_t kMaxQuadTexels = 64 * 64;

uint32_t gEfbColor[kEfbWidth * kEfbHeight];
uint32_t gEfbDepth[kEfbWidth * kEfbHeight];

struct Tri {
  SVert v[3];
  uint32_t state;
};

HostVec<Tri> gTris;
HostVec<PixelState> gStates;
HostVec<uint32_t> gBins[kTilesX * kTilesY];

// A texture decoded, kept from flush to flush: every level it may draw, as RGBA texels, with a copy
// of the bytes it was decoded from (and of the colour table for colour-index formats). The console's
// code may rewrite texture memory in place, so an entry is taken again only where the bytes it would
// decode, and every parameter of the decode, are the same as it holds; else it is decoded afresh.
struct Decoded {
  const void* data;
  uint32_t w, h, fmt, levelsWanted;
  GXBool colourIndexed, mipmap;
  uint32_t levels;
  uint32_t lw[11], lh[11];
  Rgba* texels[11];
  uint32_t* words[11];  // the same texels as words, red in the low byte, for the span sampler
  // For the small levels, the four words a bilinear fetch reads from each texel (itself, right, below,
  // below right), so that one load takes them: repeating on both axes (power-of-two levels), and
  // clamping on both, where the texel's place runs from -1 to the size less one on each axis (from
  // there the clamp reads the same words as from any place further out). Else null.
  uint32_t* quads[11];
  uint32_t* clampQuads[11];
  uint8_t* source;      // the bytes of every level decoded
  uint32_t sourceBytes;
  uint32_t tlutFmt, tlutCount;
  uint16_t tlut[256];  // the colour table decoded with (colour-index formats)
  uint32_t checked;     // the flush that last compared or decoded it
  uint64_t bytes;       // memory held
};
HostVec<Decoded> gDecoded;
uint32_t gFlushSerial = 0;
// Entries not drawn for this many flushes are dropped, and the least recently drawn go first while
// the cache holds more than its budget.
constexpr uint32_t kDecodedIdleFlushes = 120;
constexpr uint64_t kDecodedBudget = 48ull << 20;

void FreeEntry(Decoded& d) {
  for (uint32_t l = 0; l < d.levels; ++l) {
    HostFree(d.texels[l]);
    HostFree(d.words[l]);
    HostFree(d.quads[l]);
    HostFree(d.clampQuads[l]);
  }
  HostFree(d.source);
  d.levels = 0, d.source = nullptr;
}

// Decodes every level of `d` from its source copy.
void DecodeEntry(Decoded& d) {
  const uint8_t* p = d.source;
  uint32_t w = d.w, h = d.h;
  for (uint32_t level = 0; level < d.levelsWanted; ++level) {
    d.lw[level] = w, d.lh[level] = h;
    if (!DecodeTexture(p, w, h, d.fmt, d.colourIndexed ? d.tlut : nullptr, d.tlutFmt, d.tlutCount,
                       d.texels[level])) {
      std::memset(d.texels[level], 0, sizeof(Rgba) * w * h);
    }
    for (uint32_t i = 0; i < w * h; ++i) {
      const Rgba& t = d.texels[level][i];
      d.words[level][i] = t.r | (uint32_t{t.g} << 8) | (uint32_t{t.b} << 16) | (uint32_t{t.a} << 24);
    }
    if (uint32_t* q = d.quads[level]) {
      const uint32_t* wd = d.words[level];
      for (uint32_t y = 0; y < h; ++y) {
        const uint32_t y1 = (y + 1) & (h - 1);
        for (uint32_t x = 0; x < w; ++x, q += 4) {
          const uint32_t x1 = (x + 1) & (w - 1);
          q[0] = wd[y * w + x], q[1] = wd[y * w + x1], q[2] = wd[y1 * w + x], q[3] = wd[y1 * w + x1];
        }
      }
    }
    if (uint32_t* q = d.clampQuads[level]) {
      const uint32_t* wd = d.words[level];
      auto cl = [](int v, uint32_t size) {
        return v < 0 ? 0u : (v >= static_cast<int>(size) ? size - 1 : static_cast<uint32_t>(v));
      };
      for (int y = -1; y < static_cast<int>(h); ++y) {
        const uint32_t ya = cl(y, h) * w, yb = cl(y + 1, h) * w;
        for (int x = -1; x < static_cast<int>(w); ++x, q += 4) {
          const uint32_t xa = cl(x, w), xb = cl(x + 1, w);
          q[0] = wd[ya + xa], q[1] = wd[ya + xb], q[2] = wd[yb + xa], q[3] = wd[yb + xb];
        }
      }
    }
    p += GXGetTexBufferSize(static_cast<uint16_t>(w), static_cast<uint16_t>(h), d.fmt, GX_FALSE, 0);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
}

int32_t DecodeFor(const GXTexObj& t) {
  if (t.data == nullptr || t.width == 0 || t.height == 0) return -1;
  if (t.width > kMaxTextureSide || t.height > kMaxTextureSide) return -1;
  const bool ci = t.colourIndexed || t.format == GX_TF_CI4 || t.format == GX_TF_CI8 || t.format == GX_TF_CI14;
  const uint32_t tl = t.tlut < GX_MAX_TLUT ? t.tlut : 0;
  // The levels drawn and the bytes they are decoded from.
  const uint32_t lodCap =
      t.mipmap ? static_cast<uint32_t>(t.maxLod < 0 ? 0 : (t.maxLod > 10 ? 10 : t.maxLod)) : 0;
  uint32_t levels = 0, sourceBytes = 0;
  for (uint32_t w = t.width, h = t.height; levels <= lodCap;) {
    sourceBytes += GXGetTexBufferSize(static_cast<uint16_t>(w), static_cast<uint16_t>(h), t.format, GX_FALSE, 0);
    ++levels;
    if (w == 1 && h == 1) break;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  const uint16_t* table = g.tlut[tl];
  auto sameTable = [&](const Decoded& d) {
    return !ci || (d.tlutFmt == g.tlutFmt[tl] && d.tlutCount == g.tlutCount[tl] &&
                   std::memcmp(d.tlut, table, sizeof d.tlut) == 0);
  };
  int32_t reuse = -1;
  for (uint32_t i = 0; i < gDecoded.size; ++i) {
    Decoded& d = gDecoded[i];
    if (d.data != t.data || d.w != t.width || d.h != t.height || d.fmt != t.format || d.colourIndexed != ci ||
        d.levelsWanted != levels || d.sourceBytes != sourceBytes)
      continue;
    // Compared once a flush: nothing rewrites the bytes while the flush draws.
    if (d.checked == gFlushSerial && sameTable(d)) return static_cast<int32_t>(i);
    if (d.checked != gFlushSerial && sameTable(d) && std::memcmp(d.source, t.data, sourceBytes) == 0) {
      d.checked = gFlushSerial;
      return static_cast<int32_t>(i);
    }
    if (d.checked != gFlushSerial) reuse = static_cast<int32_t>(i);
  }
  // Decoded afresh: into a stale entry of the same shape where there is one, which holds the same sizes.
  if (reuse < 0) {
    Decoded d{};
    d.data = t.data, d.w = t.width, d.h = t.height, d.fmt = t.format, d.colourIndexed = ci;
    d.mipmap = t.mipmap, d.levelsWanted = levels, d.sourceBytes = sourceBytes;
    d.source = static_cast<uint8_t*>(HostAlloc(sourceBytes ? sourceBytes : 1));
    d.bytes = sourceBytes;
    uint32_t w = t.width, h = t.height;
    for (uint32_t level = 0; level < levels; ++level) {
      d.texels[level] = static_cast<Rgba*>(HostAlloc(sizeof(Rgba) * w * h));
      d.words[level] = static_cast<uint32_t*>(HostAlloc(sizeof(uint32_t) * w * h));
      d.bytes += 8ull * w * h;
      // Small enough to stay in the first-level cache with the span's rows.
      d.quads[level] = d.clampQuads[level] = nullptr;
      if ((w & (w - 1)) == 0 && (h & (h - 1)) == 0 && w * h <= kMaxQuadTexels) {
        d.quads[level] = static_cast<uint32_t*>(HostAlloc(4 * sizeof(uint32_t) * w * h));
        d.bytes += 16ull * w * h;
      }
      if (w * h <= kMaxQuadTexels) {
        d.clampQuads[level] = static_cast<uint32_t*>(HostAlloc(4 * sizeof(uint32_t) * (w + 1) * (h + 1)));
        d.bytes += 16ull * (w + 1) * (h + 1);
      }
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
    d.levels = levels;
    gDecoded.Push(d);
    reuse = static_cast<int32_t>(gDecoded.size - 1);
  }
  Decoded& d = gDecoded[static_cast<uint32_t>(reuse)];
  if (sourceBytes != 0) std::memcpy(d.source, t.data, sourceBytes);
  d.tlutFmt = ci ? g.tlutFmt[tl] : 0, d.tlutCount = ci ? g.tlutCount[tl] : 0;
  if (ci) {
    std::memcpy(d.tlut, table, sizeof d.tlut);
  } else {
    std::memset(d.tlut, 0, sizeof d.tlut);
  }
  d.checked = gFlushSerial;
  DecodeEntry(d);
  return reuse;
}

// Drops the entries idle too long, then the least recently drawn while over the budget. Between
// flushes only: the flush's states hold indices into the cache.
void TrimDecoded() {
  uint64_t held = 0;
  for (uint32_t i = 0; i < gDecoded.size;) {
    Decoded& d = gDecoded[i];
    if (gFlushSerial - d.checked > kDecodedIdleFlushes) {
      FreeEntry(d);
      d = gDecoded[gDecoded.size - 1];
      --gDecoded.size;
      continue;
    }
    held += d.bytes;
    ++i;
  }
  while (held > kDecodedBudget && gDecoded.size > 0) {
    uint32_t oldest = 0;
    for (uint32_t i = 1; i < gDecoded.size; ++i)
      if (gFlushSerial - gDecoded[i].checked > gFlushSerial - gDecoded[oldest].checked) oldest = i;
    held -= gDecoded[oldest].bytes;
    FreeEntry(gDecoded[oldest]);
    gDecoded[oldest] = gDecoded[gDecoded.size - 1];
    --gDecoded.size;
  }
}

void FreeDecoded() {
  for (uint32_t i = 0; i < gDecoded.size; ++i) FreeEntry(gDecoded[i]);
  gDecoded.Clear();
}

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

// ---- TEV -----------------------------------------------------------------------------------------------

struct C4 {
  int32_t v[4];
};

inline int32_t Clamp(int32_t x, int32_t lo, int32_t hi) { return x < lo ? lo : (x > hi ? hi : x); }

inline int32_t Konst(const PixelState& ps, uint32_t sel, int ch) {
  if (sel <= 7) return (8 - static_cast<int32_t>(sel)) * 255 / 8;
  if (sel < 0x0C) return 0;
  const GXColor& k = ps.kColor[sel & 3];
  const uint8_t comp[4] = {k.r, k.g, k.b, k.a};
  if (sel <= 0x0F) return comp[ch];
  return comp[(sel - 0x10) >> 2];
}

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
bool PackedCompare(uint32_t op, const int32_t* a, const int32_t* b) {
  auto pack = [](const int32_t* x, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint32_t>(Clamp(x[i], 0, 255));
    return v;
  };
  const int n = op <= 9 ? 1 : (op <= 11 ? 2 : 3);
  const uint32_t pa = pack(a, n), pb = pack(b, n);
  return (op & 1) ? pa == pb : pa > pb;
}

// ---- Pixels ------------------------------------------------------------------------------------------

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
  bool contiguous;  // the pixels are at[0], at[0] + 1, ...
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

inline __attribute__((always_inline)) int32_t Factor(uint32_t f, bool isSrc, int ch, const int32_t* s,
                                                     const int32_t* d) {
  switch (f) {
    case GX_BL_ZERO:
      return 0;
    case GX_BL_ONE:
      return 255;
    case GX_BL_SRCCLR:
      return isSrc ? d[ch] : s[ch];
    case GX_BL_INVSRCCLR:
      return 255 - (isSrc ? d[ch] : s[ch]);
    case GX_BL_SRCALPHA:
      return s[3];
    case GX_BL_INVSRCALPHA:
      return 255 - s[3];
    case GX_BL_DSTALPHA:
      return d[3];
    default:
      return 255 - d[3];
  }
}

int32_t Logic(uint32_t op, int32_t s, int32_t d) {
  switch (op) {
    case GX_LO_CLEAR:
      return 0;
    case GX_LO_AND:
      return s & d;
    case GX_LO_REVAND:
      return s & ~d & 255;
    case GX_LO_COPY:
      return s;
    case GX_LO_INVAND:
      return ~s & d & 255;
    case GX_LO_NOOP:
      return d;
    case GX_LO_XOR:
      return s ^ d;
    case GX_LO_OR:
      return s | d;
    case GX_LO_NOR:
      return ~(s | d) & 255;
    case GX_LO_EQUIV:
      return ~(s ^ d) & 255;
    case GX_LO_INV:
      return ~d & 255;
    case GX_LO_REVOR:
      return (s | ~d) & 255;
    case GX_LO_INVCOPY:
      return ~s & 255;
    case GX_LO_INVOR:
      return (~s | d) & 255;
    case GX_LO_NAND:
      return ~(s & d) & 255;
    default:
      return 255;
  }
}

float FogFactor(const PixelState& ps, float iw, float z) {
  float ze;
  if (ps.fogType < GX_FOG_ORTHO_LIN && ps.perspective) {
    ze = iw > 0 ? 1.0f / iw : 0.0f;
  } else {
    ze = ps.fogNear + z * (ps.fogFar - ps.fogNear);
  }
  const float range = ps.fogEnd - ps.fogStart;
  float t = range != 0 ? (ze - ps.fogStart) / range : (ze >= ps.fogEnd ? 1.0f : 0.0f);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  switch (ps.fogType & 7) {
    case 2:
      return t;
    case 4:
      return 1.0f - std::exp2(-8.0f * t);
    case 5:
      return 1.0f - std::exp2(-8.0f * t * t);
    case 6:
      return std::exp2(-8.0f * (1.0f - t));
    case 7:
      return std::exp2(-8.0f * (1.0f - t) * (1.0f - t));
    default:
      return 0.0f;
  }
}

// How one stage samples its texture over a triangle: the mip level and filter are chosen per
// triangle, so the loops over a span carry no per-pixel choice of either.
struct StageSampler {
  bool active;    // the stage reads a decoded texture
  bool indirect;  // the stage's coordinates take indirect offsets: the general per-pixel path
  bool linear;
  bool scaled;        // a level below the base: coordinates scale by its size over the base's
  bool pow2Repeat;    // both axes repeat over power-of-two sizes
  bool clamped;       // both axes clamp
  float dw, dh;       // the base level's size
  float sx, sy;       // the level's size over the base's
  int w, h;           // the level's size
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
};

// Where each colour argument sits in the input array, whether it is one channel given to all three,
// and where each alpha argument sits.
constexpr uint8_t kColourArg[16] = {0, 3, 4, 7, 8, 11, 12, 15, 16, 19, 20, 23, 28, 32, 24, 36};
constexpr bool kColourBroadcast[16] = {false, true, false, true, false, true,  false, true,
                                       false, true, false, true, false, false, false, false};
constexpr uint8_t kAlphaArg[8] = {3, 7, 11, 15, 19, 23, 27, 39};

// The texture colour of stage `s` at one pixel, through its swap table (white without a texture).

// A coordinate component's row in a span; a coordinate the vertices do not carry reads (0, 0, 1).
inline const float* CoordRow(const Span& sp, int nc, uint32_t coord, int k) {
  if (coord < static_cast<uint32_t>(nc)) return sp.t[coord][k];
  return k == 2 ? kOnes : kZeros;
}

// The texture colour of stage `s` at pixel `p` of a span, through its swap table, on the general
// path that takes indirect offsets.
void StageTexelIndirect(const PixelState& ps, const TriSetup& ts, int s, const Span& sp, int nc, int p,
                        float* prevInd, int32_t tex[4]) {
  const TevStage& st = ps.stage[s];
  const uint32_t map = st.map;
  const Decoded& d = gDecoded[static_cast<uint32_t>(ps.decoded[map])];
  const GXTexObj& to = ps.maps[map];
  const float inv = sp.inv[p];
  const float tc[3] = {CoordRow(sp, nc, st.coord, 0)[p], CoordRow(sp, nc, st.coord, 1)[p],
                       CoordRow(sp, nc, st.coord, 2)[p]};
  float u, v;
  if (ps.projective[st.coord]) {
    float q = tc[2] * inv;
    if (q == 0) q = 1e-6f;
    u = tc[0] * inv / q * static_cast<float>(d.w);
    v = tc[1] * inv / q * static_cast<float>(d.h);
  } else {
    u = tc[0] * inv * static_cast<float>(d.w);
    v = tc[1] * inv * static_cast<float>(d.h);
  }
  auto wrapInd = [](float c, uint32_t mode) {
    if (mode == GX_ITW_OFF) return c;
    if (mode == GX_ITW_0) return 0.0f;
    const float period = static_cast<float>(256 >> (mode - 1));
    return c - std::floor(c / period) * period;
  };
  u = wrapInd(u, st.indWrapS), v = wrapInd(v, st.indWrapT);
  float off[2] = {0, 0};
  if (st.indStage < ps.numIndStages && st.indMtx >= GX_ITM_0 && st.indMtx <= GX_ITM_2) {
    const IndOrder& io = ps.indOrder[st.indStage];
    if (io.map < kMaxMaps && ps.decoded[io.map] >= 0) {
      const Decoded& id = gDecoded[static_cast<uint32_t>(ps.decoded[io.map])];
      const float ic[3] = {CoordRow(sp, nc, io.coord, 0)[p], CoordRow(sp, nc, io.coord, 1)[p],
                           CoordRow(sp, nc, io.coord, 2)[p]};
      float iq = ic[2] * inv;
      if (iq == 0) iq = 1e-6f;
      const float is = ic[0] * inv / iq * static_cast<float>(id.w) / static_cast<float>(1u << io.scaleS);
      const float it = ic[1] * inv / iq * static_cast<float>(id.h) / static_cast<float>(1u << io.scaleT);
      GXTexObj near = ps.maps[io.map];
      near.magFilter = near.minFilter = GX_NEAR;
      const Rgba o = Sample(id, near, is, it, 0.0f);
      const int bits = 8 - static_cast<int>(st.indFormat);
      const int32_t mask = (1 << bits) - 1;
      int32_t comp[3] = {o.a & mask, o.b & mask, o.g & mask};
      for (int k = 0; k < 3; ++k) {
        if (st.indBias & (1u << k)) comp[k] += st.indFormat == GX_ITF_8 ? -128 : 1;
      }
      const IndMtx& m = ps.indMtx[st.indMtx - GX_ITM_0];
      const float sc = std::ldexp(1.0f, m.scaleExp);
      for (int r = 0; r < 2; ++r)
        off[r] = (m.m[r][0] * comp[0] + m.m[r][1] * comp[1] + m.m[r][2] * comp[2]) * sc;
    }
  }
  if (st.indAddPrev) off[0] += prevInd[0], off[1] += prevInd[1];
  prevInd[0] = off[0], prevInd[1] = off[1];
  u += off[0], v += off[1];
  const Rgba t = Sample(d, to, u, v, ts.lod[s]);
  const int32_t raw[4] = {t.r, t.g, t.b, t.a};
  const uint8_t* sw = ps.swap[st.texSwap];
  for (int i = 0; i < 4; ++i) tex[i] = raw[sw[i]];
}

// Eight-lane words (see QuadMix) live in registers of inlined code only: the ABI of passing them,
// which differs with the instruction set, is never used.
#pragma GCC diagnostic ignored "-Wpsabi"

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
  return half(a & m, b & m, c & m, e & m) | (half((a >> 8) & m, (b >> 8) & m, (c >> 8) & m, (e >> 8) & m) << 8);
}

// Fetches one stage's texels for a span from its texel coordinates, into the texture rows (after
// the stage's swap table). The integer coordinates and weights come first in a pass of their own.
// Bilinear from the level's quads: kWrapQuads repeating over power-of-two sizes, kWrapClampQuads
// clamping.
enum WrapKind { kWrapPow2Repeat, kWrapClamp, kWrapAny, kWrapQuads, kWrapClampQuads };

typedef uint32_t U32x4 __attribute__((vector_size(16)));
typedef uint32_t U32x8 __attribute__((vector_size(32)));

// The bilinear mixes of a span's texels (n a whole number of groups of eight) from a level's quads:
// each pixel's texel and weights as the gathering fetch takes them, then per eight pixels their
// quads in one load each, turned into rows of the four corners, and mixed eight at a time.
template <int Kind>
inline void QuadMix(const StageSampler& sm, const float* uc, const float* vc, int n, uint32_t* __restrict out) {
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
    U32x8 x, y;
    std::memcpy(&x, wx + p, sizeof x);
    std::memcpy(&y, wy + p, sizeof y);
    const U32x8 mix = Bilerp(a, b, c, e, x, y);
    std::memcpy(out + p, &mix, sizeof mix);
  }
}

template <int Kind, bool Linear, bool Identity>
void FetchSpan(const StageSampler& sm, const uint8_t* sw, const float* u, const float* v, int n,
               int32_t* const out[4]) {
  if (Kind == kWrapQuads || Kind == kWrapClampQuads) {
    alignas(32) uint32_t mixed[kTile];
    QuadMix<Kind>(sm, u, v, n, mixed);
    for (int p = 0; p < n; ++p) {
      const uint32_t mix = mixed[p];
      for (int i = 0; i < 4; ++i) out[i][p] = static_cast<int32_t>((mix >> (8 * (Identity ? i : sw[i]))) & 255);
    }
    return;
  }
  const int w = sm.w, h = sm.h;
  const uint32_t* px = sm.words;
  alignas(32) int32_t ui[kTile], vi[kTile];
  if (Linear) {
    for (int p = 0; p < n; ++p) ui[p] = FloorInt((u[p] - 0.5f) * 256.0f), vi[p] = FloorInt((v[p] - 0.5f) * 256.0f);
  } else {
    for (int p = 0; p < n; ++p) ui[p] = FloorInt(u[p]), vi[p] = FloorInt(v[p]);
  }
  alignas(32) int32_t i00[kTile], i01[kTile], i10[kTile], i11[kTile];
  if (Kind == kWrapPow2Repeat) {
    const int mw = w - 1, mh = h - 1, shift = __builtin_ctz(static_cast<unsigned>(w));
    if (Linear) {
      for (int p = 0; p < n; ++p) {
        const int x0 = ui[p] >> 8, y0 = vi[p] >> 8;
        const int xa = x0 & mw, xb = (x0 + 1) & mw, ya = (y0 & mh) << shift, yb = ((y0 + 1) & mh) << shift;
        i00[p] = ya + xa, i01[p] = ya + xb, i10[p] = yb + xa, i11[p] = yb + xb;
      }
    } else {
      for (int p = 0; p < n; ++p) i00[p] = ((vi[p] & mh) << shift) + (ui[p] & mw);
    }
  } else if (Kind == kWrapClamp) {
    // As Wrap clamps, without its choice of mode per texel.
    auto cl = [](int x, int size) { return x < 0 ? 0 : (x >= size ? size - 1 : x); };
    if (Linear) {
      for (int p = 0; p < n; ++p) {
        const int x0 = ui[p] >> 8, y0 = vi[p] >> 8;
        const int xa = cl(x0, w), xb = cl(x0 + 1, w), ya = cl(y0, h) * w, yb = cl(y0 + 1, h) * w;
        i00[p] = ya + xa, i01[p] = ya + xb, i10[p] = yb + xa, i11[p] = yb + xb;
      }
    } else {
      for (int p = 0; p < n; ++p) i00[p] = cl(vi[p], h) * w + cl(ui[p], w);
    }
  } else if (Linear) {
    for (int p = 0; p < n; ++p) {
      const int x0 = ui[p] >> 8, y0 = vi[p] >> 8;
      const int xa = Wrap(x0, w, sm.wrapS), xb = Wrap(x0 + 1, w, sm.wrapS);
      const int ya = Wrap(y0, h, sm.wrapT) * w, yb = Wrap(y0 + 1, h, sm.wrapT) * w;
      i00[p] = ya + xa, i01[p] = ya + xb, i10[p] = yb + xa, i11[p] = yb + xb;
    }
  } else {
    for (int p = 0; p < n; ++p) i00[p] = Wrap(vi[p], h, sm.wrapT) * w + Wrap(ui[p], w, sm.wrapS);
  }
  for (int p = 0; p < n; ++p) {
    int32_t raw[4];
    if (Linear) {
      const uint32_t a = px[i00[p]], b = px[i01[p]], c = px[i10[p]], e = px[i11[p]];
      const uint32_t mix =
          Bilerp<uint32_t>(a, b, c, e, static_cast<uint32_t>(ui[p] & 255), static_cast<uint32_t>(vi[p] & 255));
      for (int ch = 0; ch < 4; ++ch) raw[ch] = static_cast<int32_t>((mix >> (8 * ch)) & 255);
    } else {
      const uint32_t a = px[i00[p]];
      for (int ch = 0; ch < 4; ++ch) raw[ch] = static_cast<int32_t>((a >> (8 * ch)) & 255);
    }
    if (Identity) {
      out[0][p] = raw[0], out[1][p] = raw[1], out[2][p] = raw[2], out[3][p] = raw[3];
    } else {
      out[0][p] = raw[sw[0]], out[1][p] = raw[sw[1]], out[2][p] = raw[sw[2]], out[3][p] = raw[sw[3]];
    }
  }
}

template <int Kind, bool Linear>
void FetchSpanSwapped(const StageSampler& sm, const uint8_t* sw, const float* u, const float* v, int n,
                      int32_t* const out[4]) {
  if (sw[0] == 0 && sw[1] == 1 && sw[2] == 2 && sw[3] == 3) {
    FetchSpan<Kind, Linear, true>(sm, sw, u, v, n, out);
  } else {
    FetchSpan<Kind, Linear, false>(sm, sw, u, v, n, out);
  }
}

// One stage's texels over a span without indirect offsets: the texel coordinates in one vectorised
// pass, then the fetch specialised by filter and wrap.
void SampleSpan(const PixelState& ps, const StageSampler& sm, const TevStage& st, const Span& sp, int nc,
                int32_t* const out[4]) {
  const int n = sp.padded;
  alignas(32) float u[kTile], v[kTile];
  const float *s0 = CoordRow(sp, nc, st.coord, 0), *t0 = CoordRow(sp, nc, st.coord, 1);
  const float dw = sm.dw, dh = sm.dh;
  if (ps.projective[st.coord]) {
    const float* q0 = CoordRow(sp, nc, st.coord, 2);
    for (int p = 0; p < n; ++p) {
      float q = q0[p] * sp.inv[p];
      q = q == 0 ? 1e-6f : q;
      u[p] = s0[p] * sp.inv[p] / q * dw;
      v[p] = t0[p] * sp.inv[p] / q * dh;
    }
  } else {
    for (int p = 0; p < n; ++p) {
      u[p] = s0[p] * sp.inv[p] * dw;
      v[p] = t0[p] * sp.inv[p] * dh;
    }
  }
  if (sm.scaled) {
    for (int p = 0; p < n; ++p) u[p] *= sm.sx, v[p] *= sm.sy;
  }
  // Coordinates far outside the texture wrap the same way as near ones; keep them in integer range.
  for (int p = 0; p < n; ++p) {
    float a = u[p] < -1048576.0f ? -1048576.0f : (u[p] > 1048576.0f ? 1048576.0f : u[p]);
    float b = v[p] < -1048576.0f ? -1048576.0f : (v[p] > 1048576.0f ? 1048576.0f : v[p]);
    u[p] = a == a ? a : 0.0f;
    v[p] = b == b ? b : 0.0f;
  }
  const uint8_t* sw = ps.swap[st.texSwap];
  if (sm.pow2Repeat && sm.linear && sm.quads != nullptr) {
    FetchSpanSwapped<kWrapQuads, true>(sm, sw, u, v, n, out);
  } else if (sm.clamped && sm.linear && sm.clampQuads != nullptr) {
    FetchSpanSwapped<kWrapClampQuads, true>(sm, sw, u, v, n, out);
  } else if (sm.pow2Repeat) {
    if (sm.linear) {
      FetchSpanSwapped<kWrapPow2Repeat, true>(sm, sw, u, v, n, out);
    } else {
      FetchSpanSwapped<kWrapPow2Repeat, false>(sm, sw, u, v, n, out);
    }
  } else if (sm.clamped) {
    if (sm.linear) {
      FetchSpanSwapped<kWrapClamp, true>(sm, sw, u, v, n, out);
    } else {
      FetchSpanSwapped<kWrapClamp, false>(sm, sw, u, v, n, out);
    }
  } else if (sm.linear) {
    FetchSpanSwapped<kWrapAny, true>(sm, sw, u, v, n, out);
  } else {
    FetchSpanSwapped<kWrapAny, false>(sm, sw, u, v, n, out);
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

enum BlendKind { kBlendNone, kBlendSrcAlpha, kBlendGeneral, kBlendSubtract, kBlendLogic };

// The tests after the TEV, fog, blending and the write of a span's pixels, specialised by the EFB's
// format and the kind of blend.
template <uint32_t Fmt, int Blend>
void WriteSpan(const PixelState& ps, const Span& sp, int32_t (*src)[kTile]) {
  const int n = sp.n, np = sp.padded;
  uint32_t* const row = gEfbColor;
  // Without an alpha channel in the EFB, alpha always reads one.
  const bool alphaBits = ps.alphaUpdate || Fmt != GX_PF_RGBA6_Z24;
  const uint32_t mask = (ps.colorUpdate ? 0x00FFFFFFu : 0u) | (alphaBits ? 0xFF000000u : 0u);
  const bool noWrite = !ps.colorUpdate && !ps.alphaUpdate && Fmt == GX_PF_RGBA6_Z24;
  const bool lateZ = !ps.zBeforeTex && ps.zCompare;
  // The alpha test, then the late z test (which updates z only for pixels that pass both).
  alignas(32) uint8_t pass[kTile];
  const bool all = ps.alphaPasses && !lateZ;
  if (!all) {
    uint32_t* const zrow = gEfbDepth;
    for (int q = 0; q < n; ++q) {
      bool ok = true;
      if (!ps.alphaPasses) ok = AlphaTest(ps, src[3][q]);
      if (ok && lateZ) {
        uint32_t& zb = zrow[sp.at[q]];
        const uint32_t z = sp.zq[q];
        ok = Compare(ps.zFunc, static_cast<int32_t>(z), static_cast<int32_t>(zb));
        if (ok && ps.zUpdate) zb = z;
      }
      pass[q] = ok;
    }
  }
  if (noWrite) return;
  if (ps.fogType != GX_FOG_NONE) {
    const uint8_t fc[3] = {ps.fogColor.r, ps.fogColor.g, ps.fogColor.b};
    for (int q = 0; q < np; ++q) {
      const float f = FogFactor(ps, sp.iw[q], sp.z[q]);
      for (int i = 0; i < 3; ++i) src[i][q] = static_cast<int32_t>(src[i][q] + (fc[i] - src[i][q]) * f + 0.5f);
    }
  }
  alignas(32) int32_t outRows[4][kTile];
  int32_t(*out)[kTile] = src;
  // A blend reads the stored pixels into their channels straight from the EFB (the lanes past n
  // repeat the last); the write below reads them again for the channels kept, as without blending.
  if (Blend != kBlendNone) {
    out = outRows;
    alignas(32) int32_t dst[4][kTile];
    auto split = [&](int q, uint32_t o) {
      dst[0][q] = static_cast<int32_t>((o >> 16) & 255), dst[1][q] = static_cast<int32_t>((o >> 8) & 255);
      dst[2][q] = static_cast<int32_t>(o & 255), dst[3][q] = static_cast<int32_t>(o >> 24);
    };
    if (sp.contiguous) {
      const uint32_t* r = row + sp.at[0];
      for (int q = 0; q < n; ++q) split(q, r[q]);
    } else {
      for (int q = 0; q < n; ++q) split(q, row[sp.at[q]]);
    }
    for (int i = 0; i < 4; ++i)
      for (int q = n; q < np; ++q) dst[i][q] = dst[i][n - 1];
    if (Blend == kBlendSrcAlpha) {
      for (int i = 0; i < 4; ++i) {
        for (int q = 0; q < np; ++q) {
          const int32_t sum = src[i][q] * src[3][q] + dst[i][q] * (255 - src[3][q]) + 128;  // a rounded /255
          out[i][q] = Clamp((sum + (sum >> 8)) >> 8, 0, 255);
        }
      }
    } else if (Blend == kBlendSubtract) {
      for (int i = 0; i < 4; ++i)
        for (int q = 0; q < np; ++q) out[i][q] = Clamp(dst[i][q] - src[i][q], 0, 255);
    } else {
      for (int q = 0; q < np; ++q) {
        const int32_t s[4] = {src[0][q], src[1][q], src[2][q], src[3][q]};
        const int32_t d[4] = {dst[0][q], dst[1][q], dst[2][q], dst[3][q]};
        for (int i = 0; i < 4; ++i) {
          if (Blend == kBlendGeneral) {
            const int32_t sf = Factor(ps.blendSrc, true, i, s, d), df = Factor(ps.blendDst, false, i, s, d);
            const int32_t sum = s[i] * sf + d[i] * df + 128;
            out[i][q] = Clamp((sum + (sum >> 8)) >> 8, 0, 255);
          } else {
            out[i][q] = Logic(ps.logicOp, s[i], d[i]);
          }
        }
      }
    }
  }
  if (ps.dstAlphaEnable)
    for (int q = 0; q < np; ++q) out[3][q] = ps.dstAlpha;
  // A channel that is not updated keeps its stored bits; where every channel is updated, the stored
  // word is not read. A whole run is packed as it is stored.
  const uint32_t keep = ~mask;
  if (all && sp.contiguous) {
    uint32_t* __restrict r = row + sp.at[0];
    if (keep == 0) {
      for (int q = 0; q < n; ++q) r[q] = Quantise(Fmt, out[0][q], out[1][q], out[2][q], out[3][q]);
    } else {
      for (int q = 0; q < n; ++q)
        r[q] = (Quantise(Fmt, out[0][q], out[1][q], out[2][q], out[3][q]) & mask) | (r[q] & keep);
    }
    return;
  }
  alignas(32) uint32_t packed[kTile];
  for (int q = 0; q < np; ++q) packed[q] = Quantise(Fmt, out[0][q], out[1][q], out[2][q], out[3][q]) & mask;
  if (all && keep == 0) {
    for (int q = 0; q < n; ++q) row[sp.at[q]] = packed[q];
  } else if (all) {
    for (int q = 0; q < n; ++q) row[sp.at[q]] = packed[q] | (row[sp.at[q]] & keep);
  } else {
    for (int q = 0; q < n; ++q)
      if (pass[q]) row[sp.at[q]] = packed[q] | (row[sp.at[q]] & keep);
  }
}

template <uint32_t Fmt>
void WriteSpanAs(const PixelState& ps, const Span& sp, int32_t (*src)[kTile]) {
  switch (ps.blendMode) {
    case GX_BM_BLEND:
      if (ps.blendSrc == GX_BL_SRCALPHA && ps.blendDst == GX_BL_INVSRCALPHA) {
        WriteSpan<Fmt, kBlendSrcAlpha>(ps, sp, src);
      } else {
        WriteSpan<Fmt, kBlendGeneral>(ps, sp, src);
      }
      break;
    case GX_BM_SUBTRACT:
      WriteSpan<Fmt, kBlendSubtract>(ps, sp, src);
      break;
    case GX_BM_LOGIC:
      WriteSpan<Fmt, kBlendLogic>(ps, sp, src);
      break;
    default:
      WriteSpan<Fmt, kBlendNone>(ps, sp, src);
      break;
  }
}

// The TEV over a span: each pixel's colour after the last stage, clamped, into `src`.
void ShadeTev(const PixelState& ps, const TriSetup& ts, const Span& sp, int nc, int32_t (*src)[kTile]) {
  const int n = sp.padded;
  // Every TEV input in one table of rows: the four registers, texture, rasterised colour, konstant,
  // one, a half and zero, four channels each; arguments are row numbers. The rows of registers, texels
  // and konstants are filled here; the rasterised colours and the constants are read where they lie.
  alignas(32) int32_t S[28][kTile];
  const int32_t* R[40];
  for (int r = 0; r < 28; ++r) R[r] = S[r];
  for (int r = 28; r < 40; ++r) R[r] = r < 32 ? kRow255.v : (r < 36 ? kRow128.v : kRow0.v);
  // Register rows are filled from the registers when first read, unless a stage wrote them before.
  uint32_t regRowsReady = 0;
  auto ensureRegRow = [&](uint32_t r) {
    if (r >= 16 || (regRowsReady & (1u << r))) return;
    for (int p = 0; p < n; ++p) S[r][p] = ps.tevReg[r >> 2][r & 3];
    regRowsReady |= 1u << r;
  };
  // The rasterised colours, converted only for the channels some stage reads.
  alignas(32) int32_t rawRas[2][4][kTile];
  const int32_t* ras[2][4];
  bool rasUsed[2] = {false, false};
  bool anyIndirect = false;
  for (int s = 0; s < ps.numStages; ++s) {
    const uint32_t ch = ps.stage[s].chan;
    if (ch == GX_COLOR0 || ch == GX_ALPHA0 || ch == GX_COLOR0A0) rasUsed[0] = true;
    if (ch == GX_COLOR1 || ch == GX_ALPHA1 || ch == GX_COLOR1A1) rasUsed[1] = true;
    anyIndirect |= ts.smp[s].active && ts.smp[s].indirect;
  }
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 4; ++i) {
      ras[c][i] = kRow0.v;
      if (!rasUsed[c] || c >= ps.numChans) continue;
      int32_t* out = rawRas[c][i];
      ras[c][i] = out;
      const float* col = sp.c[c][i];
      for (int p = 0; p < n; ++p) out[p] = Clamp(static_cast<int32_t>(col[p] * sp.inv[p] + 0.5f), 0, 255);
    }
  }
  float prevInd[kTile][2];
  if (anyIndirect) std::memset(prevInd, 0, sizeof prevInd);
  const bool konstRead = (ps.rowsRead & (0xFull << 24)) != 0;
  int32_t lastOutC = 0, lastOutA = 0;
  alignas(32) int32_t outC[3][kTile], outA[kTile];
  for (int s = 0; s < ps.numStages; ++s) {
    const TevStage& st = ps.stage[s];
    const uint32_t ch = st.chan;
    const bool hasRas = ch == GX_COLOR0 || ch == GX_ALPHA0 || ch == GX_COLOR0A0 || ch == GX_COLOR1 ||
                        ch == GX_ALPHA1 || ch == GX_COLOR1A1;
    const int idx = (ch == GX_COLOR1 || ch == GX_ALPHA1 || ch == GX_COLOR1A1) ? 1 : 0;
    const uint8_t* rsw = ps.swap[st.rasSwap];
    for (int i = 0; i < 4; ++i) R[20 + i] = hasRas ? ras[idx][rsw[i]] : kRow0.v;
    const StageSampler& sm = ts.smp[s];
    if (sm.active) {
      for (int r = 16; r < 20; ++r) R[r] = S[r];
      int32_t* const rows[4] = {S[16], S[17], S[18], S[19]};
      if (!sm.indirect) {
        SampleSpan(ps, sm, st, sp, nc, rows);
      } else {
        for (int p = 0; p < n; ++p) {
          int32_t tex[4];
          StageTexelIndirect(ps, ts, s, sp, nc, p, prevInd[p], tex);
          S[16][p] = tex[0], S[17][p] = tex[1], S[18][p] = tex[2], S[19][p] = tex[3];
        }
      }
    } else {
      for (int r = 16; r < 20; ++r) R[r] = kRow255.v;
    }
    const int32_t k[4] = {ps.kc[s][0], ps.kc[s][1], ps.kc[s][2], ps.ka[s]};
    if (konstRead)
      for (int i = 0; i < 4; ++i)
        for (int p = 0; p < n; ++p) S[24 + i][p] = k[i];
    auto row = [&](uint32_t arg, int i) -> const int32_t* {
      return R[kColourArg[arg] + (kColourBroadcast[arg] ? 0 : i)];
    };
    for (const uint32_t arg : {st.ca, st.cb, st.cc, st.cd}) {
      const uint32_t base = kColourArg[arg];
      ensureRegRow(base);
      if (!kColourBroadcast[arg]) ensureRegRow(base + 1), ensureRegRow(base + 2);
    }
    for (const uint32_t arg : {st.aa, st.ab, st.ac, st.ad}) ensureRegRow(kAlphaArg[arg]);
    if (st.cop == GX_TEV_ADD && st.cbias == GX_TB_ZERO && st.cscale == GX_CS_SCALE_1 && st.cclamp) {
      for (int i = 0; i < 3; ++i) {
        const int32_t *A = row(st.ca, i), *B = row(st.cb, i), *C = row(st.cc, i), *D = row(st.cd, i);
        if (st.cc == GX_CC_ZERO && st.ca == GX_CC_ZERO) {  // d alone, as pass and replace set up
          for (int p = 0; p < n; ++p) outC[i][p] = Clamp(D[p], 0, 255);
        } else if (st.ca == GX_CC_ZERO) {  // d + b c, as modulate sets up
          for (int p = 0; p < n; ++p) {
            const int32_t c = Clamp(C[p], 0, 255);
            outC[i][p] = Clamp(D[p] + ((Clamp(B[p], 0, 255) * (c + (c >> 7))) >> 8), 0, 255);
          }
        } else {
          for (int p = 0; p < n; ++p) outC[i][p] = Clamp(D[p] + Lerp8(A[p], B[p], C[p]), 0, 255);
        }
      }
    } else {
      for (int p = 0; p < n; ++p) {
        int32_t ca[3], cb[3], cc[3], cd[3];
        for (int i = 0; i < 3; ++i) {
          ca[i] = row(st.ca, i)[p], cb[i] = row(st.cb, i)[p], cc[i] = row(st.cc, i)[p],
          cd[i] = row(st.cd, i)[p];
        }
        const bool packedC = st.cop >= 8 && st.cop <= 13 && PackedCompare(st.cop, ca, cb);
        for (int i = 0; i < 3; ++i) {
          const bool cmp = st.cop >= 14 ? (st.cop & 1 ? Clamp(ca[i], 0, 255) == Clamp(cb[i], 0, 255)
                                                      : Clamp(ca[i], 0, 255) > Clamp(cb[i], 0, 255))
                                        : packedC;
          outC[i][p] = ApplyOp(st.cop, st.cbias, st.cscale, st.cclamp, ca[i], cb[i], cc[i], cd[i], cmp);
        }
      }
    }
    const int32_t *AA = R[kAlphaArg[st.aa]], *AB = R[kAlphaArg[st.ab]], *AC = R[kAlphaArg[st.ac]],
                  *AD = R[kAlphaArg[st.ad]];
    if (st.aop == GX_TEV_ADD && st.abias == GX_TB_ZERO && st.ascale == GX_CS_SCALE_1 && st.aclamp) {
      if (st.aa == GX_CA_ZERO && st.ac == GX_CA_ZERO) {
        for (int p = 0; p < n; ++p) outA[p] = Clamp(AD[p], 0, 255);
      } else if (st.aa == GX_CA_ZERO) {
        for (int p = 0; p < n; ++p) {
          const int32_t c = Clamp(AC[p], 0, 255);
          outA[p] = Clamp(AD[p] + ((Clamp(AB[p], 0, 255) * (c + (c >> 7))) >> 8), 0, 255);
        }
      } else {
        for (int p = 0; p < n; ++p) outA[p] = Clamp(AD[p] + Lerp8(AA[p], AB[p], AC[p]), 0, 255);
      }
    } else {
      for (int p = 0; p < n; ++p) {
        bool cmpA = false;
        if (st.aop >= 14) {
          cmpA = st.aop & 1 ? Clamp(AA[p], 0, 255) == Clamp(AB[p], 0, 255)
                            : Clamp(AA[p], 0, 255) > Clamp(AB[p], 0, 255);
        } else if (st.aop >= 8) {
          int32_t ca[3], cb[3];
          for (int i = 0; i < 3; ++i) ca[i] = row(st.ca, i)[p], cb[i] = row(st.cb, i)[p];
          cmpA = PackedCompare(st.aop, ca, cb);
        }
        outA[p] = ApplyOp(st.aop, st.abias, st.ascale, st.aclamp, AA[p], AB[p], AC[p], AD[p], cmpA);
      }
    }
    // The last stage's output is the pixel's colour: nothing reads it from the registers after.
    if (s == ps.numStages - 1) {
      for (int i = 0; i < 3; ++i)
        for (int p = 0; p < n; ++p) src[i][p] = Clamp(outC[i][p], 0, 255);
      for (int p = 0; p < n; ++p) src[3][p] = Clamp(outA[p], 0, 255);
      return;
    }
    for (int i = 0; i < 3; ++i) std::memcpy(S[4 * st.cout + i], outC[i], sizeof outC[i]);
    std::memcpy(S[4 * st.aout + 3], outA, sizeof outA);
    regRowsReady |= (7u << (4 * st.cout)) | (8u << (4 * st.aout));
    lastOutC = static_cast<int32_t>(st.cout), lastOutA = static_cast<int32_t>(st.aout);
  }
  for (int i = 0; i < 3; ++i)
    for (int p = 0; p < n; ++p) src[i][p] = Clamp(S[4 * lastOutC + i][p], 0, 255);
  for (int p = 0; p < n; ++p) src[3][p] = Clamp(S[4 * lastOutA + 3][p], 0, 255);
}

// A direct stage over a span (see TriSetup::direct): per pixel the texel coordinates, the texel, the
// rasterised colour and the stage's output, with the same arithmetic as the sampler and the TEV in
// their separate passes, so the bits are theirs.
//
// With `Const`, the channels whose other operand is a constant take it in place of the rasterised
// value, which their rows (zeros then) give. With `Mul`, every output is the product (as modulate
// sets up).
template <int Kind, bool Linear, bool Const, bool Mul = false>
void ShadeDirect(const PixelState& ps, const TriSetup& ts, const Span& sp, int nc, int32_t (*src)[kTile]) {
  const StageSampler& sm = ts.smp[0];
  const TevStage& st = ps.stage[0];
  const int n = sp.padded;
  const float *s0 = CoordRow(sp, nc, st.coord, 0), *t0 = CoordRow(sp, nc, st.coord, 1);
  // Both swap tables: the rasterised channels by row (set up with the forms), the texel's by the
  // shift that takes them out. Rows not read may not be filled: zeros stand in.
  const auto& cr = sp.c[ts.ras];
  const uint8_t* tsw = ps.swap[st.texSwap];
  auto rasRow = [&](int i) -> const float* { return ts.otherRas[i] >= 0 ? cr[ts.otherRas[i]] : kZeros; };
  const float *c0 = rasRow(0), *c1 = rasRow(1), *c2 = rasRow(2), *c3 = rasRow(3);
  // Per channel: the rasterised value's mask and the constant (zero where the rasterised is read).
  const int32_t rm[4] = {ts.otherRas[0] >= 0 ? -1 : 0, ts.otherRas[1] >= 0 ? -1 : 0,
                         ts.otherRas[2] >= 0 ? -1 : 0, ts.otherRas[3] >= 0 ? -1 : 0};
  const int32_t km[4] = {rm[0] ? 0 : ts.other[0], rm[1] ? 0 : ts.other[1], rm[2] ? 0 : ts.other[2],
                         rm[3] ? 0 : ts.other[3]};
  const int sh0 = 8 * tsw[0], sh1 = 8 * tsw[1], sh2 = 8 * tsw[2], sh3 = 8 * tsw[3];
  const float* const inv = sp.inv;
  const float dw = sm.dw, dh = sm.dh, sx = sm.scaled ? sm.sx : 1.0f, sy = sm.scaled ? sm.sy : 1.0f;
  const int w = sm.w, h = sm.h, mw = w - 1, mh = h - 1;
  const int shift = Kind == kWrapPow2Repeat ? __builtin_ctz(static_cast<unsigned>(w)) : 0;
  const uint32_t wrapS = sm.wrapS, wrapT = sm.wrapT;
  const uint32_t* const px = sm.words;
  // Which of product, texel and other operand each output takes, as masks.
  const int32_t cm[3] = {ts.colourForm == kFormMul ? -1 : 0, ts.colourForm == kFormTex ? -1 : 0,
                         ts.colourForm == kFormOther ? -1 : 0};
  const int32_t am[3] = {ts.alphaForm == kFormMul ? -1 : 0, ts.alphaForm == kFormTex ? -1 : 0,
                         ts.alphaForm == kFormOther ? -1 : 0};
  int32_t* __restrict o0 = src[0];
  int32_t* __restrict o1 = src[1];
  int32_t* __restrict o2 = src[2];
  int32_t* __restrict o3 = src[3];
  // The texel coordinates in a pass of their own (the loop after it vectorises only without their
  // clamping), kept in integer range as the sampler keeps them. At the base level the scale is one,
  // which changes no value: it is left out there.
  alignas(32) float uc[kTile], vc[kTile];
  auto coords = [&](auto scaled) {
    for (int p = 0; p < n; ++p) {
      float u = s0[p] * inv[p] * dw, v = t0[p] * inv[p] * dh;
      if (scaled) u *= sx, v *= sy;
      u = u < -1048576.0f ? -1048576.0f : (u > 1048576.0f ? 1048576.0f : u);
      v = v < -1048576.0f ? -1048576.0f : (v > 1048576.0f ? 1048576.0f : v);
      uc[p] = u == u ? u : 0.0f;
      vc[p] = v == v ? v : 0.0f;
    }
  };
  sm.scaled ? coords(std::true_type{}) : coords(std::false_type{});
  alignas(32) uint32_t mixed[kTile];
  constexpr bool quads = Kind == kWrapQuads || Kind == kWrapClampQuads;
  if (quads) QuadMix<Kind>(sm, uc, vc, n, mixed);
  for (int p = 0; p < n; ++p) {
    const float u = uc[p], v = vc[p];
    int32_t t0c, t1c, t2c, t3c;
    if (quads) {
      const uint32_t mix = mixed[p];
      t0c = static_cast<int32_t>((mix >> sh0) & 255), t1c = static_cast<int32_t>((mix >> sh1) & 255);
      t2c = static_cast<int32_t>((mix >> sh2) & 255), t3c = static_cast<int32_t>((mix >> sh3) & 255);
    } else if (Linear) {
      const int ui = FloorInt((u - 0.5f) * 256.0f), vi = FloorInt((v - 0.5f) * 256.0f);
      const int x0 = ui >> 8, y0 = vi >> 8;
      int xa, xb, ya, yb;
      if (Kind == kWrapPow2Repeat) {
        xa = x0 & mw, xb = (x0 + 1) & mw, ya = (y0 & mh) << shift, yb = ((y0 + 1) & mh) << shift;
      } else if (Kind == kWrapClamp) {
        xa = x0 < 0 ? 0 : (x0 >= w ? mw : x0), xb = x0 + 1 < 0 ? 0 : (x0 + 1 >= w ? mw : x0 + 1);
        ya = (y0 < 0 ? 0 : (y0 >= h ? mh : y0)) * w, yb = (y0 + 1 < 0 ? 0 : (y0 + 1 >= h ? mh : y0 + 1)) * w;
      } else {
        xa = Wrap(x0, w, wrapS), xb = Wrap(x0 + 1, w, wrapS);
        ya = Wrap(y0, h, wrapT) * w, yb = Wrap(y0 + 1, h, wrapT) * w;
      }
      const uint32_t a = px[ya + xa], b = px[ya + xb], c = px[yb + xa], e = px[yb + xb];
      const uint32_t mix =
          Bilerp<uint32_t>(a, b, c, e, static_cast<uint32_t>(ui & 255), static_cast<uint32_t>(vi & 255));
      t0c = static_cast<int32_t>((mix >> sh0) & 255), t1c = static_cast<int32_t>((mix >> sh1) & 255);
      t2c = static_cast<int32_t>((mix >> sh2) & 255), t3c = static_cast<int32_t>((mix >> sh3) & 255);
    } else {
      const int x = FloorInt(u), y = FloorInt(v);
      int i;
      if (Kind == kWrapPow2Repeat) {
        i = ((y & mh) << shift) + (x & mw);
      } else if (Kind == kWrapClamp) {
        i = (y < 0 ? 0 : (y >= h ? mh : y)) * w + (x < 0 ? 0 : (x >= w ? mw : x));
      } else {
        i = Wrap(y, h, wrapT) * w + Wrap(x, w, wrapS);
      }
      const uint32_t a = px[i];
      t0c = static_cast<int32_t>((a >> sh0) & 255), t1c = static_cast<int32_t>((a >> sh1) & 255);
      t2c = static_cast<int32_t>((a >> sh2) & 255), t3c = static_cast<int32_t>((a >> sh3) & 255);
    }
    // The rasterised colour as the TEV takes it (or the constant), and the stage: b c >> 8 with c
    // widened to 256.
    const float iw = inv[p];
    auto stage = [iw](int32_t t, float c, int32_t rmask, int32_t k, const int32_t* m) {
      int32_t r = Clamp(static_cast<int32_t>(c * iw + 0.5f), 0, 255);
      if (Const) r = (r & rmask) | k;
      const int32_t mul = (t * (r + (r >> 7))) >> 8;
      if (Mul) return mul;
      return (mul & m[0]) | (t & m[1]) | (r & m[2]);
    };
    o0[p] = stage(t0c, c0[p], rm[0], km[0], cm), o1[p] = stage(t1c, c1[p], rm[1], km[1], cm);
    o2[p] = stage(t2c, c2[p], rm[2], km[2], cm), o3[p] = stage(t3c, c3[p], rm[3], km[3], am);
  }
}

template <int Kind>
void ShadeDirectAs(const PixelState& ps, const TriSetup& ts, const Span& sp, int nc, int32_t (*src)[kTile]) {
  if (ts.smp[0].linear) {
    ts.otherConst ? ShadeDirect<Kind, true, true>(ps, ts, sp, nc, src)
                  : ShadeDirect<Kind, true, false>(ps, ts, sp, nc, src);
  } else {
    ts.otherConst ? ShadeDirect<Kind, false, true>(ps, ts, sp, nc, src)
                  : ShadeDirect<Kind, false, false>(ps, ts, sp, nc, src);
  }
}

template <int Kind>
void ShadeDirectQuads(const PixelState& ps, const TriSetup& ts, const Span& sp, int nc, int32_t (*src)[kTile]) {
  if (ts.otherConst) {
    ShadeDirect<Kind, true, true>(ps, ts, sp, nc, src);
  } else if (ts.colourForm == kFormMul && ts.alphaForm == kFormMul) {
    ShadeDirect<Kind, true, false, true>(ps, ts, sp, nc, src);
  } else {
    ShadeDirect<Kind, true, false>(ps, ts, sp, nc, src);
  }
}

void ShadeSpan(const PixelState& ps, const TriSetup& ts, Span& sp, int nc) {
  alignas(32) int32_t src[4][kTile];
  if (!ts.direct) {
    ShadeTev(ps, ts, sp, nc, src);
  } else if (ts.smp[0].pow2Repeat && ts.smp[0].linear && ts.smp[0].quads != nullptr) {
    ShadeDirectQuads<kWrapQuads>(ps, ts, sp, nc, src);
  } else if (ts.smp[0].clamped && ts.smp[0].linear && ts.smp[0].clampQuads != nullptr) {
    ShadeDirectQuads<kWrapClampQuads>(ps, ts, sp, nc, src);
  } else if (ts.smp[0].pow2Repeat) {
    ShadeDirectAs<kWrapPow2Repeat>(ps, ts, sp, nc, src);
  } else if (ts.smp[0].clamped) {
    ShadeDirectAs<kWrapClamp>(ps, ts, sp, nc, src);
  } else {
    ShadeDirectAs<kWrapAny>(ps, ts, sp, nc, src);
  }
  switch (ps.pixelFmt) {
    case GX_PF_RGBA6_Z24:
      WriteSpanAs<GX_PF_RGBA6_Z24>(ps, sp, src);
      break;
    case GX_PF_RGB565_Z16:
      WriteSpanAs<GX_PF_RGB565_Z16>(ps, sp, src);
      break;
    default:
      WriteSpanAs<GX_PF_RGB8_Z24>(ps, sp, src);
      break;
  }
}

void SetupTriangle(const PixelState& ps, const Tri& t, TriSetup* ts) {
  const float area = std::fabs((t.v[1].x - t.v[0].x) * (t.v[2].y - t.v[0].y) -
                               (t.v[2].x - t.v[0].x) * (t.v[1].y - t.v[0].y));
  for (int s = 0; s < ps.numStages; ++s) {
    ts->lod[s] = 0.0f;
    StageSampler& sm = ts->smp[s];
    const TevStage& st = ps.stage[s];
    sm.active = st.map < kMaxMaps && st.coord < kMaxCoords && ps.decoded[st.map] >= 0;
    if (!sm.active) continue;
    const Decoded& d = gDecoded[static_cast<uint32_t>(ps.decoded[st.map])];
    if (area > 0) {
      float u[3], v[3];
      for (int i = 0; i < 3; ++i) {
        const SVert& sv = t.v[i];
        const float inv = sv.invw != 0 ? 1.0f / sv.invw : 0.0f;
        float q = sv.t[st.coord][2] * inv;
        if (q == 0) q = 1e-6f;
        u[i] = sv.t[st.coord][0] * inv / q * static_cast<float>(d.w);
        v[i] = sv.t[st.coord][1] * inv / q * static_cast<float>(d.h);
      }
      const float texArea = std::fabs((u[1] - u[0]) * (v[2] - v[0]) - (u[2] - u[0]) * (v[1] - v[0]));
      ts->lod[s] = texArea > 0 ? 0.5f * std::log2(texArea / area) : 0.0f;
    }
    sm.indirect =
        st.indMtx != GX_ITM_OFF || st.indAddPrev || st.indWrapS != GX_ITW_OFF || st.indWrapT != GX_ITW_OFF;
    // The level and filter, as the sampler picks them for this triangle's level of detail.
    const GXTexObj& to = ps.maps[st.map];
    const float lod = ts->lod[s];
    uint32_t level = 0;
    if (lod <= 0.0f) {
      sm.linear = to.magFilter == GX_LINEAR;
    } else {
      sm.linear =
          to.minFilter == GX_LINEAR || to.minFilter == GX_LIN_MIP_NEAR || to.minFilter == GX_LIN_MIP_LIN;
      if (to.mipmap && to.minFilter >= GX_NEAR_MIP_NEAR) {
        float l = lod + to.lodBias;
        if (l < to.minLod) l = to.minLod;
        if (l > to.maxLod) l = to.maxLod;
        level = l <= 0 ? 0 : static_cast<uint32_t>(l + 0.5f);
        if (level >= d.levels) level = d.levels - 1;
      }
    }
    sm.w = static_cast<int>(d.lw[level]), sm.h = static_cast<int>(d.lh[level]);
    sm.words = d.words[level], sm.quads = d.quads[level], sm.clampQuads = d.clampQuads[level];
    sm.dw = static_cast<float>(d.w), sm.dh = static_cast<float>(d.h);
    sm.scaled = level > 0;
    sm.sx = static_cast<float>(sm.w) / static_cast<float>(d.w);
    sm.sy = static_cast<float>(sm.h) / static_cast<float>(d.h);
    sm.wrapS = to.wrapS, sm.wrapT = to.wrapT;
    sm.clamped =
        to.wrapS != GX_REPEAT && to.wrapS != GX_MIRROR && to.wrapT != GX_REPEAT && to.wrapT != GX_MIRROR;
    sm.pow2Repeat = to.wrapS == GX_REPEAT && to.wrapT == GX_REPEAT && (sm.w & (sm.w - 1)) == 0 &&
                    (sm.h & (sm.h - 1)) == 0;
  }
  ts->direct = false, ts->otherConst = false;
  ts->colourForm = ts->alphaForm = kFormTex, ts->ras = 0;
  if (ps.numStages != 1 || !ts->smp[0].active || ts->smp[0].indirect) return;
  const TevStage& st = ps.stage[0];
  for (int i = 0; i < 4; ++i)
    if (ps.swap[st.texSwap][i] > 3 || ps.swap[st.rasSwap][i] > 3) return;
  if (ps.projective[st.coord]) return;
  // add, no bias, no scale, clamped, a = zero; then the product or one input passed.
  if (st.cop != GX_TEV_ADD || st.cbias != GX_TB_ZERO || st.cscale != GX_CS_SCALE_1 || !st.cclamp ||
      st.ca != GX_CC_ZERO || st.aop != GX_TEV_ADD || st.abias != GX_TB_ZERO || st.ascale != GX_CS_SCALE_1 ||
      !st.aclamp || st.aa != GX_CA_ZERO)
    return;
  // The rasterised colour read must be one the vertices carry, else it reads zero.
  const uint32_t ch = st.chan;
  const bool hasRas = ch == GX_COLOR0 || ch == GX_ALPHA0 || ch == GX_COLOR0A0 || ch == GX_COLOR1 ||
                      ch == GX_ALPHA1 || ch == GX_COLOR1A1;
  const int idx = (ch == GX_COLOR1 || ch == GX_ALPHA1 || ch == GX_COLOR1A1) ? 1 : 0;
  const bool rasCarried = hasRas && idx < ps.numChans;
  const uint8_t* rsw = ps.swap[st.rasSwap];
  const int32_t konst[4] = {ps.kc[0][0], ps.kc[0][1], ps.kc[0][2], ps.ka[0]};
  // The other operand of channel i from its row of TEV inputs (see ShadeTev); false for the texel.
  auto other = [&](uint32_t row, int i) {
    ts->otherRas[i] = -1;
    if (row >= 16 && row < 20) return false;
    if (row < 16) {
      ts->other[i] = Clamp(ps.tevReg[row >> 2][row & 3], 0, 255);
    } else if (row < 24) {
      ts->other[i] = 0;
      if (rasCarried) ts->otherRas[i] = static_cast<int8_t>(rsw[row - 20]);
    } else if (row < 28) {
      ts->other[i] = Clamp(konst[row - 24], 0, 255);
    } else {
      ts->other[i] = row < 32 ? 255 : (row < 36 ? 128 : 0);
    }
    return true;
  };
  auto colourRow = [](uint32_t arg, int i) {
    return static_cast<uint32_t>(kColourArg[arg] + (kColourBroadcast[arg] ? 0 : i));
  };
  // Colour: d alone where c is zero (the texel, or another operand), else the texel times c.
  StageForm cf;
  uint32_t colourArg;
  if (st.cc == GX_CC_ZERO) {
    cf = st.cd == GX_CC_TEXC ? kFormTex : kFormOther, colourArg = st.cd;
  } else if (st.cb == GX_CC_TEXC && st.cd == GX_CC_ZERO) {
    cf = kFormMul, colourArg = st.cc;
  } else {
    return;
  }
  StageForm af;
  uint32_t alphaArg;
  if (st.ac == GX_CA_ZERO) {
    af = st.ad == GX_CA_TEXA ? kFormTex : kFormOther, alphaArg = st.ad;
  } else if (st.ab == GX_CA_TEXA && st.ad == GX_CA_ZERO) {
    af = kFormMul, alphaArg = st.ac;
  } else {
    return;
  }
  for (int i = 0; i < 3; ++i) {
    if (cf == kFormTex) {
      ts->otherRas[i] = -1, ts->other[i] = 0;
      continue;
    }
    if (!other(colourRow(colourArg, i), i)) return;  // the texel's alpha as a colour, or the texel twice
    ts->otherConst |= ts->otherRas[i] < 0;
  }
  if (af == kFormTex) {
    ts->otherRas[3] = -1, ts->other[3] = 0;
  } else {
    if (!other(kAlphaArg[alphaArg], 3)) return;
    ts->otherConst |= ts->otherRas[3] < 0;
  }
  ts->direct = true;
  ts->colourForm = cf, ts->alphaForm = af;
  ts->ras = static_cast<uint8_t>(idx < ps.numChans && idx < 2 ? idx : 0);
}

// Edge functions, oriented so that the inside is positive whatever the winding; top-left fill rule.
struct Edge {
  float A, B, C;
  float invA;  // 1 / A where A is not zero: the row's boundary is estimated with it
  bool topLeft;
};

// Whether pixel x of a row (whose B y term is `bpy`) lies inside an edge.
inline bool Inside(const Edge& e, float bpy, int x) {
  const float w = e.A * (static_cast<float>(x) + 0.5f) + bpy + e.C;
  return w > 0 || (w == 0 && e.topLeft);
}

// Narrows a row's pixels [*xs, *xe) to those inside an edge. An edge function is monotonic along a
// row in floating point too (each rounding step is), so the inside is one run ending or starting at
// a boundary found from the estimate and checked pixel by pixel as the per-pixel test would: the
// walk from any start ends at the same boundary, so the estimate may round as it likes.
inline void ClipRow(const Edge& e, float bpy, int* xs, int* xe) {
  if (*xs >= *xe) return;
  if (!(e.A > 0) && !(e.A < 0)) {
    if (!Inside(e, bpy, *xs)) *xe = *xs;
    return;
  }
  const float est = -(bpy + e.C) * e.invA - 0.5f;
  int g = *xs;
  if (est >= static_cast<float>(*xe)) {
    g = *xe;
  } else if (est > static_cast<float>(*xs)) {
    g = static_cast<int>(est);
  }
  if (e.A > 0) {  // inside from the boundary on
    while (g > *xs && Inside(e, bpy, g - 1)) --g;
    while (g < *xe && !Inside(e, bpy, g)) ++g;
    *xs = g;
  } else {  // inside up to the boundary
    while (g > *xs && !Inside(e, bpy, g - 1)) --g;
    while (g < *xe && Inside(e, bpy, g)) ++g;
    *xe = g;
  }
}

// 1 / x, and 0 where x is zero, without a branch: the division is by one there and its result masked
// off, so that the loops around it vectorise (a division under a condition stays a branch).
inline float InvOrZero(float x) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const uint32_t nonzero = (bits << 1) != 0 ? ~0u : 0u;
  const float d = 1.0f / std::bit_cast<float>((bits & nonzero) | (0x3F800000u & ~nonzero));
  return std::bit_cast<float>(std::bit_cast<uint32_t>(d) & nonzero);
}

// What a row's depth needs of a triangle: the edge functions' row terms and the weights' scale.
struct DepthRow {
  float A[3], Bpy[3], C[3];
  float inv, sgn, za, zb, zc;
};

// Where a run's values go: each pixel's barycentric weights (which shading interpolates with, so
// they are worked out once), its depth and its quantised depth.
struct RunOut {
  float* __restrict l0;
  float* __restrict l1;
  float* __restrict l2;
  float* __restrict z;
  uint32_t* __restrict zq;
};

// The weights and depth of a row's run of pixels, and with `Test` the early z test against `zrow`: z
// is updated where it passes and `update` asks, the passing pixels are marked and counted. The run is
// worked in whole groups of eight (the pixels past its end compute values no one reads), so the
// loops vectorise without a scalar tail; only the run's own z values are read and written.
template <uint32_t Func, bool Test>
int DepthRun(const DepthRow& r, int xs, int count, uint32_t* zrow, bool update, bool inPlace, const RunOut& o,
             int32_t* __restrict pass) {
  const int padded = (count + 7) & ~7;
  float* __restrict l0o = o.l0;
  float* __restrict l1o = o.l1;
  float* __restrict l2o = o.l2;
  float* __restrict zf = o.z;
  uint32_t* __restrict zq = o.zq;
  for (int k = 0; k < padded; ++k) {
    const float px = static_cast<float>(xs + k) + 0.5f;
    const float w0 = r.A[0] * px + r.Bpy[0] + r.C[0];
    const float w1 = r.A[1] * px + r.Bpy[1] + r.C[1];
    const float w2 = r.A[2] * px + r.Bpy[2] + r.C[2];
    const float l0 = w0 * r.inv * r.sgn, l1 = w1 * r.inv * r.sgn, l2 = w2 * r.inv * r.sgn;
    const float z = l0 * r.za + l1 * r.zb + l2 * r.zc;
    // Kept inside integer range for the conversion (past the run's end and beyond the far plane).
    float zs = z * 16777215.0f + 0.5f;
    zs = zs < -1.0f ? -1.0f : (zs > 2147483520.0f ? 2147483520.0f : zs);
    l0o[k] = l0, l1o[k] = l1, l2o[k] = l2;
    zf[k] = z, zq[k] = static_cast<uint32_t>(static_cast<int32_t>(zs));
  }
  if (!Test) return count;
  // Every pixel passes: z is written without reading what it replaces. The run is whole, so the
  // caller reads no marks.
  if constexpr (Func == GX_ALWAYS) {
    if (update)
      for (int k = 0; k < count; ++k) zrow[k] = zq[k];
    return count;
  }
  // The test runs in whole groups of eight too, in place where the pixels past the run's end are
  // still the caller's own (inside its tile): those fail and keep their z. Else the groups of eight
  // inside the run go so, and the last few pixels one by one, so that nothing past the run is read.
  // Each stored word is chosen by masks, not by a branch, so that the loop stays a vector loop.
  const uint32_t write = update ? ~0u : 0u;
  const int vectored = inPlace ? padded : (count & ~7);
  int n = 0;
  for (int k = 0; k < vectored; ++k) {
    const uint32_t old = zrow[k], z = zq[k];
    const uint32_t ok = k < count && Compare(Func, static_cast<int32_t>(z), static_cast<int32_t>(old)) ? ~0u : 0u;
    const uint32_t take = ok & write;
    zrow[k] = (z & take) | (old & ~take);
    pass[k] = static_cast<int32_t>(ok & 1u);
    n += static_cast<int>(ok & 1u);
  }
  for (int k = vectored; k < padded; ++k) {
    const bool ok = k < count && Compare(Func, static_cast<int32_t>(zq[k]), static_cast<int32_t>(zrow[k]));
    if (ok && update) zrow[k] = zq[k];
    pass[k] = ok;
    n += ok;
  }
  return n;
}

int DepthRunAs(uint32_t func, const DepthRow& r, int xs, int count, uint32_t* zrow, bool update, bool inPlace,
               const RunOut& o, int32_t* pass) {
  switch (func) {
    case GX_NEVER:
      return 0;
    case GX_LESS:
      return DepthRun<GX_LESS, true>(r, xs, count, zrow, update, inPlace, o, pass);
    case GX_EQUAL:
      return DepthRun<GX_EQUAL, true>(r, xs, count, zrow, update, inPlace, o, pass);
    case GX_LEQUAL:
      return DepthRun<GX_LEQUAL, true>(r, xs, count, zrow, update, inPlace, o, pass);
    case GX_GREATER:
      return DepthRun<GX_GREATER, true>(r, xs, count, zrow, update, inPlace, o, pass);
    case GX_NEQUAL:
      return DepthRun<GX_NEQUAL, true>(r, xs, count, zrow, update, inPlace, o, pass);
    case GX_GEQUAL:
      return DepthRun<GX_GEQUAL, true>(r, xs, count, zrow, update, inPlace, o, pass);
    default:
      return DepthRun<GX_ALWAYS, true>(r, xs, count, zrow, update, inPlace, o, pass);
  }
}

// A triangle every pixel of which leaves the TEV with one colour, written over what it replaces
// without reading anything else: its pixels are filled with one word.
struct Fill {
  bool write;     // the alpha test passes and some channel is written
  uint32_t word;  // the bits written
  uint32_t keep;  // the stored bits kept (the channels not updated)
};

// Whether an orthographic triangle that samples no texture, with no fog, late depth test or
// blending, gets one colour at every pixel, and which. Its rasterised colours must be the same at
// its corners; a pixel's colour is then the corners' value times the sum of its three weights,
// which the edge functions give to within a rounding bounded by their size over the area. Where no
// value within that bound rounds to another integer, every pixel takes the corners' colour, and one
// pixel shaded gives them all.
bool FlatFill(const PixelState& ps, const TriSetup& ts, const SVert* const v[3], const Edge e[3], float inv,
              int nch, int nc, Fill* f) {
  if (ps.fogType != GX_FOG_NONE || (!ps.zBeforeTex && ps.zCompare)) return false;
  if (ps.blendMode == GX_BM_BLEND || ps.blendMode == GX_BM_SUBTRACT || ps.blendMode == GX_BM_LOGIC) return false;
  for (int s = 0; s < ps.numStages; ++s)
    if (ts.smp[s].active) return false;
  // The weights' rounding: each edge function is within a few units in the last place of the sum of
  // its terms' sizes at the farthest pixel; the weights are those over the area.
  double size = 0;
  for (int i = 0; i < 3; ++i)
    size += std::fabs(e[i].A) * kEfbWidth + std::fabs(e[i].B) * kEfbHeight + std::fabs(e[i].C);
  size *= std::fabs(inv);
  constexpr double kUnit = 1.0 / 16777216.0;
  // The rasterised colour as the TEV's input takes it: truncated after a half is added, then clamped.
  auto toInput = [](double x) {
    x = x < -1e6 ? -1e6 : (x > 1e6 ? 1e6 : x);
    const int32_t i = static_cast<int32_t>(x);
    return i < 0 ? 0 : (i > 255 ? 255 : i);
  };
  Span one;
  for (int ch = 0; ch < nch; ++ch) {
    for (int k = 0; k < 4; ++k) {
      const float c = v[0]->c[ch][k];
      if (!(v[1]->c[ch][k] == c && v[2]->c[ch][k] == c) || !std::isfinite(c)) return false;
      const double bound = std::fabs(c) * kUnit * (16.0 * size) + 4.0 * kUnit * (std::fabs(c) + 1.0);
      if (!(bound < 0.5) || toInput(c + 0.5 - bound) != toInput(c + 0.5 + bound)) return false;
      for (int p = 0; p < 8; ++p) one.c[ch][k][p] = c;
    }
  }
  one.n = 1, one.padded = 8, one.contiguous = true;
  for (int p = 0; p < 8; ++p) one.iw[p] = 1.0f, one.inv[p] = 1.0f, one.at[p] = 0, one.z[p] = 0, one.zq[p] = 0;
  alignas(32) int32_t src[4][kTile];
  ShadeTev(ps, ts, one, nc, src);
  const uint32_t fmt = ps.pixelFmt == GX_PF_RGBA6_Z24 || ps.pixelFmt == GX_PF_RGB565_Z16 ? ps.pixelFmt
                                                                                         : GX_PF_RGB8_Z24;
  const bool alphaBits = ps.alphaUpdate || fmt != GX_PF_RGBA6_Z24;
  const uint32_t mask = (ps.colorUpdate ? 0x00FFFFFFu : 0u) | (alphaBits ? 0xFF000000u : 0u);
  const bool noWrite = !ps.colorUpdate && !ps.alphaUpdate && fmt == GX_PF_RGBA6_Z24;
  const int32_t alpha = ps.dstAlphaEnable ? ps.dstAlpha : src[3][0];
  f->write = !noWrite && (ps.alphaPasses || AlphaTest(ps, src[3][0]));
  f->word = Quantise(fmt, src[0][0], src[1][0], src[2][0], alpha) & mask;
  f->keep = ~mask;
  return true;
}

// Fills a row's run of pixels, all of them or those marked.
inline void FillRow(uint32_t* __restrict row, int count, const int32_t* __restrict pass, const Fill& f) {
  if (pass == nullptr && f.keep == 0) {
    for (int k = 0; k < count; ++k) row[k] = f.word;
  } else if (pass == nullptr) {
    for (int k = 0; k < count; ++k) row[k] = f.word | (row[k] & f.keep);
  } else {
    for (int k = 0; k < count; ++k) row[k] = pass[k] ? f.word | (row[k] & f.keep) : row[k];
  }
}

// A span's 1/w (one in 2D) and its inverse, its first colour channel and its first NC pairs of
// coordinates (still divided by w) from the pixels' weights, in one pass over the pixels; the
// arithmetic of each value is that of a pass of its own.
template <bool Perspective, int NC>
inline void Interpolate(Span& sp, const float* __restrict l0, const float* __restrict l1,
                        const float* __restrict l2, const SVert& a, const SVert& b, const SVert& c, int n) {
  const float wa = a.invw, wb = b.invw, wc = c.invw;
  float ca[4], cb[4], cc[4], ta[2 * NC + 1], tb[2 * NC + 1], tc[2 * NC + 1];
  for (int k = 0; k < 4; ++k) ca[k] = a.c[0][k], cb[k] = b.c[0][k], cc[k] = c.c[0][k];
  for (int k = 0; k < 2 * NC; ++k) ta[k] = a.t[k / 2][k % 2], tb[k] = b.t[k / 2][k % 2], tc[k] = c.t[k / 2][k % 2];
  for (int p = 0; p < n; ++p) {
    const float w0 = l0[p], w1 = l1[p], w2 = l2[p];
    if (Perspective) {
      const float iw = w0 * wa + w1 * wb + w2 * wc;
      sp.iw[p] = iw;
      sp.inv[p] = InvOrZero(iw);
    } else {
      sp.iw[p] = 1.0f, sp.inv[p] = 1.0f;
    }
    for (int k = 0; k < 4; ++k) sp.c[0][k][p] = w0 * ca[k] + w1 * cb[k] + w2 * cc[k];
    for (int k = 0; k < 2 * NC; ++k) sp.t[k / 2][k % 2][p] = w0 * ta[k] + w1 * tb[k] + w2 * tc[k];
  }
}

// Whether a triangle's edge functions are exact at every pixel centre of the EFB: integer terms small
// enough that each product and sum is a multiple of one half below 2^23, which a float holds. Then a
// row's edge function at pixel xs + k is its value at xs plus A k, exactly, as the full sum gives it.
bool ExactEdges(const Edge e[3]) {
  for (int i = 0; i < 3; ++i) {
    const float A = e[i].A, B = e[i].B, C = e[i].C;
    if (!(A == std::trunc(A) && B == std::trunc(B) && C == std::trunc(C))) return false;
    if (!(std::fabs(A) <= 1024.0f && std::fabs(B) <= 1024.0f && std::fabs(C) <= 2097152.0f)) return false;
  }
  static_assert(kEfbWidth < 1024 && kEfbHeight < 1024, "the bounds above hold pixel centres below 1024");
  return true;
}

// A flat triangle's run of a row under a depth test that always passes, in one pass: each pixel's
// depth computed and quantised as DepthRun does (the same operations in the same order; the weight's
// scale and sign taken as one factor, exact since the sign is one or minus one), written into `zrow`,
// and the fill merged into `crow`. With `Exact` edges (see ExactEdges) each edge function steps from
// its value at the run's first pixel.
template <bool Colour, bool Keep, bool Exact>
inline void FlatAlwaysRun(const DepthRow& r, int xs, int count, uint32_t* __restrict zrow,
                          uint32_t* __restrict crow, uint32_t* __restrict held, const Fill& f) {
  const float s = r.inv * r.sgn;
  const float p0 = static_cast<float>(xs) + 0.5f;
  const float b0 = r.A[0] * p0 + r.Bpy[0] + r.C[0];
  const float b1 = r.A[1] * p0 + r.Bpy[1] + r.C[1];
  const float b2 = r.A[2] * p0 + r.Bpy[2] + r.C[2];
  for (int k = 0; k < count; ++k) {
    float w0, w1, w2;
    if (Exact) {
      const float fk = static_cast<float>(k);
      w0 = b0 + r.A[0] * fk, w1 = b1 + r.A[1] * fk, w2 = b2 + r.A[2] * fk;
    } else {
      const float px = static_cast<float>(xs + k) + 0.5f;
      w0 = r.A[0] * px + r.Bpy[0] + r.C[0];
      w1 = r.A[1] * px + r.Bpy[1] + r.C[1];
      w2 = r.A[2] * px + r.Bpy[2] + r.C[2];
    }
    const float z = w0 * s * r.za + w1 * s * r.zb + w2 * s * r.zc;
    float zs = z * 16777215.0f + 0.5f;
    zs = zs < -1.0f ? -1.0f : (zs > 2147483520.0f ? 2147483520.0f : zs);
    const uint32_t zq = static_cast<uint32_t>(static_cast<int32_t>(zs));
    zrow[k] = zq, held[k] = zq;
    if (Colour) crow[k] = Keep ? f.word | (crow[k] & f.keep) : f.word;
  }
}

// The run as the depth update and the fill ask: depth and fill fused, or depth alone; its depths
// also go to `held`, the memo's row.
template <bool Exact>
inline void FlatAlwaysRow(const DepthRow& r, int xs, int count, uint32_t* zrow, uint32_t* crow, uint32_t* held,
                          const Fill& f) {
  if (crow == nullptr) {
    FlatAlwaysRun<false, false, Exact>(r, xs, count, zrow, crow, held, f);
  } else if (f.keep != 0) {
    FlatAlwaysRun<true, true, Exact>(r, xs, count, zrow, crow, held, f);
  } else {
    FlatAlwaysRun<true, false, Exact>(r, xs, count, zrow, crow, held, f);
  }
}

// A flat run's depths are a function of the triangle's depth terms and of the pixel alone, and an
// engine draws the same flat passes over and over (a full-screen quad a few times a frame, frame after
// frame): each tile keeps the depths of the last flat triangles that wrote them, row by row, and a
// triangle with the same terms (bit for bit) copies a row's depths that are held instead of working
// them out again. A tile is drawn by one participant at a time, so its memo needs no lock.
struct DepthKey {
  float A[3], B[3], C[3], inv, sgn, za, zb, zc;
};
struct DepthMemo {
  DepthKey key;
  uint32_t used;  // when last drawn, for the choice of the one replaced; 0 for never
  int16_t xs[kTileH], xe[kTileH];  // the pixels each row holds, [xs, xe), by the row's place in the tile
  alignas(32) uint32_t z[kTileH][kTile];
};
constexpr int kDepthMemos = 2;
struct TileMemo {
  uint32_t clock;
  DepthMemo m[kDepthMemos];
};
TileMemo gDepthMemo[kTilesX * kTilesY];

// The tile's memo for a triangle's depth terms: the one holding them, else the least recently drawn
// one, emptied for them.
DepthMemo* MemoFor(int tile, const DepthKey& key) {
  TileMemo& t = gDepthMemo[tile];
  const uint32_t now = ++t.clock == 0 ? ++t.clock : t.clock;
  DepthMemo* oldest = &t.m[0];
  for (DepthMemo& m : t.m) {
    if (m.used != 0 && std::memcmp(&m.key, &key, sizeof key) == 0) {
      m.used = now;
      return &m;
    }
    if (m.used < oldest->used) oldest = &m;
  }
  oldest->key = key, oldest->used = now;
  for (int r = 0; r < kTileH; ++r) oldest->xs[r] = oldest->xe[r] = 0;
  return oldest;
}

// A run's depths copied from the memo into `zrow`, the fill merged into `crow`.
template <bool Colour, bool Keep>
inline void CopyRun(const uint32_t* __restrict held, int count, uint32_t* __restrict zrow, uint32_t* __restrict crow,
                    const Fill& f) {
  for (int k = 0; k < count; ++k) {
    zrow[k] = held[k];
    if (Colour) crow[k] = Keep ? f.word | (crow[k] & f.keep) : f.word;
  }
}

inline void CopyRow(const uint32_t* held, int count, uint32_t* zrow, uint32_t* crow, const Fill& f) {
  if (crow == nullptr) {
    CopyRun<false, false>(held, count, zrow, crow, f);
  } else if (f.keep != 0) {
    CopyRun<true, true>(held, count, zrow, crow, f);
  } else {
    CopyRun<true, false>(held, count, zrow, crow, f);
  }
}

void DrawTriangleInRect(const Tri& t, int rx0, int ry0, int rx1, int ry1) {
  const PixelState& ps = gStates[t.state];
  const SVert& a = t.v[0];
  const SVert& b = t.v[1];
  const SVert& c = t.v[2];
  const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (area == 0.0f || !std::isfinite(area)) return;
  int x0 = static_cast<int>(std::floor(std::fmin(a.x, std::fmin(b.x, c.x))));
  int x1 = static_cast<int>(std::ceil(std::fmax(a.x, std::fmax(b.x, c.x))));
  int y0 = static_cast<int>(std::floor(std::fmin(a.y, std::fmin(b.y, c.y))));
  int y1 = static_cast<int>(std::ceil(std::fmax(a.y, std::fmax(b.y, c.y))));
  x0 = x0 < rx0 ? rx0 : x0, y0 = y0 < ry0 ? ry0 : y0;
  x1 = x1 > rx1 ? rx1 : x1, y1 = y1 > ry1 ? ry1 : y1;
  x0 = x0 < ps.scissor[0] ? ps.scissor[0] : x0, y0 = y0 < ps.scissor[1] ? ps.scissor[1] : y0;
  x1 = x1 > ps.scissor[2] ? ps.scissor[2] : x1, y1 = y1 > ps.scissor[3] ? ps.scissor[3] : y1;
  if (x0 >= x1 || y0 >= y1) return;
  TriSetup ts;
  SetupTriangle(ps, t, &ts);
  // A coordinate's q is read only where it divides or where a stage takes indirect offsets.
  bool qRows = false;
  for (int s = 0; s < ps.numStages; ++s) qRows |= ts.smp[s].active && ts.smp[s].indirect;
  const float inv = 1.0f / area;
  const float sgn = area > 0 ? 1.0f : -1.0f;
  Edge e[3];
  const SVert* v[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    const SVert& p = *v[(i + 1) % 3];
    const SVert& q = *v[(i + 2) % 3];
    e[i].A = (p.y - q.y) * sgn;
    e[i].B = (q.x - p.x) * sgn;
    e[i].C = (p.x * q.y - p.y * q.x) * sgn;
    e[i].topLeft = e[i].A > 0 || (e[i].A == 0 && e[i].B < 0);
    e[i].invA = e[i].A != 0 ? 1.0f / e[i].A : 0.0f;
  }
  const int nc = ps.numTexGens < kMaxCoords ? ps.numTexGens : kMaxCoords;
  const int nch = ps.numChans < 2 ? ps.numChans : 2;
  const bool ortho = a.invw == 1.0f && b.invw == 1.0f && c.invw == 1.0f;
  const bool earlyZ = ps.zBeforeTex && ps.zCompare;
  Span sp;
  // The gathered pixels' barycentric weights; each row's run is worked out where it joins the span,
  // in groups of eight, hence the eight more.
  alignas(32) float l0[kTile + 8], l1[kTile + 8], l2[kTile + 8];
  // One row's early z marks; words, so that the test loop keeps the vector width of its z values.
  alignas(32) int32_t pass[kTile + 8];
  // An edge inside the whole rectangle at its lowest corner is inside at every pixel of it (the
  // edge function is monotonic along each axis): only the others clip the rows.
  Edge clip[3];
  int nclip = 0;
  for (int i = 0; i < 3; ++i) {
    const int cx = e[i].A >= 0 ? x0 : x1 - 1;
    const float cy = static_cast<float>(e[i].B >= 0 ? y0 : y1 - 1) + 0.5f;
    if (!Inside(e[i], e[i].B * cy, cx)) clip[nclip++] = e[i];
  }
  DepthRow dr;
  for (int i = 0; i < 3; ++i) dr.A[i] = e[i].A, dr.C[i] = e[i].C;
  dr.inv = inv, dr.sgn = sgn, dr.za = a.z, dr.zb = b.z, dr.zc = c.z;
  Fill fill{};
  const bool flat = ortho && FlatFill(ps, ts, v, e, inv, nch, nc, &fill);
  // The shapes interpolated in one pass: one colour channel, and no coordinates or one pair of them.
  const bool oneChannel = nch == 1 && (nc == 0 || (nc == 1 && !qRows && !ps.projective[0]));
  const bool flatAlways = flat && earlyZ && ps.zFunc == GX_ALWAYS;
  const bool exact = flatAlways && ExactEdges(e);
  DepthMemo* memo = nullptr;
  if (flatAlways && ps.zUpdate) {
    DepthKey key;
    for (int i = 0; i < 3; ++i) key.A[i] = e[i].A, key.B[i] = e[i].B, key.C[i] = e[i].C;
    key.inv = inv, key.sgn = sgn, key.za = a.z, key.zb = b.z, key.zc = c.z;
    memo = MemoFor((ry0 / kTileH) * kTilesX + rx0 / kTile, key);
  }
  // The pixels gathered so far, and whether they are one whole run of one row.
  int m = 0, rows = 0;
  bool wholeRun = false;
  auto shade = [&]() {
    const int n = (m + 7) & ~7;
    for (int p = m; p < n; ++p) {
      l0[p] = l0[m - 1], l1[p] = l1[m - 1], l2[p] = l2[m - 1];
      sp.at[p] = sp.at[m - 1], sp.z[p] = sp.z[m - 1], sp.zq[p] = sp.zq[m - 1];
    }
    sp.n = m, sp.padded = n;
    sp.contiguous = rows == 1 && wholeRun;
    if (oneChannel) {
      if (ortho) {
        nc == 0 ? Interpolate<false, 0>(sp, l0, l1, l2, a, b, c, n) : Interpolate<false, 1>(sp, l0, l1, l2, a, b, c, n);
      } else {
        nc == 0 ? Interpolate<true, 0>(sp, l0, l1, l2, a, b, c, n) : Interpolate<true, 1>(sp, l0, l1, l2, a, b, c, n);
      }
    } else {
      if (ortho) {
        for (int p = 0; p < n; ++p) sp.iw[p] = 1.0f, sp.inv[p] = 1.0f;
      } else {
        for (int p = 0; p < n; ++p) {
          const float iw = l0[p] * a.invw + l1[p] * b.invw + l2[p] * c.invw;
          sp.iw[p] = iw;
          sp.inv[p] = InvOrZero(iw);
        }
      }
      for (int ch = 0; ch < nch; ++ch) {
        for (int k = 0; k < 4; ++k) {
          const float ca = a.c[ch][k], cb = b.c[ch][k], cc = c.c[ch][k];
          float* out = sp.c[ch][k];
          for (int p = 0; p < n; ++p) out[p] = l0[p] * ca + l1[p] * cb + l2[p] * cc;
        }
      }
      for (int tc = 0; tc < nc; ++tc) {
        for (int k = 0; k < (qRows || ps.projective[tc] ? 3 : 2); ++k) {
          const float ta = a.t[tc][k], tb = b.t[tc][k], tcv = c.t[tc][k];
          float* out = sp.t[tc][k];
          for (int p = 0; p < n; ++p) out[p] = l0[p] * ta + l1[p] * tb + l2[p] * tcv;
        }
      }
    }
    // One call: the shading is inlined where it is called.
    ShadeSpan(ps, ts, sp, nc);
    m = 0, rows = 0;
  };
  for (int y = y0; y < y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    int xs = x0, xe = x1;
    for (int i = 0; i < nclip; ++i) ClipRow(clip[i], clip[i].B * py, &xs, &xe);
    const int count = xe - xs;
    if (count <= 0) continue;
    for (int i = 0; i < 3; ++i) dr.Bpy[i] = e[i].B * py;
    if (flatAlways) {
      const size_t at = static_cast<size_t>(y) * kEfbWidth + xs;
      uint32_t* const crow = fill.write ? gEfbColor + at : nullptr;
      if (memo == nullptr) {
        if (crow != nullptr) FillRow(crow, count, nullptr, fill);
        continue;
      }
      uint32_t* const zrow = gEfbDepth + at;
      const int r = y - ry0;
      uint32_t* const held = memo->z[r] + (xs - rx0);
      if (memo->xs[r] <= xs - rx0 && xe - rx0 <= memo->xe[r]) {
        CopyRow(held, count, zrow, crow, fill);
      } else {
        exact ? FlatAlwaysRow<true>(dr, xs, count, zrow, crow, held, fill)
              : FlatAlwaysRow<false>(dr, xs, count, zrow, crow, held, fill);
        memo->xs[r] = static_cast<int16_t>(xs - rx0), memo->xe[r] = static_cast<int16_t>(xe - rx0);
      }
      continue;
    }
    // The run is worked out where it joins the span: a span without room for all of it is shaded
    // first (how pixels are gathered does not change what they get).
    if (!flat && m + count > kTile) shade();
    const RunOut out = {l0 + m, l1 + m, l2 + m, sp.z + m, sp.zq + m};
    int n;
    bool whole;
    if (earlyZ) {
      n = DepthRunAs(ps.zFunc, dr, xs, count, gEfbDepth + static_cast<size_t>(y) * kEfbWidth + xs, ps.zUpdate,
                     xs + ((count + 7) & ~7) <= rx1, out, pass);
      if (n == 0) continue;
      whole = n == count;
    } else if (flat) {
      n = count, whole = true;
    } else {
      n = DepthRun<GX_ALWAYS, false>(dr, xs, count, nullptr, false, false, out, nullptr);
      whole = true;
    }
    if (flat) {
      if (fill.write) FillRow(gEfbColor + static_cast<size_t>(y) * kEfbWidth + xs, count, whole ? nullptr : pass, fill);
      continue;
    }
    const int at = y * kEfbWidth + xs;
    if (whole) {
      for (int p = 0; p < n; ++p) sp.at[m + p] = at + p;
    } else {
      // The survivors close up in place, each over the pixels that failed before it.
      int p = m;
      for (int k = 0; k < count; ++k) {
        const int from = m + k;
        l0[p] = l0[from], l1[p] = l1[from], l2[p] = l2[from];
        sp.z[p] = sp.z[from], sp.zq[p] = sp.zq[from], sp.at[p] = at + k;
        p += pass[k];
      }
    }
    m += n, ++rows;
    wholeRun = whole;
  }
  if (m > 0) shade();
}

// Drawn with the host's widest vectors where it has them; the arithmetic is the same on every path.
__attribute__((flatten, target_clones("avx2", "default"))) void DrawTile(int tile) {
  const int tx = tile % kTilesX, ty = tile / kTilesX;
  const int x0 = tx * kTile, y0 = ty * kTileH;
  const int x1 = x0 + kTile > kEfbWidth ? kEfbWidth : x0 + kTile;
  const int y1 = y0 + kTileH > kEfbHeight ? kEfbHeight : y0 + kTileH;
  const HostVec<uint32_t>& bin = gBins[tile];
  for (uint32_t i = 0; i < bin.size; ++i) DrawTriangleInRect(gTris[bin[i]], x0, y0, x1, y1);
}

}  // namespace

int BandOfRow(int row, int firstRow, int lastRow, int bands) {
  const int t = row / kTileH, t0 = firstRow / kTileH, t1 = lastRow / kTileH;
  if (bands <= 1 || t1 <= t0) return 0;
  const int b = (t < t0 ? 0 : t - t0) * bands / (t1 - t0 + 1);
  return b < bands ? b : bands - 1;
}

uint32_t* EfbColor() { return gEfbColor; }
uint32_t* EfbDepth() { return gEfbDepth; }

void ResetRasterCaches() {
  DropRaster();
  FreeDecoded();
}

void DropRaster() {
  gTris.Clear();
  gStates.Clear();
  gPixelDirty = true;
}

void SubmitTriangle(const SVert& a, const SVert& b, const SVert& c) {
  // A vertex that is not a number (damaged data, a degenerate projection) draws nothing, nor does a
  // triangle without area.
  for (const SVert* v : {&a, &b, &c}) {
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z) || !std::isfinite(v->invw))
      return;
  }
  const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (area == 0.0f || !std::isfinite(area)) return;
  // The queue is drawn early when it grows long, so that no stream of primitives holds unbounded memory.
  if (gTris.size >= kMaxQueuedTriangles) FlushRaster();
  if (gPixelDirty.load(std::memory_order_relaxed) || gStates.size == 0) {
    gPixelDirty = false;
    PixelState ps;
    ps.numStages = g.numStages, ps.numChans = g.numChans, ps.numIndStages = g.numIndStages;
    ps.numTexGens = g.numTexGens;
    std::memcpy(ps.stage, g.stage, sizeof ps.stage);
    std::memcpy(ps.indOrder, g.indOrder, sizeof ps.indOrder);
    std::memcpy(ps.indMtx, g.indMtx, sizeof ps.indMtx);
    std::memcpy(ps.tevReg, g.tevReg, sizeof ps.tevReg);
    std::memcpy(ps.kColor, g.kColor, sizeof ps.kColor);
    std::memcpy(ps.swap, g.swap, sizeof ps.swap);
    std::memcpy(ps.maps, g.maps, sizeof ps.maps);
    std::memcpy(ps.mapLoaded, g.mapLoaded, sizeof ps.mapLoaded);
    for (int& d : ps.decoded) d = -1;
    ps.alphaComp0 = g.alphaComp0, ps.alphaOp = g.alphaOp, ps.alphaComp1 = g.alphaComp1;
    ps.alphaRef0 = g.alphaRef0, ps.alphaRef1 = g.alphaRef1;
    ps.zCompare = g.zCompare, ps.zUpdate = g.zUpdate, ps.zBeforeTex = g.zBeforeTex, ps.zFunc = g.zFunc;
    ps.blendMode = g.blendMode, ps.blendSrc = g.blendSrc, ps.blendDst = g.blendDst, ps.logicOp = g.logicOp;
    ps.colorUpdate = g.colorUpdate, ps.alphaUpdate = g.alphaUpdate;
    ps.dstAlphaEnable = g.dstAlphaEnable, ps.dstAlpha = g.dstAlpha;
    ps.pixelFmt = g.pixelFmt;
    ps.fogType = g.fogType, ps.fogStart = g.fogStart, ps.fogEnd = g.fogEnd, ps.fogNear = g.fogNear;
    ps.fogFar = g.fogFar, ps.fogColor = g.fogColor;
    const int64_t sx0 = g.scissor[0], sy0 = g.scissor[1];
    const int64_t sx1 = sx0 + g.scissor[2], sy1 = sy0 + g.scissor[3];
    ps.scissor[0] = static_cast<int32_t>(sx0 > kEfbWidth ? kEfbWidth : sx0);
    ps.scissor[1] = static_cast<int32_t>(sy0 > kEfbHeight ? kEfbHeight : sy0);
    ps.scissor[2] = static_cast<int32_t>(sx1 > kEfbWidth ? kEfbWidth : sx1);
    ps.scissor[3] = static_cast<int32_t>(sy1 > kEfbHeight ? kEfbHeight : sy1);
    ps.perspective = g.projType == GX_PERSPECTIVE;
    for (int i = 0; i < kMaxCoords; ++i) {
      const TexGen& tg = g.texGen[i];
      // Only a 3 x 4 generation (or one normalised or post-transformed) gives a q other than one.
      ps.projective[i] = tg.type == GX_TG_MTX3x4 || tg.normalize || tg.postMtx != GX_PTIDENTITY;
    }
    {
      const bool a0 = ps.alphaComp0 == GX_ALWAYS, a1 = ps.alphaComp1 == GX_ALWAYS;
      ps.alphaPasses = (ps.alphaOp == GX_AOP_AND && a0 && a1) || (ps.alphaOp == GX_AOP_OR && (a0 || a1));
    }
    ps.rowsRead = 0;
    for (int st = 0; st < kMaxStages; ++st) {
      for (int i = 0; i < 3; ++i) ps.kc[st][i] = Konst(ps, ps.stage[st].kcsel, i);
      ps.ka[st] = Konst(ps, ps.stage[st].kasel, 3);
      if (st >= ps.numStages) continue;
      const TevStage& ts = ps.stage[st];
      for (const uint32_t arg : {ts.ca, ts.cb, ts.cc, ts.cd}) {
        const uint32_t base = kColourArg[arg];
        ps.rowsRead |= kColourBroadcast[arg] ? 1ull << base : 7ull << base;
      }
      for (const uint32_t arg : {ts.aa, ts.ab, ts.ac, ts.ad}) ps.rowsRead |= 1ull << kAlphaArg[arg];
    }
    // The registers are always there: the last stage's output and later stages' inputs.
    ps.rowsRead |= 0xFFFFull;
    gStates.Push(ps);
  }
  Tri& t = gTris.Push(Tri{});
  t.v[0] = a, t.v[1] = b, t.v[2] = c;
  t.state = gStates.size - 1;
}

namespace {

// What follows every flush: the cache of decoded textures trimmed, the queue emptied.
void FinishFlush() {
  TrimDecoded();
  gTris.Clear();
  gStates.Clear();
  gPixelDirty = true;
}

}  // namespace

void FlushRaster() {
  if (gTris.size == 0) return;
  ++gFlushSerial;
  // Decode every texture the queued states read.
  for (uint32_t i = 0; i < gStates.size; ++i) {
    PixelState& ps = gStates[i];
    auto use = [&](uint32_t map) {
      if (map < kMaxMaps && ps.mapLoaded[map] && ps.decoded[map] < 0)
        ps.decoded[map] = DecodeFor(ps.maps[map]);
    };
    for (int s = 0; s < ps.numStages; ++s) use(ps.stage[s].map);
    for (int s = 0; s < ps.numIndStages; ++s) use(ps.indOrder[s].map);
  }
  // Bin the triangles by tile.
  for (auto& bin : gBins) bin.Clear();
  for (uint32_t i = 0; i < gTris.size; ++i) {
    const Tri& t = gTris[i];
    const PixelState& ps = gStates[t.state];
    float fx0 = std::fmin(t.v[0].x, std::fmin(t.v[1].x, t.v[2].x));
    float fx1 = std::fmax(t.v[0].x, std::fmax(t.v[1].x, t.v[2].x));
    float fy0 = std::fmin(t.v[0].y, std::fmin(t.v[1].y, t.v[2].y));
    float fy1 = std::fmax(t.v[0].y, std::fmax(t.v[1].y, t.v[2].y));
    if (!(fx1 >= ps.scissor[0] && fx0 <= ps.scissor[2] && fy1 >= ps.scissor[1] && fy0 <= ps.scissor[3]))
      continue;
    const int x0 = static_cast<int>(std::fmax(fx0, static_cast<float>(ps.scissor[0]))) / kTile;
    const int x1 = static_cast<int>(std::fmin(fx1, static_cast<float>(ps.scissor[2] - 1))) / kTile;
    const int y0 = static_cast<int>(std::fmax(fy0, static_cast<float>(ps.scissor[1]))) / kTileH;
    const int y1 = static_cast<int>(std::fmin(fy1, static_cast<float>(ps.scissor[3] - 1))) / kTileH;
    for (int ty = y0; ty <= y1 && ty < kTilesY; ++ty)
      for (int tx = x0; tx <= x1 && tx < kTilesX; ++tx) gBins[ty * kTilesX + tx].Push(i);
  }
  static int tiles[kTilesX * kTilesY];
  static int order[kTilesX * kTilesY];
  int count = 0;
  for (int i = 0; i < kTilesX * kTilesY; ++i)
    if (gBins[i].size != 0) order[count++] = i;
  if (count == 0) {
    FinishFlush();
    return;
  }
  // Each participant draws a band of tile rows, the same from flush to flush (see ParallelFor), and
  // within it the busiest tiles first, so that no long tile is left to start last while the others
  // idle. Tiles are independent: the order changes no pixel.
  const int bands = ParallelBands() < kMaxWorkers ? ParallelBands() : kMaxWorkers;
  const int firstRow = order[0] / kTilesX * kTileH, lastRow = order[count - 1] / kTilesX * kTileH;
  int bandStart[kMaxWorkers + 1] = {};
  for (int i = 0; i < count; ++i)
    ++bandStart[BandOfRow(order[i] / kTilesX * kTileH, firstRow, lastRow, bands) + 1];
  for (int k = 0; k < bands; ++k) bandStart[k + 1] += bandStart[k];
  {
    int next[kMaxWorkers];
    for (int k = 0; k < bands; ++k) next[k] = bandStart[k];
    for (int i = 0; i < count; ++i)
      tiles[next[BandOfRow(order[i] / kTilesX * kTileH, firstRow, lastRow, bands)]++] = order[i];
  }
  for (int k = 0; k < bands; ++k) {
    std::sort(tiles + bandStart[k], tiles + bandStart[k + 1], [](int x, int y) {
      return gBins[x].size != gBins[y].size ? gBins[x].size > gBins[y].size : x < y;
    });
  }
  gDrawFlushes.fetch_add(1, std::memory_order_relaxed);
  ParallelForBands(
      count, [](void* ctx, int i) { DrawTile(static_cast<const int*>(ctx)[i]); }, tiles, bandStart);
  FinishFlush();
}

}  // namespace gxhost

using namespace gxhost;

uint32_t GXHostPendingTriangles() {
  Guard lock(Lock());
  return gTris.size;
}

void GXHostReadEfb(uint32_t* out, uint32_t width, uint32_t height) {
  Guard lock(Lock());
  FlushRaster();
  for (uint32_t y = 0; y < height && y < kEfbHeight; ++y)
    for (uint32_t x = 0; x < width && x < kEfbWidth; ++x) out[y * width + x] = gEfbColor[y * kEfbWidth + x];
}

void GXHostReadEfbDepth(uint32_t* out, uint32_t width, uint32_t height) {
  Guard lock(Lock());
  FlushRaster();
  for (uint32_t y = 0; y < height && y < kEfbHeight; ++y)
    for (uint32_t x = 0; x < width && x < kEfbWidth; ++x) out[y * width + x] = gEfbDepth[y * kEfbWidth + x];
}

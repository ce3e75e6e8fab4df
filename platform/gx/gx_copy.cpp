// Copies out of the EFB: the display copy to a YUYV external frame buffer (vertical filter, y scale,
// gamma) and the texture copy in any texture or copy format (with the half-size box filter), each
// optionally clearing its source; and the pixel peeks and pokes.
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "platform/gx/gx_state.h"

using namespace gxhost;

namespace {

struct Px {
  int32_t r, g, b, a;
  uint32_t z;
};

Px ReadPx(int x, int y) {
  x = x < 0 ? 0 : (x >= kEfbWidth ? kEfbWidth - 1 : x);
  y = y < 0 ? 0 : (y >= kEfbHeight ? kEfbHeight - 1 : y);
  const uint32_t c = EfbColor()[y * kEfbWidth + x];
  return {static_cast<int32_t>((c >> 16) & 255), static_cast<int32_t>((c >> 8) & 255),
          static_cast<int32_t>(c & 255), static_cast<int32_t>(c >> 24), EfbDepth()[y * kEfbWidth + x]};
}

// Fills a rectangle of the EFB with the copy-clear colour and z, as far as the update masks allow.
// Rows of the EFB per job when a copy or clear is shared among the host workers.
constexpr int kRowsPerJob = 16;

struct ClearJob {
  int x0, y0, x1, y1;
  uint32_t keep, value, z;
  bool zUpdate;
};

// Asks for the cache lines of a clear's row ahead of its stores, owned for writing where the host can.
inline void PrefetchClear(const ClearJob& c, int y) {
#if defined(__x86_64__)
  static const bool owned = [] {
    unsigned a = 0, b = 0, cx = 0, d = 0;
    return __get_cpuid(0x80000001u, &a, &b, &cx, &d) != 0 && (cx & (1u << 8)) != 0;
  }();
  if (!owned) return;
  const size_t at = static_cast<size_t>(y) * kEfbWidth;
  for (uint32_t* base : {EfbColor() + at, EfbDepth() + at}) {
    if (base == EfbDepth() + at ? !c.zUpdate : c.keep == 0xFFFFFFFFu) continue;
    const char* p = reinterpret_cast<const char*>(base + c.x0);
    const char* e = reinterpret_cast<const char*>(base + c.x1);
    for (; p < e; p += 64) __asm__ volatile("prefetchw %0" : : "m"(*p));
  }
#else
  (void)c, (void)y;
#endif
}

inline __attribute__((always_inline)) void ClearRow(const ClearJob& c, int y) {
  // Locals, so that the stores into the EFB cannot be taken to change them.
  const int x0 = c.x0, x1 = c.x1;
  const uint32_t keep = c.keep, value = c.value, z = c.z;
  uint32_t* colour = EfbColor() + static_cast<size_t>(y) * kEfbWidth;
  uint32_t* depth = EfbDepth() + static_cast<size_t>(y) * kEfbWidth;
  if (keep == 0) {
    for (int x = x0; x < x1; ++x) colour[x] = value;
  } else if (keep != 0xFFFFFFFFu) {
    for (int x = x0; x < x1; ++x) colour[x] = (colour[x] & keep) | value;
  }
  if (c.zUpdate)
    for (int x = x0; x < x1; ++x) depth[x] = z;
}

__attribute__((target_clones("avx2", "default"))) void ClearRows(void* ctx, int job) {
  const ClearJob& c = *static_cast<const ClearJob*>(ctx);
  const int yEnd = c.y0 + (job + 1) * kRowsPerJob < c.y1 ? c.y0 + (job + 1) * kRowsPerJob : c.y1;
  for (int y = c.y0 + job * kRowsPerJob; y < yEnd; ++y) ClearRow(c, y);
}

// The clear of a rectangle as the current state asks it; false when the rectangle is empty.
bool MakeClear(int x0, int y0, int w, int h, ClearJob* job) {
  const GXColor c = g.clearColor;
  const uint32_t rgb = (static_cast<uint32_t>(c.r) << 16) | (c.g << 8) | c.b;
  const uint32_t a = g.pixelFmt == GX_PF_RGBA6_Z24 ? static_cast<uint32_t>(c.a) << 24 : 0xFF000000u;
  const uint32_t keep = (g.colorUpdate ? 0u : 0x00FFFFFFu) | (g.alphaUpdate ? 0u : 0xFF000000u);
  job->x0 = x0, job->y0 = y0;
  job->x1 = x0 + w < kEfbWidth ? x0 + w : kEfbWidth;
  job->y1 = y0 + h < kEfbHeight ? y0 + h : kEfbHeight;
  job->keep = keep, job->value = (rgb | a) & ~keep, job->z = g.clearZ, job->zUpdate = g.zUpdate;
  return job->x0 < job->x1 && job->y0 < job->y1;
}

// A clear made by MakeClear, on the drawing side.
void RunClear(const ClearJob& made) {
  ClearJob job = made;
  ParallelForRows((job.y1 - job.y0 + kRowsPerJob - 1) / kRowsPerJob, ClearRows, &job, job.y0, kRowsPerJob);
}

inline uint8_t Clamp8(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline uint8_t Luma(const Px& p) { return Clamp8(((66 * p.r + 129 * p.g + 25 * p.b + 128) >> 8) + 16); }

// Writes one texel of a copy into its tile, at index i of the tile's texels.
void EncodeInTile(uint8_t* tile, uint32_t i, uint32_t fmt, const Px& p) {
  auto nib = [&](uint8_t v4) {
    uint8_t& b = tile[i / 2];
    b = (i & 1) ? static_cast<uint8_t>((b & 0xF0) | v4) : static_cast<uint8_t>((b & 0x0F) | (v4 << 4));
  };
  auto pair = [&](uint8_t first, uint8_t second) { tile[2 * i] = first, tile[2 * i + 1] = second; };
  const uint8_t r = Clamp8(p.r), gg = Clamp8(p.g), b = Clamp8(p.b), a = Clamp8(p.a);
  switch (fmt) {
    case GX_TF_I4:
      nib(Luma(p) >> 4);
      break;
    case GX_CTF_R4:
      nib(r >> 4);
      break;
    case GX_CTF_Z4:
      nib(static_cast<uint8_t>(p.z >> 20));
      break;
    case GX_TF_I8:
      tile[i] = Luma(p);
      break;
    case GX_TF_IA4:
      tile[i] = static_cast<uint8_t>((a & 0xF0) | (Luma(p) >> 4));
      break;
    case GX_CTF_RA4:
      tile[i] = static_cast<uint8_t>((a & 0xF0) | (r >> 4));
      break;
    case GX_CTF_A8:
      tile[i] = a;
      break;
    case GX_CTF_R8:
      tile[i] = r;
      break;
    case GX_CTF_G8:
      tile[i] = gg;
      break;
    case GX_CTF_B8:
      tile[i] = b;
      break;
    case GX_TF_Z8:
    case GX_CTF_Z8M:
      tile[i] = static_cast<uint8_t>(fmt == GX_TF_Z8 ? p.z >> 16 : p.z >> 8);
      break;
    case GX_CTF_Z8L:
      tile[i] = static_cast<uint8_t>(p.z);
      break;
    case GX_TF_IA8:
      pair(a, Luma(p));
      break;
    case GX_CTF_RA8:
      pair(a, r);
      break;
    case GX_CTF_RG8:
      pair(gg, r);
      break;
    case GX_CTF_GB8:
      pair(b, gg);
      break;
    case GX_TF_Z16:
      pair(static_cast<uint8_t>(p.z >> 16), static_cast<uint8_t>(p.z >> 8));
      break;
    case GX_CTF_Z16L:
      pair(static_cast<uint8_t>(p.z >> 8), static_cast<uint8_t>(p.z));
      break;
    case GX_TF_RGB565: {
      const uint16_t v = static_cast<uint16_t>(((r >> 3) << 11) | ((gg >> 2) << 5) | (b >> 3));
      pair(static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
      break;
    }
    case GX_TF_RGB5A3: {
      uint16_t v;
      if (a >= 224) {
        v = static_cast<uint16_t>(0x8000 | ((r >> 3) << 10) | ((gg >> 3) << 5) | (b >> 3));
      } else {
        v = static_cast<uint16_t>(((a >> 5) << 12) | ((r >> 4) << 8) | ((gg >> 4) << 4) | (b >> 4));
      }
      pair(static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
      break;
    }
    case GX_TF_Z24X8:
      tile[2 * i] = 0xFF, tile[2 * i + 1] = static_cast<uint8_t>(p.z >> 16);
      tile[32 + 2 * i] = static_cast<uint8_t>(p.z >> 8), tile[32 + 2 * i + 1] = static_cast<uint8_t>(p.z);
      break;
    default:  // RGBA8
      tile[2 * i] = a, tile[2 * i + 1] = r;
      tile[32 + 2 * i] = gg, tile[32 + 2 * i + 1] = b;
      break;
  }
}

// The intensity of n EFB pixels. The colours are bytes, so the sum fits 16 bits and needs no clamp.
__attribute__((target_clones("avx2", "default"))) void LumaRow(const uint32_t* src, uint32_t n,
                                                               uint8_t* out) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t c = src[i];
    out[i] = static_cast<uint8_t>(
        ((66 * ((c >> 16) & 255) + 129 * ((c >> 8) & 255) + 25 * (c & 255) + 128) >> 8) + 16);
  }
}

// One EFB row of a full-size texture copy into its row of tiles: the tile geometry is worked out once
// for the row, not for every texel, and the 4-bit intensity format (the shadow textures') is packed two
// texels to a byte straight from the row.
void CopyRow(uint8_t* dest, uint32_t fmt, uint32_t w, uint32_t tw, uint32_t th, uint32_t tb, int sx, int ey,
             uint32_t y) {
  const uint32_t tilesX = (w + tw - 1) / tw;
  uint8_t* tiles = dest + static_cast<size_t>(y / th) * tilesX * tb;
  const uint32_t rowIndex = (y % th) * tw;
  const int cy = ey < 0 ? 0 : (ey >= kEfbHeight ? kEfbHeight - 1 : ey);
  const uint32_t* colour = EfbColor() + cy * kEfbWidth;
  const uint32_t* depth = EfbDepth() + cy * kEfbWidth;
  auto px = [&](uint32_t x) {
    int ex = sx + static_cast<int>(x);
    ex = ex < 0 ? 0 : (ex >= kEfbWidth ? kEfbWidth - 1 : ex);
    const uint32_t c = colour[ex];
    return Px{static_cast<int32_t>((c >> 16) & 255), static_cast<int32_t>((c >> 8) & 255),
              static_cast<int32_t>(c & 255), static_cast<int32_t>(c >> 24), depth[ex]};
  };
  uint32_t x = 0;
  if (fmt == GX_TF_I4 && tw == 8 && sx >= 0 && static_cast<uint64_t>(sx) + w <= kEfbWidth) {
    // A row inside the EFB: its lumas in one pass, then each tile's four bytes of the row.
    uint8_t luma[kEfbWidth];
    const uint32_t whole = w / 8 * 8;
    LumaRow(colour + sx, whole, luma);
    uint8_t* at = tiles + rowIndex / 2;
    for (; x < whole; x += 8, at += tb)
      for (uint32_t k = 0; k < 4; ++k)
        at[k] = static_cast<uint8_t>((luma[x + 2 * k] & 0xF0) | (luma[x + 2 * k + 1] >> 4));
  }
  if (fmt == GX_TF_I4 && tw % 2 == 0) {
    for (; x + 1 < w; x += 2) {
      const uint32_t i = rowIndex + x % tw;
      tiles[(x / tw) * tb + i / 2] = static_cast<uint8_t>((Luma(px(x)) & 0xF0) | (Luma(px(x + 1)) >> 4));
    }
  }
  for (; x < w; ++x) EncodeInTile(tiles + (x / tw) * tb, rowIndex + x % tw, fmt, px(x));
}

float GammaOf(uint32_t gamma) { return gamma == GX_GM_1_7 ? 1.7f : (gamma == GX_GM_2_2 ? 2.2f : 1.0f); }

// A share of the display copy: destination lines [part * kRowsPerJob, ...).
struct DispJob {
  int sx, sy, sh;
  uint32_t lines, stride;
  int width, above, centre, below;
  uint32_t copyClamp;
  bool identity, plain, vector;
  uint8_t* out;
  // The copy's clear, done in the same pass (null when apart): the plain copy clears each row once it
  // is read; the filtered one, whose lines read the rows above and below too, clears the rows only its
  // own lines read once they are done, and a row that neighbouring shares read too is cleared by the
  // last of them to finish, counted down in `left` (by line).
  const ClearJob* clear;
  std::atomic<int32_t>* left;
  uint8_t lut[256];
};

inline uint8_t Luma3(int32_t r, int32_t g8, int32_t b) {
  return Clamp8(((66 * r + 129 * g8 + 25 * b + 128) >> 8) + 16);
}

// A line of the plain copy (no filter, no gamma) whose pixel pairs lie inside the EFB row: each pair
// is one word of the YUYV line, Y0 U Y1 V.
inline __attribute__((always_inline)) void PlainPairs(const uint32_t* src, int pairs, uint8_t* line) {
  constexpr int kChunk = 64;
  for (int base = 0; base < pairs; base += kChunk) {
    const int n = pairs - base < kChunk ? pairs - base : kChunk;
    const uint32_t* s = src + 2 * base;
    alignas(32) uint32_t words[kChunk];
    for (int i = 0; i < n; ++i) {
      const uint32_t c0 = s[2 * i], c1 = s[2 * i + 1];
      const int32_t r0 = static_cast<int32_t>((c0 >> 16) & 255), g0 = static_cast<int32_t>((c0 >> 8) & 255),
                    b0 = static_cast<int32_t>(c0 & 255);
      const int32_t r1 = static_cast<int32_t>((c1 >> 16) & 255), g1 = static_cast<int32_t>((c1 >> 8) & 255),
                    b1 = static_cast<int32_t>(c1 & 255);
      const int32_t r = (r0 + r1) >> 1, gg = (g0 + g1) >> 1, b = (b0 + b1) >> 1;
      const uint32_t y0 = Luma3(r0, g0, b0), y1 = Luma3(r1, g1, b1);
      const uint32_t u = Clamp8(((-38 * r - 74 * gg + 112 * b + 128) >> 8) + 128);
      const uint32_t v = Clamp8(((112 * r - 94 * gg - 18 * b + 128) >> 8) + 128);
      words[i] = y0 | (u << 8) | (y1 << 16) | (v << 24);
    }
    // The words in memory order: Y0 U Y1 V.
    for (int i = 0; i < n; ++i) {
      uint8_t* o = line + 4 * (base + i);
      o[0] = static_cast<uint8_t>(words[i]), o[1] = static_cast<uint8_t>(words[i] >> 8);
      o[2] = static_cast<uint8_t>(words[i] >> 16), o[3] = static_cast<uint8_t>(words[i] >> 24);
    }
  }
}

// The same pixel pairs through the vertical filter over the rows above, at and below (or the centre
// row alone) and the gamma table (none when it is the identity): the colours, so made, go the plain
// way a chunk at a time. The arithmetic is the general path's.
template <bool kFilter>
inline __attribute__((always_inline)) void LinePairs(const uint32_t* up, const uint32_t* centreRow,
                                                     const uint32_t* down, int pairs, int32_t above,
                                                     int32_t centre, int32_t below, const uint8_t* lut,
                                                     uint8_t* line) {
  constexpr int kChunk = 64;
  alignas(32) uint32_t rgb[2 * kChunk];
  for (int base = 0; base < pairs; base += kChunk) {
    const int n = pairs - base < kChunk ? pairs - base : kChunk;
    const int m = 2 * n;
    const uint32_t* c = centreRow + 2 * base;
    if constexpr (kFilter) {
      const uint32_t* u = up + 2 * base;
      const uint32_t* d = down + 2 * base;
      for (int i = 0; i < m; ++i) {
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          const int32_t v = (static_cast<int32_t>((u[i] >> shift) & 255) * above +
                             static_cast<int32_t>((c[i] >> shift) & 255) * centre +
                             static_cast<int32_t>((d[i] >> shift) & 255) * below + 32) >>
                            6;
          out |= static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)) << shift;
        }
        rgb[i] = out;
      }
    } else {
      for (int i = 0; i < m; ++i) rgb[i] = c[i];
    }
    if (lut != nullptr) {
      for (int i = 0; i < m; ++i) {
        const uint32_t v = rgb[i];
        rgb[i] = static_cast<uint32_t>(lut[(v >> 16) & 255]) << 16 |
                 static_cast<uint32_t>(lut[(v >> 8) & 255]) << 8 | lut[v & 255];
      }
    }
    PlainPairs(rgb, n, line + 4 * base);
  }
}

// The copy in vectors of eight pixels for the identity gamma and filters whose weights add up to 256
// at most, where every sum fits 16 bits. A pixel 0xAARRGGBB splits into its blue/red and green/alpha
// fields of 16 bits, which the filter and the conversion take as they lie; the arithmetic and its
// floors are the scalar path's, so the bits are the same.
// The helpers are always inlined into the cloned copy, so no 32-byte vector crosses a call (the
// compiler warns of the ABI at the end of the file, hence no pop).
#pragma GCC diagnostic ignored "-Wpsabi"
typedef uint32_t U32x8 __attribute__((vector_size(32)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the vector copy stores YUYV as 16-bit words");

struct Fields {
  U16x16 br, ga;
};

inline __attribute__((always_inline)) Fields SplitAt(const uint32_t* p) {
  U32x8 w;
  std::memcpy(&w, p, sizeof w);
  return {reinterpret_cast<U16x16>(w & 0x00FF00FFu), reinterpret_cast<U16x16>((w >> 8) & 0x00FF00FFu)};
}

// The vertical filter of one field over the rows above, at and below; a symmetric one (as the render
// modes' are) adds the outer rows first.
template <bool kClamp, bool kSymmetric>
inline __attribute__((always_inline)) U16x16 Tap3(U16x16 u, U16x16 c, U16x16 d, uint16_t above,
                                                  uint16_t centre, uint16_t below) {
  U16x16 v;
  if constexpr (kSymmetric) {
    v = ((u + d) * above + c * centre + 32) >> 6;
  } else {
    v = (u * above + c * centre + d * below + 32) >> 6;
  }
  if constexpr (kClamp) v = v > 255 ? U16x16{} + 255 : v;
  return v;
}

// Eight filtered pixels to four YUYV pairs: lane i holds Y | C << 8 for pixel i, C being U for an even
// pixel and V for an odd one, both from the pair's mean colour. Each field product sums its two 16-bit
// halves in the low half of the lane, where the sum is exact modulo 2^16; luma's offset of 16 goes in
// before its shift, and chroma's of 128 as 2^15 so that its arithmetic shift is a logical one.
inline __attribute__((always_inline)) U32x8 Yuyv(U16x16 br, U16x16 ga) {
  constexpr uint16_t m38 = static_cast<uint16_t>(-38), m74 = static_cast<uint16_t>(-74),
                     m94 = static_cast<uint16_t>(-94), m18 = static_cast<uint16_t>(-18);
  const U16x16 lumaBr = {25, 66, 25, 66, 25, 66, 25, 66, 25, 66, 25, 66, 25, 66, 25, 66};
  const U16x16 lumaGa = {129, 0, 129, 0, 129, 0, 129, 0, 129, 0, 129, 0, 129, 0, 129, 0};
  const U16x16 chromaBr = {112, m38, m18, 112, 112, m38, m18, 112, 112, m38, m18, 112, 112, m38, m18, 112};
  const U16x16 chromaGa = {m74, 0, m94, 0, m74, 0, m94, 0, m74, 0, m94, 0, m74, 0, m94, 0};
  const U32x8 ls = reinterpret_cast<U32x8>(br * lumaBr + ga * lumaGa);
  const U32x8 luma = ((ls + (ls >> 16) + 128 + (16 << 8)) >> 8) & 255;
  // Each pixel pair's 32-bit word swapped with its neighbour's (both compilers know this builtin).
  const U32x8 brWords = reinterpret_cast<U32x8>(br), gaWords = reinterpret_cast<U32x8>(ga);
  const U16x16 brMean =
      (br + reinterpret_cast<U16x16>(__builtin_shufflevector(brWords, brWords, 1, 0, 3, 2, 5, 4, 7, 6))) >> 1;
  const U16x16 gaMean =
      (ga + reinterpret_cast<U16x16>(__builtin_shufflevector(gaWords, gaWords, 1, 0, 3, 2, 5, 4, 7, 6))) >> 1;
  const U32x8 cs = reinterpret_cast<U32x8>(brMean * chromaBr + gaMean * chromaGa);
  return luma | ((cs + (cs >> 16) + 128 + 32768) & 0xFF00);
}

// `groups` runs of sixteen pixels (eight YUYV pairs) of a line; the plain copy reads the centre row only.
template <bool kFilter, bool kClamp, bool kSymmetric>
inline __attribute__((always_inline)) void LineVec(const uint32_t* up, const uint32_t* centreRow,
                                                   const uint32_t* down, int groups, uint16_t above,
                                                   uint16_t centre, uint16_t below, uint8_t* line) {
  for (int g16 = 0; g16 < groups; ++g16) {
    U32x8 t[2];
    for (int h = 0; h < 2; ++h) {
      const int o = 16 * g16 + 8 * h;
      Fields f = SplitAt(centreRow + o);
      if constexpr (kFilter) {
        const Fields u = SplitAt(up + o), d = SplitAt(down + o);
        f.br = Tap3<kClamp, kSymmetric>(u.br, f.br, d.br, above, centre, below);
        f.ga = Tap3<kClamp, kSymmetric>(u.ga, f.ga, d.ga, above, centre, below);
      }
      t[h] = Yuyv(f.br, f.ga);
    }
    // The low halves of the sixteen words, in order.
    const U16x16 out = __builtin_shufflevector(reinterpret_cast<U16x16>(t[0]), reinterpret_cast<U16x16>(t[1]),
                                               0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    std::memcpy(line + 32 * g16, &out, sizeof out);
  }
}

#if defined(__x86_64__)
// The filtered copy with AVX2 where the host has it, for the same weights the vector path takes: the
// same fields and floors as above, with luma and chroma summed by pairs of 16-bit products into 32-bit
// lanes (every sum fits: the offsets keep chroma's positive below 2^16). Two lines at a time where the
// second reads the first's centre and lower rows: each row is loaded and split once for both.
enum class Taps { kGeneral, kClamp, kSymmetric, kSoft };

struct VecLines {
  const uint32_t* rows[4];  // above, at and below the first line; below the second (null: one line)
  uint8_t* out[2];
  int groups;
  uint16_t above, centre, below;
};

template <Taps kTaps>
__attribute__((target("avx2"), always_inline)) inline __m256i FilterAvx2(__m256i u, __m256i c, __m256i d,
                                                                         __m256i wa, __m256i wc, __m256i wb) {
  if constexpr (kTaps == Taps::kSoft) {
    // Weights 16, 32, 16: ((u + d) * 16 + c * 32 + 32) >> 6 with the common factor taken out.
    const __m256i t = _mm256_add_epi16(_mm256_add_epi16(u, d), _mm256_add_epi16(c, c));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(2)), 2);
  } else {
    __m256i t;
    if constexpr (kTaps == Taps::kSymmetric) {
      t = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_add_epi16(u, d), wa), _mm256_mullo_epi16(c, wc));
    } else {
      t = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(u, wa), _mm256_mullo_epi16(c, wc)),
                           _mm256_mullo_epi16(d, wb));
    }
    t = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_set1_epi16(32)), 6);
    if constexpr (kTaps == Taps::kClamp) t = _mm256_min_epu16(t, _mm256_set1_epi16(255));
    return t;
  }
}

// Eight filtered pixels (blue/red and green/alpha fields) to Y | C << 8 in each 32-bit lane.
__attribute__((target("avx2"), always_inline)) inline __m256i YuyvAvx2(__m256i br, __m256i ga) {
  const __m256i lumaBr = _mm256_set1_epi32(25 | 66 << 16), lumaGa = _mm256_set1_epi32(129);
  const __m256i chromaBr =
      _mm256_setr_epi16(112, -38, -18, 112, 112, -38, -18, 112, 112, -38, -18, 112, 112, -38, -18, 112);
  const __m256i chromaGa = _mm256_setr_epi16(-74, 0, -94, 0, -74, 0, -94, 0, -74, 0, -94, 0, -74, 0, -94, 0);
  const __m256i luma = _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(br, lumaBr), _mm256_madd_epi16(ga, lumaGa)),
                       _mm256_set1_epi32(128 + (16 << 8))),
      8);
  const __m256i brMean = _mm256_srli_epi16(_mm256_add_epi16(br, _mm256_shuffle_epi32(br, 0xB1)), 1);
  const __m256i gaMean = _mm256_srli_epi16(_mm256_add_epi16(ga, _mm256_shuffle_epi32(ga, 0xB1)), 1);
  const __m256i chroma = _mm256_add_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(brMean, chromaBr), _mm256_madd_epi16(gaMean, chromaGa)),
      _mm256_set1_epi32(128 + 32768));
  return _mm256_or_si256(luma, _mm256_and_si256(chroma, _mm256_set1_epi32(0xFF00)));
}

template <Taps kTaps, bool kTwo>
__attribute__((target("avx2"))) void LinesAvx2(const VecLines& v) {
  const __m256i wa = _mm256_set1_epi16(static_cast<int16_t>(v.above)),
                wc = _mm256_set1_epi16(static_cast<int16_t>(v.centre)),
                wb = _mm256_set1_epi16(static_cast<int16_t>(v.below));
  const __m256i low = _mm256_set1_epi32(0x00FF00FF);
  const uint32_t *r0 = v.rows[0], *r1 = v.rows[1], *r2 = v.rows[2], *r3 = v.rows[3];
  for (int g16 = 0; g16 < v.groups; ++g16) {
    __m256i first[2], second[2];
    for (int h = 0; h < 2; ++h) {
      const int o = 16 * g16 + 8 * h;
      const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + o));
      const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + o));
      const __m256i w2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r2 + o));
      const __m256i br0 = _mm256_and_si256(w0, low), ga0 = _mm256_srli_epi16(w0, 8);
      const __m256i br1 = _mm256_and_si256(w1, low), ga1 = _mm256_srli_epi16(w1, 8);
      const __m256i br2 = _mm256_and_si256(w2, low), ga2 = _mm256_srli_epi16(w2, 8);
      first[h] = YuyvAvx2(FilterAvx2<kTaps>(br0, br1, br2, wa, wc, wb),
                          FilterAvx2<kTaps>(ga0, ga1, ga2, wa, wc, wb));
      if constexpr (kTwo) {
        const __m256i w3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r3 + o));
        const __m256i br3 = _mm256_and_si256(w3, low), ga3 = _mm256_srli_epi16(w3, 8);
        second[h] = YuyvAvx2(FilterAvx2<kTaps>(br1, br2, br3, wa, wc, wb),
                             FilterAvx2<kTaps>(ga1, ga2, ga3, wa, wc, wb));
      }
    }
    // Lanes 0-3 of both halves, then lanes 4-7: the permute puts the eight pairs back in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.out[0] + 32 * g16),
                        _mm256_permute4x64_epi64(_mm256_packus_epi32(first[0], first[1]), 0xD8));
    if constexpr (kTwo)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.out[1] + 32 * g16),
                          _mm256_permute4x64_epi64(_mm256_packus_epi32(second[0], second[1]), 0xD8));
  }
}

using LinesFn = void (*)(const VecLines&);
// By taps, then one line or two; null where the host has no AVX2.
const LinesFn (*AvxLines())[2] {
  static const LinesFn table[4][2] = {{LinesAvx2<Taps::kGeneral, false>, LinesAvx2<Taps::kGeneral, true>},
                                      {LinesAvx2<Taps::kClamp, false>, LinesAvx2<Taps::kClamp, true>},
                                      {LinesAvx2<Taps::kSymmetric, false>, LinesAvx2<Taps::kSymmetric, true>},
                                      {LinesAvx2<Taps::kSoft, false>, LinesAvx2<Taps::kSoft, true>}};
  static const bool has = __builtin_cpu_supports("avx2");
  return has ? table : nullptr;
}
#else
// Without AVX2 the table is never there.
struct VecLines;
using LinesFn = void (*)(const VecLines&);
#endif

// Where the copy has a line per source row (line j reads rows j - 1, j and j + 1 of the source): how many
// shares read line j's row, its own and those of the lines beside it.
inline int32_t ReadersOf(uint32_t j, uint32_t lines) {
  const uint32_t part = j / kRowsPerJob;
  return 1 + (j > 0 && (j - 1) / kRowsPerJob != part) + (j + 1 < lines && (j + 1) / kRowsPerJob != part);
}

// One share's view of the copy: the EFB rows each of its lines reads.
struct ShareRows {
  const DispJob& jb;
  const uint32_t* efb;
  const uint32_t* RowAt(int r) const {
    return efb + static_cast<size_t>(r < 0 ? 0 : (r >= kEfbHeight ? kEfbHeight - 1 : r)) * kEfbWidth;
  }
  // The rows line j reads: above (U), at (the row returned) and below (D) its source row.
  int RowsOf(uint32_t j, const uint32_t** U, const uint32_t** D) const {
    const int row = jb.sy + static_cast<int>(static_cast<uint64_t>(j) * jb.sh / jb.lines);
    const int up = row - 1 < jb.sy && (jb.copyClamp & GX_CLAMP_TOP) ? row : row - 1;
    const int down = row + 1 >= jb.sy + jb.sh && (jb.copyClamp & GX_CLAMP_BOTTOM) ? row : row + 1;
    *U = RowAt(up), *D = RowAt(down);
    return row;
  }
};

// The row cleared once line j (of a share from line j0, reading source row `row`) is done, or -1: the
// plain copy's own, the filtered one's row above, which no later line of this share reads, where no
// other share reads it either. Its lines are asked for now, so the stores go along with the copy's
// arithmetic.
inline __attribute__((always_inline)) int RowClearedAfter(const DispJob& jb, uint32_t j, uint32_t j0,
                                                          int row) {
  if (jb.clear == nullptr) return -1;
  const int done = jb.plain ? row : row - 1;
  if ((jb.plain || (j > j0 && ReadersOf(j - 1, jb.lines) == 1)) && done >= jb.clear->y0 &&
      done < jb.clear->y1) {
    PrefetchClear(*jb.clear, done);
    return done;
  }
  return -1;
}

// The whole pixel pairs of line j inside the EFB row the short way: in vectors of eight pairs where the
// copy allows (with AVX2 two lines at once where the next reads this one's centre and lower rows,
// `written` then set for it), the pairs left one by one. The pixels done, from the line's start.
inline __attribute__((always_inline)) int LineWholePairs(const ShareRows& sr, const LinesFn (*avx)[2],
                                                         uint32_t j, uint32_t jEnd, const uint32_t* U,
                                                         const uint32_t* C, const uint32_t* D, uint8_t* line,
                                                         bool* written) {
  const DispJob& jb = sr.jb;
  const int sx = jb.sx, above = jb.above, centre = jb.centre, below = jb.below;
  const bool plain = jb.plain;
  int pairs = jb.width / 2;
  if (sx + 2 * pairs > kEfbWidth) pairs = (kEfbWidth - sx) / 2;
  if (pairs <= 0) return 0;
  if (!jb.vector) {
    const uint8_t* table = jb.identity ? nullptr : jb.lut;
    if (plain && jb.identity) {
      PlainPairs(C + sx, pairs, line);
    } else if (plain) {
      LinePairs<false>(nullptr, C + sx, nullptr, pairs, above, centre, below, table, line);
    } else {
      LinePairs<true>(U + sx, C + sx, D + sx, pairs, above, centre, below, table, line);
    }
    return 2 * pairs;
  }
  const int groups = pairs / 8;
  const uint16_t a = static_cast<uint16_t>(above), c = static_cast<uint16_t>(centre),
                 b = static_cast<uint16_t>(below);
  const int taps =
      above + centre + below > 64 ? 1 : (above != below ? 0 : (above == 16 && centre == 32 ? 3 : 2));
#if defined(__x86_64__)
  if (avx != nullptr) {
    if (*written) {
      *written = false;
    } else {
      const uint32_t *U1 = nullptr, *D1 = nullptr;
      if (j + 1 < jEnd) {
        const uint32_t* C1 = sr.RowAt(sr.RowsOf(j + 1, &U1, &D1));
        *written = U1 == C && C1 == D;
      }
      VecLines v{{U + sx, C + sx, D + sx, *written ? D1 + sx : nullptr},
                 {line, *written ? line + jb.stride * 2 : nullptr},
                 groups,
                 a,
                 c,
                 b};
      avx[taps][*written](v);
    }
  } else
#endif
      if (plain) {
    LineVec<false, false, false>(nullptr, C + sx, nullptr, groups, a, c, b, line);
  } else if (taps == 1) {
    LineVec<true, true, false>(U + sx, C + sx, D + sx, groups, a, c, b, line);
  } else if (taps >= 2) {
    LineVec<true, false, true>(U + sx, C + sx, D + sx, groups, a, c, b, line);
  } else {
    LineVec<true, false, false>(U + sx, C + sx, D + sx, groups, a, c, b, line);
  }
  const int done = 16 * groups;
  if (plain) {
    PlainPairs(C + sx + done, pairs - 8 * groups, line + 2 * done);
  } else {
    LinePairs<true>(U + sx + done, C + sx + done, D + sx + done, pairs - 8 * groups, above, centre, below,
                    nullptr, line + 2 * done);
  }
  return 2 * pairs;
}

// The rest of a line from pixel x on, pair by pair the general way: an odd last pixel, columns past
// the EFB's edge (clamped to it), a gamma.
inline __attribute__((always_inline)) void LineRest(const DispJob& jb, const uint32_t* U, const uint32_t* C,
                                                    const uint32_t* D, int x, uint8_t* line) {
  const int width = jb.width;
  auto colAt = [](int px) { return px < 0 ? 0 : (px >= kEfbWidth ? kEfbWidth - 1 : px); };
  for (; x < width; x += 2) {
    int32_t rgb[2][3];
    for (int k = 0; k < 2; ++k) {
      const int px = colAt(jb.sx + (x + k < width ? x + k : x));
      const uint32_t c = C[px];
      if (jb.plain) {
        rgb[k][0] = (c >> 16) & 255, rgb[k][1] = (c >> 8) & 255, rgb[k][2] = c & 255;
      } else {
        const uint32_t a = U[px], b = D[px];
        for (int ch = 0; ch < 3; ++ch) {
          const int sh8 = 16 - 8 * ch;
          const int32_t v = (static_cast<int32_t>((a >> sh8) & 255) * jb.above +
                             static_cast<int32_t>((c >> sh8) & 255) * jb.centre +
                             static_cast<int32_t>((b >> sh8) & 255) * jb.below + 32) >>
                            6;
          rgb[k][ch] = Clamp8(v);
        }
      }
      if (!jb.identity)
        for (int ch = 0; ch < 3; ++ch) rgb[k][ch] = jb.lut[rgb[k][ch]];
    }
    auto y = [](const int32_t* p) { return Clamp8(((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16); };
    const int32_t r = (rgb[0][0] + rgb[1][0]) / 2, gg = (rgb[0][1] + rgb[1][1]) / 2,
                  b = (rgb[0][2] + rgb[1][2]) / 2;
    line[2 * x] = y(rgb[0]);
    line[2 * x + 1] = Clamp8(((-38 * r - 74 * gg + 112 * b + 128) >> 8) + 128);
    // A destination line ends at its width, even an odd one.
    if (static_cast<uint32_t>(x) + 1 < jb.stride) {
      line[2 * x + 2] = y(rgb[1]);
      line[2 * x + 3] = Clamp8(((112 * r - 94 * gg - 18 * b + 128) >> 8) + 128);
    }
  }
}

// The filtered copy's clears left when a share [j0, jEnd) is done: its last row, where it is its own,
// and the rows it read with its neighbours (the neighbour's last and first, its own first and last,
// one row when the share has one line), by the last share to finish with each.
inline __attribute__((always_inline)) void ClearShareEdges(const DispJob& jb, uint32_t j0, uint32_t jEnd) {
  const ClearJob& cl = *jb.clear;
  const uint32_t lines = jb.lines;
  const int last = jb.sy + static_cast<int>(jEnd - 1);
  if (ReadersOf(jEnd - 1, lines) == 1 && last >= cl.y0 && last < cl.y1) ClearRow(cl, last);
  const uint32_t shared[4] = {j0 - 1, j0, jEnd - 1, jEnd};
  for (int k = 0; k < 4; ++k) {
    const uint32_t j = shared[k];
    if ((k == 0 && j0 == 0) || (k == 2 && jEnd - 1 == j0) || j >= lines || ReadersOf(j, lines) == 1) continue;
    const int row = jb.sy + static_cast<int>(j);
    if (jb.left[j].fetch_sub(1, std::memory_order_acq_rel) == 1 && row >= cl.y0 && row < cl.y1)
      ClearRow(cl, row);
  }
}

// One share of the display copy: its lines, each from its source rows (and those above and below for
// the filter) into the XFB, then the rows it clears. Drawn with the host's widest vectors where it
// has them.
__attribute__((target_clones("avx2", "default"))) void DispRows(void* ctx, int part) {
  // A copy of its own: the line's byte stores could otherwise alias the job's fields.
  const DispJob jb = *static_cast<const DispJob*>(ctx);
  const ShareRows sr{jb, EfbColor()};
  const uint32_t lines = jb.lines;
  const uint32_t j0 = static_cast<uint32_t>(part) * kRowsPerJob;
  const uint32_t jEnd = j0 + kRowsPerJob < lines ? j0 + kRowsPerJob : lines;
  // The AVX2 lines where the host has them, and whether the line's vectors were written with the line
  // before it.
  const LinesFn(*avx)[2] = nullptr;
#if defined(__x86_64__)
  if (!jb.plain) avx = AvxLines();
#endif
  bool written = false;
  for (uint32_t j = j0; j < jEnd; ++j) {
    const uint32_t *U, *D;
    const int row = sr.RowsOf(j, &U, &D);
    const uint32_t* C = sr.RowAt(row);
    uint8_t* line = jb.out + static_cast<size_t>(j) * jb.stride * 2;
    const int cleared = RowClearedAfter(jb, j, j0, row);
    const int x = jb.sx >= 0 ? LineWholePairs(sr, avx, j, jEnd, U, C, D, line, &written) : 0;
    LineRest(jb, U, C, D, x, line);
    if (cleared >= 0) ClearRow(*jb.clear, cleared);
  }
  if (!jb.plain && jb.clear != nullptr) ClearShareEdges(jb, j0, jEnd);
}

}  // namespace

namespace {

// A display copy as queued: what it reads of the state taken at its call.
struct DispCommand {
  DispJob job;  // its `clear` and `left` are set where it runs
  ClearJob clear;
  bool copies, fuse, clearAfter;
  int parts, rowsPerPart;
};
static_assert(sizeof(DispCommand) <= kFifoArgBytes, "a display copy's arguments fit a FIFO command");

void RunDispCopy(const void* args) {
  const DispCommand& c = *static_cast<const DispCommand*>(args);
  if (c.copies) {
    DispJob job = c.job;
    std::atomic<int32_t> left[kEfbHeight];
    job.clear = c.fuse ? &c.clear : nullptr, job.left = left;
    if (c.fuse && !job.plain) {
      // A fused clear needs lines == sh <= kEfbHeight; each shared row starts with its readers.
      for (uint32_t j = 0; j < job.lines; ++j) {
        const int32_t readers = ReadersOf(j, job.lines);
        if (readers > 1) left[j].store(readers, std::memory_order_relaxed);
      }
    }
    // Each share's source rows go to the participant that drew them.
    ParallelForRows(c.parts, DispRows, &job, job.sy, c.rowsPerPart);
  }
  if (c.clearAfter) RunClear(c.clear);
}

}  // namespace

void GXCopyDisp(void* dest, GXBool clear) {
  Guard lock(Lock());
  GX_TRACE("GXCopyDisp %u", clear);
  gPixelDirty = true;
  FlushRaster();
  const int sx = g.dispSrc[0], sy = g.dispSrc[1], sw = g.dispSrc[2], sh = g.dispSrc[3];
  const uint32_t stride = g.dispDst[0];
  const uint32_t lines = GXGetNumXfbLines(static_cast<uint16_t>(sh), g.yScale);
  uint8_t* out = static_cast<uint8_t*>(dest);
  DispCommand c{};
  c.copies = out != nullptr && sw > 0 && sh > 0 && stride > 0;
  if (c.copies) {
    int above = 0, centre = 64, below = 0;
    if (g.copyVF) {
      above = g.vfilter[0] + g.vfilter[1];
      centre = g.vfilter[2] + g.vfilter[3] + g.vfilter[4];
      below = g.vfilter[5] + g.vfilter[6];
    }
    const float gm = GammaOf(g.gamma);
    const bool identity = gm == 1.0f;
    const bool plain = above == 0 && below == 0 && centre == 64;
    const int width = sw < static_cast<int>(stride) ? sw : static_cast<int>(stride);
    // Where each line reads its own source row and its neighbours, the clear follows the copy in the
    // same pass.
    c.fuse = clear && lines == static_cast<uint32_t>(sh) && sy + sh <= kEfbHeight &&
             MakeClear(sx, sy, sw, sh, &c.clear);
    const bool vector = identity && above + centre + below <= 256;
    DispJob& job = c.job;
    job.sx = sx, job.sy = sy, job.sh = sh, job.lines = lines, job.stride = stride, job.width = width;
    job.above = above, job.centre = centre, job.below = below, job.copyClamp = g.copyClamp;
    job.identity = identity, job.plain = plain, job.vector = vector;
    job.out = out;
    // The gamma table, where there is a gamma.
    if (!identity)
      for (int i = 0; i < 256; ++i)
        job.lut[i] = Clamp8(static_cast<int32_t>(255.0f * std::pow(i / 255.0f, 1.0f / gm) + 0.5f));
    c.parts = static_cast<int>((lines + kRowsPerJob - 1) / kRowsPerJob);
    c.rowsPerPart =
        lines != 0 ? static_cast<int>(kRowsPerJob * static_cast<uint32_t>(sh) / lines) : kRowsPerJob;
  }
  c.clearAfter = clear && !c.fuse && MakeClear(sx, sy, sw, sh, &c.clear);
  if (!c.copies && !c.clearAfter) return;
  const uint32_t serial = QueueFifo(RunDispCopy, &c, sizeof c);
  if (c.copies) {
    NoteDisplayCopy(out, serial);
    NoteCopyInto(out, lines * stride * 2, serial);
  }
}

namespace {

// A share of the texture copy: destination rows [part * kRowsPerJob, ...), whole rows of tiles (every
// format's tiles are 4 or 8 texels high), each cleared and then written by its share alone.
struct TexJob {
  int sx, sy;
  uint32_t fmt, dw, dh, tw, th, tb, tilesX;
  bool half;
  uint8_t* out;
};

void TexRows(void* ctx, int part) {
  const TexJob& j = *static_cast<const TexJob*>(ctx);
  const uint32_t y0 = static_cast<uint32_t>(part) * kRowsPerJob;
  const uint32_t y1 = y0 + kRowsPerJob < j.dh ? y0 + kRowsPerJob : j.dh;
  const size_t rowBytes = static_cast<size_t>(j.tilesX) * j.tb;
  const uint32_t tileRows = (y1 + j.th - 1) / j.th - y0 / j.th;
  std::memset(j.out + y0 / j.th * rowBytes, 0, tileRows * rowBytes);
  for (uint32_t y = y0; y < y1; ++y) {
    if (!j.half) {
      CopyRow(j.out, j.fmt, j.dw, j.tw, j.th, j.tb, j.sx, j.sy + static_cast<int>(y), y);
      continue;
    }
    for (uint32_t x = 0; x < j.dw; ++x) {
      const int bx = j.sx + static_cast<int>(2 * x), by = j.sy + static_cast<int>(2 * y);
      const Px a = ReadPx(bx, by), b = ReadPx(bx + 1, by), c = ReadPx(bx, by + 1), d = ReadPx(bx + 1, by + 1);
      const Px p = {(a.r + b.r + c.r + d.r + 2) / 4, (a.g + b.g + c.g + d.g + 2) / 4,
                    (a.b + b.b + c.b + d.b + 2) / 4, (a.a + b.a + c.a + d.a + 2) / 4,
                    static_cast<uint32_t>((uint64_t{a.z} + b.z + c.z + d.z) / 4)};
      EncodeInTile(j.out + (static_cast<size_t>(y / j.th) * j.tilesX + x / j.tw) * j.tb,
                   (y % j.th) * j.tw + (x % j.tw), j.fmt, p);
    }
  }
}

}  // namespace

namespace {

// A texture copy as queued.
struct TexCommand {
  TexJob job;
  ClearJob clear;
  bool copies, clears;
  int parts;
};

void RunTexCopy(const void* args) {
  const TexCommand& c = *static_cast<const TexCommand*>(args);
  // Each share's rows go to the participant that drew their source rows.
  if (c.copies) {
    TexJob job = c.job;
    ParallelForRows(c.parts, TexRows, &job, job.sy, job.half ? 2 * kRowsPerJob : kRowsPerJob);
  }
  if (c.clears) RunClear(c.clear);
}

}  // namespace

void GXCopyTex(void* dest, GXBool clear) {
  Guard lock(Lock());
  GX_TRACE("GXCopyTex %u %ux%u %u", clear, g.texSrc[2], g.texSrc[3], g.texCopyFmt);
  gPixelDirty = true;
#if defined(TAVELIN_GX_COUNTERS)
  gQueueForTexture = true;
  FlushRaster();
  gQueueForTexture = false;
#else
  FlushRaster();
#endif
  const int sx = g.texSrc[0], sy = g.texSrc[1], sw = g.texSrc[2], sh = g.texSrc[3];
  uint8_t* out = static_cast<uint8_t*>(dest);
  uint32_t tw, th, tb;
  TexCommand c{};
  c.copies = out != nullptr && sw > 0 && sh > 0 && TileOf(g.texCopyFmt, &tw, &th, &tb);
  if (c.copies) {
    TexJob& job = c.job;
    job.half = g.texCopyMip != 0;
    job.dw = job.half ? static_cast<uint32_t>(sw / 2) : static_cast<uint32_t>(sw);
    job.dh = job.half ? static_cast<uint32_t>(sh / 2) : static_cast<uint32_t>(sh);
    job.sx = sx, job.sy = sy, job.fmt = g.texCopyFmt, job.out = out;
    job.tw = tw, job.th = th, job.tb = tb, job.tilesX = (job.dw + tw - 1) / tw;
    c.parts = static_cast<int>((job.dh + kRowsPerJob - 1) / kRowsPerJob);
  }
  c.clears = clear && MakeClear(sx, sy, sw, sh, &c.clear);
  if (!c.copies && !c.clears) return;
  const uint32_t serial = QueueFifo(RunTexCopy, &c, sizeof c);
  // What it writes: its rows of tiles.
  if (c.copies)
    NoteCopyInto(out, static_cast<uint32_t>((c.job.dh + c.job.th - 1) / c.job.th * c.job.tilesX * c.job.tb),
                 serial);
}

void GXPeekARGB(uint16_t x, uint16_t y, uint32_t* color) {
  Guard lock(Lock());
  FlushRaster();
  DrainFifo();
  *color = x < kEfbWidth && y < kEfbHeight ? EfbColor()[y * kEfbWidth + x] : 0;
}

void GXPeekZ(uint16_t x, uint16_t y, uint32_t* z) {
  Guard lock(Lock());
  FlushRaster();
  DrainFifo();
  *z = x < kEfbWidth && y < kEfbHeight ? EfbDepth()[y * kEfbWidth + x] : 0;
}

void GXPokeARGB(uint16_t x, uint16_t y, uint32_t color) {
  Guard lock(Lock());
  FlushRaster();
  DrainFifo();
  if (x < kEfbWidth && y < kEfbHeight) EfbColor()[y * kEfbWidth + x] = color;
}

void GXPokeZ(uint16_t x, uint16_t y, uint32_t z) {
  Guard lock(Lock());
  FlushRaster();
  DrainFifo();
  if (x < kEfbWidth && y < kEfbHeight) EfbDepth()[y * kEfbWidth + x] = z & 0xFFFFFF;
}

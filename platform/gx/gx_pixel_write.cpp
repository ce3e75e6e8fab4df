// The host GX's pixel writer: what follows the TEV for a span of shaded pixels, the alpha test and the
// late depth test, fog, blending or the logic op, the channels' update masks and the write in the
// EFB's format.
#include <cmath>

#include "platform/gx/gx_raster_span.h"
#include "platform/gx/gx_testing.h"

namespace gxhost::raster {

namespace {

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
      return 1.0f - FogExp2(-8.0f * t);
    case 5:
      return 1.0f - FogExp2(-8.0f * t * t);
    case 6:
      return FogExp2(-8.0f * (1.0f - t));
    case 7:
      return FogExp2(-8.0f * (1.0f - t) * (1.0f - t));
    default:
      return 0.0f;
  }
}

enum BlendKind { kBlendNone, kBlendRows, kBlendPerPixel, kBlendSubtract, kBlendLogic };

// A blend factor's row for channel i over the span's np pixels: a row of the source or the stored
// pixels, a constant row, or an inverse worked out into `inv`.
inline const int32_t* FactorRow(uint32_t f, bool isSrc, int i, const int32_t (*s)[kTile],
                                const int32_t (*d)[kTile], int np, int32_t* __restrict inv) {
  const int32_t* from;
  switch (f) {
    case GX_BL_ZERO:
      return kRow0.v;
    case GX_BL_ONE:
      return kRow255.v;
    case GX_BL_SRCCLR:
      return isSrc ? d[i] : s[i];
    case GX_BL_INVSRCCLR:
      from = isSrc ? d[i] : s[i];
      break;
    case GX_BL_SRCALPHA:
      return s[3];
    case GX_BL_INVSRCALPHA:
      from = s[3];
      break;
    case GX_BL_DSTALPHA:
      return d[3];
    default:
      from = d[3];
      break;
  }
  for (int q = 0; q < np; ++q) inv[q] = 255 - from[q];
  return inv;
}

// One channel's blend, s sf + d df over 255 rounded, each factor a row.
inline void BlendRow(const int32_t* __restrict s, const int32_t* __restrict sf, const int32_t* __restrict d,
                     const int32_t* __restrict df, int np, int32_t* __restrict out) {
  for (int q = 0; q < np; ++q) {
    const int32_t sum = s[q] * sf[q] + d[q] * df[q] + 128;  // a rounded /255
    out[q] = Clamp((sum + (sum >> 8)) >> 8, 0, 255);
  }
}

// The tests after the TEV, fog, blending and the write of a span's pixels, specialised by the EFB's
// format and the kind of blend.
template <uint32_t Fmt, int Blend>
void WriteSpanAsBlend(const PixelState& ps, const Span& sp, int32_t (*src)[kTile]) {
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
      for (int i = 0; i < 3; ++i)
        src[i][q] = static_cast<int32_t>(src[i][q] + (fc[i] - src[i][q]) * f + 0.5f);
    }
  }
  // A channel that is not updated keeps its stored bits. The stored words are read once, for the
  // blend and for the channels kept (the lanes past n repeat the last); where every channel is
  // updated without blending, they are not read. A span's pixels are all different, so each word
  // read is the one its own write replaces.
  const uint32_t keep = ~mask;
  alignas(32) uint32_t stored[kTile];
  if (Blend != kBlendNone || keep != 0) {
    if (sp.contiguous) {
      const uint32_t* const r = row + sp.at[0];
      for (int q = 0; q < n; ++q) stored[q] = r[q];
    } else {
      for (int q = 0; q < n; ++q) stored[q] = row[sp.at[q]];
    }
    for (int q = n; q < np; ++q) stored[q] = stored[n - 1];
  }
  alignas(32) int32_t outRows[4][kTile];
  int32_t(*out)[kTile] = src;
  if (Blend != kBlendNone) {
    out = outRows;
    alignas(32) int32_t dst[4][kTile];
    for (int q = 0; q < np; ++q) {
      const uint32_t o = stored[q];
      dst[0][q] = static_cast<int32_t>((o >> 16) & 255), dst[1][q] = static_cast<int32_t>((o >> 8) & 255);
      dst[2][q] = static_cast<int32_t>(o & 255), dst[3][q] = static_cast<int32_t>(o >> 24);
    }
    if (Blend == kBlendRows) {
      alignas(32) int32_t invSrc[kTile], invDst[kTile];
      for (int i = 0; i < 4; ++i) {
        const int32_t* sf = FactorRow(ps.blendSrc, true, i, src, dst, np, invSrc);
        const int32_t* df = FactorRow(ps.blendDst, false, i, src, dst, np, invDst);
        BlendRow(src[i], sf, dst[i], df, np, out[i]);
      }
    } else if (Blend == kBlendSubtract) {
      for (int i = 0; i < 4; ++i)
        for (int q = 0; q < np; ++q) out[i][q] = Clamp(dst[i][q] - src[i][q], 0, 255);
    } else {
      for (int q = 0; q < np; ++q) {
        const int32_t s[4] = {src[0][q], src[1][q], src[2][q], src[3][q]};
        const int32_t d[4] = {dst[0][q], dst[1][q], dst[2][q], dst[3][q]};
        for (int i = 0; i < 4; ++i) {
          if (Blend == kBlendPerPixel) {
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
  // The words as they are stored, then written.
  alignas(32) uint32_t packed[kTile];
  if (keep == 0) {
    for (int q = 0; q < np; ++q) packed[q] = Quantise(Fmt, out[0][q], out[1][q], out[2][q], out[3][q]);
  } else {
    for (int q = 0; q < np; ++q)
      packed[q] = (Quantise(Fmt, out[0][q], out[1][q], out[2][q], out[3][q]) & mask) | (stored[q] & keep);
  }
  if (all && sp.contiguous) {
    uint32_t* const r = row + sp.at[0];
    for (int q = 0; q < n; ++q) r[q] = packed[q];
  } else if (all) {
    for (int q = 0; q < n; ++q) row[sp.at[q]] = packed[q];
  } else {
    for (int q = 0; q < n; ++q)
      if (pass[q]) row[sp.at[q]] = packed[q];
  }
}

template <uint32_t Fmt>
void WriteSpanAs(const PixelState& ps, const Span& sp, int32_t (*src)[kTile]) {
  switch (ps.blendMode) {
    case GX_BM_BLEND:
      if (gReferencePaths) {
        WriteSpanAsBlend<Fmt, kBlendPerPixel>(ps, sp, src);
      } else {
        WriteSpanAsBlend<Fmt, kBlendRows>(ps, sp, src);
      }
      break;
    case GX_BM_SUBTRACT:
      WriteSpanAsBlend<Fmt, kBlendSubtract>(ps, sp, src);
      break;
    case GX_BM_LOGIC:
      WriteSpanAsBlend<Fmt, kBlendLogic>(ps, sp, src);
      break;
    default:
      WriteSpanAsBlend<Fmt, kBlendNone>(ps, sp, src);
      break;
  }
}

}  // namespace

bool gReferencePaths = false;

GX_HOT_CLONES void WriteSpan(const PixelState& __restrict ps, const Span& __restrict sp,
                             int32_t (*__restrict src)[kTile]) {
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

}  // namespace gxhost::raster

void GXHostUseReferencePaths(bool on) { gxhost::raster::gReferencePaths = on; }

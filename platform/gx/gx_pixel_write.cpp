// The host GX's pixel writer: what follows the TEV for a span of shaded pixels, the alpha test and the
// late depth test, fog, blending or the logic op, the channels' update masks and the write in the
// EFB's format.
#include <cmath>

#include "platform/gx/gx_raster_span.h"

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

enum BlendKind { kBlendNone, kBlendSrcAlpha, kBlendGeneral, kBlendSubtract, kBlendLogic };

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
        WriteSpanAsBlend<Fmt, kBlendSrcAlpha>(ps, sp, src);
      } else {
        WriteSpanAsBlend<Fmt, kBlendGeneral>(ps, sp, src);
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

__attribute__((flatten, target_clones("avx2", "default"))) void WriteSpan(const PixelState& __restrict ps,
                                                                          const Span& __restrict sp,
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

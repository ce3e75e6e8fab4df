// The host GX's triangle walker: a triangle drawn inside one screen tile, row by row. Each row's run
// of pixels inside the edges (top-left fill rule) gets its barycentric weights and depth and the early
// depth test; then a flat triangle's run is filled with one word, and any other's pixels are gathered
// into spans that the TEV shades and the pixel writer writes.
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/gx/gx_raster_span.h"

namespace gxhost::raster {

namespace {

// Stage s's sampler over triangle t (of screen area `area`): its level of detail, from the texel area
// over the screen area, and the level and filter the sampler picks for it.
void SetupSampler(const PixelState& ps, const Tri& t, float area, int s, TriSetup* ts) {
  ts->lod[s] = 0.0f;
  StageSampler& sm = ts->smp[s];
  const TevStage& st = ps.stage[s];
  sm.active = st.map < kMaxMaps && st.coord < kMaxCoords && ps.decoded[st.map] >= 0;
  if (!sm.active) return;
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
    // Only a mipmap's level reads the value; any other sampler reads only whether it is above zero
    // (not a number, from an area of the other winding, reads as above), which the ratio gives without
    // the logarithm: log2 r <= 0 exactly where 0 <= r <= 1.
    const GXTexObj& tex = ps.maps[st.map];
    const float ratio = texArea / area;
    if (texArea > 0 && tex.mipmap && tex.minFilter >= GX_NEAR_MIP_NEAR) {
      ts->lod[s] = 0.5f * std::log2(ratio);
    } else if (texArea > 0) {
      ts->lod[s] = ratio >= 0.0f && ratio <= 1.0f ? 0.0f : 1.0f;
    }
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
  sm.pow2Repeat =
      to.wrapS == GX_REPEAT && to.wrapT == GX_REPEAT && (sm.w & (sm.w - 1)) == 0 && (sm.h & (sm.h - 1)) == 0;
}

// Whether the triangle's one stage is direct (see TriSetup::direct), and its forms and operands.
void SetupDirect(const PixelState& ps, TriSetup* ts) {
  ts->direct = false, ts->otherConst = false, ts->biasScaled = false;
  ts->colourForm = ts->alphaForm = kFormTex, ts->ras = 0;
  if (ps.numStages != 1 || !ts->smp[0].active || ts->smp[0].indirect) return;
  const TevStage& st = ps.stage[0];
  for (int i = 0; i < 4; ++i)
    if (ps.swap[st.texSwap][i] > 3 || ps.swap[st.rasSwap][i] > 3) return;
  // add with a = zero, then the product or one input passed, biased and scaled. The one stage's
  // output is clamped to 0..255 as the pixel's colour whether the stage clamps or not.
  if (st.cop != GX_TEV_ADD || st.ca != GX_CC_ZERO || st.aop != GX_TEV_ADD || st.aa != GX_CA_ZERO) return;
  auto scaleOf = [](uint32_t bias, uint32_t scale, DirectScale* ds) {
    ds->add = bias == GX_TB_ADDHALF ? 128 : (bias == GX_TB_SUBHALF ? -128 : 0);
    ds->mul = scale == GX_CS_SCALE_2 ? 2 : (scale == GX_CS_SCALE_4 ? 4 : 1);
    ds->shift = scale == GX_CS_DIVIDE_2 ? 1 : 0;
    return ds->add != 0 || ds->mul != 1 || ds->shift != 0;
  };
  ts->biasScaled = scaleOf(st.cbias, st.cscale, &ts->colourScale);
  ts->biasScaled |= scaleOf(st.abias, st.ascale, &ts->alphaScale);
  // The rasterised colour read must be one the vertices carry, else it reads zero.
  const uint32_t ch = st.chan;
  const bool hasRas = ch == GX_COLOR0 || ch == GX_ALPHA0 || ch == GX_COLOR0A0 || ch == GX_COLOR1 ||
                      ch == GX_ALPHA1 || ch == GX_COLOR1A1;
  const int idx = (ch == GX_COLOR1 || ch == GX_ALPHA1 || ch == GX_COLOR1A1) ? 1 : 0;
  const bool rasCarried = hasRas && idx < ps.numChans;
  const uint8_t* rsw = ps.swap[st.rasSwap];
  const int32_t konst[4] = {ps.kc[0][0], ps.kc[0][1], ps.kc[0][2], ps.ka[0]};
  // The other operand of channel i from its row of TEV inputs (see ShadeTev), as c of the product
  // or as d passed; false for the texel.
  auto other = [&](uint32_t row, int i, bool passed) {
    ts->otherRas[i] = -1;
    if (row >= kRowTex && row < kRowRas) return false;
    if (row < kRowsOfRegisters) {
      // A register passed as d is taken unclamped before a bias or scale: left to the general path.
      const int32_t reg = ps.tevReg[row >> 2][row & 3];
      if (passed && ts->biasScaled && (reg < 0 || reg > 255)) return false;
      ts->other[i] = Clamp(reg, 0, 255);
    } else if (row < kRowKonst) {
      ts->other[i] = 0;
      if (rasCarried) ts->otherRas[i] = static_cast<int8_t>(rsw[row - kRowRas]);
    } else if (row < kRowsFilled) {
      ts->other[i] = Clamp(konst[row - kRowKonst], 0, 255);
    } else {
      ts->other[i] = row < kRowHalf ? 255 : (row < kRowZero ? 128 : 0);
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
    // Not the texel's alpha as a colour, nor the texel twice.
    if (!other(colourRow(colourArg, i), i, cf == kFormOther)) return;
    ts->otherConst |= ts->otherRas[i] < 0;
  }
  if (af == kFormTex) {
    ts->otherRas[3] = -1, ts->other[3] = 0;
  } else {
    if (!other(kAlphaArg[alphaArg], 3, af == kFormOther)) return;
    ts->otherConst |= ts->otherRas[3] < 0;
  }
  ts->direct = true;
  ts->colourForm = cf, ts->alphaForm = af;
  ts->ras = static_cast<uint8_t>(idx < ps.numChans && idx < 2 ? idx : 0);
}

void SetupTriangle(const PixelState& ps, const Tri& t, TriSetup* ts) {
  const float area = std::fabs((t.v[1].x - t.v[0].x) * (t.v[2].y - t.v[0].y) -
                               (t.v[2].x - t.v[0].x) * (t.v[1].y - t.v[0].y));
  for (int s = 0; s < ps.numStages; ++s) SetupSampler(ps, t, area, s, ts);
  SetupDirect(ps, ts);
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

// Narrows the runs [xs[r], xe[r]) of `rows` rows from y0 to the pixels inside an edge, as ClipRow
// does row by row, whose boundary is unique (the inside is one run): each row's boundary is taken
// from the estimate or the pixel after it where the pixels on both sides of it confirm it, without
// a branch, so that the loop over the rows is a vector loop; a row neither confirms is walked by
// ClipRow.
inline void ClipRows(const Edge& e, int y0, int rows, int* __restrict xs, int* __restrict xe) {
  if (!(e.A > 0) && !(e.A < 0)) {
    for (int r = 0; r < rows; ++r)
      if (xs[r] < xe[r] && !Inside(e, e.B * (static_cast<float>(y0 + r) + 0.5f), xs[r])) xe[r] = xs[r];
    return;
  }
  // In words of ones or zeros, so that the loop takes no branch.
  const int32_t rising = e.A > 0 ? 1 : 0;  // inside from the boundary on, else up to it
  const int32_t topLeft = e.topLeft ? 1 : 0;
  alignas(32) int32_t found[kTileH], walk[kTileH];
  const float A = e.A, C = e.C, invA = e.invA, B = e.B;
  auto inside = [A, C, topLeft](float bpy, int x) {
    const float w = A * (static_cast<float>(x) + 0.5f) + bpy + C;
    return static_cast<int32_t>(w > 0) | (static_cast<int32_t>(w == 0) & topLeft);
  };
  for (int r = 0; r < rows; ++r) {
    const float bpy = B * (static_cast<float>(y0 + r) + 0.5f);
    const int s = xs[r], t = xe[r];
    const float est = -(bpy + C) * invA - 0.5f;
    // The walk's start, as ClipRow takes it.
    float f = est > static_cast<float>(s) ? est : static_cast<float>(s);
    f = f < static_cast<float>(t) ? f : static_cast<float>(t);
    const int g = static_cast<int>(f);
    const int32_t before = inside(bpy, g - 1), at = inside(bpy, g), after = inside(bpy, g + 1);
    // The boundary is g where the pixel before it (if any) and at it (if any) differ as the edge's
    // side asks, else g + 1 where g and the pixel after it do.
    const int32_t atG = (static_cast<int32_t>(g == s) | (before ^ rising)) &
                        (static_cast<int32_t>(g == t) | (1 ^ at ^ rising));
    const int32_t atNext = static_cast<int32_t>(g < t) & (at ^ rising) &
                           (static_cast<int32_t>(g + 1 == t) | (1 ^ after ^ rising));
    found[r] = g + (1 ^ atG);
    walk[r] = static_cast<int32_t>(s < t) & (1 ^ atG) & (1 ^ atNext);
  }
  for (int r = 0; r < rows; ++r) {
    if (xs[r] >= xe[r]) continue;
    if (walk[r]) {
      ClipRow(e, e.B * (static_cast<float>(y0 + r) + 0.5f), &xs[r], &xe[r]);
    } else if (rising) {
      xs[r] = found[r];
    } else {
      xe[r] = found[r];
    }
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
  // The weight's scale and sign as one factor: exact, since the sign is one or minus one and rounding
  // is the same for a value and its negation.
  const float s = r.inv * r.sgn;
  for (int k = 0; k < padded; ++k) {
    const float px = static_cast<float>(xs + k) + 0.5f;
    const float w0 = r.A[0] * px + r.Bpy[0] + r.C[0];
    const float w1 = r.A[1] * px + r.Bpy[1] + r.C[1];
    const float w2 = r.A[2] * px + r.Bpy[2] + r.C[2];
    const float l0 = w0 * s, l1 = w1 * s, l2 = w2 * s;
    const float z = l0 * r.za + l1 * r.zb + l2 * r.zc;
    // Held in the z buffer's 24 bits: the far plane's 1 rounds up to 2^24 in float, and the pixels past
    // the run's end may lie beyond either plane. A depth that is not a number (a triangle too thin for
    // its weights) is held as the near plane's.
    float zs = z * 16777215.0f + 0.5f;
    zs = zs >= 0.0f ? (zs > 16777215.0f ? 16777215.0f : zs) : 0.0f;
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
    const uint32_t ok =
        k < count && Compare(Func, static_cast<int32_t>(z), static_cast<int32_t>(old)) ? ~0u : 0u;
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
// Whether the state lets a triangle be flat: no texture, fog, late depth test or blending.
bool FlatState(const PixelState& ps, const TriSetup& ts) {
  if (ps.fogType != GX_FOG_NONE || (!ps.zBeforeTex && ps.zCompare)) return false;
  if (ps.blendMode == GX_BM_BLEND || ps.blendMode == GX_BM_SUBTRACT || ps.blendMode == GX_BM_LOGIC)
    return false;
  for (int s = 0; s < ps.numStages; ++s)
    if (ts.smp[s].active) return false;
  return true;
}

bool FlatFill(const PixelState& ps, const TriSetup& ts, const SVert* const v[3], const Edge e[3], float inv,
              int nch, int nc, Fill* f) {
  if (!FlatState(ps, ts)) return false;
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
  const uint32_t fmt =
      ps.pixelFmt == GX_PF_RGBA6_Z24 || ps.pixelFmt == GX_PF_RGB565_Z16 ? ps.pixelFmt : GX_PF_RGB8_Z24;
  const bool alphaBits = ps.alphaUpdate || fmt != GX_PF_RGBA6_Z24;
  const uint32_t mask = (ps.colorUpdate ? 0x00FFFFFFu : 0u) | (alphaBits ? 0xFF000000u : 0u);
  const bool noWrite = !ps.colorUpdate && !ps.alphaUpdate && fmt == GX_PF_RGBA6_Z24;
  const int32_t alpha = ps.dstAlphaEnable ? ps.dstAlpha : src[3][0];
  f->write = !noWrite && (ps.alphaPasses || AlphaTest(ps, src[3][0]));
  f->word = Quantise(fmt, src[0][0], src[1][0], src[2][0], alpha) & mask;
  f->keep = ~mask;
  return true;
}

// A triangle's fill is the same in every tile it touches (FlatFill reads the triangle and its state,
// never the tile), and a full-screen pass touches a hundred: each participant keeps the last it worked
// out, by triangle, for the flush being drawn.
struct FlatMemo {
  const Tri* tri;
  uint64_t flush;
  bool flat;
  Fill fill;
};
constexpr uint32_t kFlatMemos = 64;
thread_local FlatMemo tFlatMemo[kFlatMemos];

bool FlatFillOnce(const PixelState& ps, const TriSetup& ts, const Tri& t, const Edge e[3], float inv, int nch,
                  int nc, Fill* f) {
  if (!FlatState(ps, ts)) return false;
  const uint64_t flush = gDrawFlushes.load(std::memory_order_relaxed);
  FlatMemo& m = tFlatMemo[(reinterpret_cast<uintptr_t>(&t) / sizeof(Tri)) % kFlatMemos];
  if (m.tri == &t && m.flush == flush) {
    *f = m.fill;
    return m.flat;
  }
  const SVert* v[3] = {&t.v[0], &t.v[1], &t.v[2]};
  const bool flat = FlatFill(ps, ts, v, e, inv, nch, nc, f);
  m = {&t, flush, flat, *f};
  return flat;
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

// A span's 1/w (one in 2D) and its inverse, its first colour channel and its first NC coordinates
// (s and t, and q with Q; still divided by w) from the pixels' weights, in one pass over the pixels;
// the arithmetic of each value is that of a pass of its own.
template <bool Perspective, int NC, bool Q>
inline void Interpolate(Span& sp, const float* __restrict l0, const float* __restrict l1,
                        const float* __restrict l2, const SVert& a, const SVert& b, const SVert& c, int n) {
  constexpr int K = Q ? 3 : 2;  // the components of a coordinate
  const float wa = a.invw, wb = b.invw, wc = c.invw;
  float ca[4], cb[4], cc[4], ta[K * NC + 1], tb[K * NC + 1], tc[K * NC + 1];
  for (int k = 0; k < 4; ++k) ca[k] = a.c[0][k], cb[k] = b.c[0][k], cc[k] = c.c[0][k];
  for (int k = 0; k < K * NC; ++k)
    ta[k] = a.t[k / K][k % K], tb[k] = b.t[k / K][k % K], tc[k] = c.t[k / K][k % K];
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
    for (int k = 0; k < K * NC; ++k) sp.t[k / K][k % K][p] = w0 * ta[k] + w1 * tb[k] + w2 * tc[k];
  }
}

// Whether a triangle's edge functions are exact at every pixel centre of the EFB: integer terms small
// enough that each product and sum is a multiple of one half below 2^23, which a float holds. Then a
// row's edge function at pixel xs + k is its value at xs plus A k, exactly, as the full sum gives it.
bool ExactEdges(const Edge e[3]) {
  for (int i = 0; i < 3; ++i) {
    const float A = e[i].A, B = e[i].B, C = e[i].C;
    if (!(IsWhole(A) && IsWhole(B) && IsWhole(C))) return false;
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
    zs = zs >= 0.0f ? (zs > 16777215.0f ? 16777215.0f : zs) : 0.0f;  // as in DepthRun
    const uint32_t zq = static_cast<uint32_t>(static_cast<int32_t>(zs));
    zrow[k] = zq, held[k] = zq;
    if (Colour) crow[k] = Keep ? f.word | (crow[k] & f.keep) : f.word;
  }
}

// The run as the depth update and the fill ask: depth and fill fused, or depth alone; its depths
// also go to `held`, the memo's row.
template <bool Exact>
inline void FlatAlwaysRow(const DepthRow& r, int xs, int count, uint32_t* zrow, uint32_t* crow,
                          uint32_t* held, const Fill& f) {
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
  uint32_t used;                   // when last drawn, for the choice of the one replaced; 0 for never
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
inline void CopyRun(const uint32_t* __restrict held, int count, uint32_t* __restrict zrow,
                    uint32_t* __restrict crow, const Fill& f) {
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

// A rectangle of the EFB: [x0, x1) by [y0, y1).
struct Rect {
  int x0, y0, x1, y1;
};

// The triangle's bounding box inside the rectangle and the scissor; false where nothing is left, or the
// triangle has no area.
bool TriangleBox(const PixelState& ps, const Tri& t, const Rect& rect, float* area, Rect* box) {
  const SVert& a = t.v[0];
  const SVert& b = t.v[1];
  const SVert& c = t.v[2];
  *area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (*area == 0.0f || !std::isfinite(*area)) return false;
  // Coordinates far outside any frame are held to 2^24 before they become integers (the box is cut to
  // the rectangle next), so a vertex thrown far away converts defined.
  auto pixel = [](float v) { return static_cast<int>(MaxOf(-16777216.0f, MinOf(16777216.0f, v))); };
  int x0 = pixel(FloorOf(MinOf(a.x, MinOf(b.x, c.x))));
  int x1 = pixel(CeilOf(MaxOf(a.x, MaxOf(b.x, c.x))));
  int y0 = pixel(FloorOf(MinOf(a.y, MinOf(b.y, c.y))));
  int y1 = pixel(CeilOf(MaxOf(a.y, MaxOf(b.y, c.y))));
  x0 = x0 < rect.x0 ? rect.x0 : x0, y0 = y0 < rect.y0 ? rect.y0 : y0;
  x1 = x1 > rect.x1 ? rect.x1 : x1, y1 = y1 > rect.y1 ? rect.y1 : y1;
  x0 = x0 < ps.scissor[0] ? ps.scissor[0] : x0, y0 = y0 < ps.scissor[1] ? ps.scissor[1] : y0;
  x1 = x1 > ps.scissor[2] ? ps.scissor[2] : x1, y1 = y1 > ps.scissor[3] ? ps.scissor[3] : y1;
  *box = {x0, y0, x1, y1};
  return x0 < x1 && y0 < y1;
}

// A triangle's edge functions, those that clip the rows of its box, and what a row's depth needs of
// them.
struct TriEdges {
  float inv, sgn;  // 1 / area and its sign
  Edge e[3];
  Edge clip[3];
  int nclip;
  DepthRow dr;
};

void MakeEdges(const Tri& t, float area, const Rect& box, TriEdges* ed) {
  ed->inv = 1.0f / area;
  ed->sgn = area > 0 ? 1.0f : -1.0f;
  const float sgn = ed->sgn;
  for (int i = 0; i < 3; ++i) {
    const SVert& p = t.v[(i + 1) % 3];
    const SVert& q = t.v[(i + 2) % 3];
    Edge& e = ed->e[i];
    e.A = (p.y - q.y) * sgn;
    e.B = (q.x - p.x) * sgn;
    e.C = (p.x * q.y - p.y * q.x) * sgn;
    e.topLeft = e.A > 0 || (e.A == 0 && e.B < 0);
    e.invA = e.A != 0 ? 1.0f / e.A : 0.0f;
  }
  // An edge inside the whole box at its lowest corner is inside at every pixel of it (the edge
  // function is monotonic along each axis): only the others clip the rows.
  ed->nclip = 0;
  for (int i = 0; i < 3; ++i) {
    const Edge& e = ed->e[i];
    const int cx = e.A >= 0 ? box.x0 : box.x1 - 1;
    const float cy = static_cast<float>(e.B >= 0 ? box.y0 : box.y1 - 1) + 0.5f;
    if (!Inside(e, e.B * cy, cx)) ed->clip[ed->nclip++] = e;
  }
  for (int i = 0; i < 3; ++i) ed->dr.A[i] = ed->e[i].A, ed->dr.C[i] = ed->e[i].C;
  ed->dr.inv = ed->inv, ed->dr.sgn = sgn, ed->dr.za = t.v[0].z, ed->dr.zb = t.v[1].z, ed->dr.zc = t.v[2].z;
}

// How a triangle's rows are drawn: filled with one word (flat), with the depths of a flat triangle
// under a test that always passes also held in the tile's memo (flat always), or shaded; and the
// shapes interpolated in one pass (one colour channel, and no coordinates or one of them).
struct RowPlan {
  int nc, nch;  // the coordinates and colour channels interpolated
  bool qRows;   // a coordinate's q is read: only where it divides or a stage takes indirect offsets
  bool ortho, earlyZ;
  bool flat, oneChannel, flatAlways, exact;
  bool depths;  // the pixel writer reads the span's depths (fog, the late depth test)
  Fill fill;
  DepthMemo* memo;
};

void PlanRows(const PixelState& ps, const TriSetup& ts, const Tri& t, const TriEdges& ed, const Rect& rect,
              RowPlan* plan) {
  const SVert& a = t.v[0];
  const SVert& b = t.v[1];
  const SVert& c = t.v[2];
  plan->qRows = false;
  for (int s = 0; s < ps.numStages; ++s) plan->qRows |= ts.smp[s].active && ts.smp[s].indirect;
  plan->nc = ps.numTexGens < kMaxCoords ? ps.numTexGens : kMaxCoords;
  plan->nch = ps.numChans < 2 ? ps.numChans : 2;
  plan->ortho = a.invw == 1.0f && b.invw == 1.0f && c.invw == 1.0f;
  plan->earlyZ = ps.zBeforeTex && ps.zCompare;
  plan->depths = ps.fogType != GX_FOG_NONE || (!ps.zBeforeTex && ps.zCompare) || gReferencePaths;
  plan->fill = Fill{};
  plan->flat = plan->ortho && FlatFillOnce(ps, ts, t, ed.e, ed.inv, plan->nch, plan->nc, &plan->fill);
  plan->oneChannel = plan->nch == 1 && plan->nc <= 1 && !gReferencePaths;
  plan->flatAlways = plan->flat && plan->earlyZ && ps.zFunc == GX_ALWAYS;
  plan->exact = plan->flatAlways && ExactEdges(ed.e);
  plan->memo = nullptr;
  if (plan->flatAlways && ps.zUpdate) {
    DepthKey key;
    for (int i = 0; i < 3; ++i) key.A[i] = ed.e[i].A, key.B[i] = ed.e[i].B, key.C[i] = ed.e[i].C;
    key.inv = ed.inv, key.sgn = ed.sgn, key.za = a.z, key.zb = b.z, key.zc = c.z;
    plan->memo = MemoFor((rect.y0 / kTileH) * kTilesX + rect.x0 / kTile, key);
  }
}

// A flat triangle's row [xs, xe) under a depth test that always passes: its depths copied from the
// memo where it holds them, else worked out (and held), with the fill.
inline void FlatAlwaysRowAt(const RowPlan& plan, const DepthRow& dr, const Rect& rect, int y, int xs,
                            int xe) {
  const int count = xe - xs;
  const size_t at = static_cast<size_t>(y) * kEfbWidth + xs;
  uint32_t* const crow = plan.fill.write ? gEfbColor + at : nullptr;
  DepthMemo* const memo = plan.memo;
  if (memo == nullptr) {
    if (crow != nullptr) FillRow(crow, count, nullptr, plan.fill);
    return;
  }
  uint32_t* const zrow = gEfbDepth + at;
  const int r = y - rect.y0;
  uint32_t* const held = memo->z[r] + (xs - rect.x0);
  if (memo->xs[r] <= xs - rect.x0 && xe - rect.x0 <= memo->xe[r]) {
    CopyRow(held, count, zrow, crow, plan.fill);
  } else {
    plan.exact ? FlatAlwaysRow<true>(dr, xs, count, zrow, crow, held, plan.fill)
               : FlatAlwaysRow<false>(dr, xs, count, zrow, crow, held, plan.fill);
    memo->xs[r] = static_cast<int16_t>(xs - rect.x0), memo->xe[r] = static_cast<int16_t>(xe - rect.x0);
  }
}

// A row's run of `count` pixels from xs: their weights and depths into `out`, and the early depth
// test marking those that pass in `pass`. The count that pass, and whether that is all of them.
inline int DepthOfRun(const PixelState& ps, const RowPlan& plan, const DepthRow& dr, const Rect& rect, int y,
                      int xs, int count, const RunOut& out, int32_t* pass, bool* whole) {
  *whole = true;
  if (plan.earlyZ) {
    const int n = DepthRunAs(ps.zFunc, dr, xs, count, gEfbDepth + static_cast<size_t>(y) * kEfbWidth + xs,
                             ps.zUpdate, xs + ((count + 7) & ~7) <= rect.x1, out, pass);
    *whole = n == count;
    return n;
  }
  if (plan.flat) return count;
  return DepthRun<GX_ALWAYS, false>(dr, xs, count, nullptr, false, false, out, nullptr);
}

// Adds a run's n passing pixels of `count`, at EFB place `at` on, to the span after its first m: their
// weights and depths are already in place, the survivors closing up over the pixels that failed from
// the first that failed on. Depths move only where `depths` asks: fog and the late depth test read
// them, neither of which a triangle tested early for depth has without fog.
inline void GatherRun(int at, int count, int n, bool whole, bool depths, const int32_t* pass, int m,
                      float* l0, float* l1, float* l2, Span* sp) {
  int k = 0;
  if (!whole)
    while (pass[k]) ++k;  // some pixel failed
  for (int p = 0; p < (whole ? n : k); ++p) sp->at[m + p] = at + p;
  if (whole) return;
  int p = m + k;
  if (depths) {
    for (; k < count; ++k) {
      const int from = m + k;
      l0[p] = l0[from], l1[p] = l1[from], l2[p] = l2[from];
      sp->z[p] = sp->z[from], sp->zq[p] = sp->zq[from], sp->at[p] = at + k;
      p += pass[k];
    }
  } else {
    for (; k < count; ++k) {
      const int from = m + k;
      l0[p] = l0[from], l1[p] = l1[from], l2[p] = l2[from], sp->at[p] = at + k;
      p += pass[k];
    }
  }
}

// A span's 1/w and its inverse, colours and coordinates from its n pixels' weights.
inline void InterpolateSpan(const PixelState& ps, const RowPlan& plan, const Tri& t, const float* l0,
                            const float* l1, const float* l2, int n, Span* span) {
  const SVert& a = t.v[0];
  const SVert& b = t.v[1];
  const SVert& c = t.v[2];
  Span& sp = *span;
  const int nc = plan.nc;
  if (plan.oneChannel) {
    const bool q = nc == 1 && (plan.qRows || ps.projective[0]);
    if (plan.ortho) {
      nc == 0 ? Interpolate<false, 0, false>(sp, l0, l1, l2, a, b, c, n)
      : q     ? Interpolate<false, 1, true>(sp, l0, l1, l2, a, b, c, n)
              : Interpolate<false, 1, false>(sp, l0, l1, l2, a, b, c, n);
    } else {
      nc == 0 ? Interpolate<true, 0, false>(sp, l0, l1, l2, a, b, c, n)
      : q     ? Interpolate<true, 1, true>(sp, l0, l1, l2, a, b, c, n)
              : Interpolate<true, 1, false>(sp, l0, l1, l2, a, b, c, n);
    }
    return;
  }
  if (plan.ortho) {
    for (int p = 0; p < n; ++p) sp.iw[p] = 1.0f, sp.inv[p] = 1.0f;
  } else {
    for (int p = 0; p < n; ++p) {
      const float iw = l0[p] * a.invw + l1[p] * b.invw + l2[p] * c.invw;
      sp.iw[p] = iw;
      sp.inv[p] = InvOrZero(iw);
    }
  }
  for (int ch = 0; ch < plan.nch; ++ch) {
    for (int k = 0; k < 4; ++k) {
      const float ca = a.c[ch][k], cb = b.c[ch][k], cc = c.c[ch][k];
      float* out = sp.c[ch][k];
      for (int p = 0; p < n; ++p) out[p] = l0[p] * ca + l1[p] * cb + l2[p] * cc;
    }
  }
  for (int tc = 0; tc < nc; ++tc) {
    for (int k = 0; k < (plan.qRows || ps.projective[tc] ? 3 : 2); ++k) {
      const float ta = a.t[tc][k], tb = b.t[tc][k], tcv = c.t[tc][k];
      float* out = sp.t[tc][k];
      for (int p = 0; p < n; ++p) out[p] = l0[p] * ta + l1[p] * tb + l2[p] * tcv;
    }
  }
}

// Shades and writes the span's m gathered pixels, padded to whole groups of eight (the lanes past m
// repeat the last); `contiguous` where they are one whole run of one row.
inline void ShadeGathered(const PixelState& ps, const TriSetup& ts, const RowPlan& plan, const Tri& t, int m,
                          bool contiguous, float* l0, float* l1, float* l2, Span* sp) {
  const int n = (m + 7) & ~7;
  for (int p = m; p < n; ++p) {
    l0[p] = l0[m - 1], l1[p] = l1[m - 1], l2[p] = l2[m - 1];
    sp->at[p] = sp->at[m - 1], sp->z[p] = sp->z[m - 1], sp->zq[p] = sp->zq[m - 1];
  }
  sp->n = m, sp->padded = n;
  sp->contiguous = contiguous;
  InterpolateSpan(ps, plan, t, l0, l1, l2, n, sp);
  alignas(32) int32_t src[4][kTile];
  if (ts.direct) {
    ShadeDirect(ps, ts, *sp, plan.nc, src);
  } else {
    ShadeTev(ps, ts, *sp, plan.nc, src);
  }
  WriteSpan(ps, *sp, src);
}

// The coarse depth of a tile's blocks of 8 x 8 pixels while the tile is drawn: per block, once asked
// for, the greatest of its stored depths as the depth test compares them (signed). It stays an upper
// bound while only lower depths are written (the tests less, less or equal and equal), so those keep
// it, loose, rather than read the block again for each triangle; a triangle that may write a greater
// one forgets the blocks its box covers, which are read again when next asked for. It lives only while
// one participant draws the tile, the only writer of its depths meanwhile, so the clears, copies,
// pokes and reads between flushes never see it.
constexpr int kBlock = 8;
constexpr int kBlocksX = kTile / kBlock, kBlocksY = kTileH / kBlock;
static_assert(kBlocksX * kBlocksY <= 32 && kEfbWidth % kBlock == 0, "a tile's blocks fit one word of marks");
struct CoarseDepth {
  int x0, y0;      // the tile's first pixel
  uint32_t known;  // the blocks whose greatest depth is held
  int32_t max[kBlocksX * kBlocksY];
};

// The greatest stored depth of block (bx, by) of the tile.
inline int32_t BlockMax(CoarseDepth* cd, int bx, int by) {
  const int b = by * kBlocksX + bx;
  if ((cd->known >> b) & 1u) return cd->max[b];
  const int x0 = cd->x0 + bx * kBlock, y0 = cd->y0 + by * kBlock;
  const int y1 = y0 + kBlock < kEfbHeight ? y0 + kBlock : kEfbHeight;
  int32_t m = INT32_MIN;
  for (int y = y0; y < y1; ++y) {
    const uint32_t* row = gEfbDepth + static_cast<size_t>(y) * kEfbWidth + x0;
    for (int k = 0; k < kBlock; ++k) {
      const int32_t z = static_cast<int32_t>(row[k]);
      m = z > m ? z : m;
    }
  }
  cd->known |= 1u << b, cd->max[b] = m;
  return m;
}

// Forgets the blocks that a triangle's box [x0, x1) by [y0, y1) touches, where it may write depths
// greater than those stored.
inline void ForgetBlocks(CoarseDepth* cd, const PixelState& ps, int x0, int y0, int x1, int y1) {
  if (!ps.zCompare || !ps.zUpdate || ps.zFunc == GX_NEVER || ps.zFunc == GX_LESS || ps.zFunc == GX_LEQUAL ||
      ps.zFunc == GX_EQUAL)
    return;
  if (cd->known == 0) return;
  const int bx0 = (x0 - cd->x0) / kBlock, bx1 = (x1 - 1 - cd->x0) / kBlock;
  const int by0 = (y0 - cd->y0) / kBlock, by1 = (y1 - 1 - cd->y0) / kBlock;
  const uint32_t columns = (2u << bx1) - (1u << bx0);  // the marks of blocks bx0 to bx1 of a band
  for (int by = by0; by <= by1; ++by) cd->known &= ~(columns << (by * kBlocksX));
}

// Cuts from both ends of each row's run [xs[r], xe[r]) of the box the blocks in which no pixel of the
// triangle can pass an early depth test less (or less or equal): where the least depth the walk can
// quantise over the block is not below (is above) the block's greatest stored depth. That least depth
// is taken from the depth's plane over the block's corners in double, less a bound on what the walk's
// float arithmetic can lose (each edge function, weight and sum rounds within a few units in the last
// place of its terms' sizes), and quantised less a bound on the walk's quantising, which is monotonic:
// no pixel the walk would pass is cut. The blocks inside the runs are judged too, and those hidden
// marked per band in `inner` (bit bx of band by), for the walk to skip. Whether any pixel is left.
bool CutHiddenBlocks(const Tri& t, const TriEdges& ed, const PixelState& ps, const Rect& box, CoarseDepth* cd,
                     int* xs, int* xe, uint32_t* inner) {
  const bool less = ps.zFunc == GX_LESS;
  const float s = ed.inv * ed.sgn;  // as the walk takes the weights' scale
  const double sd = s;
  double ax = 0, ay = 0, c0 = 0, loss = 0;
  for (int i = 0; i < 3; ++i) {
    const Edge& e = ed.e[i];
    const double z = t.v[i].z;
    // The edge function's and the weight's sizes at the farthest pixel; the bound holds where no float
    // of the walk overflows (nor so becomes not a number, which it would quantise as the near plane).
    const double size = std::fabs(static_cast<double>(e.A)) * kEfbWidth +
                        std::fabs(static_cast<double>(e.B)) * kEfbHeight +
                        std::fabs(static_cast<double>(e.C));
    if (!(size < 0x1p100 && std::fabs(sd) * size < 0x1p100 && std::fabs(z) < 0x1p20)) return true;
    ax += sd * e.A * z, ay += sd * e.B * z, c0 += sd * e.C * z;
    loss += std::fabs(sd * z) * size;
  }
  loss *= 0x1p-19;
  if (!(loss < 1.0)) return true;
  const int by0 = (box.y0 - cd->y0) / kBlock, by1 = (box.y1 - 1 - cd->y0) / kBlock;
  bool any = false;
  for (int by = by0; by <= by1; ++by) {
    // Each block of the band judged once, when a run's end first reaches it.
    uint32_t judged = 0, hidden = 0;
    const double py0 = cd->y0 + by * kBlock + 0.5, py1 = py0 + (kBlock - 1);
    auto isHidden = [&](int x) {
      const int bx = (x - cd->x0) / kBlock;
      if ((judged >> bx) & 1u) return ((hidden >> bx) & 1u) != 0;
      const double px0 = cd->x0 + bx * kBlock + 0.5, px1 = px0 + (kBlock - 1);
      const double least = c0 + (ax < 0 ? ax * px1 : ax * px0) + (ay < 0 ? ay * py1 : ay * py0) - loss;
      // Quantised with room for the walk's two roundings of z 2^24 + 1/2, each within one unit.
      const double q = least * 16777215.0 + 0.5 - 4.0;
      const int32_t zq = q <= 0 ? 0 : (q >= 16777215.0 ? 16777215 : static_cast<int32_t>(q));
      const int32_t stored = BlockMax(cd, bx, by);
      const bool h = less ? zq >= stored : zq > stored;
      judged |= 1u << bx, hidden |= (h ? 1u : 0u) << bx;
      return h;
    };
    const int r0 = (cd->y0 + by * kBlock > box.y0 ? cd->y0 + by * kBlock : box.y0) - box.y0;
    const int r1 = (cd->y0 + (by + 1) * kBlock < box.y1 ? cd->y0 + (by + 1) * kBlock : box.y1) - box.y0;
    // The blocks the band's runs reach past their first and last, judged once the ends are cut.
    int lo = INT32_MAX, hi = INT32_MIN;
    for (int r = r0; r < r1; ++r) {
      int a = xs[r], b = xe[r];
      while (a < b && isHidden(a)) a = (a - cd->x0) / kBlock * kBlock + kBlock + cd->x0;
      while (a < b && isHidden(b - 1)) b = (b - 1 - cd->x0) / kBlock * kBlock + cd->x0;
      if (a >= b) a = b = xs[r];
      xs[r] = a, xe[r] = b;
      if (a < b) lo = a < lo ? a : lo, hi = b > hi ? b : hi;
    }
    inner[by] = 0;
    if (lo >= hi) continue;
    any = true;
    const int bx0 = (lo - cd->x0) / kBlock, bx1 = (hi - 1 - cd->x0) / kBlock;
    for (int bx = bx0 + 1; bx < bx1; ++bx) isHidden(cd->x0 + bx * kBlock);
    inner[by] = hidden;
  }
  return any;
}

// Whether the corners of a rectangle decide an edge over it: its terms are finite and small enough that
// no sum at a pixel of the EFB overflows, so that the edge function is a number at every pixel and, as
// each product and sum rounds monotonically, monotonic along each axis.
inline bool CornersDecide(const Edge& e) {
  return std::fabs(e.A) < 1e30f && std::fabs(e.B) < 1e30f && std::fabs(e.C) < 1e30f;
}

// Each row's run of the box inside the clipping edges, judged a band of blocks (kBlock rows of the box)
// at a time with the pixel test itself at the band's corners: an edge's greatest value over a rectangle
// lies at the corner farthest along (A, B) and its least at the opposite one, so a band whose greatest is
// outside is outside at every pixel, and one whose least is inside is inside at every pixel, the fill
// rule's ties included as the test decides them. A band outside an edge is empty, one inside it is not
// clipped by it, and only the rows of the bands it cuts (one stretch of rows, since the judgement is
// monotonic down the box too) are walked for its boundary pixel by pixel (ClipRows).
//
// Judging the blocks of each band one by one as well was measured to cost more than the row clipping it
// saves: a row's boundary is found from its estimate in a few pixel tests whatever the row's length.
void ClipByBands(const TriEdges& ed, const Rect& box, int* xs, int* xe) {
  const int boxRows = box.y1 - box.y0;
  for (int r = 0; r < boxRows; ++r) xs[r] = box.x0, xe[r] = box.x1;
  for (int i = 0; i < ed.nclip; ++i) {
    const Edge& e = ed.clip[i];
    if (!CornersDecide(e)) {
      ClipRows(e, box.y0, boxRows, xs, xe);
      continue;
    }
    const int lowX = e.A >= 0 ? box.x0 : box.x1 - 1, highX = e.A >= 0 ? box.x1 - 1 : box.x0;
    int cut0 = boxRows, cut1 = 0;  // the rows of the bands the edge cuts
    for (int y0 = box.y0; y0 < box.y1;) {
      const int y1 = (y0 / kBlock + 1) * kBlock < box.y1 ? (y0 / kBlock + 1) * kBlock : box.y1;
      const float top = static_cast<float>(y0) + 0.5f, bottom = static_cast<float>(y1 - 1) + 0.5f;
      const int r0 = y0 - box.y0, r1 = y1 - box.y0;
      if (!Inside(e, e.B * (e.B >= 0 ? bottom : top), highX)) {
        for (int r = r0; r < r1; ++r) xe[r] = xs[r];
      } else if (!Inside(e, e.B * (e.B >= 0 ? top : bottom), lowX)) {
        cut0 = r0 < cut0 ? r0 : cut0, cut1 = r1;
      }
      y0 = y1;
    }
    if (cut0 < cut1) ClipRows(e, box.y0 + cut0, cut1 - cut0, xs + cut0, xe + cut0);
  }
}

// One triangle drawn inside one rectangle of the EFB (a tile), row by row: each row's run of pixels
// inside its edges is tested for depth, then filled with one word (a flat triangle), or gathered into
// a span that is shaded and written once it is full.
#if defined(TAVELIN_GX_COUNTERS)
thread_local PixelCounts tCounts;
#endif

void DrawTriangleInRect(const Tri& t, const Rect& rect, CoarseDepth* cd) {
  const PixelState& ps = gStates[t.state];
#if defined(TAVELIN_GX_COUNTERS)
  const int kind = gFlushForTexture ? 3 : !ps.colorUpdate ? 0 : ps.blendMode != GX_BM_NONE ? 2 : 1;
  uint64_t& walked = tCounts.walked[kind];
  uint64_t& passed = tCounts.passed[kind];
#endif
  float area;
  Rect box;
  if (!TriangleBox(ps, t, rect, &area, &box)) return;
  ForgetBlocks(cd, ps, box.x0, box.y0, box.x1, box.y1);
  TriEdges ed;
  MakeEdges(t, area, box, &ed);
  // The span and its pixels' barycentric weights; each row's run is worked out where it joins the
  // span, in groups of eight, hence the eight more. The run's early z marks are words, so that the
  // test loop keeps the vector width of its z values.
  Span sp;
  alignas(32) float l0[kTile + 8], l1[kTile + 8], l2[kTile + 8];
  alignas(32) int32_t pass[kTile + 8];
  // The pixels gathered so far, the rows they come from, and whether the last was a whole run.
  int m = 0, rows = 0;
  bool wholeRun = false;
  // Each row's run inside the edges, all rows at once an edge at a time.
  const int boxRows = box.y1 - box.y0;
  alignas(32) int runStart[kTileH], runEnd[kTileH];
  if (gReferencePaths) {
    for (int r = 0; r < boxRows; ++r) runStart[r] = box.x0, runEnd[r] = box.x1;
    for (int i = 0; i < ed.nclip; ++i)
      for (int r = 0; r < boxRows; ++r)
        ClipRow(ed.clip[i], ed.clip[i].B * (static_cast<float>(box.y0 + r) + 0.5f), &runStart[r], &runEnd[r]);
  } else {
    ClipByBands(ed, box, runStart, runEnd);
  }
#if defined(TAVELIN_GX_COUNTERS)
  for (int r = 0; r < boxRows; ++r)
    if (runEnd[r] > runStart[r]) walked += static_cast<uint64_t>(runEnd[r] - runStart[r]);
#endif
  // Blocks hidden behind what is stored are cut before anything else is worked out: a triangle hidden
  // in the whole tile costs no more. Those inside the runs are skipped by the walk.
  uint32_t innerHidden[kBlocksY] = {};
  if (ps.zBeforeTex && ps.zCompare && (ps.zFunc == GX_LESS || ps.zFunc == GX_LEQUAL) && !gReferencePaths &&
      !CutHiddenBlocks(t, ed, ps, box, cd, runStart, runEnd, innerHidden))
    return;
  TriSetup ts;
  SetupTriangle(ps, t, &ts);
  RowPlan plan;
  PlanRows(ps, ts, t, ed, rect, &plan);
  DepthRow dr = ed.dr;
  // A run [xs, xe) of row y, whose row terms are in dr.
  auto walkRun = [&](int y, int xs, int xe) {
    const int count = xe - xs;
    // A span without room for the whole run is shaded first (how pixels are gathered does not change
    // what they get).
    if (!plan.flat && m + count > kTile) {
      ShadeGathered(ps, ts, plan, t, m, rows == 1 && wholeRun, l0, l1, l2, &sp);
      m = 0, rows = 0;
    }
    const RunOut out = {l0 + m, l1 + m, l2 + m, sp.z + m, sp.zq + m};
    bool whole;
    const int n = DepthOfRun(ps, plan, dr, rect, y, xs, count, out, pass, &whole);
#if defined(TAVELIN_GX_COUNTERS)
    passed += static_cast<uint64_t>(n);
#endif
    if (n == 0) return;
    if (plan.flat) {
      if (plan.fill.write)
        FillRow(gEfbColor + static_cast<size_t>(y) * kEfbWidth + xs, count, whole ? nullptr : pass,
                plan.fill);
      return;
    }
    GatherRun(y * kEfbWidth + xs, count, n, whole, plan.depths, pass, m, l0, l1, l2, &sp);
    m += n, ++rows;
    wholeRun = whole;
  };
  for (int y = box.y0; y < box.y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    const int xs = runStart[y - box.y0], xe = runEnd[y - box.y0];
    const int count = xe - xs;
    if (count <= 0) continue;
#if defined(TAVELIN_GX_COUNTERS)
    if (plan.flatAlways) passed += static_cast<uint64_t>(count);
#endif
    for (int i = 0; i < 3; ++i) dr.Bpy[i] = ed.e[i].B * py;
    if (plan.flatAlways) {
      FlatAlwaysRowAt(plan, dr, rect, y, xs, xe);
      continue;
    }
    // The run, less the hidden blocks inside it: the pieces between them walked one by one.
    const uint32_t hidden = innerHidden[(y - rect.y0) / kBlock];
    if (hidden == 0) {
      walkRun(y, xs, xe);
      continue;
    }
    int a = xs;
    while (a < xe) {
      int b = a;
      while (b < xe && !((hidden >> ((b - rect.x0) / kBlock)) & 1u))
        b = ((b - rect.x0) / kBlock + 1) * kBlock + rect.x0;
      b = b < xe ? b : xe;
      if (b > a) walkRun(y, a, b);
      while (b < xe && ((hidden >> ((b - rect.x0) / kBlock)) & 1u))
        b = ((b - rect.x0) / kBlock + 1) * kBlock + rect.x0;
      a = b;
    }
  }
  if (m > 0) ShadeGathered(ps, ts, plan, t, m, rows == 1 && wholeRun, l0, l1, l2, &sp);
}

}  // namespace

// Drawn with the host's widest vectors where it has them; the arithmetic is the same on every path.
GX_HOT_CLONES void DrawTile(int tile) {
  const int tx = tile % kTilesX, ty = tile / kTilesX;
  const int x0 = tx * kTile, y0 = ty * kTileH;
  const Rect rect = {x0, y0, x0 + kTile > kEfbWidth ? kEfbWidth : x0 + kTile,
                     y0 + kTileH > kEfbHeight ? kEfbHeight : y0 + kTileH};
  const HostVec<const Tri*>& bin = gBins[tile];
  CoarseDepth cd;
  cd.x0 = x0, cd.y0 = y0, cd.known = 0;
  for (uint32_t i = 0; i < bin.size; ++i) DrawTriangleInRect(*bin[i], rect, &cd);
#if defined(TAVELIN_GX_COUNTERS)
  AddPixelCounts(tCounts);
  tCounts = PixelCounts{};
#endif
}

}  // namespace gxhost::raster

// The host GX's general TEV over a span of pixels: the texels of each stage (from the span sampler, or
// per pixel where a stage takes indirect offsets), then each stage's colour and alpha combined from
// its table of input rows, stage after stage, into the colour that leaves the last stage.
#include <cmath>
#include <cstring>

#include "platform/gx/gx_raster_span.h"

namespace gxhost::raster {

namespace {

// The texture colours of stage `s` over a span, through its swap table, on the general path that
// takes indirect offsets: each pixel's coordinates, offsets and texel as the per-texel sampler takes
// them, with what the stage holds over the whole span worked out once.
void StageTexelsIndirect(const PixelState& ps, const TriSetup& ts, int s, const Span& sp, int nc, int n,
                         float (*prevInd)[2], int32_t* const rows[4]) {
  const TevStage& st = ps.stage[s];
  const uint32_t map = st.map;
  const Decoded& d = gDecoded[static_cast<uint32_t>(ps.decoded[map])];
  const GXTexObj& to = ps.maps[map];
  const float* const tc0 = CoordRow(sp, nc, st.coord, 0);
  const float* const tc1 = CoordRow(sp, nc, st.coord, 1);
  const float* const tc2 = CoordRow(sp, nc, st.coord, 2);
  const bool projective = ps.projective[st.coord];
  const float dw = static_cast<float>(d.w), dh = static_cast<float>(d.h);
  const float lod = ts.lod[s];
  const uint8_t* sw = ps.swap[st.texSwap];
  auto wrapInd = [](float c, uint32_t mode) {
    if (mode == GX_ITW_OFF) return c;
    if (mode == GX_ITW_0) return 0.0f;
    const float period = static_cast<float>(256 >> (mode - 1));
    return c - std::floor(c / period) * period;
  };
  // The indirect texture, where the stage reads one: sampled nearest at its scaled coordinates.
  const Decoded* id = nullptr;
  const IndOrder* io = nullptr;
  GXTexObj near{};
  if (st.indStage < ps.numIndStages && st.indMtx >= GX_ITM_0 && st.indMtx <= GX_ITM_2) {
    io = &ps.indOrder[st.indStage];
    if (io->map < kMaxMaps && ps.decoded[io->map] >= 0) {
      id = &gDecoded[static_cast<uint32_t>(ps.decoded[io->map])];
      near = ps.maps[io->map];
      near.magFilter = near.minFilter = GX_NEAR;
    }
  }
  const float* const ic0 = id ? CoordRow(sp, nc, io->coord, 0) : kZeros;
  const float* const ic1 = id ? CoordRow(sp, nc, io->coord, 1) : kZeros;
  const float* const ic2 = id ? CoordRow(sp, nc, io->coord, 2) : kOnes;
  const float idw = id ? static_cast<float>(id->w) : 0.0f, idh = id ? static_cast<float>(id->h) : 0.0f;
  const float divS = id ? static_cast<float>(1u << io->scaleS) : 1.0f;
  const float divT = id ? static_cast<float>(1u << io->scaleT) : 1.0f;
  const int32_t mask = (1 << (8 - static_cast<int>(st.indFormat))) - 1;
  int32_t biasAdd[3];
  for (int k = 0; k < 3; ++k)
    biasAdd[k] = (st.indBias & (1u << k)) ? (st.indFormat == GX_ITF_8 ? -128 : 1) : 0;
  const IndMtx& m = ps.indMtx[id ? st.indMtx - GX_ITM_0 : 0];
  const float sc = Pow2(m.scaleExp);
  for (int p = 0; p < n; ++p) {
    const float inv = sp.inv[p];
    float u, v;
    if (projective) {
      float q = tc2[p] * inv;
      if (q == 0) q = 1e-6f;
      u = tc0[p] * inv / q * dw;
      v = tc1[p] * inv / q * dh;
    } else {
      u = tc0[p] * inv * dw;
      v = tc1[p] * inv * dh;
    }
    u = wrapInd(u, st.indWrapS), v = wrapInd(v, st.indWrapT);
    float off[2] = {0, 0};
    if (id != nullptr) {
      float iq = ic2[p] * inv;
      if (iq == 0) iq = 1e-6f;
      const float is = ic0[p] * inv / iq * idw / divS;
      const float it = ic1[p] * inv / iq * idh / divT;
      const Rgba o = Sample(*id, near, is, it, 0.0f);
      const int32_t comp[3] = {(o.a & mask) + biasAdd[0], (o.b & mask) + biasAdd[1],
                               (o.g & mask) + biasAdd[2]};
      for (int r = 0; r < 2; ++r)
        off[r] = (m.m[r][0] * comp[0] + m.m[r][1] * comp[1] + m.m[r][2] * comp[2]) * sc;
    }
    if (st.indAddPrev) off[0] += prevInd[p][0], off[1] += prevInd[p][1];
    prevInd[p][0] = off[0], prevInd[p][1] = off[1];
    u += off[0], v += off[1];
    const Rgba t = Sample(d, to, u, v, lod);
    const int32_t raw[4] = {t.r, t.g, t.b, t.a};
    for (int i = 0; i < 4; ++i) rows[i][p] = raw[sw[i]];
  }
}

// ---- The span sampler ----------------------------------------------------------------------------

// Fetches one stage's texels for a span from its texel coordinates, into the texture rows (after
// the stage's swap table). The integer coordinates and weights come first in a pass of their own.
template <int Kind, bool Linear, bool Identity>
void FetchSpan(const StageSampler& sm, const uint8_t* sw, const float* u, const float* v, int n,
               int32_t* const out[4]) {
  if constexpr (Kind == kWrapQuads || Kind == kWrapClampQuads || Kind == kWrapClampPairs) {
    alignas(32) uint32_t mixed[kTile];
    if constexpr (Kind == kWrapClampPairs) {
      PairMix(sm, u, v, n, mixed);
    } else {
      QuadMix<Kind>(sm, u, v, n, mixed);
    }
    for (int p = 0; p < n; ++p) {
      const uint32_t mix = mixed[p];
      for (int i = 0; i < 4; ++i)
        out[i][p] = static_cast<int32_t>((mix >> (8 * (Identity ? i : sw[i]))) & 255);
    }
    return;
  }
  const int w = sm.w, h = sm.h;
  const uint32_t* px = sm.words;
  alignas(32) int32_t ui[kTile], vi[kTile];
  if (Linear) {
    for (int p = 0; p < n; ++p)
      ui[p] = FloorInt((u[p] - 0.5f) * 256.0f), vi[p] = FloorInt((v[p] - 0.5f) * 256.0f);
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
      const uint32_t mix = Bilerp<uint32_t>(a, b, c, e, static_cast<uint32_t>(ui[p] & 255),
                                            static_cast<uint32_t>(vi[p] & 255));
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
  } else if (sm.clamped && sm.linear && sm.w >= 2 && sm.h >= 2) {
    FetchSpanSwapped<kWrapClampPairs, true>(sm, sw, u, v, n, out);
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

// ---- The TEV's stages ------------------------------------------------------------------------------

// The rows a span's stages read their inputs from (see TevRow): the rows of registers, texels and
// konstants are filled here, the rasterised colours and the constants are read where they lie.
struct TevInputs {
  alignas(32) int32_t S[kRowsFilled][kTile];
  const int32_t* R[kRows];
  int n;
  // The register rows filled so far: from the registers when first read, unless a stage wrote them
  // before.
  uint32_t regRowsReady;

  void Init(int padded) {
    n = padded;
    regRowsReady = 0;
    for (int r = 0; r < kRowsFilled; ++r) R[r] = S[r];
    for (int r = kRowOne; r < kRows; ++r)
      R[r] = r < kRowHalf ? kRow255.v : (r < kRowZero ? kRow128.v : kRow0.v);
  }
  void EnsureRegRow(const PixelState& ps, uint32_t r) {
    if (r >= kRowsOfRegisters || (regRowsReady & (1u << r))) return;
    for (int p = 0; p < n; ++p) S[r][p] = ps.tevReg[r >> 2][r & 3];
    regRowsReady |= 1u << r;
  }
  // The row a colour argument reads for channel i, and an alpha argument's.
  const int32_t* Colour(uint32_t arg, int i) const {
    return R[kColourArg[arg] + (kColourBroadcast[arg] ? 0 : i)];
  }
  const int32_t* Alpha(uint32_t arg) const { return R[kAlphaArg[arg]]; }
};

// The rasterised colours of a span as the TEV takes them, converted only for the channels some
// stage reads; the others read zero.
struct RasterisedRows {
  alignas(32) int32_t raw[2][4][kTile];
  const int32_t* row[2][4];
};

inline bool ReadsColour0(uint32_t ch) { return ch == GX_COLOR0 || ch == GX_ALPHA0 || ch == GX_COLOR0A0; }
inline bool ReadsColour1(uint32_t ch) { return ch == GX_COLOR1 || ch == GX_ALPHA1 || ch == GX_COLOR1A1; }

void ConvertRasterised(const PixelState& ps, const Span& sp, RasterisedRows* rr) {
  const int n = sp.padded;
  bool rasUsed[2] = {false, false};
  for (int s = 0; s < ps.numStages; ++s) {
    const uint32_t ch = ps.stage[s].chan;
    if (ReadsColour0(ch)) rasUsed[0] = true;
    if (ReadsColour1(ch)) rasUsed[1] = true;
  }
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < 4; ++i) {
      rr->row[c][i] = kRow0.v;
      if (!rasUsed[c] || c >= ps.numChans) continue;
      int32_t* out = rr->raw[c][i];
      rr->row[c][i] = out;
      const float* col = sp.c[c][i];
      for (int p = 0; p < n; ++p) out[p] = Clamp(static_cast<int32_t>(col[p] * sp.inv[p] + 0.5f), 0, 255);
    }
  }
}

// Points stage s's rasterised and texel rows at its values, samples its texels, fills its konstant
// rows where some stage reads them, and the register rows its arguments read.
void StageInputs(const PixelState& ps, const TriSetup& ts, int s, const Span& sp, int nc,
                 const RasterisedRows& rr, bool konstRead, float (*prevInd)[2], TevInputs* in) {
  const int n = in->n;
  const TevStage& st = ps.stage[s];
  const uint32_t ch = st.chan;
  const bool hasRas = ReadsColour0(ch) || ReadsColour1(ch);
  const int idx = ReadsColour1(ch) ? 1 : 0;
  const uint8_t* rsw = ps.swap[st.rasSwap];
  for (int i = 0; i < 4; ++i) in->R[kRowRas + i] = hasRas ? rr.row[idx][rsw[i]] : kRow0.v;
  const StageSampler& sm = ts.smp[s];
  if (sm.active) {
    int32_t* const rows[4] = {in->S[kRowTex], in->S[kRowTex + 1], in->S[kRowTex + 2], in->S[kRowTex + 3]};
    for (int i = 0; i < 4; ++i) in->R[kRowTex + i] = rows[i];
    if (!sm.indirect) {
      SampleSpan(ps, sm, st, sp, nc, rows);
    } else {
      StageTexelsIndirect(ps, ts, s, sp, nc, n, prevInd, rows);
    }
  } else {
    for (int i = 0; i < 4; ++i) in->R[kRowTex + i] = kRow255.v;
  }
  const int32_t k[4] = {ps.kc[s][0], ps.kc[s][1], ps.kc[s][2], ps.ka[s]};
  if (konstRead)
    for (int i = 0; i < 4; ++i)
      for (int p = 0; p < n; ++p) in->S[kRowKonst + i][p] = k[i];
  for (const uint32_t arg : {st.ca, st.cb, st.cc, st.cd}) {
    const uint32_t base = kColourArg[arg];
    in->EnsureRegRow(ps, base);
    if (!kColourBroadcast[arg]) in->EnsureRegRow(ps, base + 1), in->EnsureRegRow(ps, base + 2);
  }
  for (const uint32_t arg : {st.aa, st.ab, st.ac, st.ad}) in->EnsureRegRow(ps, kAlphaArg[arg]);
}

// Whether an op with its bias, scale and clamp is a plain clamped d + lerp(a, b, c), whose common
// forms have loops of their own.
inline bool PlainAdd(uint32_t op, uint32_t bias, uint32_t scale, GXBool clamp) {
  return op == GX_TEV_ADD && bias == GX_TB_ZERO && scale == GX_CS_SCALE_1 && clamp;
}

// An add or a subtract with any bias, scale and clamp over a span, with ApplyOp's arithmetic in a
// loop that vectorises. The halving truncates toward zero as ApplyOp's division does, which matters
// for the negative values an unclamped op keeps.
inline void ArithmeticRow(uint32_t op, uint32_t bias, uint32_t scale, GXBool clamp, const int32_t* A,
                          const int32_t* B, const int32_t* C, const int32_t* D, int n, int32_t* out) {
  const int32_t add = bias == GX_TB_ADDHALF ? 128 : (bias == GX_TB_SUBHALF ? -128 : 0);
  const int32_t mul = scale == GX_CS_SCALE_2 ? 2 : (scale == GX_CS_SCALE_4 ? 4 : 1);
  const int32_t half = scale == GX_CS_DIVIDE_2 ? 1 : 0;
  const int32_t sign = op == GX_TEV_SUB ? -1 : 1;
  const int32_t lo = clamp ? 0 : -1024, hi = clamp ? 255 : 1023;
  for (int p = 0; p < n; ++p) {
    const int32_t r = (D[p] + sign * Lerp8(A[p], B[p], C[p]) + add) * mul;
    out[p] = Clamp((r + (r < 0 ? half : 0)) >> half, lo, hi);
  }
}

// The comparison ops: of packed red, green-red or blue-green-red values, and channel by channel.
inline bool PackedCompareOp(uint32_t op) { return op >= GX_TEV_COMP_R8_GT && op <= GX_TEV_COMP_BGR24_EQ; }
inline bool ChannelCompareOp(uint32_t op) { return op >= GX_TEV_COMP_RGB8_GT; }
inline bool CompareChannel(uint32_t op, int32_t a, int32_t b) {
  return op & 1 ? Clamp(a, 0, 255) == Clamp(b, 0, 255) : Clamp(a, 0, 255) > Clamp(b, 0, 255);
}

// A stage's colour output over the span, each of red, green and blue.
void CombineColour(const TevStage& st, const TevInputs& in, int32_t (*outC)[kTile]) {
  const int n = in.n;
  if (PlainAdd(st.cop, st.cbias, st.cscale, st.cclamp)) {
    for (int i = 0; i < 3; ++i) {
      const int32_t *A = in.Colour(st.ca, i), *B = in.Colour(st.cb, i), *C = in.Colour(st.cc, i),
                    *D = in.Colour(st.cd, i);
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
    return;
  }
  if (st.cop <= GX_TEV_SUB) {
    for (int i = 0; i < 3; ++i)
      ArithmeticRow(st.cop, st.cbias, st.cscale, st.cclamp, in.Colour(st.ca, i), in.Colour(st.cb, i),
                    in.Colour(st.cc, i), in.Colour(st.cd, i), n, outC[i]);
    return;
  }
  for (int p = 0; p < n; ++p) {
    int32_t ca[3], cb[3], cc[3], cd[3];
    for (int i = 0; i < 3; ++i) {
      ca[i] = in.Colour(st.ca, i)[p], cb[i] = in.Colour(st.cb, i)[p], cc[i] = in.Colour(st.cc, i)[p],
      cd[i] = in.Colour(st.cd, i)[p];
    }
    const bool packedC = PackedCompareOp(st.cop) && PackedCompare(st.cop, ca, cb);
    for (int i = 0; i < 3; ++i) {
      const bool cmp = ChannelCompareOp(st.cop) ? CompareChannel(st.cop, ca[i], cb[i]) : packedC;
      outC[i][p] = ApplyOp(st.cop, st.cbias, st.cscale, st.cclamp, ca[i], cb[i], cc[i], cd[i], cmp);
    }
  }
}

// A stage's alpha output over the span. The packed comparisons compare the colour arguments.
void CombineAlpha(const TevStage& st, const TevInputs& in, int32_t* outA) {
  const int n = in.n;
  const int32_t *AA = in.Alpha(st.aa), *AB = in.Alpha(st.ab), *AC = in.Alpha(st.ac), *AD = in.Alpha(st.ad);
  if (PlainAdd(st.aop, st.abias, st.ascale, st.aclamp)) {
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
    return;
  }
  if (st.aop <= GX_TEV_SUB) {
    ArithmeticRow(st.aop, st.abias, st.ascale, st.aclamp, AA, AB, AC, AD, n, outA);
    return;
  }
  for (int p = 0; p < n; ++p) {
    bool cmpA = false;
    if (ChannelCompareOp(st.aop)) {
      cmpA = CompareChannel(st.aop, AA[p], AB[p]);
    } else if (st.aop >= GX_TEV_COMP_R8_GT) {
      int32_t ca[3], cb[3];
      for (int i = 0; i < 3; ++i) ca[i] = in.Colour(st.ca, i)[p], cb[i] = in.Colour(st.cb, i)[p];
      cmpA = PackedCompare(st.aop, ca, cb);
    }
    outA[p] = ApplyOp(st.aop, st.abias, st.ascale, st.aclamp, AA[p], AB[p], AC[p], AD[p], cmpA);
  }
}

}  // namespace

GX_HOT_CLONES void ShadeTev(const PixelState& __restrict ps, const TriSetup& __restrict ts,
                            const Span& __restrict sp, int nc, int32_t (*__restrict src)[kTile]) {
  const int n = sp.padded;
  TevInputs in;
  in.Init(n);
  RasterisedRows rr;
  ConvertRasterised(ps, sp, &rr);
  bool anyIndirect = false;
  for (int s = 0; s < ps.numStages; ++s) anyIndirect |= ts.smp[s].active && ts.smp[s].indirect;
  float prevInd[kTile][2];
  if (anyIndirect) std::memset(prevInd, 0, sizeof prevInd);
  const bool konstRead = (ps.rowsRead & kKonstRowsMask) != 0;
  int32_t lastOutC = 0, lastOutA = 0;
  alignas(32) int32_t outC[3][kTile], outA[kTile];
  for (int s = 0; s < ps.numStages; ++s) {
    const TevStage& st = ps.stage[s];
    StageInputs(ps, ts, s, sp, nc, rr, konstRead, prevInd, &in);
    CombineColour(st, in, outC);
    CombineAlpha(st, in, outA);
    // The last stage's output is the pixel's colour: nothing reads it from the registers after.
    if (s == ps.numStages - 1) {
      for (int i = 0; i < 3; ++i)
        for (int p = 0; p < n; ++p) src[i][p] = Clamp(outC[i][p], 0, 255);
      for (int p = 0; p < n; ++p) src[3][p] = Clamp(outA[p], 0, 255);
      return;
    }
    for (int i = 0; i < 3; ++i) std::memcpy(in.S[RegRow(st.cout) + i], outC[i], sizeof outC[i]);
    std::memcpy(in.S[RegRow(st.aout) + kAlpha], outA, sizeof outA);
    in.regRowsReady |= (7u << RegRow(st.cout)) | (8u << RegRow(st.aout));
    lastOutC = static_cast<int32_t>(st.cout), lastOutA = static_cast<int32_t>(st.aout);
  }
  for (int i = 0; i < 3; ++i)
    for (int p = 0; p < n; ++p) src[i][p] = Clamp(in.S[RegRow(lastOutC) + i][p], 0, 255);
  for (int p = 0; p < n; ++p) src[3][p] = Clamp(in.S[RegRow(lastOutA) + kAlpha][p], 0, 255);
}

}  // namespace gxhost::raster

// The host GX's direct shading pass (see TriSetup::direct), shared by the units that build it for each
// kind of texel fetch: each unit takes some of the kinds, so that no one of them compiles for long.
// Not for engine code.
#pragma once

#include <type_traits>

#include "platform/gx/gx_raster_span.h"

namespace gxhost::raster::direct {

// A direct stage over a span (see TriSetup::direct): per pixel the texel coordinates, the texel, the
// rasterised colour and the stage's output, with the same arithmetic as the sampler and the TEV in
// their separate passes, so the bits are theirs.
//
// With `Const`, the channels whose other operand is a constant take it in place of the rasterised
// value, which their rows (zeros then) give. With `Mul`, every output is the product (as modulate
// sets up). With `Scaled`, each output is biased, scaled and clamped as the stage's op sets.
template <int Kind, bool Linear, bool Const, bool Mul, bool Scaled>
void ShadeDirectPass(const PixelState& ps, const TriSetup& ts, const Span& sp, int nc,
                     int32_t (*src)[kTile]) {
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
  const DirectScale cs = ts.colourScale, as = ts.alphaScale;
  int32_t* __restrict o0 = src[0];
  int32_t* __restrict o1 = src[1];
  int32_t* __restrict o2 = src[2];
  int32_t* __restrict o3 = src[3];
  // The texel coordinates in a pass of their own (the loop after it vectorises only without their
  // clamping), divided by q where the coordinate is projective and kept in integer range, as the
  // sampler does both. At the base level the scale is one, which changes no value: it is left out
  // there.
  alignas(32) float uc[kTile], vc[kTile];
  const float* const q0 = CoordRow(sp, nc, st.coord, 2);
  auto coords = [&](auto scaled, auto projective) {
    for (int p = 0; p < n; ++p) {
      float u, v;
      if (projective) {
        float q = q0[p] * inv[p];
        q = q == 0 ? 1e-6f : q;
        u = s0[p] * inv[p] / q * dw, v = t0[p] * inv[p] / q * dh;
      } else {
        u = s0[p] * inv[p] * dw, v = t0[p] * inv[p] * dh;
      }
      if (scaled) u *= sx, v *= sy;
      u = u < -1048576.0f ? -1048576.0f : (u > 1048576.0f ? 1048576.0f : u);
      v = v < -1048576.0f ? -1048576.0f : (v > 1048576.0f ? 1048576.0f : v);
      uc[p] = u == u ? u : 0.0f;
      vc[p] = v == v ? v : 0.0f;
    }
  };
  if (ps.projective[st.coord]) {
    sm.scaled ? coords(std::true_type{}, std::true_type{}) : coords(std::false_type{}, std::true_type{});
  } else {
    sm.scaled ? coords(std::true_type{}, std::false_type{}) : coords(std::false_type{}, std::false_type{});
  }
  alignas(32) uint32_t mixed[kTile];
  constexpr bool quads = Kind == kWrapQuads || Kind == kWrapClampQuads || Kind == kWrapClampPairs;
  if constexpr (Kind == kWrapClampPairs) {
    PairMix(sm, uc, vc, n, mixed);
  } else if constexpr (quads) {
    QuadMix<Kind>(sm, uc, vc, n, mixed);
  }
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
    auto op = [](int32_t v, const DirectScale& ds) {
      return Scaled ? Clamp(((v + ds.add) * ds.mul) >> ds.shift, 0, 255) : v;
    };
    o0[p] = op(stage(t0c, c0[p], rm[0], km[0], cm), cs), o1[p] = op(stage(t1c, c1[p], rm[1], km[1], cm), cs);
    o2[p] = op(stage(t2c, c2[p], rm[2], km[2], cm), cs), o3[p] = op(stage(t3c, c3[p], rm[3], km[3], am), as);
  }
}

template <int Kind, bool Linear, bool Const, bool Mul = false>
void ShadeDirectScaled(const PixelState& ps, const TriSetup& ts, const Span& sp, int nc,
                       int32_t (*src)[kTile]) {
  ts.biasScaled ? ShadeDirectPass<Kind, Linear, Const, Mul, true>(ps, ts, sp, nc, src)
                : ShadeDirectPass<Kind, Linear, Const, Mul, false>(ps, ts, sp, nc, src);
}

// The quad and pair fetches (kWrapQuads, kWrapClampQuads, kWrapClampPairs), in their own unit.
void ShadeQuadKinds(int kind, const PixelState& ps, const TriSetup& ts, const Span& sp, int nc,
                    int32_t (*src)[kTile]);

}  // namespace gxhost::raster::direct

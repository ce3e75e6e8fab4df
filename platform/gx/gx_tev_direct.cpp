// The host GX's direct shading: a triangle whose one stage multiplies or passes its texel and one
// other operand (see TriSetup::direct) is shaded in one pass per pixel, from its texel coordinates to
// the stage's output, specialised by the texture's wrap and filter.
#include "platform/gx/gx_tev_direct_pass.h"

namespace gxhost::raster {

namespace {

using direct::ShadeDirectScaled;

template <int Kind>
void ShadeDirectAs(const PixelState& ps, const TriSetup& ts, const Span& sp, int nc, int32_t (*src)[kTile]) {
  if (ts.smp[0].linear) {
    ts.otherConst ? ShadeDirectScaled<Kind, true, true>(ps, ts, sp, nc, src)
                  : ShadeDirectScaled<Kind, true, false>(ps, ts, sp, nc, src);
  } else {
    ts.otherConst ? ShadeDirectScaled<Kind, false, true>(ps, ts, sp, nc, src)
                  : ShadeDirectScaled<Kind, false, false>(ps, ts, sp, nc, src);
  }
}

}  // namespace

GX_HOT_CLONES void ShadeDirect(const PixelState& __restrict ps, const TriSetup& __restrict ts,
                               const Span& __restrict sp, int nc, int32_t (*__restrict src)[kTile]) {
  const StageSampler& sm = ts.smp[0];
  if (sm.pow2Repeat && sm.linear && sm.quads != nullptr) {
    direct::ShadeQuadKinds(kWrapQuads, ps, ts, sp, nc, src);
  } else if (sm.clamped && sm.linear && sm.clampQuads != nullptr) {
    direct::ShadeQuadKinds(kWrapClampQuads, ps, ts, sp, nc, src);
  } else if (sm.clamped && sm.linear && sm.w >= 2 && sm.h >= 2) {
    direct::ShadeQuadKinds(kWrapClampPairs, ps, ts, sp, nc, src);
  } else if (sm.pow2Repeat) {
    ShadeDirectAs<kWrapPow2Repeat>(ps, ts, sp, nc, src);
  } else if (sm.clamped) {
    ShadeDirectAs<kWrapClamp>(ps, ts, sp, nc, src);
  } else {
    ShadeDirectAs<kWrapAny>(ps, ts, sp, nc, src);
  }
}

}  // namespace gxhost::raster

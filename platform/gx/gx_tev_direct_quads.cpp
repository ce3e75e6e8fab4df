// The host GX's direct shading for the quad and pair fetches of bilinear texels (see
// gx_tev_direct_pass.h).
#include "platform/gx/gx_tev_direct_pass.h"

namespace gxhost::raster::direct {

namespace {

// The constant case is tested first because only a pass built with Const reads the constants;
// without it those channels would shade from rows of zeros.
template <int Kind>
void ShadeDirectQuads(const PixelState& ps, const TriSetup& ts, const Span& sp, int nc,
                      int32_t (*src)[kTile]) {
  if (ts.otherConst) {
    ShadeDirectScaled<Kind, true, true>(ps, ts, sp, nc, src);
  } else if (ts.colourForm == kFormMul && ts.alphaForm == kFormMul) {
    // With both forms a product, the pass returns it without the masks: texel 200 by colour 128
    // gives 200 * 129 >> 8 = 100.
    ShadeDirectScaled<Kind, true, false, true>(ps, ts, sp, nc, src);
  } else {
    ShadeDirectScaled<Kind, true, false>(ps, ts, sp, nc, src);
  }
}

}  // namespace

GX_HOT_CLONES void ShadeQuadKinds(int kind, const PixelState& __restrict ps, const TriSetup& __restrict ts,
                                  const Span& __restrict sp, int nc, int32_t (*__restrict src)[kTile]) {
  if (kind == kWrapQuads) {
    ShadeDirectQuads<kWrapQuads>(ps, ts, sp, nc, src);
  } else if (kind == kWrapClampQuads) {
    ShadeDirectQuads<kWrapClampQuads>(ps, ts, sp, nc, src);
  } else {
    // Any other kind lands here too, so a new one needs its own branch above.
    ShadeDirectQuads<kWrapClampPairs>(ps, ts, sp, nc, src);
  }
}

}  // namespace gxhost::raster::direct

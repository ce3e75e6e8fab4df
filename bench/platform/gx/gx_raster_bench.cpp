// The host GX rasteriser: a 640 x 480 frame of N textured, blended triangles, drawn on one worker and
// on all of them; and the fill rate of full-screen textured, blended quads. Triangles and pixels per
// second are reported as counters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"

namespace {

alignas(32) uint8_t g_fifo[256];
alignas(32) uint8_t g_texels[64 * 64 * 4];
alignas(32) uint8_t g_xfb[640 * 480 * 2];

void Setup(uint32_t workers) {
  GXInit(g_fifo, sizeof g_fifo);
  GXHostSetWorkers(workers);
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  GXSetViewport(0, 0, 640, 480, 0, 1);
  GXSetScissor(0, 0, 640, 480);
  Mtx44 p;
  C_MTXOrtho(p, 0, 480, 0, 640, 0, 1);
  GXSetProjection(p, GX_ORTHOGRAPHIC);
  Mtx id;
  PSMTXIdentity(id);
  GXLoadPosMtxImm(id, GX_PNMTX0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  for (size_t i = 0; i < sizeof g_texels; ++i) g_texels[i] = static_cast<uint8_t>(i * 13);
  GXTexObj t;
  GXInitTexObj(&t, g_texels, 64, 64, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
  GXLoadTexObj(&t, GX_TEXMAP0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetCullMode(GX_CULL_NONE);
  GXSetCopyClear({0, 0, 0, 0}, 0xFFFFFF);
  GXSetDispCopySrc(0, 0, 640, 480);
  GXSetDispCopyDst(640, 480);
}

void Vertex(float x, float y, float z, uint32_t c, float s, float t) {
  GXPosition3f32(x, y, z);
  GXColor1u32(c);
  GXTexCoord2f32(s, t);
}

// N triangles of about 30 x 30 pixels scattered over the frame, then the copy to the XFB.
void BM_TexturedTriangles(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Setup(static_cast<uint32_t>(state.range(1)));
  for (auto _ : state) {
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, static_cast<uint16_t>(3 * n));
    for (int i = 0; i < n; ++i) {
      const float x = static_cast<float>((i * 37) % 600), y = static_cast<float>((i * 53) % 440);
      const float z = -static_cast<float>(i % 100) / 100.0f;
      Vertex(x, y, z, 0xFFFFFFC0, 0, 0);
      Vertex(x + 40, y + 5, z, 0xFF8080C0, 1, 0);
      Vertex(x + 10, y + 40, z, 0x8080FFC0, 0, 1);
    }
    GXEnd();
    GXCopyDisp(g_xfb, GX_TRUE);
  }
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(n) * 40 * 40 / 2 * 0.9,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TexturedTriangles)
    ->ArgsProduct({{1000, 5000, 20000}, {1, 0}})
    ->ArgNames({"triangles", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Full-screen quads: the fill rate, textured or not, blended or not.
void BM_FillRate(benchmark::State& state) {
  const int quads = 4;
  Setup(static_cast<uint32_t>(state.range(0)));
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  if (state.range(1) == 0) {
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  }
  if (state.range(2) == 0) GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
  for (auto _ : state) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4 * quads);
    for (int i = 0; i < quads; ++i) {
      Vertex(0, 0, 0, 0xFFFFFF80, 0, 0);
      Vertex(640, 0, 0, 0xFFFFFF80, 10, 0);
      Vertex(640, 480, 0, 0xFFFFFF80, 10, 7.5f);
      Vertex(0, 480, 0, 0xFFFFFF80, 0, 7.5f);
    }
    GXEnd();
    GXDrawDone();
  }
  state.counters["pixels/s"] =
      benchmark::Counter(640.0 * 480 * quads, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FillRate)
    ->ArgsProduct({{1, 0}, {1, 0}, {1, 0}})
    ->ArgNames({"workers", "textured", "blended"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

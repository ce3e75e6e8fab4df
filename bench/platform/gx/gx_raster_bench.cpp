// The host GX rasteriser: a 640 x 480 frame of N textured, blended triangles; the fill rate of
// full-screen textured, blended quads; the demo's depth and alpha passes; and a frame of the demo's
// stage (demo_scene.h); each on 1, 4 (the default on a host of four cores or more) and 8 workers, as
// gl_anchor_bench runs llvmpipe with 1, 4 and 8 threads. Triangles per second are reported as counters,
// and pixels per second as the rasteriser counts them (the pixels its triangles cover, walked; in a
// build configured with -DTAVELIN_GX_COUNTERS=ON, elsewhere not reported).
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "demo_scene.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"

namespace {

alignas(32) uint8_t g_fifo[256];

// The worker counts every benchmark runs with.
const std::vector<int64_t> kWorkers = {1, 4, 8};

// The pixels the rasteriser walked, of every draw kind, since the process started.
uint64_t WalkedPixels() {
  GXHostPixelCounts c;
  if (!GXHostGetPixelCounts(&c)) return 0;
  uint64_t n = 0;
  for (const uint64_t w : c.walked) n += w;
  return n;
}

// The pixels counted over a benchmark's loop, as a rate and per iteration.
struct CountedPixels {
  uint64_t start = WalkedPixels();
  void Report(benchmark::State& state) const {
    GXHostPixelCounts c;
    if (!GXHostGetPixelCounts(&c)) {
      state.SetLabel("pixels not counted (-DTAVELIN_GX_COUNTERS=ON counts them)");
      return;
    }
    const double n = static_cast<double>(WalkedPixels() - start);
    state.counters["pixels/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["pixels/frame"] = benchmark::Counter(n / static_cast<double>(state.iterations()));
  }
};

double CpuMs(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double ProcessCpuMs() { return CpuMs(CLOCK_PROCESS_CPUTIME_ID); }
double ThreadCpuMs() { return CpuMs(CLOCK_THREAD_CPUTIME_ID); }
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
  const CountedPixels pixels;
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
    // The drawing thread's work is the iteration's: it ends with it.
    GXDrawDone();
  }
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
  pixels.Report(state);
}
BENCHMARK(BM_TexturedTriangles)
    ->ArgsProduct({{1000, 5000, 20000}, kWorkers})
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
  const CountedPixels pixels;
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
  pixels.Report(state);
}
BENCHMARK(BM_FillRate)
    ->ArgsProduct({kWorkers, {1, 0}, {1, 0}})
    ->ArgNames({"workers", "textured", "blended"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The demo's full-screen passes that write depth and alpha alone: untextured, one colour, z always
// passing and updated, colour updates off, into RGBA6 pixels of 640 x 448 with the engine's scissor
// one column short; four a frame, as the demo draws them with four players.
void BM_DepthAlphaPasses(benchmark::State& state) {
  Setup(static_cast<uint32_t>(state.range(0)));
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  GXSetScissor(0, 0, 639, 448);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  GXSetColorUpdate(GX_FALSE);
  GXSetAlphaUpdate(GX_TRUE);
  const double cpu0 = ProcessCpuMs();
  const CountedPixels pixels;
  for (auto _ : state) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4 * 4);
    for (int i = 0; i < 4; ++i) {
      Vertex(0, 0, -1, 0x202040FF, 0, 0);
      Vertex(640, 0, -1, 0x202040FF, 0, 0);
      Vertex(640, 448, -1, 0x202040FF, 0, 0);
      Vertex(0, 448, -1, 0x202040FF, 0, 0);
    }
    GXEnd();
    GXDrawDone();
  }
  pixels.Report(state);
  // Every thread's processor time, the workers' too, per frame's four passes.
  state.counters["process_cpu_us"] =
      benchmark::Counter((ProcessCpuMs() - cpu0) * 1e3 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DepthAlphaPasses)
    ->ArgsProduct({kWorkers})
    ->ArgName("workers")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The demo's 3D stage alone: a floor in perspective over most of the frame, one stage modulating the
// vertex colour by a 16 x 16 RGBA8 texture repeated and filtered bilinearly, without a depth test or
// blending, so that the measure is the shading of its pixels.
void BM_PerspectiveStage(benchmark::State& state) {
  Setup(static_cast<uint32_t>(state.range(0)));
  GXTexObj t;
  GXInitTexObj(&t, g_texels, 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
  GXLoadTexObj(&t, GX_TEXMAP0);
  Mtx44 p;
  C_MTXPerspective(p, 60, 640.0f / 480.0f, 0.5f, 40);
  GXSetProjection(p, GX_PERSPECTIVE);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  const CountedPixels pixels;
  for (auto _ : state) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    Vertex(-8, -0.6f, -0.8f, 0xFFE0C0FF, 0, 0);
    Vertex(8, -0.6f, -0.8f, 0x80FF40FF, 24, 0);
    Vertex(8, -1.6f, -30, 0x4060FFFF, 24, 40);
    Vertex(-8, -1.6f, -30, 0xFF2080FF, 0, 40);
    GXEnd();
    GXDrawDone();
  }
  pixels.Report(state);
}
BENCHMARK(BM_PerspectiveStage)
    ->ArgsProduct({kWorkers})
    ->ArgName("workers")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

// ---- The demo frame --------------------------------------------------------------------------------

namespace demo {

struct DrawnMesh {
  std::vector<float> pos, nrm, uv;
  alignas(32) uint8_t list[16384];
  uint32_t listSize = 0;
  int texture = 0;
  bool skinned = false;
};

alignas(32) uint8_t g_demoTexels[4][64 * 64 * 4];
DrawnMesh g_meshes[3];
GXTexObj g_textures[4];

// Texels in the console's RGBA8 tiles of 4 x 4 (alpha and red, then green and blue).
void ToTiles(const uint8_t* rgba, uint8_t* out) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint8_t* p = rgba + 4 * (y * 64 + x);
      uint8_t* tile = out + ((y / 4) * 16 + x / 4) * 64;
      const int i = (y % 4) * 4 + x % 4;
      tile[2 * i] = p[3], tile[2 * i + 1] = p[0], tile[32 + 2 * i] = p[1], tile[32 + 2 * i + 1] = p[2];
    }
}

// Builds the meshes' arrays and display lists once; the lists index position, normal and coordinates
// and carry each vertex's matrix index, as the engine's skinned meshes do.
void Build() {
  static bool built = false;
  if (built) return;
  built = true;
  std::vector<uint8_t> rgba(64 * 64 * 4);
  for (int t = 0; t < 4; ++t) {
    demoscene::SceneTexels(t, rgba.data());
    ToTiles(rgba.data(), g_demoTexels[t]);
    GXInitTexObj(&g_textures[t], g_demoTexels[t], 64, 64, GX_TF_RGBA8, t < 3 ? GX_REPEAT : GX_CLAMP,
                 t < 3 ? GX_REPEAT : GX_CLAMP, GX_FALSE);
  }
  const std::vector<demoscene::Mesh> meshes = demoscene::Meshes();
  for (size_t m = 0; m < meshes.size(); ++m) {
    DrawnMesh& d = g_meshes[m];
    d.texture = meshes[m].texture;
    d.skinned = m == 2;
    for (const demoscene::Vertex& v : meshes[m].v) {
      d.pos.insert(d.pos.end(), v.p, v.p + 3);
      d.nrm.insert(d.nrm.end(), v.n, v.n + 3);
      d.uv.insert(d.uv.end(), v.uv, v.uv + 2);
    }
    GXBeginDisplayList(d.list, sizeof d.list);
    GXBegin(GX_TRIANGLES, GX_VTXFMT1, static_cast<uint16_t>(meshes[m].tri.size()));
    for (const uint16_t i : meshes[m].tri) {
      GXMatrixIndex1x8(static_cast<uint8_t>(GX_PNMTX0 + 3 * meshes[m].v[i].bone));
      GXPosition1x16(i), GXNormal1x16(i), GXTexCoord1x16(i);
    }
    GXEnd();
    d.listSize = GXEndDisplayList();
  }
}

void Frame(int frame) {
  // The stage in perspective: lit, textured, depth tested, back faces culled.
  Mtx44 p;
  C_MTXPerspective(p, demoscene::kFovY, 640.0f / 480.0f, demoscene::kNear, demoscene::kFar);
  GXSetProjection(p, GX_PERSPECTIVE);
  GXSetViewport(0, 0, 640, 480, 0, 1);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
  GXSetCullMode(GX_CULL_BACK);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
  GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
  GXSetVtxDesc(GX_VA_NRM, GX_INDEX16);
  GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
  GXSetChanAmbColor(GX_COLOR0A0, {60, 60, 70, 255});
  GXSetChanMatColor(GX_COLOR0A0, {255, 255, 255, 255});
  GXLightObj light;
  GXInitLightColor(&light, {255, 240, 220, 255});
  GXInitLightPos(&light, 2000, 3000, 4000);
  GXLoadLightObjImm(&light, GX_LIGHT0);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  Mtx view;
  demoscene::LookAt(view);
  for (const DrawnMesh& d : g_meshes) {
    for (int b = 0; b < (d.skinned ? 3 : 1); ++b) {
      Mtx bone, mv, nrm;
      demoscene::Bone(b, frame, bone);
      PSMTXConcat(view, bone, mv);
      GXLoadPosMtxImm(mv, GX_PNMTX0 + 3 * b);
      PSMTXInvXpose(mv, nrm);
      GXLoadNrmMtxImm(nrm, GX_PNMTX0 + 3 * b);
    }
    GXSetArrayBounded(GX_VA_POS, d.pos.data(), 12, static_cast<uint32_t>(d.pos.size() * 4));
    GXSetArrayBounded(GX_VA_NRM, d.nrm.data(), 12, static_cast<uint32_t>(d.nrm.size() * 4));
    GXSetArrayBounded(GX_VA_TEX0, d.uv.data(), 8, static_cast<uint32_t>(d.uv.size() * 4));
    GXLoadTexObj(&g_textures[d.texture], GX_TEXMAP0);
    GXCallDisplayList(d.list, d.listSize);
  }
  // The score clip over it in 2D: textured, blended, no depth.
  Mtx44 o;
  C_MTXOrtho(o, 0, 480, 0, 640, 0, 1);
  GXSetProjection(o, GX_ORTHOGRAPHIC);
  Mtx id;
  PSMTXIdentity(id);
  GXLoadPosMtxImm(id, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
  GXSetCullMode(GX_CULL_NONE);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXLoadTexObj(&g_textures[3], GX_TEXMAP0);
  const std::vector<demoscene::Quad2D> quads = demoscene::ScoreClip();
  GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(4 * quads.size()));
  for (const demoscene::Quad2D& q : quads) {
    Vertex(q.x0, q.y0, 0, q.rgba, 0, 0);
    Vertex(q.x1, q.y0, 0, q.rgba, 1, 0);
    Vertex(q.x1, q.y1, 0, q.rgba, 1, 1);
    Vertex(q.x0, q.y1, 0, q.rgba, 0, 1);
  }
  GXEnd();
  // The copy clears z only where z is updated.
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXCopyDisp(g_xfb, GX_TRUE);
  GXDrawDone();
}

}  // namespace demo

// One frame of the demo's stage at 640 x 480, from the first command to the frame copied out.
void BM_DemoFrame(benchmark::State& state) {
  Setup(static_cast<uint32_t>(state.range(0)));
  GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
  GXSetCopyClear({40, 50, 80, 255}, 0xFFFFFF);
  demo::Build();
  int frame = 0;
  const GXHostPoolCounts pool0 = GXHostGetPoolCounts();
  const double cpu0 = ProcessCpuMs(), caller0 = ThreadCpuMs();
  const CountedPixels pixels;
  for (auto _ : state) demo::Frame(frame++);
  pixels.Report(state);
  const double frames = static_cast<double>(state.iterations());
  const GXHostPoolCounts pool1 = GXHostGetPoolCounts();
  // Every thread's processor time, the workers' too, per frame; the calling thread's own; and the
  // pool's batches, wake-ups, sleeps and futex calls per frame.
  state.counters["process_cpu_ms"] = benchmark::Counter((ProcessCpuMs() - cpu0) / frames);
  state.counters["caller_cpu_ms"] = benchmark::Counter((ThreadCpuMs() - caller0) / frames);
  state.counters["batches"] = benchmark::Counter(static_cast<double>(pool1.batches - pool0.batches) / frames);
  state.counters["wakes"] = benchmark::Counter(static_cast<double>(pool1.wakes - pool0.wakes) / frames);
  state.counters["sleeps"] = benchmark::Counter(
      static_cast<double>(pool1.workerSleeps - pool0.workerSleeps + pool1.callerSleeps - pool0.callerSleeps) /
      frames);
  state.counters["futex"] =
      benchmark::Counter(static_cast<double>(pool1.futexCalls - pool0.futexCalls) / frames);
}
BENCHMARK(BM_DemoFrame)
    ->ArgsProduct({kWorkers})
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The display copy of a whole 640 x 480 frame to YUYV: plain, and through the soft vertical filter
// that the interlaced render modes set; on one worker and on eight.
void BM_DisplayCopy(benchmark::State& state) {
  Setup(static_cast<uint32_t>(state.range(1)));
  const uint8_t soft[7] = {8, 8, 10, 12, 10, 8, 8};
  const uint8_t samples[12][2] = {};
  GXSetCopyFilter(GX_FALSE, samples, state.range(0) != 0 ? GX_TRUE : GX_FALSE, soft);
  GXSetDispCopySrc(0, 0, 640, 480);
  GXSetDispCopyDst(640, 480);
  GXSetDispCopyYScale(1.0f);
  uint32_t seed = 1;
  for (uint16_t y = 0; y < 480; ++y) {
    for (uint16_t x = 0; x < 640; ++x) {
      seed = seed * 1664525u + 1013904223u;
      GXPokeARGB(x, y, seed);
    }
  }
  for (auto _ : state) {
    GXCopyDisp(g_xfb, GX_FALSE);
    GXDrawDone();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_DisplayCopy)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 8})
    ->ArgNames({"filter", "workers"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The demo's display copy mode: 640 x 448 RGBA6 pixels through the soft vertical filter with both
// edges clamped, no gamma, one line per row, clearing colour and depth.
void SetDemoCopyMode() {
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  const uint8_t soft[7] = {8, 8, 10, 12, 10, 8, 8};
  const uint8_t samples[12][2] = {};
  GXSetCopyFilter(GX_FALSE, samples, GX_TRUE, soft);
  GXSetCopyClamp(static_cast<GXFBClamp>(GX_CLAMP_TOP | GX_CLAMP_BOTTOM));
  GXSetDispCopyGamma(GX_GM_1_0);
  GXSetDispCopySrc(0, 0, 640, 448);
  GXSetDispCopyDst(640, 448);
  GXSetDispCopyYScale(1.0f);
  GXSetCopyClear({32, 32, 64, 255}, 0xFFFFFF);
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
}

// Redraws the EFB (one full-screen quad) outside the timing, so the copy reads what the drawing left.
void RedrawEfb(benchmark::State& state) {
  state.PauseTiming();
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  Vertex(0, 0, -0.5f, 0xFFFFFFFF, 0, 0);
  Vertex(640, 0, -0.5f, 0xFFFFFFFF, 10, 0);
  Vertex(640, 448, -0.5f, 0xFFFFFFFF, 10, 7);
  Vertex(0, 448, -0.5f, 0xFFFFFFFF, 0, 7);
  GXEnd();
  GXDrawDone();
  state.ResumeTiming();
}

// The display copy as the demo asks it once a frame, over a freshly drawn EFB.
void BM_DisplayCopyDemoMode(benchmark::State& state) {
  Setup(static_cast<uint32_t>(state.range(0)));
  SetDemoCopyMode();
  for (auto _ : state) {
    RedrawEfb(state);
    GXCopyDisp(g_xfb, GX_TRUE);
    GXDrawDone();
  }
  state.SetItemsProcessed(state.iterations() * 640 * 448);
}
BENCHMARK(BM_DisplayCopyDemoMode)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("workers")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The demo's display copy in its stages, over the same redrawn EFB: 0 the copy without its clear,
// 1 the clear alone (a copy with no destination), 2 both in one pass as the demo asks them.
void BM_DisplayCopyDemoStages(benchmark::State& state) {
  Setup(static_cast<uint32_t>(state.range(1)));
  SetDemoCopyMode();
  const int64_t stage = state.range(0);
  double copyCpu = 0;
  for (auto _ : state) {
    RedrawEfb(state);
    const double cpu0 = ProcessCpuMs();
    GXCopyDisp(stage == 1 ? nullptr : g_xfb, stage == 0 ? GX_FALSE : GX_TRUE);
    GXDrawDone();
    copyCpu += ProcessCpuMs() - cpu0;
  }
  state.SetItemsProcessed(state.iterations() * 640 * 448);
  // Every thread's processor time during the copy, the workers' too.
  state.counters["process_cpu_us"] =
      benchmark::Counter(1e3 * copyCpu / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DisplayCopyDemoStages)
    ->ArgsProduct({{0, 1, 2}, {1, 8}})
    ->ArgNames({"stage", "workers"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The host GX's rasteriser: queued triangles are binned into screen tiles and drawn tile by tile on
// host worker threads (never console threads: they call neither the engine nor the OS stand-in), each
// tile by one worker in submission order, so the EFB ends as if drawn in one pass. Per pixel: the
// perspective-correct interpolation of colours and coordinates, the early or late z test against the
// 24-bit z buffer, texture sampling (mip level per triangle, bilinear or nearest), indirect offsets,
// the TEV stages, the alpha test, fog, blending or the logic op, and the write in the EFB's format.
//
// This file keeps the queue, the flush and the EFB; the triangle walker is gx_raster_tri.cpp, the TEV
// gx_tev.cpp and gx_tev_direct.cpp, the pixel writer gx_pixel_write.cpp, the decoded textures
// gx_texcache.cpp.
#include "platform/gx/gx_raster.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/gx/gx_raster_span.h"
#include "platform/gx/gx_testing.h"
#include "platform/host/settings.h"

namespace gxhost {

namespace raster {

alignas(64) uint32_t gEfbColor[kEfbWidth * kEfbHeight];
alignas(64) uint32_t gEfbDepth[kEfbWidth * kEfbHeight];

HostVec<Tri> gTris;
HostVec<PixelState> gStates;
HostVec<const Tri*> gBins[kTilesX * kTilesY];

// The queues the caller fills, one a slot of the FIFO: a slot's triangles and states become gTris and
// gStates while the slot is drawn.
HostVec<Tri> gQueuedTris[kFifoSlots];
HostVec<PixelState> gQueuedStates[kFifoSlots];

namespace {

// A stage's konstant input for channel ch (alpha 3) by its selection: a fraction of one in eighths,
// a konstant colour's channel, or one channel of it for all.
inline int32_t Konst(const PixelState& ps, uint32_t sel, int ch) {
  if (sel <= GX_TEV_KCSEL_1_8) return (8 - static_cast<int32_t>(sel)) * 255 / 8;
  if (sel < GX_TEV_KCSEL_K0) return 0;
  const GXColor& k = ps.kColor[sel & 3];
  const uint8_t comp[4] = {k.r, k.g, k.b, k.a};
  if (sel <= GX_TEV_KCSEL_K3) return comp[ch];
  return comp[(sel - GX_TEV_KCSEL_K0_R) >> 2];
}

}  // namespace

}  // namespace raster

using namespace raster;

int BandOfRow(int row, int firstRow, int lastRow, int bands) {
  const int t = row / kTileH, t0 = firstRow / kTileH, t1 = lastRow / kTileH;
  if (bands <= 1 || t1 <= t0) return 0;
  const int b = (t < t0 ? 0 : t - t0) * bands / (t1 - t0 + 1);
  return b < bands ? b : bands - 1;
}

namespace {

// The participant that keeps each tile row, for gKeepers.bands participants, and the display copy's
// rows the first split was made over.
struct Keepers {
  int bands = 0, first = -1, last = -1;
  uint8_t owner[kTilesY];
};
Keepers gKeepers;
// The display copy's source rows as the command being drawn was queued with (the drawing side's own
// copy: the caller may set others meanwhile).
int gDispFirst = 0, gDispHeight = 480;

// The keepers for `bands` participants: split anew in bands over the display copy's rows when the
// participants or those rows have changed.
Keepers& KeepersFor(int bands) {
  Keepers& k = gKeepers;
  const int first = gDispFirst < kEfbHeight ? gDispFirst : kEfbHeight - 1;
  const int end = first + (gDispHeight > 0 ? gDispHeight : 1);
  const int last = end < kEfbHeight ? end - 1 : kEfbHeight - 1;
  if (k.bands != bands || k.first != first || k.last != last) {
    k.bands = bands, k.first = first, k.last = last;
    for (int t = 0; t < kTilesY; ++t)
      k.owner[t] = static_cast<uint8_t>(BandOfRow(t * kTileH, first, last, bands));
  }
  return k;
}

}  // namespace

void SetDisplayRows(int first, int height) { gDispFirst = first, gDispHeight = height; }

int RowOwner(int row, int bands) {
  if (bands <= 1) return 0;
  const int t = row < 0 ? 0 : (row >= kEfbHeight ? kTilesY - 1 : row / kTileH);
  return KeepersFor(bands).owner[t];
}

void NoteRowsDrawn(const int* tiles, const uint8_t* ranBy, int count, int bands) {
  if (bands <= 1 || bands > kMaxWorkers) return;
  Keepers& keep = KeepersFor(bands);
  int drawn[kTilesY][kMaxWorkers] = {};
  for (int i = 0; i < count; ++i)
    if (tiles[i] >= 0 && tiles[i] < kTilesX * kTilesY && ranBy[i] < bands)
      ++drawn[tiles[i] / kTilesX][ranBy[i]];
  // The display's rows each keeps: a participant keeps the last of them, else one that lost them all
  // would never be asked into a drawing batch again to take any back.
  int kept[kMaxWorkers] = {};
  for (int t = keep.first / kTileH; t <= keep.last / kTileH; ++t) ++kept[keep.owner[t]];
  // More than half of a row's tiles: one participant at most, and not for a few tiles drawn.
  for (int t = 0; t < kTilesY; ++t) {
    const int from = keep.owner[t];
    const bool shown = t >= keep.first / kTileH && t <= keep.last / kTileH;
    for (int k = 0; k < bands; ++k) {
      if (k == from || 2 * drawn[t][k] <= kTilesX || (shown && kept[from] <= 1)) continue;
      keep.owner[t] = static_cast<uint8_t>(k);
      if (shown) --kept[from], ++kept[k];
    }
  }
}

uint32_t* EfbColor() { return gEfbColor; }
uint32_t* EfbDepth() { return gEfbDepth; }

void ResetRasterCaches() {
  DrainFifo();
  DropRaster();
  FreeDecoded();
}

void DropRaster() {
  DropRuns();
  gQueuedTris[gFillSlot].Clear();
  gQueuedStates[gFillSlot].Clear();
  gPixelDirty = true;
}

uint32_t raster::QueuedTriangles() { return gQueuedTris[gFillSlot].size; }

bool FillEmpty() { return gQueuedTris[gFillSlot].size == 0 && QueuedRunTriangles() == 0; }

bool Drawable(const SVert& a, const SVert& b, const SVert& c) {
  // A vertex that is not a number (damaged data, a degenerate projection) draws nothing, nor does a
  // triangle without area.
  for (const SVert* v : {&a, &b, &c}) {
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z) || !std::isfinite(v->invw))
      return false;
  }
  const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  return area != 0.0f && std::isfinite(area);
}

void SubmitTriangle(const SVert& a, const SVert& b, const SVert& c) {
  if (!Drawable(a, b, c)) return;
  // The queue is drawn early when it grows long, so that no stream of primitives holds unbounded memory.
  if (QueuedTriangles() + QueuedRunTriangles() >= kMaxQueuedTriangles) FlushRaster();
  const uint32_t state = CurrentPixelState();
  Tri& t = gQueuedTris[gFillSlot].Push(Tri{});
  t.v[0] = a, t.v[1] = b, t.v[2] = c;
  t.state = state;
}

uint32_t CurrentPixelState() {
  HostVec<PixelState>& states = gQueuedStates[gFillSlot];
  if (gPixelDirty.load(std::memory_order_relaxed) || states.size == 0) {
    gPixelDirty = false;
    PixelState ps;
    ps.numStages = g.numStages, ps.numChans = g.numChans, ps.numIndStages = g.numIndStages;
    ps.numTexGens = g.numTexGens;
    std::memcpy(ps.stage, g.stage, sizeof ps.stage);
    std::memcpy(ps.indOrder, g.indOrder, sizeof ps.indOrder);
    std::memcpy(ps.indMtx, g.indMtx, sizeof ps.indMtx);
    std::memcpy(ps.tevReg, g.tevReg, sizeof ps.tevReg);
    std::memcpy(ps.kColor, g.kColor, sizeof ps.kColor);
    std::memcpy(ps.swap, g.swap, sizeof ps.swap);
    std::memcpy(ps.maps, g.maps, sizeof ps.maps);
    std::memcpy(ps.mapLoaded, g.mapLoaded, sizeof ps.mapLoaded);
    for (int& d : ps.decoded) d = -1;
    ps.alphaComp0 = g.alphaComp0, ps.alphaOp = g.alphaOp, ps.alphaComp1 = g.alphaComp1;
    ps.alphaRef0 = g.alphaRef0, ps.alphaRef1 = g.alphaRef1;
    ps.zCompare = g.zCompare, ps.zUpdate = g.zUpdate, ps.zBeforeTex = g.zBeforeTex, ps.zFunc = g.zFunc;
    ps.blendMode = g.blendMode, ps.blendSrc = g.blendSrc, ps.blendDst = g.blendDst, ps.logicOp = g.logicOp;
    ps.colorUpdate = g.colorUpdate, ps.alphaUpdate = g.alphaUpdate;
    ps.dstAlphaEnable = g.dstAlphaEnable, ps.dstAlpha = g.dstAlpha;
    ps.pixelFmt = g.pixelFmt;
    ps.fogType = g.fogType, ps.fogStart = g.fogStart, ps.fogEnd = g.fogEnd, ps.fogNear = g.fogNear;
    ps.fogFar = g.fogFar, ps.fogColor = g.fogColor;
    const int64_t sx0 = g.scissor[0], sy0 = g.scissor[1];
    const int64_t sx1 = sx0 + g.scissor[2], sy1 = sy0 + g.scissor[3];
    ps.scissor[0] = static_cast<int32_t>(sx0 > kEfbWidth ? kEfbWidth : sx0);
    ps.scissor[1] = static_cast<int32_t>(sy0 > kEfbHeight ? kEfbHeight : sy0);
    ps.scissor[2] = static_cast<int32_t>(sx1 > kEfbWidth ? kEfbWidth : sx1);
    ps.scissor[3] = static_cast<int32_t>(sy1 > kEfbHeight ? kEfbHeight : sy1);
    ps.perspective = g.projType == GX_PERSPECTIVE;
    for (int i = 0; i < kMaxCoords; ++i) {
      const TexGen& tg = g.texGen[i];
      // Only a 3 x 4 generation (or one normalised or post-transformed) gives a q other than one.
      ps.projective[i] = tg.type == GX_TG_MTX3x4 || tg.normalize || tg.postMtx != GX_PTIDENTITY;
    }
    {
      const bool a0 = ps.alphaComp0 == GX_ALWAYS, a1 = ps.alphaComp1 == GX_ALWAYS;
      ps.alphaPasses = (ps.alphaOp == GX_AOP_AND && a0 && a1) || (ps.alphaOp == GX_AOP_OR && (a0 || a1));
    }
    ps.rowsRead = 0;
    for (int st = 0; st < kMaxStages; ++st) {
      for (int i = 0; i < 3; ++i) ps.kc[st][i] = Konst(ps, ps.stage[st].kcsel, i);
      ps.ka[st] = Konst(ps, ps.stage[st].kasel, 3);
      if (st >= ps.numStages) continue;
      const TevStage& ts = ps.stage[st];
      for (const uint32_t arg : {ts.ca, ts.cb, ts.cc, ts.cd}) {
        const uint32_t base = kColourArg[arg];
        ps.rowsRead |= kColourBroadcast[arg] ? 1ull << base : 7ull << base;
      }
      for (const uint32_t arg : {ts.aa, ts.ab, ts.ac, ts.ad}) ps.rowsRead |= 1ull << kAlphaArg[arg];
    }
    // The registers are always there: the last stage's output and later stages' inputs.
    ps.rowsRead |= kRegisterRowsMask;
    states.Push(ps);
  }
  return states.size - 1;
}

namespace {

// Lists a triangle in the bins of the tiles its box touches inside its scissor.
void BinTriangle(const Tri* tp) {
  const Tri& t = *tp;
  const PixelState& ps = gStates[t.state];
  const float fx0 = MinOf(t.v[0].x, MinOf(t.v[1].x, t.v[2].x));
  const float fx1 = MaxOf(t.v[0].x, MaxOf(t.v[1].x, t.v[2].x));
  const float fy0 = MinOf(t.v[0].y, MinOf(t.v[1].y, t.v[2].y));
  const float fy1 = MaxOf(t.v[0].y, MaxOf(t.v[1].y, t.v[2].y));
  if (!(fx1 >= ps.scissor[0] && fx0 <= ps.scissor[2] && fy1 >= ps.scissor[1] && fy0 <= ps.scissor[3])) return;
  const int x0 = static_cast<int>(MaxOf(fx0, static_cast<float>(ps.scissor[0]))) / kTile;
  const int x1 = static_cast<int>(MinOf(fx1, static_cast<float>(ps.scissor[2] - 1))) / kTile;
  const int y0 = static_cast<int>(MaxOf(fy0, static_cast<float>(ps.scissor[1]))) / kTileH;
  const int y1 = static_cast<int>(MinOf(fy1, static_cast<float>(ps.scissor[3] - 1))) / kTileH;
  for (int ty = y0; ty <= y1 && ty < kTilesY; ++ty)
    for (int tx = x0; tx <= x1 && tx < kTilesX; ++tx) gBins[ty * kTilesX + tx].Push(tp);
}

}  // namespace

void CaptureSlot(uint32_t slot) {
  BeginCapture(slot);
  // Every texture the queued states read, as its bytes stand now.
  HostVec<PixelState>& states = gQueuedStates[slot];
  for (uint32_t i = 0; i < states.size; ++i) {
    PixelState& ps = states[i];
    auto use = [&](uint32_t map) {
      if (map < kMaxMaps && ps.mapLoaded[map] && ps.decoded[map] < 0)
        ps.decoded[map] = DecodeFor(ps.maps[map], slot);
    };
    for (int s = 0; s < ps.numStages; ++s) use(ps.stage[s].map);
    for (int s = 0; s < ps.numIndStages; ++s) use(ps.indOrder[s].map);
  }
}

namespace {

// The slot's queue drawn as gTris and gStates.
void DrawQueue(uint32_t slot) {
  DecodePending(slot);
  // The queued runs (instanced draws become triangles now), between the triangles queued before and after
  // them.
  uint32_t runCount = 0;
  const TriRun* runs = ExpandRuns(slot, &runCount);
  // Bin the triangles by tile, in the order they were queued.
  for (auto& bin : gBins) bin.Clear();
  uint32_t run = 0, plain = 0;
  for (;;) {
    if (run < runCount && runs[run].at <= plain) {
      for (uint32_t k = 0; k < runs[run].count; ++k) BinTriangle(&runs[run].tris[k]);
      ++run;
      continue;
    }
    if (plain >= gTris.size) break;
    BinTriangle(&gTris[plain++]);
  }
  static int tiles[kTilesX * kTilesY];
  static uint8_t ranBy[kTilesX * kTilesY];
  int count = 0;
  for (int i = 0; i < kTilesX * kTilesY; ++i)
    if (gBins[i].size != 0) ++count;
  // A run that looks at no frame (TAVELIN_PIXELS=0) stops here: everything up to the pixels was done.
  if (count == 0 || !host::GetSettings().pixels) return;
  // Each participant draws the tile rows it keeps (RowOwner), the same from flush to flush and those
  // that it copies and clears, in order down the EFB: the others take from the far end of its share
  // once theirs are done, so what moves is the rows it would have come to last. Tiles are independent:
  // the order changes no pixel.
  const int bands = ParallelBands() < kMaxWorkers ? ParallelBands() : kMaxWorkers;
  int bandStart[kMaxWorkers + 1] = {};
  for (int i = 0; i < kTilesX * kTilesY; ++i)
    if (gBins[i].size != 0) ++bandStart[RowOwner(i / kTilesX * kTileH, bands) + 1];
  for (int k = 0; k < bands; ++k) bandStart[k + 1] += bandStart[k];
  {
    int next[kMaxWorkers];
    for (int k = 0; k < bands; ++k) next[k] = bandStart[k];
    for (int i = 0; i < kTilesX * kTilesY; ++i)
      if (gBins[i].size != 0) tiles[next[RowOwner(i / kTilesX * kTileH, bands)]++] = i;
  }
  gDrawFlushes.fetch_add(1, std::memory_order_relaxed);
  ParallelForBands(
      count, [](void* ctx, int i) { DrawTile(static_cast<const int*>(ctx)[i]); }, tiles, bandStart, ranBy);
  NoteRowsDrawn(tiles, ranBy, count, bands);
}

}  // namespace

void DrawSlot(uint32_t slot) {
  std::swap(gTris, gQueuedTris[slot]);
  std::swap(gStates, gQueuedStates[slot]);
  DrawQueue(slot);
  EndDraw(slot);
  ClearRuns(slot);
  gTris.Clear();
  gStates.Clear();
  std::swap(gTris, gQueuedTris[slot]);
  std::swap(gStates, gQueuedStates[slot]);
}

}  // namespace gxhost

using namespace gxhost;
using namespace gxhost::raster;

#if defined(TAVELIN_GX_COUNTERS)
namespace gxhost {
bool gQueueForTexture = false;
bool gFlushForTexture = false;
}  // namespace gxhost
namespace gxhost::raster {
namespace {
std::atomic<uint64_t> gWalked[kGXHostDrawKinds], gPassed[kGXHostDrawKinds];
}  // namespace
void AddPixelCounts(const PixelCounts& c) {
  for (int k = 0; k < kGXHostDrawKinds; ++k) {
    if (c.walked[k] != 0) gWalked[k].fetch_add(c.walked[k], std::memory_order_relaxed);
    if (c.passed[k] != 0) gPassed[k].fetch_add(c.passed[k], std::memory_order_relaxed);
  }
}
}  // namespace gxhost::raster

bool GXHostGetPixelCounts(GXHostPixelCounts* out) {
  for (int k = 0; k < kGXHostDrawKinds; ++k) {
    out->walked[k] = gWalked[k].load(std::memory_order_relaxed);
    out->passed[k] = gPassed[k].load(std::memory_order_relaxed);
  }
  return true;
}
#else
bool GXHostGetPixelCounts(GXHostPixelCounts* out) {
  *out = GXHostPixelCounts{};
  return false;
}
#endif

uint32_t GXHostPendingTriangles() {
  Guard lock(Lock());
  return QueuedTriangles() + QueuedRunTriangles();
}

void GXHostReadEfb(uint32_t* out, uint32_t width, uint32_t height) {
  Guard lock(Lock());
  FlushRaster();
  DrainFifo();
  for (uint32_t y = 0; y < height && y < kEfbHeight; ++y)
    for (uint32_t x = 0; x < width && x < kEfbWidth; ++x) out[y * width + x] = gEfbColor[y * kEfbWidth + x];
}

void GXHostReadEfbDepth(uint32_t* out, uint32_t width, uint32_t height) {
  Guard lock(Lock());
  FlushRaster();
  DrainFifo();
  for (uint32_t y = 0; y < height && y < kEfbHeight; ++y)
    for (uint32_t x = 0; x < width && x < kEfbWidth; ++x) out[y * width + x] = gEfbDepth[y * kEfbWidth + x];
}
// The host GX's state calls: each stores its arguments in the one state record, which answers every
// getter, and records the call in the trace when a test asks for it.
#include "platform/gx/gx_state.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/gx/gx_testing.h"
#include "platform/os/os_interrupt_host.h"

namespace gxhost {

// Shared by the state calls, the getters and the drawing side, so it is read and written under
// Lock(). GXInit rebuilds it in place, which keeps its address constant.
State g;
// Atomic so that it can be tested without the lock; TraceCall tests it again once it holds the
// lock.
std::atomic<bool> gTraceOn{false};
// While set, GXSetDrawDone still finishes the drawing but raises no callback.
std::atomic<bool> gWithholdDrawDone{false};
// Both dirty flags start true, so the first primitive picks up the state even if no state call
// came before it.
std::atomic<bool> gPixelDirty{true};
std::atomic<bool> gVertexDirty{true};

namespace {

// The trace lives in host memory; it is only used while a test records.
std::vector<std::string>* gTrace = nullptr;

}  // namespace

// Never returns null: a request for zero bytes becomes one byte, and a failed allocation ends the
// program. Callers build objects in the result with placement new, so the block itself comes from
// malloc and must go back through HostFree, not delete.
void* HostAlloc(size_t bytes) {
  void* p = std::malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) std::abort();
  return p;
}
void HostFree(void* p) { std::free(p); }

// Recursive because calls nest: a state call holds the lock through GX_ENTER while TraceCall takes
// it again on the same thread. The mutex is created on first use and never destroyed, so it also
// works during static construction and at exit.
std::recursive_mutex& Lock() {
  static std::recursive_mutex* m = new (HostAlloc(sizeof(std::recursive_mutex))) std::recursive_mutex;
  return *m;
}

// Formats into a fixed buffer, so a line longer than 255 characters is cut. The formatting needs
// no lock; the append does. Testing the flag again under the lock drops a line whose call began
// before GXHostTraceStop and got here after it.
void TraceCall(const char* fmt, ...) {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  Guard lock(Lock());
  if (gTrace != nullptr && gTraceOn.load()) gTrace->emplace_back(line);
}

}  // namespace gxhost

using namespace gxhost;

// Every state call takes the lock and marks the state changed, so the next primitive draws with a fresh
// copy of it.
#define GX_ENTER()                                    \
  Guard lock_(Lock());                                \
  gPixelDirty.store(true, std::memory_order_relaxed); \
  gVertexDirty.store(true, std::memory_order_relaxed)

// Starting again throws away lines from an earlier recording. The vector is made once and then
// reused, and the flag goes up last, when there is an empty vector to write to.
void GXHostTraceStart() {
  Guard lock(Lock());
  if (gTrace == nullptr) gTrace = new (HostAlloc(sizeof(std::vector<std::string>))) std::vector<std::string>;
  gTrace->clear();
  gTraceOn = true;
}

// Swapping hands the lines to the caller and leaves the kept vector empty. The result is empty if
// no recording was ever started.
std::vector<std::string> GXHostTraceStop() {
  Guard lock(Lock());
  gTraceOn = false;
  std::vector<std::string> out;
  if (gTrace != nullptr) out.swap(*gTrace);
  return out;
}

// Returns a copy and leaves the recording running, so a test can look at the lines part-way
// through.
std::vector<std::string> GXHostTraceLines() {
  Guard lock(Lock());
  return gTrace != nullptr ? *gTrace : std::vector<std::string>();
}

void GXHostWithholdDrawDone(bool withhold) { gWithholdDrawDone = withhold; }

// The result points into the state record, not at a copy, so what it shows can change with later
// calls. It is null for an index out of range or a map that has not been loaded.
const GXTexObj* GXHostBoundTexture(GXTexMapID map) {
  Guard lock(Lock());
  return map < kMaxMaps && g.mapLoaded[map] ? &g.maps[map] : nullptr;
}

// ---- Start-up -------------------------------------------------------------------------------------

GXFifoObj* GXInit(void* base, uint32_t size) {
  // The lock is held to the end of the scope, so no other thread that takes it can see the record
  // half rebuilt.
  GX_ENTER();
  GX_TRACE("GXInit %u", size);
  // The queue and the raster are dealt with first, while the record they may still refer to
  // exists; the destructor call below ends it.
  DrainFifo();
  DropRaster();
  // Both callbacks start again as null, so one registered before GXInit is forgotten and has to be
  // set again afterwards.
  GXDrawDoneCallback done = nullptr;
  GXDrawSyncCallback sync = nullptr;
  // The primitive buffer and its capacity are carried across the reset as a pair. Without this the
  // rebuilt record would lose track of the block already allocated.
  uint8_t* prim = g.primBuf;
  const uint32_t primCap = g.primCap;
  // Destroying and rebuilding in place returns the members to their initial values without listing
  // them here, so a field added to State is reset too.
  g.~State();
  new (&g) State;
  g.primBuf = prim;
  g.primCap = primCap;
  g.drawDoneCb = done;
  g.drawSyncCb = sync;
  // All eight formats start with count code 1, float components and no fraction bits for the
  // attributes from position to the last texture coordinate.
  for (int f = 0; f < 8; ++f)
    for (uint32_t a = GX_VA_POS; a <= GX_VA_TEX7; ++a) g.fmt[f][a] = {1, GX_F32, 0};
  // Every matrix slot starts as the identity, as the console's start-up loads it.
  for (int i = 0; i < 64; i += 3)
    for (int r = 0; r < 3 && i + r < 64; ++r) g.posMtx[i + r][r] = 1.0f;
  // Ten 3-row normal matrices, at rows 0, 3, 6 and so on up to 27.
  for (int i = 0; i < 30; i += 3)
    for (int r = 0; r < 3; ++r) g.nrmMtx[i + r][r] = 1.0f;
  // Twenty-one 3-row matrices, the last one starting at row 60.
  for (int i = 0; i < 63; i += 3)
    for (int r = 0; r < 3; ++r) g.postMtx[i + r][r] = 1.0f;
  // Stage s starts with coordinate s and map s as long as those exist; later stages get the null
  // values, so they name no texture.
  for (int s = 0; s < kMaxStages; ++s) {
    g.stage[s].coord = s < kMaxCoords ? static_cast<uint32_t>(s) : static_cast<uint32_t>(GX_TEXCOORD_NULL);
    g.stage[s].map = s < kMaxMaps ? static_cast<uint32_t>(s) : static_cast<uint32_t>(GX_TEXMAP_NULL);
    g.stage[s].chan = GX_COLOR0A0;
  }
  // Coordinate c is generated from the vertex's own texture coordinate c.
  for (int c = 0; c < kMaxCoords; ++c) g.texGen[c].src = GX_TG_TEX0 + c;
  // The base and size are recorded and the caller gets a pointer into the record, so there is
  // nothing for it to free.
  g.fifo = {base, size};
  ResetRasterCaches();
  return &g.fifo;
}

namespace {

// An interrupt handler here takes one void pointer, so the callback itself travels as that pointer
// and is cast back before the call.
void RunDrawDone(void* cb) { reinterpret_cast<GXDrawDoneCallback>(cb)(); }

// The sync callback needs a token as well, which does not fit in one pointer, so both go in this
// record. It has static storage, so its address stays good after GXSetDrawSync returns, and it
// holds the latest delivery.
struct SyncDelivery {
  GXDrawSyncCallback cb;
  uint16_t token;
} gSyncDelivery;

void RunDrawSync(void* arg) {
  const SyncDelivery* d = static_cast<const SyncDelivery*>(arg);
  d->cb(d->token);
}

}  // namespace

// Finishes the drawing and picks the callback inside the inner scope, then raises the interrupt
// after the lock is released. The callback therefore does not run with this call's hold on the
// lock, and other threads can make GX calls meanwhile.
void GXSetDrawDone() {
  GXDrawDoneCallback cb;
  {
    GX_ENTER();
    GX_TRACE("GXSetDrawDone");
    // Raised once everything queued is drawn, so its place among the console's threads depends on no
    // host timing: the engine waits for it at once.
    FlushRaster();
    DrainFifo();
    // Copied while the lock is held, so a callback being replaced on another thread is seen either
    // before or after the change.
    cb = gWithholdDrawDone.load() ? nullptr : g.drawDoneCb;
  }
  // Delivered as the console's draw-done interrupt.
  if (cb != nullptr) OSHostRaiseInterrupt(RunDrawDone, reinterpret_cast<void*>(cb));
}

// Finishes the drawing as GXSetDrawDone does, but returns to the caller without raising the
// callback.
void GXDrawDone() {
  GX_ENTER();
  GX_TRACE("GXDrawDone");
  FlushRaster();
  DrainFifo();
}

// Does the same work as GXDrawDone and leaves no line in the trace.
void GXWaitDrawDone() {
  GX_ENTER();
  FlushRaster();
  DrainFifo();
}

// Leaves the batch and the queue alone; work is pushed on by the calls that use FlushRaster or
// DrainFifo.
void GXFlush() { GX_TRACE("GXFlush"); }

// Flushes without draining, so it does not wait for the queue as GXDrawDone does.
void GXPixModeSync() {
  GX_ENTER();
  GX_TRACE("GXPixModeSync");
  FlushRaster();
}

// The two invalidate calls are recorded in the trace and change no state, so they do not mark it
// dirty either.
void GXInvalidateVtxCache() { GX_TRACE("GXInvalidateVtxCache"); }
void GXInvalidateTexAll() { GX_TRACE("GXInvalidateTexAll"); }

// Pending raster work is dropped here where other calls flush it. The two flags are lowered as
// well, so an abort between a begin and its end, or while a display list is being recorded, does
// not leave the next frame inside it.
void GXAbortFrame() {
  GX_ENTER();
  GX_TRACE("GXAbortFrame");
  DropRaster();
  g.inBegin = false;
  g.dlRecording = false;
}

// Unlike GXSetDrawDone this does not drain the queue, so drawing may still be going on when the
// token is reported.
void GXSetDrawSync(uint16_t token) {
  GXDrawSyncCallback cb;
  {
    GX_ENTER();
    GX_TRACE("GXSetDrawSync %u", token);
    // What is queued before the token has read all it reads of memory (see gx_flush.cpp): the token is
    // reached at once as far as the processor can tell.
    FlushRaster();
    // Stored whether or not a callback is set, so polling with GXReadDrawSync works without one.
    g.drawSyncToken = token;
    cb = g.drawSyncCb;
  }
  if (cb != nullptr) {
    // Filled in before the interrupt is raised, since RunDrawSync reads both the callback and the
    // token from it.
    gSyncDelivery = {cb, token};
    OSHostRaiseInterrupt(RunDrawSync, &gSyncDelivery);
  }
}

// Returns the token of the latest GXSetDrawSync, with no wait for the drawing before it.
uint16_t GXReadDrawSync() {
  Guard lock(Lock());
  return g.drawSyncToken;
}

// Returns the previous callback so a caller can put it back; null turns delivery off. It takes the
// plain lock because a callback does not affect drawing, so the state need not be marked changed.
// The trace says set or none, not an address, which would differ between runs.
GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback cb) {
  Guard lock(Lock());
  GX_TRACE("GXSetDrawDoneCallback %s", cb != nullptr ? "set" : "none");
  GXDrawDoneCallback old = g.drawDoneCb;
  g.drawDoneCb = cb;
  return old;
}

GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback cb) {
  Guard lock(Lock());
  GX_TRACE("GXSetDrawSyncCallback %s", cb != nullptr ? "set" : "none");
  GXDrawSyncCallback old = g.drawSyncCb;
  g.drawSyncCb = cb;
  return old;
}

// The metric and miscellaneous calls down to GXClearMemMetric are traced and otherwise have no
// effect.
void GXSetMisc(uint32_t token, uint32_t value) { GX_TRACE("GXSetMisc %u %u", token, value); }
void GXSetGPMetric(uint32_t perf0, uint32_t perf1) { GX_TRACE("GXSetGPMetric %u %u", perf0, perf1); }
void GXClearGPMetric() { GX_TRACE("GXClearGPMetric"); }
void GXClearVCacheMetric() { GX_TRACE("GXClearVCacheMetric"); }
void GXClearPixMetric() { GX_TRACE("GXClearPixMetric"); }
void GXClearMemMetric() { GX_TRACE("GXClearMemMetric"); }

// ---- Vertex description -----------------------------------------------------------------------------

void GXSetVtxDesc(GXAttr attr, GXAttrType type) {
  GX_ENTER();
  GX_TRACE("GXSetVtxDesc %u %u", attr, type);
  // Normal and normal-with-tangents share one slot, so setting either replaces the other, and
  // GXGetVtxDesc for either name reads that slot.
  if (attr == GX_VA_NBT) {
    g.desc[GX_VA_NRM] = type;
  } else if (attr < GX_VA_MAX_ATTR) {
    g.desc[attr] = type;
  }
}

void GXClearVtxDesc() {
  GX_ENTER();
  GX_TRACE("GXClearVtxDesc");
  // Zero is GX_NONE, so after this no attribute is part of a vertex until it is described again.
  std::memset(g.desc, 0, sizeof g.desc);
}

// An attribute out of range reads as GX_NONE, the same answer as one that is switched off.
GXAttrType GXGetVtxDesc(GXAttr attr) {
  Guard lock(Lock());
  if (attr == GX_VA_NBT) attr = GX_VA_NRM;
  return attr < GX_VA_MAX_ATTR ? static_cast<GXAttrType>(g.desc[attr]) : GX_NONE;
}

void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt cnt, GXCompType type, uint8_t frac) {
  GX_ENTER();
  GX_TRACE("GXSetVtxAttrFmt %u %u %u %u %u", fmt, attr, cnt, type, frac);
  // The format uses the shared normal slot too, matching what GXSetVtxDesc does with the
  // description.
  if (attr == GX_VA_NBT) attr = GX_VA_NRM;
  // The call has been traced by now, so an ignored one still shows up in a recording.
  if (fmt >= 8 || attr >= GX_VA_MAX_ATTR) return;
  g.fmt[fmt][attr] = {cnt, type, frac};
}

void GXGetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt* cnt, GXCompType* type, uint8_t* frac) {
  Guard lock(Lock());
  if (attr == GX_VA_NBT) attr = GX_VA_NRM;
  // A format or attribute out of range gives the values of a default AttrFmt. The three output
  // pointers are written in either case and must not be null.
  const AttrFmt f = fmt < 8 && attr < GX_VA_MAX_ATTR ? g.fmt[fmt][attr] : AttrFmt{};
  *cnt = static_cast<GXCompCnt>(f.cnt);
  *type = static_cast<GXCompType>(f.type);
  *frac = f.frac;
}

// A length of 0 stands for an array whose size the caller has not given.
void GXSetArray(GXAttr attr, const void* base, uint8_t stride) { GXSetArrayBounded(attr, base, stride, 0); }

// Traced as GXSetArray, without the length, so a recording looks the same whichever of the two
// calls was used.
void GXSetArrayBounded(GXAttr attr, const void* base, uint8_t stride, uint32_t bytes) {
  GX_ENTER();
  GX_TRACE("GXSetArray %u %s %u", attr, base != nullptr ? "base" : "null", stride);
  if (attr == GX_VA_NBT) attr = GX_VA_NRM;
  if (attr >= GX_VA_MAX_ATTR) return;
  // The pointer is kept and the data is not copied, so the array has to stay in place for as long
  // as primitives index it.
  g.arrays[attr] = {static_cast<const uint8_t*>(base), stride, bytes};
}

const void* GXGetArrayBase(GXAttr attr) {
  Guard lock(Lock());
  return attr < GX_VA_MAX_ATTR ? g.arrays[attr].base : nullptr;
}

uint8_t GXGetArrayStride(GXAttr attr) {
  Guard lock(Lock());
  return attr < GX_VA_MAX_ATTR ? g.arrays[attr].stride : 0;
}

// ---- Transform ----------------------------------------------------------------------------------------

void GXSetProjection(const Mtx44 m, GXProjectionType type) {
  // A projection is kept as its type and six numbers instead of 16, since the other entries are
  // fixed by the type. Slots 2 and 4 hold the off-centre terms: a perspective matrix has them in
  // its third column, an orthographic one in its fourth.
  float v[7] = {static_cast<float>(type), m[0][0], 0, m[1][1], 0, m[2][2], m[2][3]};
  if (type == GX_PERSPECTIVE) {
    v[2] = m[0][2];
    v[4] = m[1][2];
  } else {
    v[2] = m[0][3];
    v[4] = m[1][3];
  }
  GXSetProjectionv(v);
}

// Both ways of setting a projection end here, so either one gives the same trace line.
void GXSetProjectionv(const float v[7]) {
  GX_ENTER();
  GX_TRACE("GXSetProjection %u %g %g %g %g %g %g", static_cast<uint32_t>(v[0]), v[1], v[2], v[3], v[4], v[5],
           v[6]);
  // A type of exactly 0 means perspective; any other value is taken as orthographic.
  g.projType = v[0] == 0.0f ? GX_PERSPECTIVE : GX_ORTHOGRAPHIC;
  for (int i = 0; i < 6; ++i) g.proj[i] = v[i + 1];
}

// Writes the layout GXSetProjectionv reads, so a projection can be saved and later restored
// unchanged.
void GXGetProjectionv(float v[7]) {
  Guard lock(Lock());
  v[0] = static_cast<float>(g.projType);
  for (int i = 0; i < 6; ++i) v[i + 1] = g.proj[i];
}

void GXLoadPosMtxImm(const Mtx m, uint32_t id) {
  GX_ENTER();
  GX_TRACE("GXLoadPosMtxImm %u", id);
  // The id is a row number, not a matrix number: id 3 fills rows 3, 4 and 5. The highest id
  // accepted is 61, which ends at row 63, the last one GXInit sets up.
  if (id > 61) return;
  for (uint32_t r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) g.posMtx[id + r][c] = m[r][c];
}

void GXLoadNrmMtxImm(const Mtx m, uint32_t id) {
  GX_ENTER();
  GX_TRACE("GXLoadNrmMtxImm %u", id);
  if (id > 29) return;
  // Takes the left 3x3 part of the matrix; the translation column has no meaning for a normal.
  for (uint32_t r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) g.nrmMtx[id + r][c] = m[r][c];
}

// Differs from GXLoadNrmMtxImm in the shape of its source alone; both fill the same rows.
void GXLoadNrmMtxImm3x3(const Mtx33 m, uint32_t id) {
  GX_ENTER();
  GX_TRACE("GXLoadNrmMtxImm3x3 %u", id);
  if (id > 29) return;
  for (uint32_t r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) g.nrmMtx[id + r][c] = m[r][c];
}

// The id picks the table. From GX_PTTEXMTX0 up it is a post-transform matrix, counted from that
// base; below that it goes into the same rows as the position matrices, so a texture matrix and a
// position matrix with overlapping ids overwrite each other.
void GXLoadTexMtxImm(const Mtx m, uint32_t id, GXTexMtxType type) {
  GX_ENTER();
  GX_TRACE("GXLoadTexMtxImm %u %u", id, type);
  const uint32_t rows = type == GX_MTX2x4 ? 2 : 3;
  if (id >= GX_PTTEXMTX0) {
    const uint32_t slot = id - GX_PTTEXMTX0;
    if (slot > 61) return;
    // Three rows are written even for a 2x4 matrix, whose third row becomes 0 0 1 0 and so passes
    // the third component through unchanged.
    for (uint32_t r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c)
        g.postMtx[slot + r][c] = r < rows ? m[r][c] : (r == 2 && c == 2 ? 1.0f : 0.0f);
    return;
  }
  if (id > 61) return;
  // Here a 2x4 load writes two rows and leaves the third as it was.
  for (uint32_t r = 0; r < rows; ++r)
    for (int c = 0; c < 4; ++c) g.posMtx[id + r][c] = m[r][c];
}

void GXSetCurrentMtx(uint32_t id) {
  GX_ENTER();
  GX_TRACE("GXSetCurrentMtx %u", id);
  // Ids are row numbers, with the tenth position matrix at row 27. A larger id falls back to the
  // matrix at row 0.
  g.currentMtx = id <= 27 ? id : 0;
}

void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ) {
  GX_ENTER();
  GX_TRACE("GXSetViewport %g %g %g %g %g %g", left, top, width, height, nearZ, farZ);
  // The order must match g.viewport, which GXGetViewportv copies out as a block.
  const float v[6] = {left, top, width, height, nearZ, farZ};
  std::memcpy(g.viewport, v, sizeof v);
}

void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ,
                         uint32_t field) {
  // Field 0 is drawn half a line higher, so a top of 0 becomes -0.5; any other field uses the top
  // as given.
  GXSetViewport(left, field == 0 ? top - 0.5f : top, width, height, nearZ, farZ);
}

// Copies the whole stored array, so the caller has to provide room for six floats.
void GXGetViewportv(float v[6]) {
  Guard lock(Lock());
  std::memcpy(v, g.viewport, sizeof g.viewport);
}

void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
  GX_ENTER();
  GX_TRACE("GXSetScissor %u %u %u %u", left, top, width, height);
  g.scissor[0] = left, g.scissor[1] = top, g.scissor[2] = width, g.scissor[3] = height;
}

void GXGetScissor(uint32_t* left, uint32_t* top, uint32_t* width, uint32_t* height) {
  Guard lock(Lock());
  *left = g.scissor[0], *top = g.scissor[1], *width = g.scissor[2], *height = g.scissor[3];
}

void GXSetScissorBoxOffset(int32_t x, int32_t y) {
  GX_ENTER();
  GX_TRACE("GXSetScissorBoxOffset %d %d", x, y);
  g.scissorOffset[0] = x, g.scissorOffset[1] = y;
}

void GXSetClipMode(GXClipMode mode) {
  GX_ENTER();
  GX_TRACE("GXSetClipMode %u", mode);
  g.clipMode = mode;
}

void GXSetCullMode(GXCullMode mode) {
  GX_ENTER();
  GX_TRACE("GXSetCullMode %u", mode);
  g.cull = mode;
}

void GXGetCullMode(GXCullMode* mode) {
  Guard lock(Lock());
  *mode = static_cast<GXCullMode>(g.cull);
}

void GXSetCoPlanar(GXBool enable) {
  GX_ENTER();
  GX_TRACE("GXSetCoPlanar %u", enable);
  g.coPlanar = enable;
}

void GXSetZScaleOffset(float scale, float offset) {
  GX_ENTER();
  GX_TRACE("GXSetZScaleOffset %g %g", scale, offset);
  g.zScale = scale, g.zOffset = offset;
}

// The texture offset argument appears in the trace and is not kept; GXSetPointSize treats its own
// the same way.
void GXSetLineWidth(uint8_t width, uint32_t texOffsets) {
  GX_ENTER();
  GX_TRACE("GXSetLineWidth %u %u", width, texOffsets);
  g.lineWidth = width;
}

void GXSetPointSize(uint8_t size, uint32_t texOffsets) {
  GX_ENTER();
  GX_TRACE("GXSetPointSize %u %u", size, texOffsets);
  g.pointSize = size;
}

void GXEnableTexOffsets(GXTexCoordID coord, GXBool lineEnable, GXBool pointEnable) {
  GX_TRACE("GXEnableTexOffsets %u %u %u", coord, lineEnable, pointEnable);
}

// ---- Lighting -------------------------------------------------------------------------------------------

void GXSetNumChans(uint8_t count) {
  GX_ENTER();
  GX_TRACE("GXSetNumChans %u", count);
  // There are two colour channels, so a larger count is cut to 2; 0 is kept and means none.
  g.numChans = count > 2 ? 2 : count;
}

void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, uint32_t lightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn) {
  GX_ENTER();
  GX_TRACE("GXSetChanCtrl %u %u %u %u %u %u %u", chan, enable, ambSrc, matSrc, lightMask, diffFn, attnFn);
  // The mask has one bit for each of the eight lights, and higher bits are dropped.
  const ChanCtrl c{enable, ambSrc, matSrc, lightMask & 0xFF, diffFn, attnFn};
  switch (chan) {
    case GX_COLOR0:
    case GX_COLOR1:
    case GX_ALPHA0:
    case GX_ALPHA1:
      g.chan[chan] = c;
      break;
    case GX_COLOR0A0:
      // The table is ordered colour 0, colour 1, alpha 0, alpha 1, so a combined channel fills two
      // entries that lie two apart.
      g.chan[0] = g.chan[2] = c;
      break;
    case GX_COLOR1A1:
      g.chan[1] = g.chan[3] = c;
      break;
    default:
      break;
  }
}

namespace {

// The table has one whole colour per channel pair, so the channel number is turned into an index
// of 0 or 1: GX_ALPHA1 is 3, less 2 gives 1, and GX_COLOR0A0 is 4, less 4 gives 0. An unknown
// channel changes nothing.
void SetChanColor(GXColor* table, GXChannelID chan, GXColor color) {
  switch (chan) {
    case GX_COLOR0:
    case GX_COLOR1:
      // Alpha is left alone here, just as the alpha case leaves the colour alone, so the two
      // halves can be set in either order.
      table[chan].r = color.r, table[chan].g = color.g, table[chan].b = color.b;
      break;
    case GX_ALPHA0:
    case GX_ALPHA1:
      table[chan - 2].a = color.a;
      break;
    case GX_COLOR0A0:
    case GX_COLOR1A1:
      table[chan - 4] = color;
      break;
    default:
      break;
  }
}

}  // namespace

void GXSetChanAmbColor(GXChannelID chan, GXColor color) {
  GX_ENTER();
  GX_TRACE("GXSetChanAmbColor %u %u %u %u %u", chan, color.r, color.g, color.b, color.a);
  SetChanColor(g.amb, chan, color);
}

void GXSetChanMatColor(GXChannelID chan, GXColor color) {
  GX_ENTER();
  GX_TRACE("GXSetChanMatColor %u %u %u %u %u", chan, color.r, color.g, color.b, color.a);
  SetChanColor(g.mat, chan, color);
}

// The GXInitLight calls fill in the caller's object and do not touch the shared state; a light
// takes effect when GXLoadLightObjImm copies it in.
void GXInitLightPos(GXLightObj* lt, float x, float y, float z) {
  lt->pos[0] = x, lt->pos[1] = y, lt->pos[2] = z;
}
void GXInitLightDir(GXLightObj* lt, float nx, float ny, float nz) {
  // The direction is stored negated, and GXGetLightDir negates it again, so a caller gets back
  // what it set.
  lt->dir[0] = -nx, lt->dir[1] = -ny, lt->dir[2] = -nz;
}
void GXInitLightColor(GXLightObj* lt, GXColor color) { lt->color = color; }
void GXInitLightAttn(GXLightObj* lt, float a0, float a1, float a2, float k0, float k1, float k2) {
  GXInitLightAttnA(lt, a0, a1, a2);
  GXInitLightAttnK(lt, k0, k1, k2);
}
void GXInitLightAttnA(GXLightObj* lt, float a0, float a1, float a2) {
  lt->a[0] = a0, lt->a[1] = a1, lt->a[2] = a2;
}
void GXInitLightAttnK(GXLightObj* lt, float k0, float k1, float k2) {
  lt->k[0] = k0, lt->k[1] = k1, lt->k[2] = k2;
}

// Turns a cone into the polynomial a0 + a1*x + a2*x*x, where x is the cosine of the angle from the
// light's axis. x is 1 on the axis and cr at the cone's edge.
void GXInitLightSpot(GXLightObj* lt, float cutoff, GXSpotFn fn) {
  // A cutoff outside the range above 0 and up to 90 degrees turns the spot off. The result is then
  // 1, 0, 0, which is full brightness at any angle.
  if (cutoff <= 0.0f || cutoff > 90.0f) fn = GX_SP_OFF;
  const float cr = std::cos(cutoff * 3.14159265f / 180.0f);
  float a0 = 1, a1 = 0, a2 = 0;
  switch (fn) {
    case GX_SP_FLAT:
      // Equals 1000 * (x - cr): zero at the edge and so steep that the light reaches 1 almost at
      // once inside it.
      a0 = -1000.0f * cr, a1 = 1000.0f, a2 = 0;
      break;
    case GX_SP_COS:
      // A straight line from 0 at the edge to 1 on the axis. For a cutoff of 60 degrees cr is 0.5,
      // so a0 is -1 and a1 is 2.
      a0 = -cr / (1 - cr), a1 = 1 / (1 - cr), a2 = 0;
      break;
    case GX_SP_COS2:
      // Equals x * (x - cr) / (1 - cr), which again runs from 0 at the edge to 1 on the axis but
      // along a curve.
      a0 = 0, a1 = -cr / (1 - cr), a2 = 1 / (1 - cr);
      break;
    case GX_SP_SHARP: {
      const float d = (1 - cr) * (1 - cr);
      // Equals 1 - (1 - x)^2 / d: still 0 at the edge and 1 on the axis, with most of the rise
      // close to the edge.
      a0 = cr * (cr - 2) / d, a1 = 2 / d, a2 = -1 / d;
      break;
    }
    case GX_SP_RING1: {
      const float d = (1 - cr) * (1 - cr);
      // Equals 4 * (x - cr) * (1 - x) / d, which is 0 both at the edge and on the axis and peaks
      // at 1 midway between them, making a ring.
      a0 = -4 * cr / d, a1 = 4 * (1 + cr) / d, a2 = -4 / d;
      break;
    }
    case GX_SP_RING2: {
      const float d = (1 - cr) * (1 - cr);
      // Equals 1 - 2 * (x - cr)^2 / d, which is 1 at the edge and falls to -1 on the axis, so the
      // middle is dark.
      a0 = 1 - 2 * cr * cr / d, a1 = 4 * cr / d, a2 = -2 / d;
      break;
    }
    default:
      break;
  }
  // Sets the angle terms alone; the distance terms keep whatever GXInitLightAttnK or
  // GXInitLightDistAttn stored.
  GXInitLightAttnA(lt, a0, a1, a2);
}

// Picks k0, k1 and k2 so that 1 / (k0 + k1*d + k2*d*d) equals refBrightness at refDistance. For
// brightness 0.5 at distance 100, gentle gives k1 = 0.01, so the divisor there is 1 + 1 = 2.
void GXInitLightDistAttn(GXLightObj* lt, float refDistance, float refBrightness, GXDistAttnFn fn) {
  // The brightness has to lie strictly between 0 and 1, since 1 would mean no fall-off and 0
  // cannot be reached. Otherwise the light keeps the constant 1, 0, 0.
  if (refDistance < 0.0f || refBrightness <= 0.0f || refBrightness >= 1.0f) fn = GX_DA_OFF;
  float k0 = 1, k1 = 0, k2 = 0;
  switch (fn) {
    case GX_DA_GENTLE:
      k1 = (1 - refBrightness) / (refBrightness * refDistance);
      break;
    case GX_DA_MEDIUM:
      // Splits the fall-off evenly between the two terms. With 0.5 at 100, k1 is 0.005 and k2 is
      // 0.00005, and each adds 0.5 to the divisor at that distance.
      k1 = 0.5f * (1 - refBrightness) / (refBrightness * refDistance);
      k2 = 0.5f * (1 - refBrightness) / (refBrightness * refDistance * refDistance);
      break;
    case GX_DA_STEEP:
      // The whole fall-off is in the squared term: the same example gives k2 = 0.0001.
      k2 = (1 - refBrightness) / (refBrightness * refDistance * refDistance);
      break;
    default:
      break;
  }
  GXInitLightAttnK(lt, k0, k1, k2);
}

void GXInitSpecularDir(GXLightObj* lt, float nx, float ny, float nz) {
  // The half-angle between the light and a viewer on the z axis; the light is far away along -n.
  float hx = -nx, hy = -ny, hz = -nz + 1.0f;
  const float m = std::sqrt(hx * hx + hy * hy + hz * hz);
  // When n is (0, 0, 1) the two directions cancel and the length is 0; the test avoids dividing by
  // it and leaves a zero vector.
  if (m > 0) hx /= m, hy /= m, hz /= m;
  // Stored as it is, without the sign change GXInitLightDir makes, so GXGetLightDir afterwards
  // returns the negated half-angle and not n.
  lt->dir[0] = hx, lt->dir[1] = hy, lt->dir[2] = hz;
  // The light is placed 2^20 units away for a unit n, so its direction hardly varies across a
  // scene.
  lt->pos[0] = -nx * 1048576.0f, lt->pos[1] = -ny * 1048576.0f, lt->pos[2] = -nz * 1048576.0f;
}

void GXGetLightColor(const GXLightObj* lt, GXColor* color) { *color = lt->color; }
void GXGetLightPos(const GXLightObj* lt, float* x, float* y, float* z) {
  *x = lt->pos[0], *y = lt->pos[1], *z = lt->pos[2];
}
// Undoes the sign change made by GXInitLightDir.
void GXGetLightDir(const GXLightObj* lt, float* nx, float* ny, float* nz) {
  *nx = -lt->dir[0], *ny = -lt->dir[1], *nz = -lt->dir[2];
}

void GXLoadLightObjImm(const GXLightObj* lt, GXLightID light) {
  GX_ENTER();
  GX_TRACE("GXLoadLightObjImm %u %u %u %u %u", light, lt->color.r, lt->color.g, lt->color.b, lt->color.a);
  for (int i = 0; i < 8; ++i) {
    // A light is named by a single bit, so 4 loads slot 2, and a value with no bit or several bits
    // set matches no slot. The object is copied, so the caller may change or reuse it at once.
    if (light == (1u << i)) g.lights[i] = *lt;
  }
}

// ---- Texture coordinates --------------------------------------------------------------------------------

void GXSetNumTexGens(uint8_t count) {
  GX_ENTER();
  GX_TRACE("GXSetNumTexGens %u", count);
  // Cut to the size of the texGen table, so the count never leads past its end.
  g.numTexGens = count > kMaxCoords ? kMaxCoords : count;
}

void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t mtx, GXBool normalize,
                       uint32_t postMtx) {
  GX_ENTER();
  GX_TRACE("GXSetTexCoordGen %u %u %u %u %u %u", dst, type, src, mtx, normalize, postMtx);
  // An output coordinate beyond the table is ignored; the trace line above has been recorded by
  // then.
  if (dst >= kMaxCoords) return;
  g.texGen[dst] = {type, src, mtx, normalize, postMtx};
}

// ---- TEV ----------------------------------------------------------------------------------------------

void GXSetNumTevStages(uint8_t count) {
  GX_ENTER();
  GX_TRACE("GXSetNumTevStages %u", count);
  // At least one stage is kept on, so a count of 0 becomes 1, and the upper end is cut to the size
  // of the stage table.
  g.numStages = count < 1 ? 1 : (count > kMaxStages ? kMaxStages : count);
}

void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID color) {
  GX_ENTER();
  GX_TRACE("GXSetTevOrder %u %u %u %u", stage, coord, map, color);
  if (stage >= kMaxStages) return;
  TevStage& s = g.stage[stage];
  // Stored without masking, so the null coordinate and null map stay distinct from real ones.
  s.coord = coord, s.map = map, s.chan = color;
}

void GXSetTevOp(GXTevStageID stage, GXTevMode mode) {
  GX_TRACE("GXSetTevOp %u %u", stage, mode);
  // Stage 0 has no stage before it, so the lit vertex colour takes the place of the previous
  // result.
  const GXTevColorArg prevC = stage == 0 ? GX_CC_RASC : GX_CC_CPREV;
  const GXTevAlphaArg prevA = stage == 0 ? GX_CA_RASA : GX_CA_APREV;
  const bool trace = gTraceOn.exchange(false);  // the preset is one call in the trace
  // A stage computes d + (1 - c)*a + c*b, and the presets follow from which inputs are zero.
  switch (mode) {
    case GX_MODULATE:
      // With a and d at zero this leaves b*c, the texture times the incoming colour.
      GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, prevC, GX_CC_ZERO);
      GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, prevA, GX_CA_ZERO);
      break;
    case GX_DECAL:
      // Texture alpha mixes from the incoming colour to the texture colour, while the incoming
      // alpha passes through in d.
      GXSetTevColorIn(stage, prevC, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
      GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, prevA);
      break;
    case GX_BLEND:
      // Each component moves from the incoming colour toward one by the texture's own value; alpha
      // is multiplied.
      GXSetTevColorIn(stage, prevC, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO);
      GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, prevA, GX_CA_ZERO);
      break;
    case GX_REPLACE:
      // With a, b and c at zero, d passes through alone.
      GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
      GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
      break;
    case GX_PASSCLR:
      GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, prevC);
      GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, prevA);
      break;
    default:
      break;
  }
  // Shared by the presets: plain addition, no bias, unit scale, clamped, written to the
  // previous-result register, where the next stage's preset looks for it.
  GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  // Turned back on only if it was on before, so a preset does not start a recording.
  if (trace) gTraceOn = true;
}

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d) {
  GX_ENTER();
  GX_TRACE("GXSetTevColorIn %u %u %u %u %u", stage, a, b, c, d);
  if (stage >= kMaxStages) return;
  TevStage& s = g.stage[stage];
  // Masked to the four bits of a colour input selector; the alpha selectors in GXSetTevAlphaIn
  // have three.
  s.ca = a & 15, s.cb = b & 15, s.cc = c & 15, s.cd = d & 15;
}

void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d) {
  GX_ENTER();
  GX_TRACE("GXSetTevAlphaIn %u %u %u %u %u", stage, a, b, c, d);
  if (stage >= kMaxStages) return;
  TevStage& s = g.stage[stage];
  s.aa = a & 7, s.ab = b & 7, s.ac = c & 7, s.ad = d & 7;
}

void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out) {
  GX_ENTER();
  GX_TRACE("GXSetTevColorOp %u %u %u %u %u %u", stage, op, bias, scale, clamp, out);
  if (stage >= kMaxStages) return;
  TevStage& s = g.stage[stage];
  // The operator keeps four bits because the compare operators use codes above add and subtract;
  // bias, scale and output register need two each.
  s.cop = op & 15, s.cbias = bias & 3, s.cscale = scale & 3, s.cclamp = clamp, s.cout = out & 3;
}

void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out) {
  GX_ENTER();
  GX_TRACE("GXSetTevAlphaOp %u %u %u %u %u %u", stage, op, bias, scale, clamp, out);
  if (stage >= kMaxStages) return;
  TevStage& s = g.stage[stage];
  s.aop = op & 15, s.abias = bias & 3, s.ascale = scale & 3, s.aclamp = clamp, s.aout = out & 3;
}

void GXSetTevColor(GXTevRegID reg, GXColor color) {
  GX_ENTER();
  GX_TRACE("GXSetTevColor %u %u %u %u %u", reg, color.r, color.g, color.b, color.a);
  if (reg > 3) return;
  int16_t* r = g.tevReg[reg];
  // The registers are signed and wider than a byte, so 8-bit colours go in as 0 to 255 without
  // scaling.
  r[0] = color.r, r[1] = color.g, r[2] = color.b, r[3] = color.a;
}

void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color) {
  GX_ENTER();
  GX_TRACE("GXSetTevColorS10 %u %d %d %d %d", reg, color.r, color.g, color.b, color.a);
  if (reg > 3) return;
  // Holds values to the signed 11-bit range, so 2000 becomes 1023 and -3000 becomes -1024 instead
  // of wrapping.
  auto s11 = [](int16_t v) -> int16_t { return v < -1024 ? -1024 : (v > 1023 ? 1023 : v); };
  int16_t* r = g.tevReg[reg];
  r[0] = s11(color.r), r[1] = s11(color.g), r[2] = s11(color.b), r[3] = s11(color.a);
}

void GXSetTevKColor(GXTevKColorID id, GXColor color) {
  GX_ENTER();
  GX_TRACE("GXSetTevKColor %u %u %u %u %u", id, color.r, color.g, color.b, color.a);
  // There are four constant colours, and an id beyond them is ignored. Which one a stage reads is
  // set by GXSetTevKColorSel and GXSetTevKAlphaSel.
  if (id < 4) g.kColor[id] = color;
}

void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel) {
  GX_ENTER();
  GX_TRACE("GXSetTevKColorSel %u %u", stage, sel);
  if (stage < kMaxStages) g.stage[stage].kcsel = sel & 31;
}

void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel) {
  GX_ENTER();
  GX_TRACE("GXSetTevKAlphaSel %u %u", stage, sel);
  if (stage < kMaxStages) g.stage[stage].kasel = sel & 31;
}

void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel) {
  GX_ENTER();
  GX_TRACE("GXSetTevSwapMode %u %u %u", stage, rasSel, texSel);
  // Stores two table numbers, one for the vertex colour and one for the texture; the tables are
  // filled by GXSetTevSwapModeTable.
  if (stage < kMaxStages) g.stage[stage].rasSwap = rasSel & 3, g.stage[stage].texSwap = texSel & 3;
}

void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha) {
  GX_ENTER();
  GX_TRACE("GXSetTevSwapModeTable %u %u %u %u %u", table, red, green, blue, alpha);
  if (table > 3) return;
  // The second index is the output channel and the value is the channel it reads from, so passing
  // red four times spreads red over all four outputs.
  g.swap[table][0] = red & 3, g.swap[table][1] = green & 3, g.swap[table][2] = blue & 3,
  g.swap[table][3] = alpha & 3;
}

void GXSetNumIndStages(uint8_t count) {
  GX_ENTER();
  GX_TRACE("GXSetNumIndStages %u", count);
  // Cut to the four indirect stages that GXSetIndTexOrder and GXSetIndTexCoordScale accept.
  g.numIndStages = count > 4 ? 4 : count;
}

void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map) {
  GX_ENTER();
  GX_TRACE("GXSetIndTexOrder %u %u %u", stage, coord, map);
  if (stage < 4) g.indOrder[stage].coord = coord & 7, g.indOrder[stage].map = map & 7;
}

void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT) {
  GX_ENTER();
  GX_TRACE("GXSetIndTexCoordScale %u %u %u", stage, scaleS, scaleT);
  if (stage < 4) g.indOrder[stage].scaleS = scaleS, g.indOrder[stage].scaleT = scaleT;
}

void GXSetIndTexMtx(GXIndTexMtxID id, const float offset[2][3], int8_t scaleExp) {
  GX_ENTER();
  GX_TRACE("GXSetIndTexMtx %u %g %g %g %g %g %g %d", id, offset[0][0], offset[0][1], offset[0][2],
           offset[1][0], offset[1][1], offset[1][2], scaleExp);
  // The three id ranges lead to the same three slots: the second matrix of each range lands in
  // slot 1. An id outside them, GX_ITM_OFF among them, leaves the matrices unchanged.
  uint32_t slot;
  if (id >= GX_ITM_0 && id <= GX_ITM_2) {
    slot = id - GX_ITM_0;
  } else if (id >= GX_ITM_S0 && id <= GX_ITM_S0 + 2) {
    slot = id - GX_ITM_S0;
  } else if (id >= GX_ITM_T0 && id <= GX_ITM_T0 + 2) {
    slot = id - GX_ITM_T0;
  } else {
    return;
  }
  std::memcpy(g.indMtx[slot].m, offset, sizeof g.indMtx[slot].m);
  // The exponent is kept beside the matrix and not multiplied in, so the stored floats are just
  // what the caller passed.
  g.indMtx[slot].scaleExp = scaleExp;
}

void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format,
                      GXIndTexBiasSel bias, GXIndTexMtxID mtx, GXIndTexWrap wrapS, GXIndTexWrap wrapT,
                      GXBool addPrev, GXBool utcLod, GXIndTexAlphaSel alphaSel) {
  GX_ENTER();
  GX_TRACE("GXSetTevIndirect %u %u %u %u %u %u %u %u %u %u", stage, indStage, format, bias, mtx, wrapS, wrapT,
           addPrev, utcLod, alphaSel);
  if (stage >= kMaxStages) return;
  TevStage& s = g.stage[stage];
  // The matrix field keeps four bits since it holds the id as given, including the S and T
  // variants, and not the slot GXSetIndTexMtx works out.
  s.indStage = indStage & 3, s.indFormat = format & 3, s.indBias = bias & 7, s.indMtx = mtx & 15;
  s.indWrapS = wrapS & 7, s.indWrapT = wrapT & 7, s.indAddPrev = addPrev, s.indLod = utcLod,
  s.indAlpha = alphaSel & 3;
}

void GXSetTevDirect(GXTevStageID stage) {
  // The trace is paused during the inner call and this call's own line is written after it
  // resumes, so a recording shows GXSetTevDirect and not GXSetTevIndirect.
  const bool trace = gTraceOn.exchange(false);
  GXSetTevIndirect(stage, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_OFF, GX_ITW_OFF, GX_ITW_OFF,
                   GX_FALSE, GX_FALSE, GX_ITBA_OFF);
  if (trace) gTraceOn = true;
  GX_TRACE("GXSetTevDirect %u", stage);
}

// ---- Pixel engine
// ------------------------------------------------------------------------------------------

void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1) {
  GX_ENTER();
  GX_TRACE("GXSetAlphaCompare %u %u %u %u %u", comp0, ref0, op, comp1, ref1);
  // Two comparisons, each with its own reference, are joined by the operator; codes are masked to
  // their field widths.
  g.alphaComp0 = comp0 & 7, g.alphaRef0 = ref0, g.alphaOp = op & 3, g.alphaComp1 = comp1 & 7,
  g.alphaRef1 = ref1;
}

void GXSetZMode(GXBool compare, GXCompare func, GXBool update) {
  GX_ENTER();
  GX_TRACE("GXSetZMode %u %u %u", compare, func, update);
  g.zCompare = compare, g.zFunc = func & 7, g.zUpdate = update;
}

void GXSetZCompLoc(GXBool beforeTex) {
  GX_ENTER();
  GX_TRACE("GXSetZCompLoc %u", beforeTex);
  g.zBeforeTex = beforeTex;
}

void GXSetZTexture(GXZTexOp op, GXTexFmt format, uint32_t bias) {
  GX_ENTER();
  GX_TRACE("GXSetZTexture %u %u %u", op, format, bias);
  g.zTexOp = op, g.zTexFmt = format, g.zTexBias = bias;
}

void GXSetBlendMode(GXBlendMode mode, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op) {
  GX_ENTER();
  GX_TRACE("GXSetBlendMode %u %u %u %u", mode, src, dst, op);
  // The factors and the logic operator are stored whatever the mode, so the record shows the last
  // values given even when the mode does not use them.
  g.blendMode = mode & 3, g.blendSrc = src & 7, g.blendDst = dst & 7, g.logicOp = op & 15;
}

void GXSetColorUpdate(GXBool enable) {
  GX_ENTER();
  GX_TRACE("GXSetColorUpdate %u", enable);
  g.colorUpdate = enable;
}

void GXSetAlphaUpdate(GXBool enable) {
  GX_ENTER();
  GX_TRACE("GXSetAlphaUpdate %u", enable);
  g.alphaUpdate = enable;
}

void GXSetDstAlpha(GXBool enable, uint8_t alpha) {
  GX_ENTER();
  GX_TRACE("GXSetDstAlpha %u %u", enable, alpha);
  g.dstAlphaEnable = enable, g.dstAlpha = alpha;
}

void GXSetDither(GXBool enable) {
  GX_ENTER();
  GX_TRACE("GXSetDither %u", enable);
  g.dither = enable;
}

void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt) {
  GX_ENTER();
  GX_TRACE("GXSetPixelFmt %u %u", pixFmt, zFmt);
  // What is batched so far belongs to the old pixel format, so it is flushed before the format
  // below changes. Setting the same format again costs no flush, and neither does a change of the
  // depth format alone.
  if (pixFmt != g.pixelFmt) FlushRaster();
  g.pixelFmt = pixFmt, g.zFmt = zFmt;
}

void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor color) {
  GX_ENTER();
  GX_TRACE("GXSetFog %u %g %g %g %g %u %u %u", type, startZ, endZ, nearZ, farZ, color.r, color.g, color.b);
  // The range is stored as given; nothing is worked out from it here. GXSetFogColor can later
  // replace the colour without touching the range.
  g.fogType = type, g.fogStart = startZ, g.fogEnd = endZ, g.fogNear = nearZ, g.fogFar = farZ,
  g.fogColor = color;
}

void GXSetFogColor(GXColor color) {
  GX_ENTER();
  GX_TRACE("GXSetFogColor %u %u %u", color.r, color.g, color.b);
  g.fogColor = color;
}

void GXSetFogRangeAdj(GXBool enable, uint16_t center, const void* table) {
  GX_ENTER();
  GX_TRACE("GXSetFogRangeAdj %u %u", enable, center);
  (void)table;
  // Just the switch is kept; the centre goes to the trace and the table is not read.
  g.fogRangeAdj = enable;
}

void GXSetFieldMask(GXBool oddMask, GXBool evenMask) {
  GX_ENTER();
  GX_TRACE("GXSetFieldMask %u %u", oddMask, evenMask);
  g.fieldMaskOdd = oddMask, g.fieldMaskEven = evenMask;
}

void GXSetFieldMode(GXBool fieldMode, GXBool halfAspectRatio) {
  GX_ENTER();
  GX_TRACE("GXSetFieldMode %u %u", fieldMode, halfAspectRatio);
  g.fieldMode = fieldMode, g.halfAspect = halfAspectRatio;
}

// ---- Copy set-up ---------------------------------------------------------------------------------------

void GXSetCopyClear(GXColor color, uint32_t z) {
  GX_ENTER();
  GX_TRACE("GXSetCopyClear %u %u %u %u %u", color.r, color.g, color.b, color.a, z);
  // Depth has 24 bits, so 0x1FFFFFF is stored as 0xFFFFFF.
  g.clearColor = color, g.clearZ = z & 0xFFFFFF;
}

void GXSetCopyFilter(GXBool aa, const uint8_t samplePattern[12][2], GXBool vf, const uint8_t vfilter[7]) {
  GX_ENTER();
  GX_TRACE("GXSetCopyFilter %u %u", aa, vf);
  (void)samplePattern;
  g.copyAA = aa, g.copyVF = vf;
  // The weights are replaced only when the filter is on and a table is given; otherwise the
  // earlier seven stay in the record.
  if (vf && vfilter != nullptr) std::memcpy(g.vfilter, vfilter, 7);
}

void GXSetCopyClamp(GXFBClamp clamp) {
  GX_ENTER();
  GX_TRACE("GXSetCopyClamp %u", clamp);
  g.copyClamp = clamp;
}

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
  GX_ENTER();
  GX_TRACE("GXSetDispCopySrc %u %u %u %u", left, top, width, height);
  // The height stored here is what GXSetDispCopyYScale multiplies, so this call has to come before
  // it.
  g.dispSrc[0] = left, g.dispSrc[1] = top, g.dispSrc[2] = width, g.dispSrc[3] = height;
  // The drawing side takes the rows with each command queued; with none left to run, at once.
  if (FifoIdle()) SetDisplayRows(top, height);
}

void GXSetDispCopyDst(uint16_t width, uint16_t height) {
  GX_ENTER();
  GX_TRACE("GXSetDispCopyDst %u %u", width, height);
  g.dispDst[0] = width, g.dispDst[1] = height;
}

float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight) {
  // An empty source has no ratio, so it gets the neutral factor 1.
  if (efbHeight == 0) return 1.0f;
  return static_cast<float>(xfbHeight) / static_cast<float>(efbHeight);
}

uint16_t GXGetNumXfbLines(uint16_t efbHeight, float yScale) {
  if (yScale <= 0.0f) return efbHeight;
  const float lines = static_cast<float>(efbHeight) * yScale;
  // Rounds to the nearest line, which absorbs float error: 480 lines at 528/480 give 528, not 527.
  // The result has to fit in 16 bits.
  return static_cast<uint16_t>(lines + 0.5f);
}

uint32_t GXSetDispCopyYScale(float scale) {
  GX_ENTER();
  GX_TRACE("GXSetDispCopyYScale %g", scale);
  // The copy can stretch but not shrink, so a factor of 0.5 is stored as 1 and a 480-line source
  // reports 480 lines.
  g.yScale = scale < 1.0f ? 1.0f : scale;
  return GXGetNumXfbLines(g.dispSrc[3], g.yScale);
}

void GXSetDispCopyGamma(GXGamma gamma) {
  GX_ENTER();
  GX_TRACE("GXSetDispCopyGamma %u", gamma);
  g.gamma = gamma;
}

void GXSetDispCopyFrame2Field(GXCopyMode mode) {
  GX_ENTER();
  GX_TRACE("GXSetDispCopyFrame2Field %u", mode);
  g.frame2Field = mode;
}

void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
  GX_ENTER();
  GX_TRACE("GXSetTexCopySrc %u %u %u %u", left, top, width, height);
  g.texSrc[0] = left, g.texSrc[1] = top, g.texSrc[2] = width, g.texSrc[3] = height;
}

void GXSetTexCopyDst(uint16_t width, uint16_t height, GXTexFmt format, GXBool mipmap) {
  GX_ENTER();
  GX_TRACE("GXSetTexCopyDst %u %u %u %u", width, height, format, mipmap);
  // Describes the destination for a later texture copy; nothing is copied by this call.
  g.texDst[0] = width, g.texDst[1] = height, g.texCopyFmt = format, g.texCopyMip = mipmap;
}

void GXClearBoundingBox() { GX_TRACE("GXClearBoundingBox"); }

// The poke calls from here on are recorded in the trace alone. They leave the values set by
// GXSetBlendMode, GXSetZMode and the like as they are, and do not mark the state changed.
void GXPokeColorUpdate(GXBool enable) { GX_TRACE("GXPokeColorUpdate %u", enable); }
void GXPokeAlphaUpdate(GXBool enable) { GX_TRACE("GXPokeAlphaUpdate %u", enable); }
void GXPokeDither(GXBool enable) { GX_TRACE("GXPokeDither %u", enable); }
void GXPokeBlendMode(GXBlendMode mode, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op) {
  GX_TRACE("GXPokeBlendMode %u %u %u %u", mode, src, dst, op);
}
void GXPokeAlphaMode(GXCompare func, uint8_t threshold) {
  GX_TRACE("GXPokeAlphaMode %u %u", func, threshold);
}
void GXPokeAlphaRead(uint32_t mode) { GX_TRACE("GXPokeAlphaRead %u", mode); }
void GXPokeDstAlpha(GXBool enable, uint8_t alpha) { GX_TRACE("GXPokeDstAlpha %u %u", enable, alpha); }
void GXPokeZMode(GXBool compare, GXCompare func, GXBool update) {
  GX_TRACE("GXPokeZMode %u %u %u", compare, func, update);
}

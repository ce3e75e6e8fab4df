// The host GX's one state record, its lock and its call trace, shared by the files of the library.
// Not for engine code.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "platform/gx/gx.h"
#include "platform/host/bytes.h"

namespace gxhost {

// The command stream and texture data are big-endian; arrays that the host fills are in its order.
inline host::Endian ByteOrder(bool big) { return big ? host::Endian::kBig : host::Endian::kLittle; }

constexpr int kEfbWidth = 640;
constexpr int kEfbHeight = 528;
constexpr int kMaxStages = 16;
constexpr int kMaxCoords = 8;
constexpr int kMaxMaps = 8;
constexpr int kTlutEntries = 16384;

// The library's own memory comes from the host C library: it outlives every start and stop of the
// framework, whose allocators own the engine's memory only while the framework runs.
void* HostAlloc(size_t bytes);
void HostFree(void* p);

// A growable array over HostAlloc, for plain records.
template <class T>
struct HostVec {
  T* data = nullptr;
  uint32_t size = 0;
  uint32_t cap = 0;
  void Reserve(uint32_t n) {
    if (n <= cap) return;
    uint32_t c = cap ? cap : 64;
    while (c < n) c *= 2;
    T* d = static_cast<T*>(HostAlloc(sizeof(T) * c));
    for (uint32_t i = 0; i < size; ++i) d[i] = data[i];
    HostFree(data);
    data = d;
    cap = c;
  }
  T& Push(const T& v) {
    if (size == cap) Reserve(size + 1);
    data[size] = v;
    return data[size++];
  }
  T& operator[](uint32_t i) { return data[i]; }
  const T& operator[](uint32_t i) const { return data[i]; }
  void Clear() { size = 0; }
};

struct AttrFmt {
  uint32_t cnt = 0, type = 0;
  uint8_t frac = 0;
};

struct ArrayDesc {
  const uint8_t* base = nullptr;
  uint8_t stride = 0;
  uint32_t bytes = 0;  // 0: unknown (bounded by the bank that holds the array)
};

struct ChanCtrl {
  GXBool enable = 0;
  uint32_t ambSrc = GX_SRC_REG, matSrc = GX_SRC_VTX;
  uint32_t lightMask = 0;
  uint32_t diffFn = GX_DF_NONE, attnFn = GX_AF_NONE;
};

struct TexGen {
  uint32_t type = GX_TG_MTX2x4, src = GX_TG_TEX0, mtx = GX_IDENTITY;
  GXBool normalize = 0;
  uint32_t postMtx = GX_PTIDENTITY;
};

struct TevStage {
  uint32_t coord = GX_TEXCOORD_NULL, map = GX_TEXMAP_NULL, chan = GX_COLOR_NULL;
  uint32_t ca = GX_CC_ZERO, cb = GX_CC_ZERO, cc = GX_CC_ZERO, cd = GX_CC_RASC;
  uint32_t aa = GX_CA_ZERO, ab = GX_CA_ZERO, ac = GX_CA_ZERO, ad = GX_CA_RASA;
  uint32_t cop = 0, cbias = 0, cscale = 0, cout = 0;
  GXBool cclamp = 1;
  uint32_t aop = 0, abias = 0, ascale = 0, aout = 0;
  GXBool aclamp = 1;
  uint32_t kcsel = GX_TEV_KCSEL_8_8, kasel = GX_TEV_KASEL_8_8;
  uint32_t rasSwap = 0, texSwap = 0;
  // Indirect.
  uint32_t indStage = 0, indFormat = 0, indBias = 0, indMtx = 0, indWrapS = 0, indWrapT = 0, indAlpha = 0;
  GXBool indAddPrev = 0, indLod = 0;
};

struct IndOrder {
  uint32_t coord = 0, map = 0, scaleS = 0, scaleT = 0;
};

struct IndMtx {
  float m[2][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}};
  int8_t scaleExp = 1;
};

// Everything GX keeps between calls.
struct State {
  // Vertex description.
  uint32_t desc[GX_VA_MAX_ATTR] = {};
  AttrFmt fmt[8][GX_VA_MAX_ATTR];
  ArrayDesc arrays[GX_VA_MAX_ATTR];

  // Transform unit.
  float posMtx[64][4] = {};  // rows of the matrix memory: position and texture matrices
  float nrmMtx[32][3] = {};
  float postMtx[64][4] = {};  // the post-transform (dual texture) matrices
  uint32_t currentMtx = 0;
  uint32_t texMtxIdx[kMaxCoords] = {GX_IDENTITY, GX_IDENTITY, GX_IDENTITY, GX_IDENTITY,
                                    GX_IDENTITY, GX_IDENTITY, GX_IDENTITY, GX_IDENTITY};
  float proj[6] = {1, 0, 1, 0, -1, 0};
  uint32_t projType = GX_ORTHOGRAPHIC;
  float viewport[6] = {0, 0, 640, 480, 0, 1};
  uint32_t scissor[4] = {0, 0, 640, 480};
  int32_t scissorOffset[2] = {0, 0};
  uint32_t clipMode = GX_CLIP_ENABLE;
  uint32_t cull = GX_CULL_BACK;
  GXBool coPlanar = 0;
  float zScale = 1.0f, zOffset = 0.0f;
  uint8_t lineWidth = 6, pointSize = 6;

  // Lighting.
  uint8_t numChans = 0;
  ChanCtrl chan[4];  // colour 0, colour 1, alpha 0, alpha 1
  GXColor amb[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  GXColor mat[2] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
  GXLightObj lights[8] = {};

  // Texture coordinates and textures.
  uint8_t numTexGens = 1;
  TexGen texGen[kMaxCoords];
  GXTexObj maps[kMaxMaps] = {};
  GXBool mapLoaded[kMaxMaps] = {};
  uint16_t tlut[GX_MAX_TLUT][256] = {};  // the first 256 entries of each table: what getters and tests read
  uint32_t tlutFmt[GX_MAX_TLUT] = {};
  uint32_t tlutCount[GX_MAX_TLUT] = {};
  uint32_t tlutGeneration[GX_MAX_TLUT] = {};  // bumped by each load, so cached decodes are retaken

  // TEV.
  uint8_t numStages = 1;
  TevStage stage[kMaxStages];
  int16_t tevReg[4][4] = {};  // prev, reg0..2; r g b a, 11-bit signed
  GXColor kColor[4] = {};
  uint8_t swap[4][4] = {{0, 1, 2, 3}, {0, 0, 0, 3}, {1, 1, 1, 3}, {2, 2, 2, 3}};
  uint8_t numIndStages = 0;
  IndOrder indOrder[4];
  IndMtx indMtx[3];

  // Pixel engine.
  uint32_t alphaComp0 = GX_ALWAYS, alphaOp = GX_AOP_AND, alphaComp1 = GX_ALWAYS;
  uint8_t alphaRef0 = 0, alphaRef1 = 0;
  GXBool zCompare = 1, zUpdate = 1;
  uint32_t zFunc = GX_LEQUAL;
  GXBool zBeforeTex = 1;
  uint32_t zTexOp = GX_ZT_DISABLE, zTexFmt = GX_TF_Z8, zTexBias = 0;
  uint32_t blendMode = GX_BM_NONE, blendSrc = GX_BL_ONE, blendDst = GX_BL_ZERO, logicOp = GX_LO_COPY;
  GXBool colorUpdate = 1, alphaUpdate = 1;
  GXBool dstAlphaEnable = 0;
  uint8_t dstAlpha = 0;
  GXBool dither = 1;
  uint32_t pixelFmt = GX_PF_RGB8_Z24, zFmt = GX_ZC_LINEAR;
  uint32_t fogType = GX_FOG_NONE;
  float fogStart = 0, fogEnd = 0, fogNear = 0, fogFar = 0;
  GXColor fogColor = {0, 0, 0, 0};
  GXBool fogRangeAdj = 0;
  GXBool fieldMaskOdd = 1, fieldMaskEven = 1, fieldMode = 0, halfAspect = 0;

  // Copies.
  GXColor clearColor = {0, 0, 0, 0};
  uint32_t clearZ = 0xFFFFFF;
  GXBool copyAA = 0, copyVF = 0;
  uint8_t vfilter[7] = {0, 0, 21, 22, 21, 0, 0};
  uint32_t copyClamp = GX_CLAMP_TOP | GX_CLAMP_BOTTOM;
  uint16_t dispSrc[4] = {0, 0, 640, 480};
  uint16_t dispDst[2] = {640, 480};
  float yScale = 1.0f;
  uint32_t gamma = GX_GM_1_0;
  uint32_t frame2Field = GX_COPY_PROGRESSIVE;
  uint16_t texSrc[4] = {0, 0, 0, 0};
  uint16_t texDst[2] = {0, 0};
  uint32_t texCopyFmt = GX_TF_RGBA8;
  GXBool texCopyMip = 0;

  // Synchronisation.
  GXDrawDoneCallback drawDoneCb = nullptr;
  GXDrawSyncCallback drawSyncCb = nullptr;
  uint16_t drawSyncToken = 0;
  GXFifoObj fifo = {nullptr, 0};

  // The primitive being written by GXBegin ... GXEnd.
  uint8_t* primBuf = nullptr;
  uint32_t primCap = 0, primLen = 0;
  uint32_t primExpected = 0;  // bytes GXBegin's count and format call for
  bool inBegin = false;
  // The display list being recorded.
  uint8_t* dlBase = nullptr;
  uint32_t dlSize = 0, dlLen = 0;
  bool dlRecording = false, dlOverflow = false;
};

extern State g;
// The one lock of host GX; recursive, so that a callback may draw.
std::recursive_mutex& Lock();
typedef std::lock_guard<std::recursive_mutex> Guard;

// The call trace: off unless a test switches it on.
extern std::atomic<bool> gTraceOn;
void TraceCall(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
#define GX_TRACE(...)                                                                         \
  do {                                                                                        \
    if (::gxhost::gTraceOn.load(std::memory_order_relaxed)) ::gxhost::TraceCall(__VA_ARGS__); \
  } while (0)

extern std::atomic<bool> gWithholdDrawDone;
// Set by every state call: the next primitive takes a fresh copy of the pixel state, and compares the
// vertex state with its last copy.
extern std::atomic<bool> gPixelDirty;
extern std::atomic<bool> gVertexDirty;

// ---- Between the files of the library ----------------------------------------------------------------

// Decodes and draws one primitive: the draw opcode (type | format), its count and vertex data.
// Returns the bytes of vertex data read, or UINT32_MAX when `size` is too short.
uint32_t RunPrimitive(uint8_t opcode, uint16_t count, const uint8_t* data, uint32_t size);
// The bytes one vertex of format `fmt` takes in the command stream.
uint32_t VertexSize(uint32_t fmt);

// ---- The FIFO (gx_flush.cpp) ----
// The caller fills one of kFifoSlots queues of primitives (triangles, pixel states, the vertex side's
// runs) while the drawing thread draws the others; a flush hands the filled one over.
constexpr uint32_t kFifoSlots = 3;
extern uint32_t gFillSlot;
// Hands the pending primitives to the drawing thread to be drawn into the EFB, their textures captured
// first; with one participant they are drawn at once on the caller.
void FlushRaster();
// Queues fn(args) after everything queued before it (args copied, at most kFifoArgBytes) and returns
// its serial; with one participant runs it at once and returns 0.
constexpr size_t kFifoArgBytes = 448;
uint32_t QueueFifo(void (*fn)(const void*), const void* args, size_t bytes);
// Whether the command of this serial is done (0: run at once).
bool FifoDone(uint32_t serial);
// Whether nothing queued is left to run.
bool FifoIdle();
// Waits until everything queued is done: the EFB and what the copies wrote are then the caller's.
void DrainFifo();
// Whether queued work runs on the drawing thread (more than one participant).
bool FifoAsync();
// A display copy into `dest` was queued as command `serial` (for the retrace that shows it).
void NoteDisplayCopy(const void* dest, uint32_t serial);
// A copy into [dest, dest + bytes) was queued as command `serial`; whether one still to run writes any
// of [p, p + bytes).
void NoteCopyInto(const void* dest, uint32_t bytes, uint32_t serial);
bool CopyPendingInto(const void* p, uint32_t bytes);
// Between the FIFO and the rasteriser (gx_raster.cpp): whether the fill slot has nothing to draw; its
// textures captured on the caller; a slot drawn (on the drawing thread, or on the caller with one
// participant); the display copy's source rows, for the workers' row keepers, as a command queued them.
bool FillEmpty();
void CaptureSlot(uint32_t slot);
void DrawSlot(uint32_t slot);
void SetDisplayRows(int first, int height);
#if defined(TAVELIN_GX_COUNTERS)
// Whether the flush draws for a texture copy, for the pixel counts: set by the copy around the flush it
// queues (gQueueForTexture) and by the drawing thread around the draw (gFlushForTexture).
extern bool gQueueForTexture;
extern bool gFlushForTexture;
#endif
// The most participants a batch of the worker pool has.
constexpr int kMaxWorkers = 16;
// Flushes that drew, for the pool's counts.
extern std::atomic<uint64_t> gDrawFlushes;
// Runs job(ctx, i) for every i below count on the rasteriser's host workers while the calling thread
// waits (on the calling thread itself where one thread is asked to draw), in any order, and returns
// when all are done. Called with the GX lock held (by the drawing thread for the caller that holds it and
// waits). Each worker takes first a share of its own, then helps with the others'.
void ParallelFor(int count, void (*job)(void*, int), void* ctx);
// The same for a flush's own batches: one job runs on the flushing thread, the drawing thread, which
// would only wait for a worker woken to run it.
inline void FlushParallelFor(int count, void (*job)(void*, int), void* ctx) {
  if (count == 1) {
    job(ctx, 0);
  } else {
    ParallelFor(count, job, ctx);
  }
}
// The participants of a batch. Participant k's share of a batch over rows of the EFB is the tile rows
// it keeps, the same batch after batch, so that the rows it drew stay in its core's caches for the
// batches that read them next: BandOfRow gives the band of a row among `bands` over the tile rows of
// [firstRow, lastRow].
int ParallelBands();
int BandOfRow(int row, int firstRow, int lastRow, int bands);
// The participant among `bands` that keeps the tile row of EFB row `row` (rows outside the EFB: its edge's):
// at first the band of the row over the rows the display copy reads, then whichever participant drew
// most of the row's tiles once it drew more than half of them, so that the rows a participant takes
// over from another that had more to draw become its own.
int RowOwner(int row, int bands);
// What a drawing batch over tiles (tile index y * columns + x) did to the keepers: participant
// ranBy[i] drew tiles[i].
void NoteRowsDrawn(const int* tiles, const uint8_t* ranBy, int count, int bands);
// The most jobs a batch over rows has that are handed out by their rows' keepers.
constexpr int kMaxRowJobs = kEfbHeight + 1;
// The same for jobs down the EFB, job i covering rows from firstRow + i * rowsPerJob: each job to the
// participant that keeps its first row.
void ParallelForRows(int count, void (*job)(void*, int), void* ctx, int firstRow, int rowsPerJob);
// The same with the shares given: participant k's are jobs [bandStart[k], bandStart[k + 1]), for
// ParallelBands() participants; with ranBy, the participant that ran job i goes to ranBy[i].
void ParallelForBands(int count, void (*job)(void*, int), void* ctx, const int* bandStart);
void ParallelForBands(int count, void (*job)(void*, int), void* ctx, const int* bandStart, uint8_t* ranBy);
// Drops the pending primitives.
void DropRaster();
// The EFB, for copies and peeks (after FlushRaster): colour 0xAARRGGBB and 24-bit z.
uint32_t* EfbColor();
uint32_t* EfbDepth();
// The pixel format changed: the EFB's colour precision follows.
void ResetRasterCaches();

// Reads a texel of a texture object into RGBA bytes (for tests and the sampler's decoders).
struct Rgba {
  uint8_t r, g, b, a;
};
// Decodes level `level` of a texture into width x height RGBA texels (row-major). tlut: the 16-bit
// entries and format for colour-index textures (may be null). Returns false for unknown formats.
bool DecodeTexture(const uint8_t* data, uint32_t w, uint32_t h, uint32_t fmt, const uint16_t* tlut,
                   uint32_t tlutFmt, uint32_t tlutCount, Rgba* out);
Rgba DecodeTlutEntry(uint16_t v, uint32_t fmt);
// Tile sizes of a format: texels wide and high, bytes per tile. False for unknown formats.
bool TileOf(uint32_t format, uint32_t* tw, uint32_t* th, uint32_t* bytes);

}  // namespace gxhost

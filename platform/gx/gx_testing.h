// Test controls of the host GX: the call trace, a withheld draw-done, the EFB and the state record.
// Not for engine code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gx/gx.h"

// Starts recording every GX call (vertex data calls excepted) as one line "Name arg arg ..."; a
// primitive records as "GXBegin type fmt count". Off by default.
void GXHostTraceStart();
// Stops recording and returns the lines recorded since the start.
std::vector<std::string> GXHostTraceStop();
// The lines recorded so far, without stopping.
std::vector<std::string> GXHostTraceLines();

// While withheld, GXSetDrawDone draws but signals nothing: the callback does not run.
void GXHostWithholdDrawDone(bool withhold);

// Reads the whole EFB after drawing what is pending: width x height pixels 0xAARRGGBB, row by row.
void GXHostReadEfb(uint32_t* out, uint32_t width, uint32_t height);
// The same for the z buffer: 24-bit depths.
void GXHostReadEfbDepth(uint32_t* out, uint32_t width, uint32_t height);
// The bound texture object of a map, and how many primitives are waiting to be drawn.
const GXTexObj* GXHostBoundTexture(GXTexMapID map);
uint32_t GXHostPendingTriangles();
// Worker threads of the rasteriser: 1 draws on the caller's thread only; 0 picks one per core the
// process may run on, at most eight (the default).
void GXHostSetWorkers(uint32_t count);
// What the rasteriser's worker pool did since the process started: batches shared with the workers,
// flushes that drew (shared or not), batches run on the caller alone, wake-ups sent to sleeping
// workers, the times the workers and the caller went to sleep, and every futex call of the pool.
struct GXHostPoolCounts {
  uint64_t batches, drawFlushes, inlineRuns, wakes, workerSleeps, callerSleeps, futexCalls;
};
GXHostPoolCounts GXHostGetPoolCounts();
// The pixels the rasteriser walked (inside a triangle, within its scissor) and those that passed the
// early depth test, by draw kind, since the process started: a triangle that does not update colour
// (depth, and alpha at most), one that blends, one that writes without blending, and any drawn for a
// texture copy (the engine's shadow targets). Counted only in a build configured with
// -DTAVELIN_GX_COUNTERS=ON (the benchmarks' build); elsewhere false and every count zero.
enum GXHostDrawKind { kGXHostDepthOnly, kGXHostOpaque, kGXHostBlended, kGXHostToTexture, kGXHostDrawKinds };
struct GXHostPixelCounts {
  uint64_t walked[kGXHostDrawKinds], passed[kGXHostDrawKinds];
};
bool GXHostGetPixelCounts(GXHostPixelCounts* out);
// The flushes drawn so far on the drawing thread, off the caller.
uint64_t GXHostDrawingThreadFlushes();
// While held, the drawing thread starts nothing more of what it is handed: a flush or a copy still
// returns at once, and a wait for the drawing (a draw-done, a read of the EFB) waits until it is let go.
void GXHostHoldDrawing(bool hold);
// Each worker waits this long before it takes part in a batch it was asked into, and a worker started
// from now on before it starts (0: none), as a worker the host schedules late does.
void GXHostDelayWorkers(uint32_t microseconds);
// Draws with the rasteriser's plain paths instead of its fast ones (blending pixel by pixel, each
// interpolated value in a pass of its own): the same bits, for the tests that compare the two. Off by
// default.
void GXHostUseReferencePaths(bool on);
// Decodes a texture in any readable format into RGBA bytes (4 a texel, row by row); false when the
// format is unknown. For colour-index formats `tlut` gives `tlutCount` entries of `tlutFmt`.
bool GXHostDecodeTexture(const void* data, uint32_t width, uint32_t height, uint32_t format,
                         const uint16_t* tlut, uint32_t tlutFmt, uint32_t tlutCount, uint8_t* rgbaOut);

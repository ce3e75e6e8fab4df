// The rasteriser's cache of decoded textures, kept from flush to flush: every level a texture may draw,
// as RGBA texels and as words, with the bilinear quads of the small levels. Not for engine code.
#pragma once

#include <cstdint>

#include "platform/gx/gx_state.h"

namespace gxhost::raster {

// The console's largest texture side.
constexpr uint32_t kMaxTextureSide = 1024;
// The largest level (in texels) given a table of bilinear quads.
constexpr uint32_t kMaxQuadTexels = 64 * 64;

// A texture decoded, kept from flush to flush: every level it may draw, as RGBA texels, with a copy
// of the bytes it was decoded from (and of the colour table for colour-index formats). The console's
// code may rewrite texture memory in place, so an entry is taken again only where the bytes it would
// decode, and every parameter of the decode, are the same as it holds; else it is decoded afresh.
struct Decoded {
  const void* data;
  uint32_t w, h, fmt, levelsWanted;
  GXBool colourIndexed, mipmap;
  uint32_t levels;
  uint32_t lw[11], lh[11];
  Rgba* texels[11];
  uint32_t* words[11];  // the same texels as words, red in the low byte, for the span sampler
  // For the small levels, the four words a bilinear fetch reads from each texel (itself, right, below,
  // below right), so that one load takes them: repeating on both axes (power-of-two levels), and
  // clamping on both, where the texel's place runs from -1 to the size less one on each axis (from
  // there the clamp reads the same words as from any place further out). Else null.
  uint32_t* quads[11];
  uint32_t* clampQuads[11];
  uint8_t* source;  // the bytes of every level decoded
  uint32_t sourceBytes;
  uint32_t tlutFmt, tlutCount;
  uint16_t tlut[256];  // the colour table decoded with (colour-index formats)
  uint32_t checked;    // the flush that last compared or decoded it
  bool late;           // its bytes are copied on the drawing thread, after the copy that writes them
  uint64_t bytes;      // memory held
};

// The cache, and the flush it serves (counted by FlushRaster).
extern HostVec<Decoded> gDecoded;
extern uint32_t gFlushSerial;

// On the caller, before a flush of FIFO slot `slot` takes its textures: the flush counted, the cache
// trimmed where nothing is queued. EndDraw: on the drawing side, once the slot is drawn.
void BeginCapture(uint32_t slot);
void EndDraw(uint32_t slot);

// On the caller, at the flush of FIFO slot `slot`: the entry of the cache that holds texture `t` as
// its bytes and parameters stand now, taken afresh where none does (its texels then made by
// DecodePending when the slot is drawn); -1 where it cannot be drawn.
int32_t DecodeFor(const GXTexObj& t, uint32_t slot);

// Decodes the entries DecodeFor took afresh for the slot, before the slot draws with them.
void DecodePending(uint32_t slot);

// Drops the entries idle too long, then the least recently drawn while over the budget. Only while
// nothing is queued: the queued states hold indices into the cache.
void TrimDecoded();

// Empties the cache.
void FreeDecoded();

}  // namespace gxhost::raster

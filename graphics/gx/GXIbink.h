// Video textures on GX: the video kit decodes each frame straight into planes (Y, Cr, Cb and an optional
// A) that GX reads as 8-bit intensity textures over the decoder's linear rows. When a frame is drawn,
// indirect texturing through two small offset textures reads the linear rows as GX tiles, and four TEV
// stages turn Y, Cr, Cb (and A) into RGB(A) on one screen quad.
#pragma once

#include <cstdint>

#include "graphics/gx/GXIhwstates.h"
#include "platform/gx/gx.h"
#include "platform/video/bink.h"

struct BINKTEXTURESET {
  GXTexObj textures[BINKMAXFRAMEBUFFERS][4];  // per frame buffer: Y, Cr, Cb, A
  BINKFRAMEBUFFERS bink_buffers;
  void* base_ptr;
  uint32_t framesize;
  uint32_t YAdjWidth, YAdjHeight;
  uint32_t cRcBAdjWidth, cRcBAdjHeight;
  GXTexObj YTexture;     // the Y offset texture
  GXTexObj cRcBTexture;  // the chroma offset texture
  uint32_t drawing[BINKMAXFRAMEBUFFERS];
  uint32_t totalsize;
};

// The planes of one frame buffer and the offset textures' sizes for the record's plane sizes.
struct GXI_tdst_BinkLayout {
  uint32_t ul_YPitch, ul_APitch, ul_CPitch;
  uint32_t ul_YSize, ul_ASize, ul_CSize;
  uint32_t ul_FrameSize;
  uint32_t ul_YOffsetWidth, ul_COffsetWidth;  // texels; height 4
  uint32_t ul_OffsetTotal;
};
void calc_layout(const BINKFRAMEBUFFERS* buffers, GXI_tdst_BinkLayout* layout);
// The offset texture's width for a plane `planeWidth` pixels wide.
uint32_t GXI_BinkOffsetWidth(uint32_t planeWidth);

// Expects the frame-buffer record filled by the decoder. Returns the bytes allocated, 0 on failure
// (no memory, or a plane too wide for the offset textures).
uint32_t Create_Bink_textures(BINKTEXTURESET* set);
void Free_Bink_textures(BINKTEXTURESET* set);
// Makes the current frame buffer's decoded bytes visible to GX.
void SyncBinkTextures(BINKTEXTURESET* set);
// One quad of the current frame from corner 0 to corner 1 in frame-buffer pixels, with an opacity.
void Draw_Bink_Tex_InScene(BINKTEXTURESET* set, float x0, float y0, float z0, float x1, float y1, float z1,
                           float alpha);
// Puts GX back after a video frame and restores a copy of the state cache.
void GXI_BinkRestoreHRS(GXI_HW_States* saved);

uint32_t make_swizzler(void* memory, GXTexObj* texture, uint32_t* width, uint32_t* height, uint32_t planeWidth);
void fill_offset_buffer(uint8_t* table, uint32_t planeWidth, uint32_t rowLength);
void swizzle_offsets(uint8_t* out, const uint8_t* in, uint32_t width, uint32_t height, uint32_t bytesPerTexel);

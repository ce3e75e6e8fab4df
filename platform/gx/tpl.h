// The console's texture palette (TPL) functions: a TPL file holds textures, each with a header that
// gives its size, format and the offset of its texels. The file is big-endian:
//   header: u32 version 0x0020AF30, u32 texture count, u32 offset of the descriptor table;
//   descriptor: u32 offset of the texture header, u32 offset of the colour-table header (0: none);
//   texture header: u16 height, u16 width, u32 format, u32 texel offset, u32 wrap s, u32 wrap t, u32 min
//   filter, u32 mag filter, f32 LOD bias, u8 edge LOD, u8 min LOD, u8 max LOD, u8 unpacked.
#pragma once

#include <cstdint>

#include "platform/gx/gx.h"

constexpr uint32_t TPL_VERSION = 0x0020AF30;

// A TPL file image in memory. The console bound the file in place, turning its offsets into pointers;
// the host keeps the image and its length and reads the offsets bounded, so a damaged file can never
// point outside itself.
struct TPLPalette {
  const uint8_t* image;     // the whole file
  uint32_t size;            // its length in bytes
  uint32_t numDescriptors;  // set by TPLBind: the usable textures, 0 when the file is not a TPL
};
typedef TPLPalette* TPLPalettePtr;

// Checks the file's header: `numDescriptors` becomes the texture count, or 0 when the header is
// damaged or the descriptor table does not lie in the file.
void TPLBind(TPLPalettePtr pal);

// Describes texture `id`. A texture that does not exist, has no texels, has an unknown format or whose
// texels do not lie wholly in the file gives an empty object (null data, zero size).
void TPLGetGXTexObjFromPalette(TPLPalettePtr pal, GXTexObj* obj, uint32_t id);

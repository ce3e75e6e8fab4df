// The display interface's extended rectangle: a screen quad with its own corners, depth, texture
// coordinates, a colour per corner and the material it is drawn with. The interface and text draws
// hand these to the device, which batches runs of the same material.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

// Options: the texture is a device texture object (not a texture-list index); the depth test is on.
constexpr uint32_t GDI_Cul_RectEx_CustomTexture = 0x40000000u;
constexpr uint32_t GDI_Cul_RectEx_DepthTest = 0x80000000u;

struct GDI_tdst_RectExInfo_ {
  MATH_tdst_Vector_ ast_Corners[4];  // screen fractions (x, y); z is not read
  float f_Depth;
  float f_S0, f_T0, f_S1, f_T1;
  uint32_t aul_Colors[4];
  uint32_t ul_BlendingFlags;
  // Host: a texture-list index, or with the custom option the device texture's address.
  uintptr_t ul_Texture;
  uint32_t ul_Options;
};

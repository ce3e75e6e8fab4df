// The display device's catch-all requests on GX: fog, texture re-uploads, palette re-conversion, debug
// lines, batched temporary sprites, pixel and screen reads and a projection reset. Kinds 0 to 67 of
// which eleven do something; every other kind does nothing. The result is always 0.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/gx/GXItexture.h"

// Parameter records, in the order the callers fill them. Kind 1 takes the display's fog record (its
// density word is the fog's divisor).
using GXI_tdst_FogRequest = GDI_tdst_Fog_;
struct GXI_tdst_LineRequest {
  const MATH_tdst_Vector_* pst_A;
  const MATH_tdst_Vector_* pst_B;
  uint32_t ul_Unused;
  uint32_t ul_Colour;
};
struct GXI_tdst_SpriteRequest {
  MATH_tdst_Vector_ ast_Corners[4];
  uint32_t ul_Colour;
};
struct GXI_tdst_ReloadRequest {
  const uint8_t* p_Data;  // the image's texels, 4 bytes each (kind 12) or 1 (kind 37)
  uint32_t ul_Texture;
};
struct GXI_tdst_ScreenReadRequest {
  int8_t c_Skip;
  int32_t l_X, l_Y, l_Width, l_Height;
  uint8_t* p_Out;  // width x height x 3 bytes
};

// The draw state that the sprite set-up reads.
struct GXI_tdst_RequestState {
  uint32_t ul_DrawMask;
  uint32_t ul_GraphicObjectFlags;
};

// `data` is the kind's record address (or value: the palette index of kind 22).
int32_t GXI_l_Request(GXInterface* device, uint32_t kind, uintptr_t data, const GXI_tdst_RequestState* state);

// Temporary sprites.
constexpr int32_t GXI_Cl_MaxTempSprites = 500;
extern MATH_tdst_Vector_ g_stTempSprite[GXI_Cl_MaxTempSprites][4];
extern uint32_t g_stColSprite[GXI_Cl_MaxTempSprites];
extern int16_t g_iCurNbTempSprite;  // the last sprite added; -1 none
void GXI_BeforeDrawSprite(GXInterface* device, const GXI_tdst_RequestState* state);
void GXI_AfterDrawSprite();

// Reads depth and colour at a screen point (null: reads every depth and keeps nothing) into the display's
// GFXF_f_depth and GFXF_ul_Color, which the effects read.
void GXI_ReadPixel(const MATH_tdst_Vector_* point);
void GXI_ReadScreen(const GXI_tdst_ScreenReadRequest* request);

// The engine palette of an index of the texture list (null when it has none); filled by the texture
// list's owner.
extern const GXI_tdst_Palette* (*GXI_gpfn_ListPalette)(uint32_t index);

// The string effect (type 19): a copy of one string of its owner's text, drawn as screen letters that
// fade in and live five seconds.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

struct GEO_tdst_UV_;

struct GFX_tdst_String_ {
  uint32_t ul_Count;  // letters
  uint32_t ul_Color1, ul_Color2;
  float f_Life;  // 5
  OBJ_tdst_GameObject_* pst_Text;
  MATH_tdst_Vector_* dst_Pos;  // 4 per letter: fractions of the viewport and depth
  GEO_tdst_UV_* dst_UV;        // 4 per letter
};

// Needs an owner whose visual holds a text object.
void* GFX_Str_Create(OBJ_tdst_GameObject_* owner);
// 19100: copies string `value` of the owner's text.
void GFX_Str_Seti(void* data, int32_t number, void* field, int32_t value);
int32_t GFX_i_Str_Render(GFX_tdst_List_* node);
void GFX_Str_Destroy(GFX_tdst_List_* node);

void GFX_Str_FillType(GFX_tdst_Type_* row);

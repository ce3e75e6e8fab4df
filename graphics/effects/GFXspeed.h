// The speed line (type 8): one streak per effect, from where a world point appeared relative to the
// camera on the previous frame to where it is now, so that camera motion leaves a line behind it.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

struct GFX_tdst_Speed_ {
  MATH_tdst_Vector_ st_Pos;
  float f_Life;   // 1
  float f_Width;  // 1
  uint32_t ul_Color;
  MATH_tdst_Vector_ st_Previous;  // in camera space; a first word of 0xFFFFFFFF: none yet
};

void* GFX_Speed_Create(OBJ_tdst_GameObject_* owner);
int32_t GFX_i_Speed_Render(GFX_tdst_List_* node);

void GFX_Speed_FillType(GFX_tdst_Type_* row);

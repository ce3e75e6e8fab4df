// The line (type 1), a camera-facing ribbon between two points, and the game-object effect (type 17),
// which draws its owner once more at another place.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

struct GFX_tdst_Line_ {
  MATH_tdst_Vector_ st_Start;     // (-10, 0, 0)
  MATH_tdst_Vector_ st_End;       // (10, 10, 0)
  MATH_tdst_Vector_ st_Fallback;  // (0, 0, 1): the side axis when the camera looks along the line
  float f_HalfWidth;              // 0.1
  uint32_t ul_Color;              // white
  float f_Unused;
};

struct GFX_tdst_Gao_ {
  OBJ_tdst_GameObject_* pst_Object;
  float f_Unused;
  MATH_tdst_Vector_ st_Place;  // (1, 1, 1)
};

void* GFX_Line_Create(OBJ_tdst_GameObject_* owner);
int32_t GFX_Line_Render(GFX_tdst_List_* node);
// Needs an owner with a visual.
void* GFX_Gao_Create(OBJ_tdst_GameObject_* owner);
int32_t GFX_Gao_Render(GFX_tdst_List_* node);

void GFX_Line_FillType(GFX_tdst_Type_* row);
void GFX_Gao_FillType(GFX_tdst_Type_* row);

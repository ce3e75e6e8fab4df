// Water (type 10): streaks that fly, grow and fade, added one by one by a parameter.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

struct GFX_tdst_WaterDrop_ {
  MATH_tdst_Vector_ st_Pos;
  MATH_tdst_Vector_ st_Speed;
  float f_Life, f_StartSize, f_EndSize, f_HalfWidth;
  float f_Age;
  uint32_t ul_Color;
};

struct GFX_tdst_Water_ {
  uint32_t ul_Capacity;
  uint32_t ul_Value;
  uint32_t ul_Count;
  GFX_tdst_WaterDrop_* dst_Drops;
};

void* GFX_Water2_Create(OBJ_tdst_GameObject_* owner);
// 10100 capacity (while no array exists), 10102 adds or restarts the newest drop, 10103 its colour.
void GFX_Water2_Seti(void* data, int32_t number, void* field, int32_t value);
// 10000 to 10003: the newest drop's life, start size, end size and half-width.
void GFX_Water2_Setf(void* data, int32_t number, void* field, float value);
int32_t GFX_i_Water2_Render(GFX_tdst_List_* node);
void GFX_Water2_Destroy(GFX_tdst_List_* node);

void GFX_Water2_FillType(GFX_tdst_Type_* row);

// The interface item effect (type 24): 90 slots for interface items, which nothing in this system fills.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

constexpr uint32_t GFX_Cul_InterfaceSlots = 90;
struct GFX_tdst_Interface_ {
  MATH_tdst_Vector_ st_Pos;
  float af_Values[2];
  void* apst_Items[GFX_Cul_InterfaceSlots];
};

void* GFX_Interface_Create(OBJ_tdst_GameObject_* owner);
int32_t GFX_i_Interface_Render(GFX_tdst_List_* node);

void GFX_Interface_FillType(GFX_tdst_Type_* row);

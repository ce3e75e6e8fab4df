// The table (type 7): a grid of coloured screen rectangles.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

struct GFX_tdst_Table_ {
  uint16_t uw_Value;
  uint8_t uc_Rows, uc_Cols;  // 8 and 8, at most 8
  uint32_t aul_Colors[8];
  float f_Left, f_Top;  // fractions of the viewport
  float f_Depth;
  float af_Heights[8], af_Widths[8];  // fractions of the viewport, 0.1
  int8_t ac_Cells[8][8];              // colour indices
};

void* GFX_Table_Create(OBJ_tdst_GameObject_* owner);
// 7101 and 7102 (rows, columns) refuse more than 8.
void GFX_Table_Seti(void* data, int32_t number, void* field, int32_t value);
int32_t GFX_i_Table_Render(GFX_tdst_List_* node);

void GFX_Table_FillType(GFX_tdst_Type_* row);

// The bar effect (type 23): screen-space gauges and panels of a world's user interface (a vertical gauge
// with a soft-edged filling, a fixed quad, a horizontal gauge, a graded background strip and a dialog-box
// border with an optional veil), textured with the sub-materials of its owner's material. Only the
// sorted list takes it; it is drawn once flag 0x0001 is set and never dies by itself.
#pragma once

#include <cstdint>

#include "graphics/effects/GFX.h"

struct GFX_tdst_Bar_ {
  float f_X, f_Y, f_Width, f_Height;  // fractions of the viewport
  float f_Fill;                       // 0 to 1
  float f_Alpha;                      // 1 after create
  int32_t l_Background;               // sub-material index, -1 after create
  int32_t l_Foreground;               // sub-material index or style (-2, -3, -4), -1 after create
  OBJ_tdst_GameObject_* pst_Owner;
};

// The foreground values that select a style.
constexpr int32_t GFX_Cl_Bar_SpecialBackground = -2;
constexpr int32_t GFX_Cl_Bar_DialogWithVeil = -3;
constexpr int32_t GFX_Cl_Bar_Dialog = -4;

void* GFX_Bar_Create(OBJ_tdst_GameObject_* owner);
int32_t GFX_i_Bar_Render(GFX_tdst_List_* node);

// The style builders: each fills the scratch geometry (screen points at depth 1) and returns the points
// written. The dialog-box border is given the viewport.
uint32_t GFX_ul_Bar_GeomStandard(GFX_tdst_Bar_* bar, float x, float y, float w, float h);
uint32_t GFX_ul_Bar_GeomFixedQuad(GFX_tdst_Bar_* bar, float x, float y, float w, float h);
uint32_t GFX_ul_Bar_GeomScalableQuad(GFX_tdst_Bar_* bar, float x, float y, float w, float h);
uint32_t GFX_ul_Bar_GeomSpecialBackground(GFX_tdst_Bar_* bar, float x, float y, float w, float h);
uint32_t GFX_ul_Bar_GeomDialogBoxBorder(GFX_tdst_Bar_* bar, float x, float y, float w, float h);
// Lowers (save) or puts back (restore) the 5-bit alphas of the blended levels of the bar's sub-materials,
// at most 4 levels; returns how many it changed.
uint32_t GFX_ul_Bar_ModifyMaterials(GFX_tdst_Bar_* bar, uint8_t* save, uint32_t capacity, bool restore);

void GFX_Bar_FillType(GFX_tdst_Type_* row);

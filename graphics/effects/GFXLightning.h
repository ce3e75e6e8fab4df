// The lightning (type 2): a bolt between two world points, drawn as a camera-facing strip through a
// chain of jittered points. The chain comes from a midpoint-displacement fractal resampled every frame
// and blended into the previous shape, coarse levels slowly and fine levels at once. The bolt can grow
// from its start, retract towards its end, and dies after a set lifetime.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

// One inner point of the chain, around the bolt's axis.
struct GFX_tdst_LightningPoint_ {
  float f_Angle;     // radians
  float f_Radius;    // distance from the axis
  float f_Fraction;  // 0 to 1 from start to end
};

struct GFX_tdst_Lightning_ {
  MATH_tdst_Vector_ st_Start;
  MATH_tdst_Vector_ st_End;
  MATH_tdst_Vector_ st_Orientation;  // the jitter plane's "up", and the fallback width direction
  float f_HalfWidth;
  float f_Amplitude;
  float f_Age;
  float f_GrowTime;  // 0: whole at once
  float f_RetractStart;
  float f_Lifetime;
  int32_t l_NbPoints;  // wanted inner points; fitted to a power of two minus one
  uint32_t ul_Flags;
  int32_t l_NbPattern;
  uint32_t ul_Color;
  GFX_tdst_LightningPoint_* dst_Pattern;
};

constexpr uint32_t GFX_Cul_Lightning_UVAlong = 0x2;  // texture coordinates run along the bolt
// The most inner points: the strip's points stay within 16-bit indices.
constexpr int32_t GFX_Cl_LightningMaxPoints = 16383;

void* GFX_Lightning_Create(OBJ_tdst_GameObject_* owner);
void GFX_AllocPattern(GFX_tdst_Lightning_* l);
void GFX_Lightning_SampleFractal(GFX_tdst_Lightning_* l);
int32_t GFX_i_Lightning_Render(GFX_tdst_List_* node);
void GFX_Lightning_Destroy(GFX_tdst_List_* node);

void GFX_Lightning_FillType(GFX_tdst_Type_* row);

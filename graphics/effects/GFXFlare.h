// Bright light sources drawn on screen: the flare (type 4), a camera-facing square that fades out while
// its point is hidden behind the scene; the complex flare (type 5), the same light with nine ghosts along
// the axis through the screen centre; the other flare (type 21), a glow card hung on its owner's axis;
// and the sun (type 18), a fan of rays whose brightness follows, octant by octant, how much of a ring of
// points around it is visible. Visibility is read from the frame's depth buffer through the display's
// read-pixel request.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

// The head that both flare types share.
struct GFX_tdst_Flare_ {
  MATH_tdst_Vector_ st_Pos;     // world point, or the offset from the owner (effect flag 0x100)
  MATH_tdst_Vector_ st_Offset;  // added to place the square and the tested point
  float f_Size;
  uint32_t ul_Flags;  // GFX_Cul_Flare_*
  float f_Intensity;
  float f_FadeTime;
  float f_TestRadius;
  float f_Visible;  // share of the depth samples found visible by the last test
  MATH_tdst_Vector_ st_LastPos;
  int32_t l_Material;
};

struct GFX_tdst_SimpleFlare_ {
  GFX_tdst_Flare_ st_Flare;
  uint32_t ul_Color;
  uint32_t ul_HiddenColor;
};

constexpr int32_t GFX_Cl_FlareGhosts = 9;
struct GFX_tdst_ComplexFlare_ {
  GFX_tdst_Flare_ st_Flare;
  float af_GhostPos[GFX_Cl_FlareGhosts];
  float af_GhostSize[GFX_Cl_FlareGhosts];
  int32_t al_GhostMaterial[GFX_Cl_FlareGhosts];
  uint32_t aul_GhostColor[GFX_Cl_FlareGhosts];
};

constexpr uint32_t GFX_Cul_Flare_SizeByIntensity = 0x1;
constexpr uint32_t GFX_Cul_Flare_ColorByIntensity = 0x2;
constexpr uint32_t GFX_Cul_Flare_SizeByDepth = 0x4;
constexpr uint32_t GFX_Cul_Flare_DepthTest = 0x8;
constexpr uint32_t GFX_Cul_Flare_NoMoveCheck = 0x10;
constexpr uint32_t GFX_Cul_Flare_FadeOut = 0x20;
constexpr uint32_t GFX_Cul_Flare_SampleMask = 0x300;
constexpr uint32_t GFX_Cul_Flare_Hidden = 0x1000000;
constexpr uint32_t GFX_Cul_Flare_Complex = 0x2000000;
constexpr uint32_t GFX_Cul_Flare_Dying = 0x4000000;
constexpr uint32_t GFX_Cul_Flare_HiddenAtTest = 0x8000000;

struct GFX_tdst_AnotherFlare_ {
  MATH_tdst_Vector_ st_Pos;
  MATH_tdst_Vector_ st_Axis;
  float f_Width;
  float f_StretchLimit;
  float f_Height;
  int32_t l_Spare1;
  uint32_t ul_Color;
  int32_t l_Spare2;
};

struct GFX_tdst_SunRay_ {
  float f_Cos, f_Sin;
  float f_Length;
  float f_HalfWidth;
  float f_Fraction;  // place within the octant
  uint8_t uc_Octant, uc_NextOctant;
};

constexpr int32_t GFX_Cl_SunMaxRays = 128;
struct GFX_tdst_Sun_ {
  MATH_tdst_Vector_ st_Pos;  // world point (flag 0x4), else the direction from the camera
  float f_LongSpread, f_LongLengthMin, f_LongLengthMax, f_LongWidthMin, f_LongWidthMax;
  float f_ShortSpread, f_ShortLengthMin, f_ShortLengthMax, f_ShortWidthMin, f_ShortWidthMax;
  float f_Reach;
  float f_SampleRadius;
  float f_SmoothingTime;
  float f_FarDistance;
  int32_t l_NbRays;  // asked for; takes effect when the rays are computed again
  uint32_t ul_Color;
  uint32_t ul_Flags;  // GFX_Cul_Sun_*
  uint8_t uc_Hide;
  GFX_tdst_SunRay_ ast_Rays[GFX_Cl_SunMaxRays];
  float af_Octant[8];
  uint32_t ul_OctantMask;  // bits 0-7 octant hidden, 8 centre hidden; bits 16-24 the test before
  MATH_tdst_Vector_ st_PrevPos;
  int32_t l_NbRaysComputed;  // the rays the render may draw
};

constexpr uint32_t GFX_Cul_Sun_WorldPoint = 0x4;
constexpr uint32_t GFX_Cul_Sun_Occlusion = 0x8;
constexpr uint32_t GFX_Cul_Sun_Behind = 0x1000000;

void* GFX_Flare_Create(int32_t complex);
int32_t GFX_Flare_Render(GFX_tdst_List_* node);
void GFX_Flare_Test(GFX_tdst_List_* node);
// 1 when hidden, 0 when at least partly visible.
int32_t GFX_i_Flare_TestDepth(GFX_tdst_List_* node);
// The flag word of a flare record, for the list's kill (a flare that fades out before dying).
uint32_t* GFX_pul_FlareFlags(void* record);

void* GFX_AnotherFlare_Create(OBJ_tdst_GameObject_* owner);
int32_t GFX_i_AnotherFlare_Render(GFX_tdst_List_* node);

void* GFX_Sun_Create();
void GFX_Sun_Seti(void* data, int32_t number, void* field, int32_t value);
void GFX_Sun_ComputeRay(GFX_tdst_Sun_* sun);
void GFX_Sun_UpdateRayLum(GFX_tdst_Sun_* sun);
int32_t GFX_Sun_Render(GFX_tdst_List_* node);

void GFX_Flare_FillType(GFX_tdst_Type_* row);
void GFX_ComplexFlare_FillType(GFX_tdst_Type_* row);
void GFX_AnotherFlare_FillType(GFX_tdst_Type_* row);
void GFX_Sun_FillType(GFX_tdst_Type_* row);

// The sand generator (type 22): a stream of grains emitted at a fixed period from a point into free
// slots, falling under gravity, bouncing on a ground height and dying after a set lifetime. The grains
// are camera-facing squares. It simulates in fixed steps of 0.02 s while the engine runs and never ends
// by itself.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

struct GFX_tdst_SandGrain_ {
  uint16_t uw_Rotation;  // always 0: the camera's own right and up axes
  uint16_t uw_Free;      // 1 for a free or dead slot
  float f_Size;          // half the side
  MATH_tdst_Vector_ st_Pos;
  MATH_tdst_Vector_ st_Speed;
  float f_Age;
  float f_FallSpeed;
};

struct GFX_tdst_SandGenerator_ {
  int32_t l_NbGrains;
  int32_t l_Material;
  int32_t l_Spare;
  float f_SizeMin, f_SizeMax;
  float f_Gravity;
  float f_Period;
  float f_Ground;
  float f_Lifetime;
  MATH_tdst_Vector_ st_Center;  // an offset from the owner with node flag 0x100
  MATH_tdst_Vector_ st_DirMin, st_DirMax;
  int32_t l_Live;
  GFX_tdst_SandGrain_* dst_Grains;
  float f_NextEmission;
  float f_Clock;
};

// The colour of every grain's corners (the grains carry no colour of their own).
constexpr uint32_t GFX_Cul_SandColor = 0xFFFFFFFF;

void* GFX_SandGenerator_Create(OBJ_tdst_GameObject_* owner);
void GFX_SandGenerator_Destroy(GFX_tdst_List_* node);
void GFX_SandGenerator_Seti(void* data, int32_t number, void* field, int32_t value);
void GFX_SandGenerator_Setf(void* data, int32_t number, void* field, float value);
// Emission for the node being drawn (its owner and flag 0x100 place the centre).
void GFX_SandGenerator_Generate(GFX_tdst_SandGenerator_* s, const GFX_tdst_List_* node);
void GFX_SandGenerator_Mecanic(GFX_tdst_SandGenerator_* s, float dt);
int32_t GFX_i_SandGenerator_Render(GFX_tdst_List_* node);

void GFX_SandGenerator_FillType(GFX_tdst_Type_* row);

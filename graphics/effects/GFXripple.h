// The ripple (type 20): a trail of growing, fading square waves behind its owner. At a fixed period it
// emits a wave at the owner's position and orientation; each wave moves back along the owner's axis of
// its emission, grows, turns from a birth colour to an end colour and goes when its life runs out.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

struct GFX_tdst_RippleWave_ {
  MATH_tdst_Vector_ st_Pos;
  MATH_tdst_Vector_ st_Dir;   // the owner's second axis, negated
  MATH_tdst_Vector_ st_Axis;  // the owner's third axis
  float f_Remain;
};

constexpr uint32_t GFX_Cul_Ripple_Stopped = 0x1;

struct GFX_tdst_Ripple_ {
  float f_Life;    // 5
  float f_Growth;  // 1: side units per second of age
  float f_Period;  // 0.2; negative stops emission, 0 emits one wave and then becomes -1
  float f_Speed;   // 1
  uint32_t ul_Capacity;
  uint32_t ul_BirthColor;  // 0xFFFFFFFF
  uint32_t ul_EndColor;    // 0
  uint32_t ul_Count;
  uint32_t ul_Flags;
  GFX_tdst_RippleWave_* dst_Waves;
  float f_Clock;
};

// Null without an owner.
void* GFX_Ripple_Create(OBJ_tdst_GameObject_* owner);
// 20100: -1 stops; a new positive capacity resizes the waves (kept, the count cut); 0 or less frees them.
void GFX_Ripple_Seti(void* data, int32_t number, void* field, int32_t value);
void GFX_Ripple_Generate(GFX_tdst_Ripple_* r, OBJ_tdst_GameObject_* owner, float t);
int32_t GFX_i_Ripple_Render(GFX_tdst_List_* node);
void GFX_Ripple_Destroy(GFX_tdst_List_* node);

void GFX_Ripple_FillType(GFX_tdst_Type_* row);

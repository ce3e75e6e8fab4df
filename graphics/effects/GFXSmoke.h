// The smoke (type 6): puffs emitted one by one on a script's request, moving on a fixed 60 Hz tick with
// their speed damped every tick, growing and blending from a start to an end colour over their life.
// The live puffs stay packed at the start of the array. It never ends by itself.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

struct GFX_tdst_SmokePuff_ {
  MATH_tdst_Vector_ st_Pos;
  MATH_tdst_Vector_ st_Speed;
  float f_Age;
};

struct GFX_tdst_Smoke_ {
  MATH_tdst_Vector_ st_EmitPos;
  MATH_tdst_Vector_ st_EmitSpeed;  // units per second
  float f_Lifetime;
  float f_SpeedKeep;  // applied to a puff's speed every tick
  float f_StartSize, f_EndSize;
  uint32_t ul_StartColor, ul_EndColor;
  uint32_t ul_Capacity;
  uint32_t ul_Live;
  GFX_tdst_SmokePuff_* dst_Puffs;
  float f_TickRemainder;  // seconds not yet consumed by whole ticks
};

// The most ticks one frame runs: a longer frame step loses the rest (an absurd step never hangs).
constexpr uint32_t GFX_Cul_SmokeMaxTicks = 3600;

void* GFX_Smoke_Create(OBJ_tdst_GameObject_* owner);
void GFX_Smoke_Destroy(GFX_tdst_List_* node);
void GFX_Smoke_Seti(void* data, int32_t number, void* field, int32_t value);
void GFX_Smoke_Update(GFX_tdst_Smoke_* s, float dt, uint32_t ticks);
int32_t GFX_i_Smoke_Render(GFX_tdst_List_* node);

void GFX_Smoke_FillType(GFX_tdst_Type_* row);

// Sparks (type 9): an emitter that throws sparks into a cone at a set rate; each flies under gravity and
// drag on 1/60 s sub-steps, is drawn as a streak from where it was to where it is, may get a fading
// second life and dies after its lifetime. It runs continuously or fires one burst; once stopped and
// empty the effect ends.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

constexpr uint32_t GFX_Cul_Spark_Anchor = 0x3;  // 0 start, 1 centre, 2 end
constexpr uint32_t GFX_Cul_Spark_Stopped = 0x4;
constexpr uint32_t GFX_Cul_Spark_Burst = 0x8;
constexpr uint32_t GFX_Cul_Spark_SecondLife = 0x10;
constexpr uint32_t GFX_Cul_SparkOne_SecondLifeUsed = 0x1;

struct GFX_tdst_SparkOne_ {
  uint32_t ul_Flags;
  MATH_tdst_Vector_ st_Pos;
  MATH_tdst_Vector_ st_Speed;
  float f_Life;      // seconds left
  float f_FadeRate;  // 1 / second life; 0 in the first
};

// One streak written by the update: its two ends, thickness and colour.
struct GFX_tdst_SparkStreak_ {
  MATH_tdst_Vector_ st_A, st_B;
  float f_Thickness;
  uint32_t ul_Color;
};

struct GFX_tdst_Spark_ {
  MATH_tdst_Vector_ st_Pos;
  MATH_tdst_Vector_ st_Dir;      // (0, 0, 1)
  MATH_tdst_Vector_ st_Gravity;  // (0, 0, -2)
  float f_Spread;
  float f_SpeedMin, f_SpeedMax;  // 2, 4
  float f_Drag;                  // 0.9
  float f_MaxThickness;          // 2
  float f_LifeMin, f_LifeMax;    // 1, 2
  float f_StreakScale;           // 1
  float f_Period;                // 0.1
  float f_SecondMin, f_SecondMax;
  int32_t l_Capacity;
  uint32_t ul_Color;  // white
  uint32_t ul_Flags;
  int32_t l_Allocated;
  int32_t l_Live;
  float f_Debt;
  GFX_tdst_SparkOne_* dst_Sparks;
  // Host: the streaks of the frame, one per slot, kept with the sparks so a frame allocates nothing.
  GFX_tdst_SparkStreak_* dst_Streaks;
};

void* GFX_Spark_Create(OBJ_tdst_GameObject_* owner);
// 9100: a capacity below 0 is refused.
void GFX_Spark_Seti(void* data, int32_t number, void* field, int32_t value);
void GFX_Spark_Generate(GFX_tdst_Spark_* s);
// Moves the live sparks and writes one streak per spark still alive into `streaks` (room for the live
// count); returns how many.
int32_t GFX_Spark_Update(GFX_tdst_Spark_* s, GFX_tdst_SparkStreak_* streaks);
int32_t GFX_i_Spark_Render(GFX_tdst_List_* node);
void GFX_Spark_Destroy(GFX_tdst_List_* node);

void GFX_Spark_FillType(GFX_tdst_Type_* row);

// The explosion (type 13): camera-facing square sprites emitted one by one from a centre at a set
// period; each grows, drifts, falls under gravity, bounces on a ground height and fades through three
// colours in two phases. The effect ends once nothing is alive and nothing is left to emit. It draws
// before it simulates, and simulates in fixed steps of 0.02 s while the engine runs.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/effects/GFX.h"

struct GFX_tdst_ExplodeParticle_ {
  uint32_t ul_Color;     // 0 once dead
  uint16_t uw_Rotation;  // 0 to 255: the sprite turns by (value / 32) x 45 degrees
  uint16_t uw_Free;      // 1 for a free or dead slot
  float f_Size;          // half the side
  float f_Growth;
  float f_FallSpeed;
  MATH_tdst_Vector_ st_Pos;
  MATH_tdst_Vector_ st_Speed;
  float f_Age;
};

struct GFX_tdst_Explode_ {
  int32_t l_NbParticles;
  GFX_tdst_ExplodeParticle_* dst_Particles;
  MATH_tdst_Vector_ st_Center;  // an offset from the owner with node flag 0x100
  MATH_tdst_Vector_ st_CenterSpeed;
  MATH_tdst_Vector_ st_CenterDamping;
  float f_Gravity;
  float f_Ground;
  MATH_tdst_Vector_ st_Wind;
  float f_GrowthMin, f_GrowthMax;
  float f_SpeedMin, f_SpeedMax;
  MATH_tdst_Vector_ st_DirMin, st_DirMax;
  float f_SizeMin, f_SizeMax;
  MATH_tdst_Vector_ st_Damping;
  float f_GrowthKeep;
  float f_Phase1, f_Phase2;
  float f_Phase1Inv, f_Phase2Inv;
  float f_AgeSpread;
  int32_t l_Material;
  int32_t l_Spare;
  uint32_t ul_Color1, ul_Color2, ul_Color3;
  int32_t l_LeftToEmit;
  int32_t l_Live;
  float f_Period;
  float f_NextEmission;
  float f_Clock;
};

// The per-slot age factors (slot i uses entry i mod 256), refilled by every create.
extern float fTimeRandomFactors[256];

void* GFX_Explode_Create(OBJ_tdst_GameObject_* owner);
void GFX_Explode_Seti(void* data, int32_t number, void* field, int32_t value);
void GFX_Explode_Setf(void* data, int32_t number, void* field, float value);
// Emission for the node being drawn (its owner and flag 0x100 place the centre).
void GFX_Explode_Generate(GFX_tdst_Explode_* e, const GFX_tdst_List_* node);
void GFX_Explode_Mecanic(GFX_tdst_Explode_* e, float dt);
int32_t GFX_i_Explode_Render(GFX_tdst_List_* node);
void GFX_Explode_Destroy(GFX_tdst_List_* node);

void GFX_Explode_FillType(GFX_tdst_Type_* row);

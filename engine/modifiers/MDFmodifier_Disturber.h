// The disturber (type 24): its object pushes grass and particles around as it moves. Each frame it places
// one or three disturbance points with a strength from its movement (or a random strength), registers a
// disturbance on the particle generators it stands in and records itself for the grass.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"
#include "graphics/effects/GRA.h"

constexpr uint32_t MDF_Cul_Type_Disturber = 24;
constexpr int32_t MDF_Cl_DisturberParticleParams = 7;
constexpr int32_t MDF_Cl_DisturberGrassFloats = 9;

struct MDF_Disturber : MDF_Modifier {
  MDF_Disturber(OBJ_tdst_GameObject_* owner, MDF_Disturber* source);
  ~MDF_Disturber() override;
  MDF_Disturber(const MDF_Disturber&) = delete;
  MDF_Disturber& operator=(const MDF_Disturber&) = delete;

  void Apply(GEO_tdst_Object_* geometry) override;
  void Unapply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;

  int32_t l_Prepared = 0;
  float f_Scale = 1.0f;
  int32_t l_NbPoints = 0;                   // 3 or 1 once prepared
  MATH_tdst_Vector_* dst_Points = nullptr;  // owned
  float* df_Strengths = nullptr;            // owned, one per point
  int32_t l_RandomMode = 0;
  float f_RandomAmplitude = 1.0f;
  float f_RandomPeriod = 0.0f;
  float f_RandomTimer = 0.0f;
  int32_t l_GrassWord = 0;
  MATH_tdst_Vector_ st_GrassVector{};
  float af_Grass[MDF_Cl_DisturberGrassFloats] = {};
  int32_t l_ParticleMode = 0;
  float af_Particle[MDF_Cl_DisturberParticleParams] = {};
  int32_t l_OneShot = 0;  // sent once with the next particle disturbance
  GRA_tdst_DisturberGrass st_Grass{0, 0.5f, 1.0f, 0, 0.7f, 0.2f, 0, 0};  // ul_Switch: the grass mode
  int32_t l_GrassFlag = 0;
};

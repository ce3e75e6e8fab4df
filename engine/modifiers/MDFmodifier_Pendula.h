// The pendulum modifier (type 42): swings its object about its own x, y and z axes around the orientation
// it had when it started, each axis on a swing curve of its own.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/Rope2D.h"

constexpr uint32_t MDF_Cul_Type_Pendula = 42;
constexpr uint32_t MDF_Cul_Pendula_X = 0x1;
constexpr uint32_t MDF_Cul_Pendula_Y = 0x2;
constexpr uint32_t MDF_Cul_Pendula_Z = 0x4;
constexpr uint32_t MDF_Cul_Pendula_GameTime = 0x8;  // phase from the game time

struct MDF_Pendula : MDF_Modifier {
  MDF_Pendula(OBJ_tdst_GameObject_* owner, MDF_Pendula* source);

  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  struct Axis {
    float f_RatioTime = 0.0f;
    float f_RatioInit = 0.0f;
    float f_Frequency = 0.0f;
  };

  MATH_tdst_Matrix_ st_Rest{};
  uint32_t ul_AxisFlags = 0;
  CRope2D ast_Rope[3];
  uint32_t ul_Started = 0;
  Axis ast_Axis[3];
};

// The spring (type 19): a child of a hierarchy swings around its rest place under its father, pulled back
// by a stiffness with damping, under gravity and the wind its first non-bone father feels, and held in a
// box of the father's space.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

constexpr uint32_t MDF_Cul_Type_Spring = 19;
constexpr uint32_t MDF_Cul_Spring_Initialised = 0x1;
constexpr uint32_t MDF_Cul_Spring_LocalGravity = 0x4;  // gravity in the object's own space

struct MDF_Spring : MDF_Modifier {
  MDF_Spring(OBJ_tdst_GameObject_* owner, MDF_Spring* source);

  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  uint32_t ul_SpringFlags = 0;
  float f_Stiffness = 10.0f;
  float f_Damping = 0.1f;
  float f_WindFactor = 5.0f;
  MATH_tdst_Vector_ st_Min{-2.0f, 0.0f, 0.0f};  // father's space
  MATH_tdst_Vector_ st_Max{2.0f, 2.0f, 2.0f};
  MATH_tdst_Vector_ st_Gravity{0.0f, 0.0f, -10.0f};
  MATH_tdst_Vector_ st_PrevAnchor{};  // world space
  MATH_tdst_Vector_ st_PrevPos{};
  MATH_tdst_Vector_ st_CurPos{};
  MATH_tdst_Vector_ st_Rest{};  // the local translation under the father
};

// The rest place becomes the hierarchy's local translation.
void GAO_ModifierSpring_UpdatePointers(MDF_Spring* spring);

// The lagging bone (type 13): the bone's K axis lags behind its animated direction and comes back to its
// rest direction under the father at a rate per axis.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

constexpr uint32_t MDF_Cul_Type_RotR = 13;

struct MDF_RotR : MDF_Modifier {
  MDF_RotR(OBJ_tdst_GameObject_* owner, MDF_RotR* source);
  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  OBJ_tdst_GameObject_* pst_Father = nullptr;    // found at binding
  uint32_t ul_Word = 0;                          // read, no effect
  float af_Rate[3] = {};                         // lag rates for x, y and z
  float f_Fourth = 0.0f;                         // read, no effect
  MATH_tdst_Vector_ st_RestK{0.0f, 0.0f, 1.0f};  // father space
};

// Binds the lagging bone to its owner's father and takes the rest K axis from its local matrix.
void GAO_ModifierROTR_UpdatePointers(MDF_RotR* modifier);

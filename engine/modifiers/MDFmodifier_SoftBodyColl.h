// The soft-body collision shape (type 49): an ellipsoid on its object that soft bodies collide with. It does
// nothing by itself; the soft body's step reads the radii and the offset.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

constexpr uint32_t MDF_Cul_Type_SoftBodyColl = 49;

struct MDF_SoftBodyColl : MDF_Modifier {
  MDF_SoftBodyColl(OBJ_tdst_GameObject_* owner, MDF_SoftBodyColl* source);
  uint32_t Load(char* cursor, const char* end) override;

  MATH_tdst_Vector_ st_Radius{0.0f, 0.0f, 0.0f};
  MATH_tdst_Vector_ st_Offset{0.0f, 0.0f, 0.0f};  // in the object's space
};

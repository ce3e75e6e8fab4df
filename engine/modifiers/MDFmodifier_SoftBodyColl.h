// The soft-body collision shape (type 49): an ellipsoid on a bone that soft bodies hanging from the same
// character keep their points out of. It does nothing by itself; the soft body's step reads the radii and
// the offset.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

constexpr uint32_t MDF_Cul_Type_SoftBodyColl = 49;

struct MDF_SoftBodyColl : MDF_Modifier {
  MDF_SoftBodyColl(OBJ_tdst_GameObject_* owner, MDF_SoftBodyColl* source = nullptr);
  uint32_t Load(char* cursor, const char* end) override;

  MATH_tdst_Vector_ st_Radius{0.0f, 0.0f, 0.0f};  // the ellipsoid's radii along the bone's axes
  MATH_tdst_Vector_ st_Offset{0.0f, 0.0f, 0.0f};  // its centre in the bone's space
};

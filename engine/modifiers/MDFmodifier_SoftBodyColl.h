// The soft-body collision shape (type 49): an ellipsoid on a bone that soft bodies hanging from the same
// character keep their points out of. Only the shape is kept here; the soft body reads it.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

constexpr uint32_t MDF_Cul_Type_SoftBodyColl = 49;

struct MDF_SoftBodyColl : MDF_Modifier {
  using MDF_Modifier::MDF_Modifier;
  MATH_tdst_Vector_ st_Radius{};  // the ellipsoid's radii along the bone's axes
  MATH_tdst_Vector_ st_Offset{};  // its centre in the bone's space
};

// The dangling bone (type 22): the vector from the father to the bone swings with inertia from the father's
// motion, gravity and wind, held by plane and cone constraints, and the bone is turned so that one of its
// axes keeps pointing at the father.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

constexpr uint32_t MDF_Cul_Type_RotC = 22;
constexpr uint32_t MDF_Cul_RotC_Negative = 0x1;  // the father-pointing axis is negative
constexpr uint32_t MDF_Cul_RotC_AxisX = 0x2;
constexpr uint32_t MDF_Cul_RotC_AxisY = 0x4;
constexpr uint32_t MDF_Cul_RotC_AxisZ = 0x8;
constexpr uint32_t MDF_Cul_RotC_FatherGravity = 0x10;  // the gravity is given in the father's space
constexpr uint32_t MDF_Cul_RotC_SkipStep = 0x100;

// Father space: the two planes the bone stays in front of, and the normals of their edges.
struct CRotConstraint {
  MATH_tdst_Vector_ st_Plane1, st_Plane2, st_Edge1, st_Edge2;
};

struct MDF_RotC : MDF_Modifier {
  MDF_RotC(OBJ_tdst_GameObject_* owner, MDF_RotC* source);
  ~MDF_RotC() override;
  MDF_RotC(const MDF_RotC&) = delete;
  MDF_RotC& operator=(const MDF_RotC&) = delete;

  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  uint32_t ul_RotFlags = 8;
  float f_RestLength = 0.0f;
  float f_Inertia = 1.0f;
  float f_StepFactor = 1.0f;
  float f_FadeTime = 0.0f;  // above 0: the influence fades out while the father is still
  float f_WindFactor = 2.0f;
  float f_Influence = 0.0f;
  float f_FadeThreshold = 0.0f;
  MATH_tdst_Vector_ st_Gravity{0.0f, 0.0f, -10.0f};
  MATH_tdst_Vector_ st_Offset{};  // the attachment in the father's space
  MATH_tdst_Vector_ st_FatherPrev{};
  MATH_tdst_Vector_ st_Bone{};  // father space: from the offset point to the bone
  MATH_tdst_Vector_ st_Velocity{};
  uint32_t ul_NbConstraints = 0;
  CRotConstraint* dst_Constraints = nullptr;  // owned
};

void GAO_ModifierRotC_Reinitialise(MDF_RotC* modifier, const MATH_tdst_Matrix_* global,
                                   const MATH_tdst_Matrix_* local, const MATH_tdst_Matrix_* father);
void GAO_ModifierRotC_SetAxis(MDF_RotC* modifier, const MATH_tdst_Matrix_* global,
                              const MATH_tdst_Vector_* offset);
// One step: M the bone's global matrix (changed), R its rest matrix, F its father's, W the object whose
// wind it feels (or null), force an extra force (or null).
void GAO_ModifierRotC_Compute(MDF_RotC* modifier, MATH_tdst_Matrix_* M, const MATH_tdst_Matrix_* R,
                              const MATH_tdst_Matrix_* F, OBJ_tdst_GameObject_* W,
                              const MATH_tdst_Vector_* force, bool wind);

// The bone mechanics (type 4): a chain of up to sixteen bones of the owner's skeleton simulated as swinging
// points held at their rest lengths from their fathers, colliding with up to eight ellipsoids carried by
// the owner's gizmos, then turned to follow their new places.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

constexpr uint32_t MDF_Cul_Type_BoneMeca = 4;
constexpr uint32_t MDF_Cul_BoneMeca_MaxEllipsoids = 8;
constexpr uint32_t MDF_Cul_BoneMeca_MaxChain = 16;

struct MDF_tdst_BoneMecaEllipsoid_ {
  uint32_t ul_Carrier;  // gizmo index of the owner
  MATH_tdst_Vector_ st_Radius;
  MATH_tdst_Vector_ st_Offset;  // along the carrier's X, Y and Z axes
};

struct MDF_BoneMeca : MDF_Modifier {
  MDF_BoneMeca(OBJ_tdst_GameObject_* owner, MDF_BoneMeca* source);
  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;

  // The game object at that index of the owner's skeleton; null when the owner is not animated, has no
  // skeleton or the index is past its last bone.
  static OBJ_tdst_GameObject_* GetGO_From_Skeleton(OBJ_tdst_GameObject_* owner, uint32_t index);
  // The carrier matrix of an ellipsoid; false (out untouched) when the owner has no gizmos or a gizmo link
  // without object.
  static bool GetBonePos(OBJ_tdst_GameObject_* owner, MATH_tdst_Matrix_* out, uint32_t index);

  uint32_t ul_NbEllipsoids = 0;
  MDF_tdst_BoneMecaEllipsoid_ ast_Ellipsoids[MDF_Cul_BoneMeca_MaxEllipsoids] = {};
  uint32_t ul_NbChain = 0;
  uint32_t aul_Chain[MDF_Cul_BoneMeca_MaxChain] = {};
  MATH_tdst_Vector_ ast_Velocity[MDF_Cul_BoneMeca_MaxChain] = {};
  float f_GravityStep = 0.0f;
  float f_Damping = 1.0f;
  float f_FatherShare = 0.0f;
  uint32_t ul_ExpectedFrame = 0xFFFFFFFFu;
};

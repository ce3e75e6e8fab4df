// Poses: a snapshot of a skeleton's local bone transforms as rotation quaternion and translation, with
// the operations the freeze blends need (mix, a pose relative to another, a scaled pose applied first),
// and the pool of four poses that differential freeze blends borrow.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;
struct OBJ_tdst_Group_;

struct ANI_tdst_QuatTransform_ {
  MATH_tdst_Quaternion_ st_Rotation;
  MATH_tdst_Vector_ st_Translation;
};

// out := a blended towards b by x: rotation by the quaternion blend, translation linearly with x clamped
// to 0..1. out may be a.
void ANI_BlendQuatTransform(ANI_tdst_QuatTransform_* out, const ANI_tdst_QuatTransform_* a,
                            const ANI_tdst_QuatTransform_* b, float x);
// out := a followed by b: rotation a ⊗ b, translation a's turned by b's rotation plus b's (b's alone when
// a's is exactly zero). out may be a or b.
void ANI_MultiplyQuatTransform(ANI_tdst_QuatTransform_* out, const ANI_tdst_QuatTransform_* a,
                               const ANI_tdst_QuatTransform_* b);
// The local matrix of bone i of the skeleton (its hierarchy link), null for a hole or a bone without one.
MATH_tdst_Matrix_* ANI_pst_BoneLocalMatrix(const OBJ_tdst_Group_* skeleton, uint32_t i);
// True unless all three components are bitwise zero.
bool ANI_b_IsVectorNotZero(const MATH_tdst_Vector_* v);
// Bone 0..63 with its bit set in the 64-bit set of two words.
bool ANI_b_GizmoInMask(uint32_t bone, const uint32_t* mask);

class ANI_cl_Pose {
 public:
  static constexpr uint32_t MaxBones = 64;

  // Reads the bones' local matrices in skeleton order, at most the object's gizmo count.
  void GetFromBones(OBJ_tdst_GameObject_* object, OBJ_tdst_Group_* skeleton);
  // Writes rotation and translation back into the local matrices of the first count bones.
  void StoreToBones(OBJ_tdst_GameObject_* object, OBJ_tdst_Group_* skeleton) const;
  // x <= 0 nothing; x >= 1 a copy of other, its count included; otherwise each record blended by x.
  void MixInPose(const ANI_cl_Pose& other, float x);
  // Each record followed by the inverse of other's.
  void MakeRelativeToPose(const ANI_cl_Pose& other);
  // Each record preceded by other's scaled by x (rotation from identity, translation times x).
  void PreapplyScaledPose(const ANI_cl_Pose& other, float x);

  ANI_tdst_QuatTransform_ ast_Transforms[MaxBones];
  uint32_t ul_NbBones;
};

// The first free pose of the pool of four, marked in use; null when all four are in use.
ANI_cl_Pose* ANI_po_AllocDifferentialBlendPose();
// Gives a pose back to the pool; a pointer that is not one of the pool's is ignored.
void ANI_FreeDifferentialBlendPose(ANI_cl_Pose* pose);

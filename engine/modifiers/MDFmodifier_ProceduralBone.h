// Procedural bones (type 58): a bone of an animated character placed, after the skeleton is animated,
// from other bones of the same skeleton: a rotation blended between two bones, a collar bone kept at its
// rest place and pushed out of two spheres, or a position blended between two bone-attached points and
// optionally aimed at two more bones. Bones are named by their index in the character's skeleton. This
// file also holds the two-segment limb solver that the interpolation keys of detached bones use, and the
// rebuilding of a moved bone's hierarchy-local matrix that the bone kinds share.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

struct ANI_st_GameObjectAnim_;

constexpr uint32_t MDF_Cul_Type_ProceduralBone = 58;
constexpr uint32_t MDF_Cul_ProceduralBone_Orient = 0x1;      // the position kind also orients the bone
constexpr uint32_t MDF_Cul_ProceduralBone_AngleOffset = 0x2;  // the collar follows its angle bone
constexpr uint32_t MDF_Cul_ProceduralBone_Rotation = 1;
constexpr uint32_t MDF_Cul_ProceduralBone_Collar = 2;
constexpr uint32_t MDF_Cul_ProceduralBone_Position = 3;

struct ProceduralBone_Rotation {
  uint8_t uc_First = 0;
  uint8_t uc_Second = 0;
  float f_Blend = 0.0f;
  OBJ_tdst_GameObject_* pst_First = nullptr;
  OBJ_tdst_GameObject_* pst_Second = nullptr;
};

// Axis codes 0, 1, 2 name +x, +y, +z of the bone; 3, 4, 5 the same axes negated.
struct ProceduralBone_Position {
  uint8_t auc_Bone[4] = {};
  float f_Blend = 0.0f;
  OBJ_tdst_GameObject_* apst_Bone[4] = {};
  MATH_tdst_Vector_ st_FirstOffset{};   // in the first bone's space
  MATH_tdst_Vector_ st_SecondOffset{};  // in the second bone's space
  uint32_t ul_AimAxis = 0;
  uint32_t ul_SecondAxis = 1;
};

struct ProceduralBone_Collar {
  OBJ_tdst_GameObject_* pst_SphereBone = nullptr;
  OBJ_tdst_GameObject_* pst_AngleBone = nullptr;
  float f_PushLimit = 0.0f;
  MATH_tdst_Vector_ ast_Centre[2]{};  // in the sphere bone's space
  float af_Radius[2] = {};
  uint8_t uc_SphereBone = 0;
  uint8_t uc_AngleBone = 0;
  MATH_tdst_Vector_ st_Elevation{};
  MATH_tdst_Vector_ st_Heading{};
  float f_RestElevation = 0.0f;
  float f_RestHeading = 0.0f;
};

struct MDF_ProceduralBone : MDF_Modifier {
  MDF_ProceduralBone(OBJ_tdst_GameObject_* owner, MDF_ProceduralBone* source);

  void Apply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override { Refresh(); }

  // Binds the character, its bone level of detail and the bones the kind names; a bone index beyond the
  // skeleton makes the modifier inactive (and names the owner), a full set active.
  void UpdatePointers();
  // Binds, then, for the collar, takes the angle bone's rest elevation and heading.
  void Refresh();

  uint32_t ul_BoneFlags = 0;
  uint32_t ul_Kind = 0;
  ANI_st_GameObjectAnim_* pst_AnimPart = nullptr;
  uint8_t uc_BoneLOD = 0;
  ProceduralBone_Rotation st_Rotation;
  ProceduralBone_Position st_Position;
  ProceduralBone_Collar st_Collar;
};

// The elevation (-atan2(K.x, I.x)) and heading (asin(J.z)) of a bone matrix.
float getBoneElevation(const MATH_tdst_Matrix_* m);
float getBoneHeading(const MATH_tdst_Matrix_* m);

// Rebuilds the hierarchy-local matrix of an object with a father from its global matrix: mode 0 the whole
// matrix (orthonormalised), 1 the rotation only (the local translation kept), 2 the translation only.
constexpr int32_t GAO_MDF_LocalFull = 0;
constexpr int32_t GAO_MDF_LocalRotation = 1;
constexpr int32_t GAO_MDF_LocalTranslation = 2;
void GAO_MDFComputeLocalWhenHie(OBJ_tdst_GameObject_* object, int32_t mode);

// The object's father in its hierarchy, null without one.
OBJ_tdst_GameObject_* GAO_MDFGetFather(const OBJ_tdst_GameObject_* object);
// The object's global matrix recomputed from its hierarchy: the local matrices up to the top ancestor,
// times that ancestor's global matrix. Nothing without a father.
void GAO_MDFComputeGlobalWhenHie(OBJ_tdst_GameObject_* object);
// The member of the group at the rank, null past the end or for a hole.
OBJ_tdst_GameObject_* GAO_MDFGroupGetByRank(OBJ_tdst_Group_* group, uint32_t rank);

// Places a two-segment limb: the hip stays where it is, the knee is put so that the upper segment (hip to
// knee) and the lower one (knee to foot) keep their lengths and the limb bends in the plane that holds the
// hip's K axis, on the side K points to. The hip and knee matrices are changed in place (the knee's
// translation and both rotations, K along each segment, J kept as close to its previous direction as the
// segment allows); the foot is the target and is not changed.
// Fixed: a foot out of reach (or closer than the segments can fold, or a segment of length 0) gave the
// square root of a negative number, which the table root turned into a bogus bend; the root is clamped
// at 0 and the limb stretched straight towards the foot (or folded back on itself). A foot on the hip, or
// a hip K axis along the limb, leaves no direction to solve in: the matrices are left as they are.
void GAO_ModifierLegLink_Compute(MATH_tdst_Matrix_* hip, MATH_tdst_Matrix_* knee, MATH_tdst_Matrix_* foot,
                                 float upperLength, float lowerLength);

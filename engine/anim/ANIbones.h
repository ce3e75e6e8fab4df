// The bone pass and the animated-object render: the bones' local matrices, as the event tracks wrote
// them, become global bone matrices and the owner-relative gizmo matrices that skinning reads; at draw
// time the bones of an animated object are drawn one by one.
#pragma once

#include <cstdint>

struct ANI_st_GameObjectAnim_;
struct MATH_tdst_Matrix_;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

// Bone control bit: a script wrote the bone's global matrix this frame; it is kept and the local matrix
// follows it.
constexpr uint32_t ANI_Cul_Ctl_GlobalPlaced = 0x80000000u;
// Object control bit 0x8: bones are recomputed every frame even when the lead rests at its end.
constexpr uint32_t ANI_Cul_Ctl_AlwaysUpdateBones = 0x8;
constexpr uint32_t ANI_Cul_Ctl_Killed = 0x4000000;

// Every animated object of the world's animation table, a skeleton an object hangs from before it.
void ANI_BlendingAndBonesHierarchyCall(WOR_tdst_World_* world);
// Brings the skeleton the object hangs from up to date, then the object's global matrix.
void ANI_EnsureFatherBoneGlobalMatrixIsValid(OBJ_tdst_GameObject_* object);
void ANI_OneBlendingAndBonesHierarchyCall(OBJ_tdst_GameObject_* object);
// The bone's matrix relative to the owner into out; with apply (and no direct placement) the bone's
// global matrix := out × owner global.
void ANI_ComputeBoneMatrix(OBJ_tdst_GameObject_* bone, OBJ_tdst_GameObject_* owner, MATH_tdst_Matrix_* out,
                           int32_t apply);
// Draws an animated object's bones (the visibility system's object render, between script callbacks 0
// and 1).
void ANI_Render(OBJ_tdst_GameObject_* object);
// Draws the bone's visual unless the bone is invisible or wears none.
void ANI_RenderBone(OBJ_tdst_GameObject_* bone);


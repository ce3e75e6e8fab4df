// The orientation operations that change an object's parts through the change of identity flags: scale
// and zoom with the bounding volume, the flash matrix, the restore of the initial position, the father
// link and the gizmo set.
#pragma once

#include <cstdint>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHstruct.h"
#include "engine/objects/OBJstruct.h"

void OBJ_ScaleSet(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* scale);
void OBJ_ZoomSet(OBJ_tdst_GameObject_* object, float zoom);
// Sets the flash matrix, adding it to the object first when it has none.
void OBJ_SetFlashMatrix(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* m);
void OBJ_RestoreInitialPos(OBJ_tdst_GameObject_* object);
void OBJ_HierarchySet(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* father);
void OBJ_HierarchyReset(OBJ_tdst_GameObject_* object);
void OBJ_GameObject_AllocateGizmo(OBJ_tdst_GameObject_* object, int32_t count, bool links);

// The return to the initial placement, inline for the passes that do it for every object of a world
// (reinitialisation after a load): a child's global matrix is its local matrix times its initial father's
// global matrix, a root takes its initial matrix.
namespace OBJ_detail {

inline OBJ_tdst_HierarchyLink_* Link(const OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return o->pst_Base->pst_Hierarchy;
}

inline void RestoreInitialPos(OBJ_tdst_GameObject_* object) {
  OBJ_tdst_HierarchyLink_* l = Link(object);
  MATH_tdst_Matrix_* init =
      (object->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) != 0 ? object->pst_GlobalMatrix + 1 : nullptr;
  bool relative = false;
  if (l != nullptr && l->pst_FatherInit != nullptr) {
    if (init != nullptr) l->st_LocalMatrix = *init;
    MATH_tdst_Matrix_* dst = object->pst_GlobalMatrix;
    MATH_tdst_Matrix_* father = l->pst_FatherInit->pst_GlobalMatrix;
    if (dst != father) {
      MATH_MulMatrixMatrixForScaledAnim(dst, &l->st_LocalMatrix, father);
    } else {
      MATH_tdst_Matrix_ r;
      MATH_MulMatrixMatrixForScaledAnim(&r, &l->st_LocalMatrix, father);
      *dst = r;
    }
    relative = true;
  } else if (init != nullptr) {
    *object->pst_GlobalMatrix = *init;
  }
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0) [[unlikely]]
    OBJ_SetFlashMatrix(object, relative ? &l->st_LocalMatrix : object->pst_GlobalMatrix);
}

}  // namespace OBJ_detail

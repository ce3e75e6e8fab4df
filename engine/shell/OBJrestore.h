// The return to the initial placement, inline for the passes that do it for every object of a world
// (reinitialisation after a load): a child's global matrix is its local matrix times its initial father's
// global matrix, a root takes its initial matrix.
#pragma once

#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "engine/shell/OBJorient.h"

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

// The orientation operations that change an object's parts: scale and zoom (the bounding volume follows),
// the flash matrix (added when missing), the restore of the initial position, the father link and the
// gizmos, each through the change of identity flags.
#include "engine/shell/OBJorientparts.h"

#include <cstring>

#include "engine/anim/ANIplay.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "engine/shell/OBJBoundingvolume.h"
#include "engine/shell/OBJhooks.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJorient.h"
#include "framework/MEMdyn.h"

// Changes what an object carries besides its placement. Scale and zoom are written into the global
// matrix, after which the bounding volume is recomputed from the new size. The flash matrix, the
// father link and the gizmo set are optional parts: each is requested through
// OBJ_ChangeIdentityFlags and then looked up again, since only the lookup tells whether the part
// is there. Father and flash matrix depend on each other, so the animation code is called at each
// change of father.
void OBJ_ScaleSet(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* scale) {
  MATH_SetScale(object->pst_GlobalMatrix, scale);
  OBJ_ComputeBV(object, 0, OBJ_BV_Current);
}

void OBJ_ZoomSet(OBJ_tdst_GameObject_* object, float zoom) {
  MATH_SetZoom(object->pst_GlobalMatrix, zoom);
  OBJ_ComputeBV(object, 0, OBJ_BV_Current);
}

void OBJ_SetFlashMatrix(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* m) {
  if (MATH_tdst_Matrix_* flash = OBJ_pst_GetFlashMatrix(object)) {
    *flash = *m;
    return;
  }
  // The source may be the object's own global matrix or its link's local matrix, as
  // RestoreInitialPos passes them, so the value is taken before the flag change touches the
  // object's parts.
  const MATH_tdst_Matrix_ copy = *m;
  OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags | OBJ_IdFlag_FlashMatrix,
                          object->ul_IdentityFlags);
  if (MATH_tdst_Matrix_* flash = OBJ_pst_GetFlashMatrix(object)) *flash = copy;
}

void OBJ_RestoreInitialPos(OBJ_tdst_GameObject_* object) { OBJ_detail::RestoreInitialPos(object); }

void OBJ_HierarchySet(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* father) {
  if (father == nullptr) {
    OBJ_HierarchyReset(object);
    return;
  }
  const uint32_t id = object->ul_IdentityFlags;
  OBJ_ChangeIdentityFlags(object, id | OBJ_IdFlag_Hierarchy, id);
  OBJ_tdst_HierarchyLink_* l = OBJ_detail::Link(object);
  if (l == nullptr) return;
  // The link already names the new father when ANI_ApplyHierarchyOnFlash runs, so the old one has
  // to be handed over separately.
  OBJ_tdst_GameObject_* old = l->pst_Father;
  l->pst_Father = father;
  // An animated object's reference matrices are kept in its father's space.
  if ((object->ul_IdentityFlags & OBJ_IdFlag_FlashMatrix) != 0) ANI_ApplyHierarchyOnFlash(object, old);
  OBJ_ComputeLocalWhenHie(object);
  if ((object->ul_StatusAndControlFlags & OBJ_StFlag_Active) != 0 &&
      (object->ul_IdentityFlags & OBJ_IdFlag_Bone) == 0)
    OBJ_AddToBoneHangingIfNeeded(object,
                                 object->pst_World != nullptr ? object->pst_World : OBJ_pst_CurrentWorld());
}

void OBJ_HierarchyReset(OBJ_tdst_GameObject_* object) {
  if (object->pst_Base == nullptr || OBJ_detail::Link(object) == nullptr) return;
  // Must come before the flag change: this call gets only the object, so the link has to be still
  // in place to lead to the father.
  ANI_RemoveHierarchyOnFlash(object);
  const uint32_t id = object->ul_IdentityFlags;
  OBJ_ChangeIdentityFlags(object, id & ~OBJ_IdFlag_Hierarchy, id);
}

void OBJ_GameObject_AllocateGizmo(OBJ_tdst_GameObject_* object, int32_t count, bool links) {
  uint32_t prev = object->ul_IdentityFlags;
  if (object->pst_Base != nullptr && object->pst_Base->pst_AddMatrix != nullptr &&
      object->pst_Base->pst_AddMatrix->p_Gizmos != nullptr) {
    OBJ_tdst_GizmoSet_* g = object->pst_Base->pst_AddMatrix;
    _MEM_Free(g->p_Gizmos);
    _MEM_Free(g->dst_Deform);
    _MEM_Free(g);
    object->pst_Base->pst_AddMatrix = nullptr;
    object->ul_IdentityFlags &= ~(OBJ_IdFlag_Gizmos | OBJ_IdFlag_GizmoLinks);
  }
  // Read again because the release above clears the gizmo bits; the flag change then sees them as
  // new and not as already present.
  const uint32_t cur = object->ul_IdentityFlags;
  OBJ_ChangeIdentityFlags(
      object, prev | (links ? OBJ_IdFlag_GizmoLinks | OBJ_IdFlag_Gizmos : OBJ_IdFlag_Gizmos), cur);
  OBJ_tdst_GizmoSet_* g = object->pst_Base != nullptr ? object->pst_Base->pst_AddMatrix : nullptr;
  if (g == nullptr || count <= 0) return;
  const uint32_t n = static_cast<uint32_t>(count);
  // With links the array holds pointers, otherwise whole matrices: a count of 4 takes four
  // pointers or four matrices.
  const uint32_t size =
      n * static_cast<uint32_t>(links ? sizeof(OBJ_tdst_GizmoPtr_) : sizeof(MATH_tdst_Matrix_));
  _MEM_Free(g->p_Gizmos);
  g->p_Gizmos = _MEM_p_Alloc(size, nullptr);
  if (g->p_Gizmos == nullptr) {
    // Keeps the count in step with the null array, so a loop over the gizmos makes no pass.
    g->l_NbGizmos = 0;
    return;
  }
  std::memset(g->p_Gizmos, 0, size);
  g->l_NbGizmos = count;
}

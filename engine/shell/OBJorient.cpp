// Object matrices, the father link and the gizmos. A child's global matrix is its local matrix times its
// father's global matrix (points are row vectors); the hierarchy pass computes fathers before children.
#include "engine/shell/OBJorient.h"

#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "framework/MEMdyn.h"

namespace {

// Longest father chain a walk follows; a longer one is a loop in the data.
constexpr uint32_t kMaxChain = 0x10000;

// The identity flag is tested before the link pointer is read, so a link left in the base part
// counts for nothing once OBJ_IdFlag_Hierarchy is cleared. The walks below go through this
// function and so end quietly on null objects and on objects without a base part.
OBJ_tdst_HierarchyLink_* Link(const OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return o->pst_Base->pst_Hierarchy;
}

OBJ_tdst_GameObject_* Father(const OBJ_tdst_GameObject_* o) {
  OBJ_tdst_HierarchyLink_* l = Link(o);
  return l != nullptr ? l->pst_Father : nullptr;
}

// The destination may be one of the operands: the product is then built in a local and copied,
// since writing in place would overwrite elements still to be read. MulInverse relies on this.
void Mul(MATH_tdst_Matrix_* dst, MATH_tdst_Matrix_* a, MATH_tdst_Matrix_* b) {
  if (dst != a && dst != b) {
    MATH_MulMatrixMatrixForScaledAnim(dst, a, b);
    return;
  }
  MATH_tdst_Matrix_ r;
  MATH_MulMatrixMatrixForScaledAnim(&r, a, b);
  *dst = r;
}

// m = m x inverse(father)
void MulInverse(MATH_tdst_Matrix_* m, const MATH_tdst_Matrix_* father) {
  MATH_tdst_Matrix_ inv;
  MATH_InvertMatrixForScaledAnim(&inv, father);
  Mul(m, m, &inv);
}

}  // namespace

// The block holds the global matrix, then the initial one, then the flash one, with no gap for an
// absent matrix. The two slot getters below index by the same order and must change together with
// this count.
uint32_t OBJ_ul_MatrixCount(uint32_t identity) {
  return 1u + ((identity & OBJ_IdFlag_InitialMatrix) != 0 ? 1u : 0u) +
         ((identity & OBJ_IdFlag_FlashMatrix) != 0 ? 1u : 0u);
}

MATH_tdst_Matrix_* OBJ_pst_GetInitialMatrixSlot(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) == 0) return nullptr;
  return object->pst_GlobalMatrix + 1;
}

MATH_tdst_Matrix_* OBJ_pst_GetFlashMatrix(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_FlashMatrix) == 0) return nullptr;
  // With both flags the flash matrix is at index 2; without an initial matrix it moves down to
  // index 1.
  return object->pst_GlobalMatrix + ((object->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) != 0 ? 2 : 1);
}

void OBJ_SetAbsoluteMatrix(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* m) {
  *object->pst_GlobalMatrix = *m;
}
void OBJ_MakeAbsoluteMatrix(OBJ_tdst_GameObject_* object, MATH_tdst_Matrix_* out) {
  *out = *object->pst_GlobalMatrix;
}

// Only the global translation changes. For an object with a father, the next hierarchy computation
// overwrites it from the local matrix unless OBJ_ComputeLocalWhenHie has run first.
void OBJ_SetAbsolutePosition(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* v) {
  object->pst_GlobalMatrix->T = *v;
}

void OBJ_SightSet(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight) {
  MATH_OrientMatrix_UsingSight(object->pst_GlobalMatrix, sight, nullptr);
}
void OBJ_SightGeneralSet(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight,
                         const MATH_tdst_Vector_* banking) {
  MATH_OrientMatrix_UsingSight(object->pst_GlobalMatrix, sight, banking);
}
void OBJ_BankingSet(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* banking) {
  MATH_OrientMatrix_UsingBanking(object->pst_GlobalMatrix, nullptr, banking);
}
void OBJ_BankingGeneralSet(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight,
                           const MATH_tdst_Vector_* banking) {
  MATH_OrientMatrix_UsingBanking(object->pst_GlobalMatrix, sight, banking);
}
// The sight is the J axis negated, and it keeps that axis's length, whereas the banking and
// horizon getters normalise theirs.
void OBJ_SightGet(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out) {
  MATH_NegVector(out, &object->pst_GlobalMatrix->J);
}
void OBJ_BankingGet(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out) {
  MATH_NormalizeAnyVector(out, &object->pst_GlobalMatrix->K);
}
void OBJ_HorizonGet(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out) {
  MATH_NormalizeAnyVector(out, &object->pst_GlobalMatrix->I);
}

// Without an initial matrix the position goes to the global one and stays absolute, as the
// conversion to the father's space applies to the initial slot alone.
void OBJ_SetInitialAbsolutePosition(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* v) {
  MATH_tdst_Matrix_* init = OBJ_pst_GetInitialMatrixSlot(object);
  (init != nullptr ? init : object->pst_GlobalMatrix)->T = *v;
  OBJ_tdst_HierarchyLink_* l = Link(object);
  if (l != nullptr && l->pst_Father != nullptr && init != nullptr)
    MulInverse(init, l->pst_Father->pst_GlobalMatrix);
}

// Does nothing without an initial slot, even when a flash matrix exists. The flash matrix keeps
// the absolute value, while the initial one is made relative to pst_FatherInit, not to the current
// father.
void OBJ_SetInitialAbsoluteMatrix(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* m) {
  MATH_tdst_Matrix_* init = OBJ_pst_GetInitialMatrixSlot(object);
  if (init == nullptr) return;
  *init = *m;
  if (MATH_tdst_Matrix_* flash = OBJ_pst_GetFlashMatrix(object)) *flash = *m;
  OBJ_tdst_HierarchyLink_* l = Link(object);
  if (l != nullptr && l->pst_FatherInit != nullptr) MulInverse(init, l->pst_FatherInit->pst_GlobalMatrix);
}

bool OBJ_b_IsChild(const OBJ_tdst_GameObject_* object) { return Father(object) != nullptr; }

MATH_tdst_Matrix_* OBJ_pst_GetLocalMatrix(OBJ_tdst_GameObject_* object) {
  OBJ_tdst_HierarchyLink_* l = Link(object);
  return l != nullptr ? &l->st_LocalMatrix : nullptr;
}

// A bone without a father is returned itself, so the result is null only for a null object.
OBJ_tdst_GameObject_* OBJ_GetFirstFatherNotBone(OBJ_tdst_GameObject_* object) {
  for (uint32_t guard = 0; guard < kMaxChain && object != nullptr; ++guard) {
    if ((object->ul_IdentityFlags & OBJ_IdFlag_Bone) == 0 || Father(object) == nullptr) return object;
    object = Father(object);
  }
  return object;
}

// Leaves `out` untouched when the object has no father, so callers check for one or fill `out`
// beforehand. Only local matrices and the topmost global are read, so outdated globals in between
// do no harm.
void OBJ_ComputeGlobalWithLocal(OBJ_tdst_GameObject_* object, MATH_tdst_Matrix_* out, bool withTop) {
  if (Father(object) == nullptr) return;
  MATH_tdst_Matrix_ acc;
  MATH_SetIdentityMatrix(&acc);
  OBJ_tdst_GameObject_* o = object;
  for (uint32_t guard = 0; guard < kMaxChain && Father(o) != nullptr; ++guard) {
    MATH_tdst_Matrix_ r;
    // Row vectors put each further ancestor on the right: for C under B under A this gives local C
    // x local B, and `withTop` then appends the global of A. Without it the result is relative to
    // A.
    MATH_MulMatrixMatrix(&r, &acc, &Link(o)->st_LocalMatrix);
    acc = r;
    o = Father(o);
  }
  if (withTop) {
    MATH_tdst_Matrix_ r;
    MATH_MulMatrixMatrix(&r, &acc, o->pst_GlobalMatrix);
    acc = r;
  }
  *out = acc;
}

// Takes the father's stored global matrix as it stands, so that one must already be up to date.
void OBJ_Fast_ComputeGlobalWhenHie(OBJ_tdst_GameObject_* object) {
  OBJ_tdst_HierarchyLink_* l = Link(object);
  if (l == nullptr || l->pst_Father == nullptr) return;
  Mul(object->pst_GlobalMatrix, &l->st_LocalMatrix, l->pst_Father->pst_GlobalMatrix);
}

void OBJ_ComputeGlobalWhenHie(OBJ_tdst_GameObject_* object) {
  OBJ_tdst_HierarchyLink_* l = Link(object);
  if (l == nullptr || l->pst_Father == nullptr) return;
  // Under a bone the father's stored global is not relied on; the whole chain is multiplied out
  // from the locals instead.
  if ((l->pst_Father->ul_IdentityFlags & OBJ_IdFlag_Bone) != 0) {
    MATH_tdst_Matrix_ g;
    OBJ_ComputeGlobalWithLocal(object, &g, true);
    *object->pst_GlobalMatrix = g;
  } else {
    OBJ_Fast_ComputeGlobalWhenHie(object);
  }
}

void OBJ_ComputeLocalWhenHie(OBJ_tdst_GameObject_* object) {
  OBJ_tdst_HierarchyLink_* l = Link(object);
  if (l == nullptr || l->pst_Father == nullptr) return;
  MATH_tdst_Matrix_ g = *l->pst_Father->pst_GlobalMatrix;
  // A father that is itself a child has its global rebuilt from the chain; a topmost father's
  // stored matrix is used directly.
  if (Father(l->pst_Father) != nullptr) OBJ_ComputeGlobalWithLocal(l->pst_Father, &g, true);
  MATH_tdst_Matrix_ inv;
  MATH_InvertMatrixForScaledAnim(&inv, &g);
  MATH_MulMatrixMatrixForScaledAnim(&l->st_LocalMatrix, object->pst_GlobalMatrix, &inv);
  MATH_tdst_Matrix_* m = &l->st_LocalMatrix;
  if ((m->lType & MATH_Ci_Scale) != 0) {
    const MATH_tdst_Vector_ s = {m->Sx, m->Sy, m->Sz};
    const MATH_tdst_Vector_ one = {1.0f, 1.0f, 1.0f};
    const MATH_tdst_Vector_ zero = {0.0f, 0.0f, 0.0f};
    // A scale within 0.001 of one is rounding left by the inversion and product, and one near zero
    // would collapse the object; both are stored as no scale. For example (1.0004, 1, 1) clears
    // the scale flag and zeroes the three factors.
    if (MATH_b_EqVectorWithEpsilon(&s, &one, 0.001f) || MATH_b_EqVectorWithEpsilon(&s, &zero, 0.001f)) {
      m->Sx = m->Sy = m->Sz = 0.0f;
      m->lType &= ~MATH_Ci_Scale;
    }
  }
  MATH_Orthonormalize(m);
}

// The search begins at the father, so a bone is not listed for being a bone itself. It stops at
// the first bone found, which gives one entry per call however many bones lie above.
void OBJ_AddToBoneHangingIfNeeded(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  if (world == nullptr || world->b_HasEngineTables == 0) return;
  OBJ_tdst_GameObject_* f = Father(object);
  for (uint32_t guard = 0; guard < kMaxChain && f != nullptr; ++guard) {
    if ((f->ul_IdentityFlags & OBJ_IdFlag_Bone) != 0) {
      CriticalSections::AutoSection cs(CriticalSections::eCS_ObjectsAndWorlds);
      TAB_PFtable_AddElemWithDataAndResize(&world->st_EOT.st_BoneHanging, object, object->ul_IdentityFlags);
      return;
    }
    f = Father(f);
  }
}

void OBJ_HierarchyMainCall(WOR_tdst_World_* world) {
  if (world == nullptr || world->b_HasEngineTables == 0) return;
  CriticalSections::AutoSection cs(CriticalSections::eCS_ObjectsAndWorlds);
  const uint32_t p = world->ul_HierarchyPass;
  TAB_tdst_PFtable_* t = &world->st_EOT.st_Hierarchy;
  if (t->base != nullptr) {
    TAB_PFtable_RemoveHoles(t);
    for (TAB_tdst_PFelem_* e = t->base; e < t->next;) {
      auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
      // Objects without the process flag are not started from here, but they are still computed
      // when they are ancestors of one that has it.
      if (TAB_b_IsAHole(o) || (o->ul_StatusAndControlFlags & OBJ_CtlFlag_Process) == 0 ||
          OBJ_b_HasBeenProcess(o, p, OBJ_Process_Hierarchy)) {
        ++e;
        continue;
      }
      // Up to the topmost ancestor not yet computed this pass; a chain that loops stops where it closes.
      OBJ_tdst_GameObject_* top = o;
      bool up = false;
      for (uint32_t guard = 0; guard < kMaxChain; ++guard) {
        OBJ_tdst_GameObject_* f = Father(top);
        if (f == nullptr || OBJ_b_HasBeenProcess(f, p, OBJ_Process_Hierarchy) || f == o) break;
        top = f;
        up = true;
      }
      // The mark is toggled, not set, so a second toggle in the same pass would undo it; the tests
      // above keep each object to one. The pass number they compare against advances at the end.
      top->uc_ProcessMarks ^= OBJ_Process_Hierarchy;
      OBJ_Fast_ComputeGlobalWhenHie(top);
      // The entry stays current until its own turn comes. For C under B under A, with none
      // computed, three rounds handle A, B and then C before the loop moves on.
      if (!up) ++e;
    }
  }
  ++world->ul_HierarchyPass;
}

void OBJ_HierarchyPostEngine(WOR_tdst_World_* world) {
  if (world == nullptr || world->b_HasEngineTables == 0) return;
  CriticalSections::AutoSection cs(CriticalSections::eCS_ObjectsAndWorlds);
  TAB_tdst_PFtable_* t = &world->st_EOT.st_BoneHanging;
  if (t->base == nullptr) return;
  for (TAB_tdst_PFelem_* e = t->base; e < t->next; ++e)
    if (!TAB_b_IsAHole(e->p)) OBJ_ComputeGlobalWhenHie(static_cast<OBJ_tdst_GameObject_*>(e->p));
}

// With both flags p_Gizmos is an array of links; with OBJ_IdFlag_Gizmos alone it is an array of
// matrices. The resolved pointers point into the target's own storage, so they must be resolved
// again whenever that storage moves.
void OBJ_Gizmo_UpdateGizmoPtr(OBJ_tdst_GameObject_* object) {
  const uint32_t both = OBJ_IdFlag_Gizmos | OBJ_IdFlag_GizmoLinks;
  if ((object->ul_IdentityFlags & both) != both || object->pst_Base == nullptr ||
      object->pst_Base->pst_AddMatrix == nullptr || object->pst_Base->pst_AddMatrix->p_Gizmos == nullptr)
    return;
  OBJ_tdst_GizmoSet_* g = object->pst_Base->pst_AddMatrix;
  auto* links = static_cast<OBJ_tdst_GizmoPtr_*>(g->p_Gizmos);
  for (int32_t i = 0; i < g->l_NbGizmos; ++i) {
    OBJ_tdst_GizmoPtr_& k = links[i];
    // Cleared first, so a link whose target is missing or unsuitable ends up null instead of
    // keeping its previous pointer.
    k.pst_Matrix = nullptr;
    if (k.pst_GO == nullptr) continue;
    // Index -1 selects the target object's global matrix rather than one of its gizmos.
    if (k.l_Gizmo == -1) {
      k.pst_Matrix = k.pst_GO->pst_GlobalMatrix;
      continue;
    }
    OBJ_tdst_GameObject_* t = k.pst_GO;
    // The target must hold matrices, not links, or the cast below would misread its array. With
    // three gizmos, indices 0 to 2 resolve and 3 stays null.
    if ((t->ul_IdentityFlags & OBJ_IdFlag_Gizmos) != 0 &&
        (t->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) == 0 && t->pst_Base != nullptr &&
        t->pst_Base->pst_AddMatrix != nullptr && k.l_Gizmo >= 0 &&
        k.l_Gizmo < t->pst_Base->pst_AddMatrix->l_NbGizmos)
      k.pst_Matrix = static_cast<MATH_tdst_Matrix_*>(t->pst_Base->pst_AddMatrix->p_Gizmos) + k.l_Gizmo;
  }
}

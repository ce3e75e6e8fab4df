// The library's placement functions.
#include "engine/script/AIfunctions_placement.h"

#include "engine/anim/ANI.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/base/MATHstruct.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/DYN.h"
#include "engine/script/AIshell.h"

namespace {

// Set on an object's dynamics when its position was set from outside.
constexpr uint32_t kDynMovedFromOutside = 0x800000u;

const AI_tdst_ShellServices_& Shell() { return AI_gst_ShellServices(); }

// The flag alone is not enough: the base and its hierarchy block must be there too. Code that
// dereferences pst_Hierarchy below relies on this test and makes no other.
bool Attached(const OBJ_tdst_GameObject_* o) {
  return (o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0 && o->pst_Base != nullptr &&
         o->pst_Base->pst_Hierarchy != nullptr;
}
bool HasFlash(const OBJ_tdst_GameObject_* o) { return (o->ul_IdentityFlags & OBJ_IdFlag_FlashMatrix) != 0; }
bool EventsRunning() { return Shell().pfn_EventTracksRunning != nullptr && Shell().pfn_EventTracksRunning() != 0; }

// Refreshes an attached object's global matrix before it is read. For an object without a father,
// or with the hook unset, the matrix stays as it stands.
void GlobalUpToDate(OBJ_tdst_GameObject_* o) {
  if (Attached(o) && Shell().pfn_ComputeGlobalWhenHie != nullptr) Shell().pfn_ComputeGlobalWhenHie(o);
}
// Unlike GlobalUpToDate, this names the matrix to fill, the object's own global one, so the result
// lands where the callers then change or read it.
void GlobalFromLocal(OBJ_tdst_GameObject_* o) {
  if (Attached(o) && Shell().pfn_ComputeGlobalWithLocal != nullptr)
    Shell().pfn_ComputeGlobalWithLocal(o, o->pst_GlobalMatrix, true);
}
// The way back: after a change to the global matrix of an attached object its local matrix must
// follow, or the next refresh from the local one would undo the change.
void LocalFromGlobal(OBJ_tdst_GameObject_* o) {
  if (Attached(o) && Shell().pfn_ComputeLocalWhenHie != nullptr) Shell().pfn_ComputeLocalWhenHie(o);
}
void UpdateFlash(OBJ_tdst_GameObject_* o) {
  if (HasFlash(o) && Shell().pfn_UpdateFlash != nullptr) Shell().pfn_UpdateFlash(o);
}
// Raises the flag in the dynamics block, if the object has one. Other flag bits are kept.
void MarkMoved(OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Dyna) != 0 && o->pst_Base != nullptr && o->pst_Base->pst_Dyna != nullptr)
    o->pst_Base->pst_Dyna->ul_DynFlags |= kDynMovedFromOutside;
}

// Runs a change of the global matrix with an attached object turning in place: its local translation
// is kept aside and written back.
template <typename F>
void InAttachedFrame(OBJ_tdst_GameObject_* o, F&& change) {
  // Tested once and remembered, so that the restoring half runs exactly when the saving half did.
  const bool attached = Attached(o);
  MATH_tdst_Vector_ kept{};
  if (attached) {
    // A copy, taken before the change, because the recomputation after it rewrites the whole local
    // matrix, translation included.
    kept = o->pst_Base->pst_Hierarchy->st_LocalMatrix.T;
    GlobalFromLocal(o);
  }
  change();
  if (attached) {
    LocalFromGlobal(o);
    // Must come after LocalFromGlobal, which would otherwise overwrite the kept translation. The
    // object thus takes the new axes but stays at the same place relative to its father.
    o->pst_Base->pst_Hierarchy->st_LocalMatrix.T = kept;
  }
}

using Rotation = void (*)(MATH_tdst_Matrix_*, float);
// Indexed by axis, 0 for X, 1 for Y and 2 for Z, in step with the angles array that Turn reads.
// The global table below must keep the same order.
constexpr Rotation kLocal[3] = {MATH_RotateMatrix_AroundLocalXAxis, MATH_RotateMatrix_AroundLocalYAxis,
                                MATH_RotateMatrix_AroundLocalZAxis};
constexpr Rotation kGlobal[3] = {MATH_RotateMatrix_AroundGlobalXAxis, MATH_RotateMatrix_AroundGlobalYAxis,
                                 MATH_RotateMatrix_AroundGlobalZAxis};

void Turn(OBJ_tdst_GameObject_* o, const Rotation* rotations, const float angles[3]) {
  // Null when the object has no flash matrix or the hook is unset. Otherwise this second matrix
  // gets the same turns as the global one, so that the two stay aligned.
  MATH_tdst_Matrix_* flash =
      HasFlash(o) && Shell().pfnp_GetFlashMatrix != nullptr ? Shell().pfnp_GetFlashMatrix(o) : nullptr;
  for (int axis = 0; axis < 3; ++axis) {
    // An axis with exactly zero angle costs nothing; the single-axis functions pass zero for the
    // other two.
    if (angles[axis] == 0.0f) continue;
    // X, then Y, then Z. Rotations do not commute, so the order is part of the result: the Y turn
    // works on a matrix already turned around X.
    rotations[axis](o->pst_GlobalMatrix, angles[axis]);
    if (flash != nullptr) rotations[axis](flash, angles[axis]);
  }
}

// While event tracks run, the angles are cut to the current event ratio: an angle of 2.0 at ratio
// 0.25 turns by 0.5 in this call. Otherwise the whole angle is applied. An attached object keeps
// its local translation.
void RotateLocal(OBJ_tdst_GameObject_* o, float x, float y, float z) {
  const float ratio = EventsRunning() ? EVE_f_GetCurrentRatio() : 1.0f;
  const float angles[3] = {x * ratio, y * ratio, z * ratio};
  InAttachedFrame(o, [&] { Turn(o, kLocal, angles); });
}

// Same event scaling as RotateLocal, but without InAttachedFrame: the local matrix is recomputed
// from the turned global one and its translation is left as computed.
void RotateGlobal(OBJ_tdst_GameObject_* o, float x, float y, float z) {
  const float ratio = EventsRunning() ? EVE_f_GetCurrentRatio() : 1.0f;
  const float angles[3] = {x * ratio, y * ratio, z * ratio};
  GlobalFromLocal(o);
  Turn(o, kGlobal, angles);
  LocalFromGlobal(o);
}

// Works in place, so the caller's vector holds the scaled amount afterwards: (4, 0, 2) at ratio
// 0.5 becomes (2, 0, 1). Outside event tracks it is untouched.
void ScaleByEvent(MATH_tdst_Vector_* v) {
  if (!EventsRunning()) return;
  const float r = EVE_f_GetCurrentRatio();
  v->x *= r;
  v->y *= r;
  v->z *= r;
}

// A bone's global matrix composed up its father chain to the animation's reference object.
MATH_tdst_Matrix_ BoneGlobal(OBJ_tdst_GameObject_* bone) {
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  OBJ_tdst_GameObject_* reference = ANI_pst_GetReference(bone);
  OBJ_tdst_GameObject_* o = bone;
  // Climbs by fathers, multiplying in each local matrix, until the reference, an unattached object
  // or the end of the chain. The limit of 256 links ends the walk even if the fathers form a loop.
  for (int depth = 0; o != nullptr && o != reference && Attached(o) && depth < 256; ++depth) {
    // The product goes to a separate matrix because m is one of the operands.
    MATH_tdst_Matrix_ product;
    MATH_MulMatrixMatrixForScaledAnim(&product, &m, &o->pst_Base->pst_Hierarchy->st_LocalMatrix);
    m = product;
    o = o->pst_Base->pst_Hierarchy->pst_Father;
  }
  // The object where the walk stopped contributes its global matrix, which places the composed
  // locals in the world. If the bone is itself the reference, the loop does not run and the result
  // is its own global matrix.
  if (o != nullptr && o->pst_GlobalMatrix != nullptr) {
    MATH_tdst_Matrix_ product;
    MATH_MulMatrixMatrixForScaledAnim(&product, &m, o->pst_GlobalMatrix);
    m = product;
  }
  return m;
}

}  // namespace

// Adds the amount, scaled by the event ratio, along the world axes to the global translation, then
// marks the dynamics.
void AI_EvalFunc_OBJMove_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* vector) {
  ScaleByEvent(vector);
  MATH_tdst_Vector_& p = object->pst_GlobalMatrix->T;
  p = {p.x + vector->x, p.y + vector->y, p.z + vector->z};
  MarkMoved(object);
}

// The vector is meant in the object's own axes: the position is expressed in them, the amount
// added there, and the sum taken back to world space.
void AI_EvalFunc_OBJMoveLocal_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* vector) {
  ScaleByEvent(vector);
  MATH_tdst_Matrix_* m = object->pst_GlobalMatrix;
  MATH_tdst_Vector_ local;
  MATH_VectorGlobalToLocal(&local, m, &m->T);
  local = {local.x + vector->x, local.y + vector->y, local.z + vector->z};
  MATH_tdst_Vector_ global;
  // The matrix is an input of this conversion, so its translation is replaced only once the result
  // is complete.
  MATH_VectorLocalToGlobal(&global, m, &local);
  m->T = global;
  MarkMoved(object);
}

void AI_EvalFunc_OBJRotateLocal_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* angles) {
  RotateLocal(object, angles->x, angles->y, angles->z);
}
// A zero angle returns before any matrix is recomputed. The vector form has no such test and still
// refreshes an attached object's matrices for (0, 0, 0).
void AI_EvalFunc_OBJRotateLocalX_C(OBJ_tdst_GameObject_* object, float angle) {
  if (angle != 0.0f) RotateLocal(object, angle, 0.0f, 0.0f);
}
void AI_EvalFunc_OBJRotateLocalY_C(OBJ_tdst_GameObject_* object, float angle) {
  if (angle != 0.0f) RotateLocal(object, 0.0f, angle, 0.0f);
}
void AI_EvalFunc_OBJRotateLocalZ_C(OBJ_tdst_GameObject_* object, float angle) {
  if (angle != 0.0f) RotateLocal(object, 0.0f, 0.0f, angle);
}
void AI_EvalFunc_OBJRotateGlobal_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* angles) {
  RotateGlobal(object, angles->x, angles->y, angles->z);
}
void AI_EvalFunc_OBJRotateGlobalX_C(OBJ_tdst_GameObject_* object, float angle) {
  if (angle != 0.0f) RotateGlobal(object, angle, 0.0f, 0.0f);
}
void AI_EvalFunc_OBJRotateGlobalY_C(OBJ_tdst_GameObject_* object, float angle) {
  if (angle != 0.0f) RotateGlobal(object, 0.0f, angle, 0.0f);
}
void AI_EvalFunc_OBJRotateGlobalZ_C(OBJ_tdst_GameObject_* object, float angle) {
  if (angle != 0.0f) RotateGlobal(object, 0.0f, 0.0f, angle);
}

void AI_EvalFunc_OBJGetPos_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out) {
  // A bone's position is composed from its father chain on each call, rather than read after a
  // refresh as for other objects.
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Bone) != 0) {
    *out = BoneGlobal(object).T;
    return;
  }
  GlobalUpToDate(object);
  *out = object->pst_GlobalMatrix->T;
}

// The shell does the whole job; with the hook unset the object stays where it is.
void AI_EvalFunc_OBJSetPos_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* position) {
  if (Shell().pfn_SetPosition != nullptr) Shell().pfn_SetPosition(object, position);
}

void AI_EvalFunc_OBJ_RejoinAndOrient_C(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* target) {
  if (target == nullptr) return;
  // The target may be attached itself, so its global matrix is refreshed before it is copied.
  GlobalUpToDate(target);
  MATH_Copy33Matrix(object->pst_GlobalMatrix, target->pst_GlobalMatrix);
  // The 3x3 copy leaves the translation out, so it is taken over separately. Both must be in place
  // before the local matrix is derived from them.
  object->pst_GlobalMatrix->T = target->pst_GlobalMatrix->T;
  LocalFromGlobal(object);
  UpdateFlash(object);
  MarkMoved(object);
}

void AI_EvalFunc_OBJ_SightGeneralSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight,
                                       const MATH_tdst_Vector_* up) {
  InAttachedFrame(object, [&] {
    if (Shell().pfn_SightGeneralSet != nullptr) Shell().pfn_SightGeneralSet(object, sight, up);
  });
  // Comes after the new axes are set, since the flash matrix is to follow them. The two setters
  // below keep the same order.
  UpdateFlash(object);
}

void AI_EvalFunc_OBJ_SightSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* sight) {
  InAttachedFrame(object, [&] {
    if (Shell().pfn_SightSet != nullptr) Shell().pfn_SightSet(object, sight);
  });
  UpdateFlash(object);
}

void AI_EvalFunc_OBJ_BankingSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* banking) {
  InAttachedFrame(object, [&] {
    if (Shell().pfn_BankingSet != nullptr) Shell().pfn_BankingSet(object, banking);
  });
  UpdateFlash(object);
}

// Turns the object to face the target, with world +Z as up. A null target changes nothing.
void AI_EvalFunc_OBJ_OrientTo_C(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* target) {
  if (target == nullptr) return;
  const bool attached = Attached(object);
  MATH_tdst_Vector_ kept{};
  // The same keeping of the local translation as in InAttachedFrame, but the refresh goes through
  // GlobalUpToDate.
  if (attached) {
    kept = object->pst_Base->pst_Hierarchy->st_LocalMatrix.T;
    GlobalUpToDate(object);
  }
  const MATH_tdst_Vector_& a = object->pst_GlobalMatrix->T;
  const MATH_tdst_Vector_& b = target->pst_GlobalMatrix->T;
  // From the object to the target, not normalised here: (1, 2, 0) towards (4, 6, 0) gives (3, 4,
  // 0). It is a copy, so the hook can rewrite the matrix without disturbing it.
  const MATH_tdst_Vector_ sight{b.x - a.x, b.y - a.y, b.z - a.z};
  const MATH_tdst_Vector_ up{0.0f, 0.0f, 1.0f};
  if (Shell().pfn_SightGeneralSet != nullptr) Shell().pfn_SightGeneralSet(object, &sight, &up);
  if (attached) {
    LocalFromGlobal(object);
    object->pst_Base->pst_Hierarchy->st_LocalMatrix.T = kept;
  }
  UpdateFlash(object);
}

void AI_EvalFunc_OBJ_SightGet_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out) {
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Bone) != 0) {
    // Sight is the negated J axis: a composed J of (0, 1, 0) reads as (0, -1, 0).
    const MATH_tdst_Matrix_ m = BoneGlobal(object);
    *out = {-m.J.x, -m.J.y, -m.J.z};
    return;
  }
  // The hook gets an object whose global matrix is current. With the hook unset, out keeps what
  // the caller put there; the two getters below behave alike.
  GlobalFromLocal(object);
  if (Shell().pfn_SightGet != nullptr) Shell().pfn_SightGet(object, out);
}

void AI_EvalFunc_OBJ_BankingGet_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out) {
  GlobalFromLocal(object);
  if (Shell().pfn_BankingGet != nullptr) Shell().pfn_BankingGet(object, out);
}

void AI_EvalFunc_OBJ_HorizonGet_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out) {
  GlobalFromLocal(object);
  if (Shell().pfn_HorizonGet != nullptr) Shell().pfn_HorizonGet(object, out);
}

// The zoom is set between the refresh and the recomputation of the local matrix, so an attached
// object carries it in both matrices.
void AI_EvalFunc_OBJ_ZoomSet_C(OBJ_tdst_GameObject_* object, float zoom) {
  GlobalUpToDate(object);
  if (Shell().pfn_ZoomSet != nullptr) Shell().pfn_ZoomSet(object, zoom);
  LocalFromGlobal(object);
}

void AI_EvalFunc_OBJ_ScaleSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* scale) {
  if (Shell().pfn_ScaleSet != nullptr) Shell().pfn_ScaleSet(object, scale);
}

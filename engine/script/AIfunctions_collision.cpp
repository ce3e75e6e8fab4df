// The library's collision, bounding-volume and dynamics functions.
#include "engine/script/AIfunctions_collision.h"

#include <cstring>

#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"
#include "engine/script/AIgao.h"
#include "engine/script/AIshell.h"

namespace {

// Gives scripts direct access to an object's volume, collision instance and dynamics, and casts
// rays through the world that the object hooks report. A volume's shape is encoded in the bits of
// its maximum z, so the volume functions go through the Is tests before they treat the extents as
// numbers. DynaOf and InstanceOf walk the object's optional parts and answer null at the first
// gap, which their callers turn into a return value or no action. The vector ray is reduced to the
// distance ray.
constexpr uint32_t kDynOn = 0x80000000u;

// Both marker values are NaN bit patterns when read as a float, and a NaN never compares equal, so
// the word has to be compared as an integer. The copy through memcpy reads the bits without
// breaking the aliasing rules.
uint32_t KindWord(const OBJ_tdst_BoundingVolume_* bv) {
  uint32_t w;
  std::memcpy(&w, &bv->st_GMax.z, sizeof w);
  return w;
}
bool IsSphere(const OBJ_tdst_BoundingVolume_* bv) { return KindWord(bv) == 0xFFFFFFFFu; }
bool IsCylinder(const OBJ_tdst_BoundingVolume_* bv) { return KindWord(bv) == 0xFFFFFFFEu; }
// A volume is a box whenever z holds neither marker, so an ordinary number there means a box.
bool IsBox(const OBJ_tdst_BoundingVolume_* bv) { return !IsSphere(bv) && !IsCylinder(bv); }

DYN_tdst_Dyna_* DynaOf(OBJ_tdst_GameObject_* o) {
  return o != nullptr && o->pst_Base != nullptr ? o->pst_Base->pst_Dyna : nullptr;
}

COL_tdst_Instance_* InstanceOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || o->pst_Extended == nullptr || o->pst_Extended->pst_Col == nullptr) return nullptr;
  return o->pst_Extended->pst_Col->pst_Instance;
}

WOR_tdst_World_* CurrentWorld() {
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  return h.pfn_GetCurrentWorld != nullptr ? h.pfn_GetCurrentWorld() : nullptr;
}

}  // namespace

void AI_EvalFunc_BVMinGet_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out) {
  const OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  if (IsBox(bv)) {
    *out = bv->st_GMinInit;
  } else {
    // Spheres and cylinders keep their radius in the maximum's x. With 2 there, this gives (-2,
    // -2, -2) and the maximum form gives (2, 2, 2).
    const float r = bv->st_GMax.x;
    *out = {-r, -r, -r};
  }
}

void AI_EvalFunc_BVMaxGet_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out) {
  const OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  if (IsBox(bv)) {
    *out = bv->st_GMaxInit;
  } else {
    const float r = bv->st_GMax.x;
    *out = {r, r, r};
  }
}

void AI_EvalFunc_BVMinSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* v) {
  OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  // Spheres and cylinders are left alone, because their fields hold a radius and a shape marker
  // instead of corners.
  if (!IsBox(bv)) return;
  bv->st_GMinInit = *v;
  bv->st_GMin = *v;
}

void AI_EvalFunc_BVMaxSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* v) {
  OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  // Without this test the write to the maximum would replace the marker in z and turn a sphere or
  // cylinder into a box.
  if (!IsBox(bv)) return;
  // The getters read the initial corners, so both copies are written to keep them in step.
  bv->st_GMaxInit = *v;
  bv->st_GMax = *v;
}

int32_t AI_EvalFunc_BVTypeGet_C(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_BV == nullptr) return 0;
  if (IsSphere(object->pst_BV)) return 2;
  if (IsCylinder(object->pst_BV)) return 3;
  return 1;
}

OBJ_tdst_GameObject_* AI_EvalFunc_COLRayBVDist_C(OBJ_tdst_GameObject_*, const MATH_tdst_Vector_* origin,
                                                 const MATH_tdst_Vector_* direction, float distance, uint32_t filter1,
                                                 uint32_t filter2, uint32_t filter3) {
  WOR_tdst_World_* world = CurrentWorld();
  if (world == nullptr) return nullptr;
  return COL_RayBV(&world->st_ActivObjects, origin, direction, distance, filter1, filter2, filter3, 1,
                   AI_gst_ShellServices().pfnb_TestFlag);
}

OBJ_tdst_GameObject_* AI_EvalFunc_COLRayBVVector_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* origin,
                                                   const MATH_tdst_Vector_* vector, uint32_t filter1,
                                                   uint32_t filter2, uint32_t filter3) {
  const float length = MATH_f_NormVector(vector);
  // A zero vector casts no ray.
  if (length == 0.0f) return nullptr;
  // The distance ray takes direction and reach separately. The vector (3, 0, 4) has length 5 and
  // becomes direction (0.6, 0, 0.8) with distance 5, so the ray ends where the vector does.
  const MATH_tdst_Vector_ direction{vector->x / length, vector->y / length, vector->z / length};
  return AI_EvalFunc_COLRayBVDist_C(object, origin, &direction, length, filter1, filter2, filter3);
}

int32_t AI_EvalFunc_COLBVPivotCollide_C(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b) {
  return COL_BV_PivotCollide(a, b, 0);
}

void AI_EvalFunc_COLSetActivationSet_C(OBJ_tdst_GameObject_* object, uint32_t set, uint32_t clear) {
  COL_tdst_Instance_* instance = InstanceOf(object);
  if (instance == nullptr) return;
  // Clearing comes before setting, so a bit in both masks ends up set. From 0x0006, clear 0x0002
  // and set 0x0001 give 0x0005. Only the low 16 bits are kept.
  instance->uw_Activation = static_cast<uint16_t>(set | (instance->uw_Activation & ~clear));
}

void AI_EvalFunc_COLStartMatrixSet_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* translation) {
  COL_tdst_Instance_* instance = InstanceOf(object);
  if (instance == nullptr || instance->pst_StartMatrix == nullptr) return;
  instance->pst_StartMatrix->T = *translation;
}

int32_t AI_EvalFunc_DYNOn_C(OBJ_tdst_GameObject_* object) {
  DYN_tdst_Dyna_* dyna = DynaOf(object);
  if (dyna == nullptr) return 0;
  dyna->ul_DynFlags |= kDynOn;
  return 1;
}

// The answer is 1 even when the object has no dynamics, whereas DYNOn answers 0 in that case.
int32_t AI_EvalFunc_DYNOff_C(OBJ_tdst_GameObject_* object) {
  if (DYN_tdst_Dyna_* dyna = DynaOf(object)) dyna->ul_DynFlags &= ~kDynOn;
  return 1;
}

uint32_t AI_EvalFunc_DYNFlagsSet_C(OBJ_tdst_GameObject_* object, uint32_t set, uint32_t clear) {
  // Null is tested apart because DynaOf would merge it with an object that lacks dynamics, and the
  // two have different answers.
  if (object == nullptr) return 0xFFFFFFFFu;
  DYN_tdst_Dyna_* dyna = DynaOf(object);
  if (dyna == nullptr) return 0;
  const uint32_t old = dyna->ul_DynFlags;
  const uint32_t now = set | (old & ~clear);
  // The old word is saved first because the change function takes both the new and the old one.
  // The inertia tensor is set after the flags have changed.
  DYN_ChangeDynFlags(dyna, now, old);
  DYN_SetInertiaTensor(object);
  return now;
}

// Solids: the torque integrated into the angular vector, its limit, the first-order turn of the object's
// global matrix about its centre of mass, straightening to the vertical, and the inertia tensor built from
// the spheres of the object's collision instance.
#include <algorithm>
#include <cmath>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COLevent.h"
#include "engine/physics/DYN_private.h"

namespace {

constexpr float kHuge = 3.402822e38f;

// The 3x3 inverse when the determinant allows one.
bool Invert33(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src) {
  const MATH_tdst_Vector_ i = src->I, j = src->J, k = src->K;
  const float det =
      i.x * (j.y * k.z - k.y * j.z) + j.x * (k.y * i.z - i.y * k.z) + k.x * (i.y * j.z - j.y * i.z);
  if (det == 0.0f || !std::isfinite(det)) return false;
  MATH_Invert33Matrix(dst, src);
  return true;
}

// Snaps a row within the allowed turn of the vertical; true when it did.
bool SnapRow(MATH_tdst_Vector_* row, float allowed) {
  // Host: the row's horizontal length is clamped to 1 so that a row of slightly more than unit length
  // does not give asin a value outside its domain.
  const float h = std::min(std::sqrt(row->x * row->x + row->y * row->y), 1.0f);
  const float a = std::fabs(std::asin(h));
  if (!(allowed > a)) return false;
  *row = {0.0f, 0.0f, row->z > 0.0f ? 1.0f : -1.0f};
  return true;
}

}  // namespace

void DYN_CalcRotationSpeed(DYN_tdst_Dyna_* dyna, float dt) {
  DYN_tdst_Solid_* s = dyna != nullptr ? dyna->pst_Solid : nullptr;
  if (s == nullptr) return;
  MATH_AddScaleVector(&s->st_w, &s->st_w, &s->st_T, dt);
  s->st_T = {0.0f, 0.0f, 0.0f};
}

void DYN_ApplyAngularFriction(DYN_tdst_Dyna_*, float) {}

void DYN_ApplyRotationSpeedLimit(DYN_tdst_Dyna_* dyna) {
  DYN_tdst_Solid_* s = dyna != nullptr ? dyna->pst_Solid : nullptr;
  if (s == nullptr) return;
  const float n = MATH_f_NormVector(&s->st_w);
  if (n > s->f_wLimit) MATH_ScaleVector(&s->st_w, &s->st_w, s->f_wLimit / n);
}

void DYN_MakeWMatrix(MATH_tdst_Matrix_* r, const MATH_tdst_Vector_* w, float dt) {
  MATH_SetIdentityMatrix(r);
  const MATH_tdst_Vector_ v = {w->x * dt, w->y * dt, w->z * dt};
  r->I = {1.0f, v.z, -v.y};
  r->J = {-v.z, 1.0f, v.x};
  r->K = {v.y, -v.x, 1.0f};
  r->lType = MATH_Ci_Rotation;
}

void DYN_GetInvInertiaTensor(MATH_tdst_Matrix_* out, const DYN_tdst_Solid_* solid, const MATH_tdst_Matrix_* m) {
  MATH_tdst_Matrix_ r{}, ri{}, tmp{};
  MATH_SetIdentityMatrix(&r);
  MATH_Copy33Matrix(&r, m);
  r.lType = m->lType & MATH_Ci_Rotation;
  MATH_SetIdentityMatrix(&tmp);
  MATH_Mul33MatrixMatrix(&tmp, &r, &solid->st_InvI, true);
  tmp.lType |= MATH_Ci_Rotation;
  MATH_SetIdentityMatrix(out);
  // A matrix whose rotation rows cannot be inverted leaves the tensor as the solid holds it.
  if (!Invert33(&ri, &r)) {
    MATH_Copy33Matrix(out, &solid->st_InvI);
  } else {
    ri.lType = r.lType;
    MATH_Mul33MatrixMatrix(out, &tmp, &ri, true);
  }
  out->lType = MATH_Ci_Rotation;
}

int32_t DYN_RotateTo(OBJ_tdst_GameObject_* object, MATH_tdst_Matrix_* m, DYN_tdst_Solid_* solid, float factor) {
  const float allowed = factor * MATH_f_NormVector(&solid->st_w) * dyn_detail::FrameDT();
  bool snapped = false;
  if (SnapRow(&m->I, allowed)) {
    MATH_MakeRotationMatrix_KeepingXAxis(m, false);
    snapped = true;
  } else if (SnapRow(&m->J, allowed)) {
    MATH_MakeRotationMatrix_KeepingYAxis(m, false);
    snapped = true;
  } else if (SnapRow(&m->K, allowed)) {
    MATH_MakeRotationMatrix_KeepingZAxis(m, false);
    snapped = true;
  }
  if (!snapped) return 0;
  if ((solid->ul_Flags & 0x2) != 0) EvtObj_FlipForZOnTop(object, m, &solid->st_CenterOfMass);
  return 1;
}

void DYN_ApplyAngularVelocity(OBJ_tdst_GameObject_* object, DYN_tdst_Dyna_* dyna, float dt) {
  DYN_tdst_Solid_* s = dyna != nullptr ? dyna->pst_Solid : nullptr;
  MATH_tdst_Matrix_* m = dyn_detail::Matrix(dyna);
  if (s == nullptr || m == nullptr) return;
  if (!(MATH_f_SqrNormVector(&s->st_w) > 0.0f)) return;

  MATH_tdst_Vector_ wl, w;
  MATH_VectorGlobalToLocal(&wl, m, &s->st_w);
  MATH_tdst_Matrix_ t{};
  DYN_GetInvInertiaTensor(&t, s, m);
  MATH_TransformVector(&w, &t, &wl);

  if ((s->ul_Flags & 0x1) != 0 && DYN_RotateTo(object, m, s, dyna->f_InvMass) == 1) {
    s->ul_Flags &= ~0x1u;
    s->st_w = {0.0f, 0.0f, 0.0f};
    dyna->st_P = {0.0f, 0.0f, 0.0f};
    if (dyna->pst_Col != nullptr) dyna->pst_Col->f_Slide = 0.0f;
    if ((s->ul_Flags & 0x2) != 0 && dyn_detail::HasGroundReport(object)) dyna->ul_DynFlags &= ~DYN_C_On;
    return;
  }

  MATH_tdst_Matrix_ r{}, n{};
  DYN_MakeWMatrix(&r, &w, dt);
  MATH_tdst_Vector_ centre;
  MATH_TransformVertex(&centre, m, &s->st_CenterOfMass);
  m->T = centre;
  MATH_MulMatrixMatrix(&n, &r, m);
  MATH_Orthonormalize(&n);
  MATH_tdst_Vector_ offset;
  MATH_TransformVector(&offset, &n, &s->st_CenterOfMass);
  MATH_SubEqualVector(&n.T, &offset);
  MATH_CopyMatrix(m, &n);
}

void DYN_SetInertiaTensor(OBJ_tdst_GameObject_* object) {
  DYN_tdst_Dyna_* dyna = dyn_detail::Dyna(object);
  if (dyna == nullptr || dyna->pst_Solid == nullptr || object->pst_Extended == nullptr) return;
  const COL_tdst_Base_* base = object->pst_Extended->pst_Col;
  const COL_tdst_Instance_* inst = base != nullptr ? base->pst_Instance : nullptr;
  if (inst == nullptr || inst->apst_Zones == nullptr) return;

  MATH_tdst_Vector_ centre = {0.0f, 0.0f, 0.0f};
  MATH_tdst_Vector_ lo = {kHuge, kHuge, kHuge}, hi = {-kHuge, -kHuge, -kHuge};
  uint32_t n = 0;
  for (uint32_t i = 0; i < inst->uc_NbZones; ++i) {
    const COL_tdst_ZDx_* z = inst->apst_Zones[i];
    if (z == nullptr || (z->uc_Flags & 0x01) == 0 || z->uc_Type != COL_C_Zone_Sphere || z->p_Shape == nullptr)
      continue;
    const auto* sphere = static_cast<const INT_tdst_Sphere_*>(z->p_Shape);
    const MATH_tdst_Vector_& c = sphere->st_Center;
    const float r = sphere->f_Radius;
    MATH_AddEqualVector(&centre, &c);
    ++n;
    lo = {std::min(lo.x, c.x - r), std::min(lo.y, c.y - r), std::min(lo.z, c.z - r)};
    hi = {std::max(hi.x, c.x + r), std::max(hi.y, c.y + r), std::max(hi.z, c.z + r)};
  }
  // Without an active sphere the box stays empty and gives no tensor: the previous one is kept.
  if (n == 0 || !dyn_detail::UsableMass(dyna)) return;
  if (n >= 2) MATH_ScaleVector(&centre, &centre, 1.0f / static_cast<float>(n));

  DYN_tdst_Solid_* s = dyna->pst_Solid;
  const MATH_tdst_Vector_ d = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
  const float k = (1.0f / dyna->f_InvMass) / 3.0f;
  MATH_tdst_Matrix_ tensor{}, inverse{};
  MATH_SetIdentityMatrix(&tensor);
  tensor.I = {(d.y * d.y + d.z * d.z) * k, 0.0f, 0.0f};
  tensor.J = {0.0f, (d.x * d.x + d.z * d.z) * k, 0.0f};
  tensor.K = {0.0f, 0.0f, (d.x * d.x + d.y * d.y) * k};
  tensor.lType = MATH_Ci_Rotation;
  s->st_CenterOfMass = centre;
  // Points in a line (or a single point) give a tensor without inverse: the previous tensor is kept.
  MATH_SetIdentityMatrix(&inverse);
  if (!Invert33(&inverse, &tensor)) return;
  inverse.lType = MATH_Ci_Rotation;
  s->st_I = tensor;
  s->st_InvI = inverse;
}

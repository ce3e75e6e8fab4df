// Path constraints: the position is put back on a segment or a parabolic arc, and the speed keeps only
// its part along the path.
#include "engine/base/MATH.h"
#include "engine/base/MATHvector.h"
#include "engine/physics/DYN_private.h"

void DYN_ApplyConstraint(DYN_tdst_Dyna_* dyna, float) {
  DYN_tdst_Constraint_* c = dyna != nullptr ? dyna->pst_Constraint : nullptr;
  if (c == nullptr || dyna->pst_X == nullptr) return;
  if (c->c_Type == 1)
    DYN_ConstraintToSegment(dyna, &c->st_A, &c->st_B);
  else if (c->c_Type == 2)
    DYN_ConstraintToParabol(dyna, &c->st_A, &c->st_B, &c->st_C, c->f_ParabolParam);
  if (c->c_Type == 0 || !dyn_detail::UsableMass(dyna)) return;
  MATH_tdst_Vector_ v;
  DYN_GetSpeedVector(dyna, &v);
  if (MATH_b_NulVectorWithEpsilon(&v, 0.0001f)) return;
  MATH_ScaleVector(&dyna->st_P, &c->st_Tangent, MATH_f_DotProduct(&v, &c->st_Tangent) / dyna->f_InvMass);
}

void DYN_ConstraintToSegment(DYN_tdst_Dyna_* dyna, const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b) {
  if (dyna == nullptr || dyna->pst_X == nullptr || dyna->pst_Constraint == nullptr) return;
  const MATH_tdst_Vector_ p = *dyna->pst_X;
  MATH_PointSegmentProjection(dyna->pst_X, &p, a, b);
  MATH_tdst_Vector_ t;
  MATH_SubVector(&t, b, a);
  // A segment of no length has no direction: the tangent is null and the speed along it nothing.
  MATH_NormalizeAnyVector(&dyna->pst_Constraint->st_Tangent, &t);
}

void DYN_ConstraintToParabol(DYN_tdst_Dyna_* dyna, const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b,
                             const MATH_tdst_Vector_* c, float parameter) {
  if (dyna == nullptr || dyna->pst_X == nullptr || dyna->pst_Constraint == nullptr) return;
  const MATH_tdst_Vector_ p = *dyna->pst_X;
  MATH_tdst_Vector_ out = p, t = {0.0f, 0.0f, 0.0f};
  MATH_PointParabolProjection3D(&out, &t, &p, a, b, c, parameter);
  // A degenerate arc gives no point: the position stays.
  if (std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z)) *dyna->pst_X = out;
  if (!(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z))) t = {0.0f, 0.0f, 0.0f};
  MATH_NormalizeAnyVector(&dyna->pst_Constraint->st_Tangent, &t);
}

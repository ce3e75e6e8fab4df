// The collision response: after the collision step and sticking, the world's reports become changes of
// momentum. One body slides along the contact and gives back a share of its normal speed; two bodies that
// take part in the two-body response exchange an impulse. Positions are left to the collision step.
#include <algorithm>
#include <utility>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN_private.h"

namespace {

constexpr MATH_tdst_Vector_ kNull = {0.0f, 0.0f, 0.0f};
// Reports that the response leaves alone, and those that the ordering leaves alone.
constexpr uint32_t kIgnored = COL_C_Report_Rejected | COL_C_Report_Sticking | COL_C_Report_NoCorrection |
                              COL_C_Report_MaterialMatch | COL_C_Report_Dropped | 0x800u;
constexpr uint32_t kIgnoredByOrder =
    COL_C_Report_Rejected | COL_C_Report_Sticking | COL_C_Report_MaterialMatch | COL_C_Report_Dropped;
// A later report that supersedes an earlier one of its kind may itself be rejected.
constexpr uint32_t kIgnoredAsLater = kIgnored & ~COL_C_Report_Rejected;

// A report with none of these three kinds matches nothing, so it is never superseded.
bool SameKind(uint32_t a, uint32_t b) {
  return ((a & b) & (COL_C_Report_Ground | COL_C_Report_Wall | COL_C_Report_Ceiling)) != 0;
}

// The two objects may stand in either order.
bool SamePair(const COL_tdst_Report_& a, const COL_tdst_Report_& b) {
  return (a.pst_A == b.pst_A && a.pst_B == b.pst_B) || (a.pst_A == b.pst_B && a.pst_B == b.pst_A);
}

// Momentum is the speed divided by the inverse mass: an inverse mass of 0.25 and a speed of 2
// store 8. A body that UsableMass refuses keeps its old momentum. The speed limit comes last
// because it has to act on the new value.
void SetMomentum(DYN_tdst_Dyna_* dyna, const MATH_tdst_Vector_& speed) {
  if (!dyn_detail::UsableMass(dyna)) return;
  MATH_ScaleVector(&dyna->st_P, &speed, 1.0f / dyna->f_InvMass);
  DYN_ApplySpeedLimit(dyna);
}

// The normal with its vertical part removed, normalised unless nothing is left.
MATH_tdst_Vector_ Flattened(const MATH_tdst_Vector_& n) {
  MATH_tdst_Vector_ f = {n.x, n.y, 0.0f};
  MATH_NormalizeEqualVector(&f);
  return f;
}

}  // namespace

// A selection sort among the reports that share pst_A: place i receives the one whose normal the
// body's speed runs into hardest, so REC_MainCall answers that contact first. A swap stays within
// one body's reports, and no speed changes while sorting.
void REC_OrderReports(WOR_tdst_World_* world) {
  uint32_t count = 0;
  COL_tdst_Report_* r = dyn_detail::Reports(world, &count);
  for (uint32_t i = 0; i < count; ++i) {
    if ((r[i].ul_Flags & kIgnoredByOrder) != 0) continue;
    const DYN_tdst_Dyna_* dyna = dyn_detail::Dyna(r[i].pst_A);
    if (dyna == nullptr) continue;
    MATH_tdst_Vector_ v;
    DYN_GetSpeedVector(dyna, &v);
    // A later report must beat the best so far by more than 0.001, so near ties keep their order.
    // With products of -1, -1.0005 and -3, the second is passed over and the third moves up.
    float best = MATH_f_DotProduct(&v, &r[i].st_Normal) - 0.001f;
    uint32_t candidate = count;
    for (uint32_t j = i + 1; j < count; ++j) {
      if ((r[j].ul_Flags & kIgnoredByOrder) != 0 || r[j].pst_A != r[i].pst_A) continue;
      const float d = MATH_f_DotProduct(&v, &r[j].st_Normal);
      if (d < best) {
        candidate = j;
        best = d - 0.001f;
      }
    }
    if (candidate != count) std::swap(r[i], r[candidate]);
  }
}

// Each response is stored before the next report is handled, which is why the order matters. The
// ordering covers the whole list whatever first is, and a negative first counts as 0.
void REC_MainCall(WOR_tdst_World_* world, int32_t first) {
  REC_OrderReports(world);
  uint32_t count = 0;
  COL_tdst_Report_* r = dyn_detail::Reports(world, &count);
  for (uint32_t i = first > 0 ? static_cast<uint32_t>(first) : 0; i < count; ++i) {
    const COL_tdst_Report_& rep = r[i];
    if ((rep.ul_Flags & kIgnored) != 0) continue;
    bool superseded = false;
    // A report gives way to any later one of the same pair and kind, so a contact reported twice
    // is answered at most once.
    for (uint32_t j = i + 1; j < count && !superseded; ++j)
      superseded = (r[j].ul_Flags & kIgnoredAsLater) == 0 && SameKind(rep.ul_Flags, r[j].ul_Flags) &&
                   SamePair(rep, r[j]);
    if (superseded) continue;
    DYN_tdst_Dyna_* a = dyn_detail::Dyna(rep.pst_A);
    if (a == nullptr) continue;
    const bool wall = (rep.ul_Flags & COL_C_Report_Wall) != 0;
    DYN_tdst_Dyna_* b = dyn_detail::Dyna(rep.pst_B);
    // The exchange of impulses needs a wall contact and the two-body flag on b. Other contacts,
    // including those where b has no dynamics, change a alone.
    if (wall && b != nullptr && (b->ul_DynFlags & DYN_C_TwoBodies) != 0) {
      b->ul_DynFlags |= DYN_C_On;
      REC_ApplyDyn(rep.pst_A, rep.pst_B, &rep.st_Normal, &rep.st_Point, 1);
      if ((a->ul_DynFlags & DYN_C_TwoBodies) != 0) a->ul_DynFlags |= DYN_C_On;
    } else {
      REC_Apply(rep.pst_A, rep.pst_B, &rep.st_Normal, wall ? 1 : 0);
    }
  }
}

void REC_Apply(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_*, const MATH_tdst_Vector_* normal, int32_t wall) {
  DYN_tdst_Dyna_* dyna = dyn_detail::Dyna(object);
  if (dyna == nullptr) return;
  // A leaning wall acts as an upright one: the normal (0.8, 0, 0.6) becomes (1, 0, 0).
  const MATH_tdst_Vector_ n = wall != 0 ? Flattened(*normal) : *normal;
  MATH_tdst_Vector_ v;
  REC_CalcImpulse(dyna, &v, &n);
  SetMomentum(dyna, v);
}

// Splits the speed into a part along the contact, scaled by slide, and a part into it, reversed
// and scaled by rebound. With speed (3, 0, -4), normal (0, 0, 1), slide 0.5 and rebound 0.25, into
// is -4 and the result is (1.5, 0, 1).
void REC_CalcImpulse(const DYN_tdst_Dyna_* dyna, MATH_tdst_Vector_* out, const MATH_tdst_Vector_* n) {
  MATH_tdst_Vector_ v;
  DYN_GetSpeedVector(dyna, &v);
  MATH_tdst_Vector_ m = *n;
  // These zeros stay for a body without collision parameters, so moving into a contact stops it
  // completely.
  float slide = 0.0f, rebound = 0.0f;
  if ((dyna->ul_DynFlags & DYN_C_ColPart) != 0 && dyna->pst_Col != nullptr) {
    // Gravity must be of unit length for its product with the normal to be a cosine; without any
    // gravity, straight down stands in.
    MATH_tdst_Vector_ g = dyna->pst_Forces != nullptr ? dyna->pst_Forces->st_Gravity : kNull;
    if (MATH_b_NulVector(&g))
      g = {0.0f, 0.0f, -1.0f};
    else
      MATH_NormalizeEqualVector(&g);
    REC_CalcNormalForImpulse(dyna, &m, n, &g, 1);
    slide = dyna->pst_Col->f_Slide;
    rebound = dyna->pst_Col->f_Rebound;
  }
  if (MATH_b_NulVectorWithEpsilon(&v, 1e-7f)) {
    *out = kNull;
    return;
  }
  const float into = MATH_f_DotProduct(&v, &m);
  // A body that is leaving the contact or moving exactly along it keeps its speed, without slide
  // or rebound.
  if (into >= 0.0f) {
    *out = v;
    return;
  }
  MATH_tdst_Vector_ t, b;
  MATH_AddScaleVector(&t, &v, &m, -into);
  MATH_ScaleEqualVector(&t, slide);
  MATH_ScaleVector(&b, &m, -into * rebound);
  // A rebound speed of 0.01 or less is dropped, which lets the body settle instead of making ever
  // smaller bounces.
  if (MATH_f_NormVector(&b) > 0.01f)
    MATH_AddVector(out, &t, &b);
  else
    *out = t;
}

// Picks the normal to respond to from d, the cosine between the contact normal and the upward
// direction. At or above the threshold the contact counts as level and gets the upward direction
// itself. The result is written before n and g are last read, so out must not share storage with
// either.
void REC_CalcNormalForImpulse(const DYN_tdst_Dyna_* dyna, MATH_tdst_Vector_* out, const MATH_tdst_Vector_* n,
                              const MATH_tdst_Vector_* g, int32_t useGroundThreshold) {
  const float d = -MATH_f_DotProduct(n, g);
  const float a = useGroundThreshold != 0 && dyna->pst_Col != nullptr ? dyna->pst_Col->f_GroundThreshold : 0.0f;
  MATH_NegVector(out, g);
  if (!(d < a)) return;
  // Below the threshold the contact keeps its own normal; in the band just under it the two blend. The
  // band is empty for a threshold of 1 or more, so its width is never 0 here.
  const float t = 0.5f * (3.0f * a - 1.0f);
  if (d < t) {
    *out = *n;
    return;
  }
  const float k = std::clamp((d - t) / (a - t), 0.0f, 1.0f);
  MATH_tdst_Vector_ up;
  MATH_NegVector(&up, g);
  MATH_ScaleVector(out, &up, k);
  MATH_AddScaleVector(out, out, n, 1.0f - k);
}

// Both speeds are filled in even when no impulse is due, so the writes below are valid in every
// case. Only bodies with the two-body flag get new momentum.
void REC_ApplyDyn(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b, const MATH_tdst_Vector_* normal,
                  const MATH_tdst_Vector_* point, int32_t) {
  DYN_tdst_Dyna_* da = dyn_detail::Dyna(a);
  DYN_tdst_Dyna_* db = dyn_detail::Dyna(b);
  MATH_tdst_Vector_ va, vb;
  REC_ApplyDynObj(&va, &vb, da, db, a != nullptr ? a->pst_GlobalMatrix : nullptr,
                  b != nullptr ? b->pst_GlobalMatrix : nullptr, normal, point, 1);
  if (da != nullptr && (da->ul_DynFlags & DYN_C_TwoBodies) != 0) SetMomentum(da, va);
  if (db != nullptr && (db->ul_DynFlags & DYN_C_TwoBodies) != 0) SetMomentum(db, vb);
}

// Finds the impulse along the normal that stops the two bodies from approaching at the contact
// point. The new speeds are returned for the caller to store, but the spin of each solid is
// changed in place.
void REC_ApplyDynObj(MATH_tdst_Vector_* speedA, MATH_tdst_Vector_* speedB, DYN_tdst_Dyna_* a, DYN_tdst_Dyna_* b,
                     const MATH_tdst_Matrix_* matrixA, const MATH_tdst_Matrix_* matrixB,
                     const MATH_tdst_Vector_* normal, const MATH_tdst_Vector_* point, int32_t flatten) {
  struct Body {
    DYN_tdst_Dyna_* dyna;
    DYN_tdst_Solid_* solid;  // null without dyna, solid or matrix
    // The body's speed, and the arm from its centre of mass to the contact point.
    MATH_tdst_Vector_ v, r;
    MATH_tdst_Matrix_ t;
  } bodies[2] = {{a, nullptr, kNull, kNull, {}}, {b, nullptr, kNull, kNull, {}}};
  const MATH_tdst_Matrix_* matrices[2] = {matrixA, matrixB};

  MATH_tdst_Vector_ n = *normal;
  if (flatten != 0) n.z = 0.0f;
  MATH_NormalizeEqualVector(&n);

  for (int i = 0; i < 2; ++i) {
    Body& body = bodies[i];
    if (body.dyna == nullptr) continue;
    DYN_GetSpeedVector(body.dyna, &body.v);
    if (body.dyna->pst_Solid != nullptr && matrices[i] != nullptr) body.solid = body.dyna->pst_Solid;
  }
  // Speed of a relative to b along the normal; negative means that they approach, since the normal
  // points towards a. The loop below adds what the spins contribute at the contact point.
  float rel = MATH_f_DotProduct(&bodies[0].v, &n) - MATH_f_DotProduct(&bodies[1].v, &n);
  for (int i = 0; i < 2; ++i) {
    Body& body = bodies[i];
    if (body.solid == nullptr) continue;
    MATH_tdst_Vector_ centre, spin;
    MATH_TransformVertex(&centre, matrices[i], &body.solid->st_CenterOfMass);
    MATH_SubVector(&body.r, point, &centre);
    if (i == 1) body.r.z = 0.0f;
    DYN_GetInvInertiaTensor(&body.t, body.solid, matrices[i]);
    MATH_CrossProduct(&spin, &body.solid->st_w, &body.r);
    rel += (i == 0 ? 1.0f : -1.0f) * MATH_f_DotProduct(&spin, &n);
  }
  *speedA = bodies[0].v;
  *speedB = bodies[1].v;
  if (rel >= 0.0f) return;

  float d = 0.0f;
  for (Body& body : bodies) {
    if (body.solid == nullptr) continue;
    MATH_tdst_Vector_ rn, trn, lever;
    MATH_CrossProduct(&rn, &body.r, &n);
    MATH_TransformVector(&trn, &body.t, &rn);
    MATH_CrossProduct(&lever, &trn, &body.r);
    // How much the relative normal speed changes per unit of impulse: the inverse mass plus the
    // share gained through rotation.
    d += body.dyna->f_InvMass + MATH_f_DotProduct(&lever, &n);
  }
  MATH_tdst_Vector_ j;
  // Two solids of inverse mass 0.5 that meet through their centres with rel = -2 give d = 1 and an
  // impulse of 2. Each speed changes by 1 and the approach ends without a rebound. The test for 0
  // avoids a division by zero.
  MATH_ScaleVector(&j, &n, d == 0.0f ? -rel : -rel / d);

  if (a != nullptr) MATH_AddScaleVector(speedA, speedA, &j, a->f_InvMass);
  if (b != nullptr) MATH_AddScaleVector(speedB, speedB, &j, -b->f_InvMass);
  MATH_tdst_Vector_ turn;
  if (bodies[0].solid != nullptr) {
    MATH_CrossProduct(&turn, &bodies[0].r, &j);
    MATH_AddEqualVector(&bodies[0].solid->st_w, &turn);
  }
  if (bodies[1].solid != nullptr) {
    MATH_CrossProduct(&turn, &bodies[1].r, &j);
    MATH_SubEqualVector(&bodies[1].solid->st_w, &turn);
  }
}

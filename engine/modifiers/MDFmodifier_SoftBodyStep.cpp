// The soft body's per-frame step: wind and gravity, inertia against the motion of the working object,
// Verlet integration and the constraint passes (planes, ellipsoids on bones, collisions with game
// objects, distance links, friction); and the tearing of a seam, which the step runs while it is active.
// Every position is in the owner's space; world inputs come in through the inverse owner matrix.
#include <cmath>

#include "engine/anim/ANI.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "engine/base/MATHvector.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFmodifier_SoftBody.h"
#include "engine/modifiers/MDFmodifier_SoftBodyColl.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/WIND.h"

namespace {

constexpr float kPi = 3.14159265f;

float FrameTime() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? t->GetDT() : 0.0f;
}

bool Fixed(const CSoftBodyVertex& v) { return (v.ul_Flags & SB_Cul_Point_Fixed) != 0; }
// Looks at the flags of v alone. Once v carries the Torn bit, its position is no longer copied
// onto its partner, even though the Paired bit stays set.
bool Mirrors(const CSoftBodyVertex& v) {
  return (v.ul_Flags & (SB_Cul_Point_Paired | SB_Cul_Point_Torn)) == SB_Cul_Point_Paired && v.pst_Partner != nullptr;
}

OBJ_tdst_HierarchyLink_* Hierarchy(OBJ_tdst_GameObject_* o) {
  return o != nullptr && o->pst_Base != nullptr ? o->pst_Base->pst_Hierarchy : nullptr;
}

OBJ_tdst_GameObject_* BoneOf(OBJ_tdst_GameObject_* reference, int32_t channel) {
  return ANI_pst_GetObjectByAICanal(reference, static_cast<uint32_t>(channel) & 0xFFu);
}

// The stored pointer is cast to the concrete wind type first, chosen by the object's flags, and
// only then converted to the base. With both flags set the static wind wins; with neither there is
// no current wind.
CCurrentWind* CurrentWind(OBJ_tdst_GameObject_* o) {
  OBJ_tdst_ExtraParts_* x = o != nullptr ? o->pst_Extended : nullptr;
  if (x == nullptr || x->pst_Wind == nullptr) return nullptr;
  if ((o->uc_MiscFlags & OBJ_MiscFlag_StaticWind) != 0) return static_cast<CCurrentStaticWind*>(x->pst_Wind);
  if ((o->uc_MiscFlags & OBJ_MiscFlag_DynamicWind) != 0) return static_cast<CCurrentDynamicWind*>(x->pst_Wind);
  return nullptr;
}

// Brings the noise sample from around zero to a weight: -1 gives 0, 0 gives 0.5 and 1 gives 1. The
// offsets slide the sampling place over time, so gusts travel across the cloth.
float Noise(const MDF_SoftBody* b, const CSoftBodyVertex& v) {
  const float at[2] = {v.f_WindU * b->f_NoiseFreqU + b->f_NoiseOffsetU, v.f_WindV * b->f_NoiseFreqV + b->f_NoiseOffsetV};
  return 0.5f * g_PerlinNoiseMaker.noise2(at) + 0.5f;
}

void CopyToPartner(CSoftBodyVertex& v) {
  if (Mirrors(v)) *v.pst_Partner->pst_Pos = *v.pst_Pos;
}

}  // namespace

// The order of the calls matters. The inverse owner matrix comes before everything that brings
// world values in, forces before the integration that uses them, and constraints after it, because
// they correct the positions it wrote.
void MDF_SoftBody::Apply(GEO_tdst_Object_*) {
  if ((ul_Flags & MDF_C_Modifier_Paused) != 0) return;
  pst_LastCollided = nullptr;
  const int32_t* running = MDF_ShellHooks().pb_EngineRunning;
  if (running == nullptr || *running == 0) return;
  OBJ_tdst_GameObject_* o = pst_GO;
  if (o == nullptr || o->pst_GlobalMatrix == nullptr || pst_Working == nullptr || pst_Working->pst_GlobalMatrix == nullptr)
    return;
  // Host: the gizmos or group members were replaced since the binding: bind again.
  if (GAO_ModifierSoftBody_BindingMoved(this)) GAO_ModifierSoftBody_UpdatePointers(this);
  // Attachment repair.
  if (pst_Reference != nullptr) {
    OBJ_tdst_HierarchyLink_* h = Hierarchy(o);
    if (h == nullptr || h->pst_Father == nullptr) {
      if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 && MDF_ShellHooks().pfnp_ChangeIdentityFlags != nullptr)
        MDF_ShellHooks().pfnp_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_IdFlag_Hierarchy, o->ul_IdentityFlags);
      // The flag tells the solver that the father link belongs to this attachment; without it the
      // solver could cut the link again. The hierarchy is read anew because it may have been null
      // before the identity flags changed.
      ul_SoftBodyFlags |= SB_Cul_Attached;
      if ((h = Hierarchy(o)) != nullptr) h->pst_Father = BoneOf(pst_Reference, l_Channel);
    }
    // A bone whose object was not found is looked up again on each step, until it resolves.
    // Channel -1 means that there is nothing to look up.
    for (uint32_t i = 0; i < ul_NbBones; ++i)
      if (dst_Bones[i].pst_Object == nullptr && dst_Bones[i].l_Channel != -1)
        dst_Bones[i].pst_Object = BoneOf(pst_Reference, dst_Bones[i].l_Channel);
  }
  // Very short and very long frames are both limited: a frame of 0 counts as 0.005 and one of 0.1
  // as 0.0333333, so a stall cannot throw the points far in a single step.
  const float dt = MATH_f_FloatLimit(FrameTime(), 0.005f, 0.0333333f);
  MATH_InvertMatrix(&st_InvOwner, o->pst_GlobalMatrix);
  // Tearing goes first, so that points it marks as fixed are already left alone by the wind, force
  // and constraint passes of the same step. It runs on the limited but unsmoothed time.
  if (ul_TearingActive != 0) {
    f_TearingDT = dt;
    f_TearingTime += dt;
    GAO_ModifierSoftBody_AnimateTearingPoint(this);
  }
  // Verlet keeps speed as a difference of positions, so a sudden change of step length would
  // disturb the motion. The step therefore glides: with smoothing 0.25, an old step of 0.016 and a
  // frame of 0.032 give 0.020.
  f_SmoothedStep = dt * f_StepSmoothing + f_SmoothedStep * (1.0f - f_StepSmoothing);
  const float h = std::fmin(f_SmoothedStep, 1.0f / 30.0f);
  GAO_ModifierSoftBody_UpdateWind(this, h);
  GAO_ModifierSoftBody_AccumulateForces(this);
  GAO_ModifierSoftBody_Solver(this, h);
  GAO_ModifierSoftBody_SatisfyConstraints(this);
  // Comes after the constraints, which would otherwise pull the blended point back. The flag is
  // tested again because the tearing above may have finished the seam and cleared it.
  if (ul_TearingActive != 0) GAO_ModifierSoftBody_BlendNextPoint(this);
  // The mark holds for one step only. If it stayed set, the solver would skip these points on the
  // next step and they would stop moving by themselves.
  for (uint32_t i = 0; i < ul_NbPoints; ++i)
    if ((dst_Points[i].ul_Flags & SB_Cul_Point_Paired) != 0) dst_Points[i].ul_Flags &= ~SB_Cul_Point_MovedByPartner;
}

// Adds to st_WindForce, which AccumulateForces later consumes and clears, so it must run before
// that. With a wind, each free point gets the scaled wind times its noise weight; without one, a
// force between st_WindScale and st_MaxForce.
void GAO_ModifierSoftBody_UpdateWind(MDF_SoftBody* b, float step) {
  MATH_tdst_Vector_ wind{0.0f, 0.0f, 0.0f};
  CWindManager* manager = CWindManager::GetInstance();
  const int32_t hasWind =
      manager != nullptr && b->pst_Working != nullptr ? manager->GetWind(b->pst_Working, CurrentWind(b->pst_Working), &wind) : 0;
  if (hasWind != 0) {
    MATH_tdst_Vector_ w;
    MATH_TransformVector(&w, &b->st_InvOwner, &wind);
    MATH_MulTwoVectors(&w, &w, &b->st_WindScale);
    for (uint32_t i = 0; i < b->ul_NbPoints; ++i) {
      CSoftBodyVertex& v = b->dst_Points[i];
      if (Fixed(v)) continue;
      MATH_AddScaleVector(&v.st_WindForce, &v.st_WindForce, &w, Noise(b, v));
    }
  } else {
    MATH_tdst_Vector_ range;
    MATH_SubVector(&range, &b->st_MaxForce, &b->st_WindScale);
    // With equal limits there is no spread for the noise to choose from: no force is added, and
    // the return also leaves the noise offsets where they are.
    if (MATH_f_SqrNormVector(&range) == 0.0f) return;
    for (uint32_t i = 0; i < b->ul_NbPoints; ++i) {
      CSoftBodyVertex& v = b->dst_Points[i];
      if (Fixed(v)) continue;
      MATH_tdst_Vector_ f;
      // With 1 and 3 as the limits on an axis and a noise weight of 0.25, the force on that axis
      // is 1 + 2 * 0.25 = 1.5.
      MATH_AddScaleVector(&f, &b->st_WindScale, &range, Noise(b, v));
      MATH_AddEqualVector(&v.st_WindForce, &f);
    }
  }
  b->f_NoiseOffsetU += b->f_NoiseSpeedU * step;
  b->f_NoiseOffsetV += b->f_NoiseSpeedV * step;
  // Keeps the offsets small enough for a float to hold fine steps: 512.5 becomes 0.5.
  if (b->f_NoiseOffsetU > 512.0f) b->f_NoiseOffsetU -= 512.0f;
  if (b->f_NoiseOffsetV > 512.0f) b->f_NoiseOffsetV -= 512.0f;
}

void GAO_ModifierSoftBody_AccumulateForces(MDF_SoftBody* b) {
  MATH_tdst_Vector_ g;
  // Gravity is a world direction and must be turned into the owner's space. st_LocalForce is added
  // after the turn because it is already given there.
  MATH_TransformVector(&g, &b->st_InvOwner, &b->st_Gravity);
  MATH_AddEqualVector(&g, &b->st_LocalForce);
  for (uint32_t i = 0; i < b->ul_NbPoints; ++i) {
    CSoftBodyVertex& v = b->dst_Points[i];
    if (Fixed(v)) continue;
    MATH_AddVector(&v.st_Force, &g, &v.st_WindForce);
    MATH_AddEqualVector(&v.st_Force, &v.st_ExtForce);
    // Both forces act for one step only; whoever wants a lasting push must add it again before the
    // next step.
    v.st_WindForce = v.st_ExtForce = {0.0f, 0.0f, 0.0f};
  }
  if (b->pst_Reference == nullptr || b->l_Channel == -1 || b->pst_Working == nullptr) return;
  const MATH_tdst_Matrix_* current = b->pst_Working->pst_GlobalMatrix;
  // After a reset the previous matrix equals the current one, so the first step sees no movement
  // and the cloth gets no jerk.
  if (b->ul_ResetPrevMatrix != 0) {
    b->st_PrevWorking = *current;
    b->ul_ResetPrevMatrix = 0;
  }
  MATH_tdst_Vector_ moved;
  MATH_SubVector(&moved, &current->T, &b->st_PrevWorking.T);
  // A move of more than one unit within a step counts as a jump, not as motion. The previous
  // matrix is replaced, so the cloth is carried along without inertia.
  if (MATH_f_SqrNormVector(&moved) > 1.0f) {
    b->st_PrevWorking = *current;
    moved = {0.0f, 0.0f, 0.0f};
  }
  // The blended matrix lies between the previous and the current placement. Sending points out
  // through it and back through the inverse owner matrix makes them trail behind the movement; the
  // closer the blend is to the current matrix, the less they trail.
  MATH_tdst_Matrix_ m;
  MATH_MatrixBlend(&m, &b->st_PrevWorking, current, b->f_FollowFactor, true);
  MATH_BlendVector(&m.T, &b->st_PrevWorking.T, &current->T, b->f_FollowFactor);
  float r = b->f_MaxDisplacement;
  if (b->f_MaxSpeed > 0.0f) {
    float frame = FrameTime();
    // Stands in for a zero frame time, which would otherwise be divided by in the speed below.
    if (frame == 0.0f) frame = 1.0f / 30.0f;
    const float speed = MATH_f_FloatLimit(MATH_f_NormVector(&moved) / frame, 0.0f, b->f_MaxSpeed);
    // The allowed displacement goes in a straight line from its value at rest to its value at full
    // speed: with 0.1 and 0.5 as the ends and a maximum speed of 4, a speed of 2 gives 0.1 + 2 *
    // 0.4 / 4 = 0.3.
    const float target =
        b->f_MaxDisplacement + speed * (b->f_DisplacementAtMaxSpeed - b->f_MaxDisplacement) / b->f_MaxSpeed;
    b->f_SmoothedDisplacement =
        target * b->f_DisplacementSmoothing + b->f_SmoothedDisplacement * (1.0f - b->f_DisplacementSmoothing);
    r = b->f_SmoothedDisplacement;
  }
  const float r2 = r * r;
  for (uint32_t i = 0; i < b->ul_NbPoints; ++i) {
    CSoftBodyVertex& v = b->dst_Points[i];
    if (Fixed(v)) continue;
    MATH_tdst_Vector_ w;
    // The current and the old position pass through the same matrices, so the speed stored in
    // their difference is carried along instead of gaining the shift as extra speed.
    MATH_TransformVertex(&w, &m, v.pst_Pos);
    MATH_TransformVertex(v.pst_Pos, &b->st_InvOwner, &w);
    MATH_TransformVertex(&w, &m, &v.st_OldPos);
    MATH_TransformVertex(&v.st_OldPos, &b->st_InvOwner, &w);
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, v.pst_Pos, &v.st_OldPos);
    const float s = MATH_f_SqrNormVector(&d);
    // Slows a point that is too fast by pulling its old position closer, without moving the point
    // itself. The remaining length is r2 divided by the old length: with r = 1, a displacement of
    // 2 gives a factor of 0.75 and leaves 0.5. Since s exceeds r2 here, it is never zero.
    if (s > r2) MATH_AddScaleVector(&v.st_OldPos, &v.st_OldPos, &d, (s - r2) / s);
  }
  b->st_PrevWorking = *current;
}

void GAO_ModifierSoftBody_Solver(MDF_SoftBody* b, float step) {
  OBJ_tdst_GameObject_* w = b->pst_Working;
  MATH_tdst_Matrix_ hm;
  bool follow = false;
  OBJ_tdst_HierarchyLink_* link = Hierarchy(w);
  // A working object hung through the ordinary hierarchy is cut from its father every step; its fixed
  // points follow the place the father would give it. Without an initial father nothing follows.
  if ((b->ul_SoftBodyFlags & SB_Cul_Attached) == 0 && w != nullptr && (w->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0 &&
      link != nullptr && link->pst_FatherInit != nullptr && link->pst_FatherInit->pst_GlobalMatrix != nullptr) {
    MATH_tdst_Matrix_ local = link->st_LocalMatrix, father = *link->pst_FatherInit->pst_GlobalMatrix, inv = b->st_InvOwner,
                      placed;
    // Local matrix, then father, then inverse owner: the result places the fixed points directly
    // in the owner's space.
    MATH_MulMatrixMatrix(&placed, &local, &father);
    MATH_MulMatrixMatrix(&hm, &placed, &inv);
    MATH_Orthonormalize(&hm);
    link->pst_Father = nullptr;
    follow = true;
  }
  const bool restart = (b->ul_SoftBodyFlags & SB_Cul_RestartVelocities) != 0;
  const float h2 = step * step;
  for (uint32_t i = 0; i < b->ul_NbPoints; ++i) {
    CSoftBodyVertex& v = b->dst_Points[i];
    if (Fixed(v)) {
      if (follow) {
        if (restart) v.st_OldPos = *v.pst_Pos;
        // For a fixed point st_OldPos holds the unmoved source place, not last step's position.
        // Each step starts from it again, so the transform does not pile up; only a restart takes
        // a new source from the current position.
        MATH_TransformVertex(v.pst_Pos, &hm, &v.st_OldPos);
      }
      continue;
    }
    // Its partner came earlier in the array and already wrote this point's new position;
    // integrating again would move the pair twice.
    if ((v.ul_Flags & SB_Cul_Point_MovedByPartner) != 0) continue;
    // Equal old and current positions mean zero speed, so after a restart only the force moves the
    // point.
    if (restart) v.st_OldPos = *v.pst_Pos;
    const MATH_tdst_Vector_ p = *v.pst_Pos;
    // Verlet step, with the force used as an acceleration. For p = 1.0, an old value of 0.9, force
    // -10 and a step of 0.02, the result is 2.0 - 0.9 - 0.004 = 1.096.
    MATH_tdst_Vector_ n = {2.0f * p.x - v.st_OldPos.x + v.st_Force.x * h2, 2.0f * p.y - v.st_OldPos.y + v.st_Force.y * h2,
                           2.0f * p.z - v.st_OldPos.z + v.st_Force.z * h2};
    v.st_OldPos = p;
    *v.pst_Pos = n;
    if (Mirrors(v)) {
      v.pst_Partner->st_OldPos = v.st_OldPos;
      *v.pst_Partner->pst_Pos = n;
      v.pst_Partner->ul_Flags |= SB_Cul_Point_MovedByPartner;
    }
  }
  // Cleared only after the loop, since every point has to see the restart in the same step.
  b->ul_SoftBodyFlags &= ~SB_Cul_RestartVelocities;
}

// Links come last in each round and may drag points back into a shape, so the collision passes run
// once more at the end. Staying outside the shapes thus takes priority over exact link lengths.
void GAO_ModifierSoftBody_SatisfyConstraints(MDF_SoftBody* b) {
  const bool objects = (b->ul_SoftBodyFlags & SB_Cul_NoObjectCollisions) == 0;
  for (uint32_t k = 0; k < b->ul_OuterIterations; ++k) {
    GAO_ModifierSoftBody_CollisionPlanes(b);
    if (objects) GAO_ModifierSoftBody_Collision(b);
    GAO_ModifierSoftBody_CollisionDress(b);
    GAO_ModifierSoftBody_Normalize(b);
  }
  if (objects) GAO_ModifierSoftBody_Collision(b);
  GAO_ModifierSoftBody_CollisionPlanes(b);
  GAO_ModifierSoftBody_CollisionDress(b);
}

void GAO_ModifierSoftBody_CollisionPlanes(MDF_SoftBody* b) {
  for (uint32_t p = 0; p < b->ul_NbPlanes; ++p) {
    const CSoftBodyPlaneConstraint& c = b->dst_Planes[p];
    for (uint32_t i = 0; i < b->ul_NbPoints; ++i) {
      CSoftBodyVertex& v = b->dst_Points[i];
      if (Fixed(v)) continue;
      // The allowed side is where the dot product is at least f_D. The push is exact only for a
      // unit normal: with normal (0, 0, 1), f_D 0 and z = -0.2, d is -0.2 and z becomes 0.
      const float d = MATH_f_DotProduct(&c.st_Normal, v.pst_Pos) - c.f_D;
      if (d < 0.0f) {
        MATH_AddScaleVector(v.pst_Pos, v.pst_Pos, &c.st_Normal, -d);
        GAO_ModifierSoftBody_Friction(b, &v, &c.st_Normal);
      }
    }
  }
}

// Call it after the point was pushed out, as it measures this step's displacement up to the
// corrected position. It never moves the point, only the old position, which changes the speed of
// the next step.
void GAO_ModifierSoftBody_Friction(MDF_SoftBody* b, CSoftBodyVertex* v, const MATH_tdst_Vector_* normal) {
  MATH_tdst_Vector_ d, t;
  MATH_SubVector(&d, v->pst_Pos, &v->st_OldPos);
  MATH_AddScaleVector(&t, &d, normal, -MATH_f_DotProduct(&d, normal));
  // The threshold is a squared length: sliding by more than 0.01 units in the step selects the
  // dynamic value, anything less the static one.
  const float f = MATH_f_SqrNormVector(&t) > 0.0001f ? b->f_DynamicFriction : b->f_StaticFriction;
  const MATH_tdst_Vector_ old = v->st_OldPos;
  MATH_BlendVector(&v->st_OldPos, v->pst_Pos, &old, f);
}

void GAO_ModifierSoftBody_CollisionDress(MDF_SoftBody* b) {
  if (b->pst_Working == nullptr || b->pst_Working->pst_GlobalMatrix == nullptr) return;
  for (uint32_t k = 0; k < b->ul_NbBones; ++k) {
    OBJ_tdst_GameObject_* bone = b->dst_Bones[k].pst_Object;
    if (bone == nullptr || (bone->ul_IdentityFlags & OBJ_IdFlag_Extended) == 0 || bone->pst_GlobalMatrix == nullptr) continue;
    auto* shape = static_cast<MDF_SoftBodyColl*>(MDF_pst_GetByType(bone, MDF_Cul_Type_SoftBodyColl, 1, 0));
    if (shape == nullptr) continue;
    const MATH_tdst_Vector_ radius = shape->st_Radius, offset = shape->st_Offset;
    // A flat ellipsoid has no inside.
    if (radius.x == 0.0f || radius.y == 0.0f || radius.z == 0.0f) continue;
    MATH_tdst_Matrix_ bm = *bone->pst_GlobalMatrix, inv;
    // The scale is removed from a copy, so the radii are not stretched by the bone's scale and the
    // bone itself stays unchanged.
    bm.Sx = bm.Sy = bm.Sz = 0.0f;
    bm.lType &= ~MATH_Ci_Scale;
    MATH_InvertMatrix(&inv, &bm);
    for (uint32_t i = 0; i < b->ul_NbPoints; ++i) {
      CSoftBodyVertex& v = b->dst_Points[i];
      if (Fixed(v)) continue;
      MATH_tdst_Vector_ w, q;
      MATH_TransformVertex(&w, b->pst_Working->pst_GlobalMatrix, v.pst_Pos);
      MATH_TransformVertex(&q, &inv, &w);
      // Dividing by the radii turns the ellipsoid into a unit sphere, where one squared length
      // decides between inside and outside.
      q = {(q.x - offset.x) / radius.x, (q.y - offset.y) / radius.y, (q.z - offset.z) / radius.z};
      const float s = MATH_f_SqrNormVector(&q);
      // A point exactly at the centre has no direction to leave by and is skipped. Written as a
      // negation, the test also skips a value that is not a number.
      if (!(s > 0.0f && s < 1.0f)) continue;
      // Pushes the point to the surface along its ray from the centre: with radius 2 and a point 1
      // away, q is 0.5, is scaled to 1 and comes back as 2.
      MATH_ScaleEqualVector(&q, 1.0f / std::sqrt(s));
      const MATH_tdst_Vector_ out = {q.x * radius.x + offset.x, q.y * radius.y + offset.y, q.z * radius.z + offset.z};
      MATH_TransformVertex(&w, &bm, &out);
      MATH_TransformVertex(v.pst_Pos, &b->st_InvOwner, &w);
      MATH_tdst_Vector_ n;
      MATH_TransformVector(&w, &bm, &q);
      MATH_TransformVector(&n, &b->st_InvOwner, &w);
      GAO_ModifierSoftBody_Friction(b, &v, &n);
    }
  }
}

// Each link works on positions that earlier links have just corrected, so one pass leaves small
// errors and repeated passes spread them out. The order of the links influences the result.
void GAO_ModifierSoftBody_Normalize(MDF_SoftBody* b) {
  for (uint32_t k = 0; k < b->ul_LinkIterations; ++k) {
    for (uint32_t i = 0; i < b->ul_NbLinks; ++i) {
      const CSoftBodyLink& l = b->dst_Links[i];
      CSoftBodyVertex& p = b->dst_Points[l.ul_First];
      CSoftBodyVertex& q = b->dst_Points[l.ul_Second];
      // Host: a point that drives no matrix takes no part in the links.
      if (((p.ul_Flags | q.ul_Flags) & SB_Cul_Point_Unbound) != 0) continue;
      MATH_tdst_Vector_ d;
      MATH_SubVector(&d, q.pst_Pos, p.pst_Pos);
      const float len = MATH_f_NormVector(&d);
      if (len == 0.0f) continue;
      const bool pf = Fixed(p), qf = Fixed(q);
      if (pf && qf) continue;
      if (!pf && !qf) {
        // Each free end takes half the error. For a length of 1.2 and a rest length of 1.0, c is
        // 0.0833 and each end moves 0.1. A link that is too short gives a negative c and pushes
        // the ends apart.
        const float c = 0.5f * (len - l.f_RestLength) / len;
        MATH_AddScaleVector(p.pst_Pos, p.pst_Pos, &d, c);
        MATH_AddScaleVector(q.pst_Pos, q.pst_Pos, &d, -c);
      } else {
        // The fixed end cannot give way, so the free one takes the whole error.
        const float c = (len - l.f_RestLength) / len;
        if (!pf)
          MATH_AddScaleVector(p.pst_Pos, p.pst_Pos, &d, c);
        else
          MATH_AddScaleVector(q.pst_Pos, q.pst_Pos, &d, -c);
      }
      // Copied at once, so that later links on the other side of the seam already start from the
      // corrected place.
      CopyToPartner(p);
      CopyToPartner(q);
    }
  }
}

// ---- Tearing ----

void GAO_ModifierSoftBody_AnimateTearingPoint(MDF_SoftBody* b) {
  // Speed feeds length, and length feeds both the angle and the choice of torn points, so the
  // order must stay. Swing mode 1 falls straight down and needs no angle.
  GAO_ModifierSoftBody_UpdateTearingSpeed(b);
  GAO_ModifierSoftBody_UpdateTearingLength(b);
  if (b->ul_SwingMode != 1) GAO_ModifierSoftBody_UpdateAngle(b);
  GAO_ModifierSoftBody_UpdateAbovePoints(b);
  GAO_ModifierSoftBody_MoveOnPendulum(b, &b->st_PendulumPoint, b->f_PendulumLength);
}

void GAO_ModifierSoftBody_UpdateTearingSpeed(MDF_SoftBody* b) { b->f_CurrentSpeed += b->f_Acceleration * b->f_TearingDT; }

void GAO_ModifierSoftBody_UpdateTearingLength(MDF_SoftBody* b) {
  // The speed factor is the one UpdateAngle left on an earlier step, because the angle is worked
  // out after the length.
  const float ds = b->f_SpeedFactor * b->f_CurrentSpeed * b->f_TearingDT;
  b->f_TornLength += ds;
  b->f_PendulumLength += ds;
}

// The swing depends on the torn share r of the seam, not on time. The angle climbs from 0 to a1 at
// r = 0.2, returns through 0 at r = 0.55 and reaches -a2 at r = 0.7.
void GAO_ModifierSoftBody_UpdateAngle(MDF_SoftBody* b) {
  if (b->f_TearingLength == 0.0f) return;
  const float r = b->f_TornLength / b->f_TearingLength;
  const float a1 = b->f_AmplitudeA1, a2 = b->f_AmplitudeA2;
  if (r < 0.2f) {
    // The tear slows near the first peak: the factor falls from 1 at r = 0.12 to 0.6 at r = 0.2,
    // then climbs back to 1 by r = 0.3.
    if (r > 0.12f) b->f_SpeedFactor = 1.0f - 0.4f * ((r / 0.2f - 0.6f) / (1.0f - 0.6f));
    b->f_SwingAngle = a1 * std::sin(kPi / 2.0f * r / 0.2f);
  } else if (r < 0.7f) {
    const float u = (r - 0.2f) / 0.5f;
    if (u < 0.2f) b->f_SpeedFactor = 1.0f - 0.4f * (1.0f - u / 0.2f);
    const float amplitude = a1 + std::fmin(u / 0.7f, 1.0f) * (a2 - a1);
    const float phase = u < 0.7f ? kPi / 2.0f + kPi / 2.0f * u / 0.7f : kPi + kPi / 2.0f * (u - 0.7f) / 0.3f;
    b->f_SwingAngle = amplitude * std::sin(phase);
  } else if (r < 1.0f) {
    const float w = (r - 0.7f) * 3.3333333f;
    const float phase = kPi * w + 4.712389f;
    // The sign of the previous angle selects the branch. Coming in at -a2 with a positive a2, the
    // angle is -a2 / 2 halfway, where the sine is 0, and ends at 0.
    b->f_SwingAngle = b->f_SwingAngle > 0.0f ? a2 / 2.0f + a2 * std::sin(phase) / 2.0f : a2 * std::sin(phase) / 2.0f - a2 / 2.0f;
  } else {
    b->f_SwingAngle = 0.0f;
  }
}

void GAO_ModifierSoftBody_UpdateAbovePoints(MDF_SoftBody* b) {
  b->vpst_Torn.clear();
  CSoftBodyVertex* top = b->pst_TearingPoint;
  if (top == nullptr) return;
  // Walks from the last pair down to the first, and the code expects lower indices to lie farther
  // below the tearing point: pair k - 1 is taken as the next to tear.
  for (size_t k = b->vpst_Pairs.size(); k-- > 0;) {
    CSoftBodyVertex* v = b->vpst_Pairs[k];
    if (!(top->f_RestHeight - v->f_RestHeight < b->f_PendulumLength)) continue;
    b->vpst_Torn.push_back(v);
    // Fixed keeps the solver and the forces off the point while the pendulum places it; Torn stops
    // it from being copied onto its partner.
    v->ul_Flags |= SB_Cul_Point_Fixed | SB_Cul_Point_Torn;
    if (k == 0) {
      b->pst_NextTorn = nullptr;
      // Reaching the first pair means the whole seam is open. The return skips the pendulum move,
      // since the points have just been released.
      GAO_ModifierSoftBody_Detach(b);
      return;
    }
    b->pst_NextTorn = b->vpst_Pairs[k - 1];
  }
  for (CSoftBodyVertex* v : b->vpst_Torn) GAO_ModifierSoftBody_MoveOnPendulum(b, v->pst_Pos, top->f_RestHeight - v->f_RestHeight);
}

// Leaves y as it was. With length 2 and an angle of 30 degrees, the point hangs 1.732 below the
// top's rest height and 1 to the side; mode 2 swings to the opposite side.
void GAO_ModifierSoftBody_MoveOnPendulum(MDF_SoftBody* b, MATH_tdst_Vector_* out, float length) {
  const CSoftBodyVertex* top = b->pst_TearingPoint;
  if (top == nullptr) return;
  const float x = top->pst_Pos->x, h = top->f_RestHeight;
  if (b->ul_SwingMode == 1) {
    out->x = x;
    out->z = h - length;
  } else if (b->ul_SwingMode == 2) {
    out->x = x - length * std::sin(b->f_SwingAngle);
    out->z = h - length * std::cos(b->f_SwingAngle);
  } else {
    out->x = x + length * std::sin(b->f_SwingAngle);
    out->z = h - length * std::cos(b->f_SwingAngle);
  }
}

void GAO_ModifierSoftBody_BlendNextPoint(MDF_SoftBody* b) {
  CSoftBodyVertex* n = b->pst_NextTorn;
  if (n == nullptr || b->vpst_Torn.empty() || b->pst_TearingPoint == nullptr) return;
  const CSoftBodyVertex* last = b->vpst_Torn.back();
  const float span = last->f_RestHeight - n->f_RestHeight;
  // Two pairs at the same height leave no way to cover: nothing is blended.
  if (span == 0.0f) return;
  // The share of the gap to the next pair that the tip has covered. With the top at 10, the last
  // torn point at 8, the next at 7 and a length of 2.25, it is (2.25 - 10 + 8) / 1 = 0.25.
  const float f = (b->f_PendulumLength - b->pst_TearingPoint->f_RestHeight + last->f_RestHeight) / span;
  MATH_tdst_Vector_ d;
  MATH_SubVector(&d, &b->st_PendulumPoint, n->pst_Pos);
  MATH_AddScaleVector(n->pst_Pos, n->pst_Pos, &d, f);
  if (n->pst_Partner != nullptr) *n->pst_Partner->pst_Pos = *n->pst_Pos;
}

// Needs a tearing point, which the caller has checked. The tearing point and its partner stay
// fixed and hold the cloth; the other torn points lose the Fixed bit and are simulated again,
// while Torn keeps them from being copied to their partners.
void GAO_ModifierSoftBody_Detach(MDF_SoftBody* b) {
  b->ul_TearingActive = 0;
  for (size_t k = b->vpst_Torn.size(); k-- > 0;) {
    CSoftBodyVertex* v = b->vpst_Torn[k];
    if (v == b->pst_TearingPoint || v == b->pst_TearingPoint->pst_Partner) {
      v->ul_Flags = SB_Cul_Point_Fixed;
      if (v->pst_Partner != nullptr) v->pst_Partner->ul_Flags = SB_Cul_Point_Fixed;
    } else {
      v->ul_Flags = SB_Cul_Point_Paired | SB_Cul_Point_Torn;
    }
  }
}

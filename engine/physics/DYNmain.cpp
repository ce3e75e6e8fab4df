// Dynamics integration, once per frame and world before the collision step: forces and exact-exponential
// friction change the momentum, the speed limits clamp it, the mean speed moves the position (along a
// constraint or up to a target), the object may turn to face its direction of travel and a solid rotates.
// Fathers are integrated before their children.
#include <cmath>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN_private.h"

namespace {

constexpr MATH_tdst_Vector_ kNull = {0.0f, 0.0f, 0.0f};
constexpr uint32_t kIgnoreAll = DYN_C_IgnoreGravity | DYN_C_IgnoreForce1 | DYN_C_IgnoreForce2;

// The dyna's process mark against the pass counter's parity: with an odd counter a mark is set when its
// bit is clear, so the marks need no clearing between passes.
bool Marked(const OBJ_tdst_GameObject_* o, uint32_t parity) {
  const bool bit = (o->uc_ProcessMarks & OBJ_Process_Dyna) != 0;
  return (parity & 1) != 0 ? !bit : bit;
}
// Writes the bit the way Marked reads it for the same parity. With counter 4 the bit is set; at
// counter 5 that set bit reads as unmarked again.
void Mark(OBJ_tdst_GameObject_* o, uint32_t parity) {
  if ((parity & 1) != 0)
    o->uc_ProcessMarks = static_cast<uint8_t>(o->uc_ProcessMarks & ~OBJ_Process_Dyna);
  else
    o->uc_ProcessMarks = static_cast<uint8_t>(o->uc_ProcessMarks | OBJ_Process_Dyna);
}

// On the first frame, or below a father whose capability flags carry 0x2000, the collision start matrix
// follows the object's global matrix.
void ResyncStartMatrix(OBJ_tdst_GameObject_* o, bool firstFrame) {
  const OBJ_tdst_GameObject_* father = dyn_detail::Father(o);
  const bool fatherAsks = father != nullptr && (father->ul_IdentityFlags & OBJ_IdFlag_Extended) != 0 &&
                          father->pst_Extended != nullptr && (father->pst_Extended->uw_FlagsA & 0x2000) != 0;
  const bool due =
      (firstFrame && (o->ul_IdentityFlags & (OBJ_IdFlag_ColInstance1 | OBJ_IdFlag_ColInstance2)) != 0) || fatherAsks;
  if (!due || o->pst_Extended == nullptr || o->pst_Extended->pst_Col == nullptr) return;
  COL_tdst_Instance_* inst = o->pst_Extended->pst_Col->pst_Instance;
  // Nothing is copied when both pointers name the same matrix, since the start matrix then already
  // follows.
  if (inst == nullptr || inst->pst_StartMatrix == nullptr || o->pst_GlobalMatrix == nullptr ||
      inst->pst_StartMatrix == o->pst_GlobalMatrix)
    return;
  *inst->pst_StartMatrix = *o->pst_GlobalMatrix;
}

void Gravity(const DYN_tdst_Dyna_* dyna, MATH_tdst_Vector_* g) {
  *g = dyna->pst_Forces != nullptr ? dyna->pst_Forces->st_Gravity : kNull;
}

// The exact momentum after dt under a constant force f and a friction of rate e (friction over mass).
float Exponential(float p, float f, float e, float dt) {
  // The balance is the momentum at which friction cancels the force, and the gap to it shrinks by
  // exp(-dt * e). With p 0, f 10, e 2 and dt 0.5 it is 5, and the result is 5 - 5 * 0.368 = 3.16.
  // The rate must not be 0, so callers take the plain step for negligible friction.
  const float balance = f / e;
  return balance - (balance - p) * std::exp(-dt * e);
}

void OrientAlongSpeed(OBJ_tdst_GameObject_* object, DYN_tdst_Dyna_* dyna, uint32_t flags, float dt) {
  const DYN_tdst_ShellHooks_& hooks = dyn_detail::Hooks();
  MATH_tdst_Vector_ sight = dyna->st_P;
  // Neither bit set means turning at once to the direction of travel; both set together select the
  // Hi rate below.
  const uint32_t inertia = flags & (DYN_C_OrientLowInertia | DYN_C_OrientMediumInertia);
  if (inertia != 0) {
    MATH_tdst_Vector_ d = dyna->st_P, c;
    MATH_NormalizeEqualVector(&d);
    // The travel direction is the fallback: without a sight hook the difference is zero and the
    // object faces its travel directly.
    c = d;
    if (hooks.pfn_SightGet != nullptr) hooks.pfn_SightGet(object, &c);
    const float rate = inertia == DYN_C_OrientLowInertia      ? DYN_gf_AutoOrientLowInertiaValue
                       : inertia == DYN_C_OrientMediumInertia ? DYN_gf_AutoOrientMediumInertiaValue
                                                              : DYN_gf_AutoOrientHiInertiaValue;
    MATH_tdst_Vector_ diff;
    MATH_SubVector(&diff, &c, &d);
    // Starts from the travel direction and adds back what remains of the old difference. At a rate
    // of -10 and a step of 0.02, exp(-0.2) keeps about 82% of it, so the turn does not depend on
    // the frame rate.
    MATH_AddScaleVector(&sight, &d, &diff, std::exp(rate * dt));
  }
  // Host: a null sight (or, below, a null up without gravity) has no direction to turn to; the matrix is
  // left as it is rather than built from a zero-length axis.
  if (MATH_b_NulVector(&sight)) return;
  if ((flags & DYN_C_Bank) == 0) {
    if (hooks.pfn_SightSet != nullptr) hooks.pfn_SightSet(object, &sight);
    return;
  }
  MATH_tdst_Vector_ up, cross;
  // Up is taken as the opposite of gravity, so banking needs a forces part whose gravity is not
  // null.
  Gravity(dyna, &up);
  MATH_NormalizeEqualVector(&up);
  MATH_NegEqualVector(&up);
  if (MATH_b_NulVector(&up)) return;
  MATH_CrossProduct(&cross, &up, &sight);
  // A sight along the vertical gives no banking direction: the matrix keeps its own.
  if (hooks.pfn_BankingGeneralSet != nullptr)
    hooks.pfn_BankingGeneralSet(object, MATH_b_NulVectorWithEpsilon(&cross, 1e-7f) ? nullptr : &sight, &up);
}

}  // namespace

// Walks the world's dyna table and integrates each unfrozen object at most once per pass. Marks in
// the objects, read against the pass counter, let an ancestor be handled early without running
// again at its own entry.
void DYN_MainCall(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  const float dt = dyn_detail::FrameDT();
  const int32_t* first = dyn_detail::Hooks().pb_FirstFrame;
  const bool firstFrame = first != nullptr && *first != 0;
  const uint32_t parity = world->ul_DynPass;
  TAB_tdst_PFtable_* table = &world->st_EOT.st_Dyna;
  for (TAB_tdst_PFelem_* e = table->base; e != nullptr && e < table->next;) {
    if (TAB_b_IsAHole(e->p)) {
      ++e;
      continue;
    }
    auto* object = static_cast<OBJ_tdst_GameObject_*>(e->p);
    if ((object->ul_StatusAndControlFlags & OBJ_CtlFlag_Process) == 0) {
      ++e;
      continue;
    }
    // DYN_OneCall may alter the shared step for a real-time object, so each entry starts again
    // from the step read at the top.
    dyn_detail::SetFrameDT(dt);
    // This comes before the mark test, so an object already integrated as someone's ancestor is
    // still synchronised at its own entry.
    ResyncStartMatrix(object, firstFrame);
    if (Marked(object, parity)) {
      ++e;
      continue;
    }
    // Climbs to the highest ancestor reachable through unmarked fathers. For a child C under F
    // under G, all unmarked, three visits to C's entry handle G, then F, then C.
    OBJ_tdst_GameObject_* todo = object;
    for (OBJ_tdst_GameObject_* f = dyn_detail::Father(todo); f != nullptr && !Marked(f, parity);
         f = dyn_detail::Father(todo))
      todo = f;
    // Marking comes before the dyna is looked at, so an ancestor without one, or a frozen one, is
    // also passed over next time. Without that, the loop would stay on the same entry for ever.
    Mark(todo, parity);
    const DYN_tdst_Dyna_* dyna = dyn_detail::Dyna(todo);
    if (dyna != nullptr && (dyna->ul_DynFlags & DYN_C_Frozen) == 0) DYN_OneCall(todo);
    // After an ancestor the same entry is visited again.
    if (todo == object) ++e;
  }
  // Flipping the parity turns this pass's marks into unmarked ones, so it must wait until the
  // table has been walked.
  ++world->ul_DynPass;
}

void DYN_OneCall(OBJ_tdst_GameObject_* object) {
  DYN_tdst_Dyna_* dyna = dyn_detail::Dyna(object);
  if (dyna == nullptr) return;
  // The flags are copied once and steer the whole step; only the end-speed and target tests read
  // the dyna's live word.
  const uint32_t f = dyna->ul_DynFlags;
  if ((f & DYN_C_On) == 0) return;
  // Host: a mass of 0 or an infinite one gives no usable speed; the object is left as it is.
  if (!dyn_detail::UsableMass(dyna)) return;

  bool realTime = false;
  if ((f & DYN_C_RealTime) != 0) {
    const float scale = dyn_detail::TimeScale();
    // Host: a time scale of 0 cannot be undone; the object then runs on the scaled step.
    if (scale != 0.0f && std::isfinite(scale)) {
      // Dividing undoes the time scale: a step of 0.01 at scale 0.5 becomes 0.02. The shared step
      // is changed in place, so a return added below this point would skip the multiplication that
      // restores it.
      dyn_detail::SetFrameDT(dyn_detail::FrameDT() / scale);
      realTime = true;
    }
  }
  const bool inHierarchy = (object->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0;
  if (inHierarchy) dyn_detail::ComputeGlobalWhenHie(object);
  // Read after the rescaling above, so that a real-time object integrates with its own step.
  float dt = dyn_detail::FrameDT();

  MATH_tdst_Vector_ s0;
  // The speed before any force acts is kept for the mean speed that DYN_ApplySpeed uses.
  DYN_GetSpeedVector(dyna, &s0);
  DYN_tdst_Forces_* forces = dyna->pst_Forces;
  const bool imposed = (f & DYN_C_ImposedMove) != 0 && forces != nullptr;

  // The first matching case wins: an imposed move replaces the momentum, ignoring all three forces
  // leaves it unchanged without even friction, then come computed forces, and last the stored
  // st_F.
  if ((f & DYN_C_NoForces) == 0) {
    if (imposed) {
      // For an imposed move st_K1 times the inverse mass is the displacement of this call,
      // whatever the step. A value of 4 with an inverse mass of 0.5 moves the object by 2.
      dyna->st_P = forces->st_K1;
    } else if ((f & kIgnoreAll) == kIgnoreAll) {
    } else if ((f & DYN_C_ForcesPart) != 0 && forces != nullptr) {
      MATH_tdst_Vector_ sum = (f & DYN_C_IgnoreForce2) != 0 ? kNull : forces->st_K2;
      if ((f & DYN_C_IgnoreForce1) == 0) MATH_AddEqualVector(&sum, &forces->st_K1);
      if ((f & DYN_C_IgnoreGravity) == 0) {
        const MATH_tdst_Vector_& g = forces->st_Gravity;
        // Gravity is an acceleration while the sum holds forces, so it is multiplied by the mass:
        // -10 with an inverse mass of 0.5 adds -20.
        const MATH_tdst_Vector_ weight = {g.x / dyna->f_InvMass, g.y / dyna->f_InvMass, g.z / dyna->f_InvMass};
        MATH_AddEqualVector(&sum, &weight);
      }
      // The sum must be stored before the friction step, because
      // DYN_CalculateSpeedWhenFrictionVector reads it from the dyna.
      dyna->st_F = sum;
      const MATH_tdst_Vector_ friction = {forces->af_Friction[0], forces->af_Friction[1], forces->af_Friction[2]};
      if ((f & DYN_C_LocalFriction) != 0) {
        if (MATH_b_NulVectorWithEpsilon(&friction, 0.0001f))
          MATH_AddScaleVector(&dyna->st_P, &dyna->st_P, &sum, dt);
        else
          DYN_CalculateSpeedWhenFrictionVector(dyna, dt);
      } else if (std::fabs(friction.x) < 0.0001f) {
        // Below this threshold the exponential form would divide by a rate near 0, so the force is
        // simply added over the step.
        MATH_AddScaleVector(&dyna->st_P, &dyna->st_P, &sum, dt);
      } else {
        // Friction acts on speed but the state is momentum, hence the division by the mass. The
        // first friction value serves all three axes here.
        const float x = friction.x * dyna->f_InvMass;
        dyna->st_P = {Exponential(dyna->st_P.x, sum.x, x, dt), Exponential(dyna->st_P.y, sum.y, x, dt),
                      Exponential(dyna->st_P.z, sum.z, x, dt)};
      }
    } else if ((f & DYN_C_ApplyRec) != 0) {
      // Applies st_F as it was last left in the dyna; neither gravity nor friction is added.
      MATH_AddScaleVector(&dyna->st_P, &dyna->st_P, &dyna->st_F, dt);
    }
  }
  // An imposed move is a displacement and not a speed, so the limits do not apply to it.
  if (!imposed) DYN_ApplySpeedLimit(dyna);

  dt = dyn_detail::FrameDT();
  // Passing the start speed makes the move use the mean of both speeds, which is exact under a
  // constant force: from 2 to 4 over 0.5 moves 1.5. With a null pointer only the end speed counts.
  if ((dyna->ul_DynFlags & DYN_C_EndSpeed) != 0 || imposed)
    DYN_ApplySpeed(object, dyna, dt, f, nullptr);
  else
    DYN_ApplySpeed(object, dyna, dt, f, &s0);

  // The threshold is on momentum, so a light object must travel faster than a heavy one before it
  // turns.
  if ((f & DYN_C_OrientAlongSpeed) != 0 && !MATH_b_NulVectorWithEpsilon(&dyna->st_P, 0.01f))
    OrientAlongSpeed(object, dyna, f, dt);

  if ((f & DYN_C_SolidPart) != 0) {
    DYN_CalcRotationSpeed(dyna, dt);
    DYN_ApplyAngularFriction(dyna, dt);
    DYN_ApplyRotationSpeedLimit(dyna);
    DYN_ApplyAngularVelocity(object, dyna, dt);
  }
  if (inHierarchy) dyn_detail::ComputeLocalWhenHie(object);
  if (realTime) dyn_detail::SetFrameDT(dyn_detail::FrameDT() * dyn_detail::TimeScale());
}

// Steps each axis with its own friction in the object's own frame, then turns the momentum back to
// global axes. Without a matrix the three frictions act along the global axes.
void DYN_CalculateSpeedWhenFrictionVector(DYN_tdst_Dyna_* dyna, float dt) {
  if (dyna == nullptr || dyna->pst_Forces == nullptr) return;
  const MATH_tdst_Matrix_* m = dyn_detail::Matrix(dyna);
  MATH_tdst_Vector_ fl = dyna->st_F, pl = dyna->st_P;
  if (m != nullptr) {
    MATH_VectorGlobalToLocal(&fl, m, &dyna->st_F);
    MATH_VectorGlobalToLocal(&pl, m, &dyna->st_P);
  }
  float* p[3] = {&pl.x, &pl.y, &pl.z};
  const float force[3] = {fl.x, fl.y, fl.z};
  for (int i = 0; i < 3; ++i) {
    const float e = dyna->pst_Forces->af_Friction[i] * dyna->f_InvMass;
    // A rate of 0 (no friction, or no usable mass) is the plain step.
    if (std::fabs(dyna->pst_Forces->af_Friction[i]) < 1e-7f || e == 0.0f || !std::isfinite(e))
      *p[i] += force[i] * dt;
    else
      *p[i] = Exponential(*p[i], force[i], e, dt);
  }
  if (m != nullptr)
    MATH_VectorLocalToGlobal(&dyna->st_P, m, &pl);
  else
    dyna->st_P = pl;
}

void DYN_ApplySpeedLimit(DYN_tdst_Dyna_* dyna) {
  if (dyna == nullptr || !dyn_detail::UsableMass(dyna)) return;
  const float mass = 1.0f / dyna->f_InvMass;
  const float hl = dyna->f_HorizontalLimit, vl = dyna->f_VerticalLimit;
  MATH_tdst_Vector_ v;
  DYN_GetSpeedVector(dyna, &v);
  // Equal limits need no vertical direction, so the length of the speed is limited as a whole.
  if (hl == vl) {
    const float s = std::fmin(MATH_f_NormVector(&v), hl);
    const float m = MATH_f_NormVector(&dyna->st_P);
    // With speed 10, limit 4 and mass 2 the momentum of 20 is scaled by 4 * 2 / 20 = 0.4 to 8.
    // Under the limit the factor comes to 1, and a null momentum is skipped to avoid dividing by
    // 0.
    if (m != 0.0f) MATH_ScaleVector(&dyna->st_P, &dyna->st_P, s * mass / m);
    return;
  }
  MATH_tdst_Vector_ g, u, h;
  Gravity(dyna, &g);
  MATH_NormalizeEqualVector(&g);
  // The signed speed along gravity; the absolute value taken below limits rising and falling
  // alike.
  const float along = MATH_f_DotProduct(&g, &v);
  MATH_ScaleVector(&u, &g, along);
  MATH_SubVector(&h, &v, &u);
  bool changed = false;
  if (MATH_f_NormVector(&h) > hl) {
    MATH_SetNormVector(&h, &h, hl);
    changed = true;
  }
  if (std::fabs(along) > vl) {
    MATH_SetNormVector(&u, &u, vl);
    changed = true;
  }
  // Momentum is rebuilt only after a clamp, so an object within its limits gains no rounding
  // error.
  if (changed) {
    MATH_AddVector(&v, &u, &h);
    MATH_ScaleVector(&dyna->st_P, &v, mass);
  }
}

void DYN_ApplySpeed(OBJ_tdst_GameObject_* object, DYN_tdst_Dyna_* dyna, float dt, uint32_t flags,
                    const MATH_tdst_Vector_* startSpeed) {
  if (dyna == nullptr || dyna->pst_X == nullptr) return;
  MATH_tdst_Vector_* x = dyna->pst_X;
  // The position before the move is needed to shorten the displacement if the target is passed.
  const MATH_tdst_Vector_ q0 = *x;
  MATH_tdst_Vector_ w;
  DYN_GetSpeedVector(dyna, &w);
  if (startSpeed != nullptr) {
    MATH_AddEqualVector(&w, startSpeed);
    MATH_ScaleEqualVector(&w, 0.5f);
  }
  MATH_tdst_Vector_ d = w;
  // An imposed move already holds the distance for this call, so it is not multiplied by the step.
  if ((flags & DYN_C_ImposedMove) == 0 || dyna->pst_Forces == nullptr) MATH_ScaleVector(&d, &w, dt);

  if ((flags & DYN_C_ConstraintPart) != 0 && dyna->pst_Constraint != nullptr) {
    const MATH_tdst_Vector_& t = dyna->pst_Constraint->st_Tangent;
    // Keeps only the part of the move along the tangent, which must have unit length for this to
    // be a true projection. A tangent near zero leaves the move whole.
    if (!MATH_b_NulVectorWithEpsilon(&t, 0.0001f)) MATH_ScaleVector(&d, &t, MATH_f_DotProduct(&t, &d));
    MATH_AddEqualVector(x, &d);
    DYN_ApplyConstraint(dyna, dt);
  } else {
    MATH_AddEqualVector(x, &d);
    if ((dyna->ul_DynFlags & DYN_C_StopAtTarget) != 0) {
      MATH_tdst_Vector_ ahead;
      MATH_SubVector(&ahead, &dyna->st_Target, x);
      // A negative product means the target now lies behind the motion. From 0 towards 5 with a
      // move of 7, the rest is -2 and the product -14, so the position snaps to 5 and the
      // displacement becomes 5. The momentum is not changed.
      if (MATH_f_DotProduct(&ahead, &d) < 0.0f) {
        MATH_SubVector(&d, &dyna->st_Target, &q0);
        *x = dyna->st_Target;
      }
    }
  }
  if (object == nullptr) return;

  OBJ_tdst_GameObject_* father = dyn_detail::Father(object);
  if (father != nullptr && father->pst_GlobalMatrix != nullptr) {
    MATH_tdst_Matrix_ inverse{};
    // The position is already updated; from here the displacement serves only the animation side,
    // which receives it in the father's frame. It is a direction, so the vector transform is used
    // and not the vertex one.
    MATH_InvertMatrix(&inverse, father->pst_GlobalMatrix);
    const MATH_tdst_Vector_ global = d;
    MATH_TransformVector(&d, &inverse, &global);
  }
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0 && object->pst_Base != nullptr &&
      object->pst_Base->pst_Visu != nullptr) {
    const DYN_tdst_ShellHooks_& hooks = dyn_detail::Hooks();
    if ((object->ul_IdentityFlags & OBJ_IdFlag_FlashMatrix) != 0 && hooks.pfnp_GetFlashMatrix != nullptr) {
      MATH_tdst_Matrix_* flash = hooks.pfnp_GetFlashMatrix(object);
      if (flash != nullptr) MATH_AddEqualVector(&flash->T, &d);
    }
    if (hooks.pfn_AnimFollowDynamics != nullptr) hooks.pfn_AnimFollowDynamics(object, &d);
  }
}

void DYN_SetHorizontalSpeedComponent(DYN_tdst_Dyna_* dyna, const MATH_tdst_Vector_* h) {
  if (dyna == nullptr || h == nullptr || !dyn_detail::UsableMass(dyna)) return;
  MATH_tdst_Vector_ speed = *h;
  const uint32_t f = dyna->ul_DynFlags;
  // With active gravity the current speed along it is kept and only the rest replaced: falling at
  // 8 and given (3, 0, 0), the object moves 3 sideways and still falls at 8. Otherwise the given
  // vector becomes the whole speed.
  if ((f & DYN_C_ForcesPart) != 0 && (f & DYN_C_IgnoreGravity) == 0 && dyna->pst_Forces != nullptr &&
      !MATH_b_NulVector(&dyna->pst_Forces->st_Gravity)) {
    MATH_tdst_Vector_ g = dyna->pst_Forces->st_Gravity, v;
    MATH_NormalizeEqualVector(&g);
    DYN_GetSpeedVector(dyna, &v);
    MATH_AddScaleVector(&speed, h, &g, MATH_f_DotProduct(&g, &v));
  }
  MATH_ScaleVector(&dyna->st_P, &speed, 1.0f / dyna->f_InvMass);
}

float DYN_f_GetNormSpeed(const DYN_tdst_Dyna_* dyna) {
  MATH_tdst_Vector_ v;
  DYN_GetSpeedVector(dyna, &v);
  return MATH_f_NormVector(&v);
}

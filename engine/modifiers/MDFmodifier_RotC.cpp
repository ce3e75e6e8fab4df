/*
 * Swings a bone about its father like a pendulum: a velocity and a bone vector, both in the
 * father's space, persist between frames and are driven by gravity, wind and the father's own
 * movement. Reinit measures the length, finds which bone axis runs along the line to the father
 * and makes the next unpaused Apply skip its step. After that Apply runs the compute step, which
 * limits the velocity by the constraints, moves the vector, restores its length, writes the global
 * matrix and remembers the father's position; the local matrix is rebuilt last.
 */
#include "engine/modifiers/MDFmodifier_RotC.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/anim/ANIbones.h"
#include "engine/base/BIGopen.h"
#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/base/MATHvector.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/modifiers/MDFhierarchy.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/physics/WIND.h"

using namespace MDF_hierarchy;

namespace {

float Dot(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) { return MATH_f_DotProduct(&a, &b); }
// v less its part along the unit normal n.
void OntoPlane(MATH_tdst_Vector_* v, const MATH_tdst_Vector_& n) {
  // n must have unit length, or the wrong share is removed.
  const float d = Dot(*v, n);
  MATH_AddScaleVector(v, v, &n, -d);
}
// The direction in father space of a world vector, and back.
MATH_tdst_Vector_ ToFather(const MATH_tdst_Matrix_* F, const MATH_tdst_Vector_& v) {
  MATH_tdst_Vector_ r;
  MATH_VectorGlobalToLocal(&r, F, &v);
  return r;
}
MATH_tdst_Vector_ FromFather(const MATH_tdst_Matrix_* F, const MATH_tdst_Vector_& v) {
  MATH_tdst_Vector_ r;
  MATH_TransformVector(&r, F, &v);
  return r;
}
MATH_tdst_Vector_ Unit(const MATH_tdst_Vector_& v) {
  MATH_tdst_Vector_ r;
  MATH_NormalizeAnyVector(&r, &v);
  return r;
}

}  // namespace

MDF_RotC::MDF_RotC(OBJ_tdst_GameObject_* owner, MDF_RotC* source) : MDF_Modifier(owner) {
  ul_Flags = MDF_C_Modifier_ObjectPass;
  if (source == nullptr) return;
  ul_RotFlags = source->ul_RotFlags;
  f_RestLength = source->f_RestLength;
  f_Inertia = source->f_Inertia;
  f_StepFactor = source->f_StepFactor;
  f_FadeTime = source->f_FadeTime;
  f_WindFactor = source->f_WindFactor;
  f_Influence = source->f_Influence;
  f_FadeThreshold = source->f_FadeThreshold;
  st_Gravity = source->st_Gravity;
  st_Offset = source->st_Offset;
  st_FatherPrev = source->st_FatherPrev;
  st_Bone = source->st_Bone;
  st_Velocity = source->st_Velocity;
  if (source->ul_NbConstraints != 0 && source->dst_Constraints != nullptr) {
    dst_Constraints = new (std::nothrow) CRotConstraint[source->ul_NbConstraints];
    // The count is set only once the array exists, so it does not claim elements after a failed
    // allocation.
    if (dst_Constraints != nullptr) {
      ul_NbConstraints = source->ul_NbConstraints;
      std::memcpy(dst_Constraints, source->dst_Constraints, ul_NbConstraints * sizeof(CRotConstraint));
    }
  }
}

MDF_RotC::~MDF_RotC() { delete[] dst_Constraints; }

uint32_t MDF_RotC::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32();
  ul_RotFlags = r.U32();
  f_Inertia = r.F32();
  f_StepFactor = r.F32();
  r.Vec(&st_Gravity);
  st_Offset = {0.0f, 0.0f, 0.0f};
  f_FadeTime = f_FadeThreshold = 0.0f;
  if (version >= 2) {
    r.Vec(&st_Offset);
    f_FadeTime = r.F32();
  }
  if (version >= 3) f_FadeThreshold = r.F32();
  const uint32_t count = r.U32();
  // Tested before the old array is freed, so a refused count leaves the earlier constraints in
  // place.
  if (!r.Fits(count, sizeof(CRotConstraint))) return MDF_Cul_LoadFailed;
  delete[] dst_Constraints;
  dst_Constraints = nullptr;
  ul_NbConstraints = 0;
  if (count != 0) {
    dst_Constraints = new (std::nothrow) CRotConstraint[count];
    if (dst_Constraints == nullptr) return MDF_Cul_LoadFailed;
    ul_NbConstraints = count;
    for (uint32_t i = 0; i < count; ++i) {
      CRotConstraint& c = dst_Constraints[i];
      r.Vec(&c.st_Plane1);
      r.Vec(&c.st_Plane2);
      // The file holds the second edge before the first.
      r.Vec(&c.st_Edge2);
      r.Vec(&c.st_Edge1);
      for (int k = 0; k < 4; ++k) r.F32(LOA_eBinFlags_NotInBin);
      r.U32(LOA_eBinFlags_NotInBin);
    }
  }
  f_WindFactor = version >= 1 ? r.F32() : 2.0f;
  f_Influence = 1.0f;
  return r.Result();
}

void GAO_ModifierRotC_SetAxis(MDF_RotC* m, const MATH_tdst_Matrix_* M, const MATH_tdst_Vector_* o) {
  MATH_tdst_Vector_ d;
  // Runs from the bone to the father's position plus offset. The bone axis with the largest share
  // of it wins: shares of 0.1, -0.9 and 0.3 give Y with the negative flag. Bits are only added
  // here, so the caller has to clear earlier ones.
  MATH_SubVector(&d, &m->st_FatherPrev, &M->T);
  MATH_AddEqualVector(&d, o);
  const float dx = Dot(d, M->I), dy = Dot(d, M->J), dz = Dot(d, M->K);
  uint32_t axis = std::fabs(dx) > std::fabs(dy) ? MDF_Cul_RotC_AxisX : MDF_Cul_RotC_AxisY;
  float best = axis == MDF_Cul_RotC_AxisX ? dx : dy;
  if (!(std::fabs(best) > std::fabs(dz))) {
    axis = MDF_Cul_RotC_AxisZ;
    best = dz;
  }
  m->ul_RotFlags |= axis;
  if (best < 0.0f) m->ul_RotFlags |= MDF_Cul_RotC_Negative;
}

void GAO_ModifierRotC_Reinitialise(MDF_RotC* m, const MATH_tdst_Matrix_* M, const MATH_tdst_Matrix_* local,
                                   const MATH_tdst_Matrix_* F) {
  m->ul_RotFlags &= ~0xFu;
  // Must be set before the axis is chosen, since GAO_ModifierRotC_SetAxis reads it.
  m->st_FatherPrev = F->T;
  MATH_SubVector(&m->st_Bone, &local->T, &m->st_Offset);
  m->f_RestLength = MATH_f_NormVector(&m->st_Bone);
  m->st_Velocity = {0.0f, 0.0f, 0.0f};
  m->f_Influence = 1.0f;
  const MATH_tdst_Vector_ o = FromFather(F, m->st_Offset);
  GAO_ModifierRotC_SetAxis(m, M, &o);
}

void MDF_RotC::Reinit() {
  OBJ_tdst_GameObject_* o = pst_GO;
  OBJ_tdst_GameObject_* father = FatherInit(o);
  if (father == nullptr || father->pst_GlobalMatrix == nullptr || o->pst_GlobalMatrix == nullptr) {
    ul_Flags |= MDF_C_Modifier_Inactive;
    const BFManager* files = BFManager::GetInstance();
    const uint32_t key = files != nullptr && o != nullptr
                             ? files->SearchKeyFromAddress(reinterpret_cast<uintptr_t>(o))
                             : 0xFFFFFFFFu;
    char name[32];
    std::snprintf(name, sizeof name, "(%x)", key);
    LOG_Msg(0x1000, 2, "Modifier RotC: The gao (%s) is not a hierarchy", name);
    return;
  }
  GAO_ModifierRotC_Reinitialise(this, o->pst_GlobalMatrix, &Link(o)->st_LocalMatrix,
                                father->pst_GlobalMatrix);
  ul_RotFlags |= MDF_Cul_RotC_SkipStep;
  OBJ_tdst_GameObject_* above = Father(o);
  for (int i = 0; above != nullptr && i < kMaxFathers && (above->ul_IdentityFlags & OBJ_IdFlag_Bone) != 0;
       ++i)
    above = Father(above);
  // A climb stopped by the kMaxFathers limit may still stand on a bone, which must not get the
  // flag.
  if (above != nullptr && (above->ul_IdentityFlags & OBJ_IdFlag_Bone) == 0)
    above->ul_StatusAndControlFlags |= ANI_Cul_Ctl_AlwaysUpdateBones;
}

void MDF_RotC::Apply(GEO_tdst_Object_*) {
  // Comes before the skip test, so a pause does not use up the skipped step.
  if ((ul_Flags & MDF_C_Modifier_Paused) != 0) return;
  if ((ul_RotFlags & MDF_Cul_RotC_SkipStep) != 0) {
    ul_RotFlags &= ~MDF_Cul_RotC_SkipStep;
    return;
  }
  OBJ_tdst_GameObject_* o = pst_GO;
  OBJ_tdst_GameObject_* father = FatherInit(o);
  if (o == nullptr || o->pst_GlobalMatrix == nullptr || father == nullptr ||
      father->pst_GlobalMatrix == nullptr)
    return;
  const MATH_tdst_Matrix_* initial = Initial(o);
  const MATH_tdst_Matrix_ R = initial != nullptr ? *initial : *o->pst_GlobalMatrix;
  const MATH_tdst_Matrix_ F = *father->pst_GlobalMatrix;
  GAO_ModifierRotC_Compute(this, o->pst_GlobalMatrix, &R, &F, FirstFatherNotBone(o), nullptr, true);
  ComputeLocal(o);
}

void GAO_ModifierRotC_Compute(MDF_RotC* m, MATH_tdst_Matrix_* M, const MATH_tdst_Matrix_* R,
                              const MATH_tdst_Matrix_* F, OBJ_tdst_GameObject_* W,
                              const MATH_tdst_Vector_* force, bool wind) {
  const float dt = FrameTime();
  // dt is a divisor below. st_FatherPrev is left alone too, so a move made in a frame of no time
  // counts in the next step.
  if (dt == 0.0f) return;
  // Inertia: the father's move, at most 16 units a second, across the bone.
  MATH_tdst_Vector_ moved;
  // Old position minus new: the push is opposite to the father's move, so the bone trails behind.
  MATH_SubVector(&moved, &m->st_FatherPrev, &F->T);
  MATH_tdst_Vector_ d = ToFather(F, moved);
  const MATH_tdst_Vector_ dir = Unit(m->st_Bone);
  const float moveLength = MATH_f_NormVector(&d);
  // With dt = 0.02 a move of 0.5 is cut to 0.32.
  if (moveLength > 16.0f * dt) MATH_ScaleEqualVector(&d, 16.0f * dt / moveLength);
  OntoPlane(&d, dir);
  MATH_ScaleEqualVector(&d, m->f_Inertia / dt);

  if (m->f_FadeTime > 0.0f) {
    // Up to the threshold the influence fades over f_FadeTime, but not below length / threshold: a
    // length of 0.06 against 0.15 holds it at 0.4 or more. The minimum of 0.15 keeps the division
    // defined.
    const float threshold = std::fmax(m->f_FadeThreshold * m->f_Inertia, 0.15f);
    const float length = MATH_f_NormVector(&d);
    if (length > threshold)
      m->f_Influence = 1.0f;
    else
      m->f_Influence = std::fmax(std::fmax(0.0f, m->f_Influence - dt / m->f_FadeTime), length / threshold);
  } else {
    m->f_Influence = 1.0f;
  }

  MATH_tdst_Vector_ g =
      (m->ul_RotFlags & MDF_Cul_RotC_FatherGravity) != 0 ? FromFather(F, m->st_Gravity) : m->st_Gravity;
  CWindManager* winds = CWindManager::GetInstance();
  if (wind && winds != nullptr && W != nullptr) {
    auto* current =
        W->pst_Extended != nullptr ? static_cast<CCurrentWind*>(W->pst_Extended->pst_Wind) : nullptr;
    MATH_tdst_Vector_ w;
    if (winds->GetWind(W, current, &w) != 0) MATH_AddScaleVector(&g, &g, &w, m->f_WindFactor);
  }
  if (force != nullptr) MATH_AddEqualVector(&g, force);
  const MATH_tdst_Vector_ gFather = ToFather(F, g);
  MATH_AddScaleVector(&m->st_Velocity, &m->st_Velocity, &gFather, dt);
  // d was divided by dt and is already a velocity, so it goes in without another dt.
  MATH_AddEqualVector(&m->st_Velocity, &d);

  // Once fully faded, the state is put back to rest so that the next move starts without left-over
  // speed.
  if (m->f_Influence == 0.0f) {
    m->st_Velocity = {0.0f, 0.0f, 0.0f};
    MATH_SubVector(&m->st_Bone, &R->T, &m->st_Offset);
  } else {
    MATH_tdst_Vector_& v = m->st_Velocity;
    for (uint32_t i = 0; i < m->ul_NbConstraints; ++i) {
      const CRotConstraint& c = m->dst_Constraints[i];
      const MATH_tdst_Vector_ &P = c.st_Plane1, &Q = c.st_Plane2, &E = c.st_Edge1, &G = c.st_Edge2;
      const float dp = Dot(dir, P), dq = Dot(dir, Q);
      // A negative dot product puts the bone outside that plane. Only velocity leading further out
      // is removed, so the bone stays free to come back.
      if (dq < 0.0f && dp < 0.0f) {
        if (Dot(v, Q) < 0.0f) OntoPlane(&v, Q);
        if (Dot(v, P) < 0.0f) OntoPlane(&v, P);
      } else if (dq < 0.0f) {
        if (Dot(v, Q) < 0.0f) OntoPlane(&v, Q);
      } else if (dp < 0.0f) {
        if (Dot(v, P) < 0.0f) OntoPlane(&v, P);
      } else if (Dot(dir, E) < 0.0f) {
        const float qe = std::fabs(Dot(Q, E));
        if (Dot(v, E) < 0.0f && qe > 0.0f) {
          // Keeps a share of the velocity along Q that grows with how far the bone is past the
          // edge: a dot product of -0.1 with qe = 0.5 leaves 0.2 of vq.
          const float k = -Dot(dir, E) / qe, vq = Dot(v, Q);
          OntoPlane(&v, Q);
          MATH_AddScaleVector(&v, &v, &Q, k * vq);
        }
      } else if (Dot(dir, G) < 0.0f) {
        const float pg = std::fabs(Dot(P, G));
        if (Dot(v, G) < 0.0f && pg > 0.0f) {
          const float k = -Dot(dir, G) / pg, vp = Dot(v, P);
          OntoPlane(&v, P);
          MATH_AddScaleVector(&v, &v, &P, k * vp);
        }
      }
    }
    MATH_AddScaleVector(&m->st_Bone, &m->st_Bone, &v, dt * m->f_StepFactor);
  }
  for (uint32_t i = 0; i < m->ul_NbConstraints; ++i) {
    const CRotConstraint& c = m->dst_Constraints[i];
    const float dp = Dot(dir, c.st_Plane1), dq = Dot(dir, c.st_Plane2);
    // Outside both planes the bone is set onto the one it is less far beyond: dp = -0.1 and dq =
    // -0.3 pick st_Plane1. dir is still the direction from the start of the step.
    if (dp < 0.0f && dq < 0.0f) {
      OntoPlane(&m->st_Bone, dp > dq ? c.st_Plane1 : c.st_Plane2);
      MATH_NormalizeEqualAnyVector(&m->st_Bone);
    }
  }
  // The length is held at rest; what is taken off leaves the velocity too.
  const MATH_tdst_Vector_ along = Unit(m->st_Bone);
  // Negative for a bone that is too short, which is then lengthened. A length of 1.2 against 1.0
  // with dt = 0.02 takes 10 from the velocity along the bone.
  const float excess = MATH_f_NormVector(&m->st_Bone) - m->f_RestLength;
  MATH_AddScaleVector(&m->st_Bone, &m->st_Bone, &along, -excess);
  MATH_AddScaleVector(&m->st_Velocity, &m->st_Velocity, &along, -excess / dt);

  const float influence = MATH_f_FloatLimit(m->f_Influence, 0.0f, 1.0f);
  const MATH_tdst_Vector_ gravityFather =
      (m->ul_RotFlags & MDF_Cul_RotC_FatherGravity) != 0 ? m->st_Gravity : ToFather(F, m->st_Gravity);
  MATH_tdst_Vector_ v = Unit(gravityFather);
  // Mixes the simulated bone with one hanging along gravity: an influence of 0.25 gives three
  // parts gravity to one part bone. The mix can come out shorter than the rest length, so that is
  // restored below; st_Bone itself is not changed.
  MATH_ScaleEqualVector(&v, m->f_RestLength * (1.0f - influence));
  MATH_AddScaleVector(&v, &v, &m->st_Bone, influence);
  MATH_NormalizeEqualAnyVector(&v);
  MATH_ScaleEqualVector(&v, m->f_RestLength);

  MATH_tdst_Matrix_ Fm = *F, Rm = *R, Q;
  MATH_TransformVertex(&M->T, F, &v);
  MATH_MulMatrixMatrix(&Q, &Rm, &Fm);
  MATH_tdst_Vector_ w;
  // Measured before the offset is added at the end, so F->T can serve as the pivot; it is flipped
  // when the chosen axis points away from the father.
  MATH_SubVector(&w, &F->T, &M->T);
  if ((m->ul_RotFlags & MDF_Cul_RotC_Negative) != 0) MATH_NegEqualVector(&w);
  MATH_NormalizeEqualAnyVector(&w);
  const MATH_tdst_Vector_& a = (m->ul_RotFlags & MDF_Cul_RotC_AxisX) != 0   ? Q.I
                               : (m->ul_RotFlags & MDF_Cul_RotC_AxisY) != 0 ? Q.J
                                                                            : Q.K;
  MATH_tdst_Vector_ c;
  MATH_CrossProduct(&c, &a, &w);
  // For unit vectors the length of c is the sine of the angle; rounding can take it past 1, where
  // asin gives NaN.
  const float angle = std::asin(MATH_f_FloatLimit(MATH_f_NormVector(&c), -1.0f, 1.0f));
  MATH_tdst_Matrix_ turn;
  MATH_SetIdentityMatrix(&turn);
  // Parallel vectors give no axis to turn about, so turn stays the identity.
  if (!MATH_b_NulVector(&c)) {
    MATH_NormalizeEqualVector(&c);
    MATH_MakeRotationMatrix_AxisAngle(&turn, &c, angle, nullptr, true);
  }
  const MATH_tdst_Vector_ t = M->T;
  MATH_Mul33MatrixMatrix(M, &Q, &turn, true);
  // Puts back the translation found above, whatever the 3x3 product left there.
  M->T = t;
  M->lType |= MATH_Ci_Rotation | MATH_Ci_Translation;

  m->st_FatherPrev = F->T;
  const MATH_tdst_Vector_ off = FromFather(F, m->st_Offset);
  MATH_AddEqualVector(&M->T, &off);
}

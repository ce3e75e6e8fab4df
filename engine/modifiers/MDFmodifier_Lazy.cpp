// The lazy modifier: the lagging translation (with the pendulum that keeps the distance to the father),
// rotation and scale, the semi-mechanical mass point, the values handed down a chain of lazy bones, and
// the unapply of everything applied this frame.
#include <cmath>

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "engine/base/MATHvector.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFhierarchy.h"
#include "engine/modifiers/MDFstruct.h"
#include "graphics/display/GDInterface.h"

using namespace MDF_hierarchy;

MDF_Lazy* MDF_Lazy::p_FirsToUnapply = nullptr;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kStep = 1.0f / 300.0f;
constexpr uint32_t kNoLazyCompute = 0x4000000u;
// Longest lazy chain walked; a longer one loops.
constexpr uint32_t kMaxLazies = 0x10000;

// The values a lazy modifier hands down to the lazy modifiers of its children.
uint32_t UpperFlag = 0;
float UpperFactor = 0.0f, UpperGravity = 0.0f, UpperFriction = 0.0f;
MATH_tdst_Vector_ UpperMin{}, UpperMax{};

// The weight with which the lazy state follows in a frame: 1 - (1 - (1 - factor)^2)^n over n steps of
// 1/300 s.
float Weight(float factor, float dt) {
  const float k = std::fmax(0.0f, 1.0f - factor);
  const float r = 1.0f - k * k;
  int32_t n = 0;
  // Host: a bound on the steps, so that a huge frame time cannot hold the loop (the weight is 1 long before).
  for (float sum = 0.0f; sum < dt && n < 100000; ++n) sum += kStep;
  return std::fmax(0.0f, 1.0f - std::pow(r, static_cast<float>(n)));
}

MATH_tdst_Quaternion_ AxisAngle(const MATH_tdst_Vector_& unitAxis, float angle) {
  const float s = std::sin(0.5f * angle);
  return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(0.5f * angle)};
}
MATH_tdst_Quaternion_ Mul(const MATH_tdst_Quaternion_& a, const MATH_tdst_Quaternion_& b) {
  MATH_tdst_Quaternion_ r;
  MATH_MulQuaternion(&r, &a, &b);
  return r;
}
MATH_tdst_Vector_ Turn(const MATH_tdst_Quaternion_& q, const MATH_tdst_Vector_& v) {
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  MATH_ConvertQuaternionToMatrix(&m, &q);
  MATH_tdst_Vector_ r;
  MATH_TransformVector(&r, &m, &v);
  return r;
}
// The matrix's rotation becomes the quaternion's; its translation and scale words stay.
void SetRotation(MATH_tdst_Matrix_* m, const MATH_tdst_Quaternion_& q) {
  const MATH_tdst_Vector_ t = m->T;
  const float sx = m->Sx, sy = m->Sy, sz = m->Sz, w = m->w;
  const uint32_t type = m->lType;
  MATH_ConvertQuaternionToMatrix(m, &q);
  m->T = t;
  m->Sx = sx, m->Sy = sy, m->Sz = sz, m->w = w;
  m->lType = type | MATH_Ci_Rotation;
}

// p held in the frame: its offset from the frame's origin, on each of the frame's axes, within [lo, hi].
void ClampInFrame(MATH_tdst_Vector_* p, const MATH_tdst_Matrix_& frame, const MATH_tdst_Vector_& lo,
                  const MATH_tdst_Vector_& hi) {
  MATH_tdst_Vector_ off, axes[3] = {frame.I, frame.J, frame.K};
  MATH_SubVector(&off, p, &frame.T);
  MATH_tdst_Vector_ out = frame.T;
  const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
  for (int a = 0; a < 3; ++a) {
    MATH_NormalizeEqualAnyVector(&axes[a]);
    const float c = MATH_f_FloatLimit(MATH_f_DotProduct(&off, &axes[a]), los[a], his[a]);
    MATH_AddScaleVector(&out, &out, &axes[a], c);
  }
  *p = out;
}

// The lazy position is put back at the object's distance from the father, and the object is turned by
// the shortest rotation from its old direction from the father to the new one.
void KeepDistance(MATH_tdst_Vector_* lazy, MATH_tdst_Matrix_* m, const MATH_tdst_Matrix_& father) {
  MATH_tdst_Vector_ before, after;
  MATH_SubVector(&before, &m->T, &father.T);
  const float length = MATH_f_NormVector(&before);
  MATH_SubVector(&after, lazy, &father.T);
  if (!(length > 0.0f) || MATH_b_NulVector(&after)) return;
  MATH_NormalizeEqualVector(&after);
  MATH_AddScaleVector(lazy, &father.T, &after, length);
  MATH_tdst_Vector_ a, half, c;
  MATH_ScaleVector(&a, &before, 1.0f / length);
  MATH_AddVector(&half, &a, &after);
  if (MATH_b_NulVector(&half)) return;
  MATH_NormalizeEqualVector(&half);
  MATH_CrossProduct(&c, &a, &half);
  MATH_tdst_Quaternion_ turn = {c.x, c.y, c.z, MATH_f_DotProduct(&a, &half)}, q, r;
  MATH_ConvertMatrixToQuaternion(&q, m);
  r = Mul(q, turn);
  MATH_NormalizeQuaternion(&r, &r);
  SetRotation(m, r);
}

bool LazyComputeAllowed() {
  const GDInterface* d = GDInterface::GetCurrent();
  return d == nullptr || d->pst_CurrentObject == nullptr ||
         (d->pst_CurrentObject->ul_StatusAndControlFlags & kNoLazyCompute) == 0;
}

}  // namespace

MDF_Lazy::MDF_Lazy(OBJ_tdst_GameObject_* owner, MDF_Lazy* source) : MDF_Modifier(owner) {
  ul_Flags = MDF_C_Modifier_ObjectPass;
  MATH_SetIdentityMatrix(&st_SavedMatrix);
  MATH_SetIdentityMatrix(&st_LazyMatrix);
  MATH_SetIdentityMatrix(&st_SecondMatrix);
  if (source != nullptr) {
    ul_LazyFlags = source->ul_LazyFlags & ~MDF_Cul_Lazy_Applied;
    f_Factor = source->f_Factor;
    for (int i = 0; i < 3; ++i) aul_Saved[i] = source->aul_Saved[i];
    st_Min = source->st_Min;
    st_Max = source->st_Max;
    f_Gravity = source->f_Gravity;
    f_Friction = source->f_Friction;
  }
  Reinit();
}

// Host: a lazy modifier freed between its apply and the unapply of the frame leaves the list, so that the
// unapply never reaches it.
MDF_Lazy::~MDF_Lazy() {
  for (MDF_Lazy** link = &p_FirsToUnapply; *link != nullptr; link = &(*link)->p_NextToUnapply)
    if (*link == this) {
      *link = p_NextToUnapply;
      break;
    }
}

uint32_t MDF_Lazy::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32(LOA_eBinFlags_NotInBin);
  r.U32();
  f_Factor = r.F32();
  ul_LazyFlags = r.U32() & ~MDF_Cul_Lazy_Applied;
  r.Vec(&st_Min);
  r.Vec(&st_Max);
  f_Gravity = r.F32();
  f_Friction = r.F32();
  return r.Result();
}

void MDF_Lazy::Reinit() {
  st_PointVelocity = {0.0f, 0.0f, 0.0f};
  st_AngularVelocity = {0.0f, 0.0f, 0.0f};
  OBJ_tdst_GameObject_* o = pst_GO;
  if (o == nullptr || o->pst_GlobalMatrix == nullptr) return;
  MATH_tdst_Matrix_ m = *o->pst_GlobalMatrix;
  OBJ_tdst_HierarchyLink_* l = Link(o);
  if (l != nullptr && l->pst_Father != nullptr && l->pst_Father->pst_GlobalMatrix != nullptr)
    MATH_MulMatrixMatrix(&m, &l->st_LocalMatrix, l->pst_Father->pst_GlobalMatrix);
  st_LazyMatrix = m;
  // Last frame's rotation starts as the object's, so that the first frame does not turn it.
  st_SecondMatrix = m;
}

void MDF_Lazy::Apply(GEO_tdst_Object_*) {
  OBJ_tdst_GameObject_* o = pst_GO;
  if ((ul_LazyFlags & MDF_Cul_Lazy_Applied) != 0 || o == nullptr || o->pst_GlobalMatrix == nullptr) return;
  f_SavedFriction = UpperFriction = f_Friction;
  f_SavedGravity = UpperGravity = f_Gravity;
  f_SavedFactor = UpperFactor = f_Factor;
  ul_SavedFlags = UpperFlag = ul_LazyFlags;
  st_SavedMax = UpperMax = st_Max;
  st_SavedMin = UpperMin = st_Min;
  // Marked before the fathers run, so that a hierarchy that loops back here ends.
  ul_LazyFlags |= MDF_Cul_Lazy_Applied;

  OBJ_tdst_HierarchyLink_* link = Link(o);
  OBJ_tdst_GameObject_* father = link != nullptr ? link->pst_Father : nullptr;
  if (father != nullptr && father->pst_GlobalMatrix != nullptr) {
    uint32_t n = 0;
    for (MDF_Modifier* m = MDF_pst_GetFirst(father); m != nullptr && n < kMaxLazies; m = m->pst_Next, ++n)
      if (m->ul_Type == MDF_Cul_Type_Lazy &&
          (m->ul_Flags & (MDF_C_Modifier_Inactive | MDF_C_Modifier_ObjectPass | MDF_C_Modifier_Paused)) ==
              MDF_C_Modifier_ObjectPass)
        m->Apply(nullptr);
    if ((ul_LazyFlags & MDF_Cul_Lazy_UpperFlags) != 0) ul_LazyFlags = UpperFlag | MDF_Cul_Lazy_Applied;
    if ((ul_LazyFlags & MDF_Cul_Lazy_UpperFactor) != 0) {
      f_Factor = UpperFactor;
      f_Gravity = UpperGravity;
      f_Friction = UpperFriction;
    }
    if ((ul_LazyFlags & MDF_Cul_Lazy_UpperLimits) != 0) {
      st_Min = UpperMin;
      st_Max = UpperMax;
    }
    if ((ul_LazyFlags &
         (MDF_Cul_Lazy_InheritTranslation | MDF_Cul_Lazy_InheritRotation | MDF_Cul_Lazy_InheritScale)) != 0) {
      MATH_tdst_Matrix_* local = &link->st_LocalMatrix;
      OBJ_tdst_HierarchyLink_* fatherLink = Link(father);
      const MATH_tdst_Matrix_* from =
          fatherLink != nullptr ? &fatherLink->st_LocalMatrix : father->pst_GlobalMatrix;
      if (fatherLink != nullptr && (ul_LazyFlags & MDF_Cul_Lazy_InheritTranslation) != 0) local->T = from->T;
      if ((ul_LazyFlags & MDF_Cul_Lazy_InheritRotation) != 0) {
        local->I = from->I;
        local->J = from->J;
        local->K = from->K;
      }
      if ((ul_LazyFlags & MDF_Cul_Lazy_InheritScale) != 0) {
        local->Sx = from->Sx, local->Sy = from->Sy, local->Sz = from->Sz;
        local->lType = (local->lType & ~MATH_Ci_Scale) | (from->lType & MATH_Ci_Scale);
      }
    }
    ComputeGlobal(o);
    st_SavedMatrix = link->st_LocalMatrix;
    if (LazyComputeAllowed()) {
      Compute(o->pst_GlobalMatrix, father->pst_GlobalMatrix);
      ComputeLocal(o);
    }
  } else {
    st_SavedMatrix = *o->pst_GlobalMatrix;
    if (LazyComputeAllowed()) Compute(o->pst_GlobalMatrix, nullptr);
  }
  p_NextToUnapply = p_FirsToUnapply;
  p_FirsToUnapply = this;
}

void MDF_Lazy::UnapplyAll() {
  uint32_t n = 0;
  for (MDF_Lazy* m = p_FirsToUnapply; m != nullptr && m->pst_GO != nullptr && n < kMaxLazies;
       m = m->p_NextToUnapply, ++n) {
    m->f_Gravity = m->f_SavedGravity;
    m->f_Friction = m->f_SavedFriction;
    m->f_Factor = m->f_SavedFactor;
    m->ul_LazyFlags = m->ul_SavedFlags & ~MDF_Cul_Lazy_Applied;
    m->st_Min = m->st_SavedMin;
    m->st_Max = m->st_SavedMax;
    OBJ_tdst_HierarchyLink_* l = Link(m->pst_GO);
    if (l != nullptr && l->pst_Father != nullptr)
      l->st_LocalMatrix = m->st_SavedMatrix;
    else if (m->pst_GO->pst_GlobalMatrix != nullptr)
      *m->pst_GO->pst_GlobalMatrix = m->st_SavedMatrix;
  }
  n = 0;
  for (MDF_Lazy* m = p_FirsToUnapply; m != nullptr && n < kMaxLazies; ++n) {
    MDF_Lazy* next = m->p_NextToUnapply;
    m->p_NextToUnapply = nullptr;
    m = next;
  }
  p_FirsToUnapply = nullptr;
}

void MDF_Lazy::Compute(MATH_tdst_Matrix_* m, MATH_tdst_Matrix_* father) {
  // Dropped for good: the saved flags that the unapply restores lose them too.
  if (father == nullptr) {
    ul_LazyFlags &= ~MDF_Cul_Lazy_Pendulum;
    ul_SavedFlags &= ~MDF_Cul_Lazy_Pendulum;
  }
  if ((ul_LazyFlags & MDF_Cul_Lazy_Pendulum) != 0) {
    ul_LazyFlags &= ~MDF_Cul_Lazy_Rotation;
    ul_SavedFlags &= ~MDF_Cul_Lazy_Rotation;
  }
  const float dt = FrameTime();
  const bool limit = (ul_LazyFlags & MDF_Cul_Lazy_Limit) != 0;
  MATH_tdst_Vector_& lazy = st_LazyMatrix.T;

  if ((ul_LazyFlags & MDF_Cul_Lazy_SemiMechanical) != 0) {
    // Fixed: the console divided the position change by a frame time of 0; such a frame is skipped.
    if (father == nullptr || dt == 0.0f) return;
    MATH_tdst_Matrix_ frame;
    MATH_MulMatrixMatrix(&frame, &st_SavedMatrix, father);
    const MATH_tdst_Vector_ old = lazy;
    MATH_tdst_Vector_ pull;
    MATH_SubVector(&pull, &frame.T, &lazy);
    MATH_AddScaleVector(&st_PointVelocity, &st_PointVelocity, &pull, f_Factor);
    st_PointVelocity.z += f_Gravity;
    MATH_ScaleEqualVector(&st_PointVelocity, f_Friction);
    MATH_AddScaleVector(&lazy, &lazy, &st_PointVelocity, dt);
    if (limit) ClampInFrame(&lazy, frame, st_Min, st_Max);
    KeepDistance(&lazy, m, *father);
    MATH_SubVector(&st_PointVelocity, &lazy, &old);
    MATH_ScaleEqualVector(&st_PointVelocity, 1.0f / dt);
    m->T = lazy;
    return;
  }

  bool any = false;
  const float w = Weight(f_Factor, dt);
  if ((ul_LazyFlags & (MDF_Cul_Lazy_Translation | MDF_Cul_Lazy_Pendulum)) != 0) {
    any = true;
    MATH_tdst_Vector_ toward;
    MATH_SubVector(&toward, &m->T, &lazy);
    MATH_AddScaleVector(&lazy, &lazy, &toward, w);
    if ((ul_LazyFlags & MDF_Cul_Lazy_Pendulum) != 0) {
      lazy.z += f_Gravity * w;
      if (limit) {
        MATH_tdst_Matrix_ frame;
        MATH_MulMatrixMatrix(&frame, &st_SavedMatrix, father);
        ClampInFrame(&lazy, frame, st_Min, st_Max);
      }
      KeepDistance(&lazy, m, *father);
    }
    m->T = lazy;
    m->lType |= MATH_Ci_Translation;
  }

  if ((ul_LazyFlags & MDF_Cul_Lazy_Rotation) != 0) {
    any = true;
    // The tilt by gravity: about Z x down by the angle between them times the gravity.
    MATH_tdst_Vector_ z = m->K, c;
    MATH_NormalizeEqualAnyVector(&z);
    const MATH_tdst_Vector_ down = {0.0f, 0.0f, -1.0f};
    MATH_CrossProduct(&c, &z, &down);
    float a = std::asin(std::fmin(MATH_f_NormVector(&c), 1.0f));
    if (MATH_f_DotProduct(&z, &down) < 0.0f) a = kPi - a;
    MATH_tdst_Quaternion_ g = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!MATH_b_NulVector(&c)) {
      MATH_NormalizeEqualVector(&c);
      g = AxisAngle(c, a * f_Gravity);
    }
    // The move: from last frame's Z toward the direction to the tilted Z's tip.
    MATH_tdst_Vector_ tip = Turn(g, z), v, axis;
    MATH_AddEqualVector(&tip, &m->T);
    MATH_SubVector(&v, &tip, &st_SecondMatrix.T);
    MATH_NormalizeEqualAnyVector(&v);
    MATH_tdst_Vector_ z2 = st_SecondMatrix.K;
    MATH_NormalizeEqualAnyVector(&z2);
    MATH_CrossProduct(&axis, &v, &z2);
    float theta = std::asin(std::fmin(MATH_f_NormVector(&axis), 1.0f));
    if (MATH_f_DotProduct(&v, &z2) < 0.0f) theta = kPi - theta;
    MATH_NormalizeEqualAnyVector(&axis);
    if (limit) theta = std::fmin(theta, st_Max.x * kPi / 180.0f);
    MATH_tdst_Quaternion_ r = AxisAngle(axis, theta);
    MATH_NormalizeQuaternion(&r, &r);
    MATH_tdst_Vector_ accel = {r.x, r.y, r.z};
    if (!MATH_b_NulVector(&accel)) {
      MATH_NormalizeEqualVector(&accel);
      MATH_ScaleEqualVector(&accel, f_Factor * theta);
    }
    MATH_AddScaleVector(&st_AngularVelocity, &st_AngularVelocity, &accel, dt);
    if (f_Friction < 0.0f) f_Friction = 1.0f;
    if (f_Friction > 100.0f) f_Friction = 99.0f;
    MATH_ScaleEqualVector(&st_AngularVelocity, (100.0f - f_Friction) / 100.0f);
    MATH_tdst_Quaternion_ step = {st_AngularVelocity.x * 0.5f * dt, st_AngularVelocity.y * 0.5f * dt,
                                  st_AngularVelocity.z * 0.5f * dt, 1.0f};
    MATH_NormalizeQuaternion(&step, &step);
    const MATH_tdst_Quaternion_ inverse = {-step.x, -step.y, -step.z, step.w};
    MATH_tdst_Quaternion_ q;
    MATH_ConvertMatrixToQuaternion(&q, m);
    MATH_tdst_Quaternion_ turned = Mul(Mul(g, q), Mul(r, inverse));
    MATH_NormalizeQuaternion(&turned, &turned);
    SetRotation(m, turned);
    SetRotation(&st_SecondMatrix, turned);
    st_SecondMatrix.T = m->T;
  }

  if ((ul_LazyFlags & MDF_Cul_Lazy_Scale) != 0 && (m->lType & MATH_Ci_Scale) != 0) {
    any = true;
    if ((st_LazyMatrix.lType & MATH_Ci_Scale) == 0) {
      st_LazyMatrix.Sx = st_LazyMatrix.Sy = st_LazyMatrix.Sz = 1.0f;
      st_LazyMatrix.lType |= MATH_Ci_Scale;
    }
    st_LazyMatrix.Sx += (m->Sx - st_LazyMatrix.Sx) * w;
    st_LazyMatrix.Sy += (m->Sy - st_LazyMatrix.Sy) * w;
    st_LazyMatrix.Sz += (m->Sz - st_LazyMatrix.Sz) * w;
    m->Sx = st_LazyMatrix.Sx, m->Sy = st_LazyMatrix.Sy, m->Sz = st_LazyMatrix.Sz;
  }
  if (!any) Reinit();
}

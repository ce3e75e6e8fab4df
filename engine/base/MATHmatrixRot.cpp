// Rotation matrices and rotating matrices about axes.
#include "engine/base/MATHmatrixRot.h"

#include <initializer_list>

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrixAdvanced.h"

namespace {

// End of the axis-angle and single-axis builders: the type word is exactly the rotation bit after a reset.
void FinishExact(MATH_tdst_Matrix_* m, bool reset) {
  if (reset) {
    MATH_ClearScale(m);
    MATH_ClearTranslation(m);
    // An assignment, not an OR: whatever other bits the word held are dropped.
    m->lType = MATH_Ci_Rotation;
  } else {
    m->lType |= MATH_Ci_Rotation;
  }
}

// End of the sight, banking and keeping builders: the other bits stay.
void FinishAdd(MATH_tdst_Matrix_* m, bool reset) {
  if (reset) {
    MATH_ClearScale(m);
    MATH_ClearTranslation(m);
  }
  m->lType |= MATH_Ci_Rotation;
}

}  // namespace

void MATH_MakeRotationMatrix_AxisAngle(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* axis, float angle,
                                       MATH_tdst_Quaternion_* q, bool reset) {
  MATH_tdst_Quaternion_ local;
  // The rows are built from the quaternion, so a local one takes its place when the caller passes
  // null.
  MATH_tdst_Quaternion_* out = q ? q : &local;
  // A quaternion holds the half angle: a quarter turn about Z gives h = pi/4 and (0, 0, 0.707,
  // 0.707). The axis must be of unit length for the quaternion to be one too.
  const float h = angle / 2.0f;
  const float s = fNormalSin(h);
  out->x = axis->x * s;
  out->y = axis->y * s;
  out->z = axis->z * s;
  out->w = fNormalCos(h);
  MATH_SetRotationRowsFromQuaternion(m, out);
  FinishExact(m, reset);
}

void MATH_MakeRotationMatrix_PointAxisAngle(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* p,
                                            const MATH_tdst_Vector_* axis, float angle,
                                            MATH_tdst_Quaternion_* q, bool clearScale) {
  // Copied first because p may point into m, whose rows are about to be overwritten.
  const MATH_tdst_Vector_ point = *p;
  MATH_MakeRotationMatrix_AxisAngle(m, axis, angle, q, false);
  MATH_tdst_Vector_ turned;
  MATH_InitVector(&turned, point.x * m->I.x + point.y * m->J.x + point.z * m->K.x,
                  point.x * m->I.y + point.y * m->J.y + point.z * m->K.y,
                  point.x * m->I.z + point.y * m->J.z + point.z * m->K.z);
  // T = p - pR, so p maps to pR + T = p. For p (1,0,0) and a quarter turn about Z, turned is
  // (0,1,0) and T is (1,-1,0).
  MATH_SubVector(&m->T, &point, &turned);
  if (clearScale) MATH_ClearScale(m);
  m->lType |= MATH_Ci_Translation | MATH_Ci_Rotation;
}

void MATH_MakeRotationMatrix_XAxis(MATH_tdst_Matrix_* m, float angle, bool reset) {
  const float c = fNormalCos(angle), s = fNormalSin(angle);
  MATH_InitVector(&m->I, 1.0f, 0.0f, 0.0f);
  // J turns towards K: a quarter turn gives J = (0,0,1) and K = (0,-1,0).
  MATH_InitVector(&m->J, 0.0f, c, s);
  MATH_InitVector(&m->K, 0.0f, -s, c);
  FinishExact(m, reset);
}

void MATH_MakeRotationMatrix_YAxis(MATH_tdst_Matrix_* m, float angle, bool reset) {
  const float c = fNormalCos(angle), s = fNormalSin(angle);
  MATH_InitVector(&m->I, c, 0.0f, -s);
  MATH_InitVector(&m->J, 0.0f, 1.0f, 0.0f);
  MATH_InitVector(&m->K, s, 0.0f, c);
  FinishExact(m, reset);
}

void MATH_MakeRotationMatrix_ZAxis(MATH_tdst_Matrix_* m, float angle, bool reset) {
  const float c = fNormalCos(angle), s = fNormalSin(angle);
  MATH_InitVector(&m->I, c, s, 0.0f);
  MATH_InitVector(&m->J, -s, c, 0.0f);
  MATH_InitVector(&m->K, 0.0f, 0.0f, 1.0f);
  FinishExact(m, reset);
}

// Turns each row as a vector, so the orientation changes while T and the scale words stay: the
// matrix turns in place and does not orbit the origin. A row (0,1,0) becomes (0,0,1) after a
// quarter turn.
void MATH_RotateMatrix_AroundGlobalXAxis(MATH_tdst_Matrix_* m, float angle) {
  const float c = fNormalCos(angle), s = fNormalSin(angle);
  for (MATH_tdst_Vector_* r : {&m->I, &m->J, &m->K}) {
    // The row is both source and destination, and each new component needs the old values of two.
    const MATH_tdst_Vector_ v = *r;
    MATH_InitVector(r, v.x, c * v.y - s * v.z, s * v.y + c * v.z);
  }
  m->lType |= MATH_Ci_Rotation;
}

void MATH_RotateMatrix_AroundGlobalYAxis(MATH_tdst_Matrix_* m, float angle) {
  const float c = fNormalCos(angle), s = fNormalSin(angle);
  for (MATH_tdst_Vector_* r : {&m->I, &m->J, &m->K}) {
    const MATH_tdst_Vector_ v = *r;
    // Z feeds X with a plus sign: a row (0,0,1) becomes (1,0,0) after a quarter turn.
    MATH_InitVector(r, c * v.x + s * v.z, v.y, c * v.z - s * v.x);
  }
  m->lType |= MATH_Ci_Rotation;
}

void MATH_RotateMatrix_AroundGlobalZAxis(MATH_tdst_Matrix_* m, float angle) {
  const float c = fNormalCos(angle), s = fNormalSin(angle);
  for (MATH_tdst_Vector_* r : {&m->I, &m->J, &m->K}) {
    const MATH_tdst_Vector_ v = *r;
    MATH_InitVector(r, c * v.x - s * v.y, s * v.x + c * v.y, v.z);
  }
  m->lType |= MATH_Ci_Rotation;
}

namespace {
// a' = c a + s b, b' = c b - s a.
void TurnPair(MATH_tdst_Vector_* a, MATH_tdst_Vector_* b, float c, float s) {
  // Both rows are copied because b' needs the a from before the turn.
  const MATH_tdst_Vector_ u = *a, v = *b;
  MATH_InitVector(a, c * u.x + s * v.x, c * u.y + s * v.y, c * u.z + s * v.z);
  MATH_InitVector(b, c * v.x - s * u.x, c * v.y - s * u.y, c * v.z - s * u.z);
}
}  // namespace

void MATH_RotateMatrix_AroundLocalXAxis(MATH_tdst_Matrix_* m, float angle) {
  TurnPair(&m->J, &m->K, fNormalCos(angle), fNormalSin(angle));
  m->lType |= MATH_Ci_Rotation;
}

void MATH_RotateMatrix_AroundLocalYAxis(MATH_tdst_Matrix_* m, float angle) {
  // I' = c I - s K, K' = c K + s I: the pair (K, I) turned by the same rule.
  TurnPair(&m->K, &m->I, fNormalCos(angle), fNormalSin(angle));
  m->lType |= MATH_Ci_Rotation;
}

void MATH_RotateMatrix_AroundLocalZAxis(MATH_tdst_Matrix_* m, float angle) {
  TurnPair(&m->I, &m->J, fNormalCos(angle), fNormalSin(angle));
  m->lType |= MATH_Ci_Rotation;
}

void MATH_MakeRotationMatrix_UsingSight(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* sight,
                                        const MATH_tdst_Vector_* up, bool reset) {
  // Copied because sight may point at m's own J, which the next line overwrites. up is read after
  // that write, so it must not point at J.
  const MATH_tdst_Vector_ s = *sight;
  MATH_NormalizeVector(&m->J, &s);
  MATH_NegEqualVector(&m->J);
  if (up) {
    MATH_tdst_Vector_ u = *up;
    MATH_NormalizeVector(&u, up);
    MATH_CrossProduct(&m->I, &s, &u);
    // With up parallel to sight the product is null and gives no side direction, so up is nudged
    // along X. For sight and up both (0,0,1) the second product is (0, 0.0001, 0).
    if (MATH_b_NulVectorWithEpsilon(&m->I, 1e-9f)) {
      u.x += 0.0001f;
      MATH_CrossProduct(&m->I, &s, &u);
    }
    m->K = u;
    // J is minus the sight, so negating sight x up gives J x up, the same handedness as the branch
    // without up. Sight (0,-1,0) and up (0,0,1) give I = (1,0,0).
    MATH_NegEqualVector(&m->I);
  } else {
    MATH_CrossProduct(&m->I, &m->J, &m->K);
  }
  MATH_NormalizeEqualVector(&m->I);
  MATH_CrossProduct(&m->K, &m->I, &m->J);
  FinishAdd(m, reset);
}

void MATH_MakeRotationMatrix_UsingBanking(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* sight,
                                          const MATH_tdst_Vector_* banking, bool reset) {
  // Here K is the exact axis and J gives way, the reverse of the sight builder. K is written
  // before sight is read, so sight must not point at it.
  MATH_NormalizeVector(&m->K, banking);
  if (sight) {
    MATH_NegVector(&m->J, sight);
    MATH_NormalizeEqualVector(&m->J);
  }
  MATH_CrossProduct(&m->I, &m->J, &m->K);
  if (MATH_b_NulVectorWithEpsilon(&m->I, 1e-7f)) {
    // J parallel to K leaves no side direction; tilting J along X gives one. J (0,0,-1) becomes
    // (1,0,-1) and I = (0,-1,0).
    MATH_AddEqualVector(&m->J, &MATH_gst_BaseVectorI);
    MATH_CrossProduct(&m->I, &m->J, &m->K);
  }
  MATH_NormalizeEqualVector(&m->I);
  MATH_CrossProduct(&m->J, &m->K, &m->I);
  FinishAdd(m, reset);
}

void MATH_MakeRotationMatrix_KeepingXAxis(MATH_tdst_Matrix_* m, bool reset) {
  if (MATH_f_SqrNormVector(&m->I) == 0.0f) MATH_InitVector(&m->I, 1.0f, 0.0f, 0.0f);
  MATH_CrossProduct(&m->K, &m->I, &m->J);
  MATH_CrossProduct(&m->J, &m->K, &m->I);
  MATH_NormalizeEqualVector(&m->I);
  MATH_NormalizeEqualVector(&m->J);
  MATH_NormalizeEqualVector(&m->K);
  FinishAdd(m, reset);
}

void MATH_MakeRotationMatrix_KeepingYAxis(MATH_tdst_Matrix_* m, bool reset) {
  if (MATH_f_SqrNormVector(&m->J) == 0.0f) MATH_InitVector(&m->J, 0.0f, 1.0f, 0.0f);
  MATH_CrossProduct(&m->I, &m->J, &m->K);
  MATH_CrossProduct(&m->K, &m->I, &m->J);
  MATH_NormalizeEqualVector(&m->I);
  MATH_NormalizeEqualVector(&m->J);
  MATH_NormalizeEqualVector(&m->K);
  FinishAdd(m, reset);
}

void MATH_MakeRotationMatrix_KeepingZAxis(MATH_tdst_Matrix_* m, bool reset) {
  if (MATH_f_SqrNormVector(&m->K) == 0.0f) MATH_InitVector(&m->K, 0.0f, 0.0f, 1.0f);
  MATH_CrossProduct(&m->J, &m->K, &m->I);
  MATH_CrossProduct(&m->I, &m->J, &m->K);
  MATH_NormalizeEqualVector(&m->I);
  MATH_NormalizeEqualVector(&m->J);
  MATH_NormalizeEqualVector(&m->K);
  FinishAdd(m, reset);
}

void MATH_OrientMatrix_UsingSight(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* sight,
                                  const MATH_tdst_Vector_* up) {
  // No reset, so a placed and scaled matrix is re-aimed with its translation and scale kept.
  MATH_MakeRotationMatrix_UsingSight(m, sight, up, false);
}

void MATH_OrientMatrix_UsingBanking(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* sight,
                                    const MATH_tdst_Vector_* banking) {
  MATH_MakeRotationMatrix_UsingBanking(m, sight, banking, false);
}

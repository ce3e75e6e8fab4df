// Matrix parts and the type word: identity, copies, transposition, the 3x3 inverse, re-orthonormalisation
// and the type a matrix should carry.
#include <cmath>

#include "engine/base/MATHmatrix.h"

// Fills, copies and repairs the parts of a matrix: the rows I, J, K, the scale words, the
// translation, w and the type word that says which of them count. The functions that write only
// rows leave the type word to the caller, except the 3x3 copy, which can add the rotation bit.
// MATH_l_CalculateCorrectType works a type out from the values, using the re-orthonormalisation on
// the way, and returns it without storing it.
void MATH_SetIdentityMatrix(MATH_tdst_Matrix_* m) {
  MATH_InitVector(&m->I, 1.0f, 0.0f, 0.0f);
  MATH_InitVector(&m->J, 0.0f, 1.0f, 0.0f);
  MATH_InitVector(&m->K, 0.0f, 0.0f, 1.0f);
  m->Sx = m->Sy = m->Sz = 0.0f;
  MATH_InitVector(&m->T, 0.0f, 0.0f, 0.0f);
  m->w = 1.0f;
  MATH_SetIdentityType(m);
}

void MATH_CopyMatrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src) {
  if (dst == src) return;
  *dst = *src;
}

void MATH_Copy33Matrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src) {
  dst->I = src->I;
  dst->J = src->J;
  dst->K = src->K;
  // The rotation bit is only added: a dst that already carries it keeps it even when src has none.
  if (src->lType & MATH_Ci_Rotation) dst->lType |= MATH_Ci_Rotation;
}

void MATH_Transp33MatrixWithoutBuffer(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src) {
  // All three rows are copied before the first write, so dst may be src.
  const MATH_tdst_Vector_ i = src->I, j = src->J, k = src->K;
  MATH_InitVector(&dst->I, i.x, j.x, k.x);
  MATH_InitVector(&dst->J, i.y, j.y, k.y);
  MATH_InitVector(&dst->K, i.z, j.z, k.z);
}

void MATH_Set33Matrix(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* i, const MATH_tdst_Vector_* j,
                      const MATH_tdst_Vector_* k) {
  m->I = *i;
  m->J = *j;
  m->K = *k;
}

void MATH_SetMatrixWithType(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* i, const MATH_tdst_Vector_* j,
                            const MATH_tdst_Vector_* k, const MATH_tdst_Vector_* t,
                            const MATH_tdst_Vector_* s, float, uint32_t type) {
  m->lType = type;
  MATH_Set33Matrix(m, i, j, k);
  m->Sx = s->x;
  m->Sy = s->y;
  m->Sz = s->z;
  m->T = *t;
  m->w = 1.0f;
}

void MATH_Invert33Matrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src) {
  const MATH_tdst_Vector_ i = src->I, j = src->J, k = src->K;
  // The rows must be linearly independent, since the cofactors are divided by this determinant.
  // Rows (2,0,0), (0,4,0), (0,0,5) give det 40 and I.x = 20 / 40 = 0.5.
  const float det =
      i.x * (j.y * k.z - k.y * j.z) + j.x * (k.y * i.z - i.y * k.z) + k.x * (i.y * j.z - j.y * i.z);
  const float inv = 1.0f / det;
  MATH_InitVector(&dst->I, (j.y * k.z - j.z * k.y) * inv, (i.z * k.y - i.y * k.z) * inv,
                  (i.y * j.z - i.z * j.y) * inv);
  MATH_InitVector(&dst->J, (j.z * k.x - j.x * k.z) * inv, (i.x * k.z - i.z * k.x) * inv,
                  (i.z * j.x - i.x * j.z) * inv);
  MATH_InitVector(&dst->K, (j.x * k.y - j.y * k.x) * inv, (i.y * k.x - i.x * k.y) * inv,
                  (i.x * j.y - i.y * j.x) * inv);
}

void MATH_OrthonormalizeXYZ(MATH_tdst_Matrix_* m) {
  MATH_NormalizeEqualVector(&m->I);
  MATH_CrossProduct(&m->J, &m->K, &m->I);
  MATH_NormalizeEqualVector(&m->J);
  MATH_CrossProduct(&m->K, &m->I, &m->J);
  MATH_NormalizeEqualVector(&m->K);
}

void MATH_Orthonormalize(MATH_tdst_Matrix_* m) { MATH_OrthonormalizeXYZ(m); }

uint32_t MATH_l_CalculateCorrectType(MATH_tdst_Matrix_* m) {
  const uint32_t saved = m->lType;
  uint32_t type = MATH_Ci_Scale;
  // MATH_GetScale answers 1, 1, 1 without the scale bit, so the bit is forced on to read the
  // actual words.
  m->lType = MATH_Ci_Scale;
  MATH_tdst_Vector_ s;
  MATH_GetScale(&s, m);
  if (MATH_b_EqVectorWithEpsilon(&s, &MATH_gst_IdentityVector, 1e-4f) ||
      MATH_b_EqVectorWithEpsilon(&s, &MATH_gst_NulVector, 1e-4f))
    type &= ~MATH_Ci_Scale;

  MATH_tdst_Matrix_ tmp;
  MATH_SetIdentityMatrix(&tmp);
  tmp.lType = 0;
  MATH_Set33Matrix(&tmp, &m->I, &m->J, &m->K);
  if (MATH_b_EqVectorWithEpsilon(&tmp.I, &MATH_gst_BaseVectorI, 1e-4f) &&
      MATH_b_EqVectorWithEpsilon(&tmp.J, &MATH_gst_BaseVectorJ, 1e-4f) &&
      MATH_b_EqVectorWithEpsilon(&tmp.K, &MATH_gst_BaseVectorK, 1e-4f)) {
    // Rows within 1e-4 of the identity are snapped to it; others are orthonormalised. Either way
    // the caller's matrix changes.
    MATH_InitVector(&m->I, 1.0f, 0.0f, 0.0f);
    MATH_InitVector(&m->J, 0.0f, 1.0f, 0.0f);
    MATH_InitVector(&m->K, 0.0f, 0.0f, 1.0f);
    type &= ~MATH_Ci_Rotation;
  } else {
    MATH_Orthonormalize(m);
    type |= MATH_Ci_Rotation;
  }
  if (!MATH_b_EqVectorWithEpsilon(&m->T, &MATH_gst_NulVector, 1e-9f)) type |= MATH_Ci_Translation;
  // The type word is put back, so the caller must store the result itself.
  m->lType = saved;
  return type;
}

void MATH_ProjectVectorOnPlane(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* v, const MATH_tdst_Vector_* n,
                               const MATH_tdst_Vector_* d) {
  MATH_tdst_Vector_ diff;
  MATH_SubVector(&diff, d, n);
  // When d equals n the divisor is taken as 1, which requires a unit n. Otherwise v slides along
  // d: v (1,2,3), n (0,0,1), d (1,0,1) give f = -3 and (-2,2,0).
  const float c = MATH_f_SqrNormVector(&diff) == 0.0f ? 1.0f : MATH_f_DotProduct(d, n);
  // A direction parallel to the plane never meets it; dst is left unwritten.
  if (c == 0.0f) return;
  const float f = -MATH_f_DotProduct(v, n) / c;
  MATH_AddScaleVector(dst, v, d, f);
}

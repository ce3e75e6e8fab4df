// Applying matrices to vectors and points, products and inverses.
#include <cstring>

#include "engine/base/MATHmatrix.h"

namespace {

// The module-wide scratch of MATH_TransformVector: the transposed rotation, multiplied by the vector as a
// column. Shared by every caller, so the maths module runs on one thread at a time.
float s_TransposedRotation[3][3];

// The sixteen floats of a matrix as a plain 4x4 row-major array (rows I, J, K with their scale words, then
// T and w).
void Load44(float out[16], const MATH_tdst_Matrix_* m) { std::memcpy(out, m, 16 * sizeof(float)); }
void Store44(MATH_tdst_Matrix_* m, const float in[16]) { std::memcpy(m, in, 16 * sizeof(float)); }

// dst = a x b as 4x4 matrices (the point transform a, then b). dst is a third matrix.
void Mul44(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* a, const MATH_tdst_Matrix_* b) {
  float x[16], y[16], r[16];
  Load44(x, a);
  Load44(y, b);
  for (int row = 0; row < 16; row += 4) {
    const float x0 = x[row], x1 = x[row + 1], x2 = x[row + 2], x3 = x[row + 3];
    for (int col = 0; col < 4; ++col)
      r[row + col] = x0 * y[col] + x1 * y[4 + col] + x2 * y[8 + col] + x3 * y[12 + col];
  }
  Store44(dst, r);
}

// Without a scale the fourth column carries nothing; the plain 4x4 product needs it to be (0, 0, 0, 1).
void ClearFourthColumn(MATH_tdst_Matrix_* m) {
  m->Sx = m->Sy = m->Sz = 0.0f;
  m->w = 1.0f;
}

}  // namespace

void MATH_TransformVector(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* v) {
  if (!(m->lType & MATH_Ci_LinearMask)) {
    *dst = *v;
    return;
  }
  const MATH_tdst_Vector_ p = *v;
  if (!(m->lType & MATH_Ci_Scale)) {
    float(&t)[3][3] = s_TransposedRotation;
    t[0][0] = m->I.x, t[0][1] = m->J.x, t[0][2] = m->K.x;
    t[1][0] = m->I.y, t[1][1] = m->J.y, t[1][2] = m->K.y;
    t[2][0] = m->I.z, t[2][1] = m->J.z, t[2][2] = m->K.z;
    MATH_InitVector(dst, t[0][0] * p.x + t[0][1] * p.y + t[0][2] * p.z,
                    t[1][0] * p.x + t[1][1] * p.y + t[1][2] * p.z,
                    t[2][0] * p.x + t[2][1] * p.y + t[2][2] * p.z);
    return;
  }
  const float sx = p.x * m->Sx, sy = p.y * m->Sy, sz = p.z * m->Sz;
  MATH_InitVector(dst, sx * m->I.x + sy * m->J.x + sz * m->K.x, sx * m->I.y + sy * m->J.y + sz * m->K.y,
                  sx * m->I.z + sy * m->J.z + sz * m->K.z);
}

void MATH_TransformVectorNoScale(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m,
                                 const MATH_tdst_Vector_* v) {
  if (!(m->lType & MATH_Ci_LinearMask)) {
    *dst = *v;
    return;
  }
  const MATH_tdst_Vector_ p = *v;
  MATH_InitVector(dst, p.x * m->I.x + p.y * m->J.x + p.z * m->K.x, p.x * m->I.y + p.y * m->J.y + p.z * m->K.y,
                  p.x * m->I.z + p.y * m->J.z + p.z * m->K.z);
}

void MATH_TransformVertex(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* v) {
  MATH_TransformVector(dst, m, v);
  MATH_AddEqualVector(dst, &m->T);
}

void MATH_TransformVertexNoScale(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m,
                                 const MATH_tdst_Vector_* v) {
  MATH_TransformVectorNoScale(dst, m, v);
  MATH_AddEqualVector(dst, &m->T);
}

void MATH_VertexLocalToGlobal(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m,
                              const MATH_tdst_Vector_* v) {
  MATH_TransformVertex(dst, m, v);
}

void MATH_VectorLocalToGlobal(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m,
                              const MATH_tdst_Vector_* v) {
  MATH_TransformVectorNoScale(dst, m, v);
}

void MATH_VectorGlobalToLocal(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m,
                              const MATH_tdst_Vector_* v) {
  MATH_tdst_Matrix_ inv;
  MATH_InvertMatrix(&inv, m);
  MATH_TransformVectorNoScale(dst, &inv, v);
}

void MATH_VertexGlobalToLocal(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m,
                              const MATH_tdst_Vector_* v) {
  MATH_tdst_Matrix_ inv;
  MATH_InvertMatrix(&inv, m);
  MATH_TransformVector(dst, &inv, v);
  MATH_AddEqualVector(dst, &inv.T);
}

void MATH_MulMatrixMatrix(MATH_tdst_Matrix_* dst, MATH_tdst_Matrix_* a, MATH_tdst_Matrix_* b) {
  dst->lType = 0;
  if ((a->lType | b->lType) & MATH_Ci_Scale) {
    MATH_tdst_Matrix_ a2{}, b2{};
    MATH_MakeOGLMatrix(&a2, a);
    MATH_MakeOGLMatrix(&b2, b);
    Mul44(dst, &a2, &b2);
    MATH_tdst_Vector_ s;
    MATH_GetScaleFrom33Matrix(&s, dst);
    MATH_SetScale(dst, &s);
    if (dst->lType & MATH_Ci_Scale) {
      MATH_tdst_Vector_ inv;
      MATH_InitVector(&inv, 1.0f / s.x, 1.0f / s.y, 1.0f / s.z);
      MATH_Scale33Matrix(dst, dst, &inv);
    }
  } else {
    ClearFourthColumn(a);
    ClearFourthColumn(b);
    Mul44(dst, a, b);
  }
  if ((a->lType | b->lType) & MATH_Ci_Rotation) dst->lType |= MATH_Ci_Rotation;
  MATH_UpdateTranslationType(dst);
}

void MATH_MulMatrixMatrixForScaledAnim(MATH_tdst_Matrix_* dst, MATH_tdst_Matrix_* a, MATH_tdst_Matrix_* b) {
  dst->lType = 0;
  if ((a->lType | b->lType) & MATH_Ci_Scale) {
    MATH_tdst_Matrix_ a2 = *a, b2 = *b;
    ClearFourthColumn(&a2);
    ClearFourthColumn(&b2);
    Mul44(dst, &a2, &b2);
    if (a->Sx == 0.0f && a->Sy == 0.0f && a->Sz == 0.0f) {
      dst->Sx = dst->Sy = dst->Sz = 1.0f;
    } else if (b->Sx != 0.0f || b->Sy != 0.0f || b->Sz != 0.0f) {
      dst->Sx = a->Sx * b->Sx;
      dst->Sy = a->Sy * b->Sy;
      dst->Sz = a->Sz * b->Sz;
    } else {
      dst->Sx = a->Sx;
      dst->Sy = a->Sy;
      dst->Sz = a->Sz;
    }
    dst->lType |= MATH_Ci_Scale;
  } else {
    ClearFourthColumn(a);
    ClearFourthColumn(b);
    Mul44(dst, a, b);
  }
  if ((a->lType | b->lType) & MATH_Ci_Rotation) dst->lType |= MATH_Ci_Rotation;
  MATH_UpdateTranslationType(dst);
}

void MATH_Mul33MatrixMatrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* a, const MATH_tdst_Matrix_* b,
                            bool flag) {
  if (!(a->lType & MATH_Ci_LinearMask)) {
    MATH_Copy33Matrix(dst, b);
    return;
  }
  if (!(b->lType & MATH_Ci_LinearMask)) {
    MATH_Copy33Matrix(dst, a);
    return;
  }
  const MATH_tdst_Vector_* rows[3] = {&a->I, &a->J, &a->K};
  MATH_tdst_Vector_* out[3] = {&dst->I, &dst->J, &dst->K};
  for (int r = 0; r < 3; ++r) {
    const MATH_tdst_Vector_& s = *rows[r];
    MATH_InitVector(out[r], s.x * b->I.x + s.y * b->J.x + s.z * b->K.x,
                    s.x * b->I.y + s.y * b->J.y + s.z * b->K.y, s.x * b->I.z + s.y * b->J.z + s.z * b->K.z);
  }
  if (flag && ((a->lType | b->lType) & MATH_Ci_Rotation)) dst->lType |= MATH_Ci_Rotation;
}

void MATH_InvertMatrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src) {
  MATH_tdst_Vector_ negT;
  MATH_NegVector(&negT, &src->T);
  MATH_Transp33MatrixWithoutBuffer(dst, src);
  dst->lType = src->lType;
  if (src->lType & MATH_Ci_Scale) {
    dst->Sx = 1.0f / src->Sx;
    dst->Sy = 1.0f / src->Sy;
    dst->Sz = 1.0f / src->Sz;
  }
  MATH_TransformVector(&dst->T, dst, &negT);
}

void MATH_InvertMatrixForScaledAnim(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src) {
  MATH_Transp33MatrixWithoutBuffer(dst, src);
  dst->Sx = dst->Sy = dst->Sz = 0.0f;
  dst->lType = src->lType & ~MATH_Ci_Scale;
  MATH_tdst_Vector_ negT;
  MATH_NegVector(&negT, &src->T);
  MATH_TransformVector(&dst->T, dst, &negT);
  if (src->lType & MATH_Ci_Scale) {
    dst->Sx = 1.0f / src->Sx;
    dst->Sy = 1.0f / src->Sy;
    dst->Sz = 1.0f / src->Sz;
  }
}

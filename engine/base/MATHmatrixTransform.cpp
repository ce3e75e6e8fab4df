// Applying matrices to vectors and points, products and inverses.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/base/MATHmatrix.h"

namespace {

// Four floats in one register. The operations are IEEE ones lane by lane, so a product computed four
// lanes at once gives the bits of the same product computed one float at a time in the same order.
typedef float V4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

// v with its fourth lane replaced by w, by masks (a lane write would go through memory).
inline V4 WithW(V4 v, float w) {
  const I4 xyz = {-1, -1, -1, 0};
  const V4 ww = {w, w, w, w};
  return reinterpret_cast<V4>((reinterpret_cast<I4>(v) & xyz) | (reinterpret_cast<I4>(ww) & ~xyz));
}

inline V4 Load4(const float* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store4(float* p, V4 v) { std::memcpy(p, &v, sizeof v); }

// The rows of a matrix as a plain 4x4 row-major array (rows I, J, K with their scale words, then T and w).
struct Rows {
  V4 r[4];
};
inline Rows LoadRows(const MATH_tdst_Matrix_* m) {
  const float* f = &m->I.x;
  return {{Load4(f), Load4(f + 4), Load4(f + 8), Load4(f + 12)}};
}
inline void StoreRows(MATH_tdst_Matrix_* m, const Rows& x) {
  float* f = &m->I.x;
  for (int i = 0; i < 4; ++i) Store4(f + 4 * i, x.r[i]);
}

// x * y as 4x4 matrices (the point transform x, then y): each row of the result is
// x0 Y0 + x1 Y1 + x2 Y2 + x3 Y3, summed in that order.
inline Rows Mul44(const Rows& x, const Rows& y) {
  Rows out;
  for (int row = 0; row < 4; ++row) {
    const V4 a = x.r[row];
    out.r[row] = a[0] * y.r[0] + a[1] * y.r[1] + a[2] * y.r[2] + a[3] * y.r[3];
  }
  return out;
}

// Without a scale the fourth column carries nothing; the plain 4x4 product needs it to be (0, 0, 0, 1).
// The operand is cleared in place, and its rows are given as they now read.
inline Rows ClearFourthColumn(MATH_tdst_Matrix_* m) {
  Rows x = LoadRows(m);
  for (int i = 0; i < 3; ++i) x.r[i] = WithW(x.r[i], 0.0f);
  x.r[3] = WithW(x.r[3], 1.0f);
  m->Sx = m->Sy = m->Sz = 0.0f;
  m->w = 1.0f;
  return x;
}

// MATH_MakeOGLMatrix's result, as rows: the scale folded into the rows, fourth column (0, 0, 0, 1); or
// the matrix as it stands with w = 1 when it has no scale.
inline Rows OglRows(const MATH_tdst_Matrix_* m) {
  Rows x = LoadRows(m);
  if (m->lType & MATH_Ci_Scale) {
    x.r[0] = WithW(x.r[0] * m->Sx, 0.0f);
    x.r[1] = WithW(x.r[1] * m->Sy, 0.0f);
    x.r[2] = WithW(x.r[2] * m->Sz, 0.0f);
  }
  x.r[3] = WithW(x.r[3], 1.0f);
  return x;
}

// MATH_GetScaleFrom33Matrix of rows I, J, K: their lengths, each rounded to four decimals, in the
// first three lanes (the same operations as one row at a time, three lanes at once).
inline V4 RowScales(const Rows& x) {
  const V4 q0 = x.r[0] * x.r[0], q1 = x.r[1] * x.r[1], q2 = x.r[2] * x.r[2];
#if defined(__SSE2__)
  const V4 lo = reinterpret_cast<V4>(_mm_unpacklo_ps(reinterpret_cast<__m128>(q0), reinterpret_cast<__m128>(q1)));
  const V4 hi = reinterpret_cast<V4>(_mm_unpackhi_ps(reinterpret_cast<__m128>(q0), reinterpret_cast<__m128>(q1)));
  const V4 q2x = {q2[0], q2[0], q2[0], q2[0]}, q2y = {q2[1], q2[1], q2[1], q2[1]}, q2z = {q2[2], q2[2], q2[2], q2[2]};
  const V4 xs = reinterpret_cast<V4>(_mm_movelh_ps(reinterpret_cast<__m128>(lo), reinterpret_cast<__m128>(q2x)));
  const V4 ys = reinterpret_cast<V4>(_mm_movehl_ps(reinterpret_cast<__m128>(q2y), reinterpret_cast<__m128>(lo)));
  const V4 zs = reinterpret_cast<V4>(_mm_movelh_ps(reinterpret_cast<__m128>(hi), reinterpret_cast<__m128>(q2z)));
  const V4 len = reinterpret_cast<V4>(_mm_sqrt_ps(reinterpret_cast<__m128>(xs + ys + zs)));
  // A length is never negative: the rounding's k - 0.5 arm only meets k = 0 (and NaN), where it
  // truncates to what k + 0.5 does.
  const V4 f = len * 10000.0f + 0.5f;
  // Truncation as MATH_l_FloatToInt: NaN and large negatives give INT32_MIN, large positives INT32_MAX.
  I4 n = reinterpret_cast<I4>(_mm_cvttps_epi32(reinterpret_cast<__m128>(f)));
  const I4 big = f >= 2147483648.0f;
  n = (n & ~big) | (I4{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX} & big);
  return reinterpret_cast<V4>(_mm_cvtepi32_ps(reinterpret_cast<__m128i>(n))) * 0.0001f;
#else
  // MATH_GetScaleFrom33Matrix's rounding of a row's length, one row at a time.
  auto RoundToFourDecimals = [](float length) {
    const float k = 10000.0f * length;
    const int32_t n = MATH_l_FloatToInt(k > 0.0f ? k + 0.5f : k - 0.5f);
    return static_cast<float>(n) * 0.0001f;
  };
  V4 s = {};
  const V4* q[3] = {&q0, &q1, &q2};
  for (int i = 0; i < 3; ++i) s[i] = RoundToFourDecimals(std::sqrt((*q[i])[0] + (*q[i])[1] + (*q[i])[2]));
  return s;
#endif
}

// MATH_SetScale's test of scales (first three lanes) that mean no scale: all within 1e-4 of 0, or all
// within 1e-4 of MATH_gst_IdentityVector (a NaN is within nothing).
inline bool NearNoScale(V4 s) {
#if defined(__SSE2__)
  const V4 one = {MATH_gst_IdentityVector.x, MATH_gst_IdentityVector.y, MATH_gst_IdentityVector.z, 0.0f};
  const I4 magnitude = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
  const V4 eps = {1e-4f, 1e-4f, 1e-4f, 1e-4f};
  const I4 near0 = reinterpret_cast<V4>(reinterpret_cast<I4>(s) & magnitude) <= eps;
  const I4 near1 = reinterpret_cast<V4>(reinterpret_cast<I4>(one - s) & magnitude) <= eps;
  return (_mm_movemask_ps(reinterpret_cast<__m128>(near0)) & 7) == 7 ||
         (_mm_movemask_ps(reinterpret_cast<__m128>(near1)) & 7) == 7;
#else
  const MATH_tdst_Vector_ v = {s[0], s[1], s[2]};
  MATH_tdst_Vector_ d;
  MATH_SubVector(&d, &MATH_gst_IdentityVector, &v);
  return MATH_b_NulVectorWithEpsilon(&v, 1e-4f) || MATH_b_NulVectorWithEpsilon(&d, 1e-4f);
#endif
}

// MATH_UpdateTranslationType on the rows about to be stored, read from registers.
inline void StoreWithTranslationType(MATH_tdst_Matrix_* m, const Rows& x) {
  StoreRows(m, x);
  const V4 sq = x.r[3] * x.r[3];
  if (sq[0] + sq[1] + sq[2] != 0.0f)
    m->lType |= MATH_Ci_Translation;
  else
    m->lType &= ~MATH_Ci_Translation;
}


}  // namespace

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
  const uint32_t types = a->lType | b->lType;
  if (types & MATH_Ci_Scale) {
    // The scaled operands folded into plain rows, their product, then its row lengths taken out again
    // as the scale (MATH_MakeOGLMatrix, MATH_GetScaleFrom33Matrix, MATH_SetScale, MATH_Scale33Matrix).
    Rows r = Mul44(OglRows(a), OglRows(b));
    const V4 sv = RowScales(r);
    if (NearNoScale(sv)) {
      for (int i = 0; i < 3; ++i) r.r[i] = WithW(r.r[i], 0.0f);
    } else {
      dst->lType |= MATH_Ci_Scale;
      const V4 inv = V4{1.0f, 1.0f, 1.0f, 1.0f} / WithW(sv, 1.0f);
      r.r[0] = WithW(r.r[0] * inv[0], sv[0]);
      r.r[1] = WithW(r.r[1] * inv[1], sv[1]);
      r.r[2] = WithW(r.r[2] * inv[2], sv[2]);
    }
    if (types & MATH_Ci_Rotation) dst->lType |= MATH_Ci_Rotation;
    StoreWithTranslationType(dst, r);
  } else {
    const Rows x = ClearFourthColumn(a);
    const Rows y = ClearFourthColumn(b);
    if (types & MATH_Ci_Rotation) dst->lType |= MATH_Ci_Rotation;
    StoreWithTranslationType(dst, Mul44(x, y));
  }
}

void MATH_MulMatrixMatrixForScaledAnim(MATH_tdst_Matrix_* dst, MATH_tdst_Matrix_* a, MATH_tdst_Matrix_* b) {
  dst->lType = 0;
  if ((a->lType | b->lType) & MATH_Ci_Scale) {
    MATH_tdst_Matrix_ a2 = *a, b2 = *b;
    const Rows x = ClearFourthColumn(&a2);
    const Rows y = ClearFourthColumn(&b2);
    StoreRows(dst, Mul44(x, y));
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
    const Rows x = ClearFourthColumn(a);
    const Rows y = ClearFourthColumn(b);
    StoreRows(dst, Mul44(x, y));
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

// Matrices of the maths module: parts and type word (MATHmatrixBase), scale (MATHmatrixScale), and applying
// and combining matrices (MATHmatrixTransform). The destination comes first.
//
// The maths module is used by one thread at a time: MATH_MatrixBlend keeps its quaternions in statics.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "engine/base/MATHstruct.h"
#include "engine/base/MATHvector.h"

extern MATH_tdst_Matrix_ MATH_gst_IdentityMatrix;

// Parts and type word.
inline MATH_tdst_Vector_* MATH_pst_GetTranslation(MATH_tdst_Matrix_* m) { return &m->T; }
inline MATH_tdst_Vector_* MATH_pst_GetYAxis(MATH_tdst_Matrix_* m) { return &m->J; }
inline void MATH_SetTranslationType(MATH_tdst_Matrix_* m) { m->lType |= MATH_Ci_Translation; }
inline void MATH_SetRotationType(MATH_tdst_Matrix_* m) { m->lType |= MATH_Ci_Rotation; }
inline void MATH_SetScaleType(MATH_tdst_Matrix_* m) { m->lType |= MATH_Ci_Scale; }
// Clears the linear bits; the translation bit stays.
inline void MATH_SetIdentityType(MATH_tdst_Matrix_* m) { m->lType &= ~MATH_Ci_LinearMask; }
inline bool MATH_b_TestScaleType(const MATH_tdst_Matrix_* m) { return (m->lType & MATH_Ci_Scale) != 0; }
inline bool MATH_b_TestRotationType(const MATH_tdst_Matrix_* m) { return (m->lType & MATH_Ci_Rotation) != 0; }
inline bool MATH_b_TestAnyLinearType(const MATH_tdst_Matrix_* m) {
  return (m->lType & MATH_Ci_LinearMask) != 0;
}

inline void MATH_SetTranslation(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* v) {
  m->T = *v;
  m->lType |= MATH_Ci_Translation;
}
inline void MATH_ClearTranslation(MATH_tdst_Matrix_* m) {
  MATH_InitVector(&m->T, 0.0f, 0.0f, 0.0f);
  m->lType &= ~MATH_Ci_Translation;
}
inline void MATH_UpdateTranslationType(MATH_tdst_Matrix_* m) {
  if (MATH_f_SqrNormVector(&m->T) != 0.0f)
    m->lType |= MATH_Ci_Translation;
  else
    m->lType &= ~MATH_Ci_Translation;
}
// Scale words 0.0, scale bit cleared.
inline void MATH_ClearScale(MATH_tdst_Matrix_* m) {
  m->Sx = m->Sy = m->Sz = 0.0f;
  m->lType &= ~MATH_Ci_Scale;
}

void MATH_SetIdentityMatrix(MATH_tdst_Matrix_* m);
void MATH_CopyMatrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src);
void MATH_Copy33Matrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src);
// All nine values are read before any is written, so dst may be src.
void MATH_Transp33MatrixWithoutBuffer(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src);
void MATH_Set33Matrix(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* i, const MATH_tdst_Vector_* j,
                      const MATH_tdst_Vector_* k);
// The float f is not used.
void MATH_SetMatrixWithType(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* i, const MATH_tdst_Vector_* j,
                            const MATH_tdst_Vector_* k, const MATH_tdst_Vector_* t,
                            const MATH_tdst_Vector_* s, float f, uint32_t type);
// Inverse of the 3x3 part by the adjugate; callers pass invertible matrices (there is no determinant test).
void MATH_Invert33Matrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src);
void MATH_OrthonormalizeXYZ(MATH_tdst_Matrix_* m);
void MATH_Orthonormalize(MATH_tdst_Matrix_* m);
// The type word m should have; snaps or re-orthonormalises the rows but leaves m's type word as it was.
uint32_t MATH_l_CalculateCorrectType(MATH_tdst_Matrix_* m);
// Projects v along d onto the plane through the origin with normal n; dst untouched when d is parallel
// to the plane.
void MATH_ProjectVectorOnPlane(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* v, const MATH_tdst_Vector_* n,
                               const MATH_tdst_Vector_* d);

// Scale.
void MATH_GetScale(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m);
void MATH_SetScale(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* s);
void MATH_SetZoom(MATH_tdst_Matrix_* m, float f);
float MATH_GetMaxScale(const MATH_tdst_Matrix_* m);
// Row lengths, each rounded to four decimals.
void MATH_GetScaleFrom33Matrix(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m);
void MATH_Mul33Matrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src, float f);
void MATH_Scale33Matrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src, const MATH_tdst_Vector_* v);
// Folds the scale into the rows: a plain 4x4 matrix with fourth column (0, 0, 0, 1).
void MATH_MakeOGLMatrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src);

// Applying and combining.
// The transforms are inline: they sit in the innermost loops of the skinning and the geometry.
// A vector: the rows, scaled when the type word says so (v.x Sx) I + (v.y Sy) J + (v.z Sz) K.
// The transforms read everything into locals before the one store: dst may be v, and a store through dst
// could otherwise make the compiler reload the matrix.
#if defined(__SSE2__)
namespace MATH_detail {
// Row k of the matrix's 4x4 array (I Sx, J Sy, K Sz, T w) in one register.
inline __m128 Row(const MATH_tdst_Matrix_* m, int k) { return _mm_loadu_ps(reinterpret_cast<const float*>(m) + 4 * k); }
// The transformed vector in lanes 0-2 (lane 3 carries nothing). Each lane is x I + y J + z K summed in
// that order, one IEEE operation at a time: the bits of the same sums written one float at a time.
inline __m128 TransformedVector(const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_& p) {
  const uint32_t type = m->lType;
  float x = p.x, y = p.y, z = p.z;
  if (!(type & MATH_Ci_LinearMask)) return _mm_setr_ps(x, y, z, 0.0f);
  if (type & MATH_Ci_Scale) x *= m->Sx, y *= m->Sy, z *= m->Sz;
  const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(x), Row(m, 0)), _mm_mul_ps(_mm_set1_ps(y), Row(m, 1)));
  return _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(z), Row(m, 2)));
}
inline void Store3(MATH_tdst_Vector_* dst, __m128 v) {
  _mm_storel_pi(reinterpret_cast<__m64*>(dst), v);
  _mm_store_ss(&dst->z, _mm_movehl_ps(v, v));
}
}  // namespace MATH_detail

inline void MATH_TransformVector(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* v) {
  MATH_detail::Store3(dst, MATH_detail::TransformedVector(m, *v));
}
// A point: the vector transform, then the translation.
inline void MATH_TransformVertex(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* v) {
  MATH_detail::Store3(dst, _mm_add_ps(MATH_detail::TransformedVector(m, *v), MATH_detail::Row(m, 3)));
}
#else
inline MATH_tdst_Vector_ MATH_st_TransformedVector(const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_& p) {
  const uint32_t type = m->lType;
  if (!(type & MATH_Ci_LinearMask)) return p;
  const MATH_tdst_Vector_ i = m->I, j = m->J, k = m->K;
  if (!(type & MATH_Ci_Scale))
    return {i.x * p.x + j.x * p.y + k.x * p.z, i.y * p.x + j.y * p.y + k.y * p.z,
            i.z * p.x + j.z * p.y + k.z * p.z};
  const float sx = p.x * m->Sx, sy = p.y * m->Sy, sz = p.z * m->Sz;
  return {sx * i.x + sy * j.x + sz * k.x, sx * i.y + sy * j.y + sz * k.y, sx * i.z + sy * j.z + sz * k.z};
}
inline void MATH_TransformVector(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* v) {
  *dst = MATH_st_TransformedVector(m, *v);
}
// A point: the vector transform, then the translation.
inline void MATH_TransformVertex(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* v) {
  const MATH_tdst_Vector_ t = m->T, r = MATH_st_TransformedVector(m, *v);
  *dst = {r.x + t.x, r.y + t.y, r.z + t.z};
}
#endif
void MATH_TransformVectorNoScale(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m,
                                 const MATH_tdst_Vector_* v);
void MATH_TransformVertexNoScale(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m,
                                 const MATH_tdst_Vector_* v);
void MATH_VertexLocalToGlobal(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* v);
void MATH_VectorLocalToGlobal(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* v);
void MATH_VectorGlobalToLocal(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* v);
void MATH_VertexGlobalToLocal(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* v);
// A followed by B. dst must be a third matrix. Without scale in either operand, the operands' scale words
// are set to 0.0 and their w to 1.0 in place (those words carry nothing then).
void MATH_MulMatrixMatrix(MATH_tdst_Matrix_* dst, MATH_tdst_Matrix_* a, MATH_tdst_Matrix_* b);
// Rotations and translations combined without scale, the scales multiplied apart.
void MATH_MulMatrixMatrixForScaledAnim(MATH_tdst_Matrix_* dst, MATH_tdst_Matrix_* a, MATH_tdst_Matrix_* b);
// dst must not be A or B.
void MATH_Mul33MatrixMatrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* a, const MATH_tdst_Matrix_* b,
                            bool flag);
// dst may be src.
void MATH_InvertMatrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src);
// dst must not be src.
void MATH_InvertMatrixForScaledAnim(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src);

// Vector operations of the maths module. The destination comes first; results may alias operands.
#pragma once

#include <cmath>

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHstruct.h"

// Component-wise arithmetic, products, lengths, normalization, comparison and blending of
// three-float vectors, all inline. Results go through MATH_InitVector, whose by-value floats are
// fully computed before its first store, and that is what lets a destination alias an operand.
// Lengths build on MATH_f_DotProduct. The normalizers differ in what they do with a zero-length
// source, so they are not interchangeable. The extern vectors are writable globals: a store
// through one changes it for every user.
extern MATH_tdst_Vector_ MATH_gst_IdentityVector;
extern MATH_tdst_Vector_ MATH_gst_BaseVectorI;
extern MATH_tdst_Vector_ MATH_gst_BaseVectorJ;
extern MATH_tdst_Vector_ MATH_gst_BaseVectorK;
extern MATH_tdst_Vector_ MATH_gst_NulVector;

inline void MATH_InitVector(MATH_tdst_Vector_* v, float x, float y, float z) {
  v->x = x;
  v->y = y;
  v->z = z;
}
inline void MATH_CopyVector(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* src) { *dst = *src; }

inline void MATH_AddVector(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b) {
  MATH_InitVector(dst, a->x + b->x, a->y + b->y, a->z + b->z);
}
inline void MATH_AddEqualVector(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* a) {
  MATH_AddVector(dst, dst, a);
}
inline void MATH_SubVector(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b) {
  MATH_InitVector(dst, a->x - b->x, a->y - b->y, a->z - b->z);
}
inline void MATH_SubEqualVector(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* a) {
  MATH_SubVector(dst, dst, a);
}
inline void MATH_ScaleVector(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* a, float f) {
  MATH_InitVector(dst, a->x * f, a->y * f, a->z * f);
}
inline void MATH_ScaleEqualVector(MATH_tdst_Vector_* v, float f) { MATH_ScaleVector(v, v, f); }
// a + b f
inline void MATH_AddScaleVector(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* a,
                                const MATH_tdst_Vector_* b, float f) {
  MATH_InitVector(dst, a->x + b->x * f, a->y + b->y * f, a->z + b->z * f);
}
inline void MATH_NegVector(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* a) {
  MATH_InitVector(dst, -a->x, -a->y, -a->z);
}
inline void MATH_NegEqualVector(MATH_tdst_Vector_* v) { MATH_NegVector(v, v); }
// Component by component, neither a dot nor a cross product: (1, 2, 3) and (4, 5, 6) give (4, 10,
// 18).
inline void MATH_MulTwoVectors(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* a,
                               const MATH_tdst_Vector_* b) {
  MATH_InitVector(dst, a->x * b->x, a->y * b->y, a->z * b->z);
}
inline float MATH_f_DotProduct(const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z;
}
inline float MATH_f_SqrNormVector(const MATH_tdst_Vector_* a) { return MATH_f_DotProduct(a, a); }
// a x b; both operands are read before dst is written.
inline void MATH_CrossProduct(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* a,
                              const MATH_tdst_Vector_* b) {
  // Operand order sets the sign: (1, 0, 0) x (0, 1, 0) gives (0, 0, 1), and swapping the two gives
  // (0, 0, -1).
  MATH_InitVector(dst, a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
}
inline float MATH_f_NormVector(const MATH_tdst_Vector_* a) { return std::sqrt(MATH_f_SqrNormVector(a)); }

// src / |src|; dst is left untouched when src is exactly the null vector.
inline void MATH_NormalizeVector(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* src) {
  if (src->x == 0.0f && src->y == 0.0f && src->z == 0.0f) return;
  // One division, then three products: (3, 0, 4) has length 5, so it is scaled by 0.2 to (0.6, 0,
  // 0.8).
  MATH_ScaleVector(dst, src, 1.0f / MATH_f_NormVector(src));
}
inline void MATH_NormalizeEqualVector(MATH_tdst_Vector_* v) { MATH_NormalizeVector(v, v); }
// Like MATH_NormalizeVector, but a source of squared length 0 gives the null vector.
inline void MATH_NormalizeAnyVector(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* src) {
  // The test is on the squared length, so components around 1e-30, whose squares underflow to 0,
  // also end up as the null vector instead of being divided by zero.
  const float sq = MATH_f_SqrNormVector(src);
  if (sq == 0.0f) {
    MATH_InitVector(dst, 0.0f, 0.0f, 0.0f);
    return;
  }
  MATH_ScaleVector(dst, src, 1.0f / std::sqrt(sq));
}
// Unchanged when the squared length is 0 (also when it underflows).
inline void MATH_NormalizeEqualAnyVector(MATH_tdst_Vector_* v) {
  const float sq = MATH_f_SqrNormVector(v);
  if (sq == 0.0f) return;
  MATH_ScaleVector(v, v, 1.0f / std::sqrt(sq));
}
// Goes through unit length first: (3, 0, 4) with n = 10 becomes (0.6, 0, 0.8), then (6, 0, 8). A
// negative n reverses the direction.
inline void MATH_SetNormVector(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* src, float n) {
  MATH_NormalizeVector(dst, src);
  MATH_ScaleVector(dst, dst, n);
}
// Each axis is tested on its own, bound included, not the length: (0.1, 0.1, 0.1) passes with eps
// 0.1 although it is about 0.17 long.
inline bool MATH_b_NulVectorWithEpsilon(const MATH_tdst_Vector_* v, float eps) {
  return std::fabs(v->x) <= eps && std::fabs(v->y) <= eps && std::fabs(v->z) <= eps;
}
inline bool MATH_b_NulVector(const MATH_tdst_Vector_* v) {
  return v->x == 0.0f && v->y == 0.0f && v->z == 0.0f;
}
inline bool MATH_b_EqVectorWithEpsilon(const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b, float eps) {
  return std::fabs(a->x - b->x) <= eps && std::fabs(a->y - b->y) <= eps && std::fabs(a->z - b->z) <= eps;
}
// t clamped to [0, 1]; a (1 - t) + b t.
inline void MATH_BlendVector(MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b,
                             float t) {
  // Without the clamp the blend would extrapolate past a or b. With t = 0.25, components 0 and 8
  // give 2; t = 1.5 gives b.
  t = MATH_f_FloatLimit(t, 0.0f, 1.0f);
  const float u = 1.0f - t;
  MATH_InitVector(dst, a->x * u + b->x * t, a->y * u + b->y * t, a->z * u + b->z * t);
}

// Quaternions, their conversions to and from matrices, spherical and matrix blends, and the compressed
// vector and quaternion forms of animation and event data.
//
// MATH_MatrixBlend keeps its quaternion pair in statics shared by every caller: a sequence that passes
// newPair false must not be interleaved with another caller's blend (main thread only).
#pragma once

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHstruct.h"

inline float MATH_f_QuaternionDotProduct(const MATH_tdst_Quaternion_* a, const MATH_tdst_Quaternion_* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
inline void MATH_NegQuaternion(MATH_tdst_Quaternion_* q) {
  q->x = -q->x;
  q->y = -q->y;
  q->z = -q->z;
  q->w = -q->w;
}
inline void MATH_CopyQuaternion(MATH_tdst_Quaternion_* dst, const MATH_tdst_Quaternion_* src) { *dst = *src; }
// dst = src times the reciprocal-square-root estimate of its squared length.
void MATH_NormalizeQuaternion(MATH_tdst_Quaternion_* dst, const MATH_tdst_Quaternion_* src);
// Hamilton product a b; dst must not be a or b.
void MATH_MulQuaternion(MATH_tdst_Quaternion_* dst, const MATH_tdst_Quaternion_* a,
                        const MATH_tdst_Quaternion_* b);
// The caller supplies the angle between a and b and the reciprocal of its sine.
void MATH_Slerp(MATH_tdst_Quaternion_* dst, float t, const MATH_tdst_Quaternion_* a,
                const MATH_tdst_Quaternion_* b, float angle, float invSin);
// Without the shortest flag the weights are those of a fixed angle of 1.57 with no dot product; with it b
// may be negated in place.
void MATH_QuaternionBlend(MATH_tdst_Quaternion_* dst, const MATH_tdst_Quaternion_* a,
                          MATH_tdst_Quaternion_* b, float t, bool shortest);
void MATH_ConvertQuaternionToMatrix(MATH_tdst_Matrix_* m, const MATH_tdst_Quaternion_* q);
// The three rows of the rotation of q alone: nothing else of m changes.
void MATH_SetRotationRowsFromQuaternion(MATH_tdst_Matrix_* m, const MATH_tdst_Quaternion_* q);
// Inline: animation converts every bone's matrix each frame. The entries are read as each branch needs
// them and the quaternion is normalised in registers before the one store.
inline void MATH_ConvertMatrixToQuaternion(MATH_tdst_Quaternion_* q, const MATH_tdst_Matrix_* m) {
  const float ix = m->I.x, jy = m->J.y, kz = m->K.z;
  const float tr = ix + jy + kz;
  MATH_tdst_Quaternion_ r;
  if (tr > 0.0f) {
    const float s = fNormalSqrt(1.0f + tr), f = 0.5f / s;
    r = {(m->J.z - m->K.y) * f, (m->K.x - m->I.z) * f, (m->I.y - m->J.x) * f, 0.5f * s};
  } else if (ix >= jy && ix >= kz) {
    const float s = fNormalSqrt(1.0f + ix - jy - kz), f = 0.5f / s;
    r = {0.5f * s, (m->J.x + m->I.y) * f, (m->K.x + m->I.z) * f, (m->J.z - m->K.y) * f};
  } else if (jy > ix && jy >= kz) {
    const float s = fNormalSqrt(1.0f - ix + jy - kz), f = 0.5f / s;
    r = {(m->I.y + m->J.x) * f, 0.5f * s, (m->K.y + m->J.z) * f, (m->K.x - m->I.z) * f};
  } else {
    const float s = fNormalSqrt(1.0f - ix - jy + kz), f = 0.5f / s;
    r = {(m->I.z + m->K.x) * f, (m->J.z + m->K.y) * f, 0.5f * s, (m->I.y - m->J.x) * f};
  }
  const float n = fNormalInvSqrt(MATH_f_QuaternionDotProduct(&r, &r));
  *q = {r.x * n, r.y * n, r.z * n, r.w * n};
}
// With newPair false, A and B are not read: the pair of the last newPair call is blended.
void MATH_MatrixBlend(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* a, const MATH_tdst_Matrix_* b, float t,
                      bool newPair);
// Turns a towards b by the fraction t, the length blended between |a| and |b|; axis may be null.
void MATH_VectorBlendRotate(const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b, float t,
                            MATH_tdst_Vector_* dst, const MATH_tdst_Vector_* axis);

// Compressed forms.
void MATH_UncompressAbsoluteVector(MATH_tdst_Vector_* dst, const MATH_tdst_CompressedVector_* cv);
void MATH_UncompressRelativeVector(MATH_tdst_Vector_* dst, const MATH_tdst_CompressedVector_* cv);
void MATH_UltraUncompressXVector(MATH_tdst_Vector_* dst, const MATH_tdst_UltraCompressedVector_* uv);
void MATH_UltraUncompressYVector(MATH_tdst_Vector_* dst, const MATH_tdst_UltraCompressedVector_* uv);
void MATH_UltraUncompressZVector(MATH_tdst_Vector_* dst, const MATH_tdst_UltraCompressedVector_* uv);
void MATH_UncompressUnitQuaternion(MATH_tdst_Quaternion_* q, const MATH_tdst_CompressedQuaternion_* cq);
void MATH_CompressUnitQuaternion(MATH_tdst_CompressedQuaternion_* cq, const MATH_tdst_Quaternion_* q);

// Scalar decoders: 23-bit sign and magnitude over 2^23 - 1; s / 32768; c / 127.
void MATH_24ToFloat(float& f, const unsigned char* p);
void MATH_16ToFloat(float& f, short s);
void MATH_8ToFloat(float& f, char c);

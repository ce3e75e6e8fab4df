// Quaternions, their conversions to and from matrices, spherical and matrix blends, and the compressed
// vector and quaternion forms of animation and event data.
//
// MATH_MatrixBlend keeps its quaternion pair in statics shared by every caller: a sequence that passes
// newPair false must not be interleaved with another caller's blend (main thread only).
#pragma once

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
void MATH_ConvertMatrixToQuaternion(MATH_tdst_Quaternion_* q, const MATH_tdst_Matrix_* m);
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

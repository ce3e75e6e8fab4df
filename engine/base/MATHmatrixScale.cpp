// The scale words of a matrix: reading, setting and folding them into the rows.
#include "engine/base/MATHmatrix.h"

// Reads, stores and applies the scale of a matrix. The words Sx, Sy, Sz count only while the type
// word has the scale bit; without it the readers answer 1. The setters drop a scale that is close
// enough to 1 instead of storing it, and the remaining functions measure row lengths or multiply
// the rows themselves.
void MATH_GetScale(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m) {
  if (m->lType & MATH_Ci_Scale)
    MATH_InitVector(dst, m->Sx, m->Sy, m->Sz);
  else
    MATH_InitVector(dst, 1.0f, 1.0f, 1.0f);
}

void MATH_SetScale(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* s) {
  MATH_tdst_Vector_ d;
  MATH_SubVector(&d, &MATH_gst_IdentityVector, s);
  // A null scale means no scale, just as 1, 1, 1 does. (1, 1, 2) passes neither test and is
  // stored.
  if (MATH_b_NulVectorWithEpsilon(s, 1e-4f) || MATH_b_NulVectorWithEpsilon(&d, 1e-4f)) {
    MATH_ClearScale(m);
    return;
  }
  m->Sx = s->x;
  m->Sy = s->y;
  m->Sz = s->z;
  m->lType |= MATH_Ci_Scale;
}

void MATH_SetZoom(MATH_tdst_Matrix_* m, float f) {
  if (std::fabs(1.0f - f) < 1e-4f) {
    MATH_ClearScale(m);
    return;
  }
  m->Sx = m->Sy = m->Sz = f;
  m->lType |= MATH_Ci_Scale;
}

float MATH_GetMaxScale(const MATH_tdst_Matrix_* m) {
  if (!(m->lType & MATH_Ci_Scale)) return 1.0f;
  // The comparison is signed: (-3, 1, 2) gives 2.
  float s = m->Sx;
  if (m->Sy > s) s = m->Sy;
  if (m->Sz > s) s = m->Sz;
  return s;
}

namespace {
float RoundToFourDecimals(float length) {
  const float k = 10000.0f * length;
  // Half is added away from zero before truncation, so small drift disappears: 1.00004 gives
  // 10000.4, then 10000, then 1.
  const int32_t n = MATH_l_FloatToInt(k > 0.0f ? k + 0.5f : k - 0.5f);
  return static_cast<float>(n) * 0.0001f;
}
}  // namespace

// Measures the rows alone, ignoring the scale words and type. Lengths carry no sign, so a mirrored
// row reads as positive.
void MATH_GetScaleFrom33Matrix(MATH_tdst_Vector_* dst, const MATH_tdst_Matrix_* m) {
  MATH_InitVector(dst, RoundToFourDecimals(MATH_f_NormVector(&m->I)),
                  RoundToFourDecimals(MATH_f_NormVector(&m->J)),
                  RoundToFourDecimals(MATH_f_NormVector(&m->K)));
}

void MATH_Mul33Matrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src, float f) {
  MATH_ScaleVector(&dst->I, &src->I, f);
  MATH_ScaleVector(&dst->J, &src->J, f);
  MATH_ScaleVector(&dst->K, &src->K, f);
}

void MATH_Scale33Matrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src, const MATH_tdst_Vector_* v) {
  // Copied because v may point at a row of dst.
  const MATH_tdst_Vector_ s = *v;
  MATH_ScaleVector(&dst->I, &src->I, s.x);
  MATH_ScaleVector(&dst->J, &src->J, s.y);
  MATH_ScaleVector(&dst->K, &src->K, s.z);
}

void MATH_MakeOGLMatrix(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_* src) {
  if (src->lType & MATH_Ci_Scale) {
    const float sx = src->Sx, sy = src->Sy, sz = src->Sz;
    MATH_ScaleVector(&dst->I, &src->I, sx);
    MATH_ScaleVector(&dst->J, &src->J, sy);
    MATH_ScaleVector(&dst->K, &src->K, sz);
    dst->T = src->T;
    // The scale now lives in the rows; leaving the words active would apply it twice.
    MATH_ClearScale(dst);
  } else if (dst != src) {
    *dst = *src;
  }
  dst->w = 1.0f;
}

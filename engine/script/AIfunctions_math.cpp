// The library's maths, colour, cast and string functions.
#include "engine/script/AIfunctions_math.h"

#include <cmath>
#include <cstring>

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHvector.h"
#include "platform/crt/crt.h"

// Shared by the vector and float null tests and changed by AI_EvalFunc_MATHEpsilonSet_C. The
// equality tests take their own tolerance and ignore it.
float AI_gf_Epsilon = 0.0001f;

namespace {

// The shift count is taken modulo 64, and a count of 32 or more moves every bit out of the word.
uint32_t Bit(int32_t bit) {
  // Count 33 gives 0, 64 gives bit 0 again, and -1 becomes 63 and gives 0. The test before the
  // shift matters, as C++ leaves a 32-bit shift by 32 or more undefined.
  const uint32_t n = static_cast<uint32_t>(bit) & 63u;
  return n < 32 ? 1u << n : 0u;
}

}  // namespace

int32_t AI_EvalFunc_MATHBitSet_C(int32_t value, int32_t bit) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) | Bit(bit));
}

int32_t AI_EvalFunc_MATHBitReset_C(int32_t value, int32_t bit) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) & ~Bit(bit));
}

int32_t AI_EvalFunc_MATHBitTest_C(int32_t value, int32_t bit) {
  return (static_cast<uint32_t>(value) & Bit(bit)) != 0 ? 1 : 0;
}

float AI_EvalFunc_MATHSinus_C(float angle) { return fNormalSin(angle); }

float AI_EvalFunc_MATHCosinus_C(float angle) { return fNormalCos(angle); }

// An x outside -1 to 1 gives NaN, which is passed on, unlike in the power function below.
float AI_EvalFunc_MATH_ACos_C(float x) { return std::acos(x); }

float AI_EvalFunc_MATH_Pow_C(float base, float exponent) {
  const float r = static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
  // A negative base with a fractional exponent gives NaN, turned into 0 here. An infinity, as from
  // 0 to the power -1, is left as it is.
  return std::isnan(r) ? 0.0f : r;
}

float AI_EvalFunc_MATHLocalRandFloat_C(float a, float b) {
  // Equal bounds return without a draw, so the random sequence does not advance.
  if (a == b) return a;
  return a + (b - a) * (static_cast<float>(crt::rand()) / static_cast<float>(crt::kRandMax));
}

int32_t AI_EvalFunc_MATHLocalRandInt_C(int32_t a, int32_t b) {
  if (a == b) return a;
  // In 64 bits: the range and its product with the draw overflow 32 bits for wide ranges.
  const int64_t r = a + (static_cast<int64_t>(b) - a) * crt::rand() / crt::kRandMax;
  // Only the highest draw reaches b, and it is folded onto the value below: from 0 to 10, a draw
  // of kRandMax gives 10 and returns 9.
  return r == b ? b - 1 : static_cast<int32_t>(r);
}

// Script order is source first, while the base function takes the destination first; the cross
// product and blend below reorder their arguments likewise.
void AI_EvalFunc_MATHVecNormalize_C(MATH_tdst_Vector_* source, MATH_tdst_Vector_* destination) {
  MATH_NormalizeVector(destination, source);
}

void AI_EvalFunc_MATHVecSetNormVector_C(MATH_tdst_Vector_* vector, float length) {
  MATH_SetNormVector(vector, vector, length);
}

void AI_EvalFunc_MATHVecCrossProduct_C(MATH_tdst_Vector_* a, MATH_tdst_Vector_* b, MATH_tdst_Vector_* out) {
  MATH_CrossProduct(out, a, b);
}

MATH_tdst_Vector_* AI_EvalFunc_MATHVecBlend_C(MATH_tdst_Vector_* a, MATH_tdst_Vector_* b, float t,
                                              MATH_tdst_Vector_* out) {
  MATH_BlendVector(out, a, b, t);
  return out;
}

void AI_EvalFunc_MATHVecRotate_C(MATH_tdst_Vector_* vector, MATH_tdst_Vector_* axis, float angle,
                                 MATH_tdst_Vector_* out) {
  // Both inputs are copied before out is written, so out may be the same vector as either of them.
  const MATH_tdst_Vector_ v = *vector;
  const MATH_tdst_Vector_ k = *axis;
  *out = v;
  // The squared length of the axis. Dividing by it below lets the axis have any length.
  const float s = MATH_f_DotProduct(&k, &k);
  // An axis shorter than about 0.00003 has no usable direction, and out keeps the unrotated
  // vector.
  if (std::fabs(s) < 1e-9f) return;
  // p: the part of v along the axis; q: the part across it, which turns.
  MATH_tdst_Vector_ p, q, n, nq;
  MATH_ScaleVector(&p, &k, MATH_f_DotProduct(&k, &v) / s);
  MATH_SubVector(&q, &v, &p);
  MATH_ScaleVector(&n, &k, 1.0f / std::sqrt(s));
  MATH_CrossProduct(&nq, &n, &q);
  const float c = std::cos(angle);
  const float si = std::sin(angle);
  // Turning (1, 0, 5) by a quarter turn about (0, 0, 2): s is 4, p is (0, 0, 5), q is (1, 0, 0)
  // and nq is (0, 1, 0), so the result is (0, 1, 5).
  MATH_InitVector(out, p.x + c * q.x + si * nq.x, p.y + c * q.y + si * nq.y, p.z + c * q.z + si * nq.z);
}

int32_t AI_EvalFunc_MTHVecNullEpsilon_C(MATH_tdst_Vector_* vector) {
  return MATH_b_NulVectorWithEpsilon(vector, AI_gf_Epsilon) ? 1 : 0;
}

int32_t AI_EvalFunc_MTHVecEqualWithEpsilon_C(MATH_tdst_Vector_* a, MATH_tdst_Vector_* b, float tolerance) {
  return MATH_b_EqVectorWithEpsilon(a, b, tolerance) ? 1 : 0;
}

// The comparison is strict, so with a tolerance of 0 even x = 0 answers 0. NaN answers 0 too.
int32_t AI_EvalFunc_MATHFloatNullEps_C(float x) { return std::fabs(x) < AI_gf_Epsilon ? 1 : 0; }

int32_t AI_EvalFunc_MTH_FloatEqualWithEpsilon_C(float a, float b, float tolerance) {
  return std::fabs(a - b) < tolerance ? 1 : 0;
}

// The new tolerance holds for every later null test by any script until it is set again.
float AI_EvalFunc_MATHEpsilonSet_C(float tolerance) {
  AI_gf_Epsilon = tolerance;
  return tolerance;
}

int32_t AI_EvalFunc_MATH_IntMax_C(int32_t a, int32_t b) { return a > b ? a : b; }

int32_t AI_EvalFunc_MATH_IntMin_C(int32_t a, int32_t b) { return a < b ? a : b; }

float AI_EvalFunc_MATHFloatRound_C(float x, float step) {
  const float q = x / step;
  // The half is added away from zero, so that dropping the fraction leaves the nearest count. With
  // step 5, 7 gives 1.4, then 1.9, then 1, so 5; -7 gives -5.
  return step * static_cast<float>(MATH_l_FloatToInt(q > 0.0f ? q + 0.5f : q - 0.5f));
}

float AI_EvalFunc_MATHFloatFloor_C(float x) { return std::floor(x); }

float AI_EvalFunc_MATHFloatCeil_C(float x) { return std::ceil(x); }

// Both zeros and NaN fail the two comparisons and answer 0.
float AI_EvalFunc_MTHFloatSign_C(float x) {
  if (x > 0.0f) return 1.0f;
  if (x < 0.0f) return -1.0f;
  return 0.0f;
}

int32_t AI_EvalFunc_MTHModuloInt_C(int32_t a, int32_t b) {
  // A remainder by -1 is always 0; computing it for INT32_MIN would trap.
  if (b == 0 || b == -1) return 0;
  // The result takes the sign of a: -7 modulo 3 is -1.
  return a % b;
}

// The quotient is cut toward zero, so the sign follows a: -7.5 modulo 2 is -7.5 + 6 = -1.5.
float AI_EvalFunc_MTHModuloFloat_C(float a, float b) { return a - b * std::trunc(a / b); }

uint32_t AI_EvalFunc_COLORSetRGBA_C(int32_t r, int32_t g, int32_t b, int32_t a) {
  // Masking makes a component wrap instead of clamp: 256 becomes 0 and -1 becomes 255. Components
  // 255, 128, 0, 255 pack to 0xFF0080FF.
  return (static_cast<uint32_t>(r) & 0xFFu) | ((static_cast<uint32_t>(g) & 0xFFu) << 8) |
         ((static_cast<uint32_t>(b) & 0xFFu) << 16) | ((static_cast<uint32_t>(a) & 0xFFu) << 24);
}

int32_t AI_EvalFunc_COLORGetRed_C(uint32_t colour) { return static_cast<int32_t>(colour & 0xFFu); }

int32_t AI_EvalFunc_COLORGetGreen_C(uint32_t colour) { return static_cast<int32_t>((colour >> 8) & 0xFFu); }

int32_t AI_EvalFunc_COLORGetBlue_C(uint32_t colour) { return static_cast<int32_t>((colour >> 16) & 0xFFu); }

MATH_tdst_Vector_* AI_EvalFunc_CastVector_C(float x, float y, float z, MATH_tdst_Vector_* out) {
  MATH_InitVector(out, x, y, z);
  return out;
}

int32_t AI_EvalFunc_STRING_GetLength_C(const char* string) {
  return string == nullptr ? 0 : static_cast<int32_t>(std::strlen(string));
}

int32_t AI_EvalFunc_STRING_IsEqualTo_C(const char* a, const char* b) {
  // Two null strings are equal, and a null one equals no real string; strcmp must not see null.
  if (a == nullptr || b == nullptr) return a == b ? 1 : 0;
  return std::strcmp(a, b) == 0 ? 1 : 0;
}

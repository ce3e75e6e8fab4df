// Scalar helpers of the maths module: clamps and blends, the console's float-to-integer conversion, the
// square-root estimates and the table-driven square root, reciprocal, sine and cosine.
//
// The console computed fNormalSqrt and fNormalInvSqrt with its reciprocal and reciprocal-square-root
// estimate instructions and no refinement step. The host has no such instructions and takes exact roots
// instead; callers only need an approximation. The table functions read tables that MATH_InitModule fills
// and are bit-exact to their integer recipes.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

extern uint32_t MATH_gl_TableRacine[2048];
extern uint32_t MATH_gl_TableInverse[1024];
extern uint32_t MATH_gl_TableInverseRacine[2048];
extern float MATH_gf_TableSin[1024];
extern float MATH_gf_1024by2Pi;

// The console's float-to-integer conversion (truncation toward zero, saturating): a NaN and anything
// below -2^31 give INT32_MIN, anything at or above 2^31 gives INT32_MAX. C++ leaves these cases
// undefined, so every conversion of an unchecked float goes through here.
inline int32_t MATH_l_FloatToInt(float f) {
  if (f != f) return INT32_MIN;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// Rounds half away from zero: the integer part of x + 0.5 for x > 0, of x - 0.5 otherwise.
inline int32_t MATH_l_RoundFloat(float x) { return MATH_l_FloatToInt(x > 0.0f ? x + 0.5f : x - 0.5f); }

// lo when not x >= lo (a NaN gives lo), else hi when x > hi, else x.
inline float MATH_f_FloatLimit(float x, float lo, float hi) {
  if (!(x >= lo)) return lo;
  if (x > hi) return hi;
  return x;
}

inline float MATH_f_FloatBlend(float a, float b, float t) {
  t = MATH_f_FloatLimit(t, 0.0f, 1.0f);
  return (1.0f - t) * a + t * b;
}

inline float MATH_f_FloatRound(float x, float step) {
  const int32_t n = MATH_l_RoundFloat(x * (1.0f / step));
  return static_cast<float>(n) * step;
}

// Square-root estimate (exact on this host).
inline float fNormalSqrt(float x) { return std::sqrt(x); }
// Reciprocal-square-root estimate (exact on this host); +inf for 0.
inline float fNormalInvSqrt(float x) { return 1.0f / std::sqrt(x); }
inline float fNormalSqr(float x) { return x * x; }
inline float fNormalSin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float fNormalCos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }

// Cube root through pow; 0 for 0 and for a NaN.
inline float fNormalCbrt(float x) {
  const double third = static_cast<double>(0.33333334f);
  if (x > 0.0f) return static_cast<float>(std::pow(static_cast<double>(x), third));
  if (x < 0.0f) return static_cast<float>(-std::pow(-static_cast<double>(x), third));
  return 0.0f;
}

// Table square root of a positive normal float: ten mantissa bits of resolution; the sign is ignored.
inline float fOptSqrt(float x) {
  const uint32_t w = std::bit_cast<uint32_t>(x);
  const uint32_t index = (w >> 13) & 0x7FF;
  const uint32_t exponent = (((w & 0x7F800000u) + 0x3F800000u) >> 1) & 0x7F800000u;
  return std::bit_cast<float>(exponent + MATH_gl_TableRacine[index]);
}

// Table reciprocal; the sign passes through and exact powers of two give exact results.
inline float fOptInv(float x) {
  const uint32_t w = std::bit_cast<uint32_t>(x);
  const uint32_t index = (w >> 13) & 0x3FF;
  return std::bit_cast<float>((0x7E800000u - (w & 0xFF800000u)) + MATH_gl_TableInverse[index]);
}

// Table sine and cosine: 1/1024 of a turn, no interpolation.
inline float fOptSin(float x) {
  const int32_t n = MATH_l_RoundFloat(x * MATH_gf_1024by2Pi);
  return MATH_gf_TableSin[static_cast<uint32_t>(n) & 1023u];
}
inline float fOptCos(float x) {
  const int32_t n = MATH_l_RoundFloat(x * MATH_gf_1024by2Pi);
  return MATH_gf_TableSin[(static_cast<uint32_t>(n) + 256u) & 1023u];
}

namespace Quor {
// The framework's fast square root: the same estimate as fNormalSqrt.
inline float GetFastSqrt(float x) { return fNormalSqrt(x); }
}  // namespace Quor

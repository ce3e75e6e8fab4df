// The script library's maths, colour, cast and string functions: bit operations, trigonometry, random
// numbers, vector operations, tolerant float comparisons, rounding and modulo, packed colours (red in
// bits 0-7, green 8-15, blue 16-23, alpha 24-31), a vector from three floats, string length and equality.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

// The library's tolerance: 0.0001 at start.
extern float AI_gf_Epsilon;

// Bits 0 to 31 are the word's own. Bits 32 to 63 name none: set and reset then return the value as
// it came, and test answers 0.
int32_t AI_EvalFunc_MATHBitSet_C(int32_t value, int32_t bit);
int32_t AI_EvalFunc_MATHBitReset_C(int32_t value, int32_t bit);
int32_t AI_EvalFunc_MATHBitTest_C(int32_t value, int32_t bit);
float AI_EvalFunc_MATHSinus_C(float angle);
float AI_EvalFunc_MATHCosinus_C(float angle);
float AI_EvalFunc_MATH_ACos_C(float x);
// A result that is not a number comes back as 0.
float AI_EvalFunc_MATH_Pow_C(float base, float exponent);
// Both ends can come up, and the bounds may be given in either order.
float AI_EvalFunc_MATHLocalRandFloat_C(float a, float b);
// With a below b the result runs from a to b - 1; equal bounds return a.
int32_t AI_EvalFunc_MATHLocalRandInt_C(int32_t a, int32_t b);
void AI_EvalFunc_MATHVecNormalize_C(MATH_tdst_Vector_* source, MATH_tdst_Vector_* destination);
void AI_EvalFunc_MATHVecSetNormVector_C(MATH_tdst_Vector_* vector, float length);
void AI_EvalFunc_MATHVecCrossProduct_C(MATH_tdst_Vector_* a, MATH_tdst_Vector_* b, MATH_tdst_Vector_* out);
// Returns out, so the call can be used as a value.
MATH_tdst_Vector_* AI_EvalFunc_MATHVecBlend_C(MATH_tdst_Vector_* a, MATH_tdst_Vector_* b, float t,
                                              MATH_tdst_Vector_* out);
// The angle is in radians and the axis need not have unit length.
void AI_EvalFunc_MATHVecRotate_C(MATH_tdst_Vector_* vector, MATH_tdst_Vector_* axis, float angle,
                                 MATH_tdst_Vector_* out);
int32_t AI_EvalFunc_MTHVecNullEpsilon_C(MATH_tdst_Vector_* vector);
int32_t AI_EvalFunc_MTHVecEqualWithEpsilon_C(MATH_tdst_Vector_* a, MATH_tdst_Vector_* b, float tolerance);
int32_t AI_EvalFunc_MATHFloatNullEps_C(float x);
// The difference must be below the tolerance, not equal to it: with tolerance 0, equal values
// answer 0.
int32_t AI_EvalFunc_MTH_FloatEqualWithEpsilon_C(float a, float b, float tolerance);
float AI_EvalFunc_MATHEpsilonSet_C(float tolerance);
int32_t AI_EvalFunc_MATH_IntMax_C(int32_t a, int32_t b);
int32_t AI_EvalFunc_MATH_IntMin_C(int32_t a, int32_t b);
// The nearest multiple of step, with halves going away from zero; step must not be 0.
float AI_EvalFunc_MATHFloatRound_C(float x, float step);
float AI_EvalFunc_MATHFloatFloor_C(float x);
float AI_EvalFunc_MATHFloatCeil_C(float x);
float AI_EvalFunc_MTHFloatSign_C(float x);
// A divisor of 0 answers 0.
int32_t AI_EvalFunc_MTHModuloInt_C(int32_t a, int32_t b);
float AI_EvalFunc_MTHModuloFloat_C(float a, float b);
uint32_t AI_EvalFunc_COLORSetRGBA_C(int32_t r, int32_t g, int32_t b, int32_t a);
int32_t AI_EvalFunc_COLORGetRed_C(uint32_t colour);
int32_t AI_EvalFunc_COLORGetGreen_C(uint32_t colour);
int32_t AI_EvalFunc_COLORGetBlue_C(uint32_t colour);
MATH_tdst_Vector_* AI_EvalFunc_CastVector_C(float x, float y, float z, MATH_tdst_Vector_* out);
// Counts bytes up to the terminator; null has length 0.
int32_t AI_EvalFunc_STRING_GetLength_C(const char* string);
// Compares byte by byte, so case matters.
int32_t AI_EvalFunc_STRING_IsEqualTo_C(const char* a, const char* b);

// The maths module (MATH_): vectors, matrices, rotations and quaternions, the lookup tables and constants
// that MATH_InitModule builds, the Perlin noise tables and the geometric solvers.
//
// The module keeps static scratch storage (MATH_MatrixBlend) and is therefore used
// by one thread at a time; in this system that is the main thread.
#pragma once

#include <cstdint>

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/base/MATHstruct.h"
#include "engine/base/MATHvector.h"

// The gradient tables of the engine's Perlin noise generator (Ken Perlin's reference noise, B = 256).
class CPerlinNoise {
 public:
  static constexpr int B = 256;
  int32_t p[B + B + 2];
  float g3[B + B + 2][3];
  float g2[B + B + 2][2];
  float g1[B + B + 2];

  // One-dimensional gradient noise: the gradients of the cells around x + 4096 blended with the weight
  // f f (3 - 2 f). 0 for an argument beyond the integer range.
  float noise1(float x) const;
  // Two-dimensional gradient noise over the square of cells around (x, y) + 4096, blended along x, then y.
  float noise2(const float vec[2]) const;
};
extern CPerlinNoise g_PerlinNoiseMaker;

// Reseeds the C library generator with 1 and builds the tables, the constants and the Perlin tables.
// Calling it again rebuilds the same tables.
void MATH_InitModule();
void MATH_CreateSqrtTable();
void MATH_CreateInvTable();
void MATH_CreateInvSqrtTable();
void MATH_CreateTrigTables();

// Real roots of x^3 + a x^2 + b x + c = 0 in roots.x, .y, .z; returns their number (1, 2 or 3).
int MATH_i_SolveCubicEquation(float a, float b, float c, MATH_tdst_Vector_* roots);
// The point of the parabola y = a x^2 + b nearest to (p.x, p.y); out.z = 0.
int MATH_PointParabolProjection2D(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* p, float a, float b);
// The point of the parabolic arc from apex + dist (A - apex)^ to apex + dist (B - apex)^, with the apex as
// control point, nearest to p, and the arc's (unnormalised) tangent there.
void MATH_PointParabolProjection3D(MATH_tdst_Vector_* out, MATH_tdst_Vector_* tangent,
                                   const MATH_tdst_Vector_* p, const MATH_tdst_Vector_* A,
                                   const MATH_tdst_Vector_* B, const MATH_tdst_Vector_* apex, float dist);
// The point of the segment [a, b] nearest to p.
float MATH_PointSegmentProjection(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* p,
                                  const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b);

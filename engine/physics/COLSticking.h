// Sticking: after the collision step, an object whose dyna carries the sticking flag sweeps its sphere
// zones along its sticking vector, from just behind its position to its reach ahead, against the triangle
// collision objects of the objects near it, and is moved to the first support met.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct WOR_tdst_World_;

// The sticking pass of a world, after the collision step and before the response; its reports carry the
// sticking flag, which the response ignores.
void COL_ComputeSticking(WOR_tdst_World_* world);
// The start (M.T - 0.075 v) and end (M.T + d v) matrices of the sweep, full copies of M otherwise, and
// their inverses.
void COL_SetStickingMatrix(const MATH_tdst_Vector_* v, float d, const MATH_tdst_Matrix_* m,
                           MATH_tdst_Matrix_* start, MATH_tdst_Matrix_* end, MATH_tdst_Matrix_* startInverse,
                           MATH_tdst_Matrix_* endInverse);
// A sphere of radius r whose centre moves from a to b against the triangle p0 p1 p2 of unit normal n: the
// face first, then the edges, then the corners. On contact: the fraction of the move, the contact point and
// normal, and the contact bits (0x1 face, 0xE edge or corner).
bool INT_DynamicSphere_Triangle(const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b, float r,
                                const MATH_tdst_Vector_* p0, const MATH_tdst_Vector_* p1,
                                const MATH_tdst_Vector_* p2, const MATH_tdst_Vector_* n, float* time,
                                MATH_tdst_Vector_* point, MATH_tdst_Vector_* contactNormal, uint32_t* flags);
// The segment from o along d against the front face of the triangle: its parameter t in [0, 1] and the
// barycentric u, v of the hit.
bool IntersectLineWithFrontFaceTriangle(const MATH_tdst_Vector_* o, const MATH_tdst_Vector_* d,
                                        const MATH_tdst_Vector_* p0, const MATH_tdst_Vector_* p1,
                                        const MATH_tdst_Vector_* p2, const MATH_tdst_Vector_* n, float* t, float* u,
                                        float* v);

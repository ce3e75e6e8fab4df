// Intersection tests between simple volumes and rays, as the display and visibility code use them. Each
// returns non-zero when the two meet; touching counts as meeting.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;

int32_t INT_SphereSphere(const MATH_tdst_Vector_* c1, float r1, const MATH_tdst_Vector_* c2, float r2);
int32_t INT_SphereBox(const MATH_tdst_Vector_* centre, float radius, const MATH_tdst_Vector_* min,
                      const MATH_tdst_Vector_* max);
// A vertical cylinder standing on `base` (height up the z axis) against a sphere.
int32_t INT_CylinderSphere(const MATH_tdst_Vector_* base, float radius, float height, const MATH_tdst_Vector_* centre,
                           float sphereRadius);
// A cone with its apex at `apex`, opening along the unit `axis` up to `length`, of half-angle `angle`
// (radians), against a sphere.
int32_t INT_SphereCone(const MATH_tdst_Vector_* centre, float radius, const MATH_tdst_Vector_* apex,
                       const MATH_tdst_Vector_* axis, float length, float angle);
// Whether the point lies in the box (faces included).
int32_t INT_PointAABBox(const MATH_tdst_Vector_* point, const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max);
// The ray from origin along direction (any length, not null) against a box: the first point of the box on
// the ray (the origin itself when it is inside).
int32_t INT_FullRayAABBox(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                          const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max, MATH_tdst_Vector_* hit);
// The ray against a triangle (both faces): the distance along the ray in units of the direction's length.
int32_t INT_FullRayTriangle(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                            const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b, const MATH_tdst_Vector_* c,
                            float* distance);

// Whether the two objects' bounding volumes overlap, by kind pair: spheres against spheres and boxes
// exactly, every other pair by the boxes around the volumes. An object without a volume or a matrix
// overlaps nothing.
int32_t COL_b_SingleBVOverlap(const OBJ_tdst_GameObject_* a, const OBJ_tdst_GameObject_* b);

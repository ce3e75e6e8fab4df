// Stateless intersection tests between points, segments, rays, spheres, boxes, cylinders, cones, planes and
// triangles. Each returns 0 for no intersection and 1 (or a small code where noted) for one. Z is the
// vertical axis; cylinders are vertical unless an axis is given. Output pointers marked optional may be
// null; the others must be valid. All arithmetic is single precision.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct INT_tdst_Sphere_ {
  MATH_tdst_Vector_ st_Center;
  float f_Radius;
};

// An axis-aligned box.
struct INT_tdst_Box_ {
  MATH_tdst_Vector_ st_Min;
  MATH_tdst_Vector_ st_Max;
};

// An oriented box: centre, its three unit axes and the half-extents along them.
struct COL_tdst_OBBox_ {
  MATH_tdst_Vector_ st_Center;
  MATH_tdst_Vector_ ast_Axis[3];
  float af_HalfSize[3];
};

// A bounded plane (parallelogram): a corner, the normal and the two edge vectors from the corner.
struct COL_tdst_Plane_ {
  MATH_tdst_Vector_ st_Point;
  MATH_tdst_Vector_ st_Normal;
  MATH_tdst_Vector_ st_EdgeU;
  MATH_tdst_Vector_ st_EdgeV;
};

inline float fMax(float a, float b) { return a >= b ? a : b; }
inline float fMin(float a, float b) { return a <= b ? a : b; }
inline float fMax3(float a, float b, float c) { return fMax(a, fMax(b, c)); }
inline float fMin3(float a, float b, float c) { return fMin(a, fMin(b, c)); }

// Contact flags written by the moving sphere tests.
constexpr uint32_t INT_Cul_BoxRayHit = 0x210;
constexpr uint32_t INT_Cul_BoxStaticHit = 0x220;
constexpr uint32_t INT_Cul_CylinderHit = 0x420;

// ---- Points and volumes ----

// 1 when p lies strictly within r of c.
int32_t INT_PointSphere(const MATH_tdst_Vector_* p, float r, const MATH_tdst_Vector_* c);
// 1 when min <= p <= max on all three axes.
int32_t INT_LocalPointAABBox(const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max,
                             const MATH_tdst_Vector_* p);
// p transformed by m (as a point), then the local test.
int32_t INT_PointAABBox(const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max,
                        const MATH_tdst_Vector_* p, const MATH_tdst_Matrix_* m);
// p brought into the local space of m (inverse transform), then the local test.
int32_t INT_GlobalPointAABBox(const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max,
                              const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* p);
int32_t INT_SphereSphere(const MATH_tdst_Vector_* c1, float r1, const MATH_tdst_Vector_* c2, float r2);
// As INT_SphereSphere; on a hit, normal is the unit vector from c2 towards c1 and point = c2 + r2 normal.
int32_t INT_FullSphereSphere(const MATH_tdst_Vector_* c1, float r1, const MATH_tdst_Vector_* c2, float r2,
                             MATH_tdst_Vector_* normal, MATH_tdst_Vector_* point);
// Euclidean distance from c to the box strictly below r.
int32_t INT_SphereBox(const MATH_tdst_Vector_* c, float r, const MATH_tdst_Vector_* min,
                      const MATH_tdst_Vector_* max);
// Per-axis test: the largest outside distance over the three axes is at most r.
int32_t INT_SphereAABBox(const MATH_tdst_Vector_* c, float r, const MATH_tdst_Vector_* min,
                         const MATH_tdst_Vector_* max);
// Box corners in the sphere's frame; closest (optional) gets c clamped into the box.
int32_t INT_SphereOBBox(const MATH_tdst_Vector_* c, float r, const MATH_tdst_Vector_* min,
                        const MATH_tdst_Vector_* max, MATH_tdst_Vector_* closest);
// A sphere against the infinite cone from apex along the unit axis with the half-angle (radians); the length
// argument is not read.
int32_t INT_SphereCone(const MATH_tdst_Vector_* c, float r, const MATH_tdst_Vector_* apex,
                       const MATH_tdst_Vector_* axis, float length, float angle);
// A vertical cylinder (centre, radius, half-height) against a sphere.
int32_t INT_CylinderSphere(const MATH_tdst_Vector_* cc, float cr, float ch, const MATH_tdst_Vector_* sc,
                           float sr);
int32_t INT_CylinderCylinder(const MATH_tdst_Vector_* c1, float r1, float h1, const MATH_tdst_Vector_* c2,
                             float r2, float h2);
// A vertical cylinder (centre, radius, half-height) overlapping a box.
int32_t INT_CylinderAABBox(const MATH_tdst_Vector_* c, float r, float h, const MATH_tdst_Vector_* min,
                           const MATH_tdst_Vector_* max);
int32_t INT_SphereTriangle(const MATH_tdst_Vector_* c, float r, const MATH_tdst_Vector_* a,
                           const MATH_tdst_Vector_* b, const MATH_tdst_Vector_* v);

// ---- Segments, rays and moving volumes ----

float INT_f_GetShortestDistanceBetweenSegments(const MATH_tdst_Vector_* p0, const MATH_tdst_Vector_* p1,
                                               const MATH_tdst_Vector_* q0, const MATH_tdst_Vector_* q1);
// d is a unit direction.
int32_t INT_RaySphere(const MATH_tdst_Vector_* o, const MATH_tdst_Vector_* d, const INT_tdst_Sphere_* sphere);
// dist -1 when o is inside; point optional.
int32_t INT_FullRaySphere(const MATH_tdst_Vector_* o, const MATH_tdst_Vector_* d,
                          const INT_tdst_Sphere_* sphere, MATH_tdst_Vector_* point, float maxDist,
                          float* dist);
// 0 miss, 1 origin inside (dist -1, point o), else 1 + the axis of the entry face (1 x, 2 y, 3 z). point and
// dist optional.
int32_t INT_FullRayAABBox(const MATH_tdst_Vector_* o, const MATH_tdst_Vector_* d, const INT_tdst_Box_* box,
                          MATH_tdst_Vector_* point, float maxDist, float* dist);
// Both faces. dist is in units of d's length; point optional; with noDist set, dist is not written and a
// triangle behind the origin is still hit.
int32_t INT_FullRayTriangle(const MATH_tdst_Vector_* o, const MATH_tdst_Vector_* d,
                            const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b,
                            const MATH_tdst_Vector_* c, float* dist, MATH_tdst_Vector_* point,
                            int32_t noDist);
// p in the triangle's plane; edge (optional) gets the first edge found outside: 0 a-b, 1 b-c, 2 c-a.
int32_t INT_PointInTriangle(const MATH_tdst_Vector_* p, const MATH_tdst_Vector_* a,
                            const MATH_tdst_Vector_* b, const MATH_tdst_Vector_* c,
                            const MATH_tdst_Vector_* n, int32_t* edge);
int32_t INT_FullSegmentTriangle(const MATH_tdst_Vector_* p0, const MATH_tdst_Vector_* p1,
                                const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b,
                                const MATH_tdst_Vector_* c, const MATH_tdst_Vector_* n,
                                MATH_tdst_Vector_* point, int32_t* edge);
// 0 miss; 1 the segment passes through (point the foot of the perpendicular from c); 2 p0 inside (point p0);
// 3 the closest approach lies beyond p1 with p1 inside (point p1).
int32_t INT_FullSegmentSphere(const MATH_tdst_Vector_* p0, const MATH_tdst_Vector_* p1,
                              const MATH_tdst_Vector_* c, float r, MATH_tdst_Vector_* point);
// The number of crossings (0, 1, 2); t1 is the far crossing; points optional.
int32_t INT_SegmentSphere(const MATH_tdst_Vector_* p0, const MATH_tdst_Vector_* p1,
                          const MATH_tdst_Vector_* c, float r, float* t1, float* t2,
                          MATH_tdst_Vector_* point1, MATH_tdst_Vector_* point2);
// kind: 1 face; edge a-b 2 (3 at an end), c-a 4 (5), b-c 8 (9).
int32_t INT_FullSphereTriangle(const MATH_tdst_Vector_* c, float r, const MATH_tdst_Vector_* a,
                               const MATH_tdst_Vector_* b, const MATH_tdst_Vector_* v,
                               const MATH_tdst_Vector_* n, MATH_tdst_Vector_* point, uint32_t* kind);
// The segment from c - r axis to c + r axis against the triangle; extraVector, extraFloat and flags are not
// read.
int32_t INT_DynamicHit(const MATH_tdst_Vector_* c, float r, const MATH_tdst_Vector_* extraVector,
                       float extraFloat, const MATH_tdst_Vector_* axis, const MATH_tdst_Vector_* a,
                       const MATH_tdst_Vector_* b, const MATH_tdst_Vector_* v, const MATH_tdst_Vector_* n,
                       MATH_tdst_Vector_* point, uint32_t* flags);
// The sphere at c, moved from start along the unit dir, against a box given in the sphere's frame.
int32_t INT_FullSphereOBBox(const MATH_tdst_Vector_* c, float r, const MATH_tdst_Vector_* min,
                            const MATH_tdst_Vector_* max, const MATH_tdst_Vector_* start,
                            const MATH_tdst_Vector_* dir, MATH_tdst_Vector_* normal, MATH_tdst_Vector_* point,
                            uint32_t* flags);
// The sphere at c, moved from start along the unit dir, against a vertical cylinder (centre, radius,
// half-height).
int32_t INT_FullSphereCylinder(const MATH_tdst_Vector_* c, float r, const MATH_tdst_Vector_* cc, float cr,
                               float ch, const MATH_tdst_Vector_* start, const MATH_tdst_Vector_* dir,
                               MATH_tdst_Vector_* normal, MATH_tdst_Vector_* point, uint32_t* flags);
// Both moving: the cylinder's move is removed and the static test runs on the relative move; c and dir are
// not read.
int32_t INT_FullSphereCylinderDynamic(const MATH_tdst_Vector_* c, const MATH_tdst_Vector_* start, float r,
                                      const MATH_tdst_Vector_* move, const MATH_tdst_Vector_* dir,
                                      const MATH_tdst_Vector_* cc, float cr, float ch,
                                      const MATH_tdst_Vector_* cmove, MATH_tdst_Vector_* normal,
                                      MATH_tdst_Vector_* point, uint32_t* flags);
// A ray (unit d) against the side of a finite cylinder centred on cc along the unit axis; outputs optional.
int32_t INT_b_FullRayCylinderCenter(const MATH_tdst_Vector_* o, const MATH_tdst_Vector_* d,
                                    const MATH_tdst_Vector_* cc, const MATH_tdst_Vector_* axis, float cr,
                                    float ch, float maxDist, float* dist, MATH_tdst_Vector_* point,
                                    float* axial);
// As above, the cylinder rising from base over height; a ray parallel to the axis gives 0.
int32_t INT_b_FullRayCylinderBase(const MATH_tdst_Vector_* o, const MATH_tdst_Vector_* d,
                                  const MATH_tdst_Vector_* base, const MATH_tdst_Vector_* axis, float cr,
                                  float height, float maxDist, float* dist, MATH_tdst_Vector_* point,
                                  float* axial);
// The segment from p along v against an oriented box (separating axes).
int32_t INT_SegmentOBBox(const MATH_tdst_Vector_* p, const MATH_tdst_Vector_* v, const COL_tdst_OBBox_* obb);
int32_t INT_SegmentPlane(const MATH_tdst_Vector_* p, const MATH_tdst_Vector_* v, const COL_tdst_Plane_* plane,
                         MATH_tdst_Vector_* point);
// The segment from p along v against the infinite plane through q with normal n; point optional.
int32_t INT_SegmentInfinitePlane(const MATH_tdst_Vector_* p, const MATH_tdst_Vector_* v,
                                 const MATH_tdst_Vector_* q, const MATH_tdst_Vector_* n,
                                 MATH_tdst_Vector_* point);

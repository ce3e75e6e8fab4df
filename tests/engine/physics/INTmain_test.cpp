/*
 * Checks the intersection routines against cases worked out by hand, many of them exactly on a
 * boundary, because the routines differ in whether touching counts as a hit. The plain yes-or-no
 * volume tests run from one shared table. The other tests keep local case tables or call a routine
 * directly, and look at distances, contact points, normals and result codes as well. The tests
 * share nothing but constants, so they can run in any order.
 */
#include "engine/physics/INTmain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/MATHmatrix.h"

namespace {

using V = MATH_tdst_Vector_;

void ExpectNear(const V& got, const V& want, float eps = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

const V kMin = {-1, -1, -1}, kMax = {1, 1, 1};
const V kO = {0, 0, 0};

// ---- Points and volumes: one row per boundary ----

struct VolumeCase {
  const char* what;
  // A plain function pointer, which only a lambda without captures converts to. Shapes therefore
  // come from namespace constants or the lambda's own body, and a row can vary only p and r.
  int32_t (*test)(const V& p, float r);
  V p;
  float r;
  int32_t want;
};

// Touching is not treated alike. Spheres 3 apart with radii 2 and 1 miss, as does a sphere of
// radius 1 centred 1 from a box face, while the per-axis box test and the cylinder's top accept
// equality. Near the box corner the centre is 0.5 off on two axes: 0.707 in a straight line,
// beyond 0.6, yet within it on each axis alone.
const VolumeCase kVolumeCases[] = {
    {"point-sphere inside",
     [](const V& p, float r) { return INT_PointSphere(&p, r, &kO); },
     {0.5f, 0, 0},
     1,
     1},
    {"point-sphere on surface",
     [](const V& p, float r) { return INT_PointSphere(&p, r, &kO); },
     {1, 0, 0},
     1,
     0},
    {"local box on face",
     [](const V& p, float) { return INT_LocalPointAABBox(&kMin, &kMax, &p); },
     {1, 0.5f, -1},
     0,
     1},
    {"local box outside",
     [](const V& p, float) { return INT_LocalPointAABBox(&kMin, &kMax, &p); },
     {1.01f, 0, 0},
     0,
     0},
    {"spheres touching",
     [](const V& p, float r) { return INT_SphereSphere(&p, r, &kO, 1); },
     {3, 0, 0},
     2,
     0},
    {"spheres overlapping",
     [](const V& p, float r) { return INT_SphereSphere(&p, r, &kO, 1); },
     {2.9f, 0, 0},
     2,
     1},
    {"sphere-box touching face",
     [](const V& p, float r) { return INT_SphereBox(&p, r, &kMin, &kMax); },
     {2, 0, 0},
     1,
     0},
    {"sphere-box near corner",
     [](const V& p, float r) { return INT_SphereBox(&p, r, &kMin, &kMax); },
     {1.5f, 1.5f, 0},
     0.6f,
     0},
    {"sphere-box centre inside",
     [](const V& p, float r) { return INT_SphereBox(&p, r, &kMin, &kMax); },
     {0.2f, 0, 0},
     0.1f,
     1},
    // Per axis: near a corner it overlaps although the Euclidean distance exceeds r.
    {"per-axis box near corner",
     [](const V& p, float r) { return INT_SphereAABBox(&p, r, &kMin, &kMax); },
     {1.5f, 1.5f, 0},
     0.6f,
     1},
    {"per-axis box on its reach",
     [](const V& p, float r) { return INT_SphereAABBox(&p, r, &kMin, &kMax); },
     {2, 0, 0},
     1,
     1},
    {"per-axis box beyond",
     [](const V& p, float r) { return INT_SphereAABBox(&p, r, &kMin, &kMax); },
     {2.01f, 0, 0},
     1,
     0},
    {"sphere-triangle corner on surface",
     [](const V& p, float r) {
       const V a = {0, 0, 0}, b = {1, 0, 0}, c = {0, 1, 0};
       return INT_SphereTriangle(&p, r, &a, &b, &c);
     },
     {-1, 0, 0},
     1,
     1},
    {"sphere-triangle above the face",
     [](const V& p, float r) {
       const V a = {0, 0, 0}, b = {4, 0, 0}, c = {0, 4, 0};
       return INT_SphereTriangle(&p, r, &a, &b, &c);
     },
     {1, 1, 0.5f},
     0.6f,
     1},
    {"sphere-triangle face on surface",
     [](const V& p, float r) {
       // The radius equals the plane distance of 0.5. The face test is strict and misses, whereas
       // a corner exactly r away counts as a hit.
       const V a = {0, 0, 0}, b = {4, 0, 0}, c = {0, 4, 0};
       return INT_SphereTriangle(&p, r, &a, &b, &c);
     },
     {1, 1, 0.5f},
     0.5f,
     0},
    {"sphere-triangle past the long edge",
     [](const V& p, float r) {
       // The long edge is the line x + y = 4, which lies (5 - 4) / sqrt(2), about 0.707, from the
       // centre. The centre is in the triangle's plane, so comparing the plane distance alone
       // would give a false hit.
       const V a = {0, 0, 0}, b = {4, 0, 0}, c = {0, 4, 0};
       return INT_SphereTriangle(&p, r, &a, &b, &c);
     },
     {2.5f, 2.5f, 0},
     0.6f,
     0},
    {"sphere-triangle degenerate",
     [](const V& p, float r) {
       // The corners lie on one line, so their cross product is zero and yields no usable normal.
       // The nearest point is 0.5 away, beyond 0.4.
       const V a = {0, 0, 0}, b = {1, 0, 0}, c = {2, 0, 0};
       return INT_SphereTriangle(&p, r, &a, &b, &c);
     },
     {0.5f, 0.5f, 0},
     0.4f,
     0},
    {"cylinder-sphere above the top by r",
     [](const V& p, float r) { return INT_CylinderSphere(&kO, 1, 2, &p, r); },
     {0, 0, 3},
     1,
     1},
    {"cylinder-sphere higher",
     [](const V& p, float r) { return INT_CylinderSphere(&kO, 1, 2, &p, r); },
     {0, 0, 3.01f},
     1,
     0},
    {"cylinder-sphere beside",
     [](const V& p, float r) { return INT_CylinderSphere(&kO, 1, 2, &p, r); },
     {2.01f, 0, 0},
     1,
     0},
    {"cylinders stacked",
     [](const V& p, float) { return INT_CylinderCylinder(&p, 1, 1, &kO, 1, 1); },
     {0, 0, 2},
     0,
     1},
    {"cylinders apart in height",
     [](const V& p, float) { return INT_CylinderCylinder(&p, 1, 1, &kO, 1, 1); },
     {0, 0, 2.01f},
     0,
     0},
    {"cylinders side by side",
     [](const V& p, float) { return INT_CylinderCylinder(&p, 1, 1, &kO, 1, 1); },
     {2.01f, 0, 0},
     0,
     0},
    // A vertical cylinder (radius r, half-height 1) against the box [-1, 1]^3.
    {"cylinder-box beside a face",
     [](const V& p, float r) { return INT_CylinderAABBox(&p, r, 1, &kMin, &kMax); },
     {1.5f, 0, 0},
     0.6f,
     1},
    {"cylinder-box axis inside",
     [](const V& p, float r) { return INT_CylinderAABBox(&p, r, 1, &kMin, &kMax); },
     {0.5f, 0.2f, 0},
     0.1f,
     1},
    {"cylinder-box off a corner",
     [](const V& p, float r) { return INT_CylinderAABBox(&p, r, 1, &kMin, &kMax); },
     {1.5f, 1.5f, 0},
     0.6f,
     0},
    {"cylinder-box on top",
     [](const V& p, float r) { return INT_CylinderAABBox(&p, r, 1, &kMin, &kMax); },
     {0, 0, 1.9f},
     0.5f,
     1},
    {"cylinder-box above",
     [](const V& p, float r) { return INT_CylinderAABBox(&p, r, 1, &kMin, &kMax); },
     {0, 0, 2.1f},
     0.5f,
     0},
};

TEST(IntersectionVolumes, TableOfBoundaries) {
  for (const VolumeCase& c : kVolumeCases) EXPECT_EQ(c.test(c.p, c.r), c.want) << c.what;
}

TEST(IntersectionVolumes, PointInBoxThroughMatrixAndItsInverse) {
  // A matrix that moves points by (10, 0, 0).
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  m.T = {10, 0, 0};
  const V near = {-10.5f, 0, 0}, far = {10.5f, 0, 0};
  // This form applies the matrix to the point: -10.5 + 10 = -0.5 is inside, 10.5 + 10 = 20.5 is
  // not.
  EXPECT_EQ(INT_PointAABBox(&kMin, &kMax, &near, &m), 1);
  EXPECT_EQ(INT_PointAABBox(&kMin, &kMax, &far, &m), 0);
  // This form applies the inverse, taking the point into the box's own space, so the answers swap:
  // 10.5 - 10 = 0.5 is inside. Note that the matrix now comes before the point.
  EXPECT_EQ(INT_GlobalPointAABBox(&kMin, &kMax, &m, &far), 1);
  EXPECT_EQ(INT_GlobalPointAABBox(&kMin, &kMax, &m, &near), 0);
}

TEST(IntersectionVolumes, FullSphereSphereGivesNormalAndSurfacePoint) {
  const V c1 = {0, 0, 3}, c2 = {0, 0, 1};
  V n, p;
  // The centres are 2 apart and the radii sum to 2.5. The normal runs from the second sphere to
  // the first, and the point lies on the second sphere's surface, at z = 1 + 1.
  ASSERT_EQ(INT_FullSphereSphere(&c1, 1.5f, &c2, 1, &n, &p), 1);
  ExpectNear(n, {0, 0, 1});
  ExpectNear(p, {0, 0, 2});
  EXPECT_EQ(INT_FullSphereSphere(&c1, 1, &c2, 1, &n, &p), 0);
}

TEST(IntersectionVolumes, SphereOBBoxClampsTheClosestPoint) {
  const V c = {3, 0.5f, -4};
  V q;
  // The closest point is written even when the result is 0. Each coordinate is clamped separately:
  // 3 becomes 1, 0.5 stays, -4 becomes -1.
  EXPECT_EQ(INT_SphereOBBox(&c, 1, &kMin, &kMax, &q), 0);
  ExpectNear(q, {1, 0.5f, -1});
  const V near = {1.5f, 0, 0};
  EXPECT_EQ(INT_SphereOBBox(&near, 0.6f, &kMin, &kMax, nullptr), 1);
}

TEST(IntersectionVolumes, SphereConeIsInfiniteAndRoundedAtTheApex) {
  const V apex = {0, 0, 0}, axis = {1, 0, 0};
  // Measured from the axis to the side, not across the whole opening. The point (2, 1.5, 0) is
  // 0.6435 off the axis, so it lies 2.5 * sin(0.1435), about 0.36, from the side.
  const float angle = 0.5f;  // about 28.6 degrees
  struct {
    V c;
    float r;
    int32_t want;
  } cases[] = {
      {{1000, 0, 0}, 0.1f, 1},   // far along the axis: the length is not read
      {{5, 1, 0}, 0.1f, 1},      // inside the angle
      {{1, 3, 0}, 0.1f, 0},      // well outside the angle
      {{-0.5f, 0, 0}, 0.6f, 1},  // behind the apex, reaching it
      {{-0.5f, 0, 0}, 0.4f, 0},  // behind the apex, short of it
      {{2, 1.5f, 0}, 0.6f, 1},   // outside the angle but touching the side
  };
  for (const auto& c : cases)
    EXPECT_EQ(INT_SphereCone(&c.c, c.r, &apex, &axis, 1.0f, angle), c.want) << c.c.x;
}

// ---- Rays ----

TEST(IntersectionRays, RayBoxCodesDistancesAndBoundaries) {
  const INT_tdst_Box_ box = {kMin, kMax};
  struct {
    const char* what;
    V o, d;
    float maxDist;
    // 0 is a miss; 1, 2 and 3 name the axis of the face entered: x, y, z. An origin inside the box
    // also gives 1, and the distance of -1 tells it from an x face.
    int32_t want;
    // Counted in lengths of d, not in world units: the z row covers 4 units with a d of length 2
    // and expects 2.
    float dist;
    V point;
  } cases[] = {
      {"inside", {0.5f, 0, 0}, {1, 0, 0}, 10, 1, -1, {0.5f, 0, 0}},
      {"x face", {-3, 0.5f, 0}, {1, 0, 0}, 10, 1, 2, {-1, 0.5f, 0}},
      {"y face", {0, 3, 0}, {0, -1, 0}, 10, 2, 2, {0, 1, 0}},
      {"z face", {0.2f, 0.3f, -5}, {0, 0, 2}, 10, 3, 2, {0.2f, 0.3f, -1}},
      {"pointing away", {-3, 0, 0}, {-1, 0, 0}, 10, 0, 0, {}},
      {"beyond max distance", {-3, 0, 0}, {1, 0, 0}, 1.9f, 0, 0, {}},
      {"on max distance", {-3, 0, 0}, {1, 0, 0}, 2, 1, 2, {-1, 0, 0}},
      {"parallel outside a slab", {-3, 2, 0}, {1, 0, 0}, 10, 0, 0, {}},
      {"misses past the edge", {-3, 0, 0}, {1, 1, 0}, 10, 0, 0, {}},
      {"grazes a face", {-3, 1, 0}, {1, 0, 0}, 10, 1, 2, {-1, 1, 0}},
  };
  // In the row that misses past the edge, the ray reaches x = -1 at distance 2, where y is already
  // 2. Slabs are closed, so grazing along y = 1 still hits.
  for (const auto& c : cases) {
    V p = {99, 99, 99};
    float dist = 99;
    ASSERT_EQ(INT_FullRayAABBox(&c.o, &c.d, &box, &p, c.maxDist, &dist), c.want) << c.what;
    if (c.want == 0) continue;
    EXPECT_FLOAT_EQ(dist, c.dist) << c.what;
    ExpectNear(p, c.point);
  }
  // Optional outputs may be null.
  const V o = {-3, 0, 0}, d = {1, 0, 0};
  EXPECT_EQ(INT_FullRayAABBox(&o, &d, &box, nullptr, 10, nullptr), 1);
}

TEST(IntersectionRays, RayTriangleBothFacesParallelAndBehind) {
  const V a = {0, 0, 0}, b = {2, 0, 0}, c = {0, 2, 0};
  struct {
    const char* what;
    V o, d;
    // Nonzero drops the distance output and with it the check for hits behind the origin: the same
    // ray that misses with 0 then reports a hit behind its start.
    int32_t noDist;
    int32_t want;
    float dist;
  } cases[] = {
      {"from above", {0.5f, 0.5f, 2}, {0, 0, -1}, 0, 1, 2},
      {"from below", {0.5f, 0.5f, -2}, {0, 0, 2}, 0, 1, 1},
      {"in the plane", {-1, 0.5f, 0}, {1, 0, 0}, 0, 0, 0},
      {"behind", {0.5f, 0.5f, 2}, {0, 0, 1}, 0, 0, 0},
      {"behind without distance", {0.5f, 0.5f, 2}, {0, 0, 1}, 1, 1, 0},
      {"outside the long edge", {1.5f, 1.5f, 2}, {0, 0, -1}, 0, 0, 0},
      {"on a corner", {2, 0, 2}, {0, 0, -1}, 0, 1, 2},
  };
  for (const auto& k : cases) {
    float dist = 99;
    V p;
    ASSERT_EQ(INT_FullRayTriangle(&k.o, &k.d, &a, &b, &c, &dist, &p, k.noDist), k.want) << k.what;
    if (k.want == 0) continue;
    if (k.noDist == 0) {
      EXPECT_FLOAT_EQ(dist, k.dist) << k.what;
    } else
      EXPECT_EQ(dist, 99) << k.what;
    ExpectNear(p, {k.o.x, k.o.y, 0});
  }
}

TEST(IntersectionRays, RaySphere) {
  const INT_tdst_Sphere_ s = {{5, 0, 0}, 1};
  const V d = {1, 0, 0};
  struct {
    V o;
    int32_t want, wantFull;
    // Entry distance, or -1 from inside. At y = 0.5 half the chord is sqrt(1 - 0.25), so the ray
    // enters at about 4.134.
    float dist;
  } cases[] = {
      {{5.5f, 0, 0}, 1, 1, -1},  // inside
      {{0, 0, 0}, 1, 1, 4},
      {{0, 1, 0}, 0, 1, 5},  // the line touches: the boolean test needs strictly below r
      {{0, 0.5f, 0}, 1, 1, 5 - std::sqrt(0.75f)},
      {{7, 0, 0}, 0, 0, 0},     // centre behind
      {{0, 1.1f, 0}, 0, 0, 0},  // the line misses
  };
  for (const auto& c : cases) {
    EXPECT_EQ(INT_RaySphere(&c.o, &d, &s), c.want) << c.o.x << "," << c.o.y;
    float dist = 99;
    V p;
    ASSERT_EQ(INT_FullRaySphere(&c.o, &d, &s, &p, 100, &dist), c.wantFull) << c.o.x << "," << c.o.y;
    if (c.wantFull != 0) {
      EXPECT_NEAR(dist, c.dist, 1e-5f);
    }
  }
  // The entry distance is written before the range check.
  const V o = {0, 0, 0};
  float dist = 0;
  EXPECT_EQ(INT_FullRaySphere(&o, &d, &s, nullptr, 3.9f, &dist), 0);
  EXPECT_FLOAT_EQ(dist, 4);
}

TEST(IntersectionRays, RayCylinderSideAndParallel) {
  // The two sizes in the calls below are the radius, then the half-height for the centred form but
  // the whole height for the base form.
  const V cc = {0, 0, 0}, z = {0, 0, 1}, d = {1, 0, 0};
  float dist = 0, axial = 0;
  V p;
  const V o = {-5, 0, 0.5f};
  ASSERT_EQ(INT_b_FullRayCylinderCenter(&o, &d, &cc, &z, 1, 1, 10, &dist, &p, &axial), 1);
  EXPECT_FLOAT_EQ(dist, 4);
  EXPECT_FLOAT_EQ(axial, 0.5f);
  ExpectNear(p, {-1, 0, 0.5f});
  // Above the half-height: the distance is still written.
  const V high = {-5, 0, 1.5f};
  dist = 0;
  // A result of 0 does not mean the distance is untouched, so a caller has to test the result
  // before using it.
  EXPECT_EQ(INT_b_FullRayCylinderCenter(&high, &d, &cc, &z, 1, 1, 10, &dist, &p, nullptr), 0);
  EXPECT_FLOAT_EQ(dist, 4);
  EXPECT_EQ(INT_b_FullRayCylinderCenter(&o, &d, &cc, &z, 1, 1, 3.9f, nullptr, nullptr, nullptr), 0);
  // The base form runs from the base up over the height.
  EXPECT_EQ(INT_b_FullRayCylinderBase(&high, &d, &cc, &z, 1, 2, 10, nullptr, nullptr, &axial), 1);
  // Measured from the base, not the middle, so this height fits in 2 although the same ray passed
  // over the centred cylinder.
  EXPECT_FLOAT_EQ(axial, 1.5f);
  const V low = {-5, 0, -0.5f};
  EXPECT_EQ(INT_b_FullRayCylinderBase(&low, &d, &cc, &z, 1, 2, 10, nullptr, nullptr, nullptr), 0);
  // Along the axis: the base form refuses; the centred form enters through the cap it meets.
  const V above = {0.2f, 0, 5}, down = {0, 0, -1};
  EXPECT_EQ(INT_b_FullRayCylinderBase(&above, &down, &cc, &z, 1, 2, 10, nullptr, nullptr, nullptr), 0);
  // Cleared because an earlier call left 4 here, the very value expected next, which would hide a
  // missing write.
  dist = 0;
  ASSERT_EQ(INT_b_FullRayCylinderCenter(&above, &down, &cc, &z, 1, 1, 10, &dist, &p, nullptr), 1);
  EXPECT_FLOAT_EQ(dist, 4);
  ExpectNear(p, {0.2f, 0, 1});
  // This line runs 1.5 from the axis, outside the radius of 1, and meets no cap. The last call
  // shows that the range limit holds for caps too.
  const V besides = {1.5f, 0, 5};
  EXPECT_EQ(INT_b_FullRayCylinderCenter(&besides, &down, &cc, &z, 1, 1, 10, &dist, &p, nullptr), 0);
  EXPECT_EQ(INT_b_FullRayCylinderCenter(&above, &down, &cc, &z, 1, 1, 3.9f, &dist, &p, nullptr), 0);
}

// ---- Segments ----

TEST(IntersectionSegments, PointInTriangleReportsTheFirstEdgeOutside) {
  const V a = {0, 0, 0}, b = {2, 0, 0}, c = {0, 2, 0};
  struct {
    V n, p;
    // Edges count a-b as 0, b-c as 1 and c-a as 2; -1 goes with a point inside. With the normal
    // reversed, even an inside point fails at the first edge, so winding and normal must agree.
    int32_t want, edge;
  } cases[] = {
      {{0, 0, 1}, {0.5f, 0.5f, 0}, 1, -1}, {{0, 0, 1}, {1, -1, 0}, 0, 0},
      {{0, 0, 1}, {1.5f, 1.5f, 0}, 0, 1},  {{0, 0, 1}, {-1, 1, 0}, 0, 2},
      {{0, 0, -1}, {0.5f, 0.5f, 0}, 0, 0},  // the winding disagrees with the normal
  };
  for (const auto& k : cases) {
    int32_t edge = -1;
    EXPECT_EQ(INT_PointInTriangle(&k.p, &a, &b, &c, &k.n, &edge), k.want);
    EXPECT_EQ(edge, k.edge);
  }
  // A triangle in a vertical plane is projected across its dominant axis.
  const V va = {0, 0, 0}, vb = {0, 2, 0}, vc = {0, 0, 2}, vn = {1, 0, 0}, in = {0, 0.5f, 0.5f};
  // The normal is along x, so x is dropped and (0.5, 0.5) is tested in the y-z plane. Dropping z
  // instead would flatten the triangle to a line.
  EXPECT_EQ(INT_PointInTriangle(&in, &va, &vb, &vc, &vn, nullptr), 1);
}

TEST(IntersectionSegments, SegmentTriangleOpenInterval) {
  const V a = {0, 0, 0}, b = {2, 0, 0}, c = {0, 2, 0}, n = {0, 0, 1};
  struct {
    V p0, p1;
    int32_t want;
  } cases[] = {
      {{0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, 1},
      {{0.5f, 0.5f, 1}, {0.5f, 0.5f, 0}, 0},   // ends on the plane: parameter 1
      {{0.5f, 0.5f, 0}, {0.5f, 0.5f, -1}, 0},  // starts on the plane: parameter 0
      {{0, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, 0},   // parallel
      {{3, 3, 1}, {3, 3, -1}, 0},              // crosses outside
  };
  for (const auto& k : cases) {
    V p;
    // If one segment of a path ends on the plane and the next starts there, neither reports the
    // crossing, as both ends are open.
    EXPECT_EQ(INT_FullSegmentTriangle(&k.p0, &k.p1, &a, &b, &c, &n, &p, nullptr), k.want) << k.p0.z << k.p1.z;
    if (k.want == 1) ExpectNear(p, {0.5f, 0.5f, 0});
  }
}

TEST(IntersectionSegments, SegmentSphereCodes) {
  const V c = {0, 0, 0};
  struct {
    const char* what;
    V p0, p1;
    int32_t want;
    // Not the entry on the surface. Code 1 gives the point closest to the centre, code 2 the
    // start, which is inside, and code 3 the end, when the closest point lies beyond it.
    V point;
  } cases[] = {
      {"through", {-5, 0.5f, 0}, {5, 0.5f, 0}, 1, {0, 0.5f, 0}},
      {"start inside", {0.5f, 0, 0}, {5, 0, 0}, 2, {0.5f, 0, 0}},
      {"end inside, closest beyond", {-5, 0, 0}, {-0.5f, 0, 0}, 3, {-0.5f, 0, 0}},
      {"short of it", {-5, 0, 0}, {-1.5f, 0, 0}, 0, {}},
      {"moving away", {2, 0, 0}, {5, 0, 0}, 0, {}},
      {"misses beside", {-5, 1.5f, 0}, {5, 1.5f, 0}, 0, {}},
      {"no length, inside", {0.5f, 0, 0}, {0.5f, 0, 0}, 2, {0.5f, 0, 0}},
      {"no length, outside", {2, 0, 0}, {2, 0, 0}, 0, {}},
  };
  for (const auto& k : cases) {
    V p = {99, 99, 99};
    // Rows with equal ends have no direction to divide by; they come down to whether the point is
    // in the sphere.
    ASSERT_EQ(INT_FullSegmentSphere(&k.p0, &k.p1, &c, 1, &p), k.want) << k.what;
    if (k.want != 0) ExpectNear(p, k.point);
  }
}

TEST(IntersectionSegments, SegmentSphereCrossings) {
  const V c = {0, 0, 0};
  float t1 = 0, t2 = 0;
  V q1, q2;
  const V a = {-2, 0, 0}, b = {2, 0, 0};
  // t1 and t2 are fractions of the segment, not distances: over a length of 4, x = 1 lies at 3 /
  // 4.
  ASSERT_EQ(INT_SegmentSphere(&a, &b, &c, 1, &t1, &t2, &q1, &q2), 2);
  EXPECT_FLOAT_EQ(t1, 0.75f);  // the far crossing comes first
  EXPECT_FLOAT_EQ(t2, 0.25f);
  ExpectNear(q1, {1, 0, 0});
  ExpectNear(q2, {-1, 0, 0});
  const V in = {0, 0, 0};
  ASSERT_EQ(INT_SegmentSphere(&in, &b, &c, 1, &t1, &t2, &q1, nullptr), 1);
  EXPECT_FLOAT_EQ(t1, 0.5f);
  const V out = {-2, 0, 0}, mid = {0, 0, 0};
  ASSERT_EQ(INT_SegmentSphere(&out, &mid, &c, 1, &t1, &t2, nullptr, nullptr), 1);
  EXPECT_FLOAT_EQ(t1, 0.5f);  // only the near crossing lies on the segment: it moves into t1
  const V ta = {-2, 1, 0}, tb = {2, 1, 0};
  ASSERT_EQ(INT_SegmentSphere(&ta, &tb, &c, 1, &t1, &t2, &q1, nullptr), 1);  // tangent
  ExpectNear(q1, {0, 1, 0});
  // A segment shorter than 0.01 never crosses.
  const V s0 = {0.995f, 0, 0}, s1 = {1.004f, 0, 0};
  // The surface at x = 1 lies between the ends, but the length is only 0.009. Cutting a path into
  // such pieces would lose its crossings.
  EXPECT_EQ(INT_SegmentSphere(&s0, &s1, &c, 1, &t1, &t2, nullptr, nullptr), 0);
}

// Parallel and zero-length segments matter most here: solving for the closest points of two lines
// divides by zero for them. Where the ends are nearest, (1, 0, 0) and (2, 1, 0) give sqrt(2).
TEST(IntersectionSegments, ShortestDistanceBetweenSegments) {
  struct {
    V p0, p1, q0, q1;
    float want;
  } cases[] = {
      {{0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}, 1},               // crossing at right angles
      {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, 1},                // parallel
      {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}, 2},                // collinear apart
      {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 3, 0}, std::sqrt(2.0f)},  // ends nearest
      {{0, 0, 0}, {0, 0, 0}, {1, -1, 0}, {1, 1, 0}, 1},               // a point against a segment
  };
  for (const auto& k : cases)
    EXPECT_NEAR(INT_f_GetShortestDistanceBetweenSegments(&k.p0, &k.p1, &k.q0, &k.q1), k.want, 1e-5f);
}

TEST(IntersectionSegments, SegmentAgainstOrientedBoxAndPlanes) {
  // A box turned 45 degrees about z, half-sizes 1.
  const float h = std::sqrt(0.5f);
  // Centre, three unit axes, half-sizes. The turned corners reach sqrt(2), about 1.414, along x
  // and y, which is why the rows at 1.3 and 1.5 differ.
  const COL_tdst_OBBox_ obb = {{0, 0, 0}, {{h, h, 0}, {-h, h, 0}, {0, 0, 1}}, {1, 1, 1}};
  struct {
    // v is the move from p, not the end point. In the row beyond a face, (1.2, 1.2) measures about
    // 1.7 along the first axis, past 1.
    V p, v;
    int32_t want;
  } cases[] = {
      {{-3, 0, 0}, {6, 0, 0}, 1},
      {{-3, 1.3f, 0}, {6, 0, 0}, 1},    // within the turned corner's reach (sqrt 2)
      {{-3, 1.5f, 0}, {6, 0, 0}, 0},    // past the corner: only a cross axis separates
      {{1.2f, 1.2f, 0}, {1, 0, 0}, 0},  // beyond a face
      {{0, 0, 0}, {0.1f, 0, 0}, 1},     // inside
  };
  for (const auto& k : cases) EXPECT_EQ(INT_SegmentOBBox(&k.p, &k.v, &obb), k.want) << k.p.y;

  const COL_tdst_Plane_ plane = {{0, 0, 0}, {0, 0, 1}, {2, 0, 0}, {0, 2, 0}};
  V point;
  const V p = {1, 1, 1}, down = {0, 0, -2};
  ASSERT_EQ(INT_SegmentPlane(&p, &down, &plane, &point), 1);
  ExpectNear(point, {1, 1, 0});
  const V edge = {2, 1, 1}, corner = {0, 0, 1}, flat = {1, 0, 0}, shortDown = {0, 0, -0.5f};
  // The segment lands at x = 2, which does not count, while x = 0 does. Two rectangles laid side
  // by side in x thus do not both claim their shared edge.
  EXPECT_EQ(INT_SegmentPlane(&edge, &down, &plane, nullptr), 0);    // the far edge is open
  EXPECT_EQ(INT_SegmentPlane(&corner, &down, &plane, nullptr), 1);  // the corner is closed
  EXPECT_EQ(INT_SegmentPlane(&p, &flat, &plane, nullptr), 0);       // parallel
  EXPECT_EQ(INT_SegmentPlane(&p, &shortDown, &plane, nullptr), 0);  // stops short
  const V q = {0, 0, 0}, n = {0, 0, 1}, touch = {0, 0, -1}, far = {9, 9, 1};
  EXPECT_EQ(INT_SegmentInfinitePlane(&far, &down, &q, &n, &point), 1);
  ExpectNear(point, {9, 9, 0});
  // Unlike the triangle test above, which misses at parameter 1.
  EXPECT_EQ(INT_SegmentInfinitePlane(&p, &touch, &q, &n, nullptr), 1);  // ends on the plane: t = 1
  EXPECT_EQ(INT_SegmentInfinitePlane(&p, &flat, &q, &n, nullptr), 0);
  EXPECT_EQ(INT_SegmentInfinitePlane(&p, &shortDown, &q, &n, nullptr), 0);
}

// ---- Moving spheres ----

TEST(IntersectionMoving, SphereTriangleKinds) {
  const V a = {0, 0, 0}, b = {4, 0, 0}, v = {0, 4, 0}, n = {0, 0, 1};
  struct {
    const char* what;
    V c;
    float r;
    int32_t want;
    // 1 is the face, 2 edge a-b, 4 edge c-a and 8 edge b-c, so the values do not follow the order
    // of the corners. 9 is b-c with 1 added for contact at its end.
    uint32_t kind;
  } cases[] = {
      {"face", {1, 1, 0.5f}, 1, 1, 1},
      {"edge a-b", {2, -0.5f, 0}, 1, 1, 2},
      {"edge b-c", {2.5f, 2.5f, 0}, 1, 1, 8},
      {"edge c-a", {-0.5f, 2, 0}, 1, 1, 4},
      // Beyond corner b: the edge reported first (b-c) touches at its end.
      {"end of an edge", {4.5f, 0, 0}, 1, 1, 9},
      {"clear", {6, 6, 0}, 1, 0, 0},
  };
  for (const auto& k : cases) {
    V p;
    uint32_t kind = 0;
    // Beyond corner b, edges a-b and b-c are equally near, so trying the edges in another order
    // would change the kind.
    EXPECT_EQ(INT_FullSphereTriangle(&k.c, k.r, &a, &b, &v, &n, &p, &kind), k.want) << k.what;
    if (k.want != 0) {
      EXPECT_EQ(kind, k.kind) << k.what;
    }
  }
  // The dynamic hit is the segment along the axis through the triangle.
  const V c = {1, 1, 0.5f}, axis = {0, 0, 1};
  V p;
  // The triangle is 0.5 below the centre: a radius of 1 reaches it, and 0.4 in the last call does
  // not.
  EXPECT_EQ(INT_DynamicHit(&c, 1, nullptr, 0, &axis, &a, &b, &v, &n, &p, nullptr), 1);
  ExpectNear(p, {1, 1, 0});
  EXPECT_EQ(INT_DynamicHit(&c, 0.4f, nullptr, 0, &axis, &a, &b, &v, &n, &p, nullptr), 0);
}

TEST(IntersectionMoving, SphereBoxRayHitStaticHitAndInside) {
  V n, p;
  uint32_t flags = 0;
  // The move crosses the top face.
  const V start = {0.5f, 0, 3}, end = {0.5f, 0, 0.5f}, down = {0, 0, -1};
  // The end position is the first argument and the start comes after the box. The hit point is
  // where the centre's path crosses z = 1, not shifted by the radius.
  ASSERT_EQ(INT_FullSphereOBBox(&end, 0.1f, &kMin, &kMax, &start, &down, &n, &p, &flags), 1);
  EXPECT_EQ(flags, 0x210u);
  ExpectNear(n, {0, 0, 1});
  ExpectNear(p, {0.5f, 0, 1});
  // Through the min.x face.
  const V left = {-3, 0.5f, 0}, leftEnd = {0, 0.5f, 0}, right = {1, 0, 0};
  ASSERT_EQ(INT_FullSphereOBBox(&leftEnd, 0.1f, &kMin, &kMax, &left, &right, &n, &p, &flags), 1);
  ExpectNear(n, {-1, 0, 0});
  // Without a move, overlapping beside a face: pushed out along the face normal.
  const V beside = {1.5f, 0, 0}, none = {0, 0, 0};
  flags = 0;
  // Start equals end, so there is no path to test and the overlap decides: the closest point (1,
  // 0, 0) is 0.5 away, below 0.6. The flags differ from those of the moving hit.
  ASSERT_EQ(INT_FullSphereOBBox(&beside, 0.6f, &kMin, &kMax, &beside, &none, &n, &p, &flags), 1);
  EXPECT_EQ(flags, 0x220u);
  ExpectNear(n, {1, 0, 0});
  ExpectNear(p, {1, 0, 0});
  // Centre inside, no move: no direction, no hit.
  EXPECT_EQ(INT_FullSphereOBBox(&kO, 0.5f, &kMin, &kMax, &kO, &none, &n, &p, nullptr), 0);
  const V clear = {3, 0, 0};
  EXPECT_EQ(INT_FullSphereOBBox(&clear, 0.5f, &kMin, &kMax, &clear, &none, &n, &p, nullptr), 0);
}

TEST(IntersectionMoving, SphereCylinderStaticAndRelative) {
  const V cc = {0, 0, 0};
  V n, p;
  uint32_t flags = 0;
  // The move from the side crosses the side surface.
  const V start = {-5, 0, 0.5f}, end = {0, 0, 0.5f}, dir = {1, 0, 0};
  ASSERT_EQ(INT_FullSphereCylinder(&end, 0.1f, &cc, 1, 1, &start, &dir, &n, &p, &flags), 1);
  EXPECT_EQ(flags, 0x420u);
  ExpectNear(p, {-1, 0, 0.5f});
  ExpectNear(n, {-1, 0, 0});
  // No ray hit: the sphere rests against the side.
  const V rest = {1.3f, 0, 0.2f}, none = {0, 0, 0};
  // The centre is 1.3 from the axis, so 0.3 from the side and within 0.5. The contact point keeps
  // the centre's height of 0.2.
  ASSERT_EQ(INT_FullSphereCylinder(&rest, 0.5f, &cc, 1, 1, &rest, &none, &n, &p, &flags), 1);
  ExpectNear(n, {1, 0, 0});
  ExpectNear(p, {1, 0, 0.2f});
  // Above the top by more than r.
  const V high = {0, 0, 1.7f};
  EXPECT_EQ(INT_FullSphereCylinder(&high, 0.5f, &cc, 1, 1, &high, &none, &n, &p, nullptr), 0);
  // Too far beside.
  const V far = {1.6f, 0, 0};
  EXPECT_EQ(INT_FullSphereCylinder(&far, 0.5f, &cc, 1, 1, &far, &none, &n, &p, nullptr), 0);

  // Both moving the same way: nothing meets; the sphere's move alone would have crossed the cylinder.
  const V s0 = {-5, 0, 0.5f}, move = {6, 0, 0}, cc1 = {6, 0, 0}, cmove = {6, 0, 0};
  // Only the difference of the moves counts: 6 - 6 = 0 leaves no path, and the centres are 11
  // apart.
  EXPECT_EQ(
      INT_FullSphereCylinderDynamic(nullptr, &s0, 0.1f, &move, nullptr, &cc1, 1, 1, &cmove, &n, &p, nullptr),
      0);
  // The cylinder comes towards the sphere: the hit point is given where the cylinder now stands.
  const V still = {0, 0, 0}, cc2 = {-2, 0, 0}, cmove2 = {-4, 0, 0}, s1 = {0, 0, 0.5f};
  // cc2 is where the cylinder ends up; it started at x = 2 and swept over the sphere. Relative to
  // it the sphere moved by +4 and entered through the side facing -x, which now lies at -2 - 1 =
  // -3.
  ASSERT_EQ(INT_FullSphereCylinderDynamic(nullptr, &s1, 0.1f, &still, nullptr, &cc2, 1, 1, &cmove2, &n, &p,
                                          nullptr),
            1);
  ExpectNear(p, {-3, 0, 0.5f});
  ExpectNear(n, {-1, 0, 0});
}

}  // namespace

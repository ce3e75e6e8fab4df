/*
 * Decides whether two shapes meet and, in the fuller variants, where and with what normal: points,
 * spheres, boxes, cylinders, a cone, triangles, planes, segments and rays. No function keeps state
 * between calls; the answer is the return value and contact details go through out pointers,
 * several of which are written before the last rejection, so read them after a nonzero result.
 * Larger tests are built from smaller ones: sphere against box or cylinder first follows the
 * centre's path as a ray, then falls back to a distance test, and a moving cylinder is first
 * brought to rest. Some tests count bare touching as a hit and others do not, so they are not
 * interchangeable.
 */
#include "engine/physics/INTmain.h"

#include <cmath>
#include <initializer_list>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"

namespace {

using V = MATH_tdst_Vector_;

V Sub(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Add(const V& a, const V& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V Scale(const V& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
V AddScale(const V& a, const V& b, float f) { return {a.x + b.x * f, a.y + b.y * f, a.z + b.z * f}; }
float Dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(const V& a, const V& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Sqr(float x) { return x * x; }
// Component access by index, 0 for x, 1 for y and 2 for z, lets the box and triangle tests loop
// over axes or choose one at run time.
float Comp(const V& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
void SetComp(V* v, int i, float f) { (i == 0 ? v->x : (i == 1 ? v->y : v->z)) = f; }
V Normalised(const V& v) {
  V out;
  MATH_NormalizeAnyVector(&out, &v);
  return out;
}
float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// These tolerances are absolute, not scaled to the size of the shapes. kSegEps guards near-zero
// values in the segment distance and segment-box tests, kDetEps the nearly parallel cases and the
// matching of a point to a box face, and kTangentEps a squared length and a discriminant.
constexpr float kSegEps = 1e-7f;
constexpr float kDetEps = 1e-5f;
constexpr float kTangentEps = 1e-4f;
// Just about 1/sqrt(3). If neither x nor y of a unit normal exceeds it, x² + y² is at most about
// 2/3, so z² is at least about 1/3 and z can serve as the projection axis.
constexpr float kDominant = 0.57735f;

}  // namespace

// ---- Points and volumes ----

int32_t INT_PointSphere(const V* p, float r, const V* c) {
  // Comparing squares avoids a root. The comparison is strict, so a point exactly on the surface
  // is outside.
  const V d = Sub(*p, *c);
  return Dot(d, d) < r * r ? 1 : 0;
}

// Bounds are inclusive: a point on a face, edge or corner counts as inside.
int32_t INT_LocalPointAABBox(const V* min, const V* max, const V* p) {
  return p->x >= min->x && p->x <= max->x && p->y >= min->y && p->y <= max->y && p->z >= min->z &&
                 p->z <= max->z
             ? 1
             : 0;
}

// The matrix is applied to the point as it stands, so it must lead into the box's own space.
// INT_GlobalPointAABBox takes the opposite matrix, from box space to the point's space, and
// inverts it on each call.
int32_t INT_PointAABBox(const V* min, const V* max, const V* p, const MATH_tdst_Matrix_* m) {
  V local;
  MATH_TransformVertex(&local, m, p);
  return INT_LocalPointAABBox(min, max, &local);
}

int32_t INT_GlobalPointAABBox(const V* min, const V* max, const MATH_tdst_Matrix_* m, const V* p) {
  MATH_tdst_Matrix_ inverse;
  MATH_InvertMatrix(&inverse, m);
  V local;
  MATH_TransformVertex(&local, &inverse, p);
  return INT_LocalPointAABBox(min, max, &local);
}

// Touching spheres do not meet: radii 1 and 2 at a distance of 3 compare 9 < 9 and give 0.
int32_t INT_SphereSphere(const V* c1, float r1, const V* c2, float r2) {
  const V d = Sub(*c1, *c2);
  return Dot(d, d) < Sqr(r1 + r2) ? 1 : 0;
}

// The normal points from the second sphere towards the first, and the contact point lies on the
// second sphere's surface along it. Neither is written on a miss.
int32_t INT_FullSphereSphere(const V* c1, float r1, const V* c2, float r2, V* normal, V* point) {
  if (INT_SphereSphere(c1, r1, c2, r2) == 0) return 0;
  *normal = Normalised(Sub(*c1, *c2));
  *point = AddScale(*c2, *normal, r2);
  return 1;
}

// Sums the squared overshoot of the centre beyond the box on each axis, which is its squared
// distance to the box. With a box from -1 to 1 on each axis and the centre at (2, 2, 0), d2 is 1 +
// 1 = 2, so a radius of 1.5 hits (2.25) and a radius of 1.4 misses (1.96).
int32_t INT_SphereBox(const V* c, float r, const V* min, const V* max) {
  float d2 = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float x = Comp(*c, i), lo = Comp(*min, i), hi = Comp(*max, i);
    if (x < lo)
      d2 += Sqr(lo - x);
    else if (x > hi)
      d2 += Sqr(x - hi);
  }
  return d2 < r * r ? 1 : 0;
}

// Compares the largest single-axis overshoot with the radius, which treats the sphere as a cube of
// half-side r. This is looser than INT_SphereBox near edges and corners: for a box from -1 to 1
// and a centre at (2, 2, 2), radius 1 is accepted although the corner is about 1.73 away.
int32_t INT_SphereAABBox(const V* c, float r, const V* min, const V* max) {
  const float dx = fMax(c->x - max->x, min->x - c->x);
  const float dy = fMax(c->y - max->y, min->y - c->y);
  const float dz = fMax(c->z - max->z, min->z - c->z);
  return fMax3(dx, dy, dz) <= r ? 1 : 0;
}

// Clamping the centre to the box gives the box's nearest point. The centre must already be in the
// space where the box is axis-aligned. The nearest point is stored even on a miss, and for a
// centre inside the box it is the centre itself, which INT_FullSphereOBBox has to handle.
int32_t INT_SphereOBBox(const V* c, float r, const V* min, const V* max, V* closest) {
  V q;
  for (int i = 0; i < 3; ++i) SetComp(&q, i, fMin(fMax(Comp(*c, i), Comp(*min, i)), Comp(*max, i)));
  if (closest != nullptr) *closest = q;
  const V d = Sub(q, *c);
  return Dot(d, d) < r * r ? 1 : 0;
}

// The angle is measured from the axis to the side, and the axis must be of unit length because its
// dot products are compared with squared lengths. The unnamed float is not read, so the cone has
// no far end. The sine is a divisor and must not be zero; at 30 degrees and radius 1 the apex
// moves back by 2.
int32_t INT_SphereCone(const V* c, float r, const V* apex, const V* axis, float, float angle) {
  const float s = std::sin(angle), co = std::cos(angle);
  // The apex moved back so that the cone through it just contains every sphere that meets the real cone.
  const V u = AddScale(*apex, *axis, -r / s);
  const V e = Sub(*c, u);
  const float de = Dot(*axis, e);
  // Squaring loses the sign of de, so de > 0 is checked separately; otherwise the mirrored cone
  // behind the moved apex would pass too.
  if (!(de > 0.0f && de * de >= Dot(e, e) * co * co)) return 0;
  const V f = Sub(*c, *apex);
  const float df = Dot(*axis, f);
  // Behind the apex, only the apex itself can be reached.
  if (-df > 0.0f && df * df >= Dot(f, f) * s * s) return Dot(f, f) <= r * r ? 1 : 0;
  return 1;
}

// The cylinder stands along z and ch is half its height. Radial and vertical reach are checked
// separately, so a sphere diagonally off the rim can be accepted before it reaches the rim.
// Touching counts.
int32_t INT_CylinderSphere(const V* cc, float cr, float ch, const V* sc, float sr) {
  const float dx = sc->x - cc->x, dy = sc->y - cc->y;
  if (dx * dx + dy * dy > Sqr(cr + sr)) return 0;
  if (sc->z - sr > cc->z + ch || sc->z + sr < cc->z - ch) return 0;
  return 1;
}

int32_t INT_CylinderCylinder(const V* c1, float r1, float h1, const V* c2, float r2, float h2) {
  const float dx = c1->x - c2->x, dy = c1->y - c2->y;
  if (dx * dx + dy * dy > Sqr(r1 + r2)) return 0;
  return std::fabs(c1->z - c2->z) <= h1 + h2 ? 1 : 0;
}

// The first line is an early out on the box widened by r; the nearest-point check at the end
// decides the corners. h is half the cylinder's height.
int32_t INT_CylinderAABBox(const V* c, float r, float h, const V* min, const V* max) {
  if (c->x > max->x + r || c->x < min->x - r || c->y > max->y + r || c->y < min->y - r) return 0;
  // The vertical spans [c.z - h, c.z + h] and [min.z, max.z] must overlap.
  const float boxMiddle = 0.5f * (min->z + max->z), boxHalf = 0.5f * (max->z - min->z);
  if (std::fabs(c->z - boxMiddle) > h + boxHalf) return 0;
  // Horizontally, the box's point nearest to the axis must lie within r.
  const float qx = fMin(fMax(c->x, min->x), max->x), qy = fMin(fMax(c->y, min->y), max->y);
  return Sqr(c->x - qx) + Sqr(c->y - qy) <= r * r ? 1 : 0;
}

// Minimises the squared distance from c to the point a + s·e0 + t·e1 over s >= 0, t >= 0 and s + t
// <= 1. The free minimum comes first; if it lies outside the triangle, the branches move it to the
// nearest edge or corner, chosen by the signs of s, t and the slope of the distance there.
int32_t INT_SphereTriangle(const V* c, float r, const V* a, const V* b, const V* v) {
  const float r2 = r * r;
  // The corners count with an inclusive comparison, while the final distance test is strict.
  for (const V* corner : {v, b, a}) {
    const V d = Sub(*corner, *c);
    if (Dot(d, d) <= r2) return 1;
  }
  const V e0 = Sub(*b, *a), e1 = Sub(*v, *a), D = Sub(*a, *c);
  const float A = Dot(e0, e0), B = Dot(e0, e1), Cc = Dot(e1, e1), d = Dot(e0, D), e = Dot(e1, D),
              f = Dot(D, D);
  const float det = A * Cc - B * B;
  // det is the squared length of e0 × e1, zero for a triangle without area. Such a triangle is
  // left with the corner tests already done, and the divisions below are avoided.
  if (det == 0.0f) return 0;
  float s = (B * e - Cc * d) / det, t = (B * d - A * e) / det;
  // G is the squared length of the edge from b to v, the divisor whenever the minimum is sought
  // along s + t = 1.
  const float G = A - 2.0f * B + Cc;
  if (s + t <= 1.0f) {
    // Beyond corner a, either adjoining edge may hold the nearest point. A negative d means the
    // distance falls along e0, a negative e that it falls along e1; if neither holds, the corner
    // itself is nearest.
    if (s < 0.0f && t < 0.0f) {
      if (d < 0.0f) {
        t = 0.0f;
        s = fMin(-d / A, 1.0f);
      } else if (e < 0.0f) {
        s = 0.0f;
        t = fMin(-e / Cc, 1.0f);
      } else {
        s = t = 0.0f;
      }
    } else if (s < 0.0f) {
      s = 0.0f;
      t = Clamp01(-e / Cc);
    } else if (t < 0.0f) {
      t = 0.0f;
      s = Clamp01(-d / A);
    }
  } else if (s < 0.0f) {
    // Beyond corner v, the two sums compare the slopes there to choose between the edge b-v and
    // the edge a-v. The t < 0 case does the same at corner b.
    if (Cc + e > B + d) {
      s = Clamp01(((Cc + e) - (B + d)) / G);
      t = 1.0f - s;
    } else {
      s = 0.0f;
      t = Cc + e > 0.0f ? Clamp01(-e / Cc) : 1.0f;
    }
  } else if (t < 0.0f) {
    if (A + d > B + e) {
      t = Clamp01(((A + d) - (B + e)) / G);
      s = 1.0f - t;
    } else {
      t = 0.0f;
      s = A + d > 0.0f ? Clamp01(-d / A) : 1.0f;
    }
  } else {
    s = Clamp01(((Cc + e) - (B + d)) / G);
    t = 1.0f - s;
  }
  const float dist2 = A * s * s + 2.0f * B * s * t + Cc * t * t + 2.0f * d * s + 2.0f * e * t + f;
  return dist2 < r2 ? 1 : 0;
}

// ---- Segments, rays and moving volumes ----

float INT_f_GetShortestDistanceBetweenSegments(const V* p0, const V* p1, const V* q0, const V* q1) {
  // Solves for the nearest points of the two infinite lines at fractions s and t, then pulls them
  // back into 0..1. Numerators and denominators stay apart until the end so that the range checks
  // need no division.
  const V u = Sub(*p1, *p0), v = Sub(*q1, *q0), w = Sub(*p0, *q0);
  const float a = Dot(u, u), b = Dot(u, v), c = Dot(v, v), d = Dot(u, w), e = Dot(v, w);
  const float D = a * c - b * b;
  float sN, sD = D, tN, tD = D;
  // Parallel lines have no single nearest pair, so s is pinned to the start of the first segment
  // and t follows from projecting that point on the second.
  if (D < kSegEps) {
    sN = 0.0f;
    sD = 1.0f;
    tN = e;
    tD = c;
  } else {
    sN = b * e - c * d;
    tN = a * e - b * d;
    if (sN < 0.0f) {
      sN = 0.0f;
      tN = e;
      tD = c;
    } else if (sN > sD) {
      sN = sD;
      tN = e + b;
      tD = c;
    }
  }
  // Once t is pinned to an end of the second segment, s must be found again by projecting that end
  // on the first; x / a is its fraction. For (0,0,0)-(2,0,0) against (3,1,0)-(3,3,0), s is first
  // capped at its end, t then falls to 0, x is 6 with a = 4, so s stays 1 and the distance is
  // sqrt(2).
  const auto clampS = [&](float x) {
    if (x < 0.0f) {
      sN = 0.0f;
    } else if (x > a) {
      sN = sD;
    } else {
      sN = x;
      sD = a;
    }
  };
  if (tN < 0.0f) {
    tN = 0.0f;
    clampS(-d);
  } else if (tN > tD) {
    tN = tD;
    clampS(-d + b);
  }
  // A numerator near zero gives the fraction 0 without dividing, which also covers a zero
  // denominator when both segments are points.
  const float sc = std::fabs(sN) < kSegEps ? 0.0f : sN / sD;
  const float tc = std::fabs(tN) < kSegEps ? 0.0f : tN / tD;
  const V dP = Sub(AddScale(w, u, sc), Scale(v, tc));
  return std::sqrt(Dot(dP, dP));
}

// The direction must be a unit vector, since s is used as a length along the ray. A ray starting
// inside hits whatever its direction; from outside, a sphere whose centre lies behind the origin
// is missed.
int32_t INT_RaySphere(const V* o, const V* d, const INT_tdst_Sphere_* sphere) {
  const V oc = Sub(sphere->st_Center, *o);
  const float r2 = Sqr(sphere->f_Radius);
  const float l2 = Dot(oc, oc);
  if (l2 < r2) return 1;
  const float s = Dot(oc, *d);
  if (s < 0.0f) return 0;
  return l2 - s * s < r2 ? 1 : 0;
}

int32_t INT_FullRaySphere(const V* o, const V* d, const INT_tdst_Sphere_* sphere, V* point, float maxDist,
                          float* dist) {
  const V oc = Sub(sphere->st_Center, *o);
  const float r2 = Sqr(sphere->f_Radius);
  const float l2 = Dot(oc, oc);
  // An origin inside the sphere is reported by the distance -1, and point is left unwritten,
  // unlike in INT_FullRayAABBox.
  if (l2 < r2) {
    *dist = -1.0f;
    return 1;
  }
  const float s = Dot(oc, *d);
  if (s < 0.0f) return 0;
  // m2 is the squared distance from the centre to the ray, and half the chord is taken off s to
  // reach the entry. From (0,0,0) along x with the centre at (5,3,0) and radius 5, s is 5, m2 is 9
  // and the entry is at 5 - 4 = 1.
  const float m2 = l2 - s * s;
  if (m2 > r2) return 0;
  *dist = s - std::sqrt(r2 - m2);
  if (*dist > maxDist) return 0;
  if (point != nullptr) *point = AddScale(*o, *d, *dist);
  return 1;
}

// Returns 1, 2 or 3 for entry through an x, y or z face. An origin inside also returns 1, told
// apart by the distance -1. Distances are in multiples of the direction's length.
int32_t INT_FullRayAABBox(const V* o, const V* d, const INT_tdst_Box_* box, V* point, float maxDist,
                          float* dist) {
  float plane[3];
  bool candidate[3];
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    const float x = Comp(*o, i);
    candidate[i] = true;
    if (x < Comp(box->st_Min, i)) {
      plane[i] = Comp(box->st_Min, i);
      inside = false;
    } else if (x > Comp(box->st_Max, i)) {
      plane[i] = Comp(box->st_Max, i);
      inside = false;
    } else {
      // Between the two planes of this axis there is no face to enter through, so the axis cannot
      // supply the entry distance.
      candidate[i] = false;
      plane[i] = 0.0f;
    }
  }
  if (inside) {
    if (dist != nullptr) *dist = -1.0f;
    if (point != nullptr) *point = *o;
    return 1;
  }
  int axis = -1;
  float best = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float di = Comp(*d, i);
    if (!candidate[i] || di == 0.0f) continue;
    const float t = (plane[i] - Comp(*o, i)) / di;
    // The box is entered when the last of the facing planes is crossed, hence the largest t. From
    // (-3,-2,0) along (1,1,0) to a box from -1 to 1, x gives 2 and y gives 1; at 2 the point is
    // (-1,0,0), so the result is 1.
    if (axis < 0 || t > best) {
      best = t;
      axis = i;
    }
  }
  if (axis < 0 || best < 0.0f || best > maxDist) return 0;
  if (dist != nullptr) *dist = best;
  V hit;
  for (int i = 0; i < 3; ++i) {
    if (i == axis) {
      // The plane's own value is stored rather than a computed one, so the hit lies exactly on the
      // face that INT_FullSphereOBBox later looks for.
      SetComp(&hit, i, plane[i]);
      continue;
    }
    const float x = Comp(*o, i) + best * Comp(*d, i);
    if (x < Comp(box->st_Min, i) || x > Comp(box->st_Max, i)) return 0;
    SetComp(&hit, i, x);
  }
  if (point != nullptr) *point = hit;
  return 1 + axis;
}

// Finds the hit by its weights in the triangle, u for b, v for c and the rest for a. Both signs of
// det pass, so either side of the triangle can be hit. With noDist nonzero, dist is left alone and
// hits behind the origin are accepted too.
int32_t INT_FullRayTriangle(const V* o, const V* d, const V* a, const V* b, const V* c, float* dist, V* point,
                            int32_t noDist) {
  const V e1 = Sub(*b, *a), e2 = Sub(*c, *a);
  const V p = Cross(*d, e2);
  const float det = Dot(e1, p);
  if (det > -kDetEps && det < kDetEps) return 0;
  const float inv = 1.0f / det;
  const V s = Sub(*o, *a);
  const float u = inv * Dot(s, p);
  if (u < 0.0f || u > 1.0f) return 0;
  const V q = Cross(s, e1);
  const float v = inv * Dot(*d, q);
  if (v < 0.0f || u + v > 1.0f) return 0;
  if (point != nullptr) *point = Add(Add(Scale(*c, v), Scale(*b, u)), Scale(*a, 1.0f - u - v));
  if (noDist == 0) {
    *dist = inv * Dot(e2, q);
    if (*dist < 0.0f) return 0;
  }
  return 1;
}

int32_t INT_PointInTriangle(const V* p, const V* a, const V* b, const V* c, const V* n, int32_t* edge) {
  const V ra = Sub(*a, *p), rb = Sub(*b, *p), rc = Sub(*c, *p);
  // Project on the plane across the normal's dominant axis.
  const int axis = std::fabs(n->x) > kDominant ? 0 : (std::fabs(n->y) > kDominant ? 1 : 2);
  // Taking the other two axes in cyclic order keeps the turning direction, so the signs of the 2D
  // crosses can be compared with the sign of the normal's dropped component. The corners must run
  // counter-clockwise as seen from the normal's tip.
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  const auto cross = [&](const V& u, const V& w) {
    return Comp(u, i) * Comp(w, j) - Comp(u, j) * Comp(w, i);
  };
  const bool negative = std::signbit(Comp(*n, axis));
  const float crosses[3] = {cross(ra, rb), cross(rb, rc), cross(rc, ra)};
  // The first edge with the wrong sign is reported: 0 for a-b, 1 for b-c, 2 for c-a. With a (0,0),
  // b (1,0), c (0,1), an upward normal and p (1,1), the crosses are 1, -1 and 1, so edge is 1. On
  // success edge is not written.
  for (int k = 0; k < 3; ++k) {
    if (std::signbit(crosses[k]) != negative) {
      if (edge != nullptr) *edge = k;
      return 0;
    }
  }
  return 1;
}

int32_t INT_FullSegmentTriangle(const V* p0, const V* p1, const V* a, const V* b, const V* c, const V* n,
                                V* point, int32_t* edge) {
  const V d = Sub(*p1, *p0);
  const float dn = Dot(d, *n);
  if (std::fabs(dn) < kDetEps) return 0;
  const float t = Dot(Sub(*a, *p0), *n) / dn;
  // Ends lying on the plane do not count. The negated form also rejects a NaN.
  if (!(t > 0.0f && t < 1.0f)) return 0;
  *point = AddScale(*p0, d, t);
  return INT_PointInTriangle(point, a, b, c, n, edge);
}

// Returns 1 when the segment enters from outside, with the point nearest the centre; 2 when it
// starts inside, with the start; 3 when the centre projects beyond the end, with the end. That
// last check comes first, so a segment starting inside can also give 3. INT_FullSphereTriangle
// reads 2 and 3 as a corner contact.
int32_t INT_FullSegmentSphere(const V* p0, const V* p1, const V* c, float r, V* point) {
  const V seg = Sub(*p1, *p0);
  const float L = std::sqrt(Dot(seg, seg));
  const V pc = Sub(*p0, *c);
  const float l2 = Dot(pc, pc), r2 = r * r;
  // A segment without length is its start point: without a direction, only being inside counts.
  if (L == 0.0f) {
    if (l2 > r2) return 0;
    *point = *p0;
    return 2;
  }
  const V u = Scale(seg, 1.0f / L);
  const float s = Dot(Sub(*c, *p0), u);
  if (s < 0.0f && l2 > r2) return 0;
  const float m2 = l2 - s * s;
  if (m2 > r2) return 0;
  // The line meets the sphere, but its entry lies past the segment's end.
  if (s - std::sqrt(r2 - m2) > L) return 0;
  if (s > L) {
    *point = *p1;
    return 3;
  }
  if (l2 > r2) {
    *point = AddScale(*p0, u, s);
    return 1;
  }
  *point = *p0;
  return 2;
}

// Returns the number of crossings, with t1 and t2 as fractions of the segment. With two, t1 is the
// far one: from (-2,0,0) to (2,0,0) through a unit sphere at the origin, b is -0.5 and the root
// 0.25, giving 0.75 and 0.25. A single crossing ends up in t1 and point1.
int32_t INT_SegmentSphere(const V* p0, const V* p1, const V* c, float r, float* t1, float* t2, V* point1,
                          V* point2) {
  const V m = Sub(*p0, *c), v = Sub(*p1, *p0);
  const float vv = Dot(v, v);
  // Segments of length 0.01 or less are refused, which also keeps the division below from a zero
  // length.
  if (vv <= kTangentEps) return 0;
  const float k = 1.0f / vv;
  const float b = k * Dot(v, m);
  const float disc = b * b - k * (Dot(m, m) - r * r);
  if (disc < 0.0f) return 0;
  const auto at = [&](float t) { return Add(Scale(*p0, 1.0f - t), Scale(*p1, t)); };
  // Nearly equal roots are merged into one tangent point, so t2 is not written here.
  if (disc < kTangentEps) {
    *t1 = -b;
    if (*t1 < 0.0f || *t1 > 1.0f) return 0;
    if (point1 != nullptr) *point1 = at(*t1);
    return 1;
  }
  const float root = std::sqrt(disc);
  *t1 = -b + root;
  *t2 = -b - root;
  const bool in1 = *t1 >= 0.0f && *t1 <= 1.0f, in2 = *t2 >= 0.0f && *t2 <= 1.0f;
  if (in1) {
    if (point1 != nullptr) *point1 = at(*t1);
    if (!in2) return 1;
    if (point2 != nullptr) *point2 = at(*t2);
    return 2;
  }
  if (in2) {
    *t1 = *t2;
    if (point1 != nullptr) *point1 = at(*t1);
    return 1;
  }
  return 0;
}

// First tests the sphere's diameter along the normal against the triangle's face, giving kind 1.
// If that fails, the edges are tested against the sphere, and n must be a unit vector for the
// diameter to have the right length.
int32_t INT_FullSphereTriangle(const V* c, float r, const V* a, const V* b, const V* v, const V* n, V* point,
                               uint32_t* kind) {
  const V top = AddScale(*c, *n, r), bottom = AddScale(*c, *n, -r);
  int32_t edge = 0;
  if (INT_FullSegmentTriangle(&top, &bottom, a, b, v, n, point, &edge) != 0) {
    *kind = 1;
    return 1;
  }
  // Edges as numbered by the point-in-triangle test: 0 a-b, 1 b-c, 2 c-a, each with its contact kind.
  struct Edge {
    const V* from;
    const V* to;
    uint32_t kind;
  };
  const Edge edges[3] = {{a, b, 2u}, {b, v, 8u}, {v, a, 4u}};
  // The edge that the projected centre lies beyond is tried first, as the contact is likeliest
  // there; the other two follow. If the diameter never crossed the plane, edge is still 0 and the
  // plain order is used.
  static constexpr int kOrder[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}};
  if (edge < 0 || edge > 2) edge = 0;
  for (const int e : kOrder[edge]) {
    const int32_t hit = INT_FullSegmentSphere(edges[e].from, edges[e].to, c, r, point);
    if (hit == 0) continue;
    *kind = edges[e].kind + (hit >= 2 ? 1u : 0u);
    return 1;
  }
  return 0;
}

// Tests just the stretch of length r to each side of the centre along the axis, with no fallback
// to the edges. The unnamed parameters are neither read nor written.
int32_t INT_DynamicHit(const V* c, float r, const V*, float, const V* axis, const V* a, const V* b,
                       const V* v, const V* n, V* point, uint32_t*) {
  const V p0 = AddScale(*c, *axis, -r), p1 = AddScale(*c, *axis, r);
  return INT_FullSegmentTriangle(&p0, &p1, a, b, v, n, point, nullptr);
}

int32_t INT_FullSphereOBBox(const V* c, float r, const V* min, const V* max, const V* start, const V* dir,
                            V* normal, V* point, uint32_t* flags) {
  // c is where the centre ends and start where it began; L limits the ray to that move, so dir
  // should be its unit direction. The ray carries the centre alone, and the radius matters in the
  // resting test below.
  const V move = Sub(*c, *start);
  const float L = std::sqrt(Dot(move, move));
  if (dir->x != 0.0f || dir->y != 0.0f || dir->z != 0.0f) {
    const INT_tdst_Box_ box = {*min, *max};
    if (INT_FullRayAABBox(start, dir, &box, point, L, nullptr) != 0) {
      if (flags != nullptr) *flags = INT_Cul_BoxRayHit;
      // The face the point lies on gives the normal.
      const struct {
        float bound, coord;
        V n;
      } faces[6] = {{max->x, point->x, {1, 0, 0}},  {max->y, point->y, {0, 1, 0}},
                    {max->z, point->z, {0, 0, 1}},  {min->x, point->x, {-1, 0, 0}},
                    {min->y, point->y, {0, -1, 0}}, {min->z, point->z, {0, 0, -1}}};
      *normal = {0.0f, 0.0f, 0.0f};
      // For a point on an edge or corner the first match wins, max faces before min faces. When
      // start is inside the box the point is start itself, and the normal stays zero unless a face
      // is within the tolerance.
      for (const auto& f : faces) {
        if (std::fabs(f.coord - f.bound) <= kDetEps) {
          *normal = f.n;
          break;
        }
      }
      return 1;
    }
  }
  if (INT_SphereOBBox(c, r, min, max, point) == 0) return 0;
  if (flags != nullptr) *flags = INT_Cul_BoxStaticHit;
  *normal = Normalised(Sub(*c, *point));
  // A centre inside the box gives no direction to push it out.
  if (normal->x == 0.0f && normal->y == 0.0f && normal->z == 0.0f) return 0;
  return 1;
}

int32_t INT_FullSphereCylinder(const V* c, float r, const V* cc, float cr, float ch, const V* start,
                               const V* dir, V* normal, V* point, uint32_t* flags) {
  const V move = Sub(*c, *start);
  const float L = std::sqrt(Dot(move, move));
  static const V kZ = {0.0f, 0.0f, 1.0f};
  if (INT_b_FullRayCylinderCenter(start, dir, cc, &kZ, cr, ch, L, nullptr, point, nullptr) != 0) {
    // The normal is horizontal, away from the axis. A point on the axis, as a ray down through the
    // cap can give, has no such direction and takes +z.
    V out = {point->x - cc->x, point->y - cc->y, 0.0f};
    if (out.x == 0.0f && out.y == 0.0f) out = kZ;
    *normal = Normalised(out);
    if (flags != nullptr) *flags = INT_Cul_CylinderHit;
    return 1;
  }
  if (std::fabs(c->z - cc->z) > r + ch) return 0;
  const V axisLow = {cc->x, cc->y, cc->z - ch}, axisHigh = {cc->x, cc->y, cc->z + ch};
  // Measures the whole path from start to c against the cylinder's axis, so a fast sphere that
  // passes the cylinder between the two positions is still caught. The normal is then taken from
  // start, the side it came from.
  if (INT_f_GetShortestDistanceBetweenSegments(start, c, &axisLow, &axisHigh) > r + cr) return 0;
  *normal = Normalised({start->x - cc->x, start->y - cc->y, 0.0f});
  float z = c->z;
  const bool onAxis = c->x == cc->x && c->y == cc->y;
  if (!onAxis) z = fMin(fMax(z, cc->z - ch), cc->z + ch);
  *point = AddScale({cc->x, cc->y, z}, *normal, cr);
  if (flags != nullptr) *flags = INT_Cul_CylinderHit;
  return 1;
}

int32_t INT_FullSphereCylinderDynamic(const V*, const V* start, float r, const V* move, const V*, const V* cc,
                                      float cr, float ch, const V* cmove, V* normal, V* point,
                                      uint32_t* flags) {
  // Subtracting the cylinder's move puts all the motion in the sphere. cc is the cylinder's centre
  // after its move, so taking cmove off gives where it began, and adding it to the contact brings
  // that to the final position: a cylinder at x = 5 that moved by -2 is tested at 7, and a contact
  // at 6 returns as 4. The normal needs no change.
  const V relative = Sub(*move, *cmove);
  const V end = Add(*start, relative);
  const V cylinder = Sub(*cc, *cmove);
  const V dir = Normalised(relative);
  if (INT_FullSphereCylinder(&end, r, &cylinder, cr, ch, start, &dir, normal, point, flags) == 0) return 0;
  *point = Add(*point, *cmove);
  return 1;
}

namespace {

// The side of a cylinder whose axial coordinate runs over [lo, hi] from `origin` along the unit axis.
// A ray parallel to the axis is handled by the caller.
int32_t RayCylinderSide(const V* o, const V* d, const V* origin, const V* axis, float cr, float lo, float hi,
                        float maxDist, float* dist, V* point, float* axial) {
  // Removes the axial part of the ray and solves a quadratic for the distance cr from the axis.
  // Both directions must be unit vectors; a is then the squared sideways share of d, and the
  // callers keep out the parallel case where it would vanish.
  const V m = Sub(*o, *origin);
  const float md = Dot(m, *axis), nd = Dot(*d, *axis), mn = Dot(m, *d), mm = Dot(m, m);
  const float a = 1.0f - nd * nd;
  const float B = 2.0f * (mn - md * nd);
  const float C = mm - md * md - cr * cr;
  const float disc = B * B - 4.0f * a * C;
  if (disc < 0.0f) return 0;
  // The nearer root is the entry through the side. For an origin within the radius it is negative,
  // so such a ray gives 0.
  const float t = (-B - std::sqrt(disc)) / (2.0f * a);
  if (t < 0.0f || t > maxDist) return 0;
  if (point != nullptr) *point = AddScale(*o, *d, t);
  if (dist != nullptr) *dist = t;
  // The height is checked after point and dist are stored, so both may hold a crossing beyond the
  // ends although the result is 0.
  const float h = md + t * nd;
  if (h < lo || h > hi) return 0;
  if (axial != nullptr) *axial = h;
  return 1;
}

// The inner absolute value accepts rays running either way along the axis. Both vectors must be of
// unit length.
bool ParallelToAxis(const V* d, const V* axis) {
  return std::fabs(std::fabs(Dot(*d, *axis)) - 1.0f) < kDetEps;
}

}  // namespace

int32_t INT_b_FullRayCylinderCenter(const V* o, const V* d, const V* cc, const V* axis, float cr, float ch,
                                    float maxDist, float* dist, V* point, float* axial) {
  if (point != nullptr) *point = {0.0f, 0.0f, 0.0f};
  if (!ParallelToAxis(d, axis))
    return RayCylinderSide(o, d, cc, axis, cr, -ch, ch, maxDist, dist, point, axial);
  // Along the axis: a ray inside the radius enters the cylinder through the cap it meets first, or at its
  // origin when it starts within the cylinder's height.
  const V m = Sub(*o, *cc);
  // md is the origin's height along the axis measured from the centre. With ch = 2, md = 5 and nd
  // = -1, t is (2 - 5) / -1 = 3; with nd = 1 it is -3, a ray leaving the cylinder, and is refused
  // below.
  const float md = Dot(m, *axis), nd = Dot(*d, *axis);
  if (Dot(m, m) - md * md >= cr * cr) return 0;
  float t = 0.0f;
  if (md < -ch)
    t = (-ch - md) / nd;
  else if (md > ch)
    t = (ch - md) / nd;
  if (t < 0.0f || t > maxDist) return 0;
  if (point != nullptr) *point = AddScale(*o, *d, t);
  if (dist != nullptr) *dist = t;
  if (axial != nullptr) *axial = md + t * nd;
  return 1;
}

// Heights run from 0 at the base up to height, instead of to both sides of a centre. A ray along
// the axis gives 0, since the caps are not tested here.
int32_t INT_b_FullRayCylinderBase(const V* o, const V* d, const V* base, const V* axis, float cr,
                                  float height, float maxDist, float* dist, V* point, float* axial) {
  if (point != nullptr) *point = {0.0f, 0.0f, 0.0f};
  if (ParallelToAxis(d, axis)) return 0;
  return RayCylinderSide(o, d, base, axis, cr, 0.0f, height, maxDist, dist, point, axial);
}

// Looks for an axis that separates the segment from the box. v is the full vector from p to the
// far end; the test works with its half h and with the midpoint's offset D from the box centre.
// The box's own three axes come first.
int32_t INT_SegmentOBBox(const V* p, const V* v, const COL_tdst_OBBox_* obb) {
  const V h = Scale(*v, 0.5f);
  const V D = Sub(AddScale(*p, *v, 0.5f), obb->st_Center);
  float ha[3];
  for (int i = 0; i < 3; ++i) {
    ha[i] = std::fabs(Dot(h, obb->ast_Axis[i]));
    if (std::fabs(Dot(D, obb->ast_Axis[i])) > obb->af_HalfSize[i] + ha[i]) return 0;
  }
  // The other candidate axes are the segment's direction crossed with each box axis, all read from
  // the one product h × D. For a box of half-size 1 and a segment from (0,3,0) to (3,0,0), the box
  // axes all overlap, but w on z is 4.5 against a limit of 3, so they are apart.
  const V W = Cross(h, D);
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const float w = std::fabs(Dot(W, obb->ast_Axis[i]));
    if (w <= kSegEps) continue;
    if (w > obb->af_HalfSize[j] * ha[k] + obb->af_HalfSize[k] * ha[j]) return 0;
  }
  return 1;
}

// The plane is a finite rectangle with st_Point as a corner and two edge vectors that must be
// perpendicular for these checks to hold. v is the vector to the segment's far end, not the end
// itself.
int32_t INT_SegmentPlane(const V* p, const V* v, const COL_tdst_Plane_* plane, V* point) {
  const float vn = Dot(*v, plane->st_Normal);
  if (vn == 0.0f) return 0;
  const float t = Dot(Sub(plane->st_Point, *p), plane->st_Normal) / vn;
  if (!(t >= 0.0f && t <= 1.0f)) return 0;
  const V H = AddScale(*p, *v, t);
  const V d = Sub(H, plane->st_Point);
  const float du = Dot(d, plane->st_EdgeU), dv = Dot(d, plane->st_EdgeV);
  // Dividing by the edge's length is avoided by comparing with its square: for an edge of length 2
  // the limit is 4. The near border is included and the far one is not, so two rectangles laid
  // side by side do not both claim a point on their shared edge.
  if (!(du >= 0.0f && du < Dot(plane->st_EdgeU, plane->st_EdgeU))) return 0;
  if (!(dv >= 0.0f && dv < Dot(plane->st_EdgeV, plane->st_EdgeV))) return 0;
  if (point != nullptr) *point = H;
  return 1;
}

// As INT_SegmentPlane but without borders, and both ends of the segment count. The normal's length
// cancels out in t, so it need not be 1.
int32_t INT_SegmentInfinitePlane(const V* p, const V* v, const V* q, const V* n, V* point) {
  const float vn = Dot(*v, *n);
  if (vn == 0.0f || !std::isfinite(vn)) return 0;
  const float t = Dot(Sub(*q, *p), *n) / vn;
  if (!(t >= 0.0f && t <= 1.0f)) return 0;
  if (point != nullptr) *point = AddScale(*p, *v, t);
  return 1;
}

/*
 * Tests pairs of simple volumes, and rays against boxes and triangles, giving 1 when they meet and
 * 0 otherwise. The sphere tests compare squared distances with squared radii where they can, and
 * the ray tests work on the parameter t along the direction. COL_b_SingleBVOverlap sits on top: it
 * turns two game objects into world-space volumes through Volume, then picks a sphere test or the
 * box comparison by their kinds. Nothing is kept between calls.
 */
#include "engine/physics/INT.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"

int32_t INT_SphereSphere(const MATH_tdst_Vector_* c1, float r1, const MATH_tdst_Vector_* c2, float r2) {
  MATH_tdst_Vector_ d;
  MATH_SubVector(&d, c1, c2);
  const float r = r1 + r2;
  return MATH_f_SqrNormVector(&d) <= r * r ? 1 : 0;
}

// Sums the squared overshoot per axis, which gives the squared distance from the centre to the
// nearest point of the box. An axis on which the centre lies between the faces adds nothing, so a
// centre inside gives 0. With faces at x = 0 and x = 3 and a centre at x = 5, x adds 4.
int32_t INT_SphereBox(const MATH_tdst_Vector_* centre, float radius, const MATH_tdst_Vector_* min,
                      const MATH_tdst_Vector_* max) {
  float d2 = 0.0f;
  const float c[3] = {centre->x, centre->y, centre->z};
  const float lo[3] = {min->x, min->y, min->z};
  const float hi[3] = {max->x, max->y, max->z};
  for (int i = 0; i < 3; ++i) {
    if (c[i] < lo[i]) d2 += (lo[i] - c[i]) * (lo[i] - c[i]);
    else if (c[i] > hi[i]) d2 += (c[i] - hi[i]) * (c[i] - hi[i]);
  }
  return d2 <= radius * radius ? 1 : 0;
}

int32_t INT_CylinderSphere(const MATH_tdst_Vector_* base, float radius, float height, const MATH_tdst_Vector_* centre,
                           float sphereRadius) {
  // Heights first: the sphere's z range must touch the cylinder's. What remains is two circles
  // compared from above.
  if (centre->z + sphereRadius < base->z || centre->z - sphereRadius > base->z + height) return 0;
  const float dx = centre->x - base->x;
  const float dy = centre->y - base->y;
  const float r = radius + sphereRadius;
  return dx * dx + dy * dy <= r * r ? 1 : 0;
}

int32_t INT_SphereCone(const MATH_tdst_Vector_* centre, float radius, const MATH_tdst_Vector_* apex,
                       const MATH_tdst_Vector_* axis, float length, float angle) {
  MATH_tdst_Vector_ v;
  MATH_SubVector(&v, centre, apex);
  const float along = MATH_f_DotProduct(&v, axis);
  // The axis is of unit length, so `along` is a true distance.
  if (along < -radius || along > length + radius) return 0;
  const float d2 = MATH_f_SqrNormVector(&v);
  if (d2 <= radius * radius) return 1;
  // Rounding can put the square of `along` slightly above d2 when the centre is near the axis; the
  // clamp keeps the root from giving NaN.
  const float across = std::sqrt(std::fmax(d2 - along * along, 0.0f));
  // Distance from the sphere's centre to the cone's side, measured across it.
  const float s = std::sin(angle), c = std::cos(angle);
  // Signed: negative inside the cone, positive outside. With a half-angle of 45 degrees and along
  // = 10, across = 10 gives 0 and across = 12 gives about 1.41, which a radius of 1.5 still
  // reaches.
  const float side = across * c - along * s;
  return side <= radius ? 1 : 0;
}

int32_t INT_PointAABBox(const MATH_tdst_Vector_* p, const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max) {
  return p->x >= min->x && p->x <= max->x && p->y >= min->y && p->y <= max->y && p->z >= min->z && p->z <= max->z
             ? 1
             : 0;
}

int32_t INT_FullRayAABBox(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                          const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max, MATH_tdst_Vector_* hit) {
  const float o[3] = {origin->x, origin->y, origin->z};
  const float d[3] = {direction->x, direction->y, direction->z};
  const float lo[3] = {min->x, min->y, min->z};
  const float hi[3] = {max->x, max->y, max->z};
  // The part of the ray still inside the faces tested so far. Starting at 0 rejects a box behind
  // the origin, whose exit is negative, and leaves t0 at 0 for an origin inside.
  float t0 = 0.0f, t1 = 3.4028235e38f;
  for (int i = 0; i < 3; ++i) {
    // Nearly parallel to these two faces: the division would blow up, and the ray stays between
    // them only if its origin does.
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return 0;
      continue;
    }
    float a = (lo[i] - o[i]) / d[i];
    float b = (hi[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    if (a > t0) t0 = a;
    if (b < t1) t1 = b;
    // Entered on one axis after leaving on another: 2 to 4 on x and 5 to 6 on y give t0 = 5 and t1
    // = 4, a miss.
    if (t0 > t1) return 0;
  }
  if (hit != nullptr) MATH_AddScaleVector(hit, origin, direction, t0);
  return 1;
}

int32_t INT_FullRayTriangle(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                            const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b, const MATH_tdst_Vector_* c,
                            float* distance) {
  MATH_tdst_Vector_ e1, e2, p, s, q;
  MATH_SubVector(&e1, b, a);
  MATH_SubVector(&e2, c, a);
  MATH_CrossProduct(&p, direction, &e2);
  const float det = MATH_f_DotProduct(&e1, &p);
  // Near zero when the ray is parallel to the plane or the triangle has no area. The sign depends
  // on the face, so the absolute value accepts both.
  if (std::fabs(det) < 1e-12f) return 0;
  const float inv = 1.0f / det;
  MATH_SubVector(&s, origin, a);
  // u and v are the weights of b and c at the crossing; a has the remaining 1 - u - v, so all
  // three must be at least 0.
  const float u = MATH_f_DotProduct(&s, &p) * inv;
  if (u < 0.0f || u > 1.0f) return 0;
  MATH_CrossProduct(&q, &s, &e1);
  const float v = MATH_f_DotProduct(direction, &q) * inv;
  if (v < 0.0f || u + v > 1.0f) return 0;
  const float t = MATH_f_DotProduct(&e2, &q) * inv;
  if (t < 0.0f) return 0;
  if (distance != nullptr) *distance = t;
  return 1;
}

namespace {

enum class Kind { kBox, kSphere, kCylinder };

// A volume in world space: its kind, its box, and for a sphere its centre and radius.
struct WorldVolume {
  Kind kind;
  MATH_tdst_Vector_ min, max, centre;
  float radius;
};

bool Volume(const OBJ_tdst_GameObject_* o, WorldVolume* v) {
  if (o == nullptr || o->pst_BV == nullptr || o->pst_GlobalMatrix == nullptr) return false;
  const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
  const MATH_tdst_Matrix_* m = o->pst_GlobalMatrix;
  uint32_t word = 0;
  std::memcpy(&word, &bv->st_GMax.z, sizeof word);
  // The kind is held in the bits of st_GMax.z. Both marks are NaN patterns, which no float
  // comparison would match, hence the integer copy.
  v->kind = word == 0xFFFFFFFFu ? Kind::kSphere : word == 0xFFFFFFFEu ? Kind::kCylinder : Kind::kBox;
  if (v->kind == Kind::kBox) {
    // A box takes the translation alone; its corners are neither rotated nor scaled here.
    MATH_AddVector(&v->min, &bv->st_GMin, &m->T);
    MATH_AddVector(&v->max, &bv->st_GMax, &m->T);
    return true;
  }
  // Sphere and cylinder: the centre (the cylinder's base) is the object-space point moved without scale.
  MATH_TransformVertexNoScale(&v->centre, m, &bv->st_GMin);
  v->radius = bv->st_GMax.x;
  const float height = v->kind == Kind::kCylinder ? bv->st_GMax.y : v->radius;
  const float below = v->kind == Kind::kCylinder ? 0.0f : v->radius;
  // With radius 1 and the point at z = 2, a cylinder of height 5 spans z 2 to 7 and a sphere spans
  // 1 to 3.
  v->min = {v->centre.x - v->radius, v->centre.y - v->radius, v->centre.z - below};
  v->max = {v->centre.x + v->radius, v->centre.y + v->radius, v->centre.z + height};
  return true;
}

bool BoxesMeet(const WorldVolume& a, const WorldVolume& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
         a.min.z <= b.max.z && b.min.z <= a.max.z;
}

}  // namespace

int32_t COL_b_SingleBVOverlap(const OBJ_tdst_GameObject_* a, const OBJ_tdst_GameObject_* b) {
  WorldVolume va, vb;
  if (!Volume(a, &va) || !Volume(b, &vb)) return 0;
  if (va.kind == Kind::kSphere && vb.kind == Kind::kSphere)
    return INT_SphereSphere(&va.centre, va.radius, &vb.centre, vb.radius);
  if (va.kind == Kind::kSphere && vb.kind == Kind::kBox) return INT_SphereBox(&va.centre, va.radius, &vb.min, &vb.max);
  if (va.kind == Kind::kBox && vb.kind == Kind::kSphere) return INT_SphereBox(&vb.centre, vb.radius, &va.min, &va.max);
  return BoxesMeet(va, vb) ? 1 : 0;
}

#include "engine/physics/COL.h"

#include <cstring>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/INTmain.h"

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
  v->kind = word == 0xFFFFFFFFu ? Kind::kSphere : word == 0xFFFFFFFEu ? Kind::kCylinder : Kind::kBox;
  if (v->kind == Kind::kBox) {
    MATH_AddVector(&v->min, &bv->st_GMin, &m->T);
    MATH_AddVector(&v->max, &bv->st_GMax, &m->T);
    return true;
  }
  // Sphere and cylinder: the centre (the cylinder's base) is the object-space point moved without scale.
  MATH_TransformVertexNoScale(&v->centre, m, &bv->st_GMin);
  v->radius = bv->st_GMax.x;
  const float height = v->kind == Kind::kCylinder ? bv->st_GMax.y : v->radius;
  const float below = v->kind == Kind::kCylinder ? 0.0f : v->radius;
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

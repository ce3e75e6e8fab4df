/*
 * Answers overlap and containment questions about objects' bounding volumes, and whether a
 * collision map counts as moving. The volume queries first go through Place, which decodes the
 * stored volume and shifts it to the object's position, then branch on its kind. Pairs with a
 * round volume are handed to the INT tests, while box pairs and points are decided here. An object
 * that cannot be placed yields 0, and nothing here changes an object.
 */
#include "engine/physics/COL.h"

#include <cmath>
#include <cstring>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COLMain.h"
#include "engine/physics/DYN.h"
#include "engine/physics/INTmain.h"

namespace {

enum class Kind { kBox, kSphere, kCylinder };

// A volume placed in world space by adding the object's position to its stored coordinates (volumes are
// axis-aligned and never turned): a box's corners, or a sphere's or vertical cylinder's centre, radius and
// half-height.
struct Placed {
  Kind kind;
  MATH_tdst_Vector_ min, max, centre;
  float radius, half;
};

// Fills only the fields of the kind found: min and max for a box, centre, radius and half for the
// others. The rest stay uninitialised, so check the kind before reading them.
bool Place(const OBJ_tdst_GameObject_* o, Placed* v) {
  if (o == nullptr || o->pst_BV == nullptr || o->pst_GlobalMatrix == nullptr) return false;
  const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
  const MATH_tdst_Vector_& t = o->pst_GlobalMatrix->T;
  uint32_t word = 0;
  // The kind marks are NaN bit patterns, which compare unequal to everything as floats, so the raw
  // bits are copied out and compared as an integer.
  std::memcpy(&word, &bv->st_GMax.z, sizeof word);
  v->kind = word == 0xFFFFFFFFu ? Kind::kSphere : word == 0xFFFFFFFEu ? Kind::kCylinder : Kind::kBox;
  if (v->kind == Kind::kBox) {
    MATH_AddVector(&v->min, &bv->st_GMin, &t);
    MATH_AddVector(&v->max, &bv->st_GMax, &t);
  } else {
    // For round volumes st_GMin holds the centre's offset and st_GMax the sizes, so only the
    // centre is moved.
    MATH_AddVector(&v->centre, &bv->st_GMin, &t);
    v->radius = bv->st_GMax.x;
    v->half = bv->st_GMax.y;
  }
  return true;
}

bool StrictlyInside(const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) {
  // A box flat on any axis contains nothing.
  if (min.x == max.x || min.y == max.y || min.z == max.z) return false;
  return p.x > min.x && p.x < max.x && p.y > min.y && p.y < max.y && p.z > min.z && p.z < max.z;
}

}  // namespace

int32_t COL_b_SingleBVOverlap(const OBJ_tdst_GameObject_* a, const OBJ_tdst_GameObject_* b) {
  Placed va, vb;
  if (!Place(a, &va) || !Place(b, &vb)) return 0;
  if (va.kind == Kind::kBox && vb.kind == Kind::kBox) {
    // One axis with a gap is enough to part the boxes. With a's max.x and b's min.x both 5 there
    // is no gap, so touching counts as overlap.
    const bool apart = va.min.x > vb.max.x || va.min.y > vb.max.y || va.min.z > vb.max.z ||
                       va.max.x < vb.min.x || va.max.y < vb.min.y || va.max.z < vb.min.z;
    return apart ? 0 : 1;
  }
  if (va.kind == Kind::kBox || vb.kind == Kind::kBox) {
    // The mixed tests take the round volume first, so the pair is sorted by kind, whichever object
    // came first.
    const Placed& box = va.kind == Kind::kBox ? va : vb;
    const Placed& round = va.kind == Kind::kBox ? vb : va;
    if (round.kind == Kind::kSphere) return INT_SphereAABBox(&round.centre, round.radius, &box.min, &box.max);
    return INT_CylinderAABBox(&round.centre, round.radius, round.half, &box.min, &box.max);
  }
  if (va.kind == Kind::kSphere && vb.kind == Kind::kSphere)
    return INT_SphereSphere(&va.centre, va.radius, &vb.centre, vb.radius);
  if (va.kind == Kind::kCylinder && vb.kind == Kind::kCylinder)
    return INT_CylinderCylinder(&va.centre, va.radius, va.half, &vb.centre, vb.radius, vb.half);
  // Only a cylinder with a sphere is left by now.
  const Placed& cylinder = va.kind == Kind::kCylinder ? va : vb;
  const Placed& sphere = va.kind == Kind::kCylinder ? vb : va;
  return INT_CylinderSphere(&cylinder.centre, cylinder.radius, cylinder.half, &sphere.centre, sphere.radius);
}

int32_t COL_BV_PointCollide(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* point) {
  Placed v;
  if (point == nullptr || !Place(object, &v)) return 0;
  switch (v.kind) {
    case Kind::kBox:
      // The oriented corners may be read only under this flag, since a volume without it can end
      // before them. They are in the object's own space, so the point is brought there through the
      // inverse matrix.
      if ((object->ul_IdentityFlags & OBJ_IdFlag_OrientedBox) != 0) {
        MATH_tdst_Matrix_ inverse;
        MATH_tdst_Vector_ local;
        MATH_InvertMatrix(&inverse, object->pst_GlobalMatrix);
        MATH_TransformVertex(&local, &inverse, point);
        return StrictlyInside(local, object->pst_BV->st_OMin, object->pst_BV->st_OMax) ? 1 : 0;
      }
      return StrictlyInside(*point, v.min, v.max) ? 1 : 0;
    case Kind::kSphere: {
      if (v.radius == 0.0f) return 0;
      MATH_tdst_Vector_ d;
      MATH_SubVector(&d, point, &v.centre);
      return MATH_f_SqrNormVector(&d) < v.radius * v.radius ? 1 : 0;
    }
    case Kind::kCylinder: {
      // Needed because the radial test below includes its edge: with radius 0, a point on the axis
      // would pass as 0 <= 0.
      if (v.radius == 0.0f) return 0;
      const float dx = point->x - v.centre.x, dy = point->y - v.centre.y;
      // With radius 2, a point 2 from the axis is inside, but one exactly v.half above the centre
      // is outside.
      return dx * dx + dy * dy <= v.radius * v.radius && std::fabs(point->z - v.centre.z) < v.half ? 1 : 0;
    }
  }
  return 0;
}

// Not symmetric: b's position is tested against a's volume, so swapping the arguments can change
// the answer. Both objects must be active.
int32_t COL_BV_PivotCollide(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b, int32_t) {
  if (a == nullptr || b == nullptr || b->pst_GlobalMatrix == nullptr) return 0;
  if ((a->ul_StatusAndControlFlags & OBJ_StFlag_Active) == 0 ||
      (b->ul_StatusAndControlFlags & OBJ_StFlag_Active) == 0)
    return 0;
  return COL_BV_PointCollide(a, &b->pst_GlobalMatrix->T);
}

bool COL_b_ColMapMoves(const OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_ColMap) == 0 || o->pst_Extended == nullptr ||
      o->pst_Extended->pst_Col == nullptr)
    return false;
  const COL_tdst_ColMap_* map = o->pst_Extended->pst_Col->pst_ColMap;
  // The count and both pointers are checked before entry 0 is read; flags on later collision
  // objects have no effect.
  return map != nullptr && map->uc_NbCob != 0 && map->dpst_Cob != nullptr && map->dpst_Cob[0] != nullptr &&
         (map->dpst_Cob[0]->uc_Flags & COL_C_Cob_NoMotionCulling) != 0;
}

// Bounding volumes: layout, construction per kind, conversions and the choice of the computation.
#include "engine/shell/OBJBoundingvolume.h"

#include <cmath>
#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/shell/OBJorient.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"

namespace {

// The kind of a volume has no field of its own: it is a tag in the bits of st_GMax.z. Both tags
// are NaN patterns, so no finite box coordinate can be mistaken for one. A tagged volume keeps its
// centre in st_GMin and its radius in st_GMax.x; any other value in st_GMax.z is the real top of
// an axis-aligned box.
constexpr uint32_t kSphereWord = 0xFFFFFFFFu;
constexpr uint32_t kCylinderWord = 0xFFFFFFFEu;

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
float FromBits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}
// A finite float just below the largest one. With its negative it forms an inverted box, which the
// first corner given to Grow replaces on every axis.
float Big() { return FromBits(0x7F7FFFF8u); }

bool HasOBox(const OBJ_tdst_GameObject_* o) { return (o->ul_IdentityFlags & OBJ_IdFlag_OrientedBox) != 0; }

void Scaled(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* p, const MATH_tdst_Vector_* scale) {
  *out = *p;
  if (scale != nullptr) {
    out->x *= scale->x;
    out->y *= scale->y;
    out->z *= scale->z;
  }
}

void Grow(MATH_tdst_Vector_* min, MATH_tdst_Vector_* max, const MATH_tdst_Vector_* p) {
  min->x = std::fmin(min->x, p->x);
  min->y = std::fmin(min->y, p->y);
  min->z = std::fmin(min->z, p->z);
  max->x = std::fmax(max->x, p->x);
  max->y = std::fmax(max->y, p->y);
  max->z = std::fmax(max->z, p->z);
}

// On each axis where the min equals the max the min goes down by 0.01.
void Unflatten(MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max) {
  if (min->x == max->x) min->x -= 0.01f;
  if (min->y == max->y) min->y -= 0.01f;
  if (min->z == max->z) min->z -= 0.01f;
}

void CopyToInit(OBJ_tdst_BoundingVolume_* bv) {
  bv->st_GMinInit = bv->st_GMin;
  bv->st_GMaxInit = bv->st_GMax;
}

// The flag must be tested before the cast, because OBJ_ComputeAnimBV reads the same
// pst_Base->pst_Visu pointer as animation data.
GRO_tdst_Visu_* Visual(OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr) return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

void BoxFromOBox(OBJ_tdst_GameObject_* o, int32_t kind) {
  if (kind == OBJ_BV_Sphere) {
    OBJ_ComputeSphereFromOBBox(o);
    OBJ_BV_SetType(o->pst_BV, OBJ_BV_Sphere);
  } else {
    OBJ_ComputeAABBoxFromOBBox(o);
    CopyToInit(o->pst_BV);
  }
}

}  // namespace

int32_t OBJ_BV_GetType(const OBJ_tdst_BoundingVolume_* bv) {
  // The comparison is made on the bits because a NaN is unequal to everything, itself included, so
  // a float comparison would never find a tag.
  const uint32_t w = Bits(bv->st_GMax.z);
  return w == kSphereWord ? OBJ_BV_Sphere : (w == kCylinderWord ? OBJ_BV_Cylinder : OBJ_BV_AABBox);
}
bool OBJ_BV_IsSphere(const OBJ_tdst_BoundingVolume_* bv) { return OBJ_BV_GetType(bv) == OBJ_BV_Sphere; }
bool OBJ_BV_IsCylinder(const OBJ_tdst_BoundingVolume_* bv) { return OBJ_BV_GetType(bv) == OBJ_BV_Cylinder; }
bool OBJ_BV_IsAABBox(const OBJ_tdst_BoundingVolume_* bv) { return OBJ_BV_GetType(bv) == OBJ_BV_AABBox; }

// For OBJ_BV_AABBox nothing is written: a volume becomes a box when a real coordinate goes into
// st_GMax.z. For the other kinds the tag replaces that coordinate, so whoever still needs the
// box's max must read it first.
void OBJ_BV_SetType(OBJ_tdst_BoundingVolume_* bv, int32_t kind) {
  if (kind == OBJ_BV_Sphere) bv->st_GMax.z = FromBits(kSphereWord);
  if (kind == OBJ_BV_Cylinder) bv->st_GMax.z = FromBits(kCylinderWord);
}

bool OBJ_HasNoBV(const OBJ_tdst_GameObject_* object) {
  const OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  if (bv == nullptr) return true;
  // A sphere or cylinder is empty when its radius is 0. Its st_GMax.z is a NaN tag and would fail
  // the three-axis test used for a box.
  if (!OBJ_BV_IsAABBox(bv)) return bv->st_GMax.x == 0.0f;
  return bv->st_GMax.x == 0.0f && bv->st_GMax.y == 0.0f && bv->st_GMax.z == 0.0f;
}

float OBJ_f_BV_GetExtentLength(const OBJ_tdst_BoundingVolume_* bv) {
  switch (OBJ_BV_GetType(bv)) {
    case OBJ_BV_Sphere:
      return bv->st_GMax.x;
    case OBJ_BV_Cylinder:
      return std::fmax(bv->st_GMax.x, bv->st_GMax.y * 0.5f);
    default: {
      MATH_tdst_Vector_ d;
      MATH_SubVector(&d, &bv->st_GMax, &bv->st_GMin);
      // Half the diagonal of the box: from (-1,-2,-2) to (1,2,2) the difference is (2,4,4), its
      // length 6 and the result 3.
      return MATH_f_NormVector(&d) * 0.5f;
    }
  }
}

void OBJ_BV_ComputeCenter(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out) {
  OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  // A box is stored along the world axes relative to the object's position, so its middle needs
  // just the translation. A sphere or cylinder centre is stored in the object's own axes with the
  // scale already applied, hence the full transform without scale.
  if (OBJ_BV_IsAABBox(bv)) {
    MATH_AddVector(out, &bv->st_GMin, &bv->st_GMax);
    MATH_ScaleEqualVector(out, 0.5f);
    MATH_AddEqualVector(out, &object->pst_GlobalMatrix->T);
  } else {
    const MATH_tdst_Vector_ c = bv->st_GMin;
    MATH_TransformVertexNoScale(out, object->pst_GlobalMatrix, &c);
  }
}

void OBJ_BV_InitSphereBV(OBJ_tdst_BoundingVolume_* bv, const MATH_tdst_Vector_* point,
                         const MATH_tdst_Vector_* scale, float radius) {
  Scaled(&bv->st_GMin, point, scale);
  bv->st_GMax.x = radius;
  OBJ_BV_SetType(bv, OBJ_BV_Sphere);
}

void OBJ_BV_AddPointToSphereBV(OBJ_tdst_BoundingVolume_* bv, const MATH_tdst_Vector_* point,
                               const MATH_tdst_Vector_* scale) {
  MATH_tdst_Vector_ p, d;
  Scaled(&p, point, scale);
  MATH_SubVector(&d, &p, &bv->st_GMin);
  const float dist = MATH_f_NormVector(&d);
  const float r = bv->st_GMax.x;
  // A point inside leaves the sphere alone. The return also guards the division below: past it
  // dist is greater than a radius of at least 0, so it cannot be 0.
  if (dist <= r) return;
  // The new sphere spans from the far side of the old one to the point. With radius 1 and a point
  // at distance 3, the centre moves by a third of d, which is 1, and the radius becomes 2,
  // covering -1 to 3 along that line.
  MATH_AddScaleVector(&bv->st_GMin, &bv->st_GMin, &d, 0.5f * (1.0f - r / dist));
  bv->st_GMax.x = (dist + r) * 0.5f;
}

// Starts the box as a single point. Writing the whole of st_GMax also removes any sphere or
// cylinder tag, so the volume reads as a box from here on.
void OBJ_BV_InitAABBox(OBJ_tdst_BoundingVolume_* bv, const MATH_tdst_Matrix_* matrix,
                       const MATH_tdst_Vector_* point, int32_t) {
  MATH_tdst_Vector_ p;
  MATH_TransformVector(&p, matrix, point);
  bv->st_GMin = p;
  bv->st_GMax = p;
}

void OBJ_BV_AddPointToAABBox(OBJ_tdst_BoundingVolume_* bv, const MATH_tdst_Matrix_* matrix,
                             const MATH_tdst_Vector_* point, bool noScale) {
  MATH_tdst_Vector_ p;
  if (noScale)
    MATH_TransformVectorNoScale(&p, matrix, point);
  else
    MATH_TransformVector(&p, matrix, point);
  Grow(&bv->st_GMin, &bv->st_GMax, &p);
}

void OBJ_BV_InitOBBox(OBJ_tdst_BoundingVolume_* bv, const MATH_tdst_Vector_* point,
                      const MATH_tdst_Vector_* scale) {
  Scaled(&bv->st_OMin, point, scale);
  bv->st_OMax = bv->st_OMin;
}

void OBJ_BV_AddPointToOBBox(OBJ_tdst_BoundingVolume_* bv, const MATH_tdst_Vector_* point,
                            const MATH_tdst_Vector_* scale) {
  MATH_tdst_Vector_ p;
  Scaled(&p, point, scale);
  Grow(&bv->st_OMin, &bv->st_OMax, &p);
}

// Both objects need a volume and a global matrix. If either volume is a sphere or cylinder,
// nothing is merged, as its st_GMin and st_GMax are not corners.
void OBJ_MergeBVs(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* other) {
  OBJ_tdst_BoundingVolume_* a = object->pst_BV;
  OBJ_tdst_BoundingVolume_* b = other->pst_BV;
  if (!OBJ_BV_IsAABBox(a) || !OBJ_BV_IsAABBox(b)) return;
  MATH_tdst_Vector_ d, lo, hi;
  // Each box is relative to its own object's position, so the other box is shifted by the
  // difference. With the object at x = 2 and the other at x = 5, a box from -1 to 1 becomes 2 to
  // 4. Both boxes lie along the world axes, so adding two opposite corners is enough.
  MATH_SubVector(&d, &other->pst_GlobalMatrix->T, &object->pst_GlobalMatrix->T);
  MATH_AddVector(&lo, &b->st_GMin, &d);
  MATH_AddVector(&hi, &b->st_GMax, &d);
  Grow(&a->st_GMin, &a->st_GMax, &lo);
  Grow(&a->st_GMin, &a->st_GMax, &hi);
}

void OBJ_DuplicateBV(OBJ_tdst_GameObject_* source, OBJ_tdst_GameObject_* target) {
  if (source->pst_BV == nullptr || target->pst_BV == nullptr) return;
  // The oriented box is copied only when both objects carry one; otherwise the shorter size leaves
  // that part out.
  const bool box = HasOBox(source) && HasOBox(target);
  std::memcpy(target->pst_BV, source->pst_BV, box ? OBJ_Cul_BVSizeWithOBox : OBJ_Cul_BVSizeNoOBox);
}

void OBJ_BV_ChangeType(OBJ_tdst_BoundingVolume_* bv, int32_t kind) {
  const int32_t now = OBJ_BV_GetType(bv);
  if (now == kind) return;
  if (now == OBJ_BV_AABBox) {
    // Box to sphere or cylinder, from the initial box.
    MATH_AddVector(&bv->st_GMinInit, &bv->st_GMinInit, &bv->st_GMaxInit);
    MATH_ScaleVector(&bv->st_GMin, &bv->st_GMinInit, 0.5f);
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, &bv->st_GMaxInit, &bv->st_GMin);
    // The radius reaches from the centre to a corner, so the sphere encloses the whole box: half
    // sizes (1,2,2) give 3.
    bv->st_GMax.x = MATH_f_NormVector(&d);
    OBJ_BV_SetType(bv, kind);
    return;
  }
  if (kind == OBJ_BV_AABBox) {
    const float r = bv->st_GMax.x;
    // A sphere of radius 2 gives half sizes (2,2,2); a cylinder of radius 2 with st_GMax.y of 5
    // gives (2,2,5).
    const MATH_tdst_Vector_ half = {r, r, now == OBJ_BV_Cylinder ? bv->st_GMax.y : r};
    const MATH_tdst_Vector_ c = bv->st_GMin;
    MATH_SubVector(&bv->st_GMinInit, &c, &half);
    MATH_AddVector(&bv->st_GMaxInit, &c, &half);
    bv->st_GMin = bv->st_GMinInit;
    // This overwrites the tag in st_GMax.z with a coordinate, which is what turns the volume into
    // a box; no call to OBJ_BV_SetType is needed.
    bv->st_GMax = bv->st_GMaxInit;
    return;
  }
  if (kind == OBJ_BV_Cylinder) {
    bv->st_GMax.y = bv->st_GMax.x;
  } else {
    const float r = bv->st_GMax.x, h = bv->st_GMax.y;
    // The sphere must reach the cylinder's rim, so a radius of 3 and a st_GMax.y of 4 give 5.
    bv->st_GMax.x = fOptSqrt(r * r + h * h);
  }
  OBJ_BV_SetType(bv, kind);
}

void OBJ_ComputeAABBoxFromOBBox(OBJ_tdst_GameObject_* object) {
  OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  const float big = Big();
  bv->st_GMin = {big, big, big};
  bv->st_GMax = {-big, -big, -big};
  // The low three bits of i choose min or max on x, y and z, which visits all eight corners; i = 5
  // takes min x, max y and min z. All eight are needed because a rotation can bring any of them to
  // the outside.
  for (int i = 0; i < 8; ++i) {
    const MATH_tdst_Vector_ corner = {(i & 1) != 0 ? bv->st_OMin.x : bv->st_OMax.x,
                                      (i & 2) != 0 ? bv->st_OMin.y : bv->st_OMax.y,
                                      (i & 4) != 0 ? bv->st_OMin.z : bv->st_OMax.z};
    MATH_tdst_Vector_ p;
    // The oriented box was built from scaled points, so the matrix must not apply the scale a
    // second time.
    MATH_TransformVectorNoScale(&p, object->pst_GlobalMatrix, &corner);
    Grow(&bv->st_GMin, &bv->st_GMax, &p);
  }
}

// Sets the centre and radius but not the tag: the caller must follow with OBJ_BV_SetType, or the
// volume still reads as its former kind. An oriented box from (0,0,0) to (2,4,4) gives centre
// (1,2,2) and radius 3.
void OBJ_ComputeSphereFromOBBox(OBJ_tdst_GameObject_* object) {
  OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  MATH_tdst_Vector_ h;
  MATH_SubVector(&h, &bv->st_OMax, &bv->st_OMin);
  MATH_ScaleEqualVector(&h, 0.5f);
  bv->st_GMax.x = MATH_f_NormVector(&h);
  MATH_AddVector(&bv->st_GMin, &bv->st_OMin, &h);
}

namespace {
// Builds a cube of side 2 * half, or a sphere of radius half, around the object's origin. With
// onlyOBox, an object that has an oriented box gets that box alone and its other volume is left
// untouched.
void FixedBV(OBJ_tdst_GameObject_* object, bool sphere, float half, bool onlyOBox) {
  OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  if (HasOBox(object)) {
    bv->st_OMin = {-half, -half, -half};
    bv->st_OMax = {half, half, half};
    if (onlyOBox) return;
  }
  if (sphere) {
    const MATH_tdst_Vector_ zero = {0.0f, 0.0f, 0.0f};
    OBJ_BV_InitSphereBV(bv, &zero, nullptr, half);
  } else {
    bv->st_GMin = {-half, -half, -half};
    bv->st_GMax = {half, half, half};
    CopyToInit(bv);
  }
}
}  // namespace

void OBJ_ComputeCameraBV(OBJ_tdst_GameObject_* object, bool sphere) { FixedBV(object, sphere, 0.5f, false); }
void OBJ_ComputeWaypointBV(OBJ_tdst_GameObject_* object, bool sphere) { FixedBV(object, sphere, 1.0f, true); }

void OBJ_ComputeLightBV(OBJ_tdst_GameObject_* object, int32_t) {
  GRO_tdst_Struct_* light = object->pst_Extended != nullptr ? object->pst_Extended->pst_Light : nullptr;
  // Only a point light has a range that a sphere can stand for; a light of another kind keeps the
  // volume it had. The requested kind is ignored.
  if (light == nullptr || (light->ul_Flags & LIGHT_Cul_LF_KindMask) != LIGHT_Cul_LF_Point) return;
  const MATH_tdst_Vector_ zero = {0.0f, 0.0f, 0.0f};
  OBJ_BV_InitSphereBV(object->pst_BV, &zero, nullptr, light->f_Range);
}

void OBJ_ComputeAnimBV(OBJ_tdst_GameObject_* object, int32_t) {
  OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  // The zero box clears any tag, without which OBJ_MergeBVs would refuse the object. As merging
  // only grows it, the result always contains the object's own position; with no bone merged it
  // stays zero, which OBJ_HasNoBV reports as empty.
  bv->st_GMin = {0.0f, 0.0f, 0.0f};
  bv->st_GMax = {0.0f, 0.0f, 0.0f};
  auto* a = object->pst_Base != nullptr ? static_cast<ANI_st_GameObjectAnim_*>(object->pst_Base->pst_Visu)
                                        : nullptr;
  if (a != nullptr && a->pst_Skeleton != nullptr && a->pst_Skeleton->pst_AllObjects != nullptr &&
      a->pst_Skeleton->pst_AllObjects->base != nullptr) {
    TAB_tdst_PFtable_* t = a->pst_Skeleton->pst_AllObjects;
    for (TAB_tdst_PFelem_* e = t->base; e < t->next; ++e) {
      if (TAB_b_IsAHole(e->p)) continue;
      auto* bone = static_cast<OBJ_tdst_GameObject_*>(e->p);
      // The table may list the object itself, which must not be merged into its own box.
      if (bone == object || bone->pst_BV == nullptr) continue;
      if (HasOBox(bone)) OBJ_ComputeAABBoxFromOBBox(bone);
      OBJ_ComputeGlobalWhenHie(bone);
      OBJ_MergeBVs(object, bone);
    }
  }
  CopyToInit(bv);
}

void OBJ_ComputeGeometricObjectBV(OBJ_tdst_GameObject_* object, int32_t kind) {
  GRO_tdst_Visu_* v = Visual(object);
  GRO_tdst_Struct_* geo = v != nullptr ? v->pst_Object : nullptr;
  if (geo == nullptr || geo->ul_NbPoints == 0 || geo->dst_Point == nullptr) return;
  OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  const MATH_tdst_Matrix_* m = object->pst_GlobalMatrix;
  MATH_tdst_Vector_ scaleStore;
  const MATH_tdst_Vector_* scale = nullptr;
  // The oriented box and the sphere are kept in the object's own axes, so the matrix scale has to
  // be put into the points here. The axis-aligned box below gets it from the matrix instead.
  if ((m->lType & MATH_Ci_Scale) != 0) {
    scaleStore = {m->Sx, m->Sy, m->Sz};
    scale = &scaleStore;
  }
  const MATH_tdst_Vector_* pts = geo->dst_Point;
  const uint32_t n = geo->ul_NbPoints;
  const bool obox = HasOBox(object);
  if (obox) {
    OBJ_BV_InitOBBox(bv, &pts[0], scale);
    for (uint32_t i = 1; i < n; ++i) OBJ_BV_AddPointToOBBox(bv, &pts[i], scale);
    // A flat mesh would give a box without thickness: with every z at 0, the min z becomes -0.01.
    Unflatten(&bv->st_OMin, &bv->st_OMax);
  }
  if (kind == OBJ_BV_Sphere) {
    if (obox) {
      OBJ_ComputeSphereFromOBBox(object);
    } else {
      // The sphere begins at the first point with radius 0 and grows point by point, so its final
      // size depends on the order of the points.
      OBJ_BV_InitSphereBV(bv, &pts[0], scale, 0.0f);
      for (uint32_t i = 1; i < n; ++i) OBJ_BV_AddPointToSphereBV(bv, &pts[i], scale);
    }
    OBJ_BV_SetType(bv, OBJ_BV_Sphere);
  } else if (obox) {
    BoxFromOBox(object, kind);
  } else {
    OBJ_BV_InitAABBox(bv, m, &pts[0], 0);
    for (uint32_t i = 1; i < n; ++i) OBJ_BV_AddPointToAABBox(bv, m, &pts[i], false);
    Unflatten(&bv->st_GMin, &bv->st_GMax);
    CopyToInit(bv);
  }
}

void OBJ_ComputeStaticLODObjectBV(OBJ_tdst_GameObject_* object, int32_t kind) {
  GRO_tdst_Visu_* v = Visual(object);
  if (v == nullptr || v->pst_Object == nullptr || v->pst_Object->pst_Level0 == nullptr) return;
  GRO_tdst_Struct_* lod = v->pst_Object;
  // The visual points at its most detailed level just for this call, so that the geometric path
  // measures that level's points. It must be put back afterwards, or the object would lose its
  // level-of-detail structure.
  v->pst_Object = lod->pst_Level0;
  OBJ_ComputeGeometricObjectBV(object, kind);
  v->pst_Object = lod;
}

// Collision maps are not built yet: an object's map holds no geometric element to cover.
void OBJ_ComputeColMapBV(OBJ_tdst_GameObject_*, int32_t) {}

void OBJ_ComputeBV(OBJ_tdst_GameObject_* object, int32_t onlyIfEmpty, int32_t kind) {
  if (object == nullptr || object->pst_BV == nullptr) return;
  OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  if (kind == OBJ_BV_Current) {
    // A filled volume of another kind is converted, not measured again. This comes before the lock
    // test and ignores onlyIfEmpty, so a locked volume can still change kind.
    kind = OBJ_BV_GetType(bv);
  } else if (!OBJ_HasNoBV(object) && OBJ_BV_GetType(bv) != kind) {
    OBJ_BV_ChangeType(bv, kind);
    return;
  }
  // With onlyIfEmpty at 1 the lock is passed over, but then only an empty volume is computed, so a
  // locked volume with content keeps it. With 0 the volume is recomputed unless it is locked.
  if (onlyIfEmpty != 1 && (object->ul_StatusAndControlFlags & OBJ_CtlFlag_LockBV) != 0) return;
  const bool compute = onlyIfEmpty == 0 || OBJ_HasNoBV(object);
  const uint32_t id = object->ul_IdentityFlags;
  if (compute) {
    // The order decides for objects with several flags: light first, then animation, then visual.
    // The first two return, so the waypoint step at the end does not run for them.
    if ((id & OBJ_IdFlag_Extended) != 0 && object->pst_Extended != nullptr &&
        object->pst_Extended->pst_Light != nullptr) {
      OBJ_ComputeLightBV(object, kind);
      return;
    }
    if ((id & OBJ_IdFlag_Anim) != 0) {
      OBJ_ComputeAnimBV(object, kind);
      return;
    }
    if ((id & OBJ_IdFlag_Visual) != 0) {
      GRO_tdst_Visu_* v = Visual(object);
      GRO_tdst_Struct_* g = v != nullptr ? v->pst_Object : nullptr;
      if (g != nullptr) {
        if (g->i_Type == GRO_Geometric) OBJ_ComputeGeometricObjectBV(object, kind);
        if (g->i_Type == GRO_GeoStaticLOD) OBJ_ComputeStaticLODObjectBV(object, kind);
        if (g->i_Type == GRO_Camera) OBJ_ComputeCameraBV(object, kind == OBJ_BV_Sphere);
      } else if ((id & OBJ_IdFlag_ColMap) != 0) {
        OBJ_ComputeColMapBV(object, kind);
      } else {
        return;
      }
    } else if ((id & OBJ_IdFlag_ColMap) != 0) {
      OBJ_ComputeColMapBV(object, kind);
    }
  }
  // Emptiness is tested again because the steps above may have just filled the volume. With
  // onlyIfEmpty set, a waypoint that has geometry keeps the measured volume; with 0 the fixed
  // waypoint size is applied after it.
  if ((id & OBJ_IdFlag_Waypoint) != 0 && (onlyIfEmpty == 0 || OBJ_HasNoBV(object)))
    OBJ_ComputeWaypointBV(object, kind == OBJ_BV_Sphere);
}

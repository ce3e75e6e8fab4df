// The soft body's collisions with the game objects the collision system lists as near its working object:
// a broad test per object, then one handler per collision-object shape (sphere, box, vertical cylinder,
// indexed triangles), each in the owner's space. All but the sphere end a contact with friction.
#include <bit>
#include <cmath>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFmodifier_SoftBody.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/DYN.h"
#include "engine/physics/INTmain.h"

namespace {

constexpr uint16_t kSoftBodiesCollide = 0x8000;  // capability bit of the other object
constexpr uint32_t kSphereWord = 0xFFFFFFFFu;    // bounding-volume kinds, in the third word of the max
constexpr uint32_t kCylinderWord = 0xFFFFFFFEu;

bool Fixed(const CSoftBodyVertex& v) { return (v.ul_Flags & SB_Cul_Point_Fixed) != 0; }

// For a sphere or cylinder volume the z of the maximum holds a marker, not a coordinate. Both
// markers are NaN patterns when read as floats, and NaN equals nothing, so the test has to compare
// the raw bits.
bool RoundVolume(const OBJ_tdst_BoundingVolume_* bv) {
  const uint32_t w = std::bit_cast<uint32_t>(bv->st_GMax.z);
  return w == kSphereWord || w == kCylinderWord;
}

// Centre (world) and radius of the working object's bounding volume.
void WorkingSphere(OBJ_tdst_GameObject_* w, MATH_tdst_Vector_* c, float* r) {
  const OBJ_tdst_BoundingVolume_* bv = w->pst_BV;
  if (RoundVolume(bv)) {
    // In a round volume the minimum holds the centre and the x of the maximum the radius. A
    // cylinder is handled as a sphere of that radius here.
    MATH_TransformVertex(c, w->pst_GlobalMatrix, &bv->st_GMin);
    *r = bv->st_GMax.x * MATH_GetMaxScale(w->pst_GlobalMatrix);
    return;
  }
  // A box volume becomes the sphere around it: the midpoint of its corners and half its diagonal.
  // Corners (-1, -2, -2) and (1, 2, 2) give the centre (0, 0, 0), the half size (1, 2, 2) and a
  // radius of 3 before scaling.
  MATH_tdst_Vector_ centre, half;
  MATH_AddVector(&centre, &bv->st_GMin, &bv->st_GMax);
  MATH_ScaleEqualVector(&centre, 0.5f);
  MATH_SubVector(&half, &bv->st_GMax, &centre);
  MATH_AddVector(c, &centre, &w->pst_GlobalMatrix->T);
  *r = MATH_f_NormVector(&half) * MATH_GetMaxScale(w->pst_GlobalMatrix);
}

// Rejects an object before its shapes are looked at. A missing bounding volume on either side
// counts as no contact. The other object's matrix is read unchecked, so the caller has to make
// sure it exists, as GAO_ModifierSoftBody_CollideGao does.
bool BroadTest(MDF_SoftBody* b, OBJ_tdst_GameObject_* o) {
  OBJ_tdst_GameObject_* w = b->pst_Working;
  if (w == nullptr || w->pst_BV == nullptr || w->pst_GlobalMatrix == nullptr || o->pst_BV == nullptr) return false;
  MATH_tdst_Vector_ c;
  float r;
  WorkingSphere(w, &c, &r);
  const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
  if (RoundVolume(bv)) {
    MATH_tdst_Vector_ oc;
    MATH_TransformVertex(&oc, o->pst_GlobalMatrix, &bv->st_GMin);
    return INT_SphereSphere(&c, r, &oc, bv->st_GMax.x * MATH_GetMaxScale(o->pst_GlobalMatrix)) != 0;
  }
  MATH_tdst_Vector_ mn, mx;
  MATH_AddVector(&mn, &bv->st_GMin, &o->pst_GlobalMatrix->T);
  MATH_AddVector(&mx, &bv->st_GMax, &o->pst_GlobalMatrix->T);
  // Each value is how far the sphere's centre lies outside the box along that axis, negative when
  // it is between the two faces. For a box from x = 2 to 4 and a centre at x = 0, ax is max(-4, 2)
  // = 2, so a radius of 1.5 misses. A distance equal to the radius still passes.
  const float ax = std::fmax(c.x - mx.x, mn.x - c.x), ay = std::fmax(c.y - mx.y, mn.y - c.y),
              az = std::fmax(c.z - mx.z, mn.z - c.z);
  return !(std::fmax(ax, std::fmax(ay, az)) > r);
}

// Goes from the object's space to the world and on to the owner's space, where the points live.
// The body's inverse owner matrix must therefore be up to date before collisions run.
MATH_tdst_Matrix_ ObjectToOwner(MDF_SoftBody* b, OBJ_tdst_GameObject_* o) {
  MATH_tdst_Matrix_ g = *o->pst_GlobalMatrix, inv = b->st_InvOwner, m;
  MATH_MulMatrixMatrix(&m, &g, &inv);
  return m;
}

// With OK3 boxes present only the triangles listed in them are tested, and the function returns
// without the full pass below; otherwise each element is tested whole.
int32_t CollideTriangleObject(MDF_SoftBody* b, OBJ_tdst_GameObject_* o, const COL_tdst_IndexedTriangles_* mesh) {
  if (mesh == nullptr || mesh->dst_Element == nullptr || mesh->dst_Point == nullptr || mesh->dst_FaceNormal == nullptr)
    return 0;
  // The face normals of an element start after the triangles of the elements before it.
  auto first = [mesh](uint32_t element) {
    // With elements of 4 and 6 triangles, first(1) is 4 and first(2) is 10.
    uint32_t n = 0;
    for (uint32_t e = 0; e < element; ++e) n += mesh->dst_Element[e].uw_NbTriangles;
    return n;
  };
  // Keeps an element from reading past the face-normal array: with 12 faces, a start of 10 and a
  // count of 3 ends at 13 and the element is skipped.
  auto fits = [mesh](uint32_t start, uint32_t count) { return start + count <= mesh->ul_NbFaces; };
  int32_t moved = 0;
  if (const COL_tdst_OK3_* ok3 = mesh->pst_OK3; ok3 != nullptr && ok3->dst_Box != nullptr) {
    for (uint32_t k = 0; k < ok3->ul_NbBoxes; ++k) {
      const COL_tdst_OK3_Box_& box = ok3->dst_Box[k];
      for (uint32_t e = 0; e < box.ul_NbElements && box.dst_Element != nullptr; ++e) {
        const COL_tdst_OK3_Element_& entry = box.dst_Element[e];
        if (entry.uw_Element >= mesh->ul_NbElements) continue;
        const COL_tdst_ElementIndexedTriangles_& el = mesh->dst_Element[entry.uw_Element];
        const uint32_t start = first(entry.uw_Element);
        if (!fits(start, el.uw_NbTriangles) || entry.duw_Triangle == nullptr) continue;
        bool inside = true;
        // The listed indices count from the element's own first triangle. One index out of range
        // drops the whole entry, because the handler uses them unchecked on both the triangles and
        // the normals.
        for (uint32_t t = 0; t < entry.uw_NbTriangles && inside; ++t) inside = entry.duw_Triangle[t] < el.uw_NbTriangles;
        if (!inside) continue;
        const MATH_tdst_Matrix_ m = ObjectToOwner(b, o);
        moved |= GAO_ModifierSoftBody_CollideTriangles(b, &m, entry.uw_NbTriangles, entry.duw_Triangle, el.dst_Triangle,
                                                       mesh->dst_Point, mesh->dst_FaceNormal + start);
      }
    }
    return moved;
  }
  for (uint32_t e = 0; e < mesh->ul_NbElements; ++e) {
    const COL_tdst_ElementIndexedTriangles_& el = mesh->dst_Element[e];
    const uint32_t start = first(e);
    if (!fits(start, el.uw_NbTriangles)) continue;
    const MATH_tdst_Matrix_ m = ObjectToOwner(b, o);
    // A null index list makes the handler walk the element's triangles from 0 up to the count.
    moved |= GAO_ModifierSoftBody_CollideTriangles(b, &m, el.uw_NbTriangles, nullptr, el.dst_Triangle, mesh->dst_Point,
                                                   mesh->dst_FaceNormal + start);
  }
  return moved;
}

}  // namespace

// Relies on the detection list already attached to the working object; without one the body
// collides with no object here.
void GAO_ModifierSoftBody_Collision(MDF_SoftBody* b) {
  OBJ_tdst_GameObject_* w = b->pst_Working;
  if (w == nullptr || (w->ul_IdentityFlags & OBJ_IdFlag_Extended) == 0 || w->pst_Extended == nullptr) return;
  const COL_tdst_Base_* col = w->pst_Extended->pst_Col;
  const COL_tdst_DetectionList_* list = col != nullptr ? col->pst_DetectionList : nullptr;
  if (list == nullptr || list->dpst_Objects == nullptr) return;
  for (uint32_t i = 0; i < list->ul_NbObjects; ++i) {
    OBJ_tdst_GameObject_* o = list->dpst_Objects[i];
    // Object addresses are aligned, so an entry whose low two bits are 01 cannot be an object and
    // must be dropped before it is dereferenced. The working object and the reference object the
    // body hangs from are left out too.
    if (o == nullptr || o == w || (reinterpret_cast<uintptr_t>(o) & 3u) == 1u || o == b->pst_Reference) continue;
    // When several objects move points, the last one in list order is kept. A pass without contact
    // leaves the earlier value in place.
    if (GAO_ModifierSoftBody_CollideGao(b, o) == 1) b->pst_LastCollided = o;
  }
}

// Runs the cheap flag and pointer checks first, then the broad test, then the shapes. The matrix
// check has to come before the broad test, which dereferences it.
int32_t GAO_ModifierSoftBody_CollideGao(MDF_SoftBody* b, OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_ColMap) == 0 || (o->ul_IdentityFlags & OBJ_IdFlag_Extended) == 0 ||
      o->pst_Extended == nullptr || o->pst_GlobalMatrix == nullptr)
    return 0;
  const COL_tdst_Base_* col = o->pst_Extended->pst_Col;
  const COL_tdst_ColMap_* map = col != nullptr ? col->pst_ColMap : nullptr;
  if (map == nullptr || (o->pst_Extended->uw_FlagsA & kSoftBodiesCollide) == 0) return 0;
  if (!BroadTest(b, o)) return 0;
  // The handlers write straight into the point positions, so a later collision object sees points
  // where an earlier one left them. The order of the map can change the result.
  int32_t moved = 0;
  // Only the first eight collision objects have an activation bit.
  for (uint32_t i = 0; i < map->uc_NbCob && i < COL_Cul_MaxCobPerMap && map->dpst_Cob != nullptr; ++i) {
    // An activation value of 0x05 leaves collision objects 0 and 2 active and skips the others.
    if ((map->uc_Activation & (1u << i)) == 0) continue;
    const COL_tdst_Cob_* cob = map->dpst_Cob[i];
    if (cob == nullptr || cob->p_Data == nullptr) continue;
    const MATH_tdst_Matrix_* g = o->pst_GlobalMatrix;
    switch (cob->uc_Type) {
      case COL_C_Zone_Sphere: {
        const auto* s = static_cast<const INT_tdst_Sphere_*>(static_cast<const COL_tdst_Mathematical_*>(cob->p_Data)->p_Shape);
        if (s == nullptr) break;
        INT_tdst_Sphere_ here;
        MATH_tdst_Vector_ w;
        MATH_TransformVertex(&w, g, &s->st_Center);
        MATH_TransformVertex(&here.st_Center, &b->st_InvOwner, &w);
        // A sphere stays a sphere under uneven scaling: the largest scale of the object's matrix
        // is applied to the radius.
        here.f_Radius = MATH_b_TestScaleType(g) ? s->f_Radius * MATH_GetMaxScale(g) : s->f_Radius;
        moved |= GAO_ModifierSoftBody_CollideSphere(b, &here);
        break;
      }
      case COL_C_Zone_Box: {
        const auto* box = static_cast<const COL_tdst_Box_*>(static_cast<const COL_tdst_Mathematical_*>(cob->p_Data)->p_Shape);
        if (box == nullptr) break;
        const MATH_tdst_Matrix_ m = ObjectToOwner(b, o);
        moved |= GAO_ModifierSoftBody_CollideBox(b, &m, &box->st_Min, &box->st_Max);
        break;
      }
      case COL_C_Zone_Cylinder: {
        // A body with a tearing seam ends this object's collisions at its first cylinder.
        if (b->ul_HasPairs != 0) return 0;
        const auto* c =
            static_cast<const COL_tdst_Cylinder_*>(static_cast<const COL_tdst_Mathematical_*>(cob->p_Data)->p_Shape);
        if (c == nullptr) break;
        COL_tdst_Cylinder_ here = *c;
        MATH_tdst_Vector_ w;
        MATH_TransformVertex(&w, g, &c->st_Center);
        const DYN_tdst_Dyna_* dyn = (o->ul_IdentityFlags & OBJ_IdFlag_Dyna) != 0 && o->pst_Base != nullptr ? o->pst_Base->pst_Dyna : nullptr;
        // For a moving object the cylinder is widened to cover the frame's displacement v: the
        // centre goes back by v and the radius grows by its length, so the unshifted circle stays
        // inside. With a centre at x = 3, a radius of 1 and v = 0.5 along x, it becomes centre 2.5
        // and radius 1.5, covering 1 to 4 instead of 2 to 4. Without a time manager v is zero.
        if (dyn != nullptr) {
          const CTimeManager* t = CTimeManager::GetInstance();
          MATH_tdst_Vector_ v;
          MATH_ScaleVector(&v, &dyn->st_P, dyn->f_InvMass * (t != nullptr ? t->GetDT() : 0.0f));
          MATH_SubEqualVector(&w, &v);
          here.f_Radius += MATH_f_NormVector(&v);
        }
        MATH_TransformVertex(&here.st_Center, &b->st_InvOwner, &w);
        moved |= GAO_ModifierSoftBody_CollideCylinder(b, &here);
        break;
      }
      case COL_C_Zone_Triangles:
        moved |= CollideTriangleObject(b, o, static_cast<const COL_tdst_IndexedTriangles_*>(cob->p_Data));
        break;
      default:
        break;
    }
  }
  return moved != 0 ? 1 : 0;
}

// Pushes points inside the sphere out to its surface along the line from the centre.
int32_t GAO_ModifierSoftBody_CollideSphere(MDF_SoftBody* b, const INT_tdst_Sphere_* sphere) {
  int32_t moved = 0;
  for (uint32_t i = 0; i < b->ul_NbPoints; ++i) {
    CSoftBodyVertex& v = b->dst_Points[i];
    if (Fixed(v)) continue;
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, v.pst_Pos, &sphere->st_Center);
    const float len = MATH_f_NormVector(&d);
    // A point exactly at the centre has no direction to leave by and would divide by zero below,
    // so it is passed over.
    if (!(len > 0.0f && len < sphere->f_Radius)) continue;
    // d still has its full length, so dividing by len here also normalises it. With a radius of 2
    // and d = (1, 0, 0) the factor is 2 and the point lands 2 units from the centre.
    MATH_AddScaleVector(v.pst_Pos, &sphere->st_Center, &d, sphere->f_Radius / len);
    // In a Verlet system the velocity is the gap between the current and old positions, so making
    // them equal stops the point.
    v.st_OldPos = *v.pst_Pos;
    moved = 1;
  }
  return moved;
}

// Tests the points in the box's own space, where its faces line up with the axes, so a rotated box
// needs no extra handling. The matrix must be invertible.
int32_t GAO_ModifierSoftBody_CollideBox(MDF_SoftBody* b, const MATH_tdst_Matrix_* matrix, const MATH_tdst_Vector_* mn,
                                        const MATH_tdst_Vector_* mx) {
  MATH_tdst_Matrix_ inv;
  MATH_InvertMatrix(&inv, matrix);
  int32_t moved = 0;
  for (uint32_t i = 0; i < b->ul_NbPoints; ++i) {
    CSoftBodyVertex& v = b->dst_Points[i];
    if (Fixed(v)) continue;
    MATH_tdst_Vector_ p;
    MATH_TransformVertex(&p, &inv, v.pst_Pos);
    // The comparisons are strict: a point lying on a face counts as outside and is left alone.
    if (!(p.x > mn->x && p.x < mx->x && p.y > mn->y && p.y < mx->y && p.z > mn->z && p.z < mx->z)) continue;
    // The nearest face; earlier choices win ties.
    int axis = 0;
    float sign = 1.0f, best = mx->x - p.x;
    if (!(mx->x - p.x < p.x - mn->x)) sign = -1.0f, best = p.x - mn->x;
    const struct {
      int axis;
      float sign, distance;
    } faces[] = {{1, -1.0f, p.y - mn->y}, {1, 1.0f, mx->y - p.y}, {2, -1.0f, p.z - mn->z}, {2, 1.0f, mx->z - p.z}};
    // In a box from 0 to 4 on each axis, the point (2, 1, 3.5) starts with the lower x face at 2,
    // since x is a tie. The lower y face then wins at 1 and the upper z face at 0.5, so z is set
    // to 4 and the normal is +z.
    for (const auto& f : faces)
      if (f.distance < best) axis = f.axis, sign = f.sign, best = f.distance;
    // Only the chosen coordinate changes; the other two keep their values, which makes this the
    // shortest way out in box space.
    float* c = axis == 0 ? &p.x : (axis == 1 ? &p.y : &p.z);
    const float* lo = axis == 0 ? &mn->x : (axis == 1 ? &mn->y : &mn->z);
    const float* hi = axis == 0 ? &mx->x : (axis == 1 ? &mx->y : &mx->z);
    *c = sign > 0.0f ? *hi : *lo;
    MATH_TransformVertex(v.pst_Pos, matrix, &p);
    MATH_tdst_Vector_ unit{0.0f, 0.0f, 0.0f}, n;
    (axis == 0 ? unit.x : (axis == 1 ? unit.y : unit.z)) = sign;
    // The normal follows the point back into the owner's space, since friction works on the point
    // there.
    MATH_TransformVector(&n, matrix, &unit);
    GAO_ModifierSoftBody_Friction(b, &v, &n);
    moved = 1;
  }
  return moved;
}

int32_t GAO_ModifierSoftBody_CollideCylinder(MDF_SoftBody* b, const COL_tdst_Cylinder_* cylinder) {
  // The height reaches both ways from the centre: a centre at z = 1 with a height of 2 spans -1 to
  // 3.
  const float top = cylinder->st_Center.z + cylinder->f_Height, bottom = cylinder->st_Center.z - cylinder->f_Height;
  int32_t moved = 0;
  for (uint32_t i = 0; i < b->ul_NbPoints; ++i) {
    CSoftBodyVertex& v = b->dst_Points[i];
    if (Fixed(v)) continue;
    MATH_tdst_Vector_* p = v.pst_Pos;
    if (!(bottom < p->z && p->z < top)) continue;
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, p, &cylinder->st_Center);
    // Dropping z leaves the horizontal distance from the axis, which is what the radius is
    // compared with.
    d.z = 0.0f;
    const float len = MATH_f_NormVector(&d);
    if (!(len < cylinder->f_Radius)) continue;
    const float side = cylinder->f_Radius - len, up = top - p->z, down = p->z - bottom;
    MATH_tdst_Vector_ n;
    // The point leaves by the nearest of the side, top and bottom. With side 0.75, up 0.5 and down
    // 2 it rises by 0.5. An end must be strictly nearer than both other exits, so ties go to the
    // side.
    if (up < side && up < down) {
      p->z += up;
      n = {0.0f, 0.0f, 1.0f};
    } else if (down < side && down < up) {
      p->z -= down;
      n = {0.0f, 0.0f, -1.0f};
    } else {
      // Makes d the unit outward direction, used for the push and then as the friction normal. The
      // check avoids dividing by zero for a point on the axis.
      if (len != 0.0f) MATH_ScaleEqualVector(&d, 1.0f / len);
      MATH_AddScaleVector(p, p, &d, side);
      n = d;
    }
    GAO_ModifierSoftBody_Friction(b, &v, &n);
    moved = 1;
  }
  return moved;
}

// Casts a ray from each free point along a triangle's face normal. A hit at a positive distance
// means the point is behind the face, and it is moved to the nearest such hit.
int32_t GAO_ModifierSoftBody_CollideTriangles(MDF_SoftBody* b, const MATH_tdst_Matrix_* matrix, uint32_t count,
                                              const uint16_t* indices, const COL_tdst_IndexedTriangle_* triangles,
                                              const MATH_tdst_Vector_* vertices, const MATH_tdst_Vector_* normals) {
  if (triangles == nullptr || vertices == nullptr || normals == nullptr) return 0;
  MATH_tdst_Matrix_ inv;
  MATH_InvertMatrix(&inv, matrix);
  int32_t moved = 0;
  for (uint32_t i = 0; i < b->ul_NbPoints; ++i) {
    CSoftBodyVertex& v = b->dst_Points[i];
    if (Fixed(v)) continue;
    MATH_tdst_Vector_ p;
    MATH_TransformVertex(&p, &inv, v.pst_Pos);
    // The reach behind a face, measured in the mesh's own space. It also serves as the running
    // minimum: of hits at 0.3, 0.15 and 0.05 the first is ignored and the last is kept.
    float best = 0.2f;
    bool hit = false;
    MATH_tdst_Vector_ point{}, normal{};
    for (uint32_t k = 0; k < count; ++k) {
      // The same index picks the triangle and its normal, so the caller must pass normals that
      // already start at this element's first face.
      const uint32_t t = indices != nullptr ? indices[k] : k;
      const COL_tdst_IndexedTriangle_& tri = triangles[t];
      const MATH_tdst_Vector_* n = &normals[t];
      float dist = 0.0f;
      MATH_tdst_Vector_ at;
      if (INT_FullRayTriangle(&p, n, &vertices[tri.auw_Point[0]], &vertices[tri.auw_Point[1]], &vertices[tri.auw_Point[2]],
                              &dist, &at, 0) == 0)
        continue;
      if (dist > 0.0f && dist < best) best = dist, point = at, normal = *n, hit = true;
    }
    if (!hit) continue;
    // The point is moved once, after the search over the triangles, so the result comes from the
    // nearest face and not from a chain of pushes.
    MATH_TransformVertex(v.pst_Pos, matrix, &point);
    MATH_tdst_Vector_ n;
    MATH_TransformVector(&n, matrix, &normal);
    GAO_ModifierSoftBody_Friction(b, &v, &n);
    moved = 1;
  }
  return moved;
}

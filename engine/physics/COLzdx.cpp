// Zone-versus-shape tests of the collision step: one sphere zone of the actor against one collision object
// of the other object's map, in that object's space (the context holds the zone placed there). Spheres,
// boxes and cylinders are tested whole; triangle meshes are walked through their OK3 partition when they
// have one, each triangle culled by box and by motion before the sphere-triangle test. Every contact goes
// through COL_ComputeReport and COL_ReportCollision.
#include <cmath>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/COLMain.h"
#include "engine/physics/COL_private.h"
#include "engine/physics/DYN.h"
#include "engine/physics/INTmain.h"

namespace {

using namespace col_detail;

constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// Snaps each component smaller than 1e-5 to exactly zero, in place: (0.000004, 0, 1) becomes (0,
// 0, 1). The length is not restored afterwards.
void Clean(MATH_tdst_Vector_* v) {
  if (std::fabs(v->x) < 1e-5f) v->x = 0.0f;
  if (std::fabs(v->y) < 1e-5f) v->y = 0.0f;
  if (std::fabs(v->z) < 1e-5f) v->z = 0.0f;
}

MATH_tdst_Vector_ ScaleOf(const MATH_tdst_Matrix_* m) {
  if (!MATH_b_TestScaleType(m)) return {1.0f, 1.0f, 1.0f};
  return {m->Sx, m->Sy, m->Sz};
}

// Valid for sphere, box and cylinder objects only, since a triangle object keeps its mesh in
// p_Data. The shape tests treat a null result as no contact.
void* ShapeOf(const COL_tdst_Cob_* cob) {
  const auto* math = static_cast<const COL_tdst_Mathematical_*>(cob->p_Data);
  return math != nullptr ? math->p_Shape : nullptr;
}

// Reports a shape contact (no face normal, no triangle).
void ReportShape(COL_tdst_GlobalVars_* c, const MATH_tdst_Vector_& point, const MATH_tdst_Vector_& normal,
                 uint32_t flags) {
  // A zone centred on the shape's centre gives no direction to push it: no report rather than a NaN.
  if (MATH_b_NulVector(&normal) || !std::isfinite(normal.x + normal.y + normal.z)) return;
  MATH_tdst_Vector_ p, n, corr;
  if (COL_ComputeReport(&point, &normal, &p, &n, &corr, &flags, c, nullptr) != 0)
    COL_ReportCollision(&p, &n, &corr, 0.0f, flags, kNoIndex, kNoIndex, c, nullptr);
}

// The frame time of the actor: the time manager's step, in real time under dynamics flag 0x4000000.
float FrameTime(const DYN_tdst_Dyna_* dyna) {
  const CTimeManager* t = CTimeManager::sm_pInstance;
  if (t == nullptr) return 0.0f;
  float dt = t->GetDT();
  const float scale = t->GetWorldSpeedFactor();
  // A step of 0.01 at world speed 0.5 becomes 0.02. A factor of zero cannot be divided out, so the
  // step then stays as it is.
  if ((dyna->ul_DynFlags & DYN_C_RealTime) != 0 && scale != 0.0f) dt /= scale;
  return dt;
}

// The number of the first triangle of the element, counted over the mesh's elements in order.
uint32_t ElementBase(const COL_tdst_IndexedTriangles_* mesh, uint32_t element) {
  // Face normals lie in one array for the whole mesh, while triangles are numbered from zero in
  // each element. With elements of 3 and 5 triangles, element 2 starts at 8. The caller must have
  // checked the element number.
  uint32_t base = 0;
  for (uint32_t e = 0; e < element; ++e) base += mesh->dst_Element[e].uw_NbTriangles;
  return base;
}

// The triangle walk of a mesh.
void MeshWalk(COL_tdst_GlobalVars_* c, bool forced, const MATH_tdst_Vector_& speed) {
  COL_tdst_Cob_* cob = c->pst_BCob;
  auto* mesh = static_cast<COL_tdst_IndexedTriangles_*>(cob->p_Data);
  if (mesh == nullptr || mesh->dst_Element == nullptr || mesh->dst_FaceNormal == nullptr) return;
  if ((cob->uc_Flags & COL_C_Cob_NoMotionCulling) != 0 && c->pst_AInstance != nullptr)
    c->pst_AInstance->uw_Flags &= static_cast<uint16_t>(~COL_C_Instance_Resting);

  // The walk is swept when forced, when one frame at the present speed covers more than the zone's
  // radius, or when the actor has moved further than that from its start matrix. Speed 10 and a
  // step of 0.02 give 0.2, so a zone of radius 0.15 is swept and one of 0.25 is not.
  bool swept = forced;
  if (!swept && DynActive(c->pst_A))
    swept = MATH_f_NormVector(&speed) * FrameTime(Dyna(c->pst_A)) > c->f_ZoneRadius;
  if (!swept && c->pst_AStartMatrix != nullptr) {
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, &c->pst_AMatrix->T, &c->pst_AStartMatrix->T);
    swept = MATH_f_NormVector(&d) > c->f_ZoneRadius;
  }
  // The culling box must follow the same choice as the swept flag, or triangles along the path
  // would be dropped before the sweep sees them.
  const MATH_tdst_Vector_& centre = swept ? c->st_SweptCenter : c->st_ZoneCenter;
  const float radius = swept ? c->f_SweptRadius : c->f_ZoneRadius;
  const MATH_tdst_Vector_ min = {centre.x - radius, centre.y - radius, centre.z - radius};
  const MATH_tdst_Vector_ max = {centre.x + radius, centre.y + radius, centre.z + radius};
  const int32_t sweptFlag = swept ? 1 : 0;

  // Besides checking range and material, this sets pst_BElement, so it has to run before the
  // element's triangles are tested.
  auto element = [&](uint32_t e) -> COL_tdst_ElementIndexedTriangles_* {
    if (e >= mesh->ul_NbElements) return nullptr;
    COL_tdst_ElementIndexedTriangles_* el = &mesh->dst_Element[e];
    if (COL_GMat_Skip(COL_pst_GMat_Get(cob, el), c)) return nullptr;
    c->pst_BElement = el;
    return el;
  };
  auto triangle = [&](COL_tdst_ElementIndexedTriangles_* el, uint32_t e, uint32_t base, uint32_t t) {
    if (t >= el->uw_NbTriangles || el->dst_Triangle == nullptr || base + t >= mesh->ul_NbFaces) return;
    COL_tdst_IndexedTriangle_* tri = &el->dst_Triangle[t];
    c->pst_BTriangle = tri;
    COL_TestAndCollideTriangleIfNeeded(c, tri, &mesh->dst_FaceNormal[base + t], e, t, &min, &max, sweptFlag);
  };

  const COL_tdst_OK3_* ok3 = mesh->pst_OK3;
  // A mesh with saved points does not use the partition and takes the plain loop below.
  if (ok3 != nullptr && ok3->dst_Box != nullptr && mesh->dst_SavedPoint == nullptr) {
    const MATH_tdst_Vector_& sc = c->st_SweptCenter;
    const float sr = c->f_SweptRadius;
    for (uint32_t b = 0; b < ok3->ul_NbBoxes; ++b) {
      const COL_tdst_OK3_Box_& box = ok3->dst_Box[b];
      // Largest distance by which the swept centre lies outside the box along one axis, negative
      // when inside. A centre at x = 5 against a maximum of 3 gives at least 2, so a radius of 1.5
      // skips the box. Near a corner a box may be kept that the sphere does not touch.
      const float out = fMax3(fMax(sc.x - box.st_Max.x, box.st_Min.x - sc.x),
                              fMax(sc.y - box.st_Max.y, box.st_Min.y - sc.y),
                              fMax(sc.z - box.st_Max.z, box.st_Min.z - sc.z));
      if (out > sr || box.dst_Element == nullptr) continue;
      for (uint32_t k = 0; k < box.ul_NbElements; ++k) {
        const COL_tdst_OK3_Element_& entry = box.dst_Element[k];
        COL_tdst_ElementIndexedTriangles_* el = element(entry.uw_Element);
        if (el == nullptr || entry.duw_Triangle == nullptr) continue;
        const uint32_t base = ElementBase(mesh, entry.uw_Element);
        for (uint32_t i = 0; i < entry.uw_NbTriangles; ++i)
          triangle(el, entry.uw_Element, base, entry.duw_Triangle[i]);
      }
    }
    return;
  }
  uint32_t base = 0;
  for (uint32_t e = 0; e < mesh->ul_NbElements; ++e) {
    const uint32_t count = mesh->dst_Element[e].uw_NbTriangles;
    if (COL_tdst_ElementIndexedTriangles_* el = element(e))
      for (uint32_t t = 0; t < count; ++t) triangle(el, e, base, t);
    // The count is added for skipped elements too, since their normals still take up places in the
    // shared array.
    base += count;
  }
}

}  // namespace

// Every path returns 0: contacts leave through the reports only. The flag checks come before the
// context is changed. A zone with both 0x20 and 0x02 meets nothing, as the second check turns away
// objects without 0x20 and the third those with it.
int32_t COL_ZDM_ZDR(COL_tdst_GlobalVars_* c) {
  const uint8_t zf = c->pst_AZone->uc_Flags, cf = c->pst_BCob->uc_Flags;
  if ((zf & 0x80) != 0 && (cf & 0x10) != 0) return 0;
  if ((zf & 0x20) != 0 && (cf & 0x20) == 0) return 0;
  if ((zf & 0x02) != 0 && (cf & 0x20) != 0) return 0;

  OBJ_tdst_GameObject_* a = c->pst_A;
  MATH_tdst_Vector_ speed = {0.0f, 0.0f, 0.0f};
  bool forced = false;
  if (DynActive(a)) {
    DYN_tdst_Dyna_* dyna = Dyna(a);
    speed = Speed(dyna);
    const DYN_tdst_Forces_* forces = (dyna->ul_DynFlags & DYN_C_ForcesPart) != 0 ? dyna->pst_Forces : nullptr;
    if (forces != nullptr && !MATH_b_NulVector(&forces->st_Gravity)) {
      // In a hierarchy the speed is dropped and the sweep forced. st_ASpeed becomes zero as well,
      // so the motion test of the triangles, which reads it for such actors unless b_Recomputing
      // is set, gets a product of 0 and culls nothing.
      if (InHierarchy(a)) {
        const COL_tdst_EngineHooks_* h = COL_pst_GetEngineHooks();
        if (h != nullptr && h->pfn_ComputeGlobalWhenHie != nullptr) h->pfn_ComputeGlobalWhenHie(a);
        speed = {0.0f, 0.0f, 0.0f};
        forced = true;
      }
      // Up is the reverse of the actor's gravity, at unit length. The wall test of the triangles
      // reads it through pst_Up, so it must be set before the walk; otherwise pst_Up keeps its
      // earlier value.
      if ((dyna->ul_DynFlags & DYN_C_IgnoreGravity) == 0) {
        MATH_NegVector(&c->st_GravityUp, &forces->st_Gravity);
        MATH_NormalizeEqualVector(&c->st_GravityUp);
        c->pst_Up = &c->st_GravityUp;
      }
    }
  }
  // Turned into the object's space, where the face normals are. MeshWalk still gets the unturned
  // speed, because it uses only the length.
  MATH_TransformVectorNoScale(&c->st_ASpeed, &c->st_BInvMatrix, &speed);
  Clean(&c->st_ASpeed);

  switch (c->pst_BCob->uc_Type) {
    case COL_C_Zone_Sphere:
    case COL_C_Zone_Box:
    case COL_C_Zone_Cylinder:
      // A shape has no element or triangle: none of an earlier mesh may be read for it.
      c->pst_BElement = nullptr;
      c->pst_BTriangle = nullptr;
      if (c->pst_BCob->uc_Type == COL_C_Zone_Sphere)
        COL_ZDM_Sphere(c);
      else if (c->pst_BCob->uc_Type == COL_C_Zone_Box)
        COL_ZDM_Box(c);
      else
        COL_ZDM_Cylinder(c);
      break;
    case COL_C_Zone_Triangles:
      MeshWalk(c, forced, speed);
      break;
    default:
      break;
  }
  return 0;
}

void COL_TestAndCollideTriangleIfNeeded(COL_tdst_GlobalVars_* c, COL_tdst_IndexedTriangle_* tri,
                                        const MATH_tdst_Vector_* normal, uint32_t element,
                                        uint32_t triangleIndex, const MATH_tdst_Vector_* min,
                                        const MATH_tdst_Vector_* max, int32_t swept) {
  MATH_tdst_Vector_ n = *normal;
  // A triangle whose normal vanishes is skipped. The cleaned copy, not the stored normal, goes on
  // to COL_ZDM_Triangle.
  Clean(&n);
  if (MATH_b_NulVector(&n)) return;
  const auto* mesh = static_cast<const COL_tdst_IndexedTriangles_*>(c->pst_BCob->p_Data);
  const uint16_t i0 = tri->auw_Point[0], i1 = tri->auw_Point[1], i2 = tri->auw_Point[2];
  if (i0 >= mesh->ul_NbPoints || i1 >= mesh->ul_NbPoints || i2 >= mesh->ul_NbPoints) return;
  const MATH_tdst_Vector_ &a = mesh->dst_Point[i0], &b = mesh->dst_Point[i1], &v = mesh->dst_Point[i2];
  if (fMax3(a.x, b.x, v.x) < min->x || fMin(a.x, fMin(b.x, v.x)) > max->x) return;
  if (fMax3(a.y, b.y, v.y) < min->y || fMin(a.y, fMin(b.y, v.y)) > max->y) return;
  if (fMax3(a.z, b.z, v.z) < min->z || fMin(a.z, fMin(b.z, v.z)) > max->z) return;

  if (DynActive(c->pst_A) && (c->pst_BCob->uc_Flags & COL_C_Cob_NoMotionCulling) == 0) {
    const MATH_tdst_Vector_& motion =
        InHierarchy(c->pst_A) && c->b_Recomputing == 0 ? c->st_ASpeed : c->st_Move;
    const MATH_tdst_Matrix_* bm = c->pst_BMatrix;
    const bool upright = !MATH_b_TestAnyLinearType(bm) || std::fabs(bm->K.z - 1.0f) <= 0.001f;
    const bool wall = std::fabs(MATH_f_DotProduct(c->pst_Up, &n)) < c->f_GroundCos;
    const float full = MATH_f_DotProduct(&motion, &n);
    bool test;
    // On an upright object a wall is kept even if only the horizontal motion goes into it. For a
    // wall normal (0.98, 0, 0.2) and motion (-0.1, 0, 1) the full product is 0.102, which alone
    // would cull it, but the horizontal part is -0.098. A product of zero also keeps the triangle.
    if (upright && wall)
      test = motion.x * n.x + motion.y * n.y <= 0.0f || full <= 0.0f;
    else
      test = full <= 0.0f;
    if (!test) return;
  }
  COL_ZDM_Triangle(c, tri, i0, i1, i2, &n, triangleIndex, element, swept);
}

// Returns 1 once a contact is found, even if COL_ComputeReport then yields no report. The point
// numbers must already be checked against the mesh.
int32_t COL_ZDM_Triangle(COL_tdst_GlobalVars_* c, COL_tdst_IndexedTriangle_*, uint16_t p0, uint16_t p1,
                         uint16_t p2, const MATH_tdst_Vector_* N, uint32_t triangleIndex, uint32_t element,
                         int32_t swept) {
  const auto* mesh = static_cast<const COL_tdst_IndexedTriangles_*>(c->pst_BCob->p_Data);
  const MATH_tdst_Vector_ *a = &mesh->dst_Point[p0], *b = &mesh->dst_Point[p1], *v = &mesh->dst_Point[p2];
  MATH_tdst_Vector_ point, normal = *N;
  uint32_t flags = 0, kind = 0;
  bool found = false;
  const bool alongN = MATH_f_DotProduct(&c->st_MoveDir, N) > 0.0f;
  if (swept != 0) {
    MATH_tdst_Vector_ hit;
    // The sweep tells whether the path meets the triangle. If the zone at its present position
    // touches it too, that contact point is used; otherwise the sweep's own hit stands in.
    if (INT_DynamicHit(&c->st_SweptCenter, c->f_SweptRadius, nullptr, 0.0f, &c->st_MoveDir, a, b, v, N, &hit,
                       nullptr) != 0) {
      if (INT_FullSphereTriangle(&c->st_ZoneCenter, c->f_ZoneRadius, a, b, v, N, &point, &kind) != 0) {
        flags = COL_C_Report_Intersect | kind;
      } else {
        flags = COL_C_Report_Swept;
        point = hit;
      }
      // For a contact on an edge alone, while moving out along N, the normal becomes the direction
      // from the contact to the zone's centre. A centre on or behind the face plane gives no
      // contact.
      if ((flags & COL_C_Report_Edges) != 0 && (flags & COL_C_Report_Face) == 0 && alongN) {
        MATH_tdst_Vector_ e;
        MATH_SubVector(&e, &c->st_ZoneCenter, &point);
        if (!MATH_b_NulVector(&e)) {
          if (MATH_f_DotProduct(&e, N) <= 0.0f) return 0;
          MATH_NormalizeVector(&normal, &e);
        }
      }
      found = true;
    }
  }
  // Reached without a sweep or after one that missed: a zone already touching the triangle must
  // still be found.
  if (!found) {
    if (INT_FullSphereTriangle(&c->st_ZoneCenter, c->f_ZoneRadius, a, b, v, N, &point, &kind) == 0) return 0;
    flags = COL_C_Report_Intersect | kind;
    if ((flags & COL_C_Report_Edges) != 0) {
      const COL_tdst_EngineHooks_* h = COL_pst_GetEngineHooks();
      OBJ_tdst_GameObject_* main =
          h != nullptr && h->pfnp_MainActor != nullptr ? h->pfnp_MainActor() : nullptr;
      // Edge contacts push small zones of the main actor sideways only: N = (0.6, 0, 0.8) becomes
      // (1, 0, 0), while a floor's (0, 0, 1) leaves nothing and ends the test, so flat floor edges
      // do not block them.
      if (main != nullptr && main == c->pst_A && c->f_ZoneRadius < 0.4f) {
        normal = {N->x, N->y, 0.0f};
        if (MATH_b_NulVector(&normal)) return 0;
        MATH_NormalizeEqualVector(&normal);
      } else if ((flags & COL_C_Report_Face) == 0 && (swept == 0 || alongN)) {
        MATH_tdst_Vector_ e, s;
        MATH_SubVector(&e, &c->st_ZoneCenter, &point);
        MATH_SubVector(&s, &c->st_ZoneStartCenter, &point);
        if (!MATH_b_NulVector(&e)) {
          // The side is judged from where the zone started, so one that began behind the face is
          // let go; the normal uses the present centre.
          if (MATH_f_DotProduct(&s, N) <= 0.0f) return 0;
          MATH_NormalizeVector(&normal, &e);
        }
      }
    }
  }
  MATH_tdst_Vector_ wp, wn, corr;
  if (COL_ComputeReport(&point, &normal, &wp, &wn, &corr, &flags, c, N) != 0)
    COL_ReportCollision(&wp, &wn, &corr, 0.0f, flags, triangleIndex, element, c, nullptr);
  return 1;
}

int32_t COL_ZDM_Sphere(COL_tdst_GlobalVars_* c) {
  const auto* s = static_cast<const INT_tdst_Sphere_*>(ShapeOf(c->pst_BCob));
  if (s == nullptr) return 0;
  const MATH_tdst_Vector_ k = ScaleOf(c->pst_BMatrix);
  const MATH_tdst_Vector_ centre = {s->st_Center.x * k.x, s->st_Center.y * k.y, s->st_Center.z * k.z};
  // The largest factor keeps the shape a sphere under uneven scale: radius 0.5 at scale (1, 2, 1)
  // is tested as 1.
  const float radius = s->f_Radius * fMax3(k.x, k.y, k.z);
  MATH_tdst_Vector_ n, p;
  if (INT_FullSphereSphere(&c->st_ZoneCenter, c->f_ZoneRadius, &centre, radius, &n, &p) == 0) return 0;
  ReportShape(c, p, n, COL_C_Report_Sphere | COL_C_Report_Intersect);
  return 1;
}

int32_t COL_ZDM_Box(COL_tdst_GlobalVars_* c) {
  const auto* box = static_cast<const COL_tdst_Box_*>(ShapeOf(c->pst_BCob));
  if (box == nullptr) return 0;
  const MATH_tdst_Vector_ k = ScaleOf(c->pst_BMatrix);
  const MATH_tdst_Vector_ min = {box->st_Min.x * k.x, box->st_Min.y * k.y, box->st_Min.z * k.z};
  const MATH_tdst_Vector_ max = {box->st_Max.x * k.x, box->st_Max.y * k.y, box->st_Max.z * k.z};
  MATH_tdst_Vector_ n, p;
  uint32_t flags = 0;
  if (INT_FullSphereOBBox(&c->st_ZoneCenter, c->f_ZoneRadius, &min, &max, &c->st_ZoneStartCenter,
                          &c->st_MoveDir, &n, &p, &flags) == 0)
    return 0;
  ReportShape(c, p, n, flags);
  return 1;
}

int32_t COL_ZDM_Cylinder(COL_tdst_GlobalVars_* c) {
  const auto* cyl = static_cast<const COL_tdst_Cylinder_*>(ShapeOf(c->pst_BCob));
  if (cyl == nullptr) return 0;
  const MATH_tdst_Vector_ k = ScaleOf(c->pst_BMatrix);
  const MATH_tdst_Vector_ centre = {cyl->st_Center.x * k.x, cyl->st_Center.y * k.y, cyl->st_Center.z * k.z};
  // The cylinder stands along z: the larger of the x and y factors scales its radius, and z its
  // height.
  const float radius = cyl->f_Radius * fMax(k.x, k.y), height = cyl->f_Height * k.z;
  MATH_tdst_Vector_ n, p;
  uint32_t flags = 0;
  int32_t hit;
  const COL_tdst_Instance_* bi = Instance(c->pst_B);
  if (DynActive(c->pst_A) && DynActive(c->pst_B) && bi != nullptr && bi->pst_StartMatrix != nullptr) {
    MATH_tdst_Vector_ start, cmove;
    // The old centre goes to the world by the start matrix and back into the object's present
    // space, so cmove is the cylinder's own motion seen there. An unrotated object that moved 0.3
    // along x gives (0.3, 0, 0).
    MATH_TransformVertex(&start, bi->pst_StartMatrix, &cyl->st_Center);
    MATH_TransformVertexNoScale(&start, &c->st_BInvMatrix, &start);
    MATH_SubVector(&cmove, &centre, &start);
    hit =
        INT_FullSphereCylinderDynamic(&c->st_ZoneCenter, &c->st_ZoneStartCenter, c->f_ZoneRadius, &c->st_Move,
                                      &c->st_MoveDir, &centre, radius, height, &cmove, &n, &p, &flags);
  } else {
    hit = INT_FullSphereCylinder(&c->st_ZoneCenter, c->f_ZoneRadius, &centre, radius, height,
                                 &c->st_ZoneStartCenter, &c->st_MoveDir, &n, &p, &flags);
  }
  if (hit == 0) return 0;
  ReportShape(c, p, n, flags);
  return 1;
}

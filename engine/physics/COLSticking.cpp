// Sticking: the sweep of a sticking object's sphere zones along its sticking vector against the triangle
// collision objects of its neighbours, the reports it files (sticking flag, swept contact, the kind of
// support) and the move to the first support met along the sweep.
#include "engine/physics/COLSticking.h"

#include <cmath>
#include <initializer_list>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/COLMain.h"
#include "engine/physics/DYN_private.h"
#include "engine/physics/INTmain.h"

namespace {

// Finds the support an object clings to and puts the object on it. COL_ComputeSticking walks the
// world's collision table and pairs a qualifying object with the entries of its detection list.
// From there control passes through zones, meshes and triangles down to the exact sphere test, and
// contacts land in the world's report list. Once the pairs are done, COL_ComputeStickingReports
// cuts the object's reports to one and shifts its global matrix. The routines talk through one
// shared context, so the pair must be set before the zone, and the zone before the mesh.
constexpr MATH_tdst_Vector_ kNull = {0.0f, 0.0f, 0.0f};
// Multiples of the sticking vector by which the sweep starts behind the object. A support already
// touched, or sunk into by less than this, is then met after the start, with the time above 0 that
// COL_ComputeStickingReports demands.
constexpr float kBackOff = 0.075f;

// Every routine of the sweep reads and writes the collision step's one context, as the step's own pairs
// do: the actor and the other object, the zone placed in the other's space, the collision object, element
// and triangle under test, the world and its report count.
using Context = COL_tdst_GlobalVars_;

// Sorts a world-space normal by its height. With a ground cosine of 0.7, z = 0.9 is ground, z = 0
// a wall and z = -0.9 a ceiling; exactly 0.7 still counts as ground and exactly -0.7 as a wall.
uint32_t KindOf(const Context& c, float z) {
  return z >= c.f_GroundCos ? COL_C_Report_Ground : z >= -c.f_GroundCos ? COL_C_Report_Wall : COL_C_Report_Ceiling;
}

COL_tdst_Base_* Base(OBJ_tdst_GameObject_* o) {
  return o != nullptr && o->pst_Extended != nullptr ? o->pst_Extended->pst_Col : nullptr;
}

// Applies the zone tests of COL_DYN_Actor_GameObject ahead of time, so an object with nothing to
// sweep costs no matrix work. The shape is not looked at here: an active zone that is no sphere
// also gives true.
bool HasActiveZdm(const COL_tdst_Instance_* inst) {
  if (inst->apst_Zones == nullptr) return false;
  for (uint32_t i = 0; i < inst->uc_NbZones; ++i) {
    const COL_tdst_ZDx_* z = inst->apst_Zones[i];
    if (z != nullptr && (z->uc_Flags & 0x01) != 0 && COL_b_Instance_IsActive(inst, static_cast<uint8_t>(i)) != 0)
      return true;
  }
  return false;
}

// A sweep contact in the other object's space made into world-space report vectors and its kind; 0 when
// the contact faces along the sweep.
int32_t COL_DYN_ComputeReport(const MATH_tdst_Vector_& point, const MATH_tdst_Vector_& normal,
                              MATH_tdst_Vector_* outPoint, MATH_tdst_Vector_* outNormal,
                              MATH_tdst_Vector_* outCorrection, uint32_t* flags, const Context& c) {
  // Both vectors are in the other object's space, so they compare directly. A dot product of 0, a
  // surface the sweep slides along, is refused as well.
  if (MATH_f_DotProduct(&normal, &c.st_MoveDir) >= 0.0f) return 0;
  *outCorrection = kNull;
  // The normal is only turned while the point also takes the translation. This must come before
  // KindOf, which needs the world-space z: a floor of a tilted object is judged as it stands in
  // the world.
  MATH_TransformVectorNoScale(outNormal, c.pst_BMatrix, &normal);
  MATH_TransformVertexNoScale(outPoint, c.pst_BMatrix, &point);
  *flags |= COL_C_Report_Sticking | KindOf(c, outNormal->z);
  return 1;
}

// Runs the exact test and files its contact. The time is a fraction of the whole sweep, and the
// sweep is the same for all neighbours, so times from different objects can be compared later.
// True means the sphere met the triangle, even when COL_DYN_ComputeReport turned the contact down.
bool COL_DYN_ZDMSphere_Triangle(Context& c, const COL_tdst_IndexedTriangles_* mesh,
                                const COL_tdst_IndexedTriangle_& tri, const MATH_tdst_Vector_& n, uint32_t triangle,
                                uint32_t element) {
  const MATH_tdst_Vector_* p = mesh->dst_Point;
  float time = 0.0f;
  MATH_tdst_Vector_ point, normal;
  uint32_t flags = 0;
  if (!INT_DynamicSphere_Triangle(&c.st_ZoneStartCenter, &c.st_ZoneCenter, c.f_ZoneRadius, &p[tri.auw_Point[0]],
                                  &p[tri.auw_Point[1]], &p[tri.auw_Point[2]], &n, &time, &point, &normal, &flags))
    return false;
  // Added after the test, because INT_DynamicSphere_Triangle assigns the flags as a whole and
  // would wipe bits set before it.
  flags |= COL_C_Report_Swept;
  MATH_tdst_Vector_ wp, wn, corr;
  if (COL_DYN_ComputeReport(point, normal, &wp, &wn, &corr, &flags, c) != 0)
    COL_ReportCollision(&wp, &wn, &corr, time, flags, triangle, element, &c, nullptr);
  return true;
}

// The quick rejections: a null normal, a face along the sweep, a box apart from the swept sphere's.
void COL_DYN_ZDMSphere_Triangle_Quickly(Context& c, const COL_tdst_IndexedTriangles_* mesh,
                                        const COL_tdst_IndexedTriangle_& tri, uint32_t face, uint32_t triangle,
                                        uint32_t element, const MATH_tdst_Vector_& lo, const MATH_tdst_Vector_& hi) {
  if (mesh->dst_FaceNormal == nullptr || face >= mesh->ul_NbFaces) return;
  // The point numbers come from the mesh data and are checked before they index dst_Point below.
  for (const uint16_t i : tri.auw_Point)
    if (i >= mesh->ul_NbPoints) return;
  MATH_tdst_Vector_ n = mesh->dst_FaceNormal[face];
  // Flattens rounding noise: (0.000003, 0, 1) becomes (0, 0, 1), and a normal made of nothing but
  // noise becomes null and is dropped by the next test.
  for (float* k : {&n.x, &n.y, &n.z})
    if (std::fabs(*k) < 1e-5f) *k = 0.0f;
  // Triangles seen from behind or edge-on cannot stop the sweep, so they leave before the costlier
  // tests.
  if (MATH_b_NulVector(&n) || MATH_f_DotProduct(&n, &c.st_MoveDir) >= 0.0f) return;
  const MATH_tdst_Vector_& a = mesh->dst_Point[tri.auw_Point[0]];
  const MATH_tdst_Vector_& b = mesh->dst_Point[tri.auw_Point[1]];
  const MATH_tdst_Vector_& d = mesh->dst_Point[tri.auw_Point[2]];
  // Comparisons are strict, so a triangle that just touches the box goes on to the exact test.
  if (fMax3(a.x, b.x, d.x) < lo.x || fMin3(a.x, b.x, d.x) > hi.x || fMax3(a.y, b.y, d.y) < lo.y ||
      fMin3(a.y, b.y, d.y) > hi.y || fMax3(a.z, b.z, d.z) < lo.z || fMin3(a.z, b.z, d.z) > hi.z)
    return;
  COL_DYN_ZDMSphere_Triangle(c, mesh, tri, n, triangle, element);
}

// Feeds the mesh's triangles to the quick test, through the box partition when it can be used and
// otherwise element by element. A triangle listed in several boxes may be tested and reported more
// than once; the repeats carry equal times, and COL_ComputeStickingReports keeps a single report.
void COL_DYN_ZDMSphere_ElementTriangles(Context& c) {
  auto* mesh = static_cast<COL_tdst_IndexedTriangles_*>(c.pst_BCob->p_Data);
  if (mesh == nullptr || mesh->dst_Element == nullptr || mesh->dst_Point == nullptr) return;
  const float r = c.f_SweptRadius;
  const MATH_tdst_Vector_ lo = {c.st_SweptCenter.x - r, c.st_SweptCenter.y - r, c.st_SweptCenter.z - r};
  const MATH_tdst_Vector_ hi = {c.st_SweptCenter.x + r, c.st_SweptCenter.y + r, c.st_SweptCenter.z + r};
  // Face normals are numbered across the elements.
  auto firstFace = [mesh](uint32_t element) {
    // With elements of 3, 5 and 4 triangles, element 2 starts at 8, so its triangle 1 has face
    // normal 9.
    uint32_t f = 0;
    for (uint32_t e = 0; e < element; ++e) f += mesh->dst_Element[e].uw_NbTriangles;
    return f;
  };
  const COL_tdst_OK3_* ok3 = mesh->pst_OK3;
  // A mesh that holds saved points is walked in full even when it has boxes.
  if (ok3 != nullptr && mesh->dst_SavedPoint == nullptr && ok3->dst_Box != nullptr) {
    for (uint32_t k = 0; k < ok3->ul_NbBoxes; ++k) {
      const COL_tdst_OK3_Box_& box = ok3->dst_Box[k];
      if (box.st_Max.x < lo.x || box.st_Min.x > hi.x || box.st_Max.y < lo.y || box.st_Min.y > hi.y ||
          box.st_Max.z < lo.z || box.st_Min.z > hi.z || box.dst_Element == nullptr)
        continue;
      for (uint32_t i = 0; i < box.ul_NbElements; ++i) {
        const COL_tdst_OK3_Element_& entry = box.dst_Element[i];
        if (entry.uw_Element >= mesh->ul_NbElements || entry.duw_Triangle == nullptr) continue;
        COL_tdst_ElementIndexedTriangles_* element = &mesh->dst_Element[entry.uw_Element];
        if (COL_GMat_Skip(COL_pst_GMat_Get(c.pst_BCob, element), &c)) continue;
        // The element and triangle are put in the context before the test, since
        // COL_ReportCollision is handed the context along with the contact.
        c.pst_BElement = element;
        const uint32_t base = firstFace(entry.uw_Element);
        for (uint32_t t = 0; t < entry.uw_NbTriangles; ++t) {
          const uint32_t index = entry.duw_Triangle[t];
          if (index >= element->uw_NbTriangles || element->dst_Triangle == nullptr) continue;
          c.pst_BTriangle = &element->dst_Triangle[index];
          // Two numberings travel together: base + index picks the face normal across the mesh,
          // while index and the element number go into the report.
          COL_DYN_ZDMSphere_Triangle_Quickly(c, mesh, *c.pst_BTriangle, base + index, index, entry.uw_Element, lo,
                                             hi);
        }
      }
    }
    return;
  }
  uint32_t base = 0;
  for (uint32_t e = 0; e < mesh->ul_NbElements; ++e) {
    COL_tdst_ElementIndexedTriangles_* element = &mesh->dst_Element[e];
    const uint32_t first = base;
    // Advanced before the skip below: a skipped element still owns its share of the normals, and
    // without this all later elements would read the wrong ones.
    base += element->uw_NbTriangles;
    if (element->dst_Triangle == nullptr || COL_GMat_Skip(COL_pst_GMat_Get(c.pst_BCob, element), &c)) continue;
    c.pst_BElement = element;
    for (uint32_t t = 0; t < element->uw_NbTriangles; ++t) {
      c.pst_BTriangle = &element->dst_Triangle[t];
      COL_DYN_ZDMSphere_Triangle_Quickly(c, mesh, *c.pst_BTriangle, first + t, t, e, lo, hi);
    }
  }
}

// The sphere zone's sweep from the start to the end matrix, in the other object's space.
void COL_DYN_A_BCS_ComputeZDxInfo(Context& c, const MATH_tdst_Matrix_& start, const MATH_tdst_Matrix_& end) {
  // The cast relies on the caller having checked that the zone is a sphere with a shape.
  const auto* sphere = static_cast<const INT_tdst_Sphere_*>(c.pst_AZone->p_Shape);
  MATH_tdst_Vector_ ws, we;
  // The centre goes from the zone's own space to the world by the start and end matrices, then
  // into the other object's space. One inverse serves both ends, so the other object counts as
  // standing still during the sweep.
  MATH_TransformVertex(&ws, &start, &sphere->st_Center);
  MATH_TransformVertex(&we, &end, &sphere->st_Center);
  c.f_ZoneRadius = sphere->f_Radius * MATH_GetMaxScale(c.pst_AMatrix);
  MATH_TransformVertexNoScale(&c.st_ZoneStartCenter, &c.st_BInvMatrix, &ws);
  MATH_TransformVertexNoScale(&c.st_ZoneCenter, &c.st_BInvMatrix, &we);
  MATH_SubVector(&c.st_Move, &c.st_ZoneCenter, &c.st_ZoneStartCenter);
  MATH_NormalizeAnyVector(&c.st_MoveDir, &c.st_Move);
  MATH_AddVector(&c.st_SweptCenter, &c.st_ZoneCenter, &c.st_ZoneStartCenter);
  MATH_ScaleEqualVector(&c.st_SweptCenter, 0.5f);
  MATH_tdst_Vector_ half;
  MATH_SubVector(&half, &c.st_SweptCenter, &c.st_ZoneStartCenter);
  c.f_SweptRadius = (MATH_f_NormVector(&half) + sphere->f_Radius) * MATH_GetMaxScale(&start);
}

// Pairs the actor's active sphere zones with the other object's active triangle objects.
// COL_InitGlobalVars must have run for the pair, as the objects and the other's matrix are read
// from the context.
void COL_DYN_Actor_GameObject(Context& c, const MATH_tdst_Matrix_& start, const MATH_tdst_Matrix_& end) {
  const COL_tdst_Base_* bb = Base(c.pst_B);
  const COL_tdst_ColMap_* map = bb != nullptr ? bb->pst_ColMap : nullptr;
  const COL_tdst_Base_* ab = Base(c.pst_A);
  c.pst_AInstance = ab != nullptr ? ab->pst_Instance : nullptr;
  COL_tdst_Instance_* inst = c.pst_AInstance;
  if (map == nullptr || map->dpst_Cob == nullptr || inst == nullptr || inst->apst_Zones == nullptr) return;
  bool inverted = false;
  for (uint32_t i = 0; i < inst->uc_NbZones; ++i) {
    COL_tdst_ZDx_* zone = inst->apst_Zones[i];
    if (zone == nullptr || COL_b_Instance_IsActive(inst, static_cast<uint8_t>(i)) == 0 ||
        (zone->uc_Flags & 0x01) == 0)
      continue;
    // Inverted once per pair, and not at all when the actor has no active zone.
    if (!inverted) {
      MATH_InvertMatrix(&c.st_BInvMatrix, c.pst_BMatrix);
      inverted = true;
    }
    // Stays in the context after the loop: COL_ComputeStickingReports reads flag 0x80 from the
    // zone it finds there.
    c.pst_AZone = zone;
    if (zone->uc_Type != COL_C_Zone_Sphere || zone->p_Shape == nullptr) continue;
    COL_DYN_A_BCS_ComputeZDxInfo(c, start, end);
    for (uint32_t j = 0; j < map->uc_NbCob && j < COL_Cul_MaxCobPerMap; ++j) {
      COL_tdst_Cob_* cob = map->dpst_Cob[j];
      // Bit j of the activation byte switches collision object j: 0x05 leaves objects 0 and 2 in
      // play.
      if ((map->uc_Activation & (1u << j)) == 0 || cob == nullptr || cob->uc_Type != COL_C_Zone_Triangles) continue;
      c.pst_BCob = cob;
      COL_DYN_ZDMSphere_ElementTriangles(c);
    }
  }
}

// Keeps the earliest report of the wanted kind among those the object filed, and moves the object to it.
void COL_ComputeStickingReports(Context& c, OBJ_tdst_GameObject_* o, const DYN_tdst_Dyna_* dyna, uint32_t first,
                                const MATH_tdst_Matrix_& start, const MATH_tdst_Matrix_& end) {
  // A support faces against the sticking vector, hence the minus sign: a vector of (0, 0, -1)
  // looks for ground, (0, 0, 1) for a ceiling and a level one for a wall.
  const uint32_t wanted = KindOf(c, -dyna->st_StickingVector.z);
  const bool anyKind = c.pst_AZone != nullptr && (c.pst_AZone->uc_Flags & 0x80) != 0;
  COL_tdst_Report_* r = COL_pst_GetReports(c.pst_World);
  if (r == nullptr) return;
  const uint32_t count = c.ul_NbReports;
  uint32_t chosen = count;
  // Reports below first belong to the collision step or to objects handled earlier and must not be
  // touched.
  for (uint32_t i = first; i < count; ++i) {
    if (((r[i].ul_Flags & wanted) == 0 && !anyKind) || (r[i].ul_Flags & COL_C_Report_MaterialMatch) != 0) continue;
    if (chosen == count || r[i].f_Time < r[chosen].f_Time) chosen = i;
  }
  // Without a fitting report, or with one at the very start of the sweep, the object stays put and
  // the reports remain as filed.
  if (chosen == count || !(r[chosen].f_Time > 0.0f)) return;
  // With first = 4 and reports 4 to 6, choosing 6 copies it to slot 4 and leaves a count of 5.
  // Context and world each hold a count, and both must drop, or the discarded reports would still
  // be seen.
  if (chosen != first) r[first] = r[chosen];
  c.ul_NbReports = first + 1;
  c.pst_World->st_Collision.ul_NbReports = first + 1;

  // The new position lies the fraction t along the sweep. From a start z of 10.075 to an end z of
  // 9.5, t = 0.5 gives 9.7875. A small t can set the object back behind its old place, out of a
  // support it had sunk into.
  const float t = r[first].f_Time;
  MATH_tdst_Vector_* x = &o->pst_GlobalMatrix->T;
  const MATH_tdst_Vector_ before = *x;
  MATH_tdst_Vector_ at;
  MATH_ScaleVector(&at, &start.T, 1.0f - t);
  MATH_AddScaleVector(x, &at, &end.T, t);
  MATH_tdst_Vector_ delta;
  MATH_SubVector(&delta, x, &before);
  // The local matrix must follow the moved global one; otherwise the next global matrix worked out
  // from it would undo the move.
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0) dyn_detail::ComputeLocalWhenHie(o);
  const DYN_tdst_ShellHooks_& hooks = dyn_detail::Hooks();
  if (hooks.pfn_UpdateFlashAfterMagicBoxTranslation != nullptr)
    hooks.pfn_UpdateFlashAfterMagicBoxTranslation(o, &delta, 3);
}

}  // namespace

// The offsets are multiples of v, not lengths, unless v is a unit vector. For v = (0, 0, -1), d =
// 0.5 and a z of 10, the sweep runs from 10.075 to 9.5.
void COL_SetStickingMatrix(const MATH_tdst_Vector_* v, float d, const MATH_tdst_Matrix_* m,
                           MATH_tdst_Matrix_* start, MATH_tdst_Matrix_* end, MATH_tdst_Matrix_* startInverse,
                           MATH_tdst_Matrix_* endInverse) {
  *start = *m;
  *end = *m;
  MATH_AddScaleVector(&start->T, &m->T, v, -kBackOff);
  MATH_AddScaleVector(&end->T, &m->T, v, d);
  MATH_InvertMatrix(startInverse, start);
  MATH_InvertMatrix(endInverse, end);
}

bool IntersectLineWithFrontFaceTriangle(const MATH_tdst_Vector_* o, const MATH_tdst_Vector_* d,
                                        const MATH_tdst_Vector_* p0, const MATH_tdst_Vector_* p1,
                                        const MATH_tdst_Vector_* p2, const MATH_tdst_Vector_* n, float* t, float* u,
                                        float* v) {
  const float dn = MATH_f_DotProduct(n, d);
  // Refuses back faces and lines almost parallel to the plane. As d is not normalised, the limit
  // also depends on its length.
  if (dn > -0.0001f) return false;
  const float num = MATH_f_DotProduct(n, p0) - MATH_f_DotProduct(n, o);
  // Both values are negative when the line starts in front, and num between dn and 0 is the same
  // as t between 0 and 1. From height 2 with d = (0, 0, -4) over the plane z = 0, num = -2 and dn
  // = -4 give t = 0.5.
  if (num > 0.0f || num < dn) return false;
  *t = num / dn;
  MATH_tdst_Vector_ x, e1, e2, w;
  MATH_AddScaleVector(&x, o, d, *t);
  MATH_SubVector(&e1, p1, p0);
  MATH_SubVector(&e2, p2, p0);
  MATH_SubVector(&w, &x, p0);
  // The two axes left after dropping that of the normal's largest component, in cyclic order.
  const float ax = std::fabs(n->x), ay = std::fabs(n->y), az = std::fabs(n->z);
  const int first = ax > ay && ax > az ? 1 : ay > az ? 2 : 0;
  const int second = (first + 1) % 3;
  // Indexing from x reads the components by number, which relies on x, y and z lying in a row.
  const float* E1 = &e1.x;
  const float* E2 = &e2.x;
  const float* W = &w.x;
  // A triangle that projects to a line gives no solution: no hit.
  if (std::fabs(E1[first]) > 0.0001f) {
    // Solves w = u * e1 + v * e2 on the two axes kept. This branch divides by e1's first
    // component; when that is near zero, the other branch gets v from the first axis alone.
    const float det = E2[second] * E1[first] - E2[first] * E1[second];
    if (det == 0.0f) return false;
    *v = (W[second] * E1[first] - W[first] * E1[second]) / det;
    *u = (W[first] - *v * E2[first]) / E1[first];
  } else {
    if (E2[first] == 0.0f || E1[second] == 0.0f) return false;
    *v = W[first] / E2[first];
    *u = (W[second] - *v * E2[second]) / E1[second];
  }
  // Hits on the border count. u = 0.7 with v = 0.4 passes both single limits but fails the sum, so
  // the point lies beyond the edge p1 p2.
  return *v >= 0.0f && *v <= 1.0f && *u >= 0.0f && *u + *v <= 1.0f;
}

// Stages run from face to corners and the first one that hits ends the search. On false the
// outputs are left as they were.
bool INT_DynamicSphere_Triangle(const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b, float r,
                                const MATH_tdst_Vector_* p0, const MATH_tdst_Vector_* p1,
                                const MATH_tdst_Vector_* p2, const MATH_tdst_Vector_* n, float* time,
                                MATH_tdst_Vector_* point, MATH_tdst_Vector_* contactNormal, uint32_t* flags) {
  MATH_tdst_Vector_ d;
  MATH_SubVector(&d, b, a);
  const float length = MATH_f_NormVector(&d);
  // A sweep of no length meets nothing.
  if (!(length > 0.0f)) return false;

  // The point of the sphere nearest the plane leads the way, so tracing it alone finds the face
  // contact. A centre at height 2 with radius 0.5 leads at 1.5; moving down by 3 it lands at t =
  // 0.5.
  MATH_tdst_Vector_ lead;
  MATH_AddScaleVector(&lead, a, n, -r);
  float t = 0.0f, u = 0.0f, v = 0.0f;
  if (IntersectLineWithFrontFaceTriangle(&lead, &d, p0, p1, p2, n, &t, &u, &v)) {
    *time = t;
    MATH_AddScaleVector(point, &lead, &d, t);
    *contactNormal = *n;
    *flags = COL_C_Report_Face;
    return true;
  }

  MATH_tdst_Vector_ dir;
  // The cylinder test works in distances along a unit direction; dividing by the length turns its
  // result back into a fraction of the move.
  MATH_ScaleVector(&dir, &d, 1.0f / length);
  const MATH_tdst_Vector_* edges[3][2] = {{p0, p1}, {p1, p2}, {p2, p0}};
  bool hit = false;
  float best = 0.0f;
  for (const auto& e : edges) {
    MATH_tdst_Vector_ axis;
    MATH_SubVector(&axis, e[1], e[0]);
    const float edge = MATH_f_NormVector(&axis);
    // An edge of no length has no axis to divide out; its ends are still covered by the corner
    // tests.
    if (!(edge > 0.0f)) continue;
    MATH_ScaleEqualVector(&axis, 1.0f / edge);
    float dist = 0.0f, along = 0.0f;
    MATH_tdst_Vector_ at;
    // A sphere meeting an edge is the same as its centre meeting a cylinder of radius r around
    // that edge.
    if (INT_b_FullRayCylinderBase(a, &dir, e[0], &axis, r, edge, length, &dist, &at, &along) == 0) continue;
    if (hit && !(dist < best)) continue;
    hit = true;
    best = dist;
    *time = dist / length;
    *point = at;
    // The normal runs from the nearest point of the edge to the centre at contact. For an edge
    // along x through the origin and a centre at (3, 0.3, 0.4), the foot is (3, 0, 0) and the
    // normal (0, 0.6, 0.8).
    MATH_tdst_Vector_ rel, foot;
    MATH_SubVector(&rel, &at, e[0]);
    MATH_AddScaleVector(&foot, e[0], &axis, MATH_f_DotProduct(&rel, &axis));
    MATH_SubVector(contactNormal, &at, &foot);
    MATH_NormalizeEqualVector(contactNormal);
  }
  if (hit) {
    *flags = COL_C_Report_Edges;
    return true;
  }

  for (const MATH_tdst_Vector_* corner : {p0, p1, p2}) {
    float t1 = 0.0f, t2 = 0.0f;
    // Here the sphere's radius is moved to the corner and the centre's path becomes a plain
    // segment.
    const int32_t crossings = INT_SegmentSphere(a, b, corner, r, &t1, &t2, nullptr, nullptr);
    if (crossings == 0) continue;
    *time = crossings == 2 ? fMin(t1, t2) : t1;
    *point = *corner;
    // Opposing the sweep, this normal passes the facing test of COL_DYN_ComputeReport.
    MATH_ScaleVector(contactNormal, &dir, -1.0f);
    *flags = COL_C_Report_Edges;
    return true;
  }
  return false;
}

void COL_ComputeSticking(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  Context& c = COL_gst_GlobalVars;
  // The step's counters are not reset: sticking's reports follow those of the collision step.
  c.pst_World = world;
  c.ul_NbReports = world->st_Collision.ul_NbReports;
  TAB_tdst_PFtable_* table = &world->st_EOT.st_ColInstance1;
  for (TAB_tdst_PFelem_* e = table->base; e != nullptr && e < table->next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
    // Marks where this object's own reports begin.
    const uint32_t first = c.ul_NbReports;
    const uint32_t ctl = o->ul_StatusAndControlFlags;
    if ((ctl & OBJ_StFlag_Active) == 0 || (ctl & OBJ_CtlFlag_Inactive) != 0 || (ctl & OBJ_StFlag_DetectionList) == 0)
      continue;
    const DYN_tdst_Dyna_* dyna = dyn_detail::Dyna(o);
    if (dyna == nullptr || (dyna->ul_DynFlags & DYN_C_Sticking) == 0 || o->pst_GlobalMatrix == nullptr) continue;
    COL_tdst_Base_* base = Base(o);
    COL_tdst_Instance_* inst = base != nullptr ? base->pst_Instance : nullptr;
    const COL_tdst_DetectionList_* list = base != nullptr ? base->pst_DetectionList : nullptr;
    if (inst == nullptr || !HasActiveZdm(inst) || list == nullptr || list->ul_NbObjects == 0 ||
        list->dpst_Objects == nullptr)
      continue;
    inst->uw_Flags = 0;
    // Brings the global matrix up to date before the start and end of the sweep are copied from
    // it.
    if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0) dyn_detail::ComputeGlobalWhenHie(o);

    MATH_tdst_Matrix_ start{}, end{}, startInverse{}, endInverse{};
    COL_SetStickingMatrix(&dyna->st_StickingVector, dyna->f_StickingValue, o->pst_GlobalMatrix, &start, &end,
                          &startInverse, &endInverse);
    // Otherwise the zone of the object before could lend this one its 0x80 flag when no pair sets
    // a zone.
    c.pst_AZone = nullptr;
    for (uint32_t i = 0; i < list->ul_NbObjects; ++i) {
      OBJ_tdst_GameObject_* other = list->dpst_Objects[i];
      // Objects whose father is the sticking object are passed over: they hang from it and cannot
      // hold it up.
      if (other == nullptr || (other->ul_IdentityFlags & OBJ_IdFlag_ColMap) == 0 ||
          (other->ul_StatusAndControlFlags & OBJ_StFlag_Active) == 0 || dyn_detail::Father(other) == o ||
          other->pst_GlobalMatrix == nullptr)
        continue;
      const COL_tdst_Base_* ob = Base(other);
      const COL_tdst_ColMap_* map = ob != nullptr ? ob->pst_ColMap : nullptr;
      // A camera slave sphere passes over the maps whose first collision object is marked for it.
      if ((o->uc_TestByte & 0x8) != 0 && map != nullptr && map->uc_NbCob > 0 && map->dpst_Cob != nullptr &&
          map->dpst_Cob[0] != nullptr && (map->dpst_Cob[0]->uc_Flags & 0x02) != 0)
        continue;
      COL_InitGlobalVars(o, other);
      COL_DYN_Actor_GameObject(c, start, end);
    }
    // Called after the last neighbour, so that the earliest contact is chosen across all of them.
    COL_ComputeStickingReports(c, o, dyna, first, start, end);
  }
}

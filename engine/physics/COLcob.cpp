// Collision objects made at run time (spheres, meshes from geometry), the neighbours of mesh triangles,
// the game material lookup, and the OK3 box partition of large meshes: a flat list of boxes, each holding
// per element the triangles that touch it, built by splitting boxes along their long axes.
#include <algorithm>
#include "platform/host/hook_table.h"
#include <cstring>
#include <vector>

#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/COL_private.h"
#include "engine/physics/INTmain.h"
#include "framework/MEMdyn.h"

namespace {

// Makes collision objects at run time and prepares what the tests read from meshes: face normals,
// neighbours, material records and boxes. COL_ColMap_AddCob builds a sphere or mesh object and
// hangs it on the map only when that worked. COL_OK3_BuildMesh puts one box around a mesh, lets
// COL_OK3_SubdivideBox replace crowded boxes with their children, and ends with COL_OK3_Optimize,
// which drops the empty boxes and tightens the others. The hook table is shared state: without an
// installed geometry hook no mesh can be made.
host::HookTable<COL_tdst_GeometryHooks_> s_GeometryHooksTable("collision geometry");

using col_detail::Zeroed;

COL_tdst_ColMap_* MapOf(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Extended == nullptr || object->pst_Extended->pst_Col == nullptr)
    return nullptr;
  return object->pst_Extended->pst_Col->pst_ColMap;
}

}  // namespace

void COL_SetGeometryHooks(const COL_tdst_GeometryHooks_* hooks) { s_GeometryHooksTable.Install(hooks); }
const COL_tdst_GeometryHooks_* COL_pst_GetGeometryHooks() { return s_GeometryHooksTable.Get(); }

// ---- Collision objects made at run time ------------------------------------------------------------------

void COL_ColMap_AddSphere(COL_tdst_Cob_* cob, const COL_tdst_Cob_* source, const MATH_tdst_Vector_* centre) {
  // The block behind p_Data must already exist; this routine fills in its shape and does not make
  // the block.
  auto* m = static_cast<COL_tdst_Mathematical_*>(cob->p_Data);
  if (m == nullptr) return;
  auto* sphere = static_cast<INT_tdst_Sphere_*>(Zeroed(COL_Cul_ShapeBlockSize));
  if (sphere == nullptr) return;
  // Set once the sphere block is there, because COL_ColMap_AddCob reads the type to learn whether
  // this call succeeded.
  cob->uc_Type = COL_C_Zone_Sphere;
  const INT_tdst_Sphere_* from = nullptr;
  if (source != nullptr && source->uc_Type == COL_C_Zone_Sphere && source->p_Data != nullptr)
    from = static_cast<const INT_tdst_Sphere_*>(
        static_cast<const COL_tdst_Mathematical_*>(source->p_Data)->p_Shape);
  if (from != nullptr) {
    sphere->f_Radius = from->f_Radius;
    // A given centre wins over the source's. Without a usable source the sphere gets radius 1, and
    // sits at the origin if no centre is given either.
    sphere->st_Center = centre != nullptr ? *centre : from->st_Center;
    cob->uc_Flags = source->uc_Flags;
  } else {
    sphere->f_Radius = 1.0f;
    sphere->st_Center = centre != nullptr ? *centre : MATH_tdst_Vector_{0.0f, 0.0f, 0.0f};
  }
  // The old shape goes last: if source and cob share it, its values have been read by now.
  _MEM_Free(m->p_Shape);
  m->p_Shape = sphere;
}

// Takes the geometry passed in or, when there is none, asks the hook for that of a visual object.
// On false the half-made mesh is released and the type is back to 0.
bool COL_ColMap_AddGeometric(COL_tdst_Cob_* cob, void* geometry, OBJ_tdst_GameObject_* object) {
  const COL_tdst_GeometryHooks_* h = s_GeometryHooksTable.Get();
  if (geometry == nullptr && h != nullptr && h->pfnp_GetGeometry != nullptr && object != nullptr &&
      (object->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0)
    geometry = h->pfnp_GetGeometry(object);
  if (geometry == nullptr || h == nullptr || h->pfnb_MeshFromGeometry == nullptr) return false;
  auto* mesh = static_cast<COL_tdst_IndexedTriangles_*>(Zeroed(sizeof(COL_tdst_IndexedTriangles_)));
  if (mesh == nullptr) return false;
  cob->uc_Type = COL_C_Zone_Triangles;
  cob->p_Data = mesh;
  if (!h->pfnb_MeshFromGeometry(object, geometry, mesh) || mesh->ul_NbElements == 0) {
    COL_FreeTrianglesIndexedCob(cob);
    cob->uc_Type = 0;
    return false;
  }
  mesh->ul_NbFaces = 0;
  for (uint32_t e = 0; e < mesh->ul_NbElements; ++e) mesh->ul_NbFaces += mesh->dst_Element[e].uw_NbTriangles;
  if (mesh->ul_NbFaces != 0) {
    mesh->dst_FaceNormal =
        static_cast<MATH_tdst_Vector_*>(Zeroed(uint64_t{mesh->ul_NbFaces} * sizeof(MATH_tdst_Vector_)));
    if (mesh->dst_FaceNormal == nullptr) {
      COL_FreeTrianglesIndexedCob(cob);
      cob->uc_Type = 0;
      return false;
    }
  }
  // Runs on across the elements without restarting, the numbering by which the sweeps look up a
  // triangle's normal.
  uint32_t face = 0;
  for (uint32_t e = 0; e < mesh->ul_NbElements; ++e) {
    const COL_tdst_ElementIndexedTriangles_& el = mesh->dst_Element[e];
    for (uint32_t t = 0; t < el.uw_NbTriangles; ++t, ++face) {
      const uint16_t* p = el.dst_Triangle[t].auw_Point;
      MATH_tdst_Vector_ u, v, n;
      // The corner order decides the front. Corners (0, 0, 0), (1, 0, 0) and (0, 1, 0) give (0, 0,
      // 1), so the front is the side from which they run counter-clockwise.
      MATH_SubVector(&u, &mesh->dst_Point[p[1]], &mesh->dst_Point[p[0]]);
      MATH_SubVector(&v, &mesh->dst_Point[p[2]], &mesh->dst_Point[p[0]]);
      MATH_CrossProduct(&n, &u, &v);
      MATH_NormalizeAnyVector(&mesh->dst_FaceNormal[face], &n);
    }
  }
  return true;
}

// Appends a new collision object to the object's map. A full map, an unsupported kind or a failed
// allocation leaves the list of collision objects as it was. The activation bits are not touched
// here.
void COL_ColMap_AddCob(OBJ_tdst_GameObject_* object, uint8_t kind, void* source,
                       const MATH_tdst_Vector_* centre, const char*) {
  COL_tdst_ColMap_* map = MapOf(object);
  if (map == nullptr || map->uc_NbCob >= COL_Cul_MaxCobPerMap) return;
  if (kind != COL_C_Zone_Sphere && kind != COL_C_Zone_Triangles) return;
  auto* cob = static_cast<COL_tdst_Cob_*>(Zeroed(sizeof(COL_tdst_Cob_)));
  if (cob == nullptr) return;
  bool made = false;
  if (kind == COL_C_Zone_Sphere) {
    cob->p_Data = Zeroed(sizeof(COL_tdst_Mathematical_));
    if (cob->p_Data != nullptr) COL_ColMap_AddSphere(cob, static_cast<const COL_tdst_Cob_*>(source), centre);
    made = cob->uc_Type == COL_C_Zone_Sphere;
  } else {
    made = COL_ColMap_AddGeometric(cob, source, object);
    // Neighbours are found by comparing point numbers, so the mesh must be complete first.
    if (made) COL_ComputeProximity(cob);
  }
  // A failed build skips the growth and gives null too, so both failures share the clean-up below.
  auto** grown =
      made ? static_cast<COL_tdst_Cob_**>(_MEM_p_Realloc(
                 map->dpst_Cob, (map->uc_NbCob + 1u) * static_cast<uint32_t>(sizeof(COL_tdst_Cob_*))))
           : nullptr;
  if (grown == nullptr) {
    COL_FreeCob(cob);
    return;
  }
  map->dpst_Cob = grown;
  map->dpst_Cob[map->uc_NbCob++] = cob;
  // Counts the map's own hold on the object.
  ++cob->uw_RefCount;
}

// ---- Neighbours and game materials
// ---------------------------------------------------------------------------

void COL_ComputeProximity(COL_tdst_Cob_* cob) {
  // Compares each triangle with all others, so the cost grows with the square of the triangle
  // count.
  if (cob == nullptr || cob->uc_Type != COL_C_Zone_Triangles || cob->p_Data == nullptr) return;
  auto* mesh = static_cast<COL_tdst_IndexedTriangles_*>(cob->p_Data);
  for (uint32_t e = 0; e < mesh->ul_NbElements; ++e) {
    COL_tdst_ElementIndexedTriangles_& el = mesh->dst_Element[e];
    for (uint32_t t = 0; t < el.uw_NbTriangles; ++t) {
      COL_tdst_IndexedTriangle_& T = el.dst_Triangle[t];
      T.aw_Neighbour[0] = T.aw_Neighbour[1] = T.aw_Neighbour[2] = -1;
      int32_t n = 0;
      bool full = false;
      for (uint32_t e2 = 0; e2 < mesh->ul_NbElements && !full; ++e2) {
        const COL_tdst_ElementIndexedTriangles_& el2 = mesh->dst_Element[e2];
        // n counts triangles across the elements and also advances when a triangle is passed over,
        // so it stays in step with the face numbering.
        for (uint32_t u = 0; u < el2.uw_NbTriangles && !full; ++u, ++n) {
          if (e2 == e && u == t) continue;
          const uint16_t* q = el2.dst_Triangle[u].auw_Point;
          bool in[3];
          for (int k = 0; k < 3; ++k)
            in[k] = T.auw_Point[k] == q[0] || T.auw_Point[k] == q[1] || T.auw_Point[k] == q[2];
          // Exactly two shared points make a neighbour; three would be the same triangle listed
          // again.
          if (in[0] + in[1] + in[2] != 2) continue;
          // The point that is not shared names the edge: point 2 missing is edge 0, point 1 edge
          // 1, point 0 edge 2. For (4, 7, 9) against (9, 7, 12), point 0 is missing, so edge 2 is
          // filled.
          const int edge = !in[2] ? 0 : (!in[1] ? 1 : 2);
          // A later triangle on the same edge replaces an earlier one, until all three edges have
          // a neighbour.
          T.aw_Neighbour[edge] = static_cast<int16_t>(n);
          full = T.aw_Neighbour[0] != -1 && T.aw_Neighbour[1] != -1 && T.aw_Neighbour[2] != -1;
        }
      }
    }
  }
}

// Finds the material record for an element of a mesh, or for a whole mathematical shape, whose id
// lies in its own data. Null when there is no table or the id is not in it.
COL_tdst_GameMatRecord_* COL_pst_GMat_Get(COL_tdst_Cob_* cob,
                                          const COL_tdst_ElementIndexedTriangles_* element) {
  if (cob == nullptr || cob->pst_GMat == nullptr) return nullptr;
  COL_tdst_GameMat_* gm = cob->pst_GMat;
  if (gm->ul_Nb == 0 || gm->dul_Id == nullptr || gm->dst_Material == nullptr) return nullptr;
  uint32_t id = 0;
  if (cob->uc_Type == COL_C_Zone_Triangles) {
    if (element == nullptr) return nullptr;
    id = element->ul_MaterialId;
  } else {
    if (cob->p_Data == nullptr) return nullptr;
    id = static_cast<const COL_tdst_Mathematical_*>(cob->p_Data)->ul_MaterialId;
  }
  // Wider than the table's indices, so that -1 cannot be mistaken for one.
  int64_t found = -1;
  if (gm->ul_Nb > COL_Cul_GMatLinearMax) {
    // The halving needs ids in ascending order. Over eight entries, an id at index 3 would be
    // reached by trying 4, 2 and then 3.
    uint32_t lo = 0, hi = gm->ul_Nb;
    for (;;) {
      const uint32_t mid = (lo + hi) / 2;
      if (gm->dul_Id[mid] == id) {
        found = mid;
        break;
      }
      // By now mid equals lo and has just been tested; going on would leave lo in place and never
      // end.
      if (lo + 1 >= hi) break;
      if (gm->dul_Id[mid] > id)
        hi = mid;
      else
        lo = mid;
    }
  } else {
    for (uint32_t i = 0; i < gm->ul_Nb && found < 0; ++i)
      if (gm->dul_Id[i] == id) found = i;
  }
  if (found < 0) return nullptr;
  COL_tdst_GameMatRecord_* record = &gm->dst_Material[found];
  // A lookup also writes: the record receives the low 16 bits of the id, 0x2345 for 0x12345.
  record->uw_Id = static_cast<uint16_t>(id & 0xFFFF);
  return record;
}

// ---- OK3 box partition
// ------------------------------------------------------------------------------------------

namespace {

constexpr float kMinMeshExtent = 2.0f;  // on some axis, for a mesh to get a partition
constexpr float kMinVerticalSplit = 2.0f;
constexpr float kMinHorizontalSplit = 1.0f;
constexpr float kLongAxisRatio = 1.5f;
// Start of the inverted bounds in COL_OK3_OptimizeBoxBV; corners must lie within plus or minus
// this value for the bounds to follow them.
constexpr float kBoundsStart = 1e6f;

float Axis(const MATH_tdst_Vector_& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }
float& Axis(MATH_tdst_Vector_& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }

// Releases a box's triangle lists and then the entry array; the box itself stays in its array.
void FreeEntries(COL_tdst_OK3_Box_* box) {
  for (uint32_t e = 0; box->dst_Element != nullptr && e < box->ul_NbElements; ++e)
    _MEM_Free(box->dst_Element[e].duw_Triangle);
  _MEM_Free(box->dst_Element);
  box->dst_Element = nullptr;
  box->ul_NbElements = 0;
}

// Picks the axes to halve: bit 0x1 for z, 0x2 for y, 0x4 for x. An axis over 1.5 times either
// other is long and is split alone: (10, 4, 3) gives 4. When no long axis qualifies, all that
// exceed their minimum are split: (4, 4, 4) gives 7, while (1, 1, 1) gives 0 and ends the
// splitting.
uint32_t SplitCode(const MATH_tdst_Vector_& e) {
  uint32_t code = 0;
  if (e.z > kLongAxisRatio * e.x || e.z > kLongAxisRatio * e.y) code |= e.z > kMinVerticalSplit ? 0x1u : 0u;
  if (e.y > kLongAxisRatio * e.x || e.y > kLongAxisRatio * e.z) code |= e.y > kMinHorizontalSplit ? 0x2u : 0u;
  if (e.x > kLongAxisRatio * e.y || e.x > kLongAxisRatio * e.z) code |= e.x > kMinHorizontalSplit ? 0x4u : 0u;
  if (code == 0)
    code = (e.z > kMinVerticalSplit ? 0x1u : 0u) | (e.y > kMinHorizontalSplit ? 0x2u : 0u) |
           (e.x > kMinHorizontalSplit ? 0x4u : 0u);
  return code;
}

// The child-number bit that picks the lower half on each axis (x, y, z) for a split code; 0: not split.
void ChildBits(uint32_t code, uint32_t bits[3]) {
  bits[0] = bits[1] = bits[2] = 0;
  // For code 6, child 0 is the upper half on x and y, child 1 the lower on y, child 2 the lower on
  // x and child 3 the lower on both.
  switch (code) {
    case 7:
      bits[2] = 0x4;
      bits[1] = 0x2;
      bits[0] = 0x1;
      break;
    case 6:
      bits[0] = 0x2;
      bits[1] = 0x1;
      break;
    case 5:
      bits[2] = 0x2;
      bits[0] = 0x1;
      break;
    case 3:
      bits[1] = 0x2;
      bits[2] = 0x1;
      break;
    case 1:
      bits[2] = 0x1;
      break;
    case 2:
      bits[1] = 0x1;
      break;
    case 4:
      bits[0] = 0x1;
      break;
    default:
      break;
  }
}

// One bit per box face the point lies beyond, the maximum side on even bits and the minimum on odd
// ones, axis by axis. CheckLine relies on this order. 0 means inside or on the surface.
uint32_t FacePlane(const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) {
  uint32_t o = 0;
  if (p.x > max.x) o |= 0x01;
  if (p.x < min.x) o |= 0x02;
  if (p.y > max.y) o |= 0x04;
  if (p.y < min.y) o |= 0x08;
  if (p.z > max.z) o |= 0x10;
  if (p.z < min.z) o |= 0x20;
  return o;
}

// One bit for each of twelve slanted planes, each resting on one box edge. With half sizes of 1,
// an offset of (1.5, 0.8, 0) has dx + dy = 2.3, above 2, and sets 0x001.
uint32_t Bevel2D(const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& c, const MATH_tdst_Vector_& h) {
  const float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
  const float xy = h.x + h.y, xz = h.x + h.z, yz = h.y + h.z;
  uint32_t o = 0;
  if (dx + dy > xy) o |= 0x001;
  if (dx - dy > xy) o |= 0x002;
  if (dy - dx > xy) o |= 0x004;
  if (-dx - dy > xy) o |= 0x008;
  if (dx + dz > xz) o |= 0x010;
  if (dx - dz > xz) o |= 0x020;
  if (dz - dx > xz) o |= 0x040;
  if (-dx - dz > xz) o |= 0x080;
  if (dy + dz > yz) o |= 0x100;
  if (dy - dz > yz) o |= 0x200;
  if (dz - dy > yz) o |= 0x400;
  if (-dy - dz > yz) o |= 0x800;
  return o;
}

// The same for eight planes resting on the box corners: with half sizes of 1, the offset (1.2,
// 1.2, 1.2) sums to 3.6, above 3, and sets 0x01.
uint32_t Bevel3D(const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& c, const MATH_tdst_Vector_& h) {
  const float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
  const float H = h.x + h.y + h.z;
  uint32_t o = 0;
  if (dx + dy + dz > H) o |= 0x01;
  if (dx + dy - dz > H) o |= 0x02;
  if (dx - dy + dz > H) o |= 0x04;
  if (dx - dy - dz > H) o |= 0x08;
  if (-dx + dy + dz > H) o |= 0x10;
  if (-dx + dy - dz > H) o |= 0x20;
  if (-dx - dy + dz > H) o |= 0x40;
  if (-dx - dy - dz > H) o |= 0x80;
  return o;
}

// The edge cut at each box face it crosses; a cut point within the other five faces touches the box.
bool CheckLine(const MATH_tdst_Vector_& p1, const MATH_tdst_Vector_& p2, uint32_t faces,
               const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) {
  // Each mask leaves out the face being cut, since rounding can put the cut point just off its own
  // plane.
  static const uint32_t kOthers[6] = {0x3E, 0x3D, 0x3B, 0x37, 0x2F, 0x1F};
  for (int f = 0; f < 6; ++f) {
    if ((faces & (1u << f)) == 0) continue;
    const int axis = f / 2;
    const float plane = (f % 2) == 0 ? Axis(max, axis) : Axis(min, axis);
    // The divisor is not zero: the caller passes only edges whose ends share no bit, so for a face
    // in the mask one end lies beyond it and the other does not. From x = 3 to x = 0 with the face
    // at 1, t is 2/3.
    const float t = (plane - Axis(p1, axis)) / (Axis(p2, axis) - Axis(p1, axis));
    const MATH_tdst_Vector_ q = {p1.x + t * (p2.x - p1.x), p1.y + t * (p2.y - p1.y),
                                 p1.z + t * (p2.z - p1.z)};
    if ((FacePlane(q, min, max) & kOthers[f]) == 0) return true;
  }
  return false;
}

// A triangle of the box being split, with its bounds for the broad phase.
struct Candidate {
  MATH_tdst_Vector_* p[3];
  MATH_tdst_Vector_ st_Lo, st_Hi;
  bool b_Bounded;  // no coordinate is NaN, so the bounds order every corner
  uint16_t uw_Triangle;
};

Candidate Bound(Candidate c, uint16_t triangle) {
  c.uw_Triangle = triangle;
  c.b_Bounded = true;
  c.st_Lo = c.st_Hi = *c.p[0];
  for (const MATH_tdst_Vector_* q : c.p)
    for (int a = 0; a < 3; ++a) {
      const float v = Axis(*q, a);
      // Only NaN differs from itself. It would slip through both comparisons below and leave
      // bounds that ignore the corner.
      if (v != v) c.b_Bounded = false;
      if (v < Axis(c.st_Lo, a)) Axis(c.st_Lo, a) = v;
      if (v > Axis(c.st_Hi, a)) Axis(c.st_Hi, a) = v;
    }
  return c;
}

// True when all three corners lie beyond one face of the box: the touch test's first rejection (the
// corners' face bits share a bit), so skipping the test changes no result.
bool Misses(const Candidate& c, const COL_tdst_OK3_Box_& box) {
  // Without sound bounds nothing is ruled out, and the full touch test decides.
  if (!c.b_Bounded) return false;
  for (int a = 0; a < 3; ++a)
    if (Axis(c.st_Lo, a) > Axis(box.st_Max, a) || Axis(c.st_Hi, a) < Axis(box.st_Min, a)) return true;
  return false;
}

}  // namespace

int32_t COL_OK3_TriangleTouchBox(const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b,
                                 const MATH_tdst_Vector_* c, const MATH_tdst_Vector_* min,
                                 const MATH_tdst_Vector_* max) {
  // The tests go from cheap to costly. Each corner gathers one word of bits: faces from bit 0,
  // edge planes from bit 8, corner planes from bit 24.
  uint32_t o[3] = {FacePlane(*a, *min, *max), FacePlane(*b, *min, *max), FacePlane(*c, *min, *max)};
  if (o[0] == 0 || o[1] == 0 || o[2] == 0) return 1;
  // A bit common to all three corners puts the whole triangle beyond that plane, so it cannot
  // reach the box.
  if ((o[0] & o[1] & o[2]) != 0) return 0;
  MATH_tdst_Vector_ centre, half;
  centre = {(min->x + max->x) * 0.5f, (min->y + max->y) * 0.5f, (min->z + max->z) * 0.5f};
  half = {(max->x - min->x) * 0.5f, (max->y - min->y) * 0.5f, (max->z - min->z) * 0.5f};
  const MATH_tdst_Vector_* p[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) o[i] |= Bevel2D(*p[i], centre, half) << 8;
  if ((o[0] & o[1] & o[2]) != 0) return 0;
  for (int i = 0; i < 3; ++i) o[i] |= Bevel3D(*p[i], centre, half) << 24;
  if ((o[0] & o[1] & o[2]) != 0) return 0;
  static const int kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& e : kEdges) {
    const uint32_t u = o[e[0]], v = o[e[1]];
    // An edge with both ends beyond one plane cannot touch. The mask 0xFF keeps the face bits, the
    // only ones CheckLine can use.
    if ((u & v) == 0 && CheckLine(*p[e[0]], *p[e[1]], (u | v) & 0xFF, *min, *max)) return 1;
  }
  // The triangle's plane, by its normal (not normalised: the point-in-triangle test only needs an axis
  // along which the triangle does not flatten, and its sign).
  MATH_tdst_Vector_ ab, ac, n;
  MATH_SubVector(&ab, b, a);
  MATH_SubVector(&ac, c, a);
  MATH_CrossProduct(&n, &ab, &ac);
  // What remains is a triangle wide enough that its edges pass the box by. Its plane is cut with
  // the lines of the box's four diagonals, and the cut point is looked for in the triangle.
  const MATH_tdst_Vector_ diagonals[4][2] = {
      {{min->x, min->y, min->z}, {max->x, max->y, max->z}},
      {{min->x, max->y, min->z}, {max->x, min->y, max->z}},
      {{max->x, max->y, min->z}, {min->x, min->y, max->z}},
      {{max->x, min->y, min->z}, {min->x, max->y, max->z}},
  };
  for (const auto& d : diagonals) {
    MATH_tdst_Vector_ dir, toA;
    MATH_SubVector(&dir, &d[1], &d[0]);
    const float denom = MATH_f_DotProduct(&n, &dir);
    // A diagonal parallel to the plane has no single cut point and would divide by zero.
    if (denom == 0.0f) continue;
    MATH_SubVector(&toA, a, &d[0]);
    const float t = MATH_f_DotProduct(&n, &toA) / denom;
    const MATH_tdst_Vector_ q = {d[0].x + t * dir.x, d[0].y + t * dir.y, d[0].z + t * dir.z};
    if (INT_PointInTriangle(&q, a, b, c, &n, nullptr) != 0) return 1;
  }
  return 0;
}

// Hands out pointers into the mesh's own points, not copies. A number out of range gives false and
// leaves the outputs unset.
bool COL_pst_OK3_GetTriangle(COL_tdst_IndexedTriangles_* mesh, uint32_t element, uint32_t triangle,
                             MATH_tdst_Vector_** a, MATH_tdst_Vector_** b, MATH_tdst_Vector_** c, int32_t) {
  if (mesh == nullptr || element >= mesh->ul_NbElements) return false;
  const COL_tdst_ElementIndexedTriangles_& el = mesh->dst_Element[element];
  if (triangle >= el.uw_NbTriangles) return false;
  const uint16_t* p = el.dst_Triangle[triangle].auw_Point;
  if (p[0] >= mesh->ul_NbPoints || p[1] >= mesh->ul_NbPoints || p[2] >= mesh->ul_NbPoints) return false;
  *a = &mesh->dst_Point[p[0]];
  *b = &mesh->dst_Point[p[1]];
  *c = &mesh->dst_Point[p[2]];
  return true;
}

uint32_t COL_OK3_GetNumberOfFacesInBox(const COL_tdst_OK3_Box_* box) {
  uint32_t n = 0;
  for (uint32_t e = 0; box != nullptr && box->dst_Element != nullptr && e < box->ul_NbElements; ++e)
    n += box->dst_Element[e].uw_NbTriangles;
  return n;
}

// Puts the children of a box in its place. 0 means that it was not split, and the list of boxes is
// then as before, though the array may have grown.
int32_t COL_OK3_SubdivideBox(COL_tdst_IndexedTriangles_* mesh, uint32_t boxIndex, const uint32_t* splitCode,
                             int32_t isCollision) {
  if (mesh == nullptr || mesh->pst_OK3 == nullptr) return 0;
  COL_tdst_OK3_* ok3 = mesh->pst_OK3;
  if (boxIndex >= ok3->ul_NbBoxes) return 0;
  COL_OK3_ForgetGroups(ok3);
  // Copied, since growing the array may move the boxes. The copy still points to the parent's
  // entries, which are released only after the children are filled.
  const COL_tdst_OK3_Box_ parent = ok3->dst_Box[boxIndex];
  MATH_tdst_Vector_ extent;
  MATH_SubVector(&extent, &parent.st_Max, &parent.st_Min);
  const uint32_t code = splitCode != nullptr ? *splitCode : SplitCode(extent);
  if (code == 0 || code > 7) return 0;
  const uint32_t n = (code == 1 || code == 2 || code == 4) ? 2 : (code == 7 ? 8 : 4);
  // One box goes, n children come and one spare is added at the end: 5 boxes split in four make 4
  // + 4 + 1 = 9.
  const uint32_t count = ok3->ul_NbBoxes + n;
  if (count % COL_Cul_OK3_Growth <= n || count > ok3->ul_Capacity) {
    // The maximum keeps the array from shrinking when the first test fires while there is still
    // room.
    const uint32_t room = std::max(count + COL_Cul_OK3_Growth, ok3->ul_Capacity);
    auto* grown = static_cast<COL_tdst_OK3_Box_*>(
        _MEM_p_Realloc(ok3->dst_Box, room * static_cast<uint32_t>(sizeof(COL_tdst_OK3_Box_))));
    if (grown == nullptr) return 0;
    ok3->dst_Box = grown;
    ok3->ul_Capacity = room;
  }
  uint32_t bits[3];
  ChildBits(code, bits);
  // The parent's triangles, each read once with its bounds; the entries of element e start at first[e].
  std::vector<Candidate> candidates;
  // One slot more than there are elements, so that first[e + 1] also ends the last range.
  std::vector<uint32_t> first(parent.ul_NbElements + 1u, 0);
  for (uint32_t e = 0; e < parent.ul_NbElements; ++e) {
    first[e] = static_cast<uint32_t>(candidates.size());
    const COL_tdst_OK3_Element_& from = parent.dst_Element[e];
    for (uint32_t t = 0; from.duw_Triangle != nullptr && t < from.uw_NbTriangles; ++t) {
      Candidate c;
      if (COL_pst_OK3_GetTriangle(mesh, from.uw_Element, from.duw_Triangle[t], &c.p[0], &c.p[1], &c.p[2],
                                  isCollision))
        candidates.push_back(Bound(c, from.duw_Triangle[t]));
    }
  }
  first[parent.ul_NbElements] = static_cast<uint32_t>(candidates.size());
  std::vector<uint16_t> collected;
  std::vector<COL_tdst_OK3_Box_> children(n);
  for (uint32_t k = 0; k < n; ++k) {
    COL_tdst_OK3_Box_& child = children[k];
    child = {parent.st_Min, parent.st_Max, 0, nullptr};
    for (int a = 0; a < 3; ++a) {
      if (bits[a] == 0) continue;
      const float halfExtent = Axis(extent, a) / 2.0f;
      // A parent from 0 to 8 gives children from 0 to 4 and from 4 to 8. They share the plane at
      // 4, so a triangle touching it is listed in both.
      if ((k & bits[a]) != 0)
        Axis(child.st_Max, a) = Axis(parent.st_Max, a) - halfExtent;
      else
        Axis(child.st_Min, a) = Axis(parent.st_Min, a) + halfExtent;
    }
    if (parent.ul_NbElements != 0) {
      child.dst_Element = static_cast<COL_tdst_OK3_Element_*>(
          Zeroed(uint64_t{parent.ul_NbElements} * sizeof(COL_tdst_OK3_Element_)));
      if (child.dst_Element == nullptr) {
        // The children finished so far own entries and must give them back; child k has none yet.
        for (uint32_t j = 0; j < k; ++j) FreeEntries(&children[j]);
        return 0;
      }
      child.ul_NbElements = parent.ul_NbElements;
    }
    for (uint32_t e = 0; e < parent.ul_NbElements; ++e) {
      const COL_tdst_OK3_Element_& from = parent.dst_Element[e];
      COL_tdst_OK3_Element_& to = child.dst_Element[e];
      to.uw_Element = from.uw_Element;
      collected.clear();
      for (uint32_t i = first[e]; i < first[e + 1]; ++i) {
        const Candidate& c = candidates[i];
        // The bounds test comes first because it settles most distant triangles without the full
        // one.
        if (!Misses(c, child) &&
            COL_OK3_TriangleTouchBox(c.p[0], c.p[1], c.p[2], &child.st_Min, &child.st_Max) != 0)
          collected.push_back(c.uw_Triangle);
      }
      if (!collected.empty()) {
        to.duw_Triangle = static_cast<uint16_t*>(Zeroed(collected.size() * sizeof(uint16_t)));
        if (to.duw_Triangle != nullptr) {
          std::memcpy(to.duw_Triangle, collected.data(), collected.size() * sizeof(uint16_t));
          to.uw_NbTriangles = static_cast<uint16_t>(collected.size());
        }
      }
    }
  }
  COL_tdst_OK3_Box_* boxes = ok3->dst_Box;
  // The parent's lists go only now that no child needs them.
  FreeEntries(&boxes[boxIndex]);
  const uint32_t after = ok3->ul_NbBoxes - boxIndex - 1;
  // The ranges can overlap, hence memmove. Splitting box 1 of 5 in four moves boxes 2 to 4 to
  // slots 5 to 7; the children take 1 to 4 and the spare box 8.
  std::memmove(&boxes[boxIndex + n], &boxes[boxIndex + 1], after * sizeof(COL_tdst_OK3_Box_));
  for (uint32_t k = 0; k < n; ++k) boxes[boxIndex + k] = children[k];
  // Every subdivision leaves one empty box at the end until the optimisation removes it.
  boxes[count - 1] = {children[0].st_Min, children[0].st_Max, 0, nullptr};
  ok3->ul_NbBoxes = count;
  return 1;
}

void COL_OK3_OptimizeBoxBV(COL_tdst_OK3_Box_* box, COL_tdst_IndexedTriangles_* mesh, int32_t isCollision) {
  if (box == nullptr || mesh == nullptr) return;
  // Starts inside out, so the first corner read sets both bounds.
  MATH_tdst_Vector_ lo = {kBoundsStart, kBoundsStart, kBoundsStart};
  MATH_tdst_Vector_ hi = {-kBoundsStart, -kBoundsStart, -kBoundsStart};
  for (uint32_t e = 0; box->dst_Element != nullptr && e < box->ul_NbElements; ++e) {
    const COL_tdst_OK3_Element_& entry = box->dst_Element[e];
    for (uint32_t t = 0; entry.duw_Triangle != nullptr && t < entry.uw_NbTriangles; ++t) {
      MATH_tdst_Vector_* corner[3];
      if (!COL_pst_OK3_GetTriangle(mesh, entry.uw_Element, entry.duw_Triangle[t], &corner[0], &corner[1],
                                   &corner[2], isCollision))
        continue;
      for (const MATH_tdst_Vector_* p : corner)
        for (int a = 0; a < 3; ++a) {
          Axis(lo, a) = std::min(Axis(lo, a), Axis(*p, a));
          Axis(hi, a) = std::max(Axis(hi, a), Axis(*p, a));
        }
    }
  }
  // Bounds only move inwards. Triangles may stick out of the box, and those parts belong to other
  // boxes: a box from 0 to 4 with triangles from 1 to 9 becomes 1 to 4.
  for (int a = 0; a < 3; ++a) {
    if (Axis(box->st_Min, a) < Axis(lo, a)) Axis(box->st_Min, a) = Axis(lo, a);
    if (Axis(box->st_Max, a) > Axis(hi, a)) Axis(box->st_Max, a) = Axis(hi, a);
  }
}

// Packs entries and boxes in place. The write positions never pass the read positions, so nothing
// is overwritten before it has been read.
void COL_OK3_Optimize(COL_tdst_OK3_* ok3, COL_tdst_IndexedTriangles_* mesh, int32_t isCollision) {
  if (ok3 == nullptr) return;
  COL_OK3_ForgetGroups(ok3);
  uint32_t kept = 0;
  for (uint32_t b = 0; b < ok3->ul_NbBoxes; ++b) {
    COL_tdst_OK3_Box_ box = ok3->dst_Box[b];
    uint32_t entries = 0;
    for (uint32_t e = 0; box.dst_Element != nullptr && e < box.ul_NbElements; ++e) {
      if (box.dst_Element[e].uw_NbTriangles == 0) {
        _MEM_Free(box.dst_Element[e].duw_Triangle);
        continue;
      }
      box.dst_Element[entries++] = box.dst_Element[e];
    }
    box.ul_NbElements = entries;
    if (entries == 0) {
      _MEM_Free(box.dst_Element);
      box.dst_Element = nullptr;
    }
    if (box.dst_Element == nullptr) continue;
    ok3->dst_Box[kept++] = box;
  }
  ok3->ul_NbBoxes = kept;
  // Done after the packing, when the boxes left all hold entries with triangles to measure.
  for (uint32_t b = 0; b < ok3->ul_NbBoxes; ++b) COL_OK3_OptimizeBoxBV(&ok3->dst_Box[b], mesh, isCollision);
}

// Builds the partition of a large mesh, or keeps the one it has unless a rebuild is asked for. The
// cob's flag is cleared first and set again only where a partition exists.
void COL_OK3_BuildMesh(COL_tdst_Cob_* cob, int32_t rebuild) {
  if (cob == nullptr || cob->uc_Type != COL_C_Zone_Triangles || cob->p_Data == nullptr) return;
  auto* mesh = static_cast<COL_tdst_IndexedTriangles_*>(cob->p_Data);
  cob->uc_Flags &= static_cast<uint8_t>(~COL_C_Cob_OK3);
  if (rebuild != 0 && mesh->pst_OK3 != nullptr) {
    COL_FreeOK3(mesh->pst_OK3);
    mesh->pst_OK3 = nullptr;
  }
  if (mesh->pst_OK3 != nullptr) {
    cob->uc_Flags |= COL_C_Cob_OK3;
    return;
  }
  // Smaller meshes get no boxes; their triangles are tested element by element.
  if (mesh->ul_NbFaces < COL_Cul_OK3_MaxFaces || mesh->ul_NbPoints == 0 || mesh->dst_Point == nullptr) return;
  MATH_tdst_Vector_ lo = mesh->dst_Point[0], hi = mesh->dst_Point[0];
  for (uint32_t i = 1; i < mesh->ul_NbPoints; ++i)
    for (int a = 0; a < 3; ++a) {
      Axis(lo, a) = std::min(Axis(lo, a), Axis(mesh->dst_Point[i], a));
      Axis(hi, a) = std::max(Axis(hi, a), Axis(mesh->dst_Point[i], a));
    }
  // One long axis is enough: extents of (1, 1, 3) go on, (1.5, 1.5, 1.9) stop here.
  if (hi.x - lo.x < kMinMeshExtent && hi.y - lo.y < kMinMeshExtent && hi.z - lo.z < kMinMeshExtent) return;

  auto* ok3 = static_cast<COL_tdst_OK3_*>(Zeroed(sizeof(COL_tdst_OK3_)));
  auto* boxes = static_cast<COL_tdst_OK3_Box_*>(Zeroed(COL_Cul_OK3_Growth * sizeof(COL_tdst_OK3_Box_)));
  if (ok3 == nullptr || boxes == nullptr) {
    _MEM_Free(ok3);
    _MEM_Free(boxes);
    return;
  }
  ok3->dst_Box = boxes;
  ok3->ul_Capacity = COL_Cul_OK3_Growth;
  ok3->ul_NbBoxes = 1;
  // Attached before the splitting, because COL_OK3_SubdivideBox finds the partition through the
  // mesh.
  mesh->pst_OK3 = ok3;
  COL_tdst_OK3_Box_& first = boxes[0];
  first.st_Min = lo;
  first.st_Max = hi;
  if (mesh->ul_NbElements != 0) {
    first.dst_Element = static_cast<COL_tdst_OK3_Element_*>(
        Zeroed(uint64_t{mesh->ul_NbElements} * sizeof(COL_tdst_OK3_Element_)));
    if (first.dst_Element == nullptr) {
      COL_FreeOK3(ok3);
      mesh->pst_OK3 = nullptr;
      return;
    }
    // Set after the array exists, so the count never speaks of entries that are not there.
    first.ul_NbElements = mesh->ul_NbElements;
  }
  for (uint32_t e = 0; e < mesh->ul_NbElements; ++e) {
    COL_tdst_OK3_Element_& entry = first.dst_Element[e];
    entry.uw_Element = static_cast<uint16_t>(e);
    const uint16_t count = mesh->dst_Element[e].uw_NbTriangles;
    if (count == 0) continue;
    entry.duw_Triangle = static_cast<uint16_t*>(Zeroed(uint64_t{count} * sizeof(uint16_t)));
    if (entry.duw_Triangle == nullptr) continue;
    entry.uw_NbTriangles = count;
    for (uint32_t t = 0; t < count; ++t) entry.duw_Triangle[t] = static_cast<uint16_t>(t);
  }
  COL_OK3_SubdivideBox(mesh, 0, nullptr, 1);
  // Host: the splitting stops at a number of boxes no real mesh reaches (eight per triangle). Triangles
  // that all overlap one another over a wide mesh would otherwise split every child again and again, and
  // damaged data could hold the loader for ever; the console had no bound.
  const uint64_t most = 8ull * mesh->ul_NbFaces + 64;
  // After a split i stays, as the first child now sits in that slot and is checked next. A split
  // adds at most 8 boxes, hence the margin: 1000 faces allow 8064. A crowded box too small to
  // split is passed over.
  for (uint32_t i = 0; i < ok3->ul_NbBoxes;) {
    if (COL_OK3_GetNumberOfFacesInBox(&ok3->dst_Box[i]) > COL_Cul_OK3_MaxFaces &&
        ok3->ul_NbBoxes + 8 <= most && COL_OK3_SubdivideBox(mesh, i, nullptr, 1) != 0)
      continue;
    ++i;
  }
  cob->uc_Flags |= COL_C_Cob_OK3;
  // Comes last because the splitting leaves empty entries and spare boxes behind.
  COL_OK3_Optimize(ok3, mesh, 1);
}

// Works on the map's first collision object alone; the others are left without boxes.
void COL_OK3_Build(OBJ_tdst_GameObject_* object, int32_t isObject, int32_t rebuild) {
  if (isObject == 0 || object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_ColMap) == 0) return;
  COL_tdst_ColMap_* map = MapOf(object);
  if (map == nullptr || map->dpst_Cob == nullptr || map->uc_NbCob == 0 || map->dpst_Cob[0] == nullptr) return;
  COL_OK3_BuildMesh(map->dpst_Cob[0], rebuild);
}

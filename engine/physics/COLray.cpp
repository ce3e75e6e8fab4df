/*
 * Casts rays at game objects and reports the nearest object hit, a list of objects hit, or whether
 * the line is free. COL_RayBV stops at bounding volumes, while COL_ColMap_RayCast uses them as a
 * cheap first test and then goes on to the object's collision mesh or shapes. That second stage
 * runs in Cast, which carries the ray, the filters and the best distance so far from one candidate
 * to the next, so each nearer hit shortens the ray for the tests that follow. Details of a hit go
 * into the world's st_RayCast, which the next cast overwrites.
 */
#include "engine/physics/COLray.h"
#include "platform/host/hook_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/DYN.h"
#include "engine/physics/INTSnP.h"

namespace {

constexpr uint32_t kCtlColliding = 0x40000u;
constexpr uint32_t kCtlCrossable = 0x1000000u;
constexpr uint8_t kFileCameraSlave = 0x08;
constexpr uint8_t kCobIgnoresCamera = 0x02;
constexpr uint32_t kMatSkip1000 = 0x1000u, kMatNeverRay = 0x2000u, kMatSkip200000 = 0x200000u;

// Slots are optional one by one, so callers test the slot they need before calling through it.
host::HookTable<COL_tdst_RayHooks_> g_hooksTable("ray casts");
// The table in force, or one whose slots are all empty.
const COL_tdst_RayHooks_& Hooks() { return g_hooksTable.InForce(); }

enum class Volume { kBox, kSphere, kCylinder };
// The kind of volume is held in the bits of st_GMax.z: all ones marks a sphere, one less a
// cylinder, and other values are a box's real upper z. Both marks are NaN patterns as floats, so a
// float comparison would never match them; the bits are copied out and compared as an integer.
Volume KindOf(const OBJ_tdst_BoundingVolume_* bv) {
  uint32_t w;
  std::memcpy(&w, &bv->st_GMax.z, sizeof w);
  return w == 0xFFFFFFFFu ? Volume::kSphere : w == 0xFFFFFFFEu ? Volume::kCylinder : Volume::kBox;
}

MATH_tdst_Vector_ Add(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
MATH_tdst_Vector_ Sub(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
MATH_tdst_Vector_ Scale(const MATH_tdst_Vector_& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A zero vector comes back unchanged, which avoids dividing by zero; callers cannot count on unit
// length in that case.
MATH_tdst_Vector_ Normalised(const MATH_tdst_Vector_& v) {
  const float n = std::sqrt(Dot(v, v));
  return n > 0.0f ? Scale(v, 1.0f / n) : v;
}

// Yields null when the identity flag is unset or a link before the map is missing. The map pointer
// itself may also be null, so callers test the result either way.
COL_tdst_ColMap_* MapOf(const OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_ColMap) == 0 || o->pst_Extended == nullptr ||
      o->pst_Extended->pst_Col == nullptr)
    return nullptr;
  return o->pst_Extended->pst_Col->pst_ColMap;
}

// A caster without a collision instance gets mask 0, which shares no bit with a material, so the
// mask test in MaterialSkips then skips nothing.
uint16_t CasterMask(const OBJ_tdst_GameObject_* caster) {
  if ((caster->ul_IdentityFlags & OBJ_IdFlag_ColInstance1) == 0 || caster->pst_Extended == nullptr ||
      caster->pst_Extended->pst_Col == nullptr || caster->pst_Extended->pst_Col->pst_Instance == nullptr)
    return 0;
  return caster->pst_Extended->pst_Col->pst_Instance->uw_MaterialMask;
}

// The volume's horizontal size and height for the size filters.
void VolumeSize(const OBJ_tdst_BoundingVolume_* bv, float* width, float* height) {
  // A box gives its full extents, the larger of x and y being the width, while spheres and
  // cylinders give their stored values directly. A box from (0,0,0) to (3,1,2) has width 3 and
  // height 2; a sphere with st_GMax.x of 2 has 2 for both.
  switch (KindOf(bv)) {
    case Volume::kBox:
      *width = std::fmax(bv->st_GMax.x - bv->st_GMin.x, bv->st_GMax.y - bv->st_GMin.y);
      *height = bv->st_GMax.z - bv->st_GMin.z;
      break;
    case Volume::kSphere:
      *width = *height = bv->st_GMax.x;
      break;
    case Volume::kCylinder:
      *width = bv->st_GMax.x;
      *height = bv->st_GMax.y;
      break;
  }
}

// The state of one collision-map cast.
struct Cast {
  // May be null; the cast then still returns its result but stores no hit details. The fields from
  // here to count are filled by position in COL_ColMap_RayCast, so their order must match that
  // initializer.
  WOR_tdst_World_* world;
  const MATH_tdst_Vector_* origin;
  const MATH_tdst_Vector_* direction;
  // Starts as the caller's maximum distance and becomes the distance of each accepted hit. In list
  // mode it stays at the maximum, so that farther objects are still found.
  float best;
  // When set, the caller asks about a free line: the first triangle met clears it and ends the
  // cast.
  int32_t* free;
  uint16_t casterMask;
  int32_t useCasterMask, skip1000, skip200000, bothSides;
  OBJ_tdst_GameObject_** list;
  uint32_t maxCount;
  uint32_t* count;
  OBJ_tdst_GameObject_* result = nullptr;
  // The local segment's extent for the current best distance (NaN: not computed yet).
  float segmentFor = NAN;
  MATH_tdst_Vector_ segLo{}, segHi{};
  // Host: the part of the local ray, in distances, that lies in the mesh's bounds (widened a little):
  // a triangle's hit is in those bounds, so the segment's rejections may stop at them.
  float clipFrom = 0.0f, clipTo = INFINITY;

  // The ends of the segment to best that the rejections compare with.
  void SegmentEnds(const MATH_tdst_Vector_& lo, const MATH_tdst_Vector_& ld, MATH_tdst_Vector_* from,
                   MATH_tdst_Vector_* to) const {
    *from = clipFrom > 0.0f ? Add(lo, Scale(ld, clipFrom)) : lo;
    *to = Add(lo, Scale(ld, std::fmin(best, clipTo)));
  }

  // Both pointers are needed; with one missing the cast falls back to looking for the nearest hit.
  bool ListMode() const { return list != nullptr && count != nullptr; }

  // Stores an accepted hit. The caller has already compared distances, so nothing here checks that
  // the new hit is nearer. In list mode the world's details describe the hit recorded last, which
  // need not be the nearest.
  void Record(OBJ_tdst_GameObject_* candidate, float distance, const MATH_tdst_Vector_& point,
              const MATH_tdst_Vector_& normal, int32_t element, int32_t triangle, int32_t face,
              COL_tdst_GameMatRecord_* material) {
    if (world != nullptr) {
      WOR_tdst_RayCast_& r = world->st_RayCast;
      r.st_HitPoint = point;
      r.st_HitNormal = normal;
      r.l_Element = element;
      r.l_Triangle = triangle;
      r.l_Face = face;
      r.pst_Material = material;
      r.pst_HitObject = candidate;
    }
    if (ListMode()) {
      // Comparing with the last entry is enough to list an object once for its many triangles,
      // because the hits of one candidate are recorded in a row. With list {A}, a second hit on A
      // leaves the count at 1. Once maxCount is reached further objects are dropped.
      if ((*count == 0 || list[*count - 1] != candidate) && *count < maxCount) list[(*count)++] = candidate;
    } else {
      best = distance;
    }
    result = candidate;
  }

  // True means the material lets the ray pass. The caster's mask is compared with the low 16 flag
  // bits, so mask 0x0004 skips a material with flags 0x2004 when useCasterMask is set. Whole
  // shapes stop at that test; mesh elements also honour the two optional skip flags and
  // kMatNeverRay, which applies whatever the caller asked for.
  bool MaterialSkips(const COL_tdst_GameMatRecord_* m, bool wholeShape) const {
    if (m == nullptr) return false;
    if (useCasterMask != 0 && (m->ul_Flags & 0xFFFFu & casterMask) != 0) return true;
    if (wholeShape) return false;
    return (skip1000 != 0 && (m->ul_Flags & kMatSkip1000) != 0) ||
           (skip200000 != 0 && (m->ul_Flags & kMatSkip200000) != 0) || (m->ul_Flags & kMatNeverRay) != 0;
  }

  // Caches the box around the segment, keyed by best. A NaN key equals nothing, so resetting
  // segmentFor to NaN forces a new box; that is needed whenever lo, ld or the clip range changes,
  // because the key does not cover them.
  void SegmentBox(const MATH_tdst_Vector_& lo, const MATH_tdst_Vector_& ld) {
    if (segmentFor == best) return;
    MATH_tdst_Vector_ start, end;
    SegmentEnds(lo, ld, &start, &end);
    segLo = {std::fmin(start.x, end.x), std::fmin(start.y, end.y), std::fmin(start.z, end.z)};
    segHi = {std::fmax(start.x, end.x), std::fmax(start.y, end.y), std::fmax(start.z, end.z)};
    segmentFor = best;
  }
  // Whether a run of triangles whose bounds are given lies wholly beyond a side of the segment's box:
  // each of its triangles would then be rejected.
  bool RunRejected(const COL_tdst_OK3_Group_& run, const MATH_tdst_Vector_& lo, const MATH_tdst_Vector_& ld) {
    SegmentBox(lo, ld);
    return run.st_Max.x < segLo.x || run.st_Min.x > segHi.x || run.st_Max.y < segLo.y || run.st_Min.y > segHi.y ||
           run.st_Max.z < segLo.z || run.st_Min.z > segHi.z;
  }

  // One triangle of the mesh in the local frame; false when the cast must end (a blocked free line).
  bool Triangle(OBJ_tdst_GameObject_* candidate, COL_tdst_IndexedTriangles_* mesh, uint32_t element,
                uint32_t triangle, uint32_t face, const MATH_tdst_Vector_& lo, const MATH_tdst_Vector_& ld,
                const MATH_tdst_Matrix_& frame, const MATH_tdst_Matrix_* matrix,
                COL_tdst_GameMatRecord_* material) {
    const COL_tdst_IndexedTriangle_& t = mesh->dst_Element[element].dst_Triangle[triangle];
    // Triangles with a point index out of range are ignored; true means the cast goes on, not that
    // something was hit.
    if (t.auw_Point[0] >= mesh->ul_NbPoints || t.auw_Point[1] >= mesh->ul_NbPoints ||
        t.auw_Point[2] >= mesh->ul_NbPoints)
      return true;
    // Face normals are optional. Without one the triangle can be hit from either side and the
    // recorded normal stays zero.
    const MATH_tdst_Vector_* n =
        mesh->dst_FaceNormal != nullptr && face < mesh->ul_NbFaces ? &mesh->dst_FaceNormal[face] : nullptr;
    // A normal pointing along the ray means the triangle is seen from behind. A product of exactly
    // 0 is let through to the full test.
    if (bothSides == 0 && n != nullptr && Dot(*n, ld) > 0.0f) return true;
    const MATH_tdst_Vector_* a = &mesh->dst_Point[t.auw_Point[0]];
    const MATH_tdst_Vector_* b = &mesh->dst_Point[t.auw_Point[1]];
    const MATH_tdst_Vector_* c = &mesh->dst_Point[t.auw_Point[2]];
    // COL_Reject_RayTriangle against the segment to best, with the segment's extent kept across triangles.
    SegmentBox(lo, ld);
    if ((a->x < segLo.x && b->x < segLo.x && c->x < segLo.x) ||
        (a->x > segHi.x && b->x > segHi.x && c->x > segHi.x) ||
        (a->y < segLo.y && b->y < segLo.y && c->y < segLo.y) ||
        (a->y > segHi.y && b->y > segHi.y && c->y > segHi.y) ||
        (a->z < segLo.z && b->z < segLo.z && c->z < segLo.z) ||
        (a->z > segHi.z && b->z > segHi.z && c->z > segHi.z))
      return true;
    float distance = 0.0f;
    MATH_tdst_Vector_ local;
    // The comparison is strict, so at equal distances the earlier triangle stays, and its negated
    // form also turns away a NaN distance.
    if (INT_FullRayTriangle(&lo, &ld, a, b, c, &distance, &local, 0) == 0 || !(distance < best)) return true;
    // One triangle in the way answers the question, so nothing is recorded and false travels up
    // through Mesh to end the whole cast with a null result.
    if (free != nullptr) {
      *free = 0;
      result = nullptr;
      return false;
    }
    MATH_tdst_Vector_ point, normal{0, 0, 0};
    // The hit point goes back through the same frame that brought the ray into local space. The
    // normal uses the object's full matrix and is brought to unit length again, since that matrix
    // may carry scale.
    MATH_TransformVertex(&point, &frame, &local);
    if (n != nullptr) {
      MATH_TransformVector(&normal, matrix, n);
      normal = Normalised(normal);
    }
    Record(candidate, distance, point, normal, static_cast<int32_t>(element), static_cast<int32_t>(triangle),
           static_cast<int32_t>(face), material);
    return true;
  }

  // Limits the rejections' segment to the distances at which the local ray is in the bounds; false when
  // it never is (no triangle can then be met).
  bool Clip(const COL_tdst_OK3_Group_& bounds, const MATH_tdst_Vector_& lo, const MATH_tdst_Vector_& ld) {
    // The ray is cut by the pair of planes on each axis, and the overlap of the three ranges is
    // kept. With bounds 0 to 10 on x, origin -5 and direction 1, the margin is 0.016, so the range
    // is 4.984 to 15.016. Starting from at 0 drops bounds lying wholly behind the origin.
    const float o[3] = {lo.x, lo.y, lo.z}, d[3] = {ld.x, ld.y, ld.z};
    const float lower[3] = {bounds.st_Min.x, bounds.st_Min.y, bounds.st_Min.z};
    const float upper[3] = {bounds.st_Max.x, bounds.st_Max.y, bounds.st_Max.z};
    float from = 0.0f, to = INFINITY;
    for (int i = 0; i < 3; ++i) {
      // Widened by a thousandth of its size and more, so that rounding keeps every hit inside.
      const float margin = 1e-3f * (1.0f + (upper[i] - lower[i]) + std::fabs(o[i]));
      const float a = lower[i] - margin, b = upper[i] + margin;
      // A ray parallel to these planes has no crossing distances, and dividing by 0 would give
      // infinities or NaN. It is either outside for its whole length or not limited by this axis.
      if (d[i] == 0.0f) {
        if (o[i] < a || o[i] > b) return false;
        continue;
      }
      // The sign of d decides which plane is crossed first, so the smaller of the two is the entry
      // and the larger the exit.
      const float ta = (a - o[i]) / d[i], tb = (b - o[i]) / d[i];
      from = std::fmax(from, std::fmin(ta, tb));
      to = std::fmin(to, std::fmax(ta, tb));
    }
    if (!(from <= to) || !std::isfinite(from)) return false;
    clipFrom = from;
    clipTo = to;
    return true;
  }

  // The first collision object of the map as a mesh; false when the cast must end.
  bool Mesh(OBJ_tdst_GameObject_* candidate, COL_tdst_Cob_* cob) {
    auto* mesh = static_cast<COL_tdst_IndexedTriangles_*>(cob->p_Data);
    // An incomplete mesh counts as not met, and the cast goes on with the next candidate.
    if (mesh == nullptr || mesh->dst_Point == nullptr || mesh->dst_Element == nullptr) return true;
    const MATH_tdst_Matrix_* matrix = candidate->pst_GlobalMatrix;
    // Scale is removed from a copy, so the object's own matrix stays as it is. Without scale,
    // lengths along the local ray equal world lengths, which is what allows distances from
    // different objects to be compared through best.
    MATH_tdst_Matrix_ frame = *matrix;
    if (MATH_b_TestScaleType(&frame)) MATH_ClearScale(&frame);
    MATH_tdst_Vector_ lo, ld;
    // With no linear part, taking off the translation is enough and the inversion is saved. The
    // direction is used here as given but normalised in the other branch, so distances agree
    // between the two only for a unit direction.
    if ((frame.lType & MATH_Ci_LinearMask) == 0) {
      lo = Sub(*origin, frame.T);
      ld = *direction;
    } else {
      MATH_tdst_Matrix_ inverse;
      MATH_InvertMatrix(&inverse, &frame);
      MATH_TransformVertex(&lo, &inverse, origin);
      MATH_TransformVector(&ld, &inverse, direction);
      ld = Normalised(ld);
    }
    // The cached box and the clip range belong to the previous mesh's local frame and must be
    // dropped before this ray is used.
    segmentFor = NAN;
    clipFrom = 0.0f;
    clipTo = INFINITY;
    const bool materials = (cob->uc_Flags & COL_C_Cob_GameMat) != 0 && cob->pst_GMat != nullptr;
    // Looks up the element's material and returns whether its triangles should be tested. Without
    // materials the pointer is null, and null is not skipped.
    auto elementMaterial = [&](uint32_t e, COL_tdst_GameMatRecord_** m) {
      *m = materials ? COL_pst_GMat_Get(cob, &mesh->dst_Element[e]) : nullptr;
      return !MaterialSkips(*m, false);
    };
    // Face numbers run through all elements in order. With elements of 12 and 8 triangles,
    // triangle 3 of the second element is face 15.
    auto firstFace = [&](uint32_t e) {
      uint32_t f = 0;
      for (uint32_t k = 0; k < e; ++k) f += mesh->dst_Element[k].uw_NbTriangles;
      return f;
    };
    COL_tdst_OK3_* ok3 = mesh->pst_OK3;
    // The box tree is used only when it has boxes and the mesh has no dst_SavedPoint; otherwise
    // the plain walk over all elements below takes over.
    if (ok3 != nullptr && mesh->dst_SavedPoint == nullptr && ok3->dst_Box != nullptr) {
      // The segment to best, as COL_Reject_RayAABBox reads it: on each axis the end it compares with the
      // box's maximum (near) and with its minimum (far), by the direction's sign. Kept while best holds.
      float nearFor = NAN;
      float nearEnd[3] = {}, farEnd[3] = {};
      auto rejects = [&](const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) {
        if (nearFor != best) {
          MATH_tdst_Vector_ start, end;
          SegmentEnds(lo, ld, &start, &end);
          const float o[3] = {start.x, start.y, start.z}, d[3] = {ld.x, ld.y, ld.z};
          const float e[3] = {end.x, end.y, end.z};
          for (int i = 0; i < 3; ++i) {
            // Example: going from 0 to 10 on x, near is 0 and far is 10, so a box starting at 12
            // is rejected because far is below its minimum. For a direction of 0 both ends are
            // equal and the choice does not matter.
            nearEnd[i] = d[i] > 0.0f ? o[i] : e[i];
            farEnd[i] = d[i] > 0.0f ? e[i] : o[i];
          }
          nearFor = best;
        }
        return nearEnd[0] > max.x || farEnd[0] < min.x || nearEnd[1] > max.y || farEnd[1] < min.y ||
               nearEnd[2] > max.z || farEnd[2] < min.z;
      };
      // Host: runs of boxes whose bounds the segment cannot meet are passed over whole; the boxes are
      // still walked in their order, each with COL_RayAABBox's rejection and then its exact test.
      constexpr uint32_t g = COL_Cul_OK3_GroupSize;
      // dst_Group holds three levels one after another: the groups of boxes, the groups of those
      // groups, and one entry for the bounds of everything. With 13 groups and a g of 8, outer is
      // 2, so the upper level sits at 13 and 14 and the overall bounds at 15. Without groups the
      // two outer loops run once and the inner one walks every box.
      const bool runs = COL_OK3_MakeGroups(ok3, mesh);
      const uint32_t nbBoxes = ok3->ul_NbBoxes, first = runs ? ok3->ul_NbGroups : 0;
      const uint32_t outer = runs ? (first + g - 1) / g : 1;
      // This has to come before the first call of rejects: its cached ends are renewed only when
      // best changes, so a clip range set later would not reach them.
      if (runs && !Clip(ok3->dst_Group[first + outer], lo, ld)) return true;
      for (uint32_t s2 = 0; s2 < outer; ++s2) {
        if (runs && rejects(ok3->dst_Group[first + s2].st_Min, ok3->dst_Group[first + s2].st_Max)) continue;
        const uint32_t runEnd = runs ? std::min(first, (s2 + 1) * g) : 1;
        for (uint32_t r = runs ? s2 * g : 0; r < runEnd; ++r) {
          if (runs && rejects(ok3->dst_Group[r].st_Min, ok3->dst_Group[r].st_Max)) continue;
          const uint32_t boxEnd = runs ? std::min(nbBoxes, (r + 1) * g) : nbBoxes;
          for (uint32_t bi = runs ? r * g : 0; bi < boxEnd; ++bi) {
            const COL_tdst_OK3_Box_& box = ok3->dst_Box[bi];
            if (rejects(box.st_Min, box.st_Max)) continue;
            const INT_tdst_Box_ bounds{box.st_Min, box.st_Max};
            // rejects compares only extents and lets through boxes that the ray passes diagonally,
            // so this exact test follows before the triangles are tried.
            if (INT_FullRayAABBox(&lo, &ld, &bounds, nullptr, best, nullptr) == 0) continue;
            for (uint32_t ei = 0; ei < box.ul_NbElements && box.dst_Element != nullptr; ++ei) {
              const COL_tdst_OK3_Element_& entry = box.dst_Element[ei];
              if (entry.uw_Element >= mesh->ul_NbElements || entry.duw_Triangle == nullptr) continue;
              COL_tdst_GameMatRecord_* m = nullptr;
              if (!elementMaterial(entry.uw_Element, &m)) continue;
              const COL_tdst_ElementIndexedTriangles_& element = mesh->dst_Element[entry.uw_Element];
              const uint32_t face0 = firstFace(entry.uw_Element);
              // Host: runs of the entry's triangles beyond the segment's box are passed over whole.
              const COL_tdst_OK3_Group_* triangleRuns =
                  ok3->dst_TriangleRun != nullptr
                      ? &ok3->dst_TriangleRun[ok3->dul_EntryFirstRun[ok3->dul_BoxFirstEntry[bi] + ei]]
                      : nullptr;
              for (uint32_t k = 0; k < entry.uw_NbTriangles; ++k) {
                // A run is checked once, at its first triangle. When it is rejected, k moves to
                // its last triangle and the loop's own increment reaches the next run: with a g of
                // 8, k goes from 8 to 15 and then to 16.
                if (triangleRuns != nullptr && k % g == 0 && RunRejected(triangleRuns[k / g], lo, ld)) {
                  k += g - 1;
                  continue;
                }
                const uint32_t t = entry.duw_Triangle[k];
                if (t >= element.uw_NbTriangles) continue;
                if (!Triangle(candidate, mesh, entry.uw_Element, t, face0 + t, lo, ld, frame, matrix, m))
                  return false;
              }
            }
          }
        }
      }
      return true;
    }
    uint32_t face = 0;
    for (uint32_t e = 0; e < mesh->ul_NbElements; ++e) {
      const COL_tdst_ElementIndexedTriangles_& element = mesh->dst_Element[e];
      COL_tdst_GameMatRecord_* m = nullptr;
      if (element.dst_Triangle != nullptr && elementMaterial(e, &m))
        for (uint32_t t = 0; t < element.uw_NbTriangles; ++t)
          if (!Triangle(candidate, mesh, e, t, face + t, lo, ld, frame, matrix, m)) return false;
      // Skipped elements still advance the count, otherwise the faces after them would be paired
      // with the wrong normals.
      face += element.uw_NbTriangles;
    }
    return true;
  }

  // The map's active shapes.
  void Shapes(OBJ_tdst_GameObject_* candidate, COL_tdst_ColMap_* map) {
    const MATH_tdst_Matrix_* matrix = candidate->pst_GlobalMatrix;
    // Each object's activation is one bit of uc_Activation, and at most the first eight are
    // considered. With activation 5, objects 0 and 2 are tested.
    for (uint32_t j = 0; j < map->uc_NbCob && j < 8; ++j) {
      if ((map->uc_Activation & (1u << j)) == 0) continue;
      COL_tdst_Cob_* cob = map->dpst_Cob[j];
      if (cob == nullptr || cob->p_Data == nullptr) continue;
      void* shape = static_cast<COL_tdst_Mathematical_*>(cob->p_Data)->p_Shape;
      if (shape == nullptr) continue;
      COL_tdst_GameMatRecord_* m = (cob->uc_Flags & COL_C_Cob_GameMat) != 0 && cob->pst_GMat != nullptr
                                       ? COL_pst_GMat_Get(cob, nullptr)
                                       : nullptr;
      if (MaterialSkips(m, true)) continue;
      float distance = 0.0f;
      MATH_tdst_Vector_ point{0, 0, 0}, normal{0, 0, 1};
      // The sphere is tested in world space by moving its centre there; boxes and cylinders are
      // tested in the object's own space instead, where their axes are straight.
      if (cob->uc_Type == COL_C_Zone_Sphere) {
        const auto* s = static_cast<const INT_tdst_Sphere_*>(shape);
        INT_tdst_Sphere_ world;
        MATH_TransformVertex(&world.st_Center, matrix, &s->st_Center);
        world.f_Radius = s->f_Radius;
        // An origin inside the sphere gives no hit point: the origin stands for it.
        point = *origin;
        if (INT_FullRaySphere(origin, direction, &world, &point, best, &distance) == 0) continue;
      } else if (cob->uc_Type == COL_C_Zone_Box || cob->uc_Type == COL_C_Zone_Cylinder) {
        MATH_tdst_Matrix_ inverse;
        MATH_InvertMatrix(&inverse, matrix);
        MATH_tdst_Vector_ lo, ld, local;
        MATH_TransformVertex(&lo, &inverse, origin);
        MATH_TransformVector(&ld, &inverse, direction);
        ld = Normalised(ld);
        MATH_tdst_Vector_ n{0, 0, 0};
        if (cob->uc_Type == COL_C_Zone_Box) {
          const auto* b = static_cast<const COL_tdst_Box_*>(shape);
          const INT_tdst_Box_ box{b->st_Min, b->st_Max};
          const int32_t face = INT_FullRayAABBox(&lo, &ld, &box, &local, best, &distance);
          if (face == 0) continue;
          // The face number gives the axis of the side that was hit, and the normal on it points
          // against the ray. For face 1 with ld.x of 0.6 the local normal is (-1, 0, 0).
          float* c = face == 1 ? &n.x : face == 2 ? &n.y : &n.z;
          const float component = face == 1 ? ld.x : face == 2 ? ld.y : ld.z;
          *c = component > 0.0f ? -1.0f : 1.0f;
          MATH_TransformVector(&normal, matrix, &n);
          normal = Normalised(normal);
        } else {
          const auto* cy = static_cast<const COL_tdst_Cylinder_*>(shape);
          const MATH_tdst_Vector_ axis{0, 0, 1};
          if (INT_b_FullRayCylinderCenter(&lo, &ld, &cy->st_Center, &axis, cy->f_Radius, cy->f_Height, best,
                                          &distance, &local, nullptr) == 0)
            continue;
          normal = Scale(*direction, -1.0f);
        }
        MATH_TransformVertex(&point, matrix, &local);
      } else {
        continue;
      }
      // List mode takes every shape that was met. Otherwise the hit must be strictly nearer than
      // best, so a tie keeps the earlier one; a distance of -1 is also let through.
      if (!ListMode() && !(distance < best) && distance != -1.0f) continue;
      // Element, triangle and face are -1 because a shape has none, which lets readers of the hit
      // details tell it from a mesh hit.
      Record(candidate, distance, point, normal, -1, -1, -1, m);
    }
  }
};

}  // namespace

void COL_SetRayHooks(const COL_tdst_RayHooks_* hooks) {
  g_hooksTable.Install(hooks);
}
const COL_tdst_RayHooks_* COL_pst_GetRayHooks() { return g_hooksTable.Get(); }

// Takes the end point e of the segment, not a length. True proves a miss; false only means that
// the extents overlap on all axes. A segment from (0,0,0) to (10,10,0) is not rejected by a box
// from (8,0,-1) to (9,1,1), though it passes beside it.
bool COL_Reject_RayAABBox(const MATH_tdst_Vector_* d, const MATH_tdst_Vector_* o, const MATH_tdst_Vector_* e,
                          const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max) {
  const float dd[3] = {d->x, d->y, d->z}, oo[3] = {o->x, o->y, o->z}, ee[3] = {e->x, e->y, e->z};
  const float lo[3] = {min->x, min->y, min->z}, hi[3] = {max->x, max->y, max->z};
  for (int i = 0; i < 3; ++i) {
    if (dd[i] > 0.0f) {
      if (oo[i] > hi[i] || ee[i] < lo[i]) return true;
    } else if (oo[i] < lo[i] || ee[i] > hi[i]) {
      return true;
    }
  }
  return false;
}

// Uses the box around the three corners, so false does not yet mean a hit and the exact triangle
// test must follow.
bool COL_Reject_RayTriangle(const MATH_tdst_Vector_* d, const MATH_tdst_Vector_* o,
                            const MATH_tdst_Vector_* e, const MATH_tdst_Vector_* p0,
                            const MATH_tdst_Vector_* p1, const MATH_tdst_Vector_* p2) {
  const MATH_tdst_Vector_ min{std::fmin(p0->x, std::fmin(p1->x, p2->x)),
                              std::fmin(p0->y, std::fmin(p1->y, p2->y)),
                              std::fmin(p0->z, std::fmin(p1->z, p2->z))};
  const MATH_tdst_Vector_ max{std::fmax(p0->x, std::fmax(p1->x, p2->x)),
                              std::fmax(p0->y, std::fmax(p1->y, p2->y)),
                              std::fmax(p0->z, std::fmax(p1->z, p2->z))};
  return COL_Reject_RayAABBox(d, o, e, &min, &max);
}

// For a sphere volume, st_GMin is the centre in the object's space and st_GMax.x the radius. The
// object must have a volume and a matrix; neither is checked here.
int32_t COL_RaySphereBV(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                        OBJ_tdst_GameObject_* object, float* distance, float maxDistance) {
  const OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  INT_tdst_Sphere_ s;
  MATH_TransformVertex(&s.st_Center, object->pst_GlobalMatrix, &bv->st_GMin);
  s.f_Radius = bv->st_GMax.x;
  const float r = s.f_Radius;
  // The corner of the sphere's surrounding box that lies farthest along the ray. If even that is
  // behind the origin, so is the sphere: with origin 0, direction +x, centre (-5,0,0) and radius
  // 2, the corner is (-3,2,2) and the product is -3.
  const MATH_tdst_Vector_ corner{s.st_Center.x + (direction->x < 0.0f ? -r : r),
                                 s.st_Center.y + (direction->y < 0.0f ? -r : r),
                                 s.st_Center.z + (direction->z < 0.0f ? -r : r)};
  if (Dot(Sub(corner, *origin), *direction) < 0.0f) return 0;
  float scratch = 0.0f;
  return INT_FullRaySphere(origin, direction, &s, nullptr, maxDistance,
                           distance != nullptr ? distance : &scratch);
}

int32_t COL_RayAABBox(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                      const INT_tdst_Box_* box, float* distance, float maxDistance) {
  // The cheap rejection needs the segment's end, so it is placed at maxDistance along the
  // direction; the exact test then works with the distance itself.
  const MATH_tdst_Vector_ end = Add(*origin, Scale(*direction, maxDistance));
  if (COL_Reject_RayAABBox(direction, origin, &end, &box->st_Min, &box->st_Max)) return 0;
  return INT_FullRayAABBox(origin, direction, box, nullptr, maxDistance, distance);
}

int32_t COL_RayAABBox(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                      OBJ_tdst_GameObject_* object, float* distance, float maxDistance) {
  const OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  // Only the matrix's translation is applied, so the bounds keep to the world axes whatever the
  // object's rotation.
  const MATH_tdst_Vector_ t = object->pst_GlobalMatrix->T;
  const INT_tdst_Box_ box{Add(bv->st_GMin, t), Add(bv->st_GMax, t)};
  return COL_RayAABBox(origin, direction, &box, distance, maxDistance);
}

int32_t COL_RayCylinderBV(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                          OBJ_tdst_GameObject_* object, float maxDistance) {
  const OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  MATH_tdst_Vector_ c;
  MATH_TransformVertex(&c, object->pst_GlobalMatrix, &bv->st_GMin);
  const float dx = origin->x - c.x, dy = origin->y - c.y, r = bv->st_GMax.x;
  // An origin within the radius in x and y counts as a hit at once, without looking at height or
  // distance. With radius 2 and an offset of (1,1), 2 is less than 4 and the result is 1. No
  // distance is handed back, so this serves as a yes or no test.
  if (dx * dx + dy * dy < r * r) return 1;
  const MATH_tdst_Vector_ axis{0, 0, 1};
  return INT_b_FullRayCylinderCenter(origin, direction, &c, &axis, r, bv->st_GMax.y, maxDistance, nullptr,
                                     nullptr, nullptr);
}

// Only the map's first collision object decides. An object with no collision data, map or first
// object counts as sensitive, so later tests are left to deal with it.
bool OBJ_b_TestCameraRaySensitivity(const OBJ_tdst_GameObject_* object) {
  if (object->pst_Extended == nullptr || object->pst_Extended->pst_Col == nullptr) return true;
  const COL_tdst_ColMap_* map = object->pst_Extended->pst_Col->pst_ColMap;
  if (map == nullptr || map->uc_NbCob == 0 || map->dpst_Cob == nullptr || map->dpst_Cob[0] == nullptr)
    return true;
  return (map->dpst_Cob[0]->uc_Flags & kCobIgnoresCamera) == 0;
}

// Returns the object whose bounding volume is met nearest, or null. Collision maps are not
// consulted, and the distance found is not handed to the caller.
OBJ_tdst_GameObject_* COL_RayBV(TAB_tdst_PFtable_* table, const MATH_tdst_Vector_* origin,
                                const MATH_tdst_Vector_* direction, float maxDistance, uint32_t with,
                                uint32_t without, uint32_t kind, int32_t skipCrossable,
                                COL_tdpfnb_RayFilter filter) {
  if (table == nullptr || table->base == nullptr || origin == nullptr || direction == nullptr) return nullptr;
  float best = maxDistance;
  OBJ_tdst_GameObject_* result = nullptr;
  for (TAB_tdst_PFelem_* e = table->base; e < table->next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(e->p);
    if ((o->ul_StatusAndControlFlags & kCtlColliding) == 0 || o->pst_BV == nullptr ||
        o->pst_GlobalMatrix == nullptr)
      continue;
    if (skipCrossable != 0 && (o->ul_StatusAndControlFlags & kCtlCrossable) != 0) continue;
    if (filter != nullptr && !filter(o, with, without, static_cast<int32_t>(kind))) continue;
    // Set to -1 beforehand so that a hit for which no distance was written can be told apart and
    // passed over below.
    float distance = -1.0f;
    int32_t hit;
    const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
    switch (KindOf(bv)) {
      case Volume::kSphere:
        hit = COL_RaySphereBV(origin, direction, o, &distance, best);
        break;
      case Volume::kCylinder: {
        // A cylinder is tested by the box around it, not by its stored values taken as box corners.
        MATH_tdst_Vector_ c;
        MATH_TransformVertex(&c, o->pst_GlobalMatrix, &bv->st_GMin);
        const float r = bv->st_GMax.x, h = bv->st_GMax.y;
        // st_GMax.y reaches both up and down from the centre here. With centre z 10 and a value of
        // 3, the box spans z from 7 to 13.
        const INT_tdst_Box_ box{{c.x - r, c.y - r, c.z - h}, {c.x + r, c.y + r, c.z + h}};
        hit = COL_RayAABBox(origin, direction, &box, &distance, best);
        break;
      }
      default:
        hit = COL_RayAABBox(origin, direction, o, &distance, best);
        break;
    }
    if (hit == 0 || distance == -1.0f) continue;
    // The first hit is taken without comparison, as its test was already limited to maxDistance.
    // Later ones must be strictly nearer: hits at 40, 25 and 25 leave the second object as the
    // result.
    if (result != nullptr && !(distance < best)) continue;
    best = distance;
    result = o;
  }
  return result;
}

OBJ_tdst_GameObject_* COL_ColMap_RayCast(WOR_tdst_World_* world, OBJ_tdst_GameObject_* caster,
                                         const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction,
                                         float maxDistance, uint32_t with, uint32_t without, uint32_t kind,
                                         int32_t* free, int32_t crossedMode, int32_t useCasterMask,
                                         int32_t skipFlag1000, int32_t skipFlag200000, int32_t skipMainActor,
                                         OBJ_tdst_GameObject_* ignored, float minWidth, float minHeight,
                                         OBJ_tdst_GameObject_* listOwner, int32_t bothSides,
                                         OBJ_tdst_GameObject_** list, uint32_t maxCount, uint32_t* count,
                                         TAB_tdst_PFtable_* table) {
  // The outputs are set before any early return, so they are defined even when the arguments are
  // refused. The other hit fields are not cleared and may still describe an earlier cast, so read
  // them only after a hit.
  if (world != nullptr) world->st_RayCast.ul_NbCrossed = 0;
  if (free != nullptr) *free = 1;
  if (count != nullptr) *count = 0;
  if (caster == nullptr || origin == nullptr || direction == nullptr) return nullptr;
  Cast cast{world,         origin,       direction,      maxDistance, free, CasterMask(caster),
            useCasterMask, skipFlag1000, skipFlag200000, bothSides,   list, maxCount,
            count};
  // Camera-slave casters pass through objects whose first collision object carries the
  // ignore-camera flag.
  const bool cameraSlave = (caster->uc_LoadedB & kFileCameraSlave) != 0;
  OBJ_tdst_GameObject_* mainActor =
      skipMainActor != 0 && Hooks().pfnp_MainActor != nullptr ? Hooks().pfnp_MainActor() : nullptr;

  // The candidates: the given table, else the owner's detection list, else the world's active objects
  // that have a collision map.
  OBJ_tdst_GameObject_** listed = nullptr;
  uint32_t listedCount = 0;
  TAB_tdst_PFtable_* candidates = table;
  if (candidates == nullptr && listOwner != nullptr) {
    // The manager's check comes before the list is read, so the pointer and count are taken from
    // the list as it stands after that call. An owner without a list ends the cast rather than
    // falling back to the world's objects.
    if (SnP::Manager::sm_pInstance != nullptr)
      SnP::Manager::sm_pInstance->EnsureDetectionListIsValid(listOwner);
    if (listOwner->pst_Extended != nullptr && listOwner->pst_Extended->pst_Col != nullptr &&
        listOwner->pst_Extended->pst_Col->pst_DetectionList != nullptr) {
      listed = listOwner->pst_Extended->pst_Col->pst_DetectionList->dpst_Objects;
      listedCount = listOwner->pst_Extended->pst_Col->pst_DetectionList->ul_NbObjects;
    }
    if (listed == nullptr) return nullptr;
  } else if (candidates == nullptr) {
    if (world == nullptr) return nullptr;
    candidates = &world->st_ActivObjects;
  }
  const uint32_t total =
      listed != nullptr
          ? listedCount
          : (candidates->base != nullptr ? static_cast<uint32_t>(candidates->next - candidates->base) : 0);

  for (uint32_t k = 0; k < total; ++k) {
    OBJ_tdst_GameObject_* o;
    if (listed != nullptr) {
      o = listed[k];
      if (o == nullptr || MapOf(o) == nullptr) continue;
    } else {
      void* p = candidates->base[k].p;
      if (TAB_b_IsAHole(p)) continue;
      o = static_cast<OBJ_tdst_GameObject_*>(p);
    }
    // A full list ends the walk. With a maxCount of 0 this happens at the first candidate reached,
    // before anything is written.
    if (cast.ListMode() && *count >= maxCount) break;
    // Both bits must be set, so an object that is active but not colliding, or the reverse, is
    // left out.
    if ((o->ul_StatusAndControlFlags & (kCtlColliding | OBJ_StFlag_Active)) !=
        (kCtlColliding | OBJ_StFlag_Active))
      continue;
    if (o->pst_BV == nullptr || o->pst_GlobalMatrix == nullptr) continue;
    if (Hooks().pfnb_TestFlag != nullptr &&
        !Hooks().pfnb_TestFlag(o, with, without, static_cast<int32_t>(kind)))
      continue;
    if (o == caster || o == ignored || (mainActor != nullptr && o == mainActor)) continue;
    if (cameraSlave && !OBJ_b_TestCameraRaySensitivity(o)) continue;
    float width = 0.0f, height = 0.0f;
    VolumeSize(o->pst_BV, &width, &height);
    // A limit of 0 or less switches its filter off. The comparison is strict: with minWidth 2, a
    // box 2 wide is left out and one 3 wide is kept.
    if (minWidth > 0.0f && !(width > minWidth)) continue;
    if (minHeight > 0.0f && !(height > minHeight)) continue;
    int32_t meets;
    // The volume test spares most of the costly work that follows. It uses cast.best, so once a
    // hit at 20 is known, volumes that begin farther away drop out here.
    switch (KindOf(o->pst_BV)) {
      case Volume::kSphere:
        meets = COL_RaySphereBV(origin, direction, o, nullptr, cast.best);
        break;
      case Volume::kCylinder:
        meets = COL_RayCylinderBV(origin, direction, o, cast.best);
        break;
      default:
        meets = COL_RayAABBox(origin, direction, o, nullptr, cast.best);
        break;
    }
    if (meets == 0) continue;
    // Crossable objects do not stop the ray in this mode. They are noted in the order the
    // candidates are walked, not by distance, and on the strength of their bounding volume alone.
    if (crossedMode != 0 && (o->ul_StatusAndControlFlags & kCtlCrossable) != 0) {
      if (world != nullptr) {
        WOR_tdst_RayCast_& r = world->st_RayCast;
        // When the array is full, the last slot is overwritten, so it holds the latest object
        // crossed and the count stays at its limit.
        if (r.ul_NbCrossed < WOR_Cul_MaxCrossed)
          r.apst_Crossed[r.ul_NbCrossed++] = o;
        else
          r.apst_Crossed[WOR_Cul_MaxCrossed - 1] = o;
      }
      continue;
    }
    COL_tdst_ColMap_* map = MapOf(o);
    if (map == nullptr || map->uc_NbCob == 0 || map->dpst_Cob == nullptr || map->dpst_Cob[0] == nullptr)
      continue;
    // The first collision object's type decides for the whole map: a mesh is tested alone, under
    // activation bit 0, while otherwise all active shapes get their turn.
    if (map->dpst_Cob[0]->uc_Type == COL_C_Zone_Triangles) {
      if ((map->uc_Activation & 1u) != 0 && !cast.Mesh(o, map->dpst_Cob[0])) return nullptr;
    } else {
      cast.Shapes(o, map);
    }
  }
  // In list mode this is the object recorded last; otherwise it is the nearest one, or null when
  // nothing was met.
  return cast.result;
}

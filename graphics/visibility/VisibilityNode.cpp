/*
 * Keeps a node's table of object pointers sorted by address and supplies the box tests and hide
 * operations that need no fade rule. Insertion and removal shift entries so that the used part
 * stays contiguous, and the loops over the objects rely on that. The occlusion tests read whatever
 * culling volume is loaded at the time, so an occluder has to be applied before they run. The
 * table holds plain pointers: the node frees the array but not the objects in it.
 */
#include "graphics/visibility/VisibilityNode.h"

#include <cmath>
#include <cstring>

#include "engine/base/MATHvector.h"
#include "graphics/visibility/OBJculling.h"
#include "graphics/visibility/VISobject.h"

namespace VisibilityManagement {

namespace {

constexpr float kFloatMax = 3.402822e38f;

// Both ends are widened by the tolerance: for the range 0 to 10, -0.004 passes and 10.01 fails.
bool InRange(float v, float lo, float hi) { return lo - VIZ_BOX_EPSILON <= v && v <= hi + VIZ_BOX_EPSILON; }

}  // namespace

int IsPointInAABB(const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) {
  return InRange(p.x, min.x, max.x) && InRange(p.y, min.y, max.y) && InRange(p.z, min.z, max.z);
}
int IsPointInAABBNoZ(const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) {
  return InRange(p.x, min.x, max.x) && InRange(p.y, min.y, max.y);
}
int IsAABBInAABB(const MATH_tdst_Vector_& aMin, const MATH_tdst_Vector_& aMax, const MATH_tdst_Vector_& bMin,
                 const MATH_tdst_Vector_& bMax) {
  // Testing the two extreme corners is enough for axis-aligned boxes, provided aMin is not above
  // aMax on any axis.
  return IsPointInAABB(aMin, bMin, bMax) && IsPointInAABB(aMax, bMin, bMax);
}
int IsAABBInAABBNoZ(const MATH_tdst_Vector_& aMin, const MATH_tdst_Vector_& aMax,
                    const MATH_tdst_Vector_& bMin, const MATH_tdst_Vector_& bMax) {
  return IsPointInAABBNoZ(aMin, bMin, bMax) && IsPointInAABBNoZ(aMax, bMin, bMax);
}

float AABBIntersectionVolume(const MATH_tdst_Vector_& aMin, const MATH_tdst_Vector_& aMax,
                             const MATH_tdst_Vector_& bMin, const MATH_tdst_Vector_& bMax) {
  // Boxes that merely touch get past this test and still give 0, since one extent is then 0. For x
  // ranges 0..2 and 1..4 the shared extent is 2 - 1 = 1.
  if (aMax.x < bMin.x || aMin.x > bMax.x || aMax.y < bMin.y || aMin.y > bMax.y || aMax.z < bMin.z ||
      aMin.z > bMax.z)
    return 0.0f;
  const float dx = std::fmin(aMax.x, bMax.x) - std::fmax(aMin.x, bMin.x);
  const float dy = std::fmin(aMax.y, bMax.y) - std::fmax(aMin.y, bMin.y);
  const float dz = std::fmin(aMax.z, bMax.z) - std::fmax(aMin.z, bMin.z);
  return std::fabs(dx * dy * dz);
}

int ExtractBV(OBJ_tdst_GameObject_* o, MATH_tdst_Vector_* min, MATH_tdst_Vector_* max) {
  const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
  if (bv == nullptr || o->pst_GlobalMatrix == nullptr) {
    *min = {-1.0f, -1.0f, -1.0f};
    *max = {1.0f, 1.0f, 1.0f};
    return 0;
  }
  const MATH_tdst_Vector_& t = VIS_Position(o);
  // For any kind but a box, st_GMin is the centre offset and st_GMax.x the radius. Offset (0,0,1),
  // position (5,0,0) and radius 2 give (3,-2,-1)..(7,2,3). In both cases only the position is
  // added, so rotation does not affect the result.
  if (VIS_BVGetKind(bv) != VIS_BV_Box) {
    const float r = bv->st_GMax.x;
    MATH_tdst_Vector_ c;
    MATH_AddVector(&c, &bv->st_GMin, &t);
    *min = {c.x - r, c.y - r, c.z - r};
    *max = {c.x + r, c.y + r, c.z + r};
    return 1;
  }
  MATH_AddVector(min, &bv->st_GMin, &t);
  MATH_AddVector(max, &bv->st_GMax, &t);
  return 1;
}

// Without a given box the node spans the float range, so ordinary points count as inside until
// SetBox is called.
Node::Node() : m_stMin{-kFloatMax, -kFloatMax, -kFloatMax}, m_stMax{kFloatMax, kFloatMax, kFloatMax} {}
Node::Node(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) : m_stMin(min), m_stMax(max) {}
Node::~Node() { delete[] m_ppObjects; }

int Node::AddObject(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_&, const MATH_tdst_Vector_&) {
  // Grows by the granularity of the derived class, which must be at least 1 for the new entry to
  // fit. With 16, the capacity goes 0, 16, 32.
  if (m_ulObjectCount + 1 > m_ulCapacity) {
    const uint32_t capacity = m_ulCapacity + GetObjectTableGranularity();
    auto** table = new OBJ_tdst_GameObject_*[capacity]();
    if (m_ulObjectCount != 0) std::memcpy(table, m_ppObjects, m_ulObjectCount * sizeof(*table));
    delete[] m_ppObjects;
    m_ppObjects = table;
    m_ulCapacity = capacity;
  }
  const uintptr_t key = reinterpret_cast<uintptr_t>(object);
  // The <= puts a duplicate directly behind its equal, and RemoveObject then takes out just one of
  // them per call.
  uint32_t at = 0;
  while (at < m_ulObjectCount && reinterpret_cast<uintptr_t>(m_ppObjects[at]) <= key) ++at;
  // Moves from the back so that no entry is overwritten before it has been copied.
  for (uint32_t i = m_ulObjectCount; i > at; --i) m_ppObjects[i] = m_ppObjects[i - 1];
  m_ppObjects[at] = object;
  ++m_ulObjectCount;
  return 1;
}

// The index must be below the count, since an empty table would make the unsigned count wrap.
void Node::RemoveAt(uint32_t index) {
  for (uint32_t i = index + 1; i < m_ulObjectCount; ++i) m_ppObjects[i - 1] = m_ppObjects[i];
  --m_ulObjectCount;
  m_ppObjects[m_ulObjectCount] = nullptr;
}

int Node::RemoveObject(OBJ_tdst_GameObject_* object) {
  const uint32_t i = FindObject(object);
  if (i == INVALID_INDEX) return 0;
  RemoveAt(i);
  return 1;
}

int Node::EnumerateObjects(ObjectCallback callback, void* user) {
  // A callback that removes its own object makes the loop skip the next one, because the later
  // entries move down.
  for (uint32_t i = 0; i < m_ulObjectCount; ++i)
    if (callback(m_ppObjects[i], user) == 0) return 0;
  return 1;
}

void Node::RemoveAllObjects(int clearMarks) {
  // The marks have to be cleared before the table is zeroed, while the pointers are still there.
  // The capacity is kept for reuse.
  if (clearMarks)
    for (uint32_t i = 0; i < m_ulObjectCount; ++i)
      m_ppObjects[i]->uw_Status2 &= static_cast<uint16_t>(~(OBJ_Status2_InSector | VIS_Status2_InQuadtree));
  if (m_ppObjects != nullptr) std::memset(m_ppObjects, 0, m_ulCapacity * sizeof(*m_ppObjects));
  m_ulObjectCount = 0;
}

uint32_t Node::FindObject(OBJ_tdst_GameObject_* object) const {
  for (uint32_t i = 0; i < m_ulObjectCount; ++i)
    if (m_ppObjects[i] == object) return i;
  return INVALID_INDEX;
}

void Node::OcclusionCullAllObjects(float threshold) {
  for (uint32_t i = 0; i < m_ulObjectCount; ++i) OcclusionCullObject(m_ppObjects[i], threshold);
}

void Node::HideAllObjects() {
  for (uint32_t i = 0; i < m_ulObjectCount; ++i) {
    OBJ_tdst_GameObject_* o = m_ppObjects[i];
    if (!VIS_HasCtl(o, OBJ_CtlFlag_Process)) continue;
    VIS_Hide(o);
    VIS_Factor(o) = 0.0f;
    VIS_Opacity(o) = -1.0f;
    o->uc_InView = 0;
  }
}

void Node::OcclusionCullObject(OBJ_tdst_GameObject_* o, float threshold) {
  if (VIS_HasCtl(o, VIS_CtlFlag_AlwaysVisible | OBJ_CtlFlag_Invisible | OBJ_StFlag_Hidden)) return;
  if (VIS_HasId(o, OBJ_IdFlag_Light) || !VIS_HasId(o, OBJ_IdFlag_Visual | OBJ_IdFlag_Anim)) return;
  if ((o->uc_Visibility & VIS_Prio_NotOccludable) != 0) return;
  if (VIS_HasNoBV(o) || VIS_BVGetKind(o->pst_BV) != VIS_BV_Box) return;
  // An object with a factor above the threshold stays as it is, without the box test.
  if (VIS_Factor(o) > threshold) return;
  MATH_tdst_Vector_ min, max;
  MATH_AddVector(&min, &o->pst_BV->st_GMin, &VIS_Position(o));
  MATH_AddVector(&max, &o->pst_BV->st_GMax, &VIS_Position(o));
  // An answer of 0 hides the object and leaves the same state as a frustum rejection in
  // CullObject.
  if (OBJ_OcclusionCullingAABBox(&min, &max) == 0) {
    VIS_Factor(o) = 0.0f;
    VIS_Hide(o);
    VIS_Opacity(o) = -1.0f;
    o->uc_InView = 0;
  }
}

int Node::OcclusionCullAABox(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max, int* inside,
                             int* outside) {
  // Inside and outside both end up 0 when the box straddles the near or a side plane, so the
  // caller must look at its contents separately.
  char flags = 0;
  const int culled = OBJ_CullingAABBox(&min, &max, &flags);
  if (culled) {
    *inside = 0;
    *outside = 1;
  } else {
    *outside = 0;
    *inside = (flags & (OBJ_Cc_ClipNear | OBJ_Cc_ClipSide)) == 0 ? 1 : 0;
  }
  return culled;
}

}  // namespace VisibilityManagement

/*
 * Tests boxes, spheres and objects against the side planes in the shared culling record, and boxes
 * also against a near plane. For each plane one corner is picked by the signs of the normal, and
 * its distance decides for the whole volume. The object test moves the bounding volume into the
 * world and hands it to the sphere or box test. Results depend on whatever volume and front plane
 * were loaded last.
 */
#include "graphics/visibility/OBJculling.h"

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "graphics/visibility/VIShooks.h"
#include "graphics/visibility/VISobject.h"

CullingVars g_stCullingVars;
int32_t g_bTestFrontPlane = 0;
MATH_tdst_Vector_ g_stGlobalFrontPlaneSight;
MATH_tdst_Vector_ g_stGlobalFrontPlanePos;

namespace {

// dot(corner - origin, n) for the corner chosen per axis: max where take_max says so, else min.
inline float PlaneDistance(const MATH_tdst_Vector_& n, const MATH_tdst_Vector_& origin,
                           const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  // With (max, min) this is the greatest distance of the eight corners, with (min, max) the least.
  // For n = (0.6, -0.8, 0), the origin at zero and a box from (1, 1, 1) to (2, 3, 2), they are 0.4
  // and -1.8, so the box straddles the plane.
  const float x = n.x >= 0.0f ? a.x : b.x;
  const float y = n.y >= 0.0f ? a.y : b.y;
  const float z = n.z >= 0.0f ? a.z : b.z;
  return (x - origin.x) * n.x + (y - origin.y) * n.y + (z - origin.z) * n.z;
}

// The side planes in the order the tests walk them: record entries 3, 4, 1, 2.
constexpr int kSideOrder[4] = {2, 3, 0, 1};

}  // namespace

// The front plane and its switch are separate globals and are not part of this copy.
void OBJ_BackupCullingVars(CullingVars& out) { out = g_stCullingVars; }
void OBJ_RestoreCullingVars(const CullingVars& in) { g_stCullingVars = in; }

void OBJ_EnableFrontPlaneTest(const MATH_tdst_Vector_* sight, const MATH_tdst_Vector_* position) {
  g_stGlobalFrontPlaneSight = *sight;
  g_stGlobalFrontPlanePos = *position;
  g_bTestFrontPlane = 1;
}

// The plane's vectors keep their values, and the occlusion test reads them whatever the switch
// says.
void OBJ_DisableFrontPlaneTest() { g_bTestFrontPlane = 0; }

void OBJ_ApplyDecisionPlane(MATH_tdst_Vector_* out, const MATH_tdst_Vector_& normal,
                            const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b) {
  out->x = normal.x >= 0.0f ? a->x : b->x;
  out->y = normal.y >= 0.0f ? a->y : b->y;
  out->z = normal.z >= 0.0f ? a->z : b->z;
}

int OBJ_CullingAABBox(const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max, char* flags) {
  if (flags != nullptr) *flags = 0;
  const CullingVars& v = g_stCullingVars;
  const float threshold = v.f_PlaneOffset;
  const MATH_tdst_Vector_& nearNormal = g_bTestFrontPlane ? g_stGlobalFrontPlaneSight : v.st_Sight;
  const MATH_tdst_Vector_& nearPoint = g_bTestFrontPlane ? g_stGlobalFrontPlanePos : v.st_Position;
  // A box is rejected only when it lies wholly behind a single plane, so 0 can also be returned
  // for a box outside near an edge where two planes meet. The flags have meaning only with 0, as a
  // later plane may reject after a bit is set.
  if (PlaneDistance(nearNormal, nearPoint, *max, *min) < threshold) return 1;
  if (flags != nullptr && PlaneDistance(nearNormal, nearPoint, *min, *max) < threshold)
    *flags |= OBJ_Cc_ClipNear;
  for (int i : kSideOrder) {
    const MATH_tdst_Vector_& n = v.ast_PlaneNormal[i];
    if (PlaneDistance(n, v.st_Position, *max, *min) < threshold) return 1;
    if (flags != nullptr && (*flags & OBJ_Cc_ClipSide) == 0 &&
        PlaneDistance(n, v.st_Position, *min, *max) < threshold)
      *flags |= OBJ_Cc_ClipSide;
  }
  return 0;
}

int OBJ_OcclusionCullingAABBox(const MATH_tdst_Vector_* min, const MATH_tdst_Vector_* max) {
  const CullingVars& v = g_stCullingVars;
  const float threshold = v.f_PlaneOffset;
  // The nearest corner is used here, so one plane that cuts the box is enough to keep it visible.
  if (PlaneDistance(g_stGlobalFrontPlaneSight, g_stGlobalFrontPlanePos, *min, *max) < threshold) return 1;
  for (int i : kSideOrder)
    if (PlaneDistance(v.ast_PlaneNormal[i], v.st_Position, *min, *max) < threshold) return 1;
  return 0;
}

int OBJ_CullingSphere(const MATH_tdst_Vector_* centre, float radius) {
  const CullingVars& v = g_stCullingVars;
  for (int i : kSideOrder) {
    const MATH_tdst_Vector_& n = v.ast_PlaneNormal[i];
    // The point is a corner of the cube around the sphere, so the test is looser than the radius.
    // For a normal (0.6, 0.8, 0) and radius 10 the margin is 6 + 8 = 14: a centre 12 outside the
    // plane is still kept.
    const MATH_tdst_Vector_ p = {centre->x + (n.x >= 0.0f ? radius : -radius),
                                 centre->y + (n.y >= 0.0f ? radius : -radius),
                                 centre->z + (n.z >= 0.0f ? radius : -radius)};
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, &p, &v.st_Position);
    if (MATH_f_DotProduct(&d, &n) < 0.0f) return 1;
  }
  return 0;
}

int OBJ_CullingObject(OBJ_tdst_GameObject_* object, const CAM_tdst_Camera_*) {
  if (VIS_HasNoBV(object)) return 0;
  OBJ_tdst_BoundingVolume_* bv = object->pst_BV;
  const MATH_tdst_Matrix_* m = object->pst_GlobalMatrix;
  // For a sphere, st_GMin holds the centre and st_GMax.x the radius, used as stored. This path
  // leaves the object's clip flags untouched.
  if (VIS_BVGetKind(bv) != VIS_BV_Box) {
    MATH_tdst_Vector_ c;
    MATH_TransformVertexNoScale(&c, m, &bv->st_GMin);
    return OBJ_CullingSphere(&c, bv->st_GMax.x);
  }
  MATH_tdst_Vector_ min, max;
  // Only the translation is applied, so the stored box must already be aligned to the world axes.
  MATH_AddVector(&min, &bv->st_GMin, &m->T);
  MATH_AddVector(&max, &bv->st_GMax, &m->T);
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  char* flags = nullptr;
  if (h.pfn_GetClipFlags != nullptr) {
    flags = reinterpret_cast<char*>(h.pfn_GetClipFlags(object));
    if (flags != nullptr) *flags = 0;
  }
  return OBJ_CullingAABBox(&min, &max, flags) != 0 ? 1 : 0;
}

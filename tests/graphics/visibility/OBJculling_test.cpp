/*
 * Checks the culling of boxes, spheres and game objects against a view frustum, an optional front
 * plane and an offset. The frustum, the offset and the front plane switch are global state that
 * outlives a test, so the tests that cull bare volumes load a frustum and choose the switch before
 * they ask for a result. The object tests rely on their fixture for the view, and the camera test
 * fills the same state from a real camera.
 */
#include "graphics/visibility/OBJculling.h"

#include "engine/base/MATH.h"
#include "graphics/display/CAM.h"
#include "visibility_fixture.h"

namespace {

using vis_test::LoadFrustum;
using vis_test::World;

// For a culled box only the return value is compared, so the flags of such a row say nothing about
// what the function writes.
struct BoxCase {
  const char* what;
  MATH_tdst_Vector_ min, max;
  int culled;
  char flags;
};

TEST(ObjectCulling, BoxAgainstFrustumGivesCullAndClipFlags) {
  LoadFrustum({0.0f, 0.0f, 0.0f});
  OBJ_DisableFrontPlaneTest();
  const BoxCase cases[] = {
      {"wholly inside", {-1, 9, -1}, {1, 11, 1}, 0, 0},
      {"straddles the near plane", {-1, -1, -0.5f}, {1, 1, 0.5f}, 0, OBJ_Cc_ClipNear | OBJ_Cc_ClipSide},
      {"wholly behind", {-1, -5, -1}, {1, -2, 1}, 1, 0},
      {"beyond the right side", {20, 9, -1}, {22, 11, 1}, 1, 0},
      {"across the right side", {8, 9, -1}, {12, 11, 1}, 0, OBJ_Cc_ClipSide},
  };
  for (const BoxCase& c : cases) {
    // The odd starting value proves that the flags are written even when the answer is 0: a
    // function that left them alone would fail the "wholly inside" row.
    char flags = 0x55;
    EXPECT_EQ(OBJ_CullingAABBox(&c.min, &c.max, &flags), c.culled) << c.what;
    if (!c.culled) {
      EXPECT_EQ(flags, c.flags) << c.what;
    }
    EXPECT_EQ(OBJ_CullingAABBox(&c.min, &c.max, nullptr), c.culled) << c.what;
  }
}

TEST(ObjectCulling, OrthographicOffsetLetsBoxesPassButNotSpheres) {
  LoadFrustum({0.0f, 0.0f, 0.0f}, -10.0f);
  OBJ_DisableFrontPlaneTest();
  // 5 units beyond the right side plane (and 3 units behind the apex for the near test).
  const MATH_tdst_Vector_ min = {16.0f, 9.0f, -1.0f}, max = {18.0f, 11.0f, 1.0f};
  EXPECT_EQ(OBJ_CullingAABBox(&min, &max, nullptr), 0);
  const MATH_tdst_Vector_ centre = {17.0f, 10.0f, 0.0f};
  // The sphere sits where the box was, about 5 units outside with a radius of 1. The offset of -10
  // would let it pass if spheres used it.
  EXPECT_EQ(OBJ_CullingSphere(&centre, 1.0f), 1);
  const MATH_tdst_Vector_ inside = {0.0f, 10.0f, 0.0f};
  EXPECT_EQ(OBJ_CullingSphere(&inside, 1.0f), 0);
}

TEST(ObjectCulling, FrontPlaneReplacesNearTestWithTheSameThreshold) {
  LoadFrustum({0.0f, 0.0f, 0.0f}, 0.0f);
  const MATH_tdst_Vector_ sight = {0.0f, 1.0f, 0.0f}, at = {0.0f, 20.0f, 0.0f};
  OBJ_EnableFrontPlaneTest(&sight, &at);
  const MATH_tdst_Vector_ min = {-1, 9, -1}, max = {1, 11, 1};
  EXPECT_EQ(OBJ_CullingAABBox(&min, &max, nullptr), 1);  // in front of the camera, behind the front plane
  g_stCullingVars.f_PlaneOffset = -15.0f;
  // The box reaches y = 11 at most, 9 short of the plane at y = 20. At offset 0 that culls it; at
  // -15 it passes, because -9 is above the threshold.
  EXPECT_EQ(OBJ_CullingAABBox(&min, &max, nullptr), 0);
  OBJ_DisableFrontPlaneTest();
  g_stCullingVars.f_PlaneOffset = 0.0f;
  EXPECT_EQ(OBJ_CullingAABBox(&min, &max, nullptr), 0);
}

TEST(ObjectCulling, OcclusionTestHidesOnlyBoxesWhollyInside) {
  LoadFrustum({0.0f, 0.0f, 0.0f});
  const MATH_tdst_Vector_ sight = {0.0f, 1.0f, 0.0f}, at = {0.0f, 10.0f, 0.0f};
  OBJ_EnableFrontPlaneTest(&sight, &at);
  const MATH_tdst_Vector_ farMin = {-1, 20, -1}, farMax = {1, 22, 1};
  const MATH_tdst_Vector_ crossMin = {-1, 9, -1}, crossMax = {1, 11, 1};
  // The result runs the other way from OBJ_CullingAABBox: 0 means hidden, here for y from 20 to 22
  // beyond the plane at 10, and 1 means some part is still in front.
  EXPECT_EQ(OBJ_OcclusionCullingAABBox(&farMin, &farMax), 0);
  EXPECT_EQ(OBJ_OcclusionCullingAABBox(&crossMin, &crossMax), 1);
  OBJ_DisableFrontPlaneTest();
  // The front plane is tested whatever the switch says.
  EXPECT_EQ(OBJ_OcclusionCullingAABBox(&crossMin, &crossMax), 1);
}

TEST(ObjectCulling, DecisionPlanePicksCornersBySign) {
  const MATH_tdst_Vector_ n = {1.0f, -1.0f, 0.0f}, min = {0, 0, 0}, max = {1, 2, 3};
  MATH_tdst_Vector_ far;
  // The maximum is passed before the minimum. A positive or zero component of the normal picks the
  // maximum, a negative one the minimum, which gives (1, 0, 3).
  OBJ_ApplyDecisionPlane(&far, n, &max, &min);
  EXPECT_EQ(far.x, 1.0f);
  EXPECT_EQ(far.y, 0.0f);
  EXPECT_EQ(far.z, 3.0f);
}

using ObjectCullingOfObjects = World;

TEST_F(ObjectCullingOfObjects, ObjectVolumesAreTestedByKind) {
  OBJ_tdst_GameObject_* none = Box({0, -50, 0}, {1, 1, 1});
  none->pst_BV = nullptr;
  EXPECT_EQ(OBJ_CullingObject(none, nullptr), 0);
  // This box would be behind the camera, but with zero extents it counts as having no volume to
  // test and is kept, like the object without a volume above.
  OBJ_tdst_GameObject_* empty = Box({0, -50, 0}, {0, 0, 0});
  EXPECT_EQ(OBJ_CullingObject(empty, nullptr), 0);

  OBJ_tdst_GameObject_* behind = Box({0, -50, 0}, {1, 1, 1});
  EXPECT_EQ(OBJ_CullingObject(behind, nullptr), 1);
  OBJ_tdst_GameObject_* straddling = Box({0, 0.5f, 0}, {1, 1, 1});
  EXPECT_EQ(OBJ_CullingObject(straddling, nullptr), 0);
  EXPECT_EQ(Of(straddling)->clip, OBJ_Cc_ClipNear | OBJ_Cc_ClipSide);
  OBJ_tdst_GameObject_* inside = Box({0, 10, 0}, {1, 1, 1});
  EXPECT_EQ(OBJ_CullingObject(inside, nullptr), 0);
  EXPECT_EQ(Of(inside)->clip, 0);

  EXPECT_EQ(OBJ_CullingObject(Sphere({0, 10, 0}, 1.0f), nullptr), 0);
  EXPECT_EQ(OBJ_CullingObject(Sphere({30, 10, 0}, 1.0f), nullptr), 1);
}

}  // namespace

namespace {

TEST(ObjectCullingCamera, CameraVolumeLoadsPlanesInRecordOrderAndOrthoOffset) {
  MATH_InitModule();
  CAM_tdst_Camera_ c;
  CAM_Engine_Init(&c);  // looks along +y from (0, -20, 2)
  OBJ_UpdateCullingVars(&c);
  EXPECT_EQ(g_stCullingVars.f_PlaneOffset, 0.0f);
  EXPECT_FLOAT_EQ(g_stCullingVars.st_Position.y, -20.0f);
  EXPECT_FLOAT_EQ(g_stCullingVars.st_Sight.y, 1.0f);
  // Record entries are the camera's planes 1, 2, 4, 3 rotated into the world.
  const int from[4] = {0, 1, 3, 2};
  // The last two planes are swapped, so entry 2 must match the camera's index 3 and entry 3 its
  // index 2.
  for (int i = 0; i < 4; ++i) {
    MATH_tdst_Vector_ w;
    MATH_TransformVector(&w, &c.st_Matrix, &c.st_NormPlans[from[i]]);
    EXPECT_NEAR(g_stCullingVars.ast_PlaneNormal[i].x, w.x, 1e-6) << i;
    EXPECT_NEAR(g_stCullingVars.ast_PlaneNormal[i].y, w.y, 1e-6) << i;
    EXPECT_NEAR(g_stCullingVars.ast_PlaneNormal[i].z, w.z, 1e-6) << i;
  }
  OBJ_DisableFrontPlaneTest();
  const MATH_tdst_Vector_ min = {-1, 9, 1}, max = {1, 11, 3};
  EXPECT_EQ(OBJ_CullingAABBox(&min, &max, nullptr), 0);
  const MATH_tdst_Vector_ bmin = {-1, -30, 1}, bmax = {1, -25, 3};
  EXPECT_EQ(OBJ_CullingAABBox(&bmin, &bmax, nullptr), 1);
  c.ul_Flags = 0;
  c.f_IsoSize = 10.0f;
  c.f_IsoFactor = 2.0f;
  // Camera changes reach the culling only through this call. With the flags cleared the offset
  // becomes -(10 * 2) = -20, where the initial flags gave 0.
  OBJ_UpdateCullingVars(&c);
  EXPECT_EQ(g_stCullingVars.f_PlaneOffset, -20.0f);
}

}  // namespace

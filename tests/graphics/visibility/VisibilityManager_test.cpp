#include "graphics/visibility/VisibilityManager.h"

#include "graphics/visibility/VisibilityUniverse.h"
#include "visibility_fixture.h"

namespace {

using namespace VisibilityManagement;
using vis_test::World;

using VisibilityFade = World;

// A culling camera at the origin looking along +y with focal 1 over a 2 x 2 viewport: the view matrix
// takes world (x, y, z) to camera (x, z, y), depth along camera z.
void LoadScreenCamera() {
  MATH_tdst_Matrix_ view{}, proj{};
  view.I = {1, 0, 0};
  view.J = {0, 0, 1};
  view.K = {0, 1, 0};
  view.w = 1.0f;
  view.lType = MATH_Ci_Rotation;
  proj.I.x = 1.0f;
  proj.J.y = -1.0f;
  proj.K.z = 1.0f;
  proj.Sz = 1.0f;
  VisibilityManager::GetInstance()->SetCullingCamera(view, proj);
}

TEST_F(VisibilityFade, PriorityLadderFromVolume) {
  struct Case {
    const char* what;
    MATH_tdst_Vector_ half;
    uint32_t id;
    uint8_t priority;
  } cases[] = {
      {"volume exactly 4", {1.0f, 1.0f, 0.5f}, OBJ_IdFlag_Visual, 2},
      {"small extents count as 1", {0.1f, 0.1f, 0.1f}, OBJ_IdFlag_Visual, 1},
      {"volume 1000", {5.0f, 5.0f, 5.0f}, OBJ_IdFlag_Visual, 5},
      {"huge", {2000.0f, 2000.0f, 10.0f}, OBJ_IdFlag_Visual, 14},
      {"animated", {0.1f, 0.1f, 0.1f}, OBJ_IdFlag_Visual | OBJ_IdFlag_Anim, 13},
  };
  for (const auto& c : cases) {
    OBJ_tdst_GameObject_* o = Box({0, 10, 0}, c.half, c.id);
    o->uc_Visibility = 0x20;
    AssignVisibilityPriority(o);
    EXPECT_EQ(o->uc_Visibility & 0xF, c.priority) << c.what;
    EXPECT_EQ(o->uc_Visibility & 0x20, 0x20) << c.what;
  }
  OBJ_tdst_GameObject_* s = Sphere({0, 10, 0}, 1.0f);  // 4.19
  AssignVisibilityPriority(s);
  EXPECT_EQ(s->uc_Visibility & 0xF, 2);
}

TEST_F(VisibilityFade, DistanceTableKeepsBetweenAndFadesBeyond) {
  OBJ_tdst_GameObject_* o = Box({0, 10, 0}, {1, 1, 1});
  o->uc_Visibility = 3;  // full below 60, invisible from 80
  int off = 0;
  VIS_Factor(o) = 0.25f;
  ComputeVisibilityFactor(o, 70.0f * 70.0f, &off, 0);
  EXPECT_EQ(VIS_Factor(o), 0.25f);
  ComputeVisibilityFactor(o, 80.0f * 80.0f, &off, 0);
  EXPECT_EQ(VIS_Factor(o), 0.0f);
  o->uc_Visibility = 15;
  VIS_Opacity(o) = 0.2f;
  ComputeVisibilityFactor(o, 1.0e12f, &off, 0);
  EXPECT_EQ(VIS_Factor(o), 1.0f);
  EXPECT_EQ(VIS_Opacity(o), 1.0f);
}

TEST_F(VisibilityFade, ScreenRatioRulesBeyondMaxDistance) {
  LoadScreenCamera();
  // 210 units away, radius about 1.7: priority 13 is invisible, priority 14 keeps its screen ratio.
  OBJ_tdst_GameObject_* small = Box({0, 212, 0}, {1, 1, 1});
  small->uc_Visibility = 13;
  int off = 0;
  ComputeVisibilityFactor(small, 212.0f * 212.0f, &off, 0);
  EXPECT_EQ(VIS_Factor(small), 0.0f);
  OBJ_tdst_GameObject_* big = Box({0, 400, 0}, {100, 1, 100});
  big->uc_Visibility = 14;
  VIS_Opacity(big) = -1.0f;
  off = 0;
  ComputeVisibilityFactor(big, 400.0f * 400.0f, &off, 0);
  EXPECT_GE(VIS_Factor(big), 0.03f);
  EXPECT_EQ(off, 0);
  EXPECT_EQ(VIS_Opacity(big), 1.0f);  // unset opacity jumps to its goal
  big->uc_Visibility = 14;
  OBJ_tdst_GameObject_* speck = Box({0, 400, 0}, {1, 1, 1});
  speck->uc_Visibility = 14;
  ComputeVisibilityFactor(speck, 400.0f * 400.0f, &off, 0);
  EXPECT_EQ(VIS_Factor(speck), 0.0f);
}

TEST_F(VisibilityFade, OpacityMovesAtLimitedSpeedUnlessUnsetOrDisabled) {
  EXPECT_EQ(ComputeOpacity(0.5f, -1.0f, 100.0f, 0.1f), 1.0f);
  EXPECT_EQ(ComputeOpacity(0.05f, -1.0f, 100.0f, 0.1f), 0.0f);
  EXPECT_EQ(ComputeOpacity(0.5f, 0.3f, 10.0f, 0.1f), 1.0f);  // near and visible: snaps
  s_ulDisableFade = 2;
  EXPECT_EQ(ComputeOpacity(0.05f, 0.7f, 100.0f, 0.1f), 0.0f);
  s_ulDisableFade = 0;
  EXPECT_EQ(ComputeOpacity(0.05f, 0.7f, 100.0f, 0.1f), 0.7f);  // no clock: no step
}

TEST_F(VisibilityFade, CameraJumpOfTenUnitsDisablesFadesForFourPasses) {
  VisibilityManager* m = VisibilityManager::GetInstance();
  const MATH_tdst_Vector_ sight = {0, 1, 0};
  m->UpdateFadeState({0, 0, 0}, sight);
  s_ulDisableFade = 0;
  SetView({0, 0, 0});
  m->UpdateVisibility(nullptr, &world_);
  ASSERT_EQ(s_ulDisableFade, 0u);
  SetView({10, 0, 0});
  uint32_t seen[5];
  for (uint32_t& s : seen) {
    m->UpdateVisibility(nullptr, &world_);
    s = s_ulDisableFade;
  }
  // The pass of the jump and the three after it run with fades off; the count after each pass is shown.
  EXPECT_EQ(seen[0], 3u);
  EXPECT_EQ(seen[1], 2u);
  EXPECT_EQ(seen[2], 1u);
  EXPECT_EQ(seen[3], 0u);
  EXPECT_EQ(seen[4], 0u);
  // A turn of more than 30 degrees does the same.
  m->UpdateFadeState({10, 0, 0}, {1, 0, 0});
  EXPECT_EQ(s_ulDisableFade, 4u);
  s_ulDisableFade = 0;
}

TEST_F(VisibilityFade, ExtractBVOfObjectWithoutVolumeIsTheUnitBox) {
  OBJ_tdst_GameObject_* o = Box({5, 5, 5}, {1, 2, 3});
  MATH_tdst_Vector_ min, max;
  EXPECT_EQ(ExtractBV(o, &min, &max), 1);
  EXPECT_EQ(min.y, 3.0f);
  EXPECT_EQ(max.z, 8.0f);
  o->pst_BV = nullptr;
  EXPECT_EQ(ExtractBV(o, &min, &max), 0);
  EXPECT_EQ(min.x, -1.0f);
  EXPECT_EQ(max.x, 1.0f);
}

TEST_F(VisibilityFade, RemoveSectorizationElementWithoutModifierDoesNothing) {
  VisibilityManager* m = VisibilityManager::GetInstance();
  OBJ_tdst_GameObject_* plain = Box({0, 10, 0}, {1, 1, 1});
  m->AddObject(plain);
  m->RemoveSectorizationElement(plain);
  EXPECT_NE(m->GetRoot()->FindObject(plain), INVALID_INDEX);
}

}  // namespace

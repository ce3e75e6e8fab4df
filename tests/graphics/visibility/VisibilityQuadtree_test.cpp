#include "graphics/visibility/VisibilityQuadtree.h"

#include "visibility_fixture.h"

namespace {

using namespace VisibilityManagement;
using vis_test::LoadFrustum;
using vis_test::World;

class Quadtree : public World {
 protected:
  // A root over 0..64 on x and y, -1..1 on z.
  NodeQuadtree* Root() {
    root_ = std::make_unique<NodeQuadtree>(Element(3, {0, 0, -1}, {64, 64, 1}));
    return root_.get();
  }
  int Add(NodeQuadtree* q, OBJ_tdst_GameObject_* o) {
    MATH_tdst_Vector_ min, max;
    ExtractBV(o, &min, &max);
    return q->AddObject(o, min, max);
  }
  // The cell that holds the object, and its level; null when none.
  static const NodeQuadtree* Holder(const NodeQuadtree* q, OBJ_tdst_GameObject_* o) {
    if (q->FindObject(o) != INVALID_INDEX) return q;
    for (int i = 0; i < 4; ++i)
      if (q->GetChild(i) != nullptr)
        if (const NodeQuadtree* h = Holder(q->GetChild(i), o)) return h;
    return nullptr;
  }
  std::unique_ptr<NodeQuadtree> root_;
};

TEST_F(Quadtree, SplitLineToleranceDecidesTheQuadrant) {
  NodeQuadtree* q = Root();
  // Max corner crosses the centre line x = 32 by 0.004: goes down into the lower-x quadrant.
  OBJ_tdst_GameObject_* nearLine = Box({30.002f, 10, 0}, {2, 1, 0.5f});
  ASSERT_EQ(Add(q, nearLine), 1);
  EXPECT_NE(Holder(q, nearLine), q);
  // Straddles x = 32 clearly: stays in the root.
  OBJ_tdst_GameObject_* straddling = Box({32, 10, 0}, {2, 1, 0.5f});
  ASSERT_EQ(Add(q, straddling), 1);
  EXPECT_EQ(Holder(q, straddling), q);
  // Min corner 0.004 below the line, max well above: quadrant of the min corner is tried, refuses it,
  // and is created all the same.
  std::unique_ptr<NodeQuadtree> fresh = std::make_unique<NodeQuadtree>(Element(3, {0, 0, -1}, {64, 64, 1}));
  OBJ_tdst_GameObject_* below = Box({41.996f, 50, 0}, {10, 1, 0.5f});
  ASSERT_EQ(Add(fresh.get(), below), 1);
  EXPECT_EQ(Holder(fresh.get(), below), fresh.get());
  EXPECT_NE(fresh->GetChild(1), nullptr);
  EXPECT_EQ(below->uw_Status2 & VIS_Status2_InQuadtree, VIS_Status2_InQuadtree);
}

TEST_F(Quadtree, DepthStopsAtLevelFive) {
  NodeQuadtree* q = Root();
  OBJ_tdst_GameObject_* tiny = Box({0.5f, 0.5f, 0}, {0.1f, 0.1f, 0.1f});
  ASSERT_EQ(Add(q, tiny), 1);
  const NodeQuadtree* h = Holder(q, tiny);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetLevel(), NodeQuadtree::kMaxLevel);
  EXPECT_EQ(h->GetChild(0), nullptr);
  // Removing the last object of a branch destroys its emptied cells.
  EXPECT_EQ(q->RemoveObject(tiny), 1);
  EXPECT_EQ(q->GetChild(0), nullptr);
  EXPECT_EQ(tiny->uw_Status2 & VIS_Status2_InQuadtree, 0);
}

TEST_F(Quadtree, AcceptanceRules) {
  NodeQuadtree* q = Root();
  struct Case {
    const char* what;
    MATH_tdst_Vector_ at, half;
    uint32_t id, ctl;
    int accepted;
  } cases[] = {
      {"static visual", {10, 10, 0}, {1, 1, 0.5f}, OBJ_IdFlag_Visual, OBJ_CtlFlag_Process, 1},
      {"moving, even forced",
       {10, 10, 0},
       {1, 1, 0.5f},
       OBJ_IdFlag_Visual,
       OBJ_CtlFlag_Process | VIS_CtlFlag_Moving | VIS_CtlFlag_Forced,
       0},
      {"animated", {10, 10, 0}, {1, 1, 0.5f}, OBJ_IdFlag_Visual | OBJ_IdFlag_Anim, OBJ_CtlFlag_Process, 0},
      {"forced light", {10, 10, 0}, {1, 1, 0.5f}, OBJ_IdFlag_Light, VIS_CtlFlag_Forced, 1},
      {"root checks z", {10, 10, 5}, {1, 1, 0.5f}, OBJ_IdFlag_Visual, OBJ_CtlFlag_Process, 0},
      {"outside on x", {70, 10, 0}, {1, 1, 0.5f}, OBJ_IdFlag_Visual, OBJ_CtlFlag_Process, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Add(q, Box(c.at, c.half, c.id, c.ctl)), c.accepted) << c.what;
  // Below the root z is ignored, and the cell's z range grows to take the object in.
  const MATH_tdst_Vector_ min = {1, 1, 10}, max = {2, 2, 12};
  NodeQuadtree cell({0, 0, 0}, {16, 16, 1}, 1);
  EXPECT_EQ(cell.AddObject(Box({1.5f, 1.5f, 11}, {0.5f, 0.5f, 1}), min, max), 1);
  EXPECT_EQ(cell.GetMax().z, 12.0f);
}

TEST_F(Quadtree, CulledCellHidesItsObjectsAndVisibleCellShowsThem) {
  NodeQuadtree* q = Root();
  SetView({32, -40, 0});
  LoadFrustum({32, -40, 0});
  OBJ_tdst_GameObject_* a = Box({10, 10, 0}, {1, 1, 0.5f});
  OBJ_tdst_GameObject_* b = Box({54, 54, 0}, {1, 1, 0.5f});
  Add(q, a);
  Add(q, b);
  q->UpdateVisibility(nullptr, &world_);
  EXPECT_FALSE(Hidden(a));
  EXPECT_FALSE(Hidden(b));
  LoadFrustum({32, 100, 0});  // the whole tree lies behind the apex
  q->UpdateVisibility(nullptr, &world_);
  EXPECT_TRUE(q->IsHidden());
  EXPECT_TRUE(Hidden(a));
  EXPECT_TRUE(Hidden(b));
  drawn_.clear();
  q->Render(nullptr, &world_);
  EXPECT_TRUE(drawn_.empty());
}

TEST_F(Quadtree, OccludedCellComesBackOneFrameAfterTheOccluderGoes) {
  NodeQuadtree* q = Root();
  SetView({32, -40, 0});
  OBJ_tdst_GameObject_* o = Box({32, 40, 0}, {4, 4, 0.5f});
  o->uc_Visibility = 15;  // shown whenever the frustum sees it
  Add(q, o);
  auto frustumPass = [&] {
    LoadFrustum({32, -40, 0});
    OBJ_DisableFrontPlaneTest();
    q->UpdateVisibility(nullptr, &world_);
  };
  frustumPass();
  ASSERT_FALSE(Hidden(o));
  // An occluder close to the camera: its shadow volume is the frustum closed by a plane at y = -30.
  const MATH_tdst_Vector_ sight = {0, 1, 0}, at = {32, -30, 0};
  OBJ_EnableFrontPlaneTest(&sight, &at);
  q->OccludeObjects(nullptr, &world_, 1.0f);
  OBJ_DisableFrontPlaneTest();
  EXPECT_TRUE(Hidden(o));
  EXPECT_EQ(q->IsOccludedNow(), 1);
  frustumPass();  // the occluder is gone, but the cell keeps the state the occlusion gave it
  EXPECT_TRUE(Hidden(o));
  frustumPass();
  EXPECT_FALSE(Hidden(o));
}

}  // namespace

/*
 * Checks the box helpers and the base node's object table, culling and drawing, through a node
 * that adds no behaviour of its own. The fixture puts the camera at the origin looking along +y
 * and owns the objects, and the node is handed plain pointers to them. Culling leaves its result
 * in the object itself, as the hidden flag, factor and opacity, and drawing goes by that flag.
 * Draws are counted by the fixture's hook into drawn_, so no device is needed and null is passed
 * for it.
 */
#include "graphics/visibility/VisibilityNode.h"

#include <algorithm>

#include "visibility_fixture.h"

namespace {

using namespace VisibilityManagement;
using vis_test::World;

// A concrete node over the base's behaviour.
class PlainNode : public Node {
 public:
  using Node::Node;
  // Both passes are empty, so an object's hidden flag changes only when a test sets it or calls
  // CullObject itself.
  void UpdateVisibility(GDInterface*, WOR_tdst_World_*) override {}
  void OccludeObjects(GDInterface*, WOR_tdst_World_*, float) override {}
  void Render(GDInterface* d, WOR_tdst_World_* w) override { RenderAllObjects(d, w); }
  void RemoveAll(int) override { RemoveAllObjects(1); }
  uint32_t GetObjectTableGranularity() override { return 2; }
};

TEST(VisibilityBoxes, ToleranceAndSharedVolume) {
  const MATH_tdst_Vector_ min = {0, 0, 0}, max = {1, 1, 1};
  struct Case {
    MATH_tdst_Vector_ p;
    int in, inNoZ;
  } cases[] = {{{1.004f, 0.5f, 0.5f}, 1, 1}, {{1.006f, 0.5f, 0.5f}, 0, 0}, {{0.5f, 0.5f, 5.0f}, 0, 1}};
  // The max face is at 1, so 1.004 still counts as inside and 1.006 does not. The third point is
  // far out on z alone, which only the NoZ variant accepts.
  for (const Case& c : cases) {
    EXPECT_EQ(IsPointInAABB(c.p, min, max), c.in);
    EXPECT_EQ(IsPointInAABBNoZ(c.p, min, max), c.inNoZ);
  }
  // The shared part runs from 0.5 to 1 on each axis, so 0.5 x 0.5 x 0.5 = 0.125. The next pair is
  // apart on x and must give 0, not a negative product.
  EXPECT_FLOAT_EQ(AABBIntersectionVolume({0.5f, 0.5f, 0.5f}, {2, 2, 2}, min, max), 0.125f);
  EXPECT_EQ(AABBIntersectionVolume({2, 0, 0}, {3, 1, 1}, min, max), 0.0f);
}

using VisibilityNodeObjects = World;

TEST_F(VisibilityNodeObjects, TableKeepsAddressOrderAndDuplicates) {
  PlainNode node;
  OBJ_tdst_GameObject_* a = Box({0, 10, 0}, {1, 1, 1});
  OBJ_tdst_GameObject_* b = Box({0, 10, 0}, {1, 1, 1});
  OBJ_tdst_GameObject_* c = Box({0, 10, 0}, {1, 1, 1});
  const MATH_tdst_Vector_ z = {0, 0, 0};
  node.AddObject(c, z, z);
  node.AddObject(a, z, z);
  node.AddObject(b, z, z);
  node.AddObject(a, z, z);
  ASSERT_EQ(node.GetObjectCount(), 4u);
  for (uint32_t i = 1; i < 4; ++i)
    EXPECT_LE(reinterpret_cast<uintptr_t>(node.GetObject(i - 1)),
              reinterpret_cast<uintptr_t>(node.GetObject(i)));
  // A removal takes out one entry, not every copy: a was added twice, so it is still found after
  // the first call and gone after the second. The third call finds nothing and returns 0.
  EXPECT_EQ(node.RemoveObject(a), 1);
  EXPECT_EQ(node.GetObjectCount(), 3u);
  EXPECT_NE(node.FindObject(a), INVALID_INDEX);
  EXPECT_EQ(node.RemoveObject(a), 1);
  EXPECT_EQ(node.FindObject(a), INVALID_INDEX);
  EXPECT_EQ(node.RemoveObject(a), 0);
}

TEST_F(VisibilityNodeObjects, CullObjectDecidesShownHiddenAndFadeState) {
  PlainNode node;
  struct Case {
    const char* what;
    MATH_tdst_Vector_ at;
    uint32_t ctl;
    bool hidden;
    float factor, opacity;
  };
  const Case cases[] = {
      {"in view", {0, 10, 0}, OBJ_CtlFlag_Process, false, 1.0f, 1.0f},
      {"not processed", {0, 10, 0}, 0, true, 0.5f, 0.5f},
      {"invisible", {0, 10, 0}, OBJ_CtlFlag_Process | OBJ_CtlFlag_Invisible, true, 0.0f, 0.5f},
      {"behind the camera", {0, -10, 0}, OBJ_CtlFlag_Process, true, 0.0f, -1.0f},
      {"always visible, behind",
       {0, -10, 0},
       OBJ_CtlFlag_Process | VIS_CtlFlag_AlwaysVisible,
       false,
       1.0f,
       1.0f},
      {"at the camera", {0, 0, 0}, OBJ_CtlFlag_Process, true, 0.0f, 0.5f},
  };
  for (const Case& c : cases) {
    OBJ_tdst_GameObject_* o = Box(c.at, {1, 1, 1}, OBJ_IdFlag_Visual, c.ctl);
    // Starting both at 0.5 tells a value that was written from one left alone: the unprocessed
    // object keeps both, the invisible one loses only its factor.
    VIS_Factor(o) = VIS_Opacity(o) = 0.5f;
    o->uc_Visibility = 15;
    node.CullObject(nullptr, &world_, o);
    EXPECT_EQ(Hidden(o), c.hidden) << c.what;
    EXPECT_EQ(VIS_Factor(o), c.factor) << c.what;
    EXPECT_EQ(VIS_Opacity(o), c.opacity) << c.what;
  }
}

TEST_F(VisibilityNodeObjects, CulledObjectReturnsWithoutFadeDistanceFadedOneFadesBack) {
  PlainNode node;
  OBJ_tdst_GameObject_* o = Box({0, 50, 0}, {1, 1, 1});
  o->uc_Visibility = 3;  // fades out from 80
  node.CullObject(nullptr, &world_, o);
  EXPECT_FALSE(Hidden(o));
  MoveTo(o, {0, -50, 0});
  node.CullObject(nullptr, &world_, o);
  // An opacity of -1 marks an object culled by the view, as opposed to 0 for one faded out by
  // distance. The next call depends on that difference to choose between a jump to 1 and a gradual
  // fade.
  EXPECT_EQ(VIS_Opacity(o), -1.0f);
  MoveTo(o, {0, 50, 0});
  node.CullObject(nullptr, &world_, o);
  EXPECT_FALSE(Hidden(o));
  EXPECT_EQ(VIS_Opacity(o), 1.0f);  // jumped back, no fade

  VIS_Opacity(o) = 0.0f;  // faded out by distance earlier
  s_ulDisableFade = 0;
  node.CullObject(nullptr, &world_, o);
  EXPECT_TRUE(Hidden(o));  // opacity kept at 0 (no frame time): still fading
  EXPECT_EQ(VIS_Opacity(o), 0.0f);
}

TEST_F(VisibilityNodeObjects, CullNodeReportsDisabledInsideAndCrossing) {
  int all = 0, culled = 0;
  const MATH_tdst_Vector_ eye = {0, 0, 0};
  PlainNode inside({-1, 9, -1}, {1, 11, 1});
  inside.CullNode(&all, &culled, &eye, 0);
  EXPECT_EQ(all, 1);
  EXPECT_EQ(culled, 0);
  // The side planes run at 45 degrees, so at y from 9 to 11 they cross x between 9 and 11, inside
  // this box's 5 to 15. It is therefore neither wholly in view nor culled.
  PlainNode crossing({5, 9, -1}, {15, 11, 1});
  crossing.CullNode(&all, &culled, &eye, 0);
  EXPECT_EQ(all, 0);
  EXPECT_EQ(culled, 0);
  inside.SetEnabled(0);
  inside.CullNode(&all, &culled, &eye, 0);
  EXPECT_EQ(culled, 1);
  EXPECT_EQ(inside.GetOpacity(), -1.0f);
}

TEST_F(VisibilityNodeObjects, RenderDrawsShownObjectsAndQueuesAfterPassOnes) {
  PlainNode node;
  const MATH_tdst_Vector_ z = {0, 0, 0};
  OBJ_tdst_GameObject_* shown = Box({0, 10, 0}, {1, 1, 1});
  OBJ_tdst_GameObject_* hidden =
      Box({0, 10, 0}, {1, 1, 1}, OBJ_IdFlag_Visual, OBJ_CtlFlag_Process | OBJ_StFlag_Hidden);
  OBJ_tdst_GameObject_* outside =
      Box({0, 10, 0}, {1, 1, 1}, OBJ_IdFlag_Visual, OBJ_CtlFlag_Process | OBJ_StFlag_Hidden);
  // This mark gets the object drawn although its hidden flag is set.
  outside->uc_TestByte = VIS_Display_OutsideSectors;
  OBJ_tdst_GameObject_* after = Box({0, 10, 0}, {1, 1, 1}, OBJ_IdFlag_Visual | VIS_IdFlag_AfterPass);
  for (OBJ_tdst_GameObject_* o : {shown, hidden, outside, after}) node.AddObject(o, z, z);
  node.Render(nullptr, &world_);
  EXPECT_EQ(drawn_.size(), 2u);
  // With two draws counted and these two objects ruled out, the draws left are the shown object
  // and the one marked for outside the sectors.
  EXPECT_EQ(std::count(drawn_.begin(), drawn_.end(), hidden), 0);
  EXPECT_EQ(std::count(drawn_.begin(), drawn_.end(), after), 0);
  ASSERT_EQ(node.GetAfterList().size(), 1u);
  drawn_.clear();
  node.RenderAllAfterObjects(nullptr, &world_);
  EXPECT_EQ(drawn_, std::vector<OBJ_tdst_GameObject_*>{after});
}

}  // namespace

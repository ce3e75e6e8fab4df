// Objects reach the visibility manager through the world's membership calls, and the world render draws
// the ones in front of the camera through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WORmain.h"
#include "engine/shell/WORrender.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDIrecorder.h"
#include "graphics/display/GRO.h"
#include "graphics/visibility/VisibilityManager.h"
#include "graphics/visibility/VisibilityUniverse.h"
#include "world_fixture.h"

namespace {

std::vector<OBJ_tdst_GameObject_*> g_drawn;

int32_t Something(GRO_tdst_Visu_*, GEO_tdst_Object_** g) {
  *g = nullptr;
  return 1;
}
void Draw(OBJ_tdst_GameObject_* o) {
  g_drawn.push_back(o);
  GDInterface::pst_Instance->BeforeDrawObject();
}

class WorldVisibilityTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    VisibilityManagement::VisibilityManager::GetInstance()->Initialize();
    saved_ = GRO_gast_Interface[GRO_Geometric];
    GRO_gast_Interface[GRO_Geometric].pfnl_HasSomethingToRender = Something;
    GRO_gast_Interface[GRO_Geometric].pfn_Render = Draw;
    shape_.i_Type = GRO_Geometric;
    g_drawn.clear();
    device_.AttachDisplay(nullptr);
    world_ = NewWorld();
    // One active view on the recording device, the camera at the origin looking
    // along -y (the view point's identity).
    world_->dst_View = static_cast<WOR_tdst_View_*>(_MEM_p_Alloc(sizeof(WOR_tdst_View_), nullptr));
    std::memset(world_->dst_View, 0, sizeof(WOR_tdst_View_));
    world_->ul_NbViews = 1;
    WOR_tdst_View_& v = world_->dst_View[0];
    MATH_SetIdentityMatrix(&v.st_ViewPoint);
    v.uc_Flags = 1;
    v.pst_Display = &device_;
    v.f_ViewportWidth = v.f_ViewportHeight = 1.0f;
  }
  void TearDown() override {
    // The world frees the objects it still holds; the others are freed here.
    for (OBJ_tdst_GameObject_* o : objects_) {
      ForgetShape(o);
      if (TAB_pst_PFtable_GetElemWithPointer(&world_->st_AllObjects, o) == nullptr) OBJ_GameObject_Delete(o, 0);
    }
    VisibilityManagement::VisibilityManager::GetInstance()->Shutdown();
    GRO_gast_Interface[GRO_Geometric] = saved_;
    WorldTest::TearDown();
  }
  // A processed visual object with a unit box at y.
  OBJ_tdst_GameObject_* Shape(float y) {
    OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual);
    o->pst_GlobalMatrix->T = {0.0f, y, 0.0f};
    o->pst_BV->st_GMin = {-1.0f, -1.0f, -1.0f};
    o->pst_BV->st_GMax = {1.0f, 1.0f, 1.0f};
    o->ul_StatusAndControlFlags |= OBJ_CtlFlag_Process;
    static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu)->pst_Object = &shape_;
    objects_.push_back(o);
    return o;
  }
  // The shape is the test's own: the visual lets go of it before the object is freed.
  static void ForgetShape(OBJ_tdst_GameObject_* o) {
    if (o->pst_Base != nullptr && o->pst_Base->pst_Visu != nullptr)
      static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu)->pst_Object = nullptr;
  }
  static uint32_t Registered(OBJ_tdst_GameObject_* o) {
    return VisibilityManagement::VisibilityManager::GetInstance()->GetRoot()->FindObject(o);
  }
  std::vector<OBJ_tdst_GameObject_*> Frame() {
    g_drawn.clear();
    device_.Forget();
    WOR_Render(world_, &device_);
    return g_drawn;
  }

  GDI_RecordingDevice device_;
  GRO_tdst_Interface_ saved_{};
  GRO_tdst_Struct_ shape_{};
  WOR_tdst_World_* world_ = nullptr;
  std::vector<OBJ_tdst_GameObject_*> objects_;
};

TEST_F(WorldVisibilityTest, AttachedObjectsAreRegisteredAndThoseInViewDrawn) {
  WOR_SetSuperWorld(world_);
  OBJ_tdst_GameObject_* ahead = Shape(-10.0f);
  OBJ_tdst_GameObject_* behind = Shape(10.0f);
  OBJ_tdst_GameObject_* empty = OBJ_GameObject_Create(0);
  objects_.push_back(empty);
  for (OBJ_tdst_GameObject_* o : {ahead, behind, empty}) WOR_World_AttachGameObject(world_, o, 1);

  const uint32_t none = VisibilityManagement::INVALID_INDEX;
  EXPECT_NE(Registered(ahead), none);
  EXPECT_NE(Registered(behind), none);
  EXPECT_EQ(Registered(empty), none);  // nothing to show
  EXPECT_EQ(Frame(), std::vector<OBJ_tdst_GameObject_*>{ahead});
  EXPECT_EQ(device_.Count("BeforeDrawObject"), 1u);

  // Made invisible, then visible again.
  WOR_MakeObjectInvisible(ahead, world_);
  EXPECT_EQ(Registered(ahead), none);
  EXPECT_TRUE(Frame().empty());
  WOR_MakeObjectVisibleIfFlagsAllow(ahead, world_);
  EXPECT_EQ(Frame(), std::vector<OBJ_tdst_GameObject_*>{ahead});

  // Detached from the super world, it leaves the tree even when another world still holds it.
  ahead->w_WorldCount = 2;
  WOR_World_DetachObject(world_, ahead);
  EXPECT_EQ(Registered(ahead), none);
  EXPECT_NE(ahead->ul_StatusAndControlFlags & OBJ_StFlag_Visible, 0u);
  EXPECT_TRUE(Frame().empty());
  WOR_SetSuperWorld(nullptr);
}

TEST_F(WorldVisibilityTest, AnObjectFreedWhileVisibleLeavesTheTree) {
  OBJ_tdst_GameObject_* o = Shape(-10.0f);
  WOR_World_AddLoadedObject(world_, o, 0);
  ASSERT_NE(Registered(o), VisibilityManagement::INVALID_INDEX);
  WOR_World_DetachObject(world_, o);  // not the super world: only the table of all objects
  ASSERT_NE(Registered(o), VisibilityManagement::INVALID_INDEX);
  WOR_DeactivateObject(o, world_);
  objects_.clear();
  ForgetShape(o);
  OBJ_GameObject_Delete(o, 0);
  EXPECT_EQ(VisibilityManagement::VisibilityManager::GetInstance()->GetRoot()->GetObjectCount(), 0u);
  EXPECT_TRUE(Frame().empty());
}

}  // namespace

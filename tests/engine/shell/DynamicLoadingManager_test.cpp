// Portals: the prefetch sphere, the crossing test and the closest portal; moving a portal with its owner.
#include "engine/shell/DynamicLoadingManager.h"

#include <gtest/gtest.h>

#include "engine/base/MATH.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/DYN.h"
#include "engine/script/AI.h"
#include "engine/shell/OBJmain.h"
#include "world_fixture.h"

namespace {

class PortalTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    actor_ = OBJ_GameObject_Create(OBJ_IdFlag_Base);
    // A unit box around the origin crossed along +x; the prefetch sphere of radius 2 (squared 4).
    MATH_SetIdentityMatrix(&portal_.st_BoxMatrix);
    portal_.st_BoxMin = {-1.0f, -1.0f, -1.0f};
    portal_.st_BoxMax = {1.0f, 1.0f, 1.0f};
    portal_.st_PlaneNormal = {1.0f, 0.0f, 0.0f};
    portal_.f_PrefetchRange = 4.0f;
  }
  void TearDown() override {
    OBJ_GameObject_Delete(actor_, 0);
    WorldTest::TearDown();
  }
  void Place(float x, float y, float z) { actor_->pst_GlobalMatrix->T = {x, y, z}; }

  OBJ_tdst_GameObject_* actor_ = nullptr;
  cPortal portal_;
};

TEST_F(PortalTest, TheSphereIsOpenAndThePlaneMustBeCrossed) {
  struct Case {
    MATH_tdst_Vector_ at;
    int32_t inRange;
    int32_t through;
  } cases[] = {
      {{2.0f, 0.0f, 0.0f}, 0, 0},   // on the sphere: not in range
      {{0.0f, 0.5f, 0.0f}, 1, 0},   // on the plane, inside the box: not through
      {{0.5f, 0.5f, 0.0f}, 1, 1},   // behind the plane inside the box
      {{1.5f, 0.0f, 0.0f}, 1, 0},   // behind the plane outside the box, no previous step
      {{-0.5f, 0.0f, 0.0f}, 1, 0},  // in front
  };
  for (const Case& c : cases) {
    Place(c.at.x, c.at.y, c.at.z);
    float d = 0.0f;
    EXPECT_EQ(portal_.IsInPrefetchRange(actor_, &d), c.inRange) << c.at.x << "," << c.at.y;
    EXPECT_EQ(portal_.WentThrough(actor_), c.through) << c.at.x << "," << c.at.y;
  }
  portal_.b_ForcedThrough = 1;
  float d = 0.0f;
  EXPECT_EQ(portal_.IsInPrefetchRange(actor_, &d), 1);
  EXPECT_FLOAT_EQ(d, -2.0f);
}

TEST_F(PortalTest, AFastActorWhoseStepCrossesInsideTheBoxWentThrough) {
  OBJ_GameObject_CreateExtended(actor_);
  COL_tdst_Base_ col{};
  COL_tdst_Instance_ instance{};
  MATH_tdst_Matrix_ old;
  MATH_SetIdentityMatrix(&old);
  old.T = {-3.0f, 0.0f, 0.0f};
  instance.pst_StartMatrix = &old;
  col.pst_Instance = &instance;
  actor_->pst_Extended->pst_Col = &col;
  Place(3.0f, 0.0f, 0.0f);
  EXPECT_EQ(portal_.WentThrough(actor_), 1);
  old.T = {-3.0f, 5.0f, 0.0f};  // crosses the plane above the box
  EXPECT_EQ(portal_.WentThrough(actor_), 0);
  actor_->pst_Extended->pst_Col = nullptr;
}

TEST_F(PortalTest, TheClosestPortalWinsTiesKeepTheFirstAndMovesChangeWorlds) {
  WOR_tdst_World_* a = NewWorld(false);
  WOR_tdst_World_* b = NewWorld(false);
  OBJ_tdst_GameObject_* owner = OBJ_GameObject_Create(OBJ_IdFlag_Base);
  owner->pst_World = b;
  cPortal first = portal_, second = portal_;  // at the same distance
  first.pst_Owner = owner;
  first.MoveToWorld(a);
  second.pst_Owner = actor_;
  actor_->pst_World = b;
  second.MoveToWorld(a);
  ASSERT_EQ(a->ul_NbPortals, 2u);
  Place(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(DynamicLoading::Manager::FindClosestPortal(a, actor_), &first);
  first.MoveToWorld(a);  // already there: nothing changes
  EXPECT_EQ(a->ul_NbPortals, 2u);
  first.RestoreWorld();  // back to b with its owner
  EXPECT_EQ(owner->pst_World, b);
  EXPECT_EQ(a->ul_NbPortals, 1u);
  EXPECT_EQ(b->ul_NbPortals, 1u);
  OBJ_GameObject_Delete(owner, 0);
}

TEST_F(PortalTest, TheManagerWatchesAPortalInRangeUntilItIsReset) {
  WOR_tdst_World_* w = NewWorld(false);
  DynamicLoading::Manager::InitializeInstance();
  portal_.pst_Owner = actor_;
  actor_->pst_World = nullptr;
  portal_.MoveToWorld(w);
  AI_gpst_MainActors[0] = actor_;
  Place(-0.5f, 0.0f, 0.0f);
  DynamicLoading::Manager::Tick();
  EXPECT_EQ(DynamicLoading::Manager::GetInstance()->pst_CurrentPortal, &portal_);
  EXPECT_EQ(DynamicLoading::Manager::GetInstance()->b_Started, 0u);
  DynamicLoading::Manager::ResetCurrentPortal();
  EXPECT_EQ(DynamicLoading::Manager::GetInstance()->pst_CurrentPortal, nullptr);
  AI_gpst_MainActors[0] = nullptr;
  DynamicLoading::Manager::ShutdownInstance();
}

}  // namespace

#include "engine/shell/cLoader_Helper.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/TAB.h"
#include "engine/shell/OBJmain.h"
#include "engine/objects/OBJstruct.h"
#include "world_fixture.h"

namespace {

class CollectorTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    GarbageCollector::Initialize();
    gc_ = GarbageCollector::sm_pInstance;
  }
  void TearDown() override {
    GarbageCollector::Shutdown();
    WorldTest::TearDown();
  }
  GarbageCollector* gc_ = nullptr;
};

TEST_F(CollectorTest, ARunDeletesWithinItsBudgetAndLeavesTheRestForTheNext) {
  // Five animated objects cost four each against a budget of sixteen: four go in the first run.
  std::vector<OBJ_tdst_GameObject_*> objects;
  for (int i = 0; i < 5; ++i) objects.push_back(OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Anim));
  for (OBJ_tdst_GameObject_* o : objects) ASSERT_TRUE(gc_->AddObject(cLoaderGC_DestroyObject, o));
  // A second request for an object already queued is taken without a second entry.
  EXPECT_TRUE(gc_->AddObject(cLoaderGC_DestroyObject, objects[0]));
  EXPECT_EQ(gc_->Count(), 0u);  // still temporary
  gc_->DoFlushTemporaryRequests();
  EXPECT_EQ(gc_->Count(), 5u);
  gc_->DoAddObject(1, nullptr);  // an unknown kind is dropped by the run
  gc_->DoGarbageCollect();
  EXPECT_EQ(gc_->Count(), 1u);
  EXPECT_NE(objects[4]->uw_Status2 & OBJ_Status2_DestroyQueued, 0);
  gc_->DoGarbageCollect();
  EXPECT_EQ(gc_->Count(), 0u);
}

TEST_F(CollectorTest, ThirtyThreeTemporaryRequestsAreRefusedAtTheLast) {
  std::vector<OBJ_tdst_GameObject_*> objects;
  for (uint32_t i = 0; i <= GarbageCollector::kTemporaryEntries; ++i)
    objects.push_back(OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy));
  objects[1]->pst_Base->pst_Hierarchy->pst_Father = objects[0];
  for (uint32_t i = 0; i < GarbageCollector::kTemporaryEntries; ++i)
    EXPECT_TRUE(gc_->AddObject(cLoaderGC_DestroyObject, objects[i]));
  EXPECT_EQ(objects[1]->pst_Base->pst_Hierarchy->pst_Father, nullptr);  // a queued child leaves its father
  EXPECT_FALSE(gc_->AddObject(cLoaderGC_DestroyObject, objects.back()));  // the caller deletes it itself
  OBJ_GameObject_Delete(objects.back(), 0);
  gc_->DoFlushTemporaryRequests();
  // Plain objects cost one each: two runs.
  gc_->DoGarbageCollect();
  EXPECT_EQ(gc_->Count(), 16u);
  gc_->DoGarbageCollect();
  EXPECT_EQ(gc_->Count(), 0u);
}

}  // namespace

namespace {

class DestroyHelperTest : public WorldTest {
 protected:
  OBJ_tdst_GameObject_* Add(WOR_tdst_World_* w, uint32_t identity, OBJ_tdst_GameObject_* father = nullptr) {
    OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(identity | (father != nullptr ? OBJ_IdFlag_Hierarchy : 0));
    if (father != nullptr) o->pst_Base->pst_Hierarchy->pst_Father = father;
    o->pst_World = w;
    TAB_PFtable_AddElemWithDataAndResize(&w->st_AllObjects, o, 0);
    return o;
  }
  ObjectDestroyHelper helper_;
};

TEST_F(DestroyHelperTest, ChildrenComeBeforeFathersAndGeneratedHierarchiesFirst) {
  WOR_tdst_World_* w = NewWorld(false);
  OBJ_tdst_GameObject_* root = Add(w, OBJ_IdFlag_Base);
  OBJ_tdst_GameObject_* child = Add(w, OBJ_IdFlag_Base, root);
  OBJ_tdst_GameObject_* grandchild = Add(w, OBJ_IdFlag_Base, child);
  OBJ_tdst_GameObject_* generated = Add(w, OBJ_IdFlag_Base | OBJ_IdFlag_Generated);
  EXPECT_EQ(helper_.ComputeRemoveOrder(root), 0);
  EXPECT_EQ(helper_.ComputeRemoveOrder(grandchild), 2);
  EXPECT_EQ(helper_.ComputeRemoveOrder(generated), 64);
  // The pass deletes them all without touching a freed father (the sanitizer would see it).
  EXPECT_TRUE(helper_.DestroyWorldObjects(w));
  EXPECT_EQ(helper_.Count(), 0u);
  TAB_PFtable_Clear(&w->st_AllObjects);
}

TEST_F(DestroyHelperTest, AnObjectRemovedMeanwhileIsNotDeletedAgain) {
  WOR_tdst_World_* w = NewWorld(false);
  OBJ_tdst_GameObject_* a = Add(w, OBJ_IdFlag_Base);
  OBJ_tdst_GameObject_* b = Add(w, OBJ_IdFlag_Base);
  helper_.AddObject(a, nullptr);
  helper_.AddObject(b, nullptr);
  helper_.OnRemoveObject(b);
  EXPECT_EQ(helper_.Count(), 2u);
  OBJ_GameObject_Delete(b, 0);
  helper_.DestroyObjects();  // deletes a only
  TAB_PFtable_Clear(&w->st_AllObjects);
}

}  // namespace

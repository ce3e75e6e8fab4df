#include "engine/shell/cLoaderGarbage.h"

#include <gtest/gtest.h>

#include <vector>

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

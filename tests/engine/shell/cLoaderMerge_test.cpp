// Merging worlds into the super world and removing them, and the list of group members freed after a
// purge.
#include "engine/shell/cLoader_Helper.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WAY.h"
#include "engine/shell/WORload.h"
#include "engine/shell/WORmain.h"
#include "engine/shell/WORuniverse.h"
#include "framework/MEMdyn.h"
#include "world_fixture.h"

namespace {

class MergeTest : public WorldTest {
 protected:
  void TearDown() override {
    // The group list is global and outlives a test, so it is emptied here before the base class
    // tears the world down.
    GroupObjList.Reset();
    WorldTest::TearDown();
  }
  // A loaded world (not the super world) holding the objects in its own table.
  WOR_tdst_World_* LoadedWorld(const std::vector<OBJ_tdst_GameObject_*>& objects) {
    WOR_tdst_World_* w = NewWorld(false);
    for (OBJ_tdst_GameObject_* o : objects) TAB_PFtable_AddElemWithDataAndResize(&w->st_AllObjects, o, 0);
    return w;
  }
  // Builds a world's network table as two blocks, the header and the pointer array. The networks
  // themselves stay the caller's. Whoever frees the table must free the array first, since it is
  // reached through the header.
  static WAY_tdst_AllNetworks_* Networks(std::vector<WAY_tdst_Network_*> list) {
    auto* all = static_cast<WAY_tdst_AllNetworks_*>(_MEM_p_Alloc(sizeof(WAY_tdst_AllNetworks_), nullptr));
    all->ul_Num = static_cast<uint32_t>(list.size());
    all->ppst_AllNetworks =
        static_cast<WAY_tdst_Network_**>(_MEM_p_Alloc(all->ul_Num * sizeof(WAY_tdst_Network_*), nullptr));
    for (uint32_t i = 0; i < all->ul_Num; ++i) all->ppst_AllNetworks[i] = list[i];
    return all;
  }
};

TEST_F(MergeTest, ASharedObjectIsHeldOnceAndStaysUntilItsLastWorldGoes) {
  WOR_tdst_World_* super = WOR_pst_CreateSuperWorld();
  OBJ_tdst_GameObject_* shared = OBJ_GameObject_Create(OBJ_IdFlag_Base);
  OBJ_tdst_GameObject_* own = OBJ_GameObject_Create(OBJ_IdFlag_Base);
  WOR_tdst_World_* a = LoadedWorld({shared, own});
  WOR_tdst_World_* b = LoadedWorld({shared});
  a->ul_BackgroundColor = 0x112233;
  a->b_HasBackgroundColor = 1;
  b->ul_BackgroundColor = 0x445566;  // without its flag: the colour stays
  WOR_MergeWorld(super, a, 0, nullptr);
  WOR_MergeWorld(super, b, 0, nullptr);
  EXPECT_EQ(shared->w_WorldCount, 2);
  // The two worlds list three objects between them, but shared is entered once, so the table holds
  // shared and own.
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&super->st_AllObjects), 2u);
  EXPECT_EQ(super->ul_BackgroundColor, 0x112233u);
  // Removing b only lowers the count of shared from 2 to 1, and a still holds it, so it must stay
  // in the super world's table.
  WOR_RemoveWorld(super, b, 0);
  EXPECT_EQ(shared->w_WorldCount, 1);
  EXPECT_NE(TAB_pst_PFtable_GetElemWithPointer(&super->st_AllObjects, shared), nullptr);
  WOR_RemoveWorld(super, a, 0);
  EXPECT_EQ(TAB_pst_PFtable_GetElemWithPointer(&super->st_AllObjects, shared), nullptr);
  // Once the last world has gone, the load mark must be cleared as well as the table entry.
  EXPECT_EQ(shared->uc_ProcessMarks & OBJ_Process_LoadMark, 0);
  WOR_DestroySuperWorld();
}

TEST_F(MergeTest, NetworksJoinTheSuperWorldAndAllLeaveWithTheirWorldEvenListedTwice) {
  WOR_tdst_World_* super = WOR_pst_CreateSuperWorld();
  // The networks live on the stack, so merging and removing may only move pointers to them, never
  // free them.
  WAY_tdst_Network_ n1{}, n2{}, n3{};
  WOR_tdst_World_* a = LoadedWorld({});
  WOR_tdst_World_* b = LoadedWorld({});
  a->pst_AllNetworks = Networks({&n1, &n2});
  b->pst_AllNetworks = Networks({&n3});
  WOR_MergeWorld(super, a, 0, nullptr);
  WOR_MergeWorld(super, a, 0, nullptr);  // a second merge lists a's networks twice in a row
  WOR_MergeWorld(super, b, 0, nullptr);
  ASSERT_NE(super->pst_AllNetworks, nullptr);
  // Two entries from each merge of a and one from b make five. Removing a once must then drop four
  // of them, repeats included, and leave n3.
  EXPECT_EQ(super->pst_AllNetworks->ul_Num, 5u);
  EXPECT_NE(n1.l_Flags & 0x4, 0) << "already there when b was merged";
  WOR_RemoveWorld(super, a, 0);
  ASSERT_EQ(super->pst_AllNetworks->ul_Num, 1u);
  EXPECT_EQ(super->pst_AllNetworks->ppst_AllNetworks[0], &n3);
  // The tables were allocated by the test, so it frees them itself and clears each pointer so that
  // no later teardown meets a freed table.
  for (WOR_tdst_World_* w : {a, b}) {
    _MEM_Free(w->pst_AllNetworks->ppst_AllNetworks);
    _MEM_Free(w->pst_AllNetworks);
    w->pst_AllNetworks = nullptr;
  }
  // The super world's table still exists because n3 is in it. It is released by hand before the
  // super world is destroyed.
  _MEM_Free(super->pst_AllNetworks->ppst_AllNetworks);
  _MEM_Free(super->pst_AllNetworks);
  super->pst_AllNetworks = nullptr;
  WOR_DestroySuperWorld();
}

TEST_F(MergeTest, TheGroupListCountsUsesForgetsSubtractedObjectsAndGrowsPastItsFirstSize) {
  std::vector<OBJ_tdst_GameObject_*> objects;
  // Four objects more than the initial capacity force the list to grow while it is being filled.
  for (uint32_t i = 0; i < RObjList::kInitialCapacity + 4; ++i)
    objects.push_back(OBJ_GameObject_Create(OBJ_IdFlag_Base));
  for (OBJ_tdst_GameObject_* o : objects) ASSERT_TRUE(GroupObjList.AddObject(o));
  EXPECT_EQ(GroupObjList.Count(), RObjList::kInitialCapacity + 4);
  GroupObjList.AddObject(objects[0]);
  // Adding an object that is already listed raises the count of its entry instead of making a
  // second one.
  EXPECT_EQ(GroupObjList.Entries()[0].ul_Count, 2u);
  // Subtracting sets the count to zero but keeps the entry in its place, which is why index 1
  // still refers to this object below.
  GroupObjList.SubObject(objects[1]);
  GroupObjList.AddObject(objects[1]);
  EXPECT_EQ(GroupObjList.Entries()[1].ul_Count, 0u) << "a cleared entry stays cleared";
  // The subtraction has to come before this delete, because the entry still holds the pointer and
  // only its zero count keeps FreeObjects away from it.
  OBJ_GameObject_Delete(objects[1], 0);  // deleted elsewhere: the list must not remove it again
  // The first object has a count of 2 yet must be removed only once. The list is empty afterwards,
  // with the cleared entry gone too.
  GroupObjList.FreeObjects();  // removes the others (the sanitizer sees a double free)
  EXPECT_EQ(GroupObjList.Count(), 0u);
}

}  // namespace

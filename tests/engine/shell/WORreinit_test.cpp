// Reinitialisation: generated objects go, the others return to their loaded state, mode 20 touches only
// objects blocked from activation.
#include "engine/shell/WORreinit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/GRID.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WORmain.h"
#include "framework/MEMdyn.h"
#include "world_fixture.h"

namespace {

// Builds small worlds by hand, puts them through the reinitialisation calls and checks flags,
// father links, grid cells and table contents afterwards. The object tests register their objects
// in a world first, then give an initial value and its current counterpart different contents, so
// a restored value can be told from one that was never touched. The grid test uses no objects: it
// hangs a grid group on the world and takes it down itself before it ends.
class ReinitTest : public WorldTest {
 protected:
  OBJ_tdst_GameObject_* Add(WOR_tdst_World_* w, uint32_t identity) {
    OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(identity);
    WOR_World_AddLoadedObject(w, o, 0);
    return o;
  }
};

TEST_F(ReinitTest, GeneratedObjectsGoAndTheOthersTakeTheirInitialStateBack) {
  WOR_tdst_World_* w = NewWorld();
  OBJ_tdst_GameObject_* loaded = Add(w, OBJ_IdFlag_Base | OBJ_IdFlag_Extended | OBJ_IdFlag_ValueRecord);
  // This pointer is not read again after the reinitialisation, because the object is expected to
  // be gone by then.
  OBJ_tdst_GameObject_* generated = Add(w, OBJ_IdFlag_Base | OBJ_IdFlag_Generated);
  (void)generated;
  // Value records come from object files: one is made here (the object frees it).
  auto* record = static_cast<OBJ_tdst_ValueRecord_*>(_MEM_p_Alloc(sizeof(OBJ_tdst_ValueRecord_), nullptr));
  *record = {};
  loaded->pst_Extended->pst_ValueRecord = record;
  // The two words differ so that the copy shows: word 8 starts at 0x11 and must end at 0x55, the
  // content of word 9.
  loaded->pst_Extended->pst_ValueRecord->aul_Trailing[9] = 0x55;
  loaded->pst_Extended->pst_ValueRecord->aul_Trailing[8] = 0x11;
  loaded->pst_Extended->uw_FlagsAInit = 7;
  loaded->pst_Extended->uw_FlagsA = 1;
  loaded->uc_MiscFlags |= OBJ_MiscFlag_InitDone;
  // Only the initial-state bit is set here; the current Invisible bit is expected to follow from
  // it.
  loaded->ul_StatusAndControlFlags |= OBJ_CtlFlag_InitInvisible;
  ENG_ReinitOneWorld(w, 15);
  // Two objects went in, so a count of one with the loaded object in entry 0 means that only the
  // generated one left.
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&w->st_AllObjects), 1u);
  EXPECT_EQ(w->st_AllObjects.base[0].p, loaded);
  EXPECT_EQ(loaded->pst_Extended->pst_ValueRecord->aul_Trailing[8], 0x55u);
  EXPECT_EQ(loaded->pst_Extended->uw_FlagsA, 7);
  EXPECT_EQ(loaded->uc_MiscFlags & OBJ_MiscFlag_InitDone, 0);
  EXPECT_NE(loaded->ul_StatusAndControlFlags & OBJ_CtlFlag_Invisible, 0u);
  EXPECT_EQ(ENG_gb_ReinitInProgress, 0);
}

// A world's grids are its grid group's: (re)initialising the world decompresses each of them again into
// its window, from the window's first block.
TEST_F(ReinitTest, EachGridOfTheWorldsGroupIsDecompressedAgain) {
  WOR_tdst_World_* w = NewWorld();
  auto* group = static_cast<GRID_tdst_AllGrids_*>(_MEM_p_Alloc(sizeof(GRID_tdst_AllGrids_), nullptr));
  group->ul_Num = 2;
  group->ppst_Grids = static_cast<GRID_tdst_World_**>(_MEM_p_Alloc(2 * sizeof(GRID_tdst_World_*), nullptr));
  for (uint32_t i = 0; i < 2; ++i) {
    // One empty block of 2 x 2 cells, its window moved off it and its cells stale.
    auto* g = static_cast<GRID_tdst_World_*>(_MEM_p_Alloc(sizeof(GRID_tdst_World_), nullptr));
    // Fields not assigned below must start at zero, not at whatever the allocation held.
    std::memset(g, 0, sizeof(GRID_tdst_World_));
    g->w_BlocksAcross = g->w_BlocksDown = g->w_WindowAcross = g->w_WindowDown = 1;
    g->w_WindowOffsetAcross = 1;
    g->uc_BlockSize = 2;
    g->pul_BlockTable = static_cast<uint32_t*>(_MEM_p_Alloc(4, nullptr));
    g->pul_BlockTable[0] = GRID_Cul_EmptyBlock;
    // One byte per cell: a window of 1 x 1 blocks with side 2 needs 2 * 2 = 4 bytes, which is also
    // the bound of the check loop.
    g->puc_Cells = static_cast<uint8_t*>(_MEM_p_Alloc(4, nullptr));
    std::memset(g->puc_Cells, 0x77, 4);
    group->ppst_Grids[i] = g;
  }
  w->pst_Grids = group;
  // Pass 0 goes through the first initialisation and pass 1 through the reinitialisation, with the
  // same result expected.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0)
      ENG_InitOneWorld(w);
    else
      ENG_ReinitOneWorld(w, 15);
    for (uint32_t i = 0; i < 2; ++i) {
      const GRID_tdst_World_* g = group->ppst_Grids[i];
      EXPECT_EQ(g->w_WindowOffsetAcross, 0) << pass << i;
      for (int c = 0; c < 4; ++c) EXPECT_EQ(g->puc_Cells[c], 0) << pass << i << c;
    }
    // Both grids are made stale again, otherwise pass 1 could succeed on what pass 0 left behind.
    for (GRID_tdst_World_* g : {group->ppst_Grids[0], group->ppst_Grids[1]}) {
      g->w_WindowOffsetAcross = 1;
      std::memset(g->puc_Cells, 0x77, 4);
    }
  }
  for (uint32_t i = 0; i < 2; ++i) GRI_Destroy(group->ppst_Grids[i]);
  // The grids are already destroyed, so the count drops to zero before the group goes and no freed
  // pointer still counts as an entry.
  group->ul_Num = 0;
  GRI_DestroyAllGrids(&w->pst_Grids);
}

TEST_F(ReinitTest, ModeTwentyReinitialisesOnlyBlockedObjectsAndKeepsThemBlocked) {
  WOR_tdst_World_* w = NewWorld();
  OBJ_tdst_GameObject_* blocked = Add(w, OBJ_IdFlag_Base | OBJ_IdFlag_Extended);
  OBJ_tdst_GameObject_* free = Add(w, OBJ_IdFlag_Base | OBJ_IdFlag_Extended);
  // This bit is the only difference between the two objects, so it alone must decide which one
  // gets its initial value of 3.
  blocked->ul_StatusAndControlFlags |= OBJ_CtlFlag_ActivationBlocked;
  blocked->pst_Extended->uw_FlagsAInit = 3;
  free->pst_Extended->uw_FlagsAInit = 3;
  ENG_DestroyAllGeneratedGAOs(w, 1, 20);
  EXPECT_EQ(blocked->pst_Extended->uw_FlagsA, 3);
  EXPECT_NE(blocked->ul_StatusAndControlFlags & OBJ_CtlFlag_ActivationBlocked, 0u);
  EXPECT_EQ(free->pst_Extended->uw_FlagsA, 0) << "not blocked: untouched";
}

TEST_F(ReinitTest, AChildWithoutInitialFatherLosesItsLinkAndAnEmptyWorldIsLeftAlone) {
  WOR_tdst_World_* w = NewWorld();
  OBJ_tdst_GameObject_* father = Add(w, OBJ_IdFlag_Base);
  OBJ_tdst_GameObject_* kept = Add(w, OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy);
  OBJ_tdst_GameObject_* dropped = Add(w, OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy);
  kept->pst_Base->pst_Hierarchy->pst_FatherInit = father;
  // The two children are opposites: this one has an initial father but no current one, the other a
  // current father and no initial one assigned.
  kept->pst_Base->pst_Hierarchy->pst_Father = nullptr;
  dropped->pst_Base->pst_Hierarchy->pst_Father = father;
  ENG_ReinitOneObject(kept, 13);
  ENG_ReinitOneObject(dropped, 13);
  EXPECT_EQ(kept->pst_Base->pst_Hierarchy->pst_Father, father);
  // The identity bit, the hierarchy data and the world's hierarchy table must agree, so all three
  // are checked once the link is dropped.
  EXPECT_EQ(dropped->ul_IdentityFlags & OBJ_IdFlag_Hierarchy, 0u);
  EXPECT_EQ(dropped->pst_Base->pst_Hierarchy, nullptr);
  EXPECT_EQ(TAB_pst_PFtable_GetElemWithPointer(&w->st_EOT.st_Hierarchy, dropped), nullptr);
  WOR_tdst_World_* empty = NewWorld();
  ENG_DestroyAllGeneratedGAOs(empty, 1, 0);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&empty->st_AllObjects), 0u);
}

}  // namespace

// Reinitialisation: generated objects go, the others return to their loaded state, mode 20 touches only
// objects blocked from activation.
#include "engine/shell/WORreinit.h"

#include <gtest/gtest.h>

#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WORmain.h"
#include "framework/MEMdyn.h"
#include "world_fixture.h"

namespace {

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
  OBJ_tdst_GameObject_* generated = Add(w, OBJ_IdFlag_Base | OBJ_IdFlag_Generated);
  (void)generated;
  // Value records come from object files: one is made here (the object frees it).
  auto* record = static_cast<OBJ_tdst_ValueRecord_*>(_MEM_p_Alloc(sizeof(OBJ_tdst_ValueRecord_), nullptr));
  *record = {};
  loaded->pst_Extended->pst_ValueRecord = record;
  loaded->pst_Extended->pst_ValueRecord->aul_Trailing[9] = 0x55;
  loaded->pst_Extended->pst_ValueRecord->aul_Trailing[8] = 0x11;
  loaded->pst_Extended->uw_FlagsAInit = 7;
  loaded->pst_Extended->uw_FlagsA = 1;
  loaded->uc_MiscFlags |= OBJ_MiscFlag_InitDone;
  loaded->ul_StatusAndControlFlags |= OBJ_CtlFlag_InitInvisible;
  ENG_ReinitOneWorld(w, 15);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&w->st_AllObjects), 1u);
  EXPECT_EQ(w->st_AllObjects.base[0].p, loaded);
  EXPECT_EQ(loaded->pst_Extended->pst_ValueRecord->aul_Trailing[8], 0x55u);
  EXPECT_EQ(loaded->pst_Extended->uw_FlagsA, 7);
  EXPECT_EQ(loaded->uc_MiscFlags & OBJ_MiscFlag_InitDone, 0);
  EXPECT_NE(loaded->ul_StatusAndControlFlags & OBJ_CtlFlag_Invisible, 0u);
  EXPECT_EQ(ENG_gb_ReinitInProgress, 0);
}

TEST_F(ReinitTest, ModeTwentyReinitialisesOnlyBlockedObjectsAndKeepsThemBlocked) {
  WOR_tdst_World_* w = NewWorld();
  OBJ_tdst_GameObject_* blocked = Add(w, OBJ_IdFlag_Base | OBJ_IdFlag_Extended);
  OBJ_tdst_GameObject_* free = Add(w, OBJ_IdFlag_Base | OBJ_IdFlag_Extended);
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
  kept->pst_Base->pst_Hierarchy->pst_Father = nullptr;
  dropped->pst_Base->pst_Hierarchy->pst_Father = father;
  ENG_ReinitOneObject(kept, 13);
  ENG_ReinitOneObject(dropped, 13);
  EXPECT_EQ(kept->pst_Base->pst_Hierarchy->pst_Father, father);
  EXPECT_EQ(dropped->ul_IdentityFlags & OBJ_IdFlag_Hierarchy, 0u);
  EXPECT_EQ(dropped->pst_Base->pst_Hierarchy, nullptr);
  EXPECT_EQ(TAB_pst_PFtable_GetElemWithPointer(&w->st_EOT.st_Hierarchy, dropped), nullptr);
  WOR_tdst_World_* empty = NewWorld();
  ENG_DestroyAllGeneratedGAOs(empty, 1, 0);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&empty->st_AllObjects), 0u);
}

}  // namespace

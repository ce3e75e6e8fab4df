#include "engine/shell/WORmain.h"

#include <gtest/gtest.h>

#include "engine/shell/EOTservices.h"
#include "engine/shell/OBJmain.h"
#include "world_fixture.h"

namespace {

using MembershipTest = WorldTest;

bool In(TAB_tdst_PFtable_* t, OBJ_tdst_GameObject_* o) {
  return TAB_pst_PFtable_GetElemWithPointer(t, o) != nullptr;
}

TEST_F(MembershipTest, ActivationAndVisibilityFollowTheFlags) {
  WOR_tdst_World_* w = NewWorld();
  struct Case {
    const char* what;
    uint32_t identity, control;
    bool active, visible, light;
  };
  const Case cases[] = {
      {"a visual", OBJ_IdFlag_Base | OBJ_IdFlag_Visual, 0, true, true, false},
      {"nothing to show", 0, 0, true, false, false},
      {"shown without a visual by the mode bit", 0, OBJ_CtlFlag_VisibleWithoutVisual, true, true, false},
      {"a light without a visual", OBJ_IdFlag_Extended | OBJ_IdFlag_Light, 0, true, true, true},
      {"a bone", OBJ_IdFlag_Bone | OBJ_IdFlag_Base | OBJ_IdFlag_Visual, 0, false, false, false},
      {"inactive and invisible", OBJ_IdFlag_Base | OBJ_IdFlag_Visual,
       OBJ_CtlFlag_Inactive | OBJ_CtlFlag_Invisible, false, false, false},
      {"killed", OBJ_IdFlag_Base | OBJ_IdFlag_Visual, OBJ_CtlFlag_ActivationBlocked, false, true, false},
  };
  for (const Case& c : cases) {
    OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(c.identity);
    o->ul_StatusAndControlFlags |= c.control;
    o->uc_InView = 7;
    WOR_World_AddLoadedObject(w, o, 0);
    EXPECT_TRUE(In(&w->st_AllObjects, o)) << c.what;
    EXPECT_EQ((o->ul_StatusAndControlFlags & OBJ_StFlag_Active) != 0, c.active) << c.what;
    EXPECT_EQ(In(&w->st_ActivObjects, o), c.active) << c.what;
    EXPECT_EQ((o->ul_StatusAndControlFlags & OBJ_StFlag_Visible) != 0, c.visible) << c.what;
    EXPECT_EQ(In(&w->st_LightObjects, o), c.light) << c.what;
    if ((c.control & OBJ_CtlFlag_Invisible) != 0) {
      EXPECT_EQ(o->uc_InView, 0) << c.what;
    }
  }
}

TEST_F(MembershipTest, EngineTablesByIdentity) {
  WOR_tdst_World_* w = NewWorld();
  OBJ_tdst_GameObject_* father = OBJ_GameObject_Create(OBJ_IdFlag_Bone);
  OBJ_tdst_GameObject_* o =
      OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Anim | OBJ_IdFlag_Dyna | OBJ_IdFlag_Hierarchy |
                            OBJ_IdFlag_Extended | OBJ_IdFlag_Events);
  o->pst_Base->pst_Hierarchy->pst_Father = father;
  WOR_World_AddLoadedObject(w, father, 0);
  WOR_World_AddLoadedObject(w, o, 0);
  for (TAB_tdst_PFtable_* t : {&w->st_EOT.st_Anims, &w->st_EOT.st_Dyna, &w->st_EOT.st_Hierarchy,
                               &w->st_EOT.st_BoneHanging, &w->st_EOT.st_Events})
    EXPECT_TRUE(In(t, o));
  EXPECT_FALSE(In(&w->st_EOT.st_ColMap, o));
  WOR_DeactivateObject(o, w);
  for (TAB_tdst_PFtable_* t : {&w->st_ActivObjects, &w->st_EOT.st_Anims, &w->st_EOT.st_Dyna,
                               &w->st_EOT.st_Hierarchy, &w->st_EOT.st_BoneHanging, &w->st_EOT.st_Events})
    EXPECT_FALSE(In(t, o));
  WOR_RemoveHolesInTables(w);
  EXPECT_EQ(TAB_ul_PFtable_GetNbHoles(&w->st_ActivObjects), 0u);
}

TEST_F(MembershipTest, DetachDependsOnTheWorldAndTheWorldCount) {
  WOR_tdst_World_* super = NewWorld();
  WOR_SetSuperWorld(super);
  WOR_tdst_World_* other = NewWorld();
  // From a world other than the super world only the table of all objects changes.
  OBJ_tdst_GameObject_* a = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual);
  WOR_World_AddLoadedObject(other, a, 0);
  WOR_World_DetachObject(other, a);
  EXPECT_FALSE(In(&other->st_AllObjects, a));
  EXPECT_TRUE(In(&other->st_ActivObjects, a));
  // Held by two worlds, it leaves the super world's tables but stays active and visible.
  OBJ_tdst_GameObject_* b = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual);
  b->w_WorldCount = 2;
  WOR_World_AddLoadedObject(super, b, 0);
  WOR_World_DetachObject(super, b);
  EXPECT_FALSE(In(&super->st_ActivObjects, b));
  EXPECT_EQ(b->ul_StatusAndControlFlags & (OBJ_StFlag_Active | OBJ_StFlag_Visible),
            OBJ_StFlag_Active | OBJ_StFlag_Visible);
  EXPECT_EQ(b->ul_StatusAndControlFlags & 0x600000u, 0x600000u);
  // A father detached from the super world cuts its children loose.
  OBJ_tdst_GameObject_* f = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual);
  OBJ_tdst_GameObject_* c = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy);
  c->pst_Base->pst_Hierarchy->pst_Father = f;
  WOR_World_AddLoadedObject(super, f, 0);
  WOR_World_AddLoadedObject(super, c, 0);
  WOR_World_AttachGameObject(super, c, 0);
  EXPECT_NE(f->ul_StatusAndControlFlags & OBJ_StFlag_HasChildren, 0u);
  WOR_World_DetachObject(super, f);
  EXPECT_EQ(c->ul_IdentityFlags & OBJ_IdFlag_Hierarchy, 0u);
  EXPECT_EQ(c->pst_Base->pst_Hierarchy, nullptr);
  EXPECT_FALSE(In(&super->st_EOT.st_Hierarchy, c));
  for (OBJ_tdst_GameObject_* o : {a, b, f}) OBJ_GameObject_Delete(o, 0);
  WOR_SetSuperWorld(nullptr);
}

TEST_F(MembershipTest, WorldActivationMarksObjectsOnce) {
  WOR_tdst_World_* w = NewWorld();
  OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(0);
  WOR_World_AddLoadedObject(w, o, 0);
  WOR_ActivateWorldObjects(w);
  EXPECT_NE(o->ul_StatusAndControlFlags & OBJ_CtlFlag_Process, 0u);
  EXPECT_EQ(o->f_FactorA, -1.0f);
  EXPECT_EQ(o->f_FactorB, 0.0f);
  o->f_FactorA = 2.0f;
  WOR_ActivateWorldObjects(w);
  EXPECT_EQ(o->f_FactorA, 2.0f);
  WOR_DeactivateWorldObjects(w);
  EXPECT_EQ(o->ul_StatusAndControlFlags & OBJ_CtlFlag_Process, 0u);
}

}  // namespace

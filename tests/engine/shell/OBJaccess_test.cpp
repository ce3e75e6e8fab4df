/*
 * Checks the status word, flag filter, name, world link and normal-map query of game objects.
 * Objects are built by hand, changed through one call, and then judged by their own fields and,
 * where a world is involved, by the world's tables, since both have to tell the same story. The
 * normal-map test needs no world: it hangs a visual, geometry and materials made on the stack from
 * one object. Three of the tests run from tables of rows.
 */
#include "engine/shell/OBJaccess.h"

#include <gtest/gtest.h>

#include "engine/shell/OBJmain.h"
#include "engine/shell/WORmain.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATstruct.h"
#include "world_fixture.h"

namespace {

using ObjectFlagsTest = WorldTest;

TEST_F(ObjectFlagsTest, FlagsControlSetAppliesActivationAndVisibility) {
  struct Case {
    const char* what;
    uint32_t before, set;
    uint32_t expected;  // the resulting word
  };
  const uint32_t A = OBJ_StFlag_Active, V = OBJ_StFlag_Visible, H = OBJ_StFlag_Hidden;
  // In the first row 0x100 stays because it is a status bit that the call leaves alone. In the
  // second 0x10000000 goes although nobody cleared it, because the argument replaces the control
  // bits as a whole.
  const Case cases[] = {
      {"status bits other than 0x80 are kept", A | V | 0x100, 0x80, A | V | 0x100 | 0x80},
      {"control bits come from the argument", A | V | 0x10000000, 0x20000000, A | V | 0x20000000},
      {"inactive deactivates", A | V, OBJ_CtlFlag_Inactive, V | OBJ_CtlFlag_Inactive},
      {"invisible hides", A | V, OBJ_CtlFlag_Invisible, A | H | OBJ_CtlFlag_Invisible},
      {"clearing inactive activates", V | OBJ_CtlFlag_Inactive, 0, A | V},
      {"clearing invisible shows", A | H | OBJ_CtlFlag_Invisible, 0, A | V},
  };
  for (const Case& c : cases) {
    WOR_tdst_World_* w = NewWorld();
    OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual);
    // Active and Visible are held back while the object joins the world, and the full starting
    // word is stored directly afterwards. That store changes the word alone: the world's active
    // table stays as joining left it.
    o->ul_StatusAndControlFlags = c.before & ~(A | V);
    WOR_World_AddLoadedObject(w, o, 0);
    o->ul_StatusAndControlFlags = c.before;
    OBJ_FlagsControlSet(o, c.set);
    EXPECT_EQ(o->ul_StatusAndControlFlags, c.expected) << c.what;
    // The bit and the table must agree: Active is set exactly when the world's active table lists
    // the object.
    EXPECT_EQ(TAB_pst_PFtable_GetElemWithPointer(&w->st_ActivObjects, o) != nullptr, (c.expected & A) != 0)
        << c.what;
    DestroyWorlds();
  }
}

TEST_F(ObjectFlagsTest, FlagFilter) {
  OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_Extended);
  // This change adds the value record, which has to exist before its first word is written below.
  OBJ_ChangeIdentityFlags(o, OBJ_IdFlag_Extended | OBJ_IdFlag_ValueRecord, 0xFFFFFFFFu);
  o->pst_Extended->uw_FlagsA = 0x6;
  o->pst_Extended->pst_ValueRecord->aul_Words[0] = 0x3;
  struct Case {
    uint32_t any, none;
    int32_t kind;
    bool expected;
  };
  // The two words set above explain the later rows. uw_FlagsA is 0x6, so kind 3 passes with 0x2;
  // kind 13 fails with 0x3 because bit 0x1 is missing, and passes with 0x6. One set bit of none is
  // enough to reject: the fourth row finds ValueRecord but also Extended.
  const Case cases[] = {
      {0xFFFFFFFFu, 0, 1, true},  // test byte 0 and no filter
      {0x1, 0, 1, false},
      {OBJ_IdFlag_ValueRecord, 0, 0, true},
      {OBJ_IdFlag_ValueRecord, OBJ_IdFlag_Extended, 0, false},
      {0x2, 0, 3, true},
      {0x3, 0, 13, false},  // all bits of any
      {0x6, 0, 13, true},
      {0x1, 0, 2, true},
      {0x4, 0, 20, false},
      {0x1, 0x2, 20, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OBJ_b_TestFlag(o, c.any, c.none, c.kind), c.expected) << c.kind << " " << c.any;
  // The test byte, the value record's two words and the capability flags may be empty: a word of 0
  // passes the unfiltered test (any and all alike) and fails a filtered one; the control flags may not.
  OBJ_tdst_GameObject_* empty = OBJ_GameObject_Create(OBJ_IdFlag_Extended);
  OBJ_ChangeIdentityFlags(empty, OBJ_IdFlag_Extended | OBJ_IdFlag_ValueRecord, 0xFFFFFFFFu);
  empty->pst_Extended->uw_FlagsA = 0;
  empty->ul_StatusAndControlFlags = 0;
  for (int32_t kind : {1, 2, 3, 4, 11, 12, 13, 14}) {
    EXPECT_TRUE(OBJ_b_TestFlag(empty, 0xFFFFFFFFu, 0, kind)) << kind;
    EXPECT_FALSE(OBJ_b_TestFlag(empty, 0x1, 0, kind)) << kind;
  }
  EXPECT_FALSE(OBJ_b_TestFlag(empty, 0xFFFFFFFFu, 0, 5));
  EXPECT_FALSE(OBJ_b_TestFlag(empty, 0xFFFFFFFFu, 0, 15));
  OBJ_GameObject_Delete(empty, 0);
  EXPECT_STREQ(OBJ_GetName(nullptr), "None");
  EXPECT_STREQ(OBJ_GetName(o), "Invalid Key");
  // Until its address is registered the object has only a fixed text for a name; afterwards the
  // name is the key in lower-case hexadecimal between brackets.
  manager_->AddAddressWithKey(0xBEEF, reinterpret_cast<uintptr_t>(o));
  EXPECT_STREQ(OBJ_GetName(o), "(beef)");
  OBJ_GameObject_Delete(o, 0);
}

TEST_F(ObjectFlagsTest, WorldAssignmentMovesGeneratedObjects) {
  WOR_tdst_World_* a = NewWorld();
  WOR_tdst_World_* b = NewWorld();
  OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_Generated);
  OBJ_SetWorldOfObject(o, a);
  // Giving the same world twice must not list the object twice, so the count stays 1.
  OBJ_SetWorldOfObject(o, a);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&a->st_AllObjects), 1u);
  OBJ_SetWorldOfObject(o, b);
  EXPECT_EQ(o->pst_World, b);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&a->st_AllObjects), 0u);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&b->st_AllObjects), 1u);
}

// A normal map counts only on geometry flagged for it, through the element's material: a multi-material
// entry held to the last one, none for an empty multi-material, the default material for none at all.
TEST(ObjectQueries, NormalMapFollowsTheElementsMaterials) {
  MAT_tdst_MTLevel_ normalLevel{};
  normalLevel.ul_AdditionalFlags = MAT_Cul_AF_NormalMap;
  MAT_tdst_MultiTexture_ plain{}, mapped{};
  plain.st_Id.i_Type = GRO_MaterialMultiTexture;
  mapped.st_Id.i_Type = GRO_MaterialMultiTexture;
  mapped.pst_FirstLevel = &normalLevel;
  MAT_tdst_Material_* subs[] = {reinterpret_cast<MAT_tdst_Material_*>(&plain),
                                reinterpret_cast<MAT_tdst_Material_*>(&mapped)};
  MAT_tdst_Multi_ multi{}, empty{};
  multi.st_Id.i_Type = empty.st_Id.i_Type = GRO_MaterialMulti;
  multi.l_NumberOfSubMaterials = 2;
  // Entry 0 is plain and entry 1 is mapped. Index 7 is held to 2 - 1 = 1 and so finds the normal
  // map, while index 0 does not.
  multi.dpst_SubMaterial = subs;

  GEO_tdst_ElementIndexedTriangles_ elements[1]{};
  GEO_tdst_Object_ geo{};
  geo.st_Id.i_Type = GRO_Geometric;
  geo.l_NbElements = 1;
  geo.dst_Element = elements;
  GRO_tdst_Visu_ visu{};
  visu.pst_Object = &geo.st_Id;
  OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual);
  o->pst_Base->pst_Visu = &visu;

  struct Case {
    const char* what;
    uint32_t geoFlags;
    GRO_tdst_Struct_* material;
    int16_t elementMaterial;
    bool expected;
  };
  const Case cases[] = {
      {"geometry not flagged", 0, &mapped.st_Id, 0, false},
      {"normal-mapped material", 0x2000000, &mapped.st_Id, 0, true},
      {"plain material", 0x2000000, &plain.st_Id, 0, false},
      {"multi-material entry 0", 0x2000000, &multi.st_Id, 0, false},
      {"multi-material index held to the last entry", 0x2000000, &multi.st_Id, 7, true},
      {"empty multi-material", 0x2000000, &empty.st_Id, 1, false},
      {"no material: the default one", 0x2000000, nullptr, 0, false},
  };
  for (const Case& c : cases) {
    geo.ul_Flags = c.geoFlags;
    visu.pst_Material = c.material;
    elements[0].l_MaterialId = c.elementMaterial;
    EXPECT_EQ(OBJ_b_HasNormalMap(o), c.expected) << c.what;
  }
  EXPECT_FALSE(OBJ_b_HasNormalMap(nullptr));
  // The visual is a local variable of the test, so it is unhooked before the deletion, which must
  // not treat it as the object's own.
  o->pst_Base->pst_Visu = nullptr;
  OBJ_GameObject_Delete(o, 0);
}

}  // namespace

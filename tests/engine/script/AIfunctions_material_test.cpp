// The material, light and text family: sub-material selection, texture-coordinate animation kinds,
// level switches, local alpha and threshold bits, reference counts of material replacement and
// duplication, and light ranges by kind.
#include "engine/script/AIfunctions_material.h"

#include <gtest/gtest.h>

#include "engine/base/BIGopen.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"
#include "script_fixture.h"

namespace {

// A multi-texture material on the stack, with one level, held by enough references that a release
// never frees it.
struct Texture {
  // Both structures are zeroed, so a test sees only the bits it sets itself or the function under
  // test writes.
  MAT_tdst_MultiTexture_ mt{};
  MAT_tdst_MTLevel_ level{};
  Texture() {
    mt.st_Id.i_Type = GRO_MaterialMultiTexture;
    mt.st_Id.l_NbRef = 5;
    // The pointer leads into this same object, so a copied Texture would still point at the level
    // of the original. Tests declare each one in place and hand out pointers to it.
    mt.pst_FirstLevel = &level;
  }
  // Views the multi-texture as the general material type that the lookup returns, so results can
  // be compared by address.
  MAT_tdst_Material_* Material() { return reinterpret_cast<MAT_tdst_Material_*>(&mt); }
};

// The smallest object the material functions can work on: identity flags that announce a visual
// and a base part, and the chain from object to base to visual to material. The links point into
// the struct itself, so it must not be copied.
struct Visible {
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_BasicParts_ base{};
  GRO_tdst_Visu_ visu{};
  // Storing the material takes no reference. Counts in the tests therefore start from the 5 that
  // Texture sets, and a null material is allowed.
  explicit Visible(GRO_tdst_Struct_* material) {
    o.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
    o.pst_Base = &base;
    base.pst_Visu = &visu;
    visu.pst_Material = material;
  }
};

using MaterialFamilyTest = script_test::ScriptTest;

TEST_F(MaterialFamilyTest, SubMaterialsArePickedByIndexModuloTheCountOrByKey) {
  Texture t0, t1, t2;
  MAT_tdst_Material_* subs[3] = {t0.Material(), t1.Material(), t2.Material()};
  MAT_tdst_Multi_ multi{};
  multi.st_Id.i_Type = GRO_MaterialMulti;
  multi.l_NumberOfSubMaterials = 3;
  multi.dpst_SubMaterial = subs;
  Visible withMulti(&multi.st_Id), withSingle(&t0.mt.st_Id), none(nullptr);
  // Index 5 with three sub-materials gives 5 % 3 = 2, the third one.
  EXPECT_EQ(MAT_ValidateSUBMAT_C(&withMulti.o, 5), t2.Material());
  EXPECT_EQ(MAT_ValidateSUBMAT_C(&withMulti.o, 0), t0.Material());
  EXPECT_EQ(MAT_ValidateSUBMAT_C(&withSingle.o, 7), t0.Material()) << "a plain material is itself";
  EXPECT_EQ(MAT_ValidateSUBMAT_C(&withMulti.o, 0x01000000u), nullptr) << "a key, not an index, and not loaded";
  EXPECT_EQ(MAT_ValidateSUBMAT_C(&none.o, 0), nullptr);
  EXPECT_EQ(MAT_ValidateSUBMAT_C(nullptr, 0), nullptr);
}

// Even kinds work on the U word and odd ones on the V word for kinds 2 to 5. Kinds 2 and 3 clear
// the speed flag of their axis, 4 and 5 set it. Kind 0 writes the scale, and 6 and 7 go to the
// extended flags.
TEST_F(MaterialFamilyTest, MovementKindsSetScrollingFlagsAndAnimationWords) {
  struct Case {
    int32_t kind;
    float value;
    uint32_t flagsSet, flagsClear;
  } const cases[] = {
      {2, 0.5f, 0, MAT_Cul_LF_SpeedU}, {3, 0.5f, 0, MAT_Cul_LF_SpeedV},
      {4, 0.5f, MAT_Cul_LF_SpeedU, 0}, {5, 0.5f, MAT_Cul_LF_SpeedV, 0},
  };
  for (const Case& c : cases) {
    Texture t;
    // Kinds 2 and 3 start with their speed flag set, so an expected 0 proves that it was cleared.
    // Kinds 4 and 5 start from 0 and must end with exactly their own flag.
    t.level.ul_Flags = c.flagsClear;
    Visible v(&t.mt.st_Id);
    AI_EvalFunc_MAT_MT_MovementSet_C(&v.o, 0, 0, c.kind, c.value);
    EXPECT_EQ(t.level.ul_Flags, c.flagsSet) << "kind " << c.kind;
    const uint32_t word = c.kind % 2 == 0 ? t.level.ul_UVAnimU : t.level.ul_UVAnimV;
    // The mask takes bits 1 to 15 and leaves out bit 0, so a change to bit 0 alone would not pass.
    EXPECT_NE(word & 0xFFFEu, 0u) << "kind " << c.kind << " writes its word's position bits";
  }
  Texture t;
  Visible v(&t.mt.st_Id);
  AI_EvalFunc_MAT_MT_MovementSet_C(&v.o, 0, 0, 0, 2.0f);
  EXPECT_FLOAT_EQ(MAT_GetScale(t.level.ul_UVAnimU), 2.0f);
  // The fraction is cut, not rounded: 300.9 is stored as 300 (0x12C) beside the marker bit 0x8000,
  // which makes 0x812C in the low half.
  AI_EvalFunc_MAT_MT_MovementSet_C(&v.o, 0, 0, 7, 300.9f);
  EXPECT_EQ(t.level.ul_ExtendedFlags & 0xFFFFu, 0x8000u | 300u);
  // Fills the top byte, where the alpha threshold lives, so the next call can show that it clears
  // 0x8000 without touching that byte.
  t.level.ul_ExtendedFlags |= 0xAB000000u;
  AI_EvalFunc_MAT_MT_MovementSet_C(&v.o, 0, 0, 6, 0.25f);
  EXPECT_EQ(t.level.ul_ExtendedFlags & 0x8000u, 0u);
  EXPECT_EQ(t.level.ul_ExtendedFlags >> 24, 0xABu) << "the threshold stays";
  // Neither an unknown kind (8) nor a level index past the end of the list may write anything, so
  // the U word is compared with its value from before both calls.
  const uint32_t before = t.level.ul_UVAnimU;
  AI_EvalFunc_MAT_MT_MovementSet_C(&v.o, 0, 0, 8, 1.0f);
  AI_EvalFunc_MAT_MT_MovementSet_C(&v.o, 0, 1, 0, 1.0f);  // no second level
  EXPECT_EQ(t.level.ul_UVAnimU, before);
}

TEST_F(MaterialFamilyTest, LevelSwitchesLocalAlphaAndThresholdTouchOnlyTheirBits) {
  Texture t;
  // Bits 11 to 15 start clear and all their neighbours set, so a write that spills out of the
  // alpha field or clears too much shows up.
  t.level.ul_AdditionalFlags = 0xFFFF07FFu;
  t.level.ul_ExtendedFlags = 0x00123456u;
  Visible v(&t.mt.st_Id);
  // A last argument of 0 raises the Disabled flag and 1 takes it away; the MT variant below acts
  // on the same flag.
  AI_EvalFunc_MATEnableMltxtLvl_C(&v.o, 0, 0, 0);
  EXPECT_EQ(t.level.ul_Flags, MAT_Cul_LF_Disabled);
  AI_EvalFunc_MATEnableMltxtLvlMT_C(&v.o, 0, 0, 0, 1);
  EXPECT_EQ(t.level.ul_Flags, 0u);
  // 0x3F is cut to five bits, 0x1F, and shifted by 11 to 0xF800, which fills the gap. The next
  // call writes 2 << 11 = 0x1000, so the old field has to be cleared first, not just combined with
  // the new value.
  AI_EvalFunc_SetLocalAlpha_C(&v.o, 0, 0, 0x3F);
  EXPECT_EQ(t.level.ul_AdditionalFlags, 0xFFFFFFFFu) << "five bits at bit 11";
  AI_EvalFunc_SetLocalAlpha_C(&v.o, 0, 0, 0x2);
  EXPECT_EQ(t.level.ul_AdditionalFlags, 0xFFFF17FFu);
  // Only the low byte of 0x1C8 is kept. 0xC8 lands in bits 24 to 31 and the lower 24 bits stay
  // 0x123456.
  AI_EvalFunc_SetALPHATRESH_C(&v.o, 0, 0, 0x1C8);
  EXPECT_EQ(t.level.ul_ExtendedFlags, 0xC8123456u);
}

TEST_F(MaterialFamilyTest, MaterialKeysNameLoadedMaterialsAndReplacingKeepsCountsRight) {
  Texture loaded, old;
  BFManager manager;
  manager.BeforeLoading();
  // Registers the stack material under a key as a load would. The neighbouring key 0x2A000011 is
  // left out on purpose and serves as the missing one.
  manager.AddAddressWithKey(0x2A000010u, reinterpret_cast<uintptr_t>(loaded.Material()));
  Visible v(&old.mt.st_Id);
  EXPECT_EQ(MAT_ValidateSUBMAT_C(&v.o, 0x2A000010u), loaded.Material());
  EXPECT_EQ(MAT_ValidateSUBMAT_C(&v.o, 0x2A000011u), nullptr);
  AI_EvalFunc_MATSetMat_C(&v.o, 0x2A000011u);
  EXPECT_EQ(v.visu.pst_Material, &old.mt.st_Id) << "a key not loaded changes nothing";
  AI_EvalFunc_MATSetMat_C(&v.o, 0x2A000010u);
  EXPECT_EQ(v.visu.pst_Material, &loaded.mt.st_Id);
  // Replacement moves one reference: the old material goes from 5 to 4 and the new one from 5 to
  // 6.
  EXPECT_EQ(old.mt.st_Id.l_NbRef, 4);
  EXPECT_EQ(loaded.mt.st_Id.l_NbRef, 6);
  AI_EvalFunc_MATSetMat_C(&v.o, 0x2A000010u);
  EXPECT_EQ(loaded.mt.st_Id.l_NbRef, 6) << "the material in use changes no count";
  manager.AfterLoading();
}

TEST_F(MaterialFamilyTest, ConstantColourGoesToTheMaterialAndMarksTheObject) {
  Texture t;
  Visible v(&t.mt.st_Id);
  // The object's word starts at 0, so the 1 expected below can only come from this call.
  AI_EvalFunc_MATSetConstant_C(&v.o, 0x11223344u, 0);
  EXPECT_EQ(t.mt.ul_Color, 0x11223344u);
  EXPECT_EQ(v.o.ul_WordB, 1u);
}

TEST_F(MaterialFamilyTest, CopyingAMaterialMovesOneReference) {
  Texture mine, theirs;
  Visible a(&mine.mt.st_Id), b(&theirs.mt.st_Id);
  // The first object takes the material of the second: its own drops from 5 to 4 and the shared
  // one rises from 5 to 6.
  AI_EvalFunc_MATCopyMATFromGAO_C(&a.o, &b.o);
  EXPECT_EQ(a.visu.pst_Material, &theirs.mt.st_Id);
  EXPECT_EQ(mine.mt.st_Id.l_NbRef, 4);
  EXPECT_EQ(theirs.mt.st_Id.l_NbRef, 6);
  AI_EvalFunc_MATCopyMATFromGAO_C(&a.o, &b.o);
  EXPECT_EQ(theirs.mt.st_Id.l_NbRef, 6) << "the material in use changes no count";
}

TEST_F(MaterialFamilyTest, DuplicatingGivesTheObjectItsOwnCopy) {
  // Made by the library and not on the stack, since this test runs the counts down to the last
  // reference.
  MAT_tdst_MultiTexture_* shared = MAT_pst_CreateMultiTexture(nullptr);
  ASSERT_NE(shared, nullptr);
  auto* material = reinterpret_cast<MAT_tdst_Material_*>(shared);
  // One reference stands for the object below and one for the test itself. Duplication gives up
  // the object's, which leaves the 1 expected on the shared material.
  MAT_AddRef(material);
  MAT_AddRef(material);
  Visible v(&shared->st_Id);
  AI_EvalFunc_OBJ_DuplicateMaterial_C(&v.o);
  ASSERT_NE(v.visu.pst_Material, &shared->st_Id);
  EXPECT_EQ(shared->st_Id.l_NbRef, 1);
  EXPECT_EQ(v.visu.pst_Material->l_NbRef, 1);
  // The copy and the original each have one reference left, so both are given back here.
  MAT_Release(reinterpret_cast<MAT_tdst_Material_*>(v.visu.pst_Material));
  MAT_Release(material);
}

// Kinds 0, 2 and 3 accept new ranges, kinds 1 and 4 keep 5 and 10. A negative value leaves its own
// end alone, so near -1 with far 50 gives 5 and 50.
TEST_F(MaterialFamilyTest, LightRangesChangeOnlyForPointLikeKindsAndOnlyWhenNotNegative) {
  struct Case {
    uint32_t kind;
    float nearValue, farValue, expectNear, expectFar;
  } const cases[] = {
      {0, 1.0f, 50.0f, 1.0f, 50.0f}, {2, -1.0f, 50.0f, 5.0f, 50.0f}, {3, 2.0f, -3.0f, 2.0f, 10.0f},
      {1, 1.0f, 50.0f, 5.0f, 10.0f}, {4, 1.0f, 50.0f, 5.0f, 10.0f},
  };
  for (const Case& c : cases) {
    LIGHT_tdst_Light_ light{};
    // The kind shares its word with other flags, and one of them is set here beside it.
    light.st_Id.ul_Flags = 0x10000u | c.kind;
    light.f_Near = 5.0f;
    light.f_Far = 10.0f;
    OBJ_tdst_ExtraParts_ extended{};
    extended.pst_Light = &light.st_Id;
    OBJ_tdst_GameObject_ o{};
    o.ul_IdentityFlags = OBJ_IdFlag_Light | OBJ_IdFlag_Extended;
    o.pst_Extended = &extended;
    AI_EvalFunc_LightSetNearFar_C(&o, c.nearValue, c.farValue);
    EXPECT_EQ(light.f_Near, c.expectNear) << "kind " << c.kind;
    EXPECT_EQ(light.f_Far, c.expectFar) << "kind " << c.kind;
    // Colour, unlike range, is set for every kind in the table.
    AI_EvalFunc_LightSetColor_C(&o, 0xFF00FF00u);
    EXPECT_EQ(light.ul_Color, 0xFF00FF00u);
  }
  // Nothing is compared here: the call just has to return when there is no object.
  AI_EvalFunc_LightSetColor_C(nullptr, 1);
}

}  // namespace

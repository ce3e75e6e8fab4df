// The character-effect family: the modifier search through reference modifiers and group ranges, trigger
// state and durations, selectors, stops and kills, entries and object-effect freezing.
#include "engine/script/AIfunctions_cfx.h"

#include <gtest/gtest.h>

#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_CharacterFXBeam.h"
#include "engine/modifiers/MDFmodifier_CharacterFxRef.h"
#include "engine/objects/OBJstruct.h"

namespace {

// An object whose chain holds: a reference to `shared` (groups 1..3), then its own modifier (10..20).
struct Character {
  CFX_tdst_GroupManager_ sharedGroups[2]{};
  CFX_tdst_GroupManager_ ownGroups[3]{};
  CFX_tdst_Entry_ alphas[2]{};
  CFX_tdst_Entry_ particles[1]{};
  tdstCharacterFX_BeamManager_ objectFX[2]{};
  MDF_CharacterFX shared{}, own{};
  MDF_CharacterFXRef ref{};
  MDF_Modifier other{};
  OBJ_tdst_ExtraParts_ extended{};
  OBJ_tdst_GameObject_ o{};
  Character() {
    shared.ul_Type = own.ul_Type = MDF_Cul_Type_CharacterFX;
    shared.l_FirstGroup = 1;
    shared.l_LastGroup = 3;
    sharedGroups[0].l_GroupId = 2;
    sharedGroups[1].l_GroupId = 3;
    shared.ul_NbGroups = 2;
    shared.dst_Groups = sharedGroups;
    own.l_FirstGroup = 10;
    own.l_LastGroup = 20;
    ownGroups[0].l_GroupId = 12;
    ownGroups[1].l_GroupId = 12;
    ownGroups[1].al_Selectors[0] = 5;
    ownGroups[1].al_Selectors[1] = 6;
    ownGroups[2].l_GroupId = 15;
    own.ul_NbGroups = 3;
    own.dst_Groups = ownGroups;
    alphas[1].l_Id = 7;
    own.ul_NbAlphas = 2;
    own.dst_Alphas = alphas;
    particles[0].l_Id = 4;
    own.ul_NbParticles = 1;
    own.dst_Particles = particles;
    own.ul_NbObjectFX = 2;
    own.dst_ObjectFX = objectFX;
    ref.ul_Type = MDF_Cul_Type_CharacterFXRef;
    ref.pst_Referenced = &shared;
    other.ul_Type = 23;
    other.pst_Next = &ref;
    ref.pst_Next = &own;
    extended.pst_Modifiers = &other;
    o.pst_Extended = &extended;
  }
  ~Character() { ref.pst_Referenced = nullptr; }  // the reference does not own `shared`
  Character(const Character&) = delete;
  Character& operator=(const Character&) = delete;
};

TEST(CharacterFXFamilyTest, TheModifierHoldingTheGroupIsFoundThroughReferences) {
  Character c;
  EXPECT_EQ(CFX_GetCharacterFXModifier(&c.o, 2), &c.shared) << "through the reference modifier";
  EXPECT_EQ(CFX_GetCharacterFXModifier(&c.o, 15), &c.own) << "outside the first range";
  EXPECT_EQ(CFX_GetCharacterFXModifier(&c.o, -1), &c.shared);
  EXPECT_EQ(CFX_GetCharacterFXModifier(&c.o, 5), nullptr);
  c.ref.pst_Referenced = nullptr;
  EXPECT_EQ(CFX_GetCharacterFXModifier(&c.o, -1), &c.own) << "an empty reference is skipped";
  OBJ_tdst_GameObject_ bare{};
  EXPECT_EQ(CFX_GetCharacterFXModifier(&bare, -1), nullptr);
  EXPECT_EQ(CFX_GetCharacterFXModifier(nullptr, -1), nullptr);
}

TEST(CharacterFXFamilyTest, TriggersSetTheRequestDurationAndTarget) {
  Character c;
  OBJ_tdst_GameObject_ target{};
  AI_EvalFunc_CFX_GroupTrigger_C(&c.o, 2);
  EXPECT_EQ(c.sharedGroups[0].ul_Flags, CFX_Cul_GroupTrigger);
  EXPECT_EQ(c.sharedGroups[0].f_TriggerDuration, -1.0f);
  AI_EvalFunc_CFX_GroupTriggerWithDuration_C(&c.o, 3, 0.0f);
  EXPECT_EQ(c.sharedGroups[1].f_TriggerDuration, 0.0f) << "a zero duration is kept";
  AI_EvalFunc_CFX_GroupTriggerAtGao_C(&c.o, 15, &target);
  EXPECT_EQ(c.ownGroups[2].pst_Target, &target);
  EXPECT_EQ(AI_EvalFunc_CFX_GroupSTrigger_C(&c.o, 12, 5, 6), &c.ownGroups[1]) << "the selectors choose";
  EXPECT_EQ(AI_EvalFunc_CFX_GroupSTriggerWithDuration_C(&c.o, 12, 2.0f, 9, 9), &c.ownGroups[0])
      << "unmatched selectors fall back to the plain group";
  EXPECT_EQ(c.ownGroups[0].f_TriggerDuration, 2.0f);
  EXPECT_EQ(AI_EvalFunc_CFX_GroupSTrigger_C(&c.o, 14, 0, 0), nullptr);
}

TEST(CharacterFXFamilyTest, StopsAndKillsReachOnlyHeldGroups) {
  Character c;
  AI_EvalFunc_CFX_GroupTrigger_C(&c.o, 15);
  AI_EvalFunc_CFX_GroupKill_C(&c.o, 15);
  EXPECT_EQ(c.ownGroups[2].ul_Flags, CFX_Cul_GroupKilled);
  AI_EvalFunc_CFX_GroupSStop_C(&c.o, 12, 5, 6);
  EXPECT_EQ(c.ownGroups[1].ul_Flags, CFX_Cul_GroupStopping);
  EXPECT_EQ(c.ownGroups[0].ul_Flags, 0u);
  AI_EvalFunc_CFX_GroupKill_C(&c.o, 30);  // no modifier holds it
  AI_EvalFunc_CFX_GroupStopAll_C(&c.o);
  for (const CFX_tdst_GroupManager_& g : c.sharedGroups) EXPECT_EQ(g.ul_Flags, CFX_Cul_GroupStopping);
  EXPECT_EQ(c.ownGroups[0].ul_Flags, CFX_Cul_GroupStopping);
}

TEST(CharacterFXFamilyTest, EntriesTriggerAndObjectEffectsFreezeInRange) {
  Character c;
  c.ref.pst_Next = nullptr;
  c.other.pst_Next = &c.own;
  AI_EvalFunc_CFX_AlphaTrigger_C(&c.o, 7);
  EXPECT_EQ(c.alphas[1].ul_Flags, CFX_Cul_EntryTrigger);
  EXPECT_EQ(c.alphas[1].f_Value, 1.0f);
  EXPECT_EQ(c.alphas[0].ul_Flags, 0u);
  AI_EvalFunc_CFX_ParticleTrigger_C(&c.o, 4);
  EXPECT_EQ(c.particles[0].f_Value, 1.0f);
  AI_EvalFunc_CFX_ObjectFXFreeze_C(&c.o, 1);
  AI_EvalFunc_CFX_ObjectFXFreeze_C(&c.o, 2);
  AI_EvalFunc_CFX_ObjectFXFreeze_C(&c.o, -1);
  EXPECT_EQ(c.objectFX[1].ul_Flags, CFX_Cul_ObjectFXFrozen);
  EXPECT_EQ(c.objectFX[0].ul_Flags, 0u);
  AI_EvalFunc_CFX_ObjectFXUnFreeze_C(&c.o, 1);
  EXPECT_EQ(c.objectFX[1].ul_Flags, 0u);
}

TEST(CharacterFXFamilyTest, BoneFormsDoNothingWithoutABone) {
  Character c;  // not animated: no bone on any channel
  AI_EvalFunc_CFX_BoneGroupTrigger_C(&c.o, 3, 15);
  AI_EvalFunc_CFX_BoneGroupKill_C(&c.o, 3, 15);
  EXPECT_EQ(AI_EvalFunc_CFX_BoneGroupSTrigger_C(&c.o, 3, 15, 0, 0), nullptr);
  EXPECT_EQ(c.ownGroups[2].ul_Flags, 0u);
}

}  // namespace

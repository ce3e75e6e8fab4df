// The character-effect family: the modifier search through reference modifiers and group ranges, trigger
// requests, durations, targets, selectors and owners, stops and kills reaching the modifier, entries and
// object-effect freezing.
#include "engine/script/AIfunctions_cfx.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/LOAHandle.h"
#include "engine/base/LOAread.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_CharacterFX.h"
#include "engine/modifiers/MDFmodifier_CharacterFxRef.h"
#include "engine/objects/OBJstruct.h"
#include "tools/mdfwriter.h"

namespace {

using tools::MdfCfxGroup;
using tools::MdfCharacterFXDesc;

// Builds a modifier the way a file would, by writing the description to bytes and loading them, so
// the tests run on loaded data rather than on fields set by hand. The caller owns the result. The
// size check uses EXPECT because ASSERT cannot be used in a function that returns a value.
MDF_CharacterFX* Loaded(OBJ_tdst_GameObject_* owner, const MdfCharacterFXDesc& d) {
  auto* m = new MDF_CharacterFX(owner, nullptr);
  m->ul_Type = MDF_Cul_Type_CharacterFX;
  std::string bytes = tools::MdfCharacterFXPayload(d);
  EXPECT_EQ(m->Load(bytes.data(), bytes.data() + bytes.size()), bytes.size());
  return m;
}

// With the default arguments this makes a plain group, the kind a selector search falls back to.
// Each group lists alpha 7, which both modifiers of Character hold, so a started group has
// something to play.
MdfCfxGroup Group(int32_t id, std::vector<int32_t> selectors = {}, int32_t owner = 0) {
  MdfCfxGroup g;
  g.id = id;
  g.selectors = std::move(selectors);
  g.owner = owner;
  g.alphas = {{7, 0}};
  return g;
}

// An object whose chain holds: another kind, a reference to `shared` (groups 2 and 3), then its own
// modifier (groups 12, 12 with selector 5 for owner 6, and 15; alphas 7 and 8, particle 4, two object
// effects).
struct Character {
  Character() {
    // The modifier chain hangs off the extended part, so both this flag and the pointer are set.
    o.ul_IdentityFlags = OBJ_IdFlag_Extended;
    o.pst_Extended = &extended;
    MdfCharacterFXDesc s;
    s.alphas = {tools::MdfCfxAlpha{}};
    s.alphas[0].id = 7;
    s.groups = {Group(2), Group(3)};
    shared = Loaded(&o, s);
    MdfCharacterFXDesc d;
    d.alphas = {tools::MdfCfxAlpha{}, tools::MdfCfxAlpha{}};
    // The ids are stored as 8 then 7, so alpha 7 sits at index 1 and a lookup that mistook the
    // id's order for its position would be noticed.
    d.alphas[0].id = 8;
    d.alphas[1].id = 7;
    d.particles = {tools::MdfCfxParticle{}};
    d.particles[0].id = 4;
    d.objects = {tools::MdfCfxObjectFX{}, tools::MdfCfxObjectFX{}};
    // The tests address these by index: 0 is the plain 12, 1 is the 12 for selector 5 and owner 6,
    // and 2 is 15. Changing the order breaks their checks.
    d.groups = {Group(12), Group(12, {5}, 6), Group(15)};
    own = Loaded(&o, d);
    ref.ul_Type = MDF_Cul_Type_CharacterFXRef;
    ref.pst_Referenced = shared;
    other.ul_Type = 23;
    // Links the chain as other, ref, own. The modifier `shared` is never linked itself and can be
    // reached only through ref.
    other.pst_Next = &ref;
    ref.pst_Next = own;
    extended.pst_Modifiers = &other;
  }
  ~Character() {
    ref.pst_Referenced = nullptr;  // the reference does not own `shared`
    delete shared;
    delete own;
  }
  // The members point at one another and the destructor deletes two modifiers, so a copy would
  // point into the original and delete them twice.
  Character(const Character&) = delete;
  Character& operator=(const Character&) = delete;
  tdstCharacterFX_GroupManager_* OwnGroups() const { return own->dst_Groups; }

  MDF_CharacterFX* shared = nullptr;
  MDF_CharacterFX* own = nullptr;
  MDF_CharacterFXRef ref{};
  MDF_Modifier other{};
  OBJ_tdst_ExtraParts_ extended{};
  OBJ_tdst_GameObject_ o{};
};

TEST(CharacterFXFamilyTest, TheModifierHoldingTheGroupIsFoundThroughReferences) {
  Character c;
  EXPECT_EQ(CFX_GetCharacterFXModifier(&c.o, 2), c.shared) << "through the reference modifier";
  EXPECT_EQ(CFX_GetCharacterFXModifier(&c.o, 15), c.own) << "outside the first range";
  // A group of -1 matches without regard to ids, so the first modifier met is the answer, here the
  // one behind the reference.
  EXPECT_EQ(CFX_GetCharacterFXModifier(&c.o, -1), c.shared);
  // The id 5 falls in the gap between the groups of `shared`, 2 and 3, and those of `own`, 12 to
  // 15.
  EXPECT_EQ(CFX_GetCharacterFXModifier(&c.o, 5), nullptr);
  c.ref.pst_Referenced = nullptr;
  EXPECT_EQ(CFX_GetCharacterFXModifier(&c.o, -1), c.own) << "an empty reference is skipped";
  OBJ_tdst_GameObject_ bare{};
  EXPECT_EQ(CFX_GetCharacterFXModifier(&bare, -1), nullptr);
  EXPECT_EQ(CFX_GetCharacterFXModifier(nullptr, -1), nullptr);
}

TEST(CharacterFXFamilyTest, TriggersAskTheGroupToStartWithTheirDurationAndTarget) {
  Character c;
  OBJ_tdst_GameObject_ target{};
  AI_EvalFunc_CFX_GroupTrigger_C(&c.o, 2);
  // A trigger only records a request; nothing plays until the modifier's Apply. Without a given
  // duration the request holds -1, which is why a duration of 0 has to be stored as it is.
  EXPECT_EQ(c.shared->dst_Groups[0].ul_Flags, CFX_Cul_GroupTrigger);
  EXPECT_EQ(c.shared->dst_Groups[0].f_RequestedDuration, -1.0f);
  AI_EvalFunc_CFX_GroupTriggerWithDuration_C(&c.o, 3, 0.0f);
  EXPECT_EQ(c.shared->dst_Groups[1].f_RequestedDuration, 0.0f) << "a zero duration is kept";
  AI_EvalFunc_CFX_GroupTriggerAtGao_C(&c.o, 15, &target);
  EXPECT_EQ(c.OwnGroups()[2].pst_Target, &target);
  EXPECT_EQ(AI_EvalFunc_CFX_GroupSTrigger_C(&c.o, 12, 5, 6), &c.OwnGroups()[1]) << "the selector chooses";
  // Selector 5 matches but its group belongs to owner 6, so asking for owner 7 yields the plain
  // group 12 at index 0 instead of nothing.
  EXPECT_EQ(AI_EvalFunc_CFX_GroupSTrigger_C(&c.o, 12, 5, 7), &c.OwnGroups()[0])
      << "another owner's is skipped";
  EXPECT_EQ(AI_EvalFunc_CFX_GroupSTriggerWithDuration_C(&c.o, 12, 2.0f, 9, 0), &c.OwnGroups()[0])
      << "an unheld selector falls back to the plain group";
  EXPECT_EQ(c.OwnGroups()[0].f_RequestedDuration, 2.0f);
  // The id 14 lies between groups of `own`, 12 and 15, but no group bears it, so there is nothing
  // to trigger.
  EXPECT_EQ(AI_EvalFunc_CFX_GroupSTrigger_C(&c.o, 14, 0, 0), nullptr);

  // The modifier's next update acts on the request: the group plays its alpha at the asked speed.
  c.own->Apply(nullptr);
  EXPECT_EQ(c.OwnGroups()[0].ul_Flags & CFX_Cul_GroupPlaying, CFX_Cul_GroupPlaying);
  EXPECT_EQ(c.OwnGroups()[2].pst_Target, nullptr) << "used by the start, then cleared";
}

TEST(CharacterFXFamilyTest, StopsAndKillsEndPlayingGroups) {
  Character c;
  AI_EvalFunc_CFX_GroupTrigger_C(&c.o, 15);
  // Turns the request into a playing group; without this update the kill below would only be
  // dropping a pending trigger.
  c.own->Apply(nullptr);
  ASSERT_NE(c.OwnGroups()[2].ul_Flags & CFX_Cul_GroupPlaying, 0u);
  AI_EvalFunc_CFX_GroupKill_C(&c.o, 15);
  // Read with no further Apply, so the kill takes effect at once and does not wait for the next
  // update.
  EXPECT_EQ(c.OwnGroups()[2].ul_Flags & (CFX_Cul_GroupActive | CFX_Cul_GroupPlaying), 0u);
  AI_EvalFunc_CFX_GroupSTrigger_C(&c.o, 12, 5, 6);
  AI_EvalFunc_CFX_GroupSStop_C(&c.o, 12, 5, 6);
  EXPECT_EQ(c.OwnGroups()[1].ul_Flags, 0u) << "a pending trigger is dropped";
  AI_EvalFunc_CFX_GroupKill_C(&c.o, 30);  // no modifier holds it
  AI_EvalFunc_CFX_GroupTrigger_C(&c.o, 2);
  AI_EvalFunc_CFX_GroupTrigger_C(&c.o, 12);
  AI_EvalFunc_CFX_GroupStopAll_C(&c.o);
  EXPECT_EQ(c.shared->dst_Groups[0].ul_Flags, 0u) << "through the reference too";
  EXPECT_EQ(c.OwnGroups()[0].ul_Flags, 0u);
}

TEST(CharacterFXFamilyTest, EntriesAskToStartAtFullSpeedAndObjectEffectsFreezeInRange) {
  Character c;
  // Takes the reference out of the chain. Since `shared` also has an alpha 7 and comes earlier,
  // the entry calls could otherwise act on it instead of on `own`.
  c.ref.pst_Next = nullptr;
  c.other.pst_Next = c.own;
  AI_EvalFunc_CFX_AlphaTrigger_C(&c.o, 7);
  EXPECT_EQ(c.own->dst_Alphas[1].ul_Flags & CFX_Cul_EntryTrigger, CFX_Cul_EntryTrigger);
  EXPECT_EQ(c.own->dst_Alphas[1].f_Speed, 1.0f);
  EXPECT_EQ(c.own->dst_Alphas[0].ul_Flags & CFX_Cul_EntryTrigger, 0u);
  AI_EvalFunc_CFX_ParticleTrigger_C(&c.o, 4);
  EXPECT_EQ(c.own->dst_Particles[0].ul_Flags & CFX_Cul_EntryTrigger, CFX_Cul_EntryTrigger);
  EXPECT_EQ(c.own->dst_Particles[0].f_Speed, 1.0f);
  // There are two object effects, so index 1 is the last valid one; 2 and -1 fall outside on
  // either side and must change nothing.
  AI_EvalFunc_CFX_ObjectFXFreeze_C(&c.o, 1);
  AI_EvalFunc_CFX_ObjectFXFreeze_C(&c.o, 2);
  AI_EvalFunc_CFX_ObjectFXFreeze_C(&c.o, -1);
  EXPECT_EQ(c.own->dst_ObjectFX[1].ul_Flags, CFX_Cul_ObjectFXFrozen);
  EXPECT_EQ(c.own->dst_ObjectFX[0].ul_Flags, 0u);
  AI_EvalFunc_CFX_ObjectFXUnFreeze_C(&c.o, 1);
  EXPECT_EQ(c.own->dst_ObjectFX[1].ul_Flags, 0u);
}

TEST(CharacterFXFamilyTest, BoneFormsDoNothingWithoutABone) {
  Character c;  // not animated: no bone on any channel
  AI_EvalFunc_CFX_BoneGroupTrigger_C(&c.o, 3, 15);
  AI_EvalFunc_CFX_BoneGroupKill_C(&c.o, 3, 15);
  EXPECT_EQ(AI_EvalFunc_CFX_BoneGroupSTrigger_C(&c.o, 3, 15, 0, 0), nullptr);
  // Group 15 exists and the plain trigger would mark it, so an untouched flag word shows that the
  // missing bone stopped the request.
  EXPECT_EQ(c.OwnGroups()[2].ul_Flags, 0u);
}

}  // namespace

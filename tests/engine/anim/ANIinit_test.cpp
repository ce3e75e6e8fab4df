// The animation part: its shape and skeleton-information files, its loading from the keys the object
// file gives, its canal lookups, frame and frequency, and its release.
#include <gtest/gtest.h>

#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/anim/ANIhooks.h"
#include "graphics/display/GRO.h"
#include "tests/engine/anim/anim_fixture.h"
#include "tools/animwriter.h"

namespace {

using anim_test::AnimTest;
using anim_test::Character;

// The by-value string gives the parser a writable buffer and an end pointer one past its last
// byte. The buffer is gone once this returns, so the parsed shape may hold nothing that points
// into it. The caller owns the result and releases it with _MEM_Free.
ANI_tdst_Shape_* ParseShape(std::string bytes) {
  return ANI_pst_ParseShape(bytes.data(), bytes.data() + bytes.size());
}
ANI_tdst_SkeletonInfo_* ParseInfo(std::string bytes) {
  return ANI_pst_ParseSkeletonInfo(bytes.data(), bytes.data() + bytes.size());
}

TEST(AnimShapeFile, EntriesNameBonesAndOutOfRangeBonesAreSkippedButCounted) {
  framework_test::FrameworkScope framework;
  // Each entry is bone, script canal, visual. Bone 70 does not fit the 64-bone tables, so its 9s
  // are stored nowhere, yet uw_Count is still 3: the count tells how many entries were read, not
  // how many bones were set.
  ANI_tdst_Shape_* shape = ParseShape(tools::EncodeShape({{3, 7, 1}, {70, 9, 9}, {0, 2, 254}}));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->uw_Count, 3);
  // Parsing registers no user; the count goes up only when a part takes the shape.
  EXPECT_EQ(shape->uw_NbUsers, 0);
  EXPECT_EQ(shape->auc_AICanal[3], 7);
  EXPECT_EQ(shape->auc_Visu[3], 1);
  EXPECT_EQ(shape->auc_AICanal[0], 2);
  EXPECT_EQ(shape->auc_Visu[0], 254);
  // Bones that no entry names must read 255 in both tables, since 0 is a valid canal and could not
  // mean "none". Bone 63 checks the last slot.
  for (uint32_t b : {1u, 2u, 4u, 63u}) {
    EXPECT_EQ(shape->auc_AICanal[b], 255) << b;
    EXPECT_EQ(shape->auc_Visu[b], 255) << b;
  }
  _MEM_Free(shape);

  // Only the first 64 of a longer file are read.
  std::vector<tools::ShapeEntry> many;
  // Entries 64 to 69 name bones 0 to 5 a second time, with canals 64 to 69. Were they read, bone 5
  // would end with canal 69 instead of 5, so the check below tells the two cases apart.
  for (uint8_t i = 0; i < 70; ++i) many.push_back({static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i), 0});
  shape = ParseShape(tools::EncodeShape(many));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->uw_Count, 64);
  EXPECT_EQ(shape->auc_AICanal[5], 5) << "entry 69 (bone 5) is beyond the first 64";
  _MEM_Free(shape);
}

TEST(AnimShapeFile, FileCutShortIsRefused) {
  framework_test::FrameworkScope framework;
  EXPECT_EQ(ParseShape(""), nullptr);
  std::string cut = tools::EncodeShape({{1, 2, 3}, {4, 5, 6}});
  // Dropping one byte leaves the first entry whole and the second incomplete. The whole file is
  // refused; no shape with just the complete entries comes back.
  cut.resize(cut.size() - 1);
  EXPECT_EQ(ParseShape(cut), nullptr);
}

TEST(AnimSkeletonInfoFile, VersionsGiveMirrorBonesAndLevelsOfDetail) {
  framework_test::FrameworkScope framework;
  // The state is what parsing leaves in uc_LODState: 0 when the file carries no levels of detail,
  // 255 when it does. The last value is the level expected for bone 1: 1 without levels in the
  // file, and 3 for the stored 0x13, which is its low four bits.
  struct Case {
    tools::SkeletonInfoDesc desc;
    uint8_t state;
    int32_t lod1;
  } const cases[] = {
      {{.version = 1, .mirror = {1, 0, 2}}, 0, 1},
      {{.version = 2, .mirror = {1, 0, 2}, .lod = {0x21, 0x13, 4}}, 255, 3},
  };
  for (const Case& c : cases) {
    ANI_tdst_SkeletonInfo_* info = ParseInfo(tools::EncodeSkeletonInfo(c.desc));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->uc_LODState, c.state);
    EXPECT_EQ(info->auc_MirrorBone[0], 1);
    EXPECT_EQ(info->auc_MirrorBone[1], 0);
    EXPECT_EQ(info->auc_MirrorBone[3], 255) << "beyond the file's count";
    // Both files describe three bones, so bone 3 keeps the default level 1, whichever version was
    // read.
    EXPECT_EQ(info->auc_BoneLOD[3], 1);
    EXPECT_EQ(info->GetBoneLOD(1), c.lod1);
    // The computation moves state 0 to 250 and leaves 255 as it is, so levels that came from the
    // file are not computed again. A null second argument is accepted.
    ANI_SkeletonInfo_ComputeBoneLODs(info, nullptr);
    EXPECT_EQ(info->uc_LODState, c.state == 0 ? 250 : 255);
    _MEM_Free(info);
  }
  // A count above 64 is clamped; a file shorter than its count is refused.
  std::vector<uint8_t> mirror(64, 7);
  std::string wide = tools::EncodeSkeletonInfo({.version = 1, .mirror = mirror, .count = 200});
  ANI_tdst_SkeletonInfo_* info = ParseInfo(wide);
  ASSERT_NE(info, nullptr);
  // Slot 63 is the last one in the table, so this shows that clamping 200 to 64 still fills it to
  // the end.
  EXPECT_EQ(info->auc_MirrorBone[63], 7);
  _MEM_Free(info);
  EXPECT_EQ(ParseInfo(tools::EncodeSkeletonInfo({.version = 2, .mirror = {1, 2}, .count = 3})), nullptr);
  // The length is passed explicitly to make a string of exactly one byte, too short to hold even
  // the start of a file.
  EXPECT_EQ(ParseInfo(std::string("\x02", 1)), nullptr);
}

// Adds nothing to the shared fixture; the type of its own gives these tests their own suite name.
class AnimPart : public AnimTest {};

TEST_F(AnimPart, CreatedPartHasNoActionItemOrTransition) {
  ANI_st_GameObjectAnim_* a = ANI_pst_CreateGameObjectAnim();
  ASSERT_NE(a, nullptr);
  // "None" is 0xFFFF for the 16-bit action indices and 255 for the 8-bit item index, because 0 is
  // a usable index in both.
  EXPECT_EQ(a->st_CurrentTransition.uw_Action, 0xFFFF);
  EXPECT_EQ(a->uw_CurrentActionIndex, 0xFFFF);
  EXPECT_EQ(a->uc_CurrentActionItemIndex, 255);
  EXPECT_EQ(a->uc_VisuFlags, ANI_C_VisuFlag_Default);
  EXPECT_EQ(a->uc_AnimUsed, 0);
  ANI_Free(a, 0);
}

TEST_F(AnimPart, ResolvingLoadsShapeInfoAndLeadOnceAndFreeingDropsTheirUsers) {
  Open({{0x10, tools::EncodeShape({{0, 4, 255}, {1, 9, 255}})},
        {0x11, tools::EncodeSkeletonInfo({.version = 1, .mirror = {1, 0}})},
        {0x12, BoneTrack({10, 20, 30})}});
  Character c(2);
  // Only the keys are set, as after reading an object file; the pointers stay unset until
  // ANI_ResolveRefs looks the keys up in the archive opened above.
  c.part->ul_ShapeKey = 0x10;
  c.part->ul_SkeletonInfoKey = 0x11;
  c.part->ul_DefaultAnimKey = 0x12;
  // This has to come before the resolve, which copies the global matrix into the flash matrix; the
  // check on T.z below looks for this 3.
  c.owner.matrices[0].T = {1, 2, 3};
  ANI_ResolveRefs(&c.owner.o);
  ANI_st_GameObjectAnim_* a = c.part;
  EXPECT_NE(a->uc_Flags & ANI_C_Flag_RefsResolved, 0);
  ASSERT_NE(a->pst_CurrentShape, nullptr);
  EXPECT_EQ(a->pst_DefaultShape, a->pst_CurrentShape);
  // The default and current pointers name the same shape, but together they count as one user, so
  // one release balances them.
  EXPECT_EQ(a->pst_CurrentShape->uw_NbUsers, 1);
  ASSERT_NE(a->pst_SkeletonInfo, nullptr);
  EXPECT_EQ(a->pst_SkeletonInfo->uc_LODState, 0) << "no skeleton instanced from a model: not computed";
  ASSERT_TRUE(ANI_b_IsLayer(a->apst_Anim[0]));
  EXPECT_EQ(a->uc_AnimUsed, ANI_C_Layer_Lead);
  AMIX_cl_Slot& slot = a->apst_Anim[0]->st_Animix.mpo_Slots[0];
  // The frame count is the sum of the key lengths: 10 + 20 + 30 = 60.
  EXPECT_EQ(slot.uw_NumFrames, 60);
  EXPECT_EQ(a->apst_Anim[0]->st_Animix.GetNumberOfSlots(), 1u);
  ASSERT_NE(anim_test::Flash(&c.owner.o), nullptr);
  EXPECT_EQ(anim_test::Flash(&c.owner.o)->T.z, 3.0f) << "the flash matrix copies the global one";
  // The lead's tracks run from reinitialisation and loop; the first key snapshots the flash matrix.
  const EVE_tdst_Track_& t0 = slot.st_Data.pst_ListTracks->pst_AllTracks[0];
  EXPECT_EQ(t0.uw_Flags & (EVE_C_Track_RunningInit | EVE_C_Track_Loop),
            EVE_C_Track_RunningInit | EVE_C_Track_Loop);
  EXPECT_NE(t0.pst_AllEvents[0].w_Flags & EVE_C_EventFlag_Flash, 0);

  // Once only.
  ANI_tdst_Anim_* lead = a->apst_Anim[0];
  // A second load would put a new lead in the slot, so comparing the pointer with the saved one
  // shows that nothing was loaded again.
  ANI_ResolveRefs(&c.owner.o);
  EXPECT_EQ(a->apst_Anim[0], lead);

  // Without a skeleton model the part has no skeleton; lend it the test's to look canals up.
  EXPECT_EQ(a->pst_Skeleton, nullptr);
  a->pst_Skeleton = &c.skeleton;

  // The lookup runs backwards through the shape: script canal 9 was stored for bone 1, so 1 comes
  // back. No bone has canal 5, which gives 255 here and a null object below.
  EXPECT_EQ(ANI_uc_GetEngineCanalByAICanal(&c.owner.o, 9), 1);
  EXPECT_EQ(ANI_uc_GetEngineCanalByAICanal(&c.owner.o, 5), 255);
  EXPECT_EQ(ANI_pst_GetObjectByAICanal(&c.owner.o, 4), &c.bones[0]->o);
  EXPECT_EQ(ANI_pst_GetObjectByAICanal(&c.owner.o, 5), nullptr);
  // A null shape means the initial one, already current: nothing changes.
  ANI_ChangeShape(&c.owner.o, nullptr);
  EXPECT_EQ(a->pst_CurrentShape, a->pst_DefaultShape);
}

TEST_F(AnimPart, KitSkipsTheLeadAndMissingFilesLeaveNull) {
  Open({{0x12, BoneTrack({10})}});
  Character c(1);
  c.part->ul_ShapeKey = 0x40;  // not in the archive
  c.part->ul_DefaultAnimKey = 0x12;
  // A made-up address that is never to be dereferenced: the resolve may only see that a kit is
  // present.
  ACT_st_ActionKit_* kit = reinterpret_cast<ACT_st_ActionKit_*>(uintptr_t{0x100});
  c.part->pst_ActionKit = kit;
  // Key 0x12 is in the archive, so the lead is absent because of the kit and not for want of a
  // file. The missing shape key leaves a null pointer and does not stop the resolve.
  ANI_ResolveRefs(&c.owner.o);
  EXPECT_EQ(c.part->pst_CurrentShape, nullptr);
  EXPECT_FALSE(ANI_b_IsLayer(c.part->apst_Anim[0]));
  // The made-up kit is taken off before the character is torn down, so that nothing there can
  // follow it.
  c.part->pst_ActionKit = nullptr;
}

TEST_F(AnimPart, CanalLookupsWithoutSkeletonOrShape) {
  Character none(0);
  // Without a skeleton the answer is 0, not the 255 that means "no bone has this canal", so
  // callers cannot use 255 to detect a missing skeleton.
  EXPECT_EQ(ANI_uc_GetEngineCanalByAICanal(&none.owner.o, 3), 0);
  EXPECT_EQ(ANI_pst_GetObjectByAICanal(&none.owner.o, 255), nullptr);
  // An object with no animation part takes the same way out: canal 0, and itself as its own
  // reference.
  anim_test::Object plain;
  EXPECT_EQ(ANI_uc_GetEngineCanalByAICanal(&plain.o, 3), 0);
  EXPECT_EQ(ANI_pst_GetReference(&plain.o), &plain.o);

  // Canal 255: the first bone that wears a visual and is not invisible.
  Character c(3);
  ANI_tdst_Shape_ shape{};
  c.part->pst_CurrentShape = &shape;
  // Bone 0 wears a visual but is invisible, bone 1 wears none, and bone 2 meets both conditions,
  // so each of the first two is passed over for a different reason.
  c.bones[0]->o.ul_IdentityFlags |= OBJ_IdFlag_Visual;
  c.bones[0]->o.ul_StatusAndControlFlags |= OBJ_CtlFlag_Invisible;
  c.bones[2]->o.ul_IdentityFlags |= OBJ_IdFlag_Visual;
  EXPECT_EQ(ANI_pst_GetObjectByAICanal(&c.owner.o, 255), &c.bones[2]->o);
  // The shape is declared after the character and so is destroyed before it; the part must not
  // still point to it by then.
  c.part->pst_CurrentShape = nullptr;
}

TEST_F(AnimPart, ReferenceIsTheFirstNonBoneUpTheFathers) {
  Character c(2);
  c.bones[1]->link.pst_Father = &c.bones[0]->o;
  // The walk goes from bone 1 to bone 0 and on to the owner, the first object on the way that is
  // not a bone.
  EXPECT_EQ(ANI_pst_GetReference(&c.bones[1]->o), &c.owner.o);
  c.bones[0]->link.pst_Father = nullptr;  // a broken chain gives the bone itself
  // When the fathers run out, the answer is the bone the search started from, not bone 0, the last
  // one reached.
  EXPECT_EQ(ANI_pst_GetReference(&c.bones[1]->o), &c.bones[1]->o);
}

TEST_F(AnimPart, BoneShapeChangesByEngineAndScriptCanal) {
  Character c(2);
  ANI_tdst_Shape_ initial{}, current{};
  // A zeroed table would give every bone script canal 0. Filling it with 255 first leaves bone 1
  // as the only bone with a canal, 6.
  std::memset(current.auc_AICanal, 255, sizeof(current.auc_AICanal));
  current.auc_AICanal[1] = 6;
  c.part->pst_DefaultShape = &initial;
  c.part->pst_CurrentShape = &current;
  // The last argument chooses how the canal is read: 0 takes it as the bone's index, 1 looks it up
  // among the script canals of the shape. Visual 253 hides the bone and also sets its initial
  // invisibility.
  ANI_ChangeBoneShape(&c.owner.o, 1, 253, 0);
  EXPECT_EQ(c.bones[1]->o.ul_StatusAndControlFlags & (OBJ_CtlFlag_Invisible | OBJ_CtlFlag_InitInvisible),
            OBJ_CtlFlag_Invisible | OBJ_CtlFlag_InitInvisible);
  EXPECT_EQ(current.auc_Visu[1], 253);
  EXPECT_EQ(initial.auc_Visu[1], 0) << "by engine canal only the current shape changes";
  // Script canal 6 leads to bone 1 again, and visual 254 makes it visible.
  ANI_ChangeBoneShape(&c.owner.o, 6, 254, 1);
  EXPECT_EQ(c.bones[1]->o.ul_StatusAndControlFlags & OBJ_CtlFlag_Invisible, 0u);
  EXPECT_EQ(initial.auc_Visu[1], 254) << "by script canal both shapes change";
  ANI_ChangeBoneShape(&c.owner.o, 5, 253, 0);  // beyond the skeleton: nothing
  // Visual 255 means no change: the stored value stays 0 and is not overwritten with 255.
  ANI_ChangeBoneShape(&c.owner.o, 0, 255, 0);
  EXPECT_EQ(current.auc_Visu[0], 0);
  // Both shapes live on the stack and go before the character does, so the part lets go of them
  // first.
  c.part->pst_DefaultShape = c.part->pst_CurrentShape = nullptr;
}

TEST_F(AnimPart, FrameAndFrequencyOfLayersInUse) {
  Open({{0x12, BoneTrack({30, 30})}, {0x13, BoneTrack({10, 10})}});
  Character c(1, OBJ_IdFlag_AnimMixer);
  EXPECT_EQ(ANI_GetFrequency(&c.owner.o, 0), 0.0f) << "layer not in use";
  // Two lists give the lead two slots, of 30 + 30 = 60 and 10 + 10 = 20 frames; the different
  // lengths make the phase check below meaningful.
  ANI_tdst_Anim_* lead = c.GiveLead({List(0x12), List(0x13)});
  EXPECT_EQ(ANI_GetFrequency(&c.owner.o, 0), 30.0f);
  EXPECT_EQ(ANI_GetFrequency(&c.owner.o, 1), 0.0f);
  ANI_SetFrequency(&c.owner.o, 0, 45.0f);
  EXPECT_EQ(lead->st_Animix.mf_Frequency, 45.0f);
  AMIX_cl_Slot* slots = lead->st_Animix.mpo_Slots;
  // The flag asks for the slot to be brought into phase with the first one when the frame is next
  // set; it is used up by that call.
  slots[1].uw_Flags |= AMIX_C_Slot_Resync;
  // Frames count in sixtieths of track time whatever the frequency, so frame 30 is time 0.5 even
  // at 45. That is half of slot 0's length of 1, and half of slot 1's 20/60 is about 0.167.
  ANI_SetCurrentFrame(&c.owner.o, 0, 30.0f, 0);
  EXPECT_FLOAT_EQ(slots[0].GetTime(), 0.5f);
  EXPECT_FLOAT_EQ(slots[1].GetTime(), 0.5f / 60.0f * 20.0f) << "the same phase of its own length";
  EXPECT_EQ(slots[1].uw_Flags & AMIX_C_Slot_Resync, 0);
}

TEST_F(AnimPart, StopFreesTheLayersAndClearsTheAction) {
  Open({{0x12, BoneTrack({30})}});
  Character c(1);
  c.GiveLead({List(0x12)});
  c.part->uc_Pause = 1;
  c.part->uw_NextActionIndex = 3;
  ANI_Stop(&c.owner.o);
  EXPECT_EQ(c.part->apst_Anim[0], nullptr);
  EXPECT_EQ(c.part->uc_AnimUsed, 0);
  EXPECT_EQ(c.part->uc_Pause, 0);
  EXPECT_EQ(c.part->uw_NextActionIndex, 0xFFFF);
  // Stopping leaves the item index at 0, unlike the 255 of a newly created part, while the next
  // action goes back to 0xFFFF.
  EXPECT_EQ(c.part->uc_CurrentActionItemIndex, 0);
}

TEST_F(AnimPart, DuplicateHasItsOwnLeadOnTheSameListsAndStartsAfresh) {
  Open({{0x12, BoneTrack({30, 30})}});
  Character source(1), copy(1);
  ANI_tdst_Anim_* lead = source.GiveLead({List(0x12)}, 45.0f);
  lead->uw_Flag = 0x0006;
  ANI_tdst_SkeletonInfo_ info{};
  info.ul_NbUsers = 1;
  source.part->pst_SkeletonInfo = &info;
  // These bits mark layers that have no layer object behind them. The copy must come out with the
  // lead bit alone, which shows that the bits are not simply copied.
  source.part->uc_AnimUsed |= ANI_C_Layer_Blend | ANI_C_Layer_MaskActive;
  source.part->uw_CurrentActionIndex = 5;
  source.part->uc_CurrentActionItemIndex = 2;
  ANI_pst_DuplicateGameObjectAnim(nullptr, &copy.owner.o, &source.owner.o);
  ANI_st_GameObjectAnim_* d = copy.part;
  ASSERT_TRUE(ANI_b_IsLayer(d->apst_Anim[0]));
  EXPECT_NE(d->apst_Anim[0], lead);
  // The tracks are shared between the two parts, but each has its own parameters, so playing one
  // does not move the other's position.
  EXPECT_EQ(d->apst_Anim[0]->st_Animix.mpo_Slots[0].st_Data.pst_ListTracks,
            lead->st_Animix.mpo_Slots[0].st_Data.pst_ListTracks);
  EXPECT_NE(d->apst_Anim[0]->st_Animix.mpo_Slots[0].st_Data.pst_ListParam,
            lead->st_Animix.mpo_Slots[0].st_Data.pst_ListParam);
  EXPECT_EQ(d->apst_Anim[0]->st_Animix.mf_Frequency, 45.0f);
  EXPECT_EQ(d->apst_Anim[0]->uw_Flag, 0x0006);
  EXPECT_EQ(d->uc_AnimUsed, ANI_C_Layer_Lead);
  EXPECT_EQ(d->apst_Anim[1], nullptr);
  EXPECT_NE(d->uc_Flags & ANI_C_Flag_Restart, 0);
  EXPECT_EQ(d->uw_CurrentActionIndex, 0xFFFF);
  EXPECT_EQ(d->uc_CurrentActionItemIndex, 255);
  // The skeleton information is shared as well, and its user count goes from 1 to 2.
  EXPECT_EQ(info.ul_NbUsers, 2u);
  // The copy's attachment takes its user of the shared list.
  d->apst_Anim[0]->st_Animix.InitSlots();
  EXPECT_EQ(d->apst_Anim[0]->st_Animix.mf_Frequency, 30.0f);
  // The bits set by hand are removed and the stack-held information is detached from both parts,
  // so that the release finds only what really exists.
  source.part->uc_AnimUsed = ANI_C_Layer_Lead;
  source.part->pst_SkeletonInfo = d->pst_SkeletonInfo = nullptr;
}

TEST_F(AnimPart, ReinitialisationPlaysTheOwnLeadFromItsStart) {
  Open({{0x12, BoneTrack({30, 30})}});
  Character c(1);
  ANI_tdst_Anim_* lead = c.GiveLead({List(0x12)});
  // Time 0.7 lies inside the track's length of 60 frames, or 1.0, so the 0 read later can only
  // come from the rewind.
  EVE_SetTracksTime(&lead->st_Animix.mpo_Slots[0].st_Data, 0.7f);
  lead->uw_Flag |= ANI_C_AnimFlag_Ended;
  ANI_tdst_Shape_ initial{}, other{};
  c.part->pst_DefaultShape = &initial;
  c.part->pst_CurrentShape = &other;
  ANI_Reinit(&c.owner.o);
  // The same lead object is kept and rewound, not replaced, so pointers to it stay valid across a
  // reinitialisation.
  EXPECT_EQ(c.part->apst_Anim[0], lead);
  EXPECT_EQ(lead->st_Animix.mpo_Slots[0].GetTime(), 0.0f);
  EXPECT_EQ(lead->uw_Flag & ANI_C_AnimFlag_Ended, 0);
  EXPECT_NE(c.part->uc_Flags & ANI_C_Flag_Restart, 0);
  EXPECT_EQ(c.part->pst_CurrentShape, &initial);
  c.part->pst_DefaultShape = c.part->pst_CurrentShape = nullptr;
}

// The visuals the object file stored for the bones: a bone still wearing the same graphic object and
// material takes its stored visual (a particle generator keeping its buffers, a geometry visual saved for
// another vertex count refitted to its geometry's); every other stored visual is freed, and so is the
// array.
std::vector<GRO_tdst_Visu_*> g_freed;
TEST_F(AnimPart, StoredVisualsReplaceTheMatchingBonesVisualsAndTheRestAreFreed) {
  ANI_tdst_ShellHooks_ hooks = anim_test::Hooks();
  // The hook is a plain function pointer, so the lambda cannot capture anything; it records what
  // it frees in a global list instead.
  hooks.pfn_FreeVisual = [](const OBJ_tdst_GameObject_*, GRO_tdst_Visu_* v) {
    g_freed.push_back(v);
    GRO_FreeVisu(&v);
  };
  hooks.pfnul_GeometryPointCount = [](const GRO_tdst_Struct_* g) { return g->ul_NbPoints; };
  ANI_SetShellHooks(&hooks);
  // The list outlives the test, so entries from an earlier run in the same process have to go.
  g_freed.clear();
  GRO_tdst_Struct_ mesh{}, generator{}, material{}, other{};
  mesh.i_Type = GRO_Geometric;
  mesh.ul_NbPoints = 4;
  generator.i_Type = GRO_ParticleGenerator;
  material.i_Type = other.i_Type = GRO_MaterialMulti;
  auto visual = [](GRO_tdst_Struct_* object, GRO_tdst_Struct_* mat) {
    GRO_tdst_Visu_* v = _GRO_AllocVisu(nullptr);
    v->pst_Object = object;
    v->pst_Material = mat;
    return v;
  };
  Character c(4);
  GRO_tdst_Struct_* worn[4][2] = {
      {&mesh, &material}, {&mesh, &material}, {&generator, &material}, {&mesh, &material}};
  std::vector<GRO_tdst_Visu_*> wornVisuals;
  for (size_t i = 0; i < 4; ++i) {
    c.bones[i]->o.ul_IdentityFlags |= OBJ_IdFlag_Visual;
    wornVisuals.push_back(visual(worn[i][0], worn[i][1]));
    c.bones[i]->base.pst_Visu = wornVisuals.back();
  }
  uint32_t particles = 0;
  // The address of a local serves as a recognisable buffer pointer. It should pass from the worn
  // visual to the stored one.
  wornVisuals[2]->p_ParticleBuffers = &particles;
  // Stored: bone 0 the same, bone 1 another material, bone 2 the same generator, bone 3 the same mesh
  // saved with two vertex colours for a geometry that now has four, and one more than there are bones.
  c.part->ul_NbVisu = 5;
  // The update frees this array itself, so it has to come from the engine's allocator and not from
  // the stack or a vector.
  c.part->dpst_Visu = static_cast<GRO_tdst_Visu_**>(_MEM_p_Alloc(5 * sizeof(GRO_tdst_Visu_*), nullptr));
  GRO_tdst_Visu_* stored[5] = {visual(&mesh, &material), visual(&mesh, &other), visual(&generator, &material),
                               visual(&mesh, &material), visual(&mesh, &material)};
  stored[0]->uc_Lighting = 7;
  auto* colours = static_cast<uint32_t*>(_MEM_p_Alloc(2 * sizeof(uint32_t), nullptr));
  colours[0] = 0xFF0000FFu;
  colours[1] = 0xFF00FF00u;
  // Two colours, while the hook reports the mesh's four points: this mismatch is what calls for
  // the refit.
  stored[3]->st_VertexColors = {2, colours, 0};
  stored[3]->ul_NbVertices = 2;
  for (int i = 0; i < 5; ++i) c.part->dpst_Visu[i] = stored[i];
  c.part->uc_RenderRefresh = 0x80;

  ANI_UpdateBonesFromStoredVisu(c.part);

  EXPECT_EQ(c.part->uc_RenderRefresh, 0);
  EXPECT_EQ(c.part->dpst_Visu, nullptr);
  EXPECT_EQ(c.part->ul_NbVisu, 0u);
  EXPECT_EQ(c.bones[0]->base.pst_Visu, stored[0]);
  EXPECT_EQ(static_cast<GRO_tdst_Visu_*>(c.bones[0]->base.pst_Visu)->uc_Lighting, 7);
  EXPECT_EQ(c.bones[1]->base.pst_Visu, wornVisuals[1]) << "another material: the bone keeps its own";
  EXPECT_EQ(c.bones[2]->base.pst_Visu, stored[2]);
  EXPECT_EQ(stored[2]->p_ParticleBuffers, &particles) << "the generator runs on the bone's buffers";
  ASSERT_EQ(c.bones[3]->base.pst_Visu, stored[3]);
  const GEO_tdst_VertexColors_& vc = stored[3]->st_VertexColors;
  // The colour array grows from 2 to 4 entries, and the two saved colours keep their places at the
  // front.
  ASSERT_EQ(vc.ul_Count, 4u);
  EXPECT_EQ(stored[3]->ul_NbVertices, 4u);
  EXPECT_EQ(vc.dul_Colors[0], 0xFF0000FFu);
  EXPECT_EQ(vc.dul_Colors[1], 0xFF00FF00u);
  // Each stored entry costs exactly one visual, in index order: the worn one where the stored one
  // takes over (0, 2, 3), the stored one where it is turned down (1) or has no bone (4).
  const std::vector<GRO_tdst_Visu_*> freed = {wornVisuals[0], stored[1], wornVisuals[2], wornVisuals[3],
                                              stored[4]};
  EXPECT_EQ(g_freed, freed);
  for (anim_test::Object* b : c.bones) {
    auto* v = static_cast<GRO_tdst_Visu_*>(b->base.pst_Visu);
    // The buffer pointer names a local variable, so it is cleared before the visual is freed.
    v->p_ParticleBuffers = nullptr;
    GRO_FreeVisu(&v);
  }
}

TEST_F(AnimPart, SharedShapeAndInfoLoseOneUserPerRelease) {
  // The last release frees the memory, so the shape is allocated with the engine's allocator.
  auto* shape = static_cast<ANI_tdst_Shape_*>(_MEM_p_Alloc(sizeof(ANI_tdst_Shape_), nullptr));
  *shape = {};
  shape->uw_NbUsers = 2;
  ANI_tdst_Shape_* first = shape;
  ANI_tdst_Shape_* second = shape;
  ANI_FreeShape(&first);
  EXPECT_EQ(first, nullptr);
  // The shape can still be read here because one user remains. After the second release it must
  // not be touched, so only the caller's pointer is checked.
  EXPECT_EQ(shape->uw_NbUsers, 1);
  ANI_FreeShape(&second);
  EXPECT_EQ(second, nullptr);
}

}  // namespace

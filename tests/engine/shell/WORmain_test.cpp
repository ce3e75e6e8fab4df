#include "engine/shell/WORmain.h"

#include <gtest/gtest.h>

#include "engine/anim/ACTcompute.h"
#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/anim/ANIbones.h"
#include "engine/anim/ANIhooks.h"
#include "engine/anim/EVEinterpolationkey.h"
#include "engine/anim/EVEstruct.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDF.h"
#include "engine/script/AIfunctions_decision.h"
#include "engine/shell/ENGinit.h"
#include "engine/shell/EOTinit.h"
#include "engine/shell/EOTservices.h"
#include "engine/shell/GRPmain.h"
#include "engine/shell/OBJaccess.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/WORload.h"
#include "engine/shell/WORreinit.h"
#include "tools/animwriter.h"
#include "tools/eventtrackwriter.h"
#include "tools/mdfwriter.h"
#include "world_fixture.h"

// Track lists are written with designated initialisers; the fields left out keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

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

// The world holds one use of the decision system for the objects whose system flags say they use it (bit
// 0x2, the word that also says they have personalities), whatever their other extended flags say; closing
// the world gives it back.
TEST_F(MembershipTest, AWorldUsingTheDecisionSystemHoldsOneUseOfIt) {
  ENG_InitHooks();
  AI_System* system = AI_System::Get();
  WOR_tdst_World_* w = NewWorld();
  auto load = [w](uint16_t extraFlags, uint32_t systemFlags) {
    OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_Extended);
    o->pst_Extended->uw_ExtraFlags = extraFlags;
    o->pst_Extended->ul_SystemFlags = systemFlags;
    WOR_World_AddLoadedObject(w, o, 0);
    WOR_World_JustAfterLoadObject(w, o, 0, 0);
  };
  load(0x2, 0);  // another flag word's bit 0x2: not a user
  EXPECT_EQ(system->ul_RefCount, 0u);
  EXPECT_EQ(w->b_UsesAISystem, 0u);
  load(0, 0x2);
  load(0, 0x3);
  EXPECT_EQ(system->ul_RefCount, 1u);
  EXPECT_EQ(w->b_UsesAISystem, 1u);
  // Its last use gone, the system goes.
  DestroyWorlds();
  EXPECT_EQ(AI_System::msp_AI_System, nullptr);
  AI_System::Destroy();
}

}  // namespace

namespace {

// An animated object as the world loader meets it: its part's files resolve when it is loaded, a
// skeleton is instanced from the model group, the lead is readied when it is attached, and the world's
// animation pass plays it.
class AnimatedObjectTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ENG_InitHooks();
  }
  // A world whose object list holds one dancer; the dancer's description, animated and processed, for
  // the test to finish and add.
  static tools::ObjectDesc AddDancerWorld(tools::Level& level, uint32_t worldKey, uint32_t list,
                                          uint32_t dancerKey) {
    tools::WorldDesc w;
    w.objectList = list;
    level.AddWorld(worldKey, w);
    level.AddObjectList(list, {dancerKey});
    tools::ObjectDesc dancer;
    dancer.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Anim;
    dancer.control = OBJ_CtlFlag_Process;
    return dancer;
  }
  // The world's engine tables, as an active world has them, with the object running.
  static void RunInWorld(WOR_tdst_World_* world, OBJ_tdst_GameObject_* o) {
    EOT_SetOfEOT_Init(&world->st_EOT);
    world->b_HasEngineTables = 1;
    WOR_DeactivateObject(o, world);
    o->ul_StatusAndControlFlags |= OBJ_CtlFlag_Process;
    WOR_ActivateObjectIfFlagsAllow(o, world);
  }
};

TEST_F(AnimatedObjectTest, LoadedAnimatedObjectGetsItsSkeletonAndIsPlayedByTheWorld) {
  constexpr uint32_t kWorldKey = 0x7000, kList = 0x7001, kDancer = 0x7002, kLead = 0x7003, kShape = 0x7004,
                     kModel = 0x7005, kModelList = 0x7006, kBone = 0x7007, kInfo = 0x7008;
  tools::Level level;
  tools::ObjectDesc dancer = AddDancerWorld(level, kWorldKey, kList, kDancer);
  dancer.global = tools::Mat::Translation(1, 2, 3);
  dancer.animKeys = {kLead, kShape, kModel, kInfo};
  level.AddObject(kDancer, dancer);
  tools::ObjectDesc bone;
  bone.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy;
  level.AddObject(kBone, bone);
  level.AddObjectList(kModelList, {kBone});
  level.AddGroup(kModel, kModelList, 0);
  tools::TrackSpec track{.flags = 0x8000, .gizmo = 0};
  for (int i = 0; i < 3; ++i)
    track.events.push_back(
        {.duration = 20,
         .flags = EVE_C_EventFlag_InterpolationKey,
         .payload = tools::EncodeKey({.type = EVE_C_Key_Pos, .value = tools::KeyVector(float(i), 0, 0)}),
         .blockBytes = 16});
  level.AddRaw(kLead, tools::EncodeListFile({.tracks = {track}}));
  level.AddRaw(kShape, tools::EncodeShape({{0, 3, 255}}));
  level.AddRaw(kInfo, tools::EncodeSkeletonInfo({.version = 2, .mirror = {0}, .lod = {2}}));
  Open(level, tools::DataForm::kScript);
  WOR_tdst_World_* world = LoadWorld(kWorldKey);
  ASSERT_NE(world, nullptr);
  auto* o = reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(kDancer));
  ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(o);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->uc_Flags & ANI_C_Flag_RefsResolved, 0);
  ASSERT_NE(a->pst_Skeleton, nullptr);
  ASSERT_NE(a->pst_SkeletonModel, nullptr);
  EXPECT_NE(a->pst_Skeleton, a->pst_SkeletonModel) << "the object's own bones, instanced from the model";
  OBJ_tdst_GameObject_* ownBone = OBJ_pst_GroupGetByRank(a->pst_Skeleton, 0);
  ASSERT_NE(ownBone, nullptr);
  EXPECT_NE(ownBone, OBJ_pst_GroupGetByRank(a->pst_SkeletonModel, 0));
  EXPECT_NE(ownBone->ul_IdentityFlags & OBJ_IdFlag_Bone, 0u);
  EXPECT_EQ(OBJ_pst_GetFather(ownBone), o);
  EXPECT_EQ(ANI_pst_GetObjectByAICanal(o, 3), ownBone);
  EXPECT_EQ(ANI_pst_GetReference(ownBone), o);
  ASSERT_NE(a->pst_SkeletonInfo, nullptr);
  EXPECT_EQ(a->pst_SkeletonInfo->GetBoneLOD(0), 2);
  ASSERT_NE(OBJ_pst_GetFlashMatrix(o), nullptr);
  EXPECT_EQ(OBJ_pst_GetFlashMatrix(o)->T.y, 2.0f);
  ASSERT_TRUE(ANI_b_IsLayer(a->apst_Anim[0]));
  AMIX_cl_Animix& mix = a->apst_Anim[0]->st_Animix;
  EXPECT_EQ(mix.mf_Frequency, 30.0f) << "readied when attached";
  EXPECT_EQ(mix.mpo_Slots[0].st_Data.pst_ListTracks->ul_NbOfInstances, 1u);

  CTimeManager clock;
  CTimeManager* kept = CTimeManager::sm_pInstance;
  CTimeManager::sm_pInstance = &clock;
  clock.SetDT(1.0f / 60.0f);
  const float before = mix.mpo_Slots[0].GetTime();
  RunInWorld(world, o);
  ASSERT_TRUE(In(&world->st_EOT.st_Anims, o));
  ANI_MainCall(world);
  EXPECT_NEAR(mix.mpo_Slots[0].GetTime() - before, 0.5f / 60.0f, 1e-6f);
  CTimeManager::sm_pInstance = kept;
}

}  // namespace

namespace {

// The bones' modifiers come with the skeleton instanced from the model and act in the world's bone pass
// after the animation: a procedural bone on the third bone stands between the two others.
TEST_F(AnimatedObjectTest, ABoneModifierOfTheModelActsOnTheInstancedSkeletonAfterTheAnimation) {
  constexpr uint32_t kWorldKey = 0x7200, kList = 0x7201, kDancer = 0x7202, kLead = 0x7203, kShape = 0x7204,
                     kModel = 0x7205, kModelList = 0x7206, kBones[3] = {0x7207, 0x7208, 0x7209}, kInfo = 0x720A;
  tools::Level level;
  tools::ObjectDesc dancer = AddDancerWorld(level, kWorldKey, kList, kDancer);
  dancer.global = tools::Mat::Translation(1, 2, 3);
  dancer.animKeys = {kLead, kShape, kModel, kInfo};
  level.AddObject(kDancer, dancer);
  for (uint32_t i = 0; i < 3; ++i) {
    tools::ObjectDesc bone;
    bone.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy | (i == 2 ? OBJ_IdFlag_Extended : 0u);
    if (i == 2)
      bone.modifiers = tools::MdfChain({{58, 0, 8, tools::MdfProceduralBonePayload({.kind = 3, .bones = {0, 1}, .blend = 0.5f})}});
    level.AddObject(kBones[i], bone);
  }
  level.AddObjectList(kModelList, {kBones[0], kBones[1], kBones[2]});
  level.AddGroup(kModel, kModelList, 0);
  // The lead holds the first bone at x = 4 and the second at y = 6 (in the dancer's space).
  tools::ListDesc lead;
  for (uint16_t b = 0; b < 2; ++b) {
    tools::TrackSpec track{.flags = 0x8000, .gizmo = b};
    for (int i = 0; i < 2; ++i)
      track.events.push_back({.duration = 20,
                              .flags = EVE_C_EventFlag_InterpolationKey,
                              .payload = tools::EncodeKey({.type = EVE_C_Key_Pos,
                                                           .value = tools::KeyVector(b == 0 ? 4.0f : 0.0f, b == 1 ? 6.0f : 0.0f, 0)}),
                              .blockBytes = 16});
    lead.tracks.push_back(track);
  }
  level.AddRaw(kLead, tools::EncodeListFile(lead));
  level.AddRaw(kShape, tools::EncodeShape({{0, 0, 255}, {1, 1, 255}, {2, 2, 255}}));
  level.AddRaw(kInfo, tools::EncodeSkeletonInfo({.version = 2, .mirror = {0, 1, 2}, .lod = {0, 0, 0}}));
  Open(level, tools::DataForm::kScript);
  WOR_tdst_World_* world = LoadWorld(kWorldKey);
  ASSERT_NE(world, nullptr);
  auto* o = reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(kDancer));
  ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(o);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->pst_Skeleton, nullptr);
  OBJ_tdst_GameObject_* bones[3];
  for (uint32_t i = 0; i < 3; ++i) ASSERT_NE(bones[i] = OBJ_pst_GroupGetByRank(a->pst_Skeleton, i), nullptr);
  MDF_Modifier* m = MDF_pst_GetFirst(bones[2]);
  ASSERT_NE(m, nullptr) << "the instanced bone has its own modifier";
  EXPECT_NE(m, MDF_pst_GetFirst(OBJ_pst_GroupGetByRank(a->pst_SkeletonModel, 2)));

  CTimeManager clock;
  CTimeManager* kept = CTimeManager::sm_pInstance;
  CTimeManager::sm_pInstance = &clock;
  clock.SetDT(1.0f / 60.0f);
  RunInWorld(world, o);
  EXPECT_EQ(m->ul_Flags & MDF_C_Modifier_Inactive, 0u) << "bound to its character's bones";
  EXPECT_EQ(m->pst_CurGroup, a->pst_Skeleton);
  ANI_MainCall(world);
  ANI_BlendingAndBonesHierarchyCall(world);
  const MATH_tdst_Vector_& p = bones[2]->pst_GlobalMatrix->T;
  EXPECT_NEAR(p.x, 1.0f + 2.0f, 1e-4f);
  EXPECT_NEAR(p.y, 2.0f + 3.0f, 1e-4f);
  EXPECT_NEAR(p.z, 3.0f, 1e-4f);
  // The object's reinitialisation binds it again and lets it act on the bones at rest.
  m->SetFlagsOn(MDF_C_Modifier_Inactive);
  ENG_ReinitOneObject(o, 0);
  EXPECT_EQ(m->ul_Flags & MDF_C_Modifier_Inactive, 0u);
  CTimeManager::sm_pInstance = kept;
}

}  // namespace

namespace {

// A skeleton's bone removed while another world is current still leaves the table of the world it was
// attached to, and that of the super world that also holds it (it was left there, freed, and met again
// when that world was emptied).
TEST_F(AnimatedObjectTest, ARemovedBoneLeavesItsOwnWorldAndTheSuperWorld) {
  WOR_tdst_World_* own = NewWorld();
  WOR_tdst_World_* other = NewWorld();
  WOR_tdst_World_* super = NewWorld();
  for (bool inSuper : {false, true}) {
    WOR_SetSuperWorld(inSuper ? super : nullptr);
    OBJ_tdst_GameObject_* bone = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Bone | OBJ_IdFlag_Extended);
    WOR_World_AddLoadedObject(own, bone, 0);
    if (inSuper) WOR_World_AddLoadedObject(super, bone, 0);
    bone->pst_World = own;
    ASSERT_TRUE(In(&own->st_AllObjects, bone));
    WOR_tdst_World_* current = WOR_gpst_CurrentWorld;
    WOR_gpst_CurrentWorld = other;
    ANI_gst_ShellHooks().pfn_RemoveObject(bone, 0);
    WOR_gpst_CurrentWorld = current;
    EXPECT_FALSE(In(&own->st_AllObjects, bone)) << "in the super world too: " << inSuper;
    EXPECT_FALSE(In(&super->st_AllObjects, bone));
  }
  WOR_SetSuperWorld(nullptr);
}

}  // namespace

namespace {

// An animated object with an action kit, loaded with its world in both forms: the kit, its actions,
// their lists and shapes come with the object's load (in speed mode from the world's load stream), the
// skeleton once the world attaches it, and the attachment gives the kit a user and sets action 0.
TEST_F(AnimatedObjectTest, ObjectWithAnActionKitLoadsItAndPlaysItsFirstAction) {
  constexpr uint32_t kWorldKey = 0x7100, kList = 0x7101, kDancer = 0x7102, kShape = 0x7104, kModel = 0x7105,
                     kModelList = 0x7106, kBone = 0x7107, kInfo = 0x7108, kKit = 0x7109, kIdle = 0x710A,
                     kMove = 0x710B, kIdleList = 0x710C, kMoveList = 0x710D, kMoveShape = 0x710E;
  tools::Level level;
  tools::ObjectDesc dancer = AddDancerWorld(level, kWorldKey, kList, kDancer);
  dancer.animKeys = {tools::kNoKey, kShape, kModel, kInfo};
  dancer.actionKit = kKit;
  level.AddObject(kDancer, dancer);
  tools::ObjectDesc bone;
  bone.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy;
  level.AddObject(kBone, bone);
  level.AddObjectList(kModelList, {kBone});
  level.AddGroup(kModel, kModelList, 0);
  auto list = [](float x) {
    tools::TrackSpec track{.flags = 0x8000, .gizmo = 0};
    for (int i = 0; i < 2; ++i)
      track.events.push_back({.duration = 20,
                              .flags = EVE_C_EventFlag_InterpolationKey,
                              .payload = tools::EncodeKey(
                                  {.type = EVE_C_Key_Pos, .value = tools::KeyVector(x + float(i), 0, 0)}),
                              .blockBytes = 16});
    return tools::ListDesc{.tracks = {track}};
  };
  tools::AddTrackList(&level, kIdleList, list(0));
  tools::AddTrackList(&level, kMoveList, list(10));
  tools::ActionItemDesc idle, move;
  idle.lists[0] = kIdleList;
  move.lists[0] = kMoveList;
  move.shape = kMoveShape;
  tools::AddAction(&level, kIdle, {.items = {idle}});
  tools::AddAction(&level, kMove, {.items = {move}});
  tools::AddActionKit(&level, kKit, {kIdle, kMove});
  level.AddRaw(kShape, tools::EncodeShape({{0, 3, 255}}));
  level.AddRaw(kMoveShape, tools::EncodeShape({{0, 4, 255}}));
  level.AddRaw(kInfo, tools::EncodeSkeletonInfo({.version = 2, .mirror = {0}, .lod = {2}}));

  for (const tools::DataForm form : {tools::DataForm::kScript, tools::DataForm::kBinary}) {
    SCOPED_TRACE(form == tools::DataForm::kBinary ? "binary" : "script");
    Open(level, form);
    WOR_tdst_World_* world = LoadWorld(kWorldKey);
    ASSERT_NE(world, nullptr);
    auto* o = reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(kDancer));
    ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(o);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->pst_ActionKit, nullptr);
    EXPECT_EQ(a->pst_ActionKit->uw_NbUsers, 1);
    ASSERT_EQ(ACT_GetActionCount(o), 2);
    ASSERT_NE(a->pst_ActionKit->dpst_Actions[1], nullptr);
    EXPECT_NE(a->pst_ActionKit->dpst_Actions[1]->ast_Items[0].pst_Shape, nullptr);
    ASSERT_NE(a->pst_Skeleton, nullptr) << "the skeleton's files follow in the stream";
    ASSERT_NE(a->pst_SkeletonInfo, nullptr);
    EXPECT_EQ(ACT_GetAction(o), 0);
    ASSERT_TRUE(ANI_b_IsLayer(a->apst_Anim[0]));
    AMIX_cl_Animix& mix = a->apst_Anim[0]->st_Animix;
    EXPECT_EQ(mix.mpo_Slots[0].st_Data.pst_ListTracks,
              reinterpret_cast<EVE_tdst_ListTracks_*>(manager_->SearchAddressWithKey(kIdleList)));
    OBJ_tdst_GameObject_* ownBone = OBJ_pst_GroupGetByRank(a->pst_Skeleton, 0);
    ASSERT_NE(ownBone, nullptr);
    EXPECT_EQ(ownBone->pst_Base->pst_Hierarchy->st_LocalMatrix.T.x, 0.0f) << "the first pose is in place";
    // The move's item brings its shape: the bone answers to canal 4.
    ACT_SetAction(o, 1, 0, nullptr);
    EXPECT_EQ(ANI_pst_GetObjectByAICanal(o, 4), ownBone);
    EXPECT_EQ(ownBone->pst_Base->pst_Hierarchy->st_LocalMatrix.T.x, 10.0f);
    DestroyWorlds();
    BIG_CloseModule();
    BIG_InitModule();
    manager_->BeforeLoading();
  }
}

}  // namespace

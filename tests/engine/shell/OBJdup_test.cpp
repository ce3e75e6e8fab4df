/*
 * Exercises how objects, and what hangs from them, are duplicated, shared and freed. A source is
 * built by hand and duplicated into a world, and the two are compared to see which parts were
 * copied, made anew or dropped. Deletion has two delayed sides: visuals of generated objects wait
 * in a ring for some frames, and pooled records keep their memory chunk until the last of them
 * goes. The ring and the chunk count are global, so tests force the ring empty or measure against
 * a starting count. The remaining tests follow objects through groups, built by hand or loaded
 * from files.
 */
#include <gtest/gtest.h>

#include "engine/anim/ANI.h"
#include "engine/base/LOAread.h"
#include "engine/modifiers/MDFmodifier_Pendula.h"
#include "engine/shell/GRPmain.h"
#include "engine/shell/OBJaccess.h"
#include "engine/shell/OBJload.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WORmain.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "tools/mdfwriter.h"
#include "world_fixture.h"

namespace {

using DuplicationTest = WorldTest;

// Counts the visuals waiting between the ring's start and current indexes. The size is added
// before the subtraction because the indexes are unsigned and current may have wrapped: with size
// N, start N - 1 and current 1 the result is (1 + N - (N - 1)) % N = 2. Equal indexes mean an
// empty ring, so at most N - 1 visuals can wait.
uint32_t Pending() {
  return (OBJ_g_CurrentDelayIndex + OBJ_Cul_DelayedFreeSize - OBJ_g_StartDelayIndex) %
         OBJ_Cul_DelayedFreeSize;
}

TEST_F(DuplicationTest, ADuplicateIsGeneratedWithANewOrderAndItsOwnPlacement) {
  WOR_tdst_World_* w = NewWorld();
  OBJ_tdst_GameObject_* src =
      OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Extended |
                            OBJ_IdFlag_WaypointLinks | OBJ_IdFlag_InitialMatrix | OBJ_IdFlag_FlashMatrix);
  // The global and flash matrices get different translations so that the checks below can tell
  // which one a duplicate's flash matrix was filled from.
  src->pst_GlobalMatrix[0].T = {1, 1, 1};
  OBJ_pst_GetFlashMatrix(src)->T = {9, 9, 9};
  src->ul_StatusAndControlFlags = OBJ_CtlFlag_InitInactive | 0x80000 | OBJ_CtlFlag_KeepDetectionList;
  const MATH_tdst_Vector_ at = {5, 6, 7};
  // The two calls differ in the fourth argument and in the placement. With 0 the copy loses
  // InitInactive, with 1 it keeps it; a given position becomes the copy's translation, and null
  // leaves it at the source's (1, 1, 1).
  OBJ_tdst_GameObject_* a = OBJ_GameObject_Duplicate(w, src, 1, 0, &at, 0, nullptr, 0);
  OBJ_tdst_GameObject_* b = OBJ_GameObject_Duplicate(w, src, 1, 1, nullptr, 0, nullptr, 0);
  EXPECT_NE(a->ul_IdentityFlags & OBJ_IdFlag_Generated, 0u);
  EXPECT_EQ(a->ul_IdentityFlags & OBJ_IdFlag_WaypointLinks, 0u);
  EXPECT_NE(a->ul_StatusAndControlFlags & OBJ_CtlFlag_Process, 0u);
  EXPECT_NE(a->ul_StatusAndControlFlags & 0x80000u, 0u);
  EXPECT_EQ(a->ul_StatusAndControlFlags & OBJ_CtlFlag_InitInactive, 0u);
  EXPECT_NE(b->ul_StatusAndControlFlags & OBJ_CtlFlag_InitInactive, 0u);
  EXPECT_NE(a->ul_StatusAndControlFlags & OBJ_StFlag_DetectionList, 0u);
  EXPECT_EQ(b->pst_Extended->ul_Order, a->pst_Extended->ul_Order + 1);
  EXPECT_EQ(a->pst_GlobalMatrix->T.x, 5.0f);
  EXPECT_EQ(OBJ_pst_GetFlashMatrix(a)->T.y, 6.0f);  // from the global matrix, not the source's flash
  // b was given no place, so 1 comes from the source's global matrix; 9 would mean that the flash
  // matrix itself had been copied.
  EXPECT_EQ(OBJ_pst_GetFlashMatrix(b)->T.x, 1.0f);
  EXPECT_NE(OBJ_GetVisu(a), OBJ_GetVisu(src));
  EXPECT_EQ(OBJ_GetVisu(a)->ul_DrawMask, OBJ_GetVisu(src)->ul_DrawMask);
  EXPECT_NE(TAB_pst_PFtable_GetElemWithPointer(&w->st_AllObjects, a), nullptr);
  OBJ_GameObject_Delete(src, 0);
}

// What a visual makes for itself on first use (its occlusion colour, light mix and lighting state) is its
// own: a duplicate made after the source drew starts without them, and deleting it leaves the source's
// (the sanitiser sees a use after free otherwise).
TEST_F(DuplicationTest, ADuplicateMakesItsOwnOcclusionAndLightingState) {
  WOR_tdst_World_* w = NewWorld();
  OBJ_tdst_GameObject_* src = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual);
  EXPECT_EQ(LIGHT_GetOcclusion(src), LIGHT_Cul_DefaultOcclusion);
  GRO_tdst_Visu_* v = OBJ_GetVisu(src);
  ASSERT_NE(v->pul_Occlusion, nullptr);
  *v->pul_Occlusion = 0xFF404040u;
  // Only the presence of this block matters here, so it is not filled. It comes from the engine's
  // allocator because the visual owns it from now on.
  v->pst_LightingInfo =
      static_cast<LIGHT_tdst_LightingInfo_*>(_MEM_p_Alloc(sizeof(LIGHT_tdst_LightingInfo_), nullptr));
  ASSERT_NE(v->pst_LightingInfo, nullptr);
  OBJ_tdst_GameObject_* copy = OBJ_GameObject_Duplicate(w, src, 1, 0, nullptr, 0, nullptr, 0);
  ASSERT_NE(copy, nullptr);
  const GRO_tdst_Visu_* c = OBJ_GetVisu(copy);
  EXPECT_EQ(c->pul_Occlusion, nullptr);
  EXPECT_EQ(c->pst_LightingInfo, nullptr);
  EXPECT_EQ(c->pst_LightMix, nullptr);
  EXPECT_EQ(LIGHT_GetOcclusion(copy), LIGHT_Cul_DefaultOcclusion);
  WOR_World_DetachObject(w, copy);
  OBJ_GameObject_Delete(copy, 0);
  // The copy is a generated object, so its visual is still waiting in the ring after the delete.
  // The forced walk frees it now; had it shared the source's colour, the read below would touch
  // freed memory.
  OBJ_GameObject_DoDelayedVisualFree(true);
  EXPECT_EQ(LIGHT_GetOcclusion(src), 0xFF404040u);
  OBJ_GameObject_Delete(src, 0);
}

// The modifier chain goes with the object: a duplicate gets copies of it, reinitialisation returns each
// modifier to its starting activity and rest, deletion frees them (the sanitiser checks it).
TEST_F(DuplicationTest, ADuplicateCopiesTheModifierChainAndReinitialisationRestartsIt) {
  WOR_tdst_World_* w = NewWorld();
  OBJ_tdst_GameObject_* src = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Extended);
  tools::MdfPendulaDesc p;
  p.axes = MDF_Cul_Pendula_Z;
  p.axis[2] = {0.5f, 0, 0, 1.0f};
  std::string chain =
      tools::MdfChain({{MDF_Cul_Type_Pendula, 0, 8, tools::MdfPendulaPayload(p)},
                       {MDF_Cul_Type_Pendula, tools::kMdfStartsInactive, 8, tools::MdfPendulaPayload(p)}});
  ASSERT_EQ(MDF_ul_Modifier_Load(&src->pst_Extended->pst_Modifiers, chain.data(), chain.data() + chain.size(),
                                 1, src),
            chain.size() - 4);
  OBJ_tdst_GameObject_* copy = OBJ_GameObject_Duplicate(w, src, 1, 0, nullptr, 0, nullptr, 0);
  ASSERT_NE(copy, nullptr);
  auto* first = static_cast<MDF_Pendula*>(copy->pst_Extended->pst_Modifiers);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first, src->pst_Extended->pst_Modifiers);
  // The copied modifier must point to its new owner; the source's pointer would be left dangling
  // once src is deleted.
  EXPECT_EQ(first->pst_GO, copy);
  EXPECT_EQ(first->ast_Rope[2].f_Amplitude, 0.5f);
  MDF_Modifier* second = first->pst_Next;
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->ul_Flags & MDF_C_Modifier_Inactive, 0u);

  second->SetFlagsOff(MDF_C_Modifier_Inactive);  // a script activates it
  first->Apply(nullptr);                         // the swing starts from the copy's place
  // Turns the matrix away from its rest. I.x is 0 after this, so finding 1 after the
  // reinitialisation proves that it was put back.
  copy->pst_GlobalMatrix->I = {0, 1, 0};
  OBJ_Reinit(copy);
  EXPECT_NE(second->ul_Flags & MDF_C_Modifier_Inactive, 0u);
  EXPECT_EQ(first->ul_Started, 0u);
  EXPECT_EQ(copy->pst_GlobalMatrix->I.x, 1.0f) << "back at its rest";
  OBJ_GameObject_Delete(src, 0);
}

TEST_F(DuplicationTest, AnAnimatedDuplicateChoosesItsOwnLightSet) {
  WOR_tdst_World_* w = NewWorld();
  OBJ_tdst_GameObject_* src = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Anim);
  auto* anim = static_cast<ANI_st_GameObjectAnim_*>(src->pst_Base->pst_Visu);
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->st_LightSet.uc_Flags, ANI_Cuc_LightSet_Shared);
  LIGHT_tdst_List_ none{};
  LIGHT_SelectLightsForMix(&none, src, &anim->st_LightSet.pst_Mix, &anim->st_LightSet.uc_MixFlags, 0);
  ASSERT_NE(anim->st_LightSet.pst_Mix, nullptr);
  anim->st_LightSet.ul_Frame = 7;
  OBJ_tdst_GameObject_* copy = OBJ_GameObject_Duplicate(w, src, 1, 0, nullptr, 0, nullptr, 0);
  const auto* copied = static_cast<ANI_st_GameObjectAnim_*>(copy->pst_Base->pst_Visu);
  EXPECT_EQ(copied->st_LightSet.pst_Mix, nullptr);
  // Frame 7 and the mix stay with the source. Sharing the mix pointer would have both objects free
  // the same one.
  EXPECT_EQ(copied->st_LightSet.ul_Frame, 0xFFFFFFFFu);
  EXPECT_EQ(copied->st_LightSet.uc_Flags, ANI_Cuc_LightSet_Shared);
  // Each frees its own set: the copy, which is the world's, when the world closes.
  OBJ_GameObject_Delete(src, 0);
}

TEST_F(DuplicationTest, VisualsOfDeletedGeneratedObjectsAreFreedFourFramesLater) {
  OBJ_tdst_GameObject_* loaded = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual);
  OBJ_tdst_GameObject_* generated =
      OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Generated);
  OBJ_GameObject_Delete(loaded, 0);
  EXPECT_EQ(Pending(), 0u);
  display_->ul_FrameCounter = 10;
  OBJ_GameObject_Delete(generated, 0);
  EXPECT_EQ(Pending(), 1u);
  // The visual was queued in frame 10, so it has to survive the walks of frames 10 to 13 and go in
  // frame 14, which is 10 + 4.
  for (uint32_t frame = 10; frame < 14; ++frame) {
    display_->ul_FrameCounter = frame;
    OBJ_GameObject_DoDelayedVisualFree(false);
    EXPECT_EQ(Pending(), 1u) << frame;
  }
  display_->ul_FrameCounter = 14;
  OBJ_GameObject_DoDelayedVisualFree(false);
  EXPECT_EQ(Pending(), 0u);

  // A forced walk frees all; a full ring frees the next visual at once.
  for (uint32_t i = 0; i < OBJ_Cul_DelayedFreeSize - 1; ++i)
    OBJ_GameObject_Delete(OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Generated),
                          0);
  // One slot stays empty so that a full ring is not mistaken for an empty one; size - 1 visuals is
  // the most it holds.
  EXPECT_EQ(Pending(), OBJ_Cul_DelayedFreeSize - 1);
  OBJ_GameObject_Delete(OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Generated), 0);
  EXPECT_EQ(Pending(), OBJ_Cul_DelayedFreeSize - 1);
  OBJ_GameObject_DoDelayedVisualFree(true);
  EXPECT_EQ(Pending(), 0u);
  EXPECT_EQ(OBJ_g_StartDelayIndex, 0u);
}

TEST_F(DuplicationTest, PooledRecordsShareChunksThatGoWithTheirLastRecord) {
  const uint32_t start = OBJ_ul_PoolChunkCount();
  OBJ_tdst_BlockPool_ pool{};
  std::vector<OBJ_tdst_GameObject_*> objects;
  // Three hundred records need at least two chunks, without which the test could not see one go
  // while another stays.
  for (int i = 0; i < 300; ++i)
    objects.push_back(OBJ_GameObject_CreateIn(
        OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Hierarchy | OBJ_IdFlag_InitialMatrix, &pool));
  const uint32_t chunks = OBJ_ul_PoolChunkCount() - start;
  EXPECT_GE(chunks, 2u);
  for (OBJ_tdst_GameObject_* o : objects) {
    ASSERT_NE(o->ul_OwnBlockSize & OBJ_Cul_BlockInPool, 0u);
    EXPECT_TRUE(OBJ_b_InOwnBlock(o, o->pst_Base->pst_Hierarchy));
  }
  // The first chunk goes with its last record; the current one stays while the pool carves from it.
  OBJ_GameObject_Delete(objects.back(), 0);
  objects.pop_back();
  // After the pop 299 objects are left, so this deletes indexes 1 to 148. Index 0 still sits in
  // the first chunk and keeps it, which is why the chunk count changes only with its deletion
  // below.
  for (size_t i = 1; i < objects.size() / 2; ++i) OBJ_GameObject_Delete(objects[i], 0);
  EXPECT_EQ(OBJ_ul_PoolChunkCount() - start, chunks);
  OBJ_GameObject_Delete(objects[0], 0);
  EXPECT_LT(OBJ_ul_PoolChunkCount() - start, chunks);
  for (size_t i = objects.size() / 2; i < objects.size(); ++i) OBJ_GameObject_Delete(objects[i], 0);
  objects.clear();
  // A generated object's visual keeps its record, and so its chunk, for four frames.
  OBJ_tdst_GameObject_* generated =
      OBJ_GameObject_CreateIn(OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Generated, &pool);
  // The pool lets go of its current chunk first, so from here on the generated object's record is
  // what holds it. The count stays above start after the delete and returns to it once the forced
  // walk has freed the visual.
  OBJ_BlockPool_Release(&pool);
  OBJ_GameObject_Delete(generated, 0);
  EXPECT_GT(OBJ_ul_PoolChunkCount(), start);
  OBJ_GameObject_DoDelayedVisualFree(true);
  EXPECT_EQ(OBJ_ul_PoolChunkCount(), start);
}

TEST_F(DuplicationTest, GroupsShareByUseAndDuplicateWithTheirHierarchy) {
  WOR_tdst_World_* w = NewWorld();
  OBJ_tdst_Group_* g = GRP_pst_CreateNewGroup();
  OBJ_tdst_Group_* empty = GRP_pst_CreateNewGroup();
  OBJ_tdst_GameObject_* root = OBJ_GameObject_Create(OBJ_IdFlag_Base);
  OBJ_tdst_GameObject_* limb = OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy);
  limb->pst_Base->pst_Hierarchy->pst_FatherInit = limb->pst_Base->pst_Hierarchy->pst_Father = root;
  OBJ_AddInGroup(g, root);
  OBJ_AddInGroup(g, limb);
  OBJ_AddInGroup(g, root);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(g->pst_AllObjects), 2u);
  g->ul_Word = 0x77;
  OBJ_tdst_Group_* copy = GRP_pst_CreateNewGroup();
  // Members are duplicated in rank order, and a father that belongs to the group is replaced by
  // its own duplicate, in the current and the initial link. So limb2 hangs from root2, not from
  // root.
  GRP_DuplicateGroupObjects(w, g, copy);
  EXPECT_EQ(copy->ul_Word, 0x77u);
  OBJ_tdst_GameObject_* root2 = OBJ_pst_GroupGetByRank(copy, 0);
  OBJ_tdst_GameObject_* limb2 = OBJ_pst_GroupGetByRank(copy, 1);
  ASSERT_NE(limb2, nullptr);
  EXPECT_NE(root2, root);
  EXPECT_EQ(OBJ_pst_GetFather(limb2), root2);
  EXPECT_EQ(OBJ_pst_GetFatherInit(limb2), root2);
  EXPECT_EQ(limb2->ul_IdentityFlags & OBJ_IdFlag_Generated, 0u);
  EXPECT_EQ(GRP_pst_CorresGAO(g, copy, limb), limb2);
  // A pointer that is not in the group comes back unchanged. The value 2 is no object, so the
  // lookup may compare it but must not follow it.
  EXPECT_EQ(GRP_pst_CorresGAO(g, copy, reinterpret_cast<OBJ_tdst_GameObject_*>(uintptr_t{2})),
            reinterpret_cast<OBJ_tdst_GameObject_*>(uintptr_t{2}));
  // A hole still counts as a rank.
  TAB_PFtable_RemoveElemWithPointer(g->pst_AllObjects, root);
  EXPECT_EQ(OBJ_pst_GroupGetByRank(g, 0), nullptr);
  EXPECT_EQ(OBJ_pst_GroupGetByRank(g, 1), limb);
  EXPECT_EQ(OBJ_pst_GroupGetByRank(g, 5), nullptr);
  OBJ_tdst_Group_* copy2 = GRP_pst_CreateNewGroup();
  empty->ul_Word = 3;
  GRP_DuplicateGroupObjects(w, empty, copy2);
  EXPECT_EQ(copy2->ul_Word, 3u);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(copy2->pst_AllObjects), 0u);

  // Two holders share the group; the last release frees it.
  OBJ_tdst_GameObject_* h1 = OBJ_GameObject_Create(OBJ_IdFlag_Extended | OBJ_IdFlag_Group);
  OBJ_tdst_GameObject_* h2 = OBJ_GameObject_Create(OBJ_IdFlag_Extended | OBJ_IdFlag_Group);
  // The pointers are set by hand; it is attaching the holders to the world that counts them as
  // users.
  h1->pst_Extended->pst_Group = h2->pst_Extended->pst_Group = copy;
  WOR_World_AttachGameObject(w, h1, 0);
  WOR_World_AttachGameObject(w, h2, 0);
  EXPECT_EQ(copy->l_NbUsers, 2);
  // Detaching takes one user off and clears the holder's Group flag, so h1 has no use left to give
  // back when it is deleted.
  GRP_ObjDetachGroup(h1, 0);
  EXPECT_EQ(copy->l_NbUsers, 1);
  EXPECT_EQ(h1->ul_IdentityFlags & OBJ_IdFlag_Group, 0u);
  // copy is not freed by hand, because deleting h2 gives back its last use. The other groups have
  // no holders and are freed one by one.
  for (OBJ_tdst_GameObject_* o : {h1, h2, root, limb}) OBJ_GameObject_Delete(o, 0);
  OBJ_FreeGroup(g);
  OBJ_FreeGroup(empty);
  OBJ_FreeGroup(copy2);
}

// A deleted object leaves every group that lists it, wherever it stands there, and the other members keep
// their ranks; a freed group is never touched again.
TEST_F(DuplicationTest, ADeletedObjectLeavesEveryGroupThatListsIt) {
  OBJ_tdst_Group_* a = GRP_pst_CreateNewGroup();
  OBJ_tdst_Group_* b = GRP_pst_CreateNewGroup();
  OBJ_tdst_Group_* gone = GRP_pst_CreateNewGroup();
  OBJ_tdst_GameObject_* o[4];
  for (OBJ_tdst_GameObject_*& x : o) x = OBJ_GameObject_Create(OBJ_IdFlag_Base);
  for (OBJ_tdst_GameObject_* x : o) OBJ_AddInGroup(a, x);
  OBJ_AddInGroup(b, o[3]);
  OBJ_AddInGroup(b, o[1]);
  OBJ_AddInGroup(gone, o[1]);
  OBJ_FreeGroup(gone);
  // Compaction moves o[1] and o[3] of `a` away from the ranks they were added at.
  TAB_PFtable_RemoveElemWithPointer(a->pst_AllObjects, o[0]);
  TAB_PFtable_RemoveHoles(a->pst_AllObjects);
  ASSERT_EQ(OBJ_pst_GroupGetByRank(a, 0), o[1]);

  // Before this, a is o[1], o[2], o[3] and b is o[3], o[1]. Afterwards a is hole, o[2], o[3] and b
  // is o[3], hole: places are emptied, not closed up. Deleting o[3] then leaves a as hole, o[2],
  // hole and b with two holes.
  OBJ_GameObject_Delete(o[1], 0);
  EXPECT_EQ(OBJ_pst_GroupGetByRank(a, 0), nullptr);
  EXPECT_EQ(OBJ_pst_GroupGetByRank(a, 1), o[2]);
  EXPECT_EQ(OBJ_pst_GroupGetByRank(b, 0), o[3]);
  EXPECT_EQ(OBJ_pst_GroupGetByRank(b, 1), nullptr);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(b->pst_AllObjects), 1u);
  OBJ_GameObject_Delete(o[3], 0);
  EXPECT_EQ(OBJ_pst_GroupGetByRank(a, 2), nullptr);
  EXPECT_EQ(OBJ_pst_GroupGetByRank(b, 0), nullptr);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(a->pst_AllObjects), 1u);
  OBJ_GameObject_Delete(o[0], 0);
  OBJ_GameObject_Delete(o[2], 0);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(a->pst_AllObjects), 0u);
  OBJ_FreeGroup(a);
  OBJ_FreeGroup(b);
}

TEST_F(DuplicationTest, GroupFilesLoadTheirObjects) {
  tools::Level level;
  level.AddGroup(0x70, 0x71, 0x1234);
  level.AddObjectList(0x71, {0x72, 0x73});
  level.AddObject(0x72, tools::ObjectDesc{});
  level.AddObject(0x73, tools::ObjectDesc{});
  for (tools::DataForm form : {tools::DataForm::kScript, tools::DataForm::kBinary}) {
    if (form == tools::DataForm::kScript) {
      Open(level.Build(tools::DataForm::kScript));
    } else {
      // The load stream of the group alone.
      tools::BigWriter w;
      w.AddLoadStream(0x70, level.LoadStream(0x70));
      Open(w.Build());
      LOA_gb_SpeedMode = 1;
    }
    uintptr_t group = 0;
    manager_->BeginSpeedMode(0x70);
    // This only records the reference together with the slot to fill; the group's address is in
    // the slot once LOA_Resolve has run.
    _LOA_MakeFileRef(0x70, &group, GRP_ul_LoadGrpCallback, LOA_C_MustExist);
    LOA_Resolve();
    manager_->EndSpeedMode();
    auto* g = reinterpret_cast<OBJ_tdst_Group_*>(group);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ul_Word, 0x1234u);
    EXPECT_EQ(OBJ_pst_GroupGetByRank(g, 1),
              reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(0x73)));
    // The members that the list's references filled leave it when deleted.
    for (uint32_t k : {0x72u, 0x73u})
      OBJ_GameObject_Delete(reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(k)), 0);
    EXPECT_EQ(OBJ_pst_GroupGetByRank(g, 0), nullptr);
    EXPECT_EQ(OBJ_pst_GroupGetByRank(g, 1), nullptr);
    EXPECT_EQ(TAB_ul_PFtable_GetNbElems(g->pst_AllObjects), 0u);
    OBJ_FreeGroup(g);
    // Both forms use the same keys, so the file module and the manager are reset before the next
    // one is opened.
    BIG_CloseModule();
    BIG_InitModule();
    manager_->BeforeLoading();
  }
}

}  // namespace

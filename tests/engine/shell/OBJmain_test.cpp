/*
 * Checks that a game object's identity flags and the parts it owns stay in step, from creation
 * through flag changes to deletion. A typical test creates an object from a set of flags, asks
 * OBJ_ChangeIdentityFlags for another set, then reads both the resulting flags and the part
 * pointers, since a request can be refused or can bring in further parts. Other tests follow the
 * data that has to survive such a change: matrices that move within their block, animation slots
 * and the detection list. The rest cover the process marks, the initial father chain, interface
 * layers attached to an object and the message box.
 */
#include "engine/shell/OBJmain.h"

#include <gtest/gtest.h>

#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/base/MATHmatrix.h"
#include "engine/physics/DYN.h"
#include "engine/script/AIstruct.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/OBJorientparts.h"
#include "graphics/display/GRO.h"
#include "ui/InterfaceManager.h"
#include "world_fixture.h"

namespace {

using ObjectTest = WorldTest;

// pst_Visu holds either a visual or an animation record, so this cast is valid only for an object
// whose identity has the visual flag. The animation test casts the same pointer to
// ANI_st_GameObjectAnim_.
GRO_tdst_Visu_* Visual(OBJ_tdst_GameObject_* o) {
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

TEST_F(ObjectTest, CreationMakesThePartsTheIdentitySelects) {
  struct Case {
    uint32_t identity;
    bool base, visual, anim, dyna, hierarchy, gizmos, extended, col, detection, box;
    uint32_t matrices;
  };
  // Rows differ in which flags bring which parts. With visual and animation both asked for, only
  // the visual is made. A script or a collision map each bring the collision part, but only the
  // script brings the detection list. The matrix count is one global matrix plus one each for the
  // initial and flash matrices, so the last row gives 1 + 1 + 1 = 3.
  const Case cases[] = {
      {0, false, false, false, false, false, false, false, false, false, false, 1},
      {OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Anim, true, true, false, false, false, false, false,
       false, false, false, 1},
      {OBJ_IdFlag_Base | OBJ_IdFlag_Anim | OBJ_IdFlag_Dyna, true, false, true, true, false, false, false,
       false, false, false, 1},
      {OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy | OBJ_IdFlag_GizmoLinks, true, false, false, false, true, true,
       false, false, false, false, 1},
      {OBJ_IdFlag_Extended | OBJ_IdFlag_Script | OBJ_IdFlag_InitialMatrix, false, false, false, false, false,
       false, true, true, true, false, 2},
      {OBJ_IdFlag_Extended | OBJ_IdFlag_ColMap | OBJ_IdFlag_FlashMatrix | OBJ_IdFlag_InitialMatrix |
           OBJ_IdFlag_OrientedBox,
       false, false, false, false, false, false, true, true, false, true, 3},
  };
  for (const Case& c : cases) {
    OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(c.identity);
    ASSERT_NE(o, nullptr);
    SCOPED_TRACE(testing::Message() << std::hex << c.identity);
    EXPECT_EQ(o->pst_Base != nullptr, c.base);
    if (o->pst_Base != nullptr) {
      // A non-null pst_Visu does not tell which kind of record it is, so the identity flag is
      // tested with it. In the second row the pointer is set, yet the animation check must come
      // out false because the object's own flags no longer hold the animation bit.
      EXPECT_EQ((o->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0 && o->pst_Base->pst_Visu != nullptr, c.visual);
      EXPECT_EQ((o->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0 && o->pst_Base->pst_Visu != nullptr, c.anim);
      EXPECT_EQ(o->pst_Base->pst_Dyna != nullptr, c.dyna);
      EXPECT_EQ(o->pst_Base->pst_Hierarchy != nullptr, c.hierarchy);
      EXPECT_EQ(o->pst_Base->pst_AddMatrix != nullptr, c.gizmos);
    }
    EXPECT_EQ(o->pst_Extended != nullptr, c.extended);
    if (o->pst_Extended != nullptr) {
      EXPECT_EQ(o->pst_Extended->pst_Col != nullptr, c.col);
      EXPECT_EQ(o->pst_Extended->uc_AiPrio, 127);
      EXPECT_EQ(o->pst_Extended->f_TimeFactor, 1.0f);
      EXPECT_EQ((o->ul_StatusAndControlFlags & OBJ_StFlag_DetectionList) != 0, c.detection);
    }
    // The count is worked out from the object's flags after creation, not from the flags that were
    // asked for.
    EXPECT_EQ(OBJ_ul_MatrixCount(o->ul_IdentityFlags), c.matrices);
    EXPECT_EQ(o->uw_BroadPhaseIndex, 0xFFFF);
    EXPECT_EQ(o->f_FactorA, 1.0f);
    if (c.visual) {
      EXPECT_EQ(Visual(o)->ul_DrawMask, 0x052A51FFu);
      EXPECT_EQ(Visual(o)->w_TextureIndex, -1);
      EXPECT_NE(Visual(o)->uc_Flags & 0x10, 0);
    }
    OBJ_GameObject_Delete(o, 0);
  }
}

TEST_F(ObjectTest, IdentityChangesAddAndRefuseParts) {
  // An object is created with from, then asked to become to; expected is the identity it really
  // ends with. Where expected lacks a bit of to, the part was refused; where it has an extra bit,
  // another part was implied.
  struct Case {
    const char* what;
    uint32_t from, to, expected;
  };
  const uint32_t B = OBJ_IdFlag_Base, X = OBJ_IdFlag_Extended;
  const Case cases[] = {
      {"visual over an animation is refused", B | OBJ_IdFlag_Anim, B | OBJ_IdFlag_Anim | OBJ_IdFlag_Visual,
       B | OBJ_IdFlag_Anim},
      {"animation over a visual is refused", B | OBJ_IdFlag_Visual, B | OBJ_IdFlag_Visual | OBJ_IdFlag_Anim,
       B | OBJ_IdFlag_Visual},
      {"both added at once: the visual wins", 0, OBJ_IdFlag_Visual | OBJ_IdFlag_Anim, B | OBJ_IdFlag_Visual},
      {"collision map without a geometry is refused", X, X | OBJ_IdFlag_ColMap, X},
      {"collision instances come only from files", X, X | OBJ_IdFlag_ColInstance1, X},
      {"a script gives only the detection list", 0, OBJ_IdFlag_Script, X},
      {"a group comes only from files", X, X | OBJ_IdFlag_Group, X},
      {"gizmo links imply gizmos and the base", 0, OBJ_IdFlag_GizmoLinks,
       B | OBJ_IdFlag_Gizmos | OBJ_IdFlag_GizmoLinks},
      {"a light implies the extended part", 0, OBJ_IdFlag_Light, X | OBJ_IdFlag_Light},
  };
  for (const Case& c : cases) {
    OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(c.from);
    // With every bit set in the last argument, old flags survive only if they are asked for again
    // in c.to.
    OBJ_ChangeIdentityFlags(o, c.to, 0xFFFFFFFFu);
    EXPECT_EQ(o->ul_IdentityFlags, c.expected) << c.what;
    if ((c.expected & OBJ_IdFlag_Light) != 0) {
      EXPECT_NE(o->pst_Extended->pst_Light, nullptr) << c.what;
    }
    // The requested flags are tested here because the script bit is absent from the expected
    // identity. The request still leaves its effect: a collision part with a detection list, and
    // the matching status bit.
    if ((c.to & OBJ_IdFlag_Script) != 0) {
      EXPECT_NE(o->ul_StatusAndControlFlags & OBJ_StFlag_DetectionList, 0u) << c.what;
      EXPECT_NE(o->pst_Extended->pst_Col->pst_DetectionList, nullptr) << c.what;
    }
    OBJ_GameObject_Delete(o, 0);
  }
}

TEST_F(ObjectTest, TheEightSlotFlagReallocatesEveryLayersSlots) {
  const uint32_t B = OBJ_IdFlag_Base | OBJ_IdFlag_Anim;
  // Animation without a visual makes pst_Visu an animation record, which the cast below relies on.
  OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(B);
  ASSERT_NE(o, nullptr);
  auto* a = static_cast<ANI_st_GameObjectAnim_*>(o->pst_Base->pst_Visu);
  a->apst_Anim[0] = ANI_AllocAnim(o);
  a->uc_AnimUsed = ANI_C_Layer_Lead;
  // Gives slot 0 a value that differs from the 0 expected in a new slot, so the check after growth
  // can tell a kept slot from a cleared one.
  a->apst_Anim[0]->st_Animix.mpo_Slots[0].f_Coeff = 1.0f;
  // A flag being added needs to stand in the second argument only. To remove it, as further down,
  // it is left out of the second argument and named in the third.
  OBJ_ChangeIdentityFlags(o, B | OBJ_IdFlag_AnimMixer, B);
  AMIX_cl_Animix& mix = a->apst_Anim[0]->st_Animix;
  EXPECT_EQ(mix.GetNumberOfSlots(), 8u);
  EXPECT_EQ(mix.mpo_Slots[0].f_Coeff, 1.0f) << "slot 0 is kept";
  EXPECT_EQ(mix.mpo_Slots[7].f_Coeff, 0.0f);
  // Slots 1 to 7 give back their event-track lists (one user each) and their parameter blocks; with an
  // action kit the kit owns the lists and they stay.
  for (const bool kit : {false, true}) {
    SCOPED_TRACE(kit ? "action kit" : "no action kit");
    // The first round ends with a single slot, so the second round has to grow the mixer again
    // before slot 3 exists.
    if (kit) OBJ_ChangeIdentityFlags(o, B | OBJ_IdFlag_AnimMixer, B);
    AMIX_cl_Animix& m = a->apst_Anim[0]->st_Animix;
    // The list starts with two users so that giving one back leaves 1, not 0, and the list can
    // still be read and freed by the test. With a kit the count stays at 2.
    auto* list = static_cast<EVE_tdst_ListTracks_*>(_MEM_p_Alloc(sizeof(EVE_tdst_ListTracks_), nullptr));
    *list = {nullptr, 0, 0, 2};
    m.mpo_Slots[3].st_Data = {list, static_cast<EVE_tdst_Params_*>(_MEM_p_Alloc(8, nullptr)), 1};
    // The kit address is a made-up non-null value and must not be followed. It is cleared straight
    // after the change so that deleting the object does not meet it.
    a->pst_ActionKit = kit ? reinterpret_cast<ACT_st_ActionKit_*>(0x1000) : nullptr;
    OBJ_ChangeIdentityFlags(o, B, B | OBJ_IdFlag_AnimMixer);
    a->pst_ActionKit = nullptr;
    EXPECT_EQ(a->apst_Anim[0]->st_Animix.GetNumberOfSlots(), 1u);  // slot 3's parameters freed (leak check)
    EXPECT_EQ(list->ul_NbOfInstances, kit ? 2u : 1u);
    _MEM_Free(list);
  }
  OBJ_GameObject_Delete(o, 0);
}

TEST_F(ObjectTest, TheSoundRolloffFlagMakesAndFreesTheRolloff) {
  OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_Extended);
  OBJ_ChangeIdentityFlags(o, OBJ_IdFlag_Extended | OBJ_IdFlag_SoundRolloff, 0xFFFFFFFFu);
  EXPECT_NE(o->pst_Extended->pst_SoundRolloff, nullptr);
  // The extended flag is asked for again, so the extended part stays and its rolloff pointer can
  // still be read after the rolloff itself is freed.
  OBJ_ChangeIdentityFlags(o, OBJ_IdFlag_Extended, 0xFFFFFFFFu);
  EXPECT_EQ(o->pst_Extended->pst_SoundRolloff, nullptr);
  OBJ_GameObject_Delete(o, 0);
}

// Creation never returns null: without memory for the record the program stops.
TEST_F(ObjectTest, CreationWithoutMemoryStopsTheProgram) {
  // The program runs other threads: the child is a fresh run of this test alone, never a fork of them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Memory is used up in 1 MiB blocks first, then in 64-byte blocks to fill the gaps too small for
  // the large ones. Both loops run in the child process, so the memory of the other tests is
  // untouched.
  EXPECT_DEATH(
      {
        while (_MEM_p_Alloc(1u << 20, nullptr) != nullptr) {
        }
        while (_MEM_p_Alloc(64, nullptr) != nullptr) {
        }
        OBJ_GameObject_Create(OBJ_IdFlag_Base | OBJ_IdFlag_Extended);
      },
      "OBJ: no memory");
}

TEST_F(ObjectTest, MatrixBlockChangesKeepTheMatricesThatStay) {
  // The block is ordered global, initial, flash, and an absent matrix leaves no gap. With both
  // flags the flash matrix is at index 2; without the initial one it is at index 1. The getters
  // hide this, but a pointer into the block should not be kept across a flag change.
  OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_InitialMatrix | OBJ_IdFlag_FlashMatrix);
  o->pst_GlobalMatrix[0].T = {1, 2, 3};
  o->pst_GlobalMatrix[1].T = {4, 5, 6};
  o->pst_GlobalMatrix[2].T = {7, 8, 9};
  // Removing the initial matrix moves the flash matrix to the second slot with its value.
  OBJ_ChangeIdentityFlags(o, OBJ_IdFlag_FlashMatrix, 0xFFFFFFFFu);
  EXPECT_EQ(OBJ_pst_GetFlashMatrix(o)->T.x, 7.0f);
  EXPECT_EQ(o->pst_GlobalMatrix[0].T.x, 1.0f);
  // An initial matrix added back takes the flash matrix's copy.
  OBJ_ChangeIdentityFlags(o, OBJ_IdFlag_FlashMatrix | OBJ_IdFlag_InitialMatrix, 0xFFFFFFFFu);
  EXPECT_EQ(OBJ_pst_GetInitialMatrixSlot(o)->T.x, 7.0f);
  EXPECT_EQ(OBJ_pst_GetFlashMatrix(o)->T.x, 7.0f);
  OBJ_GameObject_Delete(o, 0);

  // Without a flash matrix a new initial matrix starts from the global one.
  o = OBJ_GameObject_Create(0);
  o->pst_GlobalMatrix[0].T = {1, 2, 3};
  OBJ_ChangeIdentityFlags(o, OBJ_IdFlag_InitialMatrix, 0xFFFFFFFFu);
  EXPECT_EQ(OBJ_pst_GetInitialMatrixSlot(o)->T.z, 3.0f);
  // A flash matrix set on an object without one grows the block and keeps both others.
  MATH_tdst_Matrix_ m;
  // The local matrix starts with undefined contents, so it is made an identity before its
  // translation is set.
  MATH_SetIdentityMatrix(&m);
  m.T = {10, 11, 12};
  // The initial matrix was just copied from the global one. A value of its own, 4 against 1, shows
  // that growing the block keeps it instead of copying again.
  OBJ_pst_GetInitialMatrixSlot(o)->T = {4, 5, 6};
  OBJ_SetFlashMatrix(o, &m);
  EXPECT_EQ(OBJ_pst_GetFlashMatrix(o)->T.x, 10.0f);
  EXPECT_EQ(OBJ_pst_GetInitialMatrixSlot(o)->T.x, 4.0f);
  EXPECT_EQ(o->pst_GlobalMatrix[0].T.x, 1.0f);
  OBJ_GameObject_Delete(o, 0);
}

TEST_F(ObjectTest, RemovingTheScriptKeepsTheDetectionListWhenAskedTo) {
  for (bool keep : {false, true}) {
    OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_Extended | OBJ_IdFlag_Script);
    if (keep) o->ul_StatusAndControlFlags |= OBJ_CtlFlag_KeepDetectionList;
    OBJ_ChangeIdentityFlags(o, OBJ_IdFlag_Extended, 0xFFFFFFFFu);
    // The collision part is read without a null check: it stays when the script goes, and only the
    // list inside it depends on the keep flag. The status bit has to agree with the pointer in
    // both rounds.
    EXPECT_EQ(o->pst_Extended->pst_Col->pst_DetectionList != nullptr, keep);
    EXPECT_EQ((o->ul_StatusAndControlFlags & OBJ_StFlag_DetectionList) != 0, keep);
    OBJ_GameObject_Delete(o, 0);
  }
}

TEST_F(ObjectTest, ResettingTheHierarchyMakesARelativeInitialMatrixAbsolute) {
  const uint32_t id = OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy | OBJ_IdFlag_InitialMatrix;
  // The topmost object has no base and so no hierarchy link, which ends the chain of initial
  // fathers there.
  OBJ_tdst_GameObject_* grand = OBJ_GameObject_Create(OBJ_IdFlag_InitialMatrix);
  OBJ_tdst_GameObject_* father = OBJ_GameObject_Create(id);
  OBJ_tdst_GameObject_* child = OBJ_GameObject_Create(id);
  OBJ_pst_GetInitialMatrixSlot(grand)->T = {100, 0, 0};
  // The translation is written straight into T, so the matrix type has to be set by hand to say
  // that it holds one.
  MATH_SetTranslationType(OBJ_pst_GetInitialMatrixSlot(grand));
  OBJ_pst_GetInitialMatrixSlot(father)->T = {10, 0, 0};
  MATH_SetTranslationType(OBJ_pst_GetInitialMatrixSlot(father));
  OBJ_pst_GetInitialMatrixSlot(child)->T = {1, 0, 0};
  MATH_SetTranslationType(OBJ_pst_GetInitialMatrixSlot(child));
  father->pst_Base->pst_Hierarchy->pst_FatherInit = grand;
  child->pst_Base->pst_Hierarchy->pst_FatherInit = father;
  OBJ_HierarchyReset(child);
  EXPECT_EQ(child->ul_IdentityFlags & OBJ_IdFlag_Hierarchy, 0u);
  EXPECT_EQ(child->pst_Base->pst_Hierarchy, nullptr);
  // Each initial matrix is relative to the initial father, so the absolute value is the sum along
  // the chain: 1 + 10 + 100 = 111. It must be worked out before the link to the father is dropped.
  EXPECT_FLOAT_EQ(OBJ_pst_GetInitialMatrixSlot(child)->T.x, 111.0f);
  for (OBJ_tdst_GameObject_* o : {grand, father, child}) OBJ_GameObject_Delete(o, 0);
}

TEST_F(ObjectTest, ProcessMarksReadAgainstTheParity) {
  OBJ_tdst_GameObject_ o{};
  for (uint32_t parity : {0u, 1u, 2u, 3u}) {
    // Fills the byte with the unmarked state for this parity: all bits clear on an even pass, all
    // set on an odd one. Passes 2 and 3 repeat 0 and 1, showing that only the lowest bit of the
    // pass number counts.
    o.uc_ProcessMarks = (parity & 1) != 0 ? 0xFF : 0;
    EXPECT_FALSE(OBJ_b_HasBeenProcess(&o, parity, OBJ_Process_Hierarchy)) << parity;
    OBJ_SetProcess(&o, parity, OBJ_Process_Hierarchy);
    EXPECT_TRUE(OBJ_b_HasBeenProcess(&o, parity, OBJ_Process_Hierarchy)) << parity;
    // The next pass has the other parity: the mark reads as clear without being cleared.
    EXPECT_FALSE(OBJ_b_HasBeenProcess(&o, parity + 1, OBJ_Process_Hierarchy)) << parity;
    OBJ_ResetProcess(&o, parity, OBJ_Process_Hierarchy);
    EXPECT_FALSE(OBJ_b_HasBeenProcess(&o, parity, OBJ_Process_Hierarchy)) << parity;
  }
}

}  // namespace

namespace {

// An interface layer attached to a game object goes when the object is deleted, so that no layer keeps
// a deleted object; the clip's other layers stay.
TEST_F(ObjectTest, DeletingAnObjectRemovesTheInterfaceLayersAttachedToIt) {
  CInterfaceManager manager;
  // The deletion reaches the layers through this global pointer, so it must be set before the
  // object is deleted. It is cleared at the end because the manager is a local variable and dies
  // with the test.
  CInterfaceManager::m_pInstance = &manager;
  Interface::CClip* clip = manager.CreateClip();
  ASSERT_NE(clip, nullptr);
  OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_Base);
  Interface::CClipLayer* attached = clip->AddLayer(Interface::CClipLayer::eLayer_Quad);
  Interface::CClipLayer* free = clip->AddLayer(Interface::CClipLayer::eLayer_Quad);
  ASSERT_NE(attached, nullptr);
  ASSERT_NE(free, nullptr);
  // The identifiers are taken before the deletion because the attached layer's pointer can't be
  // used afterwards; looking up an identifier is still valid.
  const uint32_t attachedId = attached->GetUniqueIdentifier(), freeId = free->GetUniqueIdentifier();
  ASSERT_EQ(attached->AttachToObject(o), 1);
  OBJ_GameObject_Delete(o, 0);
  EXPECT_EQ(manager.FindLayerByUniqueIdentifier(attachedId), nullptr);
  EXPECT_NE(manager.FindLayerByUniqueIdentifier(freeId), nullptr);
  CInterfaceManager::m_pInstance = nullptr;
}

}  // namespace

namespace {

// A message box holds the script system's message slots and their count; a message sent to the object
// fills a slot. Outside the framework the block is the host's, so the sanitiser sees any write past it.
TEST(ObjectMessageBox, TheBoxHoldsEverySlotAndTheCount) {
  OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(OBJ_IdFlag_Extended | OBJ_IdFlag_MessageBox);
  ASSERT_NE(o, nullptr);
  auto* box = static_cast<AI_tdst_MessageBox_*>(o->pst_Extended->pst_MessageBox);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->ul_NbMessages, 0u);
  // Writing to each slot, the last included, proves that the allocation covers the whole array;
  // the ids must first read as zero.
  for (AI_tdst_Message_& m : box->ast_Messages) {
    EXPECT_EQ(m.i_Id, 0);
    m.i_Id = 7;
    m.i_Int2 = 9;
  }
  // The count is set to a full box, so the deletion runs on one with no free slot.
  box->ul_NbMessages = AI_Cul_MessageBoxSlots;
  OBJ_GameObject_Delete(o, 0);
}

}  // namespace

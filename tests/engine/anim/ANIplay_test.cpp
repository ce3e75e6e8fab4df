// Per-frame play: which objects play, the pause, hidden objects, ended leads, the frequency that follows
// speed, and a lead whose tracks use up no time.
#include "engine/anim/ANIplay.h"

#include <gtest/gtest.h>

#include "engine/anim/ANIblend.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"
#include "tests/engine/anim/anim_fixture.h"

namespace {

using anim_test::Character;

// The two archive entries are a track of 20 + 20 + 20 = 60 frames, for ordinary play, and one
// whose keys all have length 0.
class AnimPlay : public anim_test::AnimTest {
 protected:
  void SetUp() override {
    // An override replaces the base SetUp, so it has to be called explicitly, and before Open uses
    // what it prepares.
    AnimTest::SetUp();
    Open({{0x30, BoneTrack({20, 20, 20})}, {0x31, BoneTrack({0, 0, 0})}});
  }
  static float LeadTime(Character& c) { return c.Lead()->st_Animix.mpo_Slots[0].GetTime(); }
};

TEST_F(AnimPlay, VisibleObjectPlaysAndLosesItsRestartFlag) {
  Character c(1);
  c.GiveLead({List(0x30)});
  c.part->uc_Flags |= ANI_C_Flag_Restart;
  ANI_OneCall(&c.owner.o);
  // A step of 1/60 at frequency 30 advances the track by 1/60 * 30/60 = 0.5/60.
  EXPECT_NEAR(LeadTime(c), 0.5f / 60.0f, 1e-6f);
  EXPECT_EQ(c.part->uc_Flags & ANI_C_Flag_Restart, 0);
}

TEST_F(AnimPlay, WhatKeepsAnObjectFromAdvancing) {
  struct Case {
    const char* what;
    uint32_t control;
    uint16_t leadFlags;
    float frequency;
    uint8_t pause;
    bool keepsRestart;
  } const cases[] = {
      {"hidden and kept as it is", OBJ_StFlag_Active | OBJ_CtlFlag_VisibleWithoutVisual, 0, 30.0f, 0, true},
      {"frequency 0", OBJ_StFlag_Active | OBJ_StFlag_Visible, 0, 0.0f, 0, false},
      {"paused", OBJ_StFlag_Active | OBJ_StFlag_Visible, 0, 30.0f, 1, false},
      {"ended", OBJ_StFlag_Active | OBJ_StFlag_Visible, ANI_C_AnimFlag_Ended | ANI_C_AnimFlag_UpdateBones,
       30.0f, 0, false},
  };
  for (const Case& k : cases) {
    Character c(1);
    c.GiveLead({List(0x30)}, k.frequency);
    // The whole flag word is assigned, so no flag left by GiveLead can affect the case.
    c.Lead()->uw_Flag = k.leadFlags;
    c.part->uc_Pause = k.pause;
    c.part->uc_Flags |= ANI_C_Flag_Restart;
    // Process is added in every case, so a script that does not run is never the reason for
    // standing still.
    c.owner.o.ul_StatusAndControlFlags = k.control | OBJ_CtlFlag_Process;
    ANI_OneCall(&c.owner.o);
    EXPECT_EQ(LeadTime(c), 0.0f) << k.what;
    // Only the hidden object keeps its restart flag, to be used once it plays again. The others
    // count as played even though their time stays at 0.
    EXPECT_EQ((c.part->uc_Flags & ANI_C_Flag_Restart) != 0, k.keepsRestart) << k.what;
  }
}

TEST_F(AnimPlay, WorldPassPlaysAnimatedObjectsWhoseScriptsRun) {
  Character running(1), stopped(1);
  running.GiveLead({List(0x30)});
  stopped.GiveLead({List(0x30)});
  stopped.owner.o.ul_StatusAndControlFlags &= ~OBJ_CtlFlag_Process;
  WOR_tdst_World_ world{};
  // The hole between the two objects must be skipped and must not end the pass. The table is full:
  // next is one past the last element and last points at the final slot.
  TAB_tdst_PFelem_ elems[3] = {{&running.owner.o, 0}, {TAB_Cp_Hole, 0}, {&stopped.owner.o, 0}};
  world.st_EOT.st_Anims.base = elems;
  world.st_EOT.st_Anims.next = elems + 3;
  world.st_EOT.st_Anims.last = elems + 2;
  ANI_MainCall(&world);
  EXPECT_GT(LeadTime(running), 0.0f);
  EXPECT_EQ(LeadTime(stopped), 0.0f);
}

TEST_F(AnimPlay, FrequencyFollowsSpeedInModeTwo) {
  struct Case {
    float dt;
    MATH_tdst_Vector_ speed;
    float frequency;
  } const cases[] = {
      {1.0f / 60.0f, {3, 4, 0}, 60.0f},    // one sixtieth of track time per frame: 1 / dt
      {1.0f / 300.0f, {3, 4, 0}, 255.0f},  // at most 255
      {1.0f / 60.0f, {0, 0, 0}, 1.0f},     // a still object
  };
  for (const Case& k : cases) {
    Character c(1);
    DYN_tdst_Dyna_ dyna{};
    dyna.f_InvMass = 0.5f;
    // The dynamics store momentum, and speed is momentum times the inverse mass: 2 * 3 * 0.5 gives
    // back the 3 of the table.
    dyna.st_P = {2 * k.speed.x, 2 * k.speed.y, 2 * k.speed.z};
    c.owner.o.ul_IdentityFlags |= OBJ_IdFlag_Dyna;
    c.owner.base.pst_Dyna = &dyna;
    c.GiveLead({List(0x30)});
    c.Lead()->uw_Flag = ANI_C_Mode_Frequency;
    clock_->SetDT(k.dt);
    ANI_OneCall(&c.owner.o);
    // The lead starts at 30, so each expected value has to come from the mode. A step of 1/300
    // would ask for 300 and is held at 255.
    EXPECT_NEAR(c.Lead()->st_Animix.mf_Frequency, k.frequency, 1e-3f) << k.dt;
    EXPECT_FLOAT_EQ(clock_->GetDT(), k.dt) << "the frame step is given back";
  }
}

// The animation's displacement in a frame, made here by a hierarchy whose local placement is ahead of
// the global matrix: the play recomputes the global matrix from it, so the object moves by (4, 3, 0).
struct Moved {
  Character c{1};
  anim_test::Object father;
  DYN_tdst_Dyna_ dyna{};
  Moved() {
    c.owner.o.ul_IdentityFlags |= OBJ_IdFlag_Hierarchy | OBJ_IdFlag_Dyna;
    c.owner.base.pst_Hierarchy = &c.owner.link;
    c.owner.base.pst_Dyna = &dyna;
    c.owner.link.pst_Father = &father.o;
    father.matrices[0].T = {10, 0, 0};
    c.owner.matrices[0].T = {11, 1, 0};
    // With the father at x = 10 the recomputed global position is (15, 4, 0); the matrix still
    // says (11, 1, 0), which leaves the displacement of (4, 3, 0).
    c.owner.link.st_LocalMatrix.T = {5, 4, 0};
    dyna.f_InvMass = 0.5f;
    dyna.st_P = {2.0f, 0.0f, -4.0f};  // moving (speed (1, 0, -2)), so that the speed modes apply
    // Equal coordinates make any move of the flash matrix easy to read off afterwards.
    anim_test::Flash(&c.owner.o)->T = {7, 7, 7};
  }
};

TEST_F(AnimPlay, RootMotionModes) {
  const float dt = 1.0f / 50.0f;
  clock_->SetDT(dt);
  // The list takes no snapshot of the object into the flash matrix, whose moves are followed here.
  auto list = [] {
    EVE_tdst_ListTracks_* l = List(0x30);
    l->uw_Flags |= EVE_C_ListTracks_NoFlash;
    return l;
  };
  {
    SCOPED_TRACE("mode 6: the displacement is cancelled and the references move back");
    Moved m;
    m.c.GiveLead({list()});
    m.c.Lead()->uw_Flag = ANI_C_Mode_Cancel;
    ANI_OneCall(&m.c.owner.o);
    EXPECT_FLOAT_EQ(m.c.owner.matrices[0].T.x, 11.0f);
    EXPECT_FLOAT_EQ(m.c.owner.matrices[0].T.y, 1.0f);
    EXPECT_FLOAT_EQ(m.c.owner.link.st_LocalMatrix.T.x, 1.0f) << "the local matrix follows the put-back";
    // The flash matrix goes back by the cancelled move: 7 - 4 = 3 in x and 7 - 3 = 4 in y.
    EXPECT_FLOAT_EQ(anim_test::Flash(&m.c.owner.o)->T.x, 3.0f);
    EXPECT_FLOAT_EQ(anim_test::Flash(&m.c.owner.o)->T.y, 4.0f);
    EXPECT_EQ(m.dyna.st_P.x, 2.0f) << "the dynamics are left alone";
  }
  {
    SCOPED_TRACE("mode 0: the displacement becomes the horizontal speed and the object stays");
    Moved m;
    m.c.GiveLead({list()});
    m.c.Lead()->uw_Flag = ANI_C_Mode_Speed;
    ANI_OneCall(&m.c.owner.o);
    EXPECT_FLOAT_EQ(m.c.owner.matrices[0].T.x, 11.0f);
    EXPECT_FLOAT_EQ(m.c.owner.matrices[0].T.y, 1.0f);
    MATH_tdst_Vector_ v;
    DYN_GetSpeedVector(&m.dyna, &v);
    // The displacement divided by the step of 1/50 gives a speed of 4 * 50 = 200 in x and 3 * 50 =
    // 150 in y.
    EXPECT_FLOAT_EQ(v.x, 4.0f / dt);
    EXPECT_FLOAT_EQ(v.y, 3.0f / dt);
    // The momentum of -4 at inverse mass 0.5 was a vertical speed of -2 before the call, and it
    // still is.
    EXPECT_EQ(v.z, -2.0f) << "the vertical speed stays";
    EXPECT_FLOAT_EQ(anim_test::Flash(&m.c.owner.o)->T.x, 7.0f);
  }
  {
    SCOPED_TRACE("other modes: the animation moves the object");
    Moved m;
    m.c.GiveLead({list()});
    // Mode 1 stands for the modes that neither cancel nor convert: the object ends at the
    // recomputed (15, 4, 0) and its momentum stays as it was.
    m.c.Lead()->uw_Flag = 1;
    ANI_OneCall(&m.c.owner.o);
    EXPECT_FLOAT_EQ(m.c.owner.matrices[0].T.x, 15.0f);
    EXPECT_FLOAT_EQ(m.c.owner.matrices[0].T.y, 4.0f);
    EXPECT_EQ(m.dyna.st_P.x, 2.0f);
  }
}

TEST_F(AnimPlay, FlashMatrixIsKeptInTheFathersSpace) {
  Character c(1);
  c.GiveLead({List(0x30)});
  anim_test::Object father;
  father.matrices[0].T = {10, 0, 0};
  anim_test::Flash(&c.owner.o)->T = {1, 2, 0};
  c.owner.o.ul_IdentityFlags |= OBJ_IdFlag_Hierarchy;
  c.owner.base.pst_Hierarchy = &c.owner.link;
  c.owner.link.pst_Father = &father.o;
  // The second argument is the father the flash matrix was relative to before, null for none.
  // Going into the new father's space takes x from 1 to 1 - 10 = -9.
  ANI_ApplyHierarchyOnFlash(&c.owner.o, nullptr);
  EXPECT_FLOAT_EQ(anim_test::Flash(&c.owner.o)->T.x, -9.0f);
  EXPECT_FLOAT_EQ(anim_test::Flash(&c.owner.o)->T.y, 2.0f);
  // Converting again would subtract the father twice and give -19.
  ANI_ApplyHierarchyOnFlash(&c.owner.o, &father.o);  // the same father: nothing
  EXPECT_FLOAT_EQ(anim_test::Flash(&c.owner.o)->T.x, -9.0f);
  // The removal uses the father the object still has, so it must come before the link is cut: -9 +
  // 10 = 1.
  ANI_RemoveHierarchyOnFlash(&c.owner.o);
  EXPECT_FLOAT_EQ(anim_test::Flash(&c.owner.o)->T.x, 1.0f);
}

TEST_F(AnimPlay, ACollisionMoveCarriesTheFlashAndTheBlendingReference) {
  Character c(1);
  ANI_tdst_Anim_* lead = c.GiveLead({List(0x30)});
  ANI_tdst_Anim_* blend = ANI_AllocAnim(&c.owner.o);
  // The layer is in place but its bit in uc_AnimUsed is not set, so the part does not count as
  // blending yet.
  c.part->apst_Anim[1] = blend;
  lead->st_Ref.T = {1, 0, 0};
  blend->st_Ref.T = {0, 1, 0};
  anim_test::Flash(&c.owner.o)->T = {0, 0, 1};
  const MATH_tdst_Vector_ move = {0.5f, 0, 0};
  // Not blending: only the flash matrix follows.
  ANI_UpdateFlashAfterMagicBoxTranslation(&c.owner.o, &move, 3);
  EXPECT_FLOAT_EQ(anim_test::Flash(&c.owner.o)->T.x, 0.5f);
  EXPECT_FLOAT_EQ(lead->st_Ref.T.x, 1.0f);
  c.part->uc_AnimUsed |= ANI_C_Layer_Blend;
  // Now the blend's reference moves from 0 to 0.5, while mode 2 keeps the flash matrix at the 0.5
  // it reached in the first call.
  ANI_UpdateFlashAfterMagicBoxTranslation(&c.owner.o, &move, 2);
  EXPECT_FLOAT_EQ(anim_test::Flash(&c.owner.o)->T.x, 0.5f) << "mode 2 leaves the flash matrix";
  EXPECT_FLOAT_EQ(blend->st_Ref.T.x, 0.5f);
}

TEST_F(AnimPlay, ADynamicsMoveCarriesTheStoredRootPositionsOfAPartThatFollowsDynamics) {
  Character c(1);
  ANI_tdst_Anim_* lead = c.GiveLead({List(0x30)});
  ANI_tdst_Anim_* blend = ANI_AllocAnim(&c.owner.o);
  c.part->apst_Anim[1] = blend;
  c.part->uc_AnimUsed |= ANI_C_Layer_Blend;
  lead->st_Ref.T = {1, 0, 0};
  blend->st_Ref.T = {0, 1, 0};
  const MATH_tdst_Vector_ move = {0.5f, 0, 0.25f};
  // The part does not follow dynamics: nothing moves.
  c.part->uc_Flags = static_cast<uint8_t>(c.part->uc_Flags & ~ANI_C_Flag_BonesDone);
  ANI_FollowDynamicsMove(&c.owner.o, &move);
  EXPECT_FLOAT_EQ(lead->st_Ref.T.x, 1.0f);
  EXPECT_FLOAT_EQ(blend->st_Ref.T.x, 0.0f);
  // It does: every layer in use moves, save an ended or mirrored one.
  c.part->uc_Flags |= ANI_C_Flag_BonesDone;
  ANI_FollowDynamicsMove(&c.owner.o, &move);
  EXPECT_FLOAT_EQ(lead->st_Ref.T.x, 1.5f);
  EXPECT_FLOAT_EQ(lead->st_Ref.T.z, 0.25f);
  EXPECT_FLOAT_EQ(blend->st_Ref.T.x, 0.5f);
  // Each layer gets a different reason to stay: the blend has ended and the lead is mirrored.
  blend->uw_Flag |= ANI_C_AnimFlag_Ended;
  lead->uw_Flag |= ANI_C_AnimFlag_Mirrored;
  ANI_FollowDynamicsMove(&c.owner.o, &move);
  EXPECT_FLOAT_EQ(lead->st_Ref.T.x, 1.5f);
  EXPECT_FLOAT_EQ(blend->st_Ref.T.x, 0.5f);
  // With the ended flag gone, the cleared layer bit is the only thing left that can hold the blend
  // back.
  blend->uw_Flag = static_cast<uint16_t>(blend->uw_Flag & ~ANI_C_AnimFlag_Ended);
  c.part->uc_AnimUsed = static_cast<uint8_t>(c.part->uc_AnimUsed & ~ANI_C_Layer_Blend);
  ANI_FollowDynamicsMove(&c.owner.o, &move);
  EXPECT_FLOAT_EQ(blend->st_Ref.T.x, 0.5f) << "a layer not in use stays";
}

TEST_F(AnimPlay, DeferredActionChangeTakesItsFrequencyAndPlaysTheWholeStep) {
  Character c(1);
  c.GiveLead({List(0x30)});
  c.part->uc_PendingFrequency = 40;
  c.part->uw_NextActionIndex = 2;
  ANI_OneCall(&c.owner.o);
  // Both requests are used up by the call: the frequency returns to 0 and the action to 0xFFFF,
  // their values for "nothing waiting".
  EXPECT_EQ(c.part->uc_PendingFrequency, 0);
  EXPECT_EQ(c.part->uw_NextActionIndex, 0xFFFF);
  EXPECT_EQ(c.Lead()->st_Animix.mf_Frequency, 40.0f);
  // Nothing advanced while the change waited; then the whole step at the new frequency.
  EXPECT_NEAR(LeadTime(c), 40.0f / 60.0f / 60.0f, 1e-6f);
}

TEST_F(AnimPlay, TracksOfZeroLengthEndTheFrame) {
  Character c(1);
  c.GiveLead({List(0x31)});
  // A looping track of length 0 never uses up the step, so play that went on until no time was
  // left would not return. Both entry points have to come back with the time still at 0.
  ANI_OneCall(&c.owner.o);
  ANI_UpdateAnimation(&c.owner.o);
  EXPECT_EQ(LeadTime(c), 0.0f);
}

TEST_F(AnimPlay, UpdateFrequencyIsTheRatioOfLengths) {
  Character c(1);
  c.GiveLead({List(0x30)});
  // The vectors point along different axes, so only their lengths can give the result: 6 / 2 = 3,
  // the second over the first. It replaces the old frequency and does not scale it.
  const MATH_tdst_Vector_ a{0, 2, 0}, b{0, 0, 6};
  ANI_UpdateFrequency(c.Lead(), &a, &b);
  EXPECT_FLOAT_EQ(c.Lead()->st_Animix.mf_Frequency, 3.0f);
}

}  // namespace

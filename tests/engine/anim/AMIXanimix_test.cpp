// The mixer: slot frequencies and coefficients, the time model of its play, resynchronisation and the
// track lists of its slots.
#include "engine/anim/AMIXanimix.h"

#include <gtest/gtest.h>

#include "engine/anim/ANI.h"
#include "engine/anim/ANIplay.h"
#include "tests/engine/anim/anim_fixture.h"

namespace {

using anim_test::Character;

// Fixture for tests that step the mixer by hand: they call Play directly with a fixed time step,
// so the expected track times follow from frame counts alone.
class Mixer : public anim_test::AnimTest {
 protected:
  // Plays the lead for `frames` frames of 1/60 s each; the number of plays whose tracks ended.
  static int32_t PlayFrames(Character& c, int32_t frames) {
    int32_t ended = 0;
    for (int32_t i = 0; i < frames; ++i) {
      // The parameters are built anew for each frame, so nothing Play leaves in them carries over
      // into the next one. The step is real time: 15 frames make 0.25 s, whatever the slot's
      // frequency.
      AMIX_cl_Animix::st_PlayParams p{&c.owner.o, c.part, c.Lead(), 1.0f / 60.0f, 0};
      ended += c.Lead()->st_Animix.Play(&p);
    }
    return ended;
  }
};

TEST_F(Mixer, OneSlotAtThirtyPlaysHalfTrackTimePerSecond) {
  Open({{0x20, BoneTrack({20, 20, 20})}});
  // Without the mixer flag the lead gets a single slot, which is why HasAnimix is false below.
  Character c(1);
  c.GiveLead({List(0x20)});
  AMIX_cl_Animix& mix = c.Lead()->st_Animix;
  EXPECT_EQ(mix.GetNumberOfSlots(), 1u);
  EXPECT_FALSE(mix.HasAnimix());
  // The length is the sum of the key durations, 20 + 20 + 20. At frequency 30, one real second
  // covers 30 of these 60 frames, so the track time reaches 0.5 and no track ends.
  EXPECT_EQ(mix.mpo_Slots[0].uw_NumFrames, 60);
  EXPECT_EQ(mix.GetFrequency(0), 30.0f);
  EXPECT_EQ(PlayFrames(c, 60), 0);
  EXPECT_NEAR(mix.mpo_Slots[0].GetTime(), 0.5f, 1e-4f);
  // At 60, track time runs at real time.
  mix.SetFrequency(60.0f);
  EXPECT_EQ(mix.GetFrequency(0), 60.0f);
  // Time goes on from 0.5 instead of restarting: 15 frames at full speed add 0.25.
  PlayFrames(c, 15);
  EXPECT_NEAR(mix.mpo_Slots[0].GetTime(), 0.75f, 1e-4f);
}

TEST_F(Mixer, NothingPlaysWithoutSkeletonOrActiveFirstSlot) {
  Open({{0x20, BoneTrack({20})}});
  // No bones, but a valid list in slot 0, so the missing skeleton alone has to stop the play. Half
  // a second is offered and no track time may pass.
  Character c(0);
  c.GiveLead({List(0x20)});
  AMIX_cl_Animix::st_PlayParams p{&c.owner.o, c.part, c.Lead(), 0.5f, 0};
  EXPECT_EQ(c.Lead()->st_Animix.Play(&p), 0);
  EXPECT_EQ(p.f_Time, 0.0f);
  EXPECT_EQ(c.Lead()->st_Animix.mpo_Slots[0].GetTime(), 0.0f);
}

TEST_F(Mixer, MixedSlotsFinishTheirCyclesTogether) {
  Open({{0x20, BoneTrack({20, 20})}, {0x21, BoneTrack({10, 10})}});
  // The mixer flag gives all eight slots, though only the first two receive a list here.
  Character c(1, OBJ_IdFlag_AnimMixer);
  c.GiveLead({List(0x20), List(0x21)});
  AMIX_cl_Animix& mix = c.Lead()->st_Animix;
  EXPECT_EQ(mix.GetNumberOfSlots(), 8u);
  EXPECT_TRUE(mix.HasAnimix());
  EXPECT_TRUE(mix.HasAnimixSet());
  // Only slot 1 is set; slot 0 takes the remaining 0.5. The weighted length is 0.5 * 40 + 0.5 * 20
  // = 30 frames, one second at 30. To finish in that second, the 40-frame slot runs at 40 and the
  // 20-frame slot at 20.
  mix.SetCoeff(1, 0.5f, &c.owner.o);
  EXPECT_EQ(mix.mpo_Slots[0].f_Coeff, 0.5f);
  EXPECT_FLOAT_EQ(mix.GetFrequency(0), 40.0f);
  EXPECT_FLOAT_EQ(mix.GetFrequency(1), 20.0f);
  // Index 8 is one past the last slot and answers with the default 30, unlike an inactive slot
  // inside the range, which answers 0.
  EXPECT_EQ(mix.GetFrequency(8), 30.0f);
  EXPECT_EQ(mix.GetFrequency(2), 0.0f) << "an inactive slot";
  PlayFrames(c, 30);
  // Half a second: both at half their length.
  EXPECT_NEAR(mix.mpo_Slots[0].GetTime(), 20.0f / 60.0f, 1e-4f);
  EXPECT_NEAR(mix.mpo_Slots[1].GetTime(), 10.0f / 60.0f, 1e-4f);

  // No weight anywhere: every slot stands still.
  mix.mpo_Slots[0].f_Coeff = 0.0f;
  mix.mpo_Slots[1].f_Coeff = 0.0f;
  // The coefficients were written straight into the slots, so the frequencies have to be
  // recomputed by hand. The weighted length is now zero, and the result must be 0 instead of a
  // division by it.
  mix.UpdateFrequencies();
  EXPECT_EQ(mix.GetFrequency(0), 0.0f);
  EXPECT_EQ(mix.GetFrequency(1), 0.0f);
}

TEST_F(Mixer, FirstSlotTakesTheRestAndTheHeaviestIsMarked) {
  Open({{0x20, BoneTrack({20})}, {0x21, BoneTrack({20})}, {0x22, BoneTrack({20})}});
  Character c(1, OBJ_IdFlag_AnimMixer);
  c.GiveLead({List(0x20), List(0x21), List(0x22)});
  AMIX_cl_Animix& mix = c.Lead()->st_Animix;
  AMIX_cl_Slot* s = mix.mpo_Slots;
  // Coefficients given to slots 1 and 2, the rest expected in slot 0, and the expected marks. The
  // flag is inverted: it is set on the slots that are not the heaviest, so exactly one slot per
  // case lacks it.
  struct Case {
    float c1, c2;
    float c0;
    bool notHeaviest0, notHeaviest1, notHeaviest2;
  } const cases[] = {
      {0.3f, 0.6f, 0.1f, true, true, false},
      {0.5f, 0.0f, 0.5f, false, true, true},   // a tie goes to slot 0
      {0.7f, 0.6f, -0.3f, true, false, true},  // slot 0 may go negative
  };
  for (const Case& k : cases) {
    s[1].f_Coeff = k.c1;
    s[2].f_Coeff = k.c2;
    // Slot 0 becomes 1 minus the others, as in 1 - 0.3 - 0.6 = 0.1. With 0.7 and 0.6 it drops to
    // -0.3, as the result is not clamped.
    mix.NormalizeFirstSlotCoeff();
    EXPECT_NEAR(s[0].f_Coeff, k.c0, 1e-6f) << k.c1 << " " << k.c2;
    EXPECT_EQ((s[0].uw_Flags & AMIX_C_Slot_NotHeaviest) != 0, k.notHeaviest0) << k.c1 << " " << k.c2;
    EXPECT_EQ((s[1].uw_Flags & AMIX_C_Slot_NotHeaviest) != 0, k.notHeaviest1) << k.c1 << " " << k.c2;
    EXPECT_EQ((s[2].uw_Flags & AMIX_C_Slot_NotHeaviest) != 0, k.notHeaviest2) << k.c1 << " " << k.c2;
  }
  // After a reset slot 0 carries the whole weight, and the marks must follow: the last case had
  // left slot 0 marked and slot 1 unmarked.
  mix.ResetAllCoeffs();
  EXPECT_EQ(s[0].f_Coeff, 1.0f);
  EXPECT_EQ(s[0].uw_Flags & AMIX_C_Slot_NotHeaviest, 0);
  EXPECT_EQ(s[1].f_Coeff, 0.0f);
  EXPECT_NE(s[2].uw_Flags & AMIX_C_Slot_NotHeaviest, 0);
}

TEST_F(Mixer, ACoefficientBecomingNonZeroResynchronisesOnSlotZerosPhase) {
  Open({{0x20, BoneTrack({30, 30})}, {0x23, BoneTrack({10, 10})}});
  Character c(1, OBJ_IdFlag_AnimMixer);
  ANI_tdst_Anim_* lead = c.GiveLead({List(0x20)});
  AMIX_cl_Slot* s = lead->st_Animix.mpo_Slots;
  EVE_tdst_ListTracks_* third = List(0x23);
  // Slot 3 becomes one more user of the list, so the count is raised before the list is handed
  // over.
  ++third->ul_NbOfInstances;
  s[3].SetTrackList(third);
  s[3].uw_Flags |= AMIX_C_Slot_Resync;
  EVE_SetTracksTime(&s[0].st_Data, 0.25f);  // a quarter of slot 0's 60 frames
  // The coefficient goes from 0 to 0.2 with the resync flag raised, so slot 3 takes over slot 0's
  // phase: 15 of 60 frames is a quarter, which is frame 5 of its own 20. The flag is used up by
  // this.
  lead->st_Animix.SetCoeff(3, 0.2f, &c.owner.o);
  EXPECT_NEAR(s[3].GetTime(), 0.25f * 20.0f / 60.0f, 1e-5f);
  EXPECT_EQ(s[3].uw_Flags & AMIX_C_Slot_Resync, 0);
  EXPECT_FLOAT_EQ(s[0].f_Coeff, 0.8f);
  // The same coefficient again changes nothing.
  EVE_SetTracksTime(&s[3].st_Data, 0.0f);
  // The time is moved to 0 and the flag raised again so that a second resync would show: it would
  // put the slot back at 5/60.
  s[3].uw_Flags |= AMIX_C_Slot_Resync;
  lead->st_Animix.SetCoeff(3, 0.2f, &c.owner.o);
  EXPECT_EQ(s[3].GetTime(), 0.0f);
}

TEST_F(Mixer, TrackListsGivenAgainKeepTheirTimeOnlyWhenUnchangedIsAsked) {
  Open({{0x20, BoneTrack({30, 30})}, {0x21, BoneTrack({30})}});
  Character c(1, OBJ_IdFlag_AnimMixer);
  EVE_tdst_ListTracks_* lists[AMIX_C_MaxSlots] = {List(0x20), List(0x21)};
  ANI_tdst_Anim_* lead = c.GiveLead({lists[0], lists[1]});
  AMIX_cl_Animix& mix = lead->st_Animix;
  // The time is given for slot 0: 0.5 is frame 30 of 60, half its cycle. Slot 1 goes to half of
  // its 30 frames, frame 15, which is 0.25.
  mix.SetTracksTime(0.5f);
  EXPECT_NEAR(mix.mpo_Slots[1].GetTime(), 0.25f, 1e-5f) << "the same phase of its 30 frames";
  mix.SetTrackLists(&c.owner.o, lists, 0, 1, 1);
  EXPECT_NEAR(mix.mpo_Slots[0].GetTime(), 0.5f, 1e-5f);
  EXPECT_NEAR(mix.mpo_Slots[1].GetTime(), 0.25f, 1e-5f);
  // A new action drops the coefficients of the slots that do not keep theirs.
  mix.mpo_Slots[1].f_Coeff = 0.4f;
  mix.SetTrackLists(&c.owner.o, lists, 1, 0, 0);
  EXPECT_EQ(mix.mpo_Slots[0].GetTime(), 0.0f);
  EXPECT_EQ(mix.mpo_Slots[1].f_Coeff, 0.0f);
  EXPECT_EQ(mix.mpo_Slots[0].f_Coeff, 1.0f);
  mix.mpo_Slots[1].f_Coeff = 0.4f;
  // The call above had cleared the coefficient, so it is set again first. With both keep flags
  // raised, the same call now leaves it at 0.4.
  mix.mpo_Slots[1].uw_Flags |= AMIX_C_Slot_KeepCoeff | AMIX_C_Slot_KeepKeepCoeff;
  mix.SetTrackLists(&c.owner.o, lists, 1, 0, 0);
  EXPECT_EQ(mix.mpo_Slots[1].f_Coeff, 0.4f);
}

TEST_F(Mixer, TimeWeightsFollowCoefficientsAndFreeingDropsListUsers) {
  Open({{0x20, BoneTrack({30})}, {0x21, BoneTrack({30})}});
  Character c(1, OBJ_IdFlag_AnimMixer);
  EVE_tdst_ListTracks_* first = List(0x20);
  ANI_tdst_Anim_* lead = c.GiveLead({first, List(0x21)});
  AMIX_cl_Animix& mix = lead->st_Animix;
  mix.SetCoeff(1, 0.25f, &c.owner.o);
  // The accumulated 8 is shared out by coefficient: 0.75 * 8 = 6 for slot 0 and 0.25 * 8 = 2 for
  // slot 1. The negative value further down leaves the weights as they were.
  mix.AdjustTimeAccum(8.0f);
  EXPECT_FLOAT_EQ(mix.mpo_Slots[0].f_TimeWeight, 6.0f);
  EXPECT_FLOAT_EQ(mix.mpo_Slots[1].f_TimeWeight, 2.0f);
  mix.AdjustTimeAccum(-1.0f);
  EXPECT_FLOAT_EQ(mix.mpo_Slots[1].f_TimeWeight, 2.0f);
  ++first->ul_NbOfInstances;  // a second user keeps it alive
  // Each slot gives up its use of its list. The first list survives through the extra user counted
  // above, so the test has to delete it itself at the end.
  mix.FreeSlots(1);
  EXPECT_EQ(mix.mpo_Slots, nullptr);
  EXPECT_EQ(mix.GetNumberOfSlots(), 0u);
  EXPECT_EQ(first->ul_NbOfInstances, 1u);
  EVE_DeleteListTracks(first);
}

TEST_F(Mixer, MixedSlotsAverageTheBonePosesByTheirCoefficients) {
  // Each list holds the root still and bone 0 at one place: (0, 0, 0), (4, 0, 0) and (0, 8, 0). The
  // first two tracks are the root's (the bone pass leaves them alone).
  auto key = [](uint16_t gizmo, float x, float y) {
    tools::TrackSpec t{.flags = 0x8000, .gizmo = gizmo};
    t.events.push_back(
        {.duration = 30,
         .flags = EVE_C_EventFlag_InterpolationKey,
         .payload = tools::EncodeKey({.type = EVE_C_Key_Pos, .value = tools::KeyVector(x, y, 0)}),
         .blockBytes = 16});
    return t;
  };
  auto still = [&](float x, float y) {
    return tools::EncodeListFile({.tracks = {key(0xFFFF, 0, 0), key(0xFFFF, 0, 0), key(0, x, y)}});
  };
  Open({{0x25, still(0, 0)}, {0x26, still(4, 0)}, {0x27, still(0, 8)}});
  Character c(1, OBJ_IdFlag_AnimMixer);
  ANI_tdst_Anim_* lead = c.GiveLead({List(0x25), List(0x26), List(0x27)});
  lead->st_Animix.SetCoeff(1, 0.5f, &c.owner.o);
  // Slot 0 is left with 1 - 0.5 - 0.25 = 0.25.
  lead->st_Animix.SetCoeff(2, 0.25f, &c.owner.o);
  AMIX_cl_Animix::st_PlayParams p{&c.owner.o, c.part, lead, 1.0f / 60.0f, 0};
  // One short step is enough, since the poses do not change over time. The bone ends at x = 0.5 *
  // 4 = 2 and y = 0.25 * 8 = 2.
  lead->st_Animix.Play(&p);
  const MATH_tdst_Vector_& t = c.bones[0]->link.st_LocalMatrix.T;
  EXPECT_NEAR(t.x, 2.0f, 1e-5f);  // 0.25 of slot 0, 0.5 of slot 1, 0.25 of slot 2
  EXPECT_NEAR(t.y, 2.0f, 1e-5f);
}

TEST_F(Mixer, ReferenceMatrixKeepsTheObjectWhereItIs) {
  // A root (magic-box) track whose key puts the root at (2, 0, 0) at the current time.
  tools::TrackSpec root{.flags = 0x8000, .gizmo = 0xFFFF};
  root.events.push_back(
      {.duration = 30,
       .flags = EVE_C_EventFlag_InterpolationKey,
       .payload = tools::EncodeKey({.type = EVE_C_Key_Pos, .value = tools::KeyVector(2, 0, 0)}),
       .blockBytes = 16});
  Open({{0x24, tools::EncodeListFile({.tracks = {root}})}});
  Character c(1);
  c.GiveLead({List(0x24)});
  c.owner.matrices[0].T = {5, 1, 0};
  MATH_tdst_Matrix_* flash = anim_test::Flash(&c.owner.o);
  // The reference is solved so that reference and root key together give the object's present
  // place: 5 - 2 = 3 in x and 1 - 0 = 1 in y.
  ANI_UpdateFlash(&c.owner.o, 1);
  EXPECT_FLOAT_EQ(flash->T.x, 3.0f);
  EXPECT_FLOAT_EQ(flash->T.y, 1.0f);
  EXPECT_FLOAT_EQ(c.owner.matrices[0].T.x, 5.0f) << "the object stays where it is";
  // Playing on from there puts the object where it was: the root over the new reference.
  c.owner.matrices[0].T = {0, 0, 0};
  // The position was cleared first, so 5 and 1 can only come from the play: reference (3, 1, 0)
  // plus root key (2, 0, 0).
  ANI_OneCall(&c.owner.o);
  EXPECT_FLOAT_EQ(c.owner.matrices[0].T.x, 5.0f);
  EXPECT_FLOAT_EQ(c.owner.matrices[0].T.y, 1.0f);
}

}  // namespace

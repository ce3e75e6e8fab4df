// Animation masks: a mask layer eases in over its length (linear, squared, or incrementally from the
// shown pose), holds its bones out of the lead's tracks at full weight, is blended over the lead's bones
// while it ramps, and leaves the combined bones and the part's mask-active bit when its tracks end.
#include "engine/anim/ANIanimask.h"

#include <gtest/gtest.h>

#include "engine/anim/ACTcompute.h"
#include "engine/anim/ANIanimask_testing.h"
#include "engine/anim/ANIplay.h"
#include "tests/engine/anim/anim_fixture.h"

namespace {

using anim_test::AnimTest;
using anim_test::Character;

constexpr float kStep = 1.0f / 60.0f;

// A position track holding x on a bone for `frames` sixtieths (two keys).
tools::TrackSpec Hold(uint16_t bone, float x, uint16_t frames) {
  tools::TrackSpec t{.flags = 0x8000, .gizmo = bone};
  for (int i = 0; i < 2; ++i)
    t.events.push_back(
        {.duration = static_cast<uint16_t>(frames / 2),
         .flags = EVE_C_EventFlag_InterpolationKey,
         .payload = tools::EncodeKey({.type = EVE_C_Key_Pos, .value = tools::KeyVector(x, 0, 0)}),
         .blockBytes = 16});
  return t;
}

class AnimMask : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    // The lead holds both bones at x = 5 for long; the mask layer holds bone 0 at x = -5.
    Open({{0x40, tools::EncodeListFile({.tracks = {Hold(0, 5.0f, 600), Hold(1, 5.0f, 600)}})},
          {0x41, tools::EncodeListFile({.tracks = {Hold(0, -5.0f, 600)}})},
          {0x42, tools::EncodeListFile({.tracks = {Hold(0, -5.0f, 20)}})}});
  }
  // A character of two bones with a lead and a mask.
  struct Masked {
    Character c{2, OBJ_IdFlag_AnimMask};
    ANI_cl_Animask* mask = nullptr;
    explicit Masked(EVE_tdst_ListTracks_* lead) {
      c.GiveLead({lead});
      mask = c.part->pst_Mask = ANI_pst_CreateAnimask();
    }
    void Frame() { ANI_PlayGameObjectAnimation(&c.owner.o, c.part, kStep, nullptr); }
    float X(int bone) { return c.bones[bone]->link.st_LocalMatrix.T.x; }
  };
};

TEST_F(AnimMask, ANewMaskHasOnlyFinishedLayers) {
  ANI_cl_Animask* mask = ANI_pst_CreateAnimask();
  ASSERT_NE(mask, nullptr);
  EXPECT_FALSE(mask->HasAction());
  for (const ANI_tdst_MaskLayer_& l : mask->ast_Layers) {
    EXPECT_EQ(l.uw_Action, 0xFFFF);
    EXPECT_EQ(l.uc_Item, 255);
    EXPECT_NE(l.st_Anim.st_Animix.mpo_Slots, nullptr);
  }
  ANI_DestroyAnimask(mask);
}

TEST_F(AnimMask, LayersEaseInOverTheirLength) {
  struct Case {
    uint8_t easeIn, kind;
    float after1, after2, after5;
  } const cases[] = {
      {0x0A, 0, 0.1f, 0.2f, 0.5f},                             // linear: 1 after 10/60 s
      {0x4A, 0, 0.01f, 0.04f, 0.25f},                          // ease-in curve: p²
      {0x0A, ANI_C_MaskBlend_FromShown, 0.1f, 1.0f / 9.0f, 1.0f / 6.0f},  // a step's share of what is left
  };
  for (const Case& k : cases) {
    Masked m(List(0x40));
    ASSERT_TRUE(ANI_Animask_StartLayerForTest(&m.c.owner.o, 0, List(0x41), 0x1, k.easeIn, 0, k.kind));
    float coeff[10];
    for (float& w : coeff) {
      m.Frame();
      w = m.mask->ast_Layers[0].f_Coeff;
      if (&w == &coeff[4]) {
        EXPECT_EQ(m.mask->auc_LayerState[0], ANI_C_MaskState_EaseIn);
      }
    }
    EXPECT_NEAR(coeff[0], k.after1, 1e-4f) << int(k.easeIn);
    EXPECT_NEAR(coeff[1], k.after2, 1e-4f) << int(k.easeIn);
    EXPECT_NEAR(coeff[4], k.after5, 1e-4f) << int(k.easeIn);
    EXPECT_LT(coeff[8], 1.0f);
    EXPECT_FLOAT_EQ(coeff[9], 1.0f) << "full after 10/60 s " << int(k.easeIn);
    EXPECT_EQ(m.mask->auc_LayerState[0], ANI_C_MaskState_Full);
    EXPECT_EQ(m.mask->ast_Layers[0].uc_BlendKind & ANI_C_MaskBlend_FromShown, 0);
  }
}

TEST_F(AnimMask, ARampingLayerBlendsOverTheLeadAndAFullOneReplacesIt) {
  Masked m(List(0x40));
  ASSERT_TRUE(ANI_Animask_StartLayerForTest(&m.c.owner.o, 0, List(0x41), 0x1, 0x0A, 0, 0));
  m.Frame();
  // A tenth of the way from the lead's 5 to the layer's -5, on the layer's bone only.
  EXPECT_NEAR(m.X(0), 4.0f, 1e-4f);
  EXPECT_NEAR(m.X(1), 5.0f, 1e-4f);
  for (int i = 0; i < 12; ++i) m.Frame();
  EXPECT_NEAR(m.X(0), -5.0f, 1e-4f) << "the lead's track no longer writes the layer's bone";
  EXPECT_NEAR(m.X(1), 5.0f, 1e-4f);
  EXPECT_EQ(m.mask->aul_CombinedBones[0], 0x1u);
}

TEST_F(AnimMask, AnEndedLayerGivesItsBonesBack) {
  Masked m(List(0x40));
  ASSERT_TRUE(ANI_Animask_StartLayerForTest(&m.c.owner.o, 1, List(0x42), 0x1, 0, 0, 0));
  m.Frame();
  EXPECT_NEAR(m.X(0), -5.0f, 1e-4f);
  // 20 sixtieths of track at frequency 30 take 40 frames.
  for (int i = 0; i < 45 && m.mask->HasAction(); ++i) m.Frame();
  EXPECT_FALSE(m.mask->HasAction());
  EXPECT_EQ(m.mask->ast_Layers[1].aul_Bones[0], 0u);
  EXPECT_EQ(m.c.part->uc_AnimUsed & ANI_C_Layer_MaskActive, 0);
  m.Frame();
  EXPECT_NEAR(m.X(0), 5.0f, 1e-4f) << "the lead has its bone back";
}

TEST_F(AnimMask, OnlyTheCurrentLayerPlaysWhenAsked) {
  Masked m(List(0x40));
  ASSERT_TRUE(ANI_Animask_StartLayerForTest(&m.c.owner.o, 0, List(0x41), 0x1, 0, 0, 0));
  ASSERT_TRUE(ANI_Animask_StartLayerForTest(&m.c.owner.o, 1, List(0x41), 0x2, 0, 0, 0));
  m.mask->uc_OnlyCurrent = 1;
  m.mask->SetCurrentMaskIndex(1);
  EXPECT_FALSE(m.mask->MayPlay(0));
  EXPECT_TRUE(m.mask->MayPlay(1));
  m.Frame();
  EXPECT_EQ(m.mask->ast_Layers[0].f_Coeff, 0.0f) << "a layer that may not play keeps its weight";
  EXPECT_EQ(m.mask->ast_Layers[1].f_Coeff, 1.0f);
  EXPECT_EQ(m.mask->aul_CombinedBones[0], 0x2u);
}

}  // namespace

namespace {

// A script plays an action of the object's kit on a mask layer: the first item's tracks over the bones
// given, and stops it again, when it eases out and gives the bones back.
TEST_F(AnimMask, AKitActionPlaysOnALayerUntilItIsStopped) {
  Masked m(List(0x40));
  ACT_st_ActionItem_ item{};
  item.apst_Tracks[0] = List(0x42);
  item.uc_Repetition = 1;
  ACT_st_Action_ action{1, 255, 0, &item};
  ACT_st_Action_ empty{0, 255, 0, nullptr};
  ACT_st_Action_* actions[] = {&empty, &action};
  ACT_st_ActionKit_ kit{2, 0, nullptr, actions};
  EXPECT_FALSE(ANI_b_Animask_PlayAction(&m.c.owner.o, 0, 1, 0x1, 0, 0)) << "no kit";
  m.c.part->pst_ActionKit = &kit;
  for (const int32_t bad : {-1, 0, 2})
    EXPECT_FALSE(ANI_b_Animask_PlayAction(&m.c.owner.o, 0, bad, 0x1, 0, 0)) << bad;
  EXPECT_FALSE(ANI_b_Animask_PlayAction(&m.c.owner.o, ANI_cl_Animask::NbLayers, 1, 0x1, 0, 0))
      << "no such layer";
  EXPECT_FALSE(m.mask->HasAction());
  const uint32_t users = item.apst_Tracks[0]->ul_NbOfInstances;
  ASSERT_TRUE(ANI_b_Animask_PlayAction(&m.c.owner.o, 1, 1, 0x1, 0, 0));
  ASSERT_TRUE(ANI_b_Animask_PlayAction(&m.c.owner.o, 1, 1, 0x1, 0, 0));
  EXPECT_EQ(item.apst_Tracks[0]->ul_NbOfInstances, users + 1) << "a layer started again holds its list once";
  EXPECT_EQ(m.mask->ast_Layers[1].uw_Action, 1);
  EXPECT_EQ(m.mask->ast_Layers[1].uc_Item, 0);
  m.Frame();
  EXPECT_NEAR(m.X(0), -5.0f, 1e-4f) << "the layer's bone";
  EXPECT_NEAR(m.X(1), 5.0f, 1e-4f) << "the lead keeps the other";
  ANI_Animask_StopLayer(&m.c.owner.o, 1);
  EXPECT_EQ(m.mask->auc_LayerState[1], ANI_C_MaskState_Stopping);
  for (int i = 0; i < 45 && m.mask->HasAction(); ++i) m.Frame();
  EXPECT_FALSE(m.mask->HasAction());
  EXPECT_EQ(m.mask->ast_Layers[1].aul_Bones[0], 0u);
  m.Frame();
  EXPECT_NEAR(m.X(0), 5.0f, 1e-4f) << "the lead has its bone back";
  // Stopping a finished layer leaves it.
  ANI_Animask_StopLayer(&m.c.owner.o, 1);
  EXPECT_FALSE(m.mask->HasAction());
  m.c.part->pst_ActionKit = nullptr;
}

}  // namespace

// Layer blending: the ease curves and blend length, the kinds of blend, the normal blend's
// timing to its end, the plain freeze easing from the pose shown at the switch, and the differential
// freeze fading out the difference it captured, with a pose of the pool or, without one, as a plain freeze.
#include "engine/anim/ANIblend.h"

#include <gtest/gtest.h>

#include "engine/anim/ANIplay.h"
#include "engine/anim/ANIpose.h"
#include "engine/base/MATHvector.h"
#include "tests/engine/anim/anim_fixture.h"

namespace {

using anim_test::AnimTest;
using anim_test::Character;

class AnimBlend : public AnimTest {
 protected:
  // The character's blend layer, in use, of the given kind and length.
  static ANI_tdst_Anim_* GiveBlend(Character& c, uint8_t kind, uint8_t length) {
    ANI_tdst_Anim_* blend = ANI_AllocAnim(&c.owner.o);
    c.part->apst_Anim[1] = blend;
    c.part->uc_AnimUsed |= ANI_C_Layer_Blend;
    blend->uc_BlendFlags = kind;
    blend->uc_BlendLength = length;
    blend->st_Animix.SetFrequency(AMIX_Cf_DefaultFrequency);
    return blend;
  }
  static float BoneX(Character& c) { return c.bones[0]->link.st_LocalMatrix.T.x; }
};

TEST_F(AnimBlend, EaseCurvesAndBlendLength) {
  struct Case {
    float p;
    bool in, out;
    float w;
  } const cases[] = {
      {0.25f, false, false, 0.25f},  {0.5f, true, false, 0.25f},   {0.5f, false, true, 0.75f},
      {0.25f, true, true, 0.125f},   {0.75f, true, true, 0.875f},  {1.25f, true, true, 1.25f},
      {0.0f, true, true, 0.0f},
  };
  for (const Case& k : cases) EXPECT_FLOAT_EQ(ANI_ComputeEaseInOutCoeff(k.p, k.in, k.out), k.w) << k.p << k.in << k.out;
  EXPECT_FLOAT_EQ(ANI_f_BlendDuration(0x09), 10.0f / 60.0f);
  EXPECT_FLOAT_EQ(ANI_f_BlendDuration(0x49), 10.0f / 60.0f) << "the ease bits are no length";
  EXPECT_FLOAT_EQ(ANI_f_BlendDuration(0x3F), 64.0f / 60.0f);
}

TEST_F(AnimBlend, KindsTellNormalBlendsFromFreezes) {
  struct Case {
    uint8_t kind;
    bool normal, freeze;
  } const cases[] = {{0x00, true, false}, {0x01, true, false}, {0x20, false, true}, {0x80, false, true}};
  for (const Case& k : cases) {
    Character c(1);
    GiveBlend(c, k.kind, 9);
    EXPECT_EQ(ANI_b_Blend(c.part), k.normal) << int(k.kind);
    EXPECT_EQ(ANI_b_BlendRealFreeze(c.part), k.freeze) << int(k.kind);
    ANI_StopBlend(&c.owner.o);
    EXPECT_FALSE(ANI_b_Blend(c.part) || ANI_b_BlendRealFreeze(c.part));
  }
}

TEST_F(AnimBlend, ANormalBlendRisesToItsEndAndSwitchesOff) {
  struct Case {
    uint8_t length;
    float afterOne;  // weight after one frame
    int frames;      // frames until the blend layer is off
  } const cases[] = {{0x09, 0.1f, 10}, {0x49, 0.01f, 10}, {0x00 | 0x3F, 1.0f / 64.0f, 64}};
  for (const Case& k : cases) {
    Character c(1);
    c.GiveLead({});
    ANI_tdst_Anim_* blend = GiveBlend(c, ANI_C_Blend_KeepRoot, k.length);
    ANI_BlendTiming(&c.owner.o, c.part, 1.0f / 60.0f, nullptr);
    EXPECT_NEAR(blend->f_BlendWeight, k.afterOne, 1e-5f) << int(k.length);
    int frames = 1;
    while ((c.part->uc_AnimUsed & ANI_C_Layer_Blend) != 0 && frames < 100) {
      ANI_BlendTiming(&c.owner.o, c.part, 1.0f / 60.0f, nullptr);
      ++frames;
    }
    // The elapsed time counts in 1/15360 s: the last frame may round to one more.
    EXPECT_NEAR(frames, k.frames, 1) << int(k.length);
  }
}

TEST_F(AnimBlend, APlainFreezeEasesFromTheShownPoseAndEnds) {
  Character c(1);
  c.GiveLead({});
  GiveBlend(c, ANI_C_Blend_Freeze, 0x09);
  ANI_cl_Pose pose;
  int32_t prepared = 0, first = 0;
  c.bones[0]->link.st_LocalMatrix.T.x = 10.0f;  // shown before the play
  ANI_PrepareForRealFreezeBlend(&c.owner.o, c.part, &pose, &prepared, &first);
  ASSERT_EQ(prepared, 1);
  c.bones[0]->link.st_LocalMatrix.T.x = 0.0f;  // the new lead's pose
  ANI_FinishRealFreezeBlend(&c.owner.o, c.part, &pose, prepared, first, 1.0f / 60.0f);
  // A tenth of the way: nine tenths of the shown pose remain.
  EXPECT_NEAR(BoneX(c), 9.0f, 1e-4f);
  EXPECT_NE(c.part->ul_BlendPassFlags & 1, 0u);
  for (int i = 0; i < 9; ++i) {
    prepared = 0;
    ANI_PrepareForRealFreezeBlend(&c.owner.o, c.part, &pose, &prepared, &first);
    ANI_FinishRealFreezeBlend(&c.owner.o, c.part, &pose, prepared, first, 1.0f / 60.0f);
  }
  EXPECT_FALSE(ANI_b_BlendRealFreeze(c.part));
  // A normal blend prepares nothing.
  Character n(1);
  GiveBlend(n, 0, 0x09);
  prepared = 0;
  ANI_PrepareForRealFreezeBlend(&n.owner.o, n.part, &pose, &prepared, &first);
  EXPECT_EQ(prepared, 0);
}

// One frame of a freeze: the shown pose is x before the lead plays, the lead then writes leadX.
void FreezeFrame(Character& c, float leadX) {
  ANI_cl_Pose pose;
  int32_t prepared = 0, first = 0;
  ANI_PrepareForRealFreezeBlend(&c.owner.o, c.part, &pose, &prepared, &first);
  c.bones[0]->link.st_LocalMatrix.T.x = leadX;
  ANI_FinishRealFreezeBlend(&c.owner.o, c.part, &pose, prepared, first, 1.0f / 60.0f);
}

TEST_F(AnimBlend, ADifferentialFreezeFadesTheCapturedDifferenceOverAMovingLead) {
  struct Case {
    int taken;             // poses of the pool lent elsewhere first
    bool differential;     // the freeze got a pose
    float afterTwoFrames;  // the bone with the lead at 0, then 5
  } const cases[] = {
      // 10 captured over a lead at 0: a difference of 10, of which 8/10 are left after two frames.
      {0, true, 5.0f + 8.0f},
      // The pool is empty: the plain freeze eases from the shown 9 towards 5 by a ninth.
      {4, false, 9.0f + (5.0f - 9.0f) / 9.0f},
  };
  for (const Case& k : cases) {
    std::vector<ANI_cl_Pose*> lent;
    for (int i = 0; i < k.taken; ++i) lent.push_back(ANI_po_AllocDifferentialBlendPose());
    Character c(1);
    c.GiveLead({});
    ANI_tdst_Anim_* blend = GiveBlend(c, ANI_C_Blend_DiffFreeze, 0x09);
    c.bones[0]->link.st_LocalMatrix.T.x = 10.0f;
    FreezeFrame(c, 0.0f);
    EXPECT_EQ((blend->uc_MagicBoxState & ANI_C_MagicBox_DiffPose) != 0, k.differential) << k.taken;
    EXPECT_NEAR(BoneX(c), 9.0f, 1e-4f) << k.taken;
    FreezeFrame(c, 5.0f);
    EXPECT_NEAR(BoneX(c), k.afterTwoFrames, 1e-4f) << k.taken;
    for (int i = 0; i < 9 && ANI_b_BlendRealFreeze(c.part); ++i) FreezeFrame(c, 5.0f);
    EXPECT_FALSE(ANI_b_BlendRealFreeze(c.part));
    EXPECT_EQ(blend->pst_DiffPose, nullptr) << "the pose went back";
    for (ANI_cl_Pose* p : lent) ANI_FreeDifferentialBlendPose(p);
  }
  // Every pose is back in the pool.
  ANI_cl_Pose* all[4];
  for (ANI_cl_Pose*& p : all) EXPECT_NE(p = ANI_po_AllocDifferentialBlendPose(), nullptr);
  for (ANI_cl_Pose* p : all) ANI_FreeDifferentialBlendPose(p);
}

TEST_F(AnimBlend, AFreedBlendLayerGivesItsDifferentialPoseBack) {
  {
    Character c(1);
    c.GiveLead({});
    GiveBlend(c, ANI_C_Blend_DiffFreeze, 0x09);
    FreezeFrame(c, 0.0f);
    ASSERT_NE(c.part->apst_Anim[1]->pst_DiffPose, nullptr);
  }
  ANI_cl_Pose* all[4];
  for (ANI_cl_Pose*& p : all) EXPECT_NE(p = ANI_po_AllocDifferentialBlendPose(), nullptr);
  for (ANI_cl_Pose* p : all) ANI_FreeDifferentialBlendPose(p);
}

// Magic-box track events: a position key at x, a rotation-only key, or a plain event.
tools::EventSpec PosKey(uint16_t frames, float x) {
  return {.duration = frames,
          .flags = EVE_C_EventFlag_InterpolationKey,
          .payload = tools::EncodeKey({.type = EVE_C_Key_Pos, .value = tools::KeyVector(x, 0, 0)}),
          .blockBytes = 16};
}
tools::EventSpec TurnKey(uint16_t frames) {
  return {.duration = frames,
          .flags = EVE_C_EventFlag_InterpolationKey,
          .payload = tools::EncodeKey({.type = 0x0090, .value = tools::KeyCompressedQuaternion(0, 0, 0)}),
          .blockBytes = 8};
}
tools::EventSpec Plain(uint16_t frames) { return {.duration = frames}; }

std::string RootTrack(const std::vector<tools::EventSpec>& events) {
  tools::TrackSpec track{.flags = 0x8000, .gizmo = 0xFFFF, .events = events};
  return tools::EncodeListFile({.tracks = {track}});
}

TEST_F(AnimBlend, TheOutgoingRootsEndSpeedComesFromItsLastTwoPositionKeys) {
  struct Case {
    const char* what;
    std::vector<tools::EventSpec> events;
    float frequency;
    float speed;  // along x, per second
  } const cases[] = {
      // 2 units over the 10 sixtieths before the last key, at 30 frames a second: 2 * 30 / 10.
      {"two position keys", {PosKey(10, 1), PosKey(5, 3)}, 30.0f, 6.0f},
      {"the mixer's frequency", {PosKey(20, 0), PosKey(20, 4), PosKey(1, 2)}, 60.0f, -6.0f},
      {"the last key alone", {PosKey(10, 3)}, 30.0f, 0.0f},
      {"a rotation after the last position", {PosKey(10, 1), PosKey(10, 3), TurnKey(10)}, 30.0f, 0.0f},
      {"a plain event after the last position", {PosKey(10, 1), PosKey(10, 3), Plain(10)}, 30.0f, 0.0f},
      {"a position key after a rotation", {TurnKey(10), PosKey(10, 3)}, 30.0f, 0.0f},
  };
  std::vector<std::pair<uint32_t, std::string>> files;
  for (uint32_t i = 0; i < std::size(cases); ++i) files.push_back({0x40 + i, RootTrack(cases[i].events)});
  Open(files);
  for (uint32_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    Character c(1);
    ANI_tdst_Anim_* blend = GiveBlend(c, 0, 0x09);
    EVE_tdst_ListTracks_* list = List(0x40 + i);
    ASSERT_NE(list, nullptr) << k.what;
    ++list->ul_NbOfInstances;
    blend->st_Animix.mpo_Slots[0].SetTrackList(list);
    blend->st_Animix.mf_Frequency = k.frequency;
    MATH_tdst_Vector_ speed{9, 9, 9};
    ANI_GetEndSpeedOfMB(blend, &speed);
    EXPECT_FLOAT_EQ(speed.x, k.speed) << k.what;
    EXPECT_FLOAT_EQ(speed.y, 0.0f) << k.what;
    EXPECT_FLOAT_EQ(speed.z, 0.0f) << k.what;
  }
}

// After its action ended, the outgoing root goes on from where it stood at its end speed, turned into
// the world by the blend's reference, and the blend's references (its own and the lead's two positions)
// follow; in a hierarchy the move is the father's space's.
TEST_F(AnimBlend, AnEndedOutgoingRootMovesOnAtItsEndSpeed) {
  Open({{0x40, RootTrack({PosKey(10, 1), PosKey(5, 3)})}});
  for (const bool hierarchy : {false, true}) {
    Character c(1);
    ANI_tdst_Anim_* lead = c.GiveLead({});
    ANI_tdst_Anim_* blend = GiveBlend(c, 0, 0x09);
    EVE_tdst_ListTracks_* list = List(0x40);
    ASSERT_NE(list, nullptr);
    ++list->ul_NbOfInstances;
    blend->st_Animix.mpo_Slots[0].SetTrackList(list);
    blend->st_Animix.mf_Frequency = 30.0f;
    // The reference turns x into y: the track's speed of 6 along x is 6 along the world's y.
    MATH_SetIdentityMatrix(&blend->st_Ref);
    blend->st_Ref.I = {0, 1, 0};
    blend->st_Ref.J = {-1, 0, 0};
    blend->st_Ref.T = {5, 5, 5};
    MATH_SetRotationType(&blend->st_Ref);
    MATH_SetTranslationType(&blend->st_Ref);
    lead->ast_MagicBoxPos[0] = {1, 0, 0};
    lead->ast_MagicBoxPos[1] = {0, 0, 1};
    anim_test::Object father;
    if (hierarchy) {
      // The father is turned the other way: the world's y is its -x.
      father.matrices[0].I = {0, -1, 0};
      father.matrices[0].J = {1, 0, 0};
      father.matrices[0].T = {100, 0, 0};
      MATH_SetRotationType(&father.matrices[0]);
      MATH_SetTranslationType(&father.matrices[0]);
      c.owner.o.ul_IdentityFlags |= OBJ_IdFlag_Hierarchy;
      c.owner.base.pst_Hierarchy = &c.owner.link;
      c.owner.link.pst_Father = &father.o;
    }
    ANI_gst_PositionBeforeAnimPlayer = {2, 3, 0};
    blend->uc_MagicBoxState = ANI_C_MagicBox_EndReached;
    ANI_InterpolateMagicBoxPositionAfterEndOfAnim(&c.owner.o, c.part, blend, 0.5f);
    EXPECT_EQ(blend->uc_MagicBoxState, ANI_C_MagicBox_AfterEnd);
    EXPECT_NEAR(lead->st_MagicBoxEndSpeed.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(lead->st_MagicBoxEndSpeed.y, 6.0f);
    const MATH_tdst_Vector_ v = hierarchy ? MATH_tdst_Vector_{-3, 0, 0} : MATH_tdst_Vector_{0, 3, 0};
    const MATH_tdst_Vector_& at = hierarchy ? c.owner.link.st_LocalMatrix.T : c.owner.matrices[0].T;
    EXPECT_NEAR(at.x, 2 + v.x, 1e-5f) << hierarchy;
    EXPECT_NEAR(at.y, 3 + v.y, 1e-5f) << hierarchy;
    EXPECT_NEAR(blend->st_Ref.T.x, 5 + v.x, 1e-5f) << hierarchy;
    EXPECT_NEAR(blend->st_Ref.T.y, 5 + v.y, 1e-5f) << hierarchy;
    EXPECT_NEAR(lead->ast_MagicBoxPos[0].x, 1 + v.x, 1e-5f) << hierarchy;
    EXPECT_NEAR(lead->ast_MagicBoxPos[1].y, v.y, 1e-5f) << hierarchy;
    EXPECT_FLOAT_EQ(lead->ast_MagicBoxPos[1].z, 1.0f) << hierarchy;
    // The next frame goes on from the same place at the kept speed.
    ANI_InterpolateMagicBoxPositionAfterEndOfAnim(&c.owner.o, c.part, blend, 1.0f);
    EXPECT_NEAR(at.x, 2 + 2 * v.x, 1e-5f) << hierarchy;
    EXPECT_NEAR(at.y, 3 + 2 * v.y, 1e-5f) << hierarchy;
    c.owner.base.pst_Hierarchy = nullptr;
  }
}

TEST_F(AnimBlend, TheLeadsMagicBoxPositionsFollowOnlyANormalBlendsShifts) {
  Character c(1);
  ANI_tdst_Anim_* lead = c.GiveLead({});
  ANI_tdst_Anim_* blend = GiveBlend(c, ANI_C_Blend_Freeze, 0x09);
  const MATH_tdst_Vector_ move{0.5f, 0, 0};
  ANI_UpdateFlashAfterMagicBoxTranslation(&c.owner.o, &move, 2);
  EXPECT_FLOAT_EQ(lead->ast_MagicBoxPos[0].x, 0.0f) << "a freeze has no root motion to follow";
  blend->uc_BlendFlags = 0;
  ANI_UpdateFlashAfterMagicBoxTranslation(&c.owner.o, &move, 1);
  EXPECT_FLOAT_EQ(lead->ast_MagicBoxPos[0].x, 0.0f) << "the flash matrix alone";
  ANI_UpdateFlashAfterMagicBoxTranslation(&c.owner.o, &move, 2);
  EXPECT_FLOAT_EQ(lead->ast_MagicBoxPos[0].x, 0.5f);
  EXPECT_FLOAT_EQ(lead->ast_MagicBoxPos[1].x, 0.5f);
}

}  // namespace

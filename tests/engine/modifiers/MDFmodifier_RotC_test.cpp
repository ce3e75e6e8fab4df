/*
 * Steps two lagging-motion modifiers frame by frame and checks how an object trails its father.
 * Each test hangs the object under a father, loads a chain holding one modifier, calls MDF_Reinit
 * to bind it and then MDF_ApplyAllGao for the object pass, with the frame time taken from the
 * shared clock. MDF_RotC skips its first step after a reinit, so tests that measure that step
 * clear the skip flag first.
 */
#include "engine/modifiers/MDFmodifier_RotC.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/ANIbones.h"
#include "engine/modifiers/MDFmodifier_ROTR.h"
#include "secondary_fixture.h"
#include "tools/mdfwriter.h"

namespace {

using secondary_test::Object;

// A tassel: a bone hung one unit under a father that is not a bone.
class Dangling : public secondary_test::Scene {
 protected:
  MDF_RotC* Hang(Object& father, Object& bone, const tools::MdfRotCDesc& d) {
    // The bone flag and the father have to be in place before MDF_Reinit, which takes the axis and
    // the rest length from them.
    bone.o.ul_IdentityFlags |= OBJ_IdFlag_Bone;
    bone.HangUnder(&father, {0, 0, -1});
    auto* m = static_cast<MDF_RotC*>(bone.Load(tools::MdfChain({{22, 0, 8, tools::MdfRotCPayload(d)}})));
    if (m != nullptr) MDF_Reinit(&bone.o);
    return m;
  }
};

TEST_F(Dangling, ReinitChoosesTheAxisTowardTheFatherAndSkipsTheNextStep) {
  Object father, bone;
  MDF_RotC* m = Hang(father, bone, {});
  ASSERT_NE(m, nullptr);
  // The bone hangs at (0, 0, -1), so its father lies along its +Z at distance 1. Comparing under
  // the mask also shows that no other bit of 0x10F is set.
  EXPECT_EQ(m->ul_RotFlags & 0x10F, MDF_Cul_RotC_AxisZ | MDF_Cul_RotC_SkipStep);
  EXPECT_FLOAT_EQ(m->f_RestLength, 1.0f);
  EXPECT_FLOAT_EQ(m->f_Influence, 1.0f);
  EXPECT_NE(father.o.ul_StatusAndControlFlags & ANI_Cul_Ctl_AlwaysUpdateBones, 0u);
  father.At({1, 0, 0});
  MDF_ApplyAllGao(&bone.o, MDF_C_Modifier_ObjectPass);
  EXPECT_FLOAT_EQ(bone.m[0].T.x, 0.0f);  // the step after a reinit is skipped
  EXPECT_EQ(m->ul_RotFlags & MDF_Cul_RotC_SkipStep, 0u);
}

TEST_F(Dangling, AFatherJumpPushesAsIfTheFatherHadMovedSixteenUnitsASecond) {
  clock_.SetDT(1.0f / 30);
  float x[2];
  // At 16 units a second, one frame of 1/30 s covers 0.5333 units. The jump of 10 must be cut to
  // the same push, so both runs end at the same offset from the father.
  const float jumps[2] = {10.0f, 16.0f / 30};
  for (int i = 0; i < 2; ++i) {
    Object father, bone;
    MDF_RotC* m = Hang(father, bone, {});
    m->ul_RotFlags &= ~MDF_Cul_RotC_SkipStep;
    father.At({jumps[i], 0, 0});
    MDF_ApplyAllGao(&bone.o, MDF_C_Modifier_ObjectPass);
    x[i] = bone.m[0].T.x - jumps[i];
    // Points from the bone to the father. Its length is 1, so a dot product of 1 with the unit K
    // axis means that the two are parallel.
    const MATH_tdst_Vector_ w = {-x[i], 0, -bone.m[0].T.z};
    // One unit from the father, its Z axis turned to point at him.
    EXPECT_NEAR(std::sqrt(w.x * w.x + w.z * w.z), 1.0f, 1e-4f);
    EXPECT_NEAR(bone.m[0].K.x * w.x + bone.m[0].K.z * w.z, 1.0f, 1e-3f);
    EXPECT_NEAR(bone.link.st_LocalMatrix.T.x, x[i], 1e-4f);
  }
  EXPECT_LT(x[0], -0.4f);  // trailing behind
  EXPECT_NEAR(x[0], x[1], 1e-5f);
}

TEST_F(Dangling, TheInfluenceFadesOnlyWithAFadeTimeWhileTheFatherIsStill) {
  struct Case {
    float fadeTime, influence;
  } cases[] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {2.0f, 0.5f}};
  clock_.SetDT(1.0f / 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fadeTime);
    Object father, bone;
    tools::MdfRotCDesc d;
    d.fadeTime = c.fadeTime;
    MDF_RotC* m = Hang(father, bone, d);
    // The first of the 31 calls is used up by the skipped step, which leaves 30 steps of 1/30 s,
    // one second in all. That empties a fade of 1 s and halves one of 2 s, while a fade time of 0
    // leaves the influence at 1.
    for (int i = 0; i < 31; ++i) MDF_ApplyAllGao(&bone.o, MDF_C_Modifier_ObjectPass);
    EXPECT_NEAR(m->f_Influence, c.influence, 1e-3f);
  }
}

TEST_F(Dangling, ABoneWithoutInitialFatherIsMadeInactive) {
  Object loose;
  loose.o.ul_IdentityFlags |= OBJ_IdFlag_Bone;
  MDF_Modifier* m = loose.Load(tools::MdfChain({{22, 0, 8, tools::MdfRotCPayload({})}}));
  ASSERT_NE(m, nullptr);
  MDF_Reinit(&loose.o);
  EXPECT_NE(m->ul_Flags & MDF_C_Modifier_Inactive, 0u);
}

TEST_F(Dangling, APlaneConstraintKeepsTheBoneOnItsSide) {
  clock_.SetDT(1.0f / 30);
  Object father, bone;
  tools::MdfRotCDesc d;
  // The bone may not pass behind the plane x = 0 (normals pointing to +x); the second plane lets all pass.
  d.constraints = {{{1, 0, 0}, {0, 0, -1}, {0, 0, 0}, {0, 0, 0}}};
  MDF_RotC* m = Hang(father, bone, d);
  m->ul_RotFlags &= ~MDF_Cul_RotC_SkipStep;
  for (int i = 0; i < 10; ++i) {
    father.At({0.1f * static_cast<float>(i + 1), 0, 0});
    MDF_ApplyAllGao(&bone.o, MDF_C_Modifier_ObjectPass);
    // The father moves 0.1 a step and the bone trails towards -x, so the bound leaves room for one
    // step of travel.
    EXPECT_GE(bone.link.st_LocalMatrix.T.x, -0.1f) << i;
  }
}

using Lagging = secondary_test::Scene;

TEST_F(Lagging, TheKAxisKeepsItsLagAtRateZeroAndSnapsBackAtFullRate) {
  // The rate times the frame time is the share of the lag removed: 30 / 30 = 1 removes all of it,
  // and 45 / 30 = 1.5 must act like 1 and not overshoot.
  struct Case {
    float rate;
    MATH_tdst_Vector_ k;
  } cases[] = {{0.0f, {1, 0, 0}}, {30.0f, {0, 0, 1}}, {45.0f, {0, 0, 1}}};
  clock_.SetDT(1.0f / 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Object father, bone;
    bone.HangUnder(&father, {0, 0, -1});
    auto* m = static_cast<MDF_RotR*>(
        bone.Load(tools::MdfChain({{13, 0, 8, tools::MdfRotRPayload({c.rate, c.rate, c.rate})}})));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->pst_Father, nullptr);  // loading forgets the father
    MDF_Reinit(&bone.o);
    ASSERT_EQ(m->pst_Father, &father.o);
    // Written after MDF_Reinit, so that the apply call starts from this direction.
    bone.m[0].K = {1, 0, 0};  // last frame's lagging direction
    MDF_ApplyAllGao(&bone.o, MDF_C_Modifier_ObjectPass);
    const MATH_tdst_Matrix_& l = bone.link.st_LocalMatrix;
    EXPECT_NEAR(l.K.x, c.k.x, 1e-5f);
    EXPECT_NEAR(l.K.z, c.k.z, 1e-5f);
    EXPECT_NEAR(l.I.x * l.K.x + l.I.y * l.K.y + l.I.z * l.K.z, 0.0f, 1e-5f);
  }
}

}  // namespace

// Disturbers: registration up to six per slot and pass, the sphere, explosion and slice pushes with their
// reach, the early death with the captured colour, and damping over time.
#include "graphics/effects/PAGDispersion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/display/COLOR.h"
#include "tests/graphics/effects/particle_fixture.h"

namespace {

using particles_test::ParticleObject;
using particles_test::ParticleTest;
using particles_test::Plain;

class Dispersion : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    tools::ParticleRecordDesc d = Plain();
    d.options = PAG_Option_Disturbed;
    d.lifeColor = 0xFF0000FFu;
    d.deathColor = 0x00FF0000u;
    d.death[0] = d.death[1] = 2;
    o.Make(d);
    o.s->f_DisturberPush = 1;
    o.s->f_PushCapAhead = o.s->f_PushCapAside = 100;
    o.Emit(0.0f, 1);
    p = &o.Slot().pst_P[0];
    x = &o.Slot().pst_Extra[0];
  }
  // The push of one disturber on the particle at (px, py, pz).
  MATH_tdst_Vector_ Push(_PAG_tdst_Disturber d, float px, float py, float pz = 0) {
    p->st_Pos = {px, py, pz};
    x->st_Disturbance = {0, 0, 0};
    _PAG_tdst_DisturberData list{};
    list.ast_Disturbers[0] = d;
    list.uw_Count = 1;
    PAG_ParticleDisperse(p, &list, x, o.s, 1.0f / 60);
    return x->st_Disturbance;
  }
  ParticleObject o;
  PAG_tdst_P_* p = nullptr;
  PAG_tdst_P_ExtraInfo_* x = nullptr;
};

TEST_F(Dispersion, ASlotKeepsSixDisturbersAPassAndAppliesThemInOrder) {
  PAG_tdst_Generator_& g = o.Slot();
  for (int i = 0; i < 7; ++i) {
    _PAG_tdst_Disturber d{};
    d.f_Kind = 1;  // explosions of radius 1, one further along x each
    d.st_Pos = {-1.0f - static_cast<float>(i) * 0.1f, 0, 0};
    PAG_RegisterDisturber(&g, &o.object, &d);
  }
  ASSERT_NE(g.pst_Disturbers, nullptr);
  EXPECT_EQ(g.pst_Disturbers->uw_Count, 6);
  EXPECT_FLOAT_EQ(g.pst_Disturbers->ast_Disturbers[5].st_Pos.x, -1.5f);
  // The list lasts one pass: the update frees it.
  o.Update(1.0f / 60);
  EXPECT_EQ(g.pst_Disturbers, nullptr);
  EXPECT_GT(g.pst_Extra[0].st_Disturbance.x, 0.0f);
}

TEST_F(Dispersion, ExplosionsReachElevenTimesTheirRadiusSquared) {
  _PAG_tdst_Disturber d{};
  d.f_Kind = 1;
  d.f_RotationAhead = 2;
  const MATH_tdst_Vector_ near = Push(d, 3, 0);
  EXPECT_FLOAT_EQ(near.x, 3.0f * 275.0f / 9.0f);
  EXPECT_FLOAT_EQ(near.y, 0.0f);
  EXPECT_FLOAT_EQ(x->f_RotationDisturbance, 2 * 275.0f / 9.0f);
  EXPECT_EQ(Push(d, 3.5f, 0).x, 0.0f);
  EXPECT_FLOAT_EQ(Push(d, 0, 0).x, 0.0f) << "at the centre the capped push has no direction";
}

TEST_F(Dispersion, SpheresPushAheadAlongTheOffsetAndAsideBehind) {
  _PAG_tdst_Disturber d{};
  d.f_DirX = 1;
  d.f_Strength = 1;
  d.f_Radius = 100;
  d.f_PushAhead = 1;
  d.f_SidePush = 1;
  d.f_RingInner = 0;
  d.f_RingOuter = 10;
  // Ahead, within 1.92: the unit offset.
  const MATH_tdst_Vector_ ahead = Push(d, 1, 0);
  EXPECT_FLOAT_EQ(ahead.x, 1.0f);
  // Exactly under the particle: nothing.
  const MATH_tdst_Vector_ under = Push(d, 0, 0, 0.5f);
  EXPECT_EQ(under.x, 0.0f);
  EXPECT_EQ(under.y, 0.0f);
  // Behind, a little to the left: pushed further left by e = the fourth root of q.
  const MATH_tdst_Vector_ behind = Push(d, -4, 0.1f);
  EXPECT_EQ(behind.x, 0.0f);
  EXPECT_NEAR(behind.y, std::sqrt(std::sqrt(16.01f)), 1e-4f);
  // Outside the sphere (the squared distance against the radius field): nothing.
  d.f_Radius = 0.5f;
  EXPECT_EQ(Push(d, 0.8f, 0).x, 0.0f);
}

TEST_F(Dispersion, SlicesPushAwayFromTheirPlaneAheadOfTheirCentre) {
  _PAG_tdst_Disturber d{};
  d.f_Kind = -1;  // a slice moving along (1, 0, -1)
  d.f_DirX = 1;
  d.f_Strength = 1;
  d.st_SliceNormal = {0, 1, 0};
  const MATH_tdst_Vector_ v = Push(d, 1, 0.5f);
  EXPECT_FLOAT_EQ(v.y, std::min(20.0f / (1.25f * 0.25f), 400.0f));
  EXPECT_EQ(Push(d, -1, 0.5f).y, 0.0f) << "behind the centre";
  EXPECT_EQ(Push(d, 1.5f, 1.5f).y, 0.0f) << "beyond sqrt 3";
  EXPECT_LT(Push(d, 1, -0.5f).y, 0.0f) << "the other side is pushed the other way";
}

TEST_F(Dispersion, ADisturbedParticleDiesEarlyWithTheColourItHad) {
  o.s->ul_Options |= PAG_Option_DisturbedDies;
  p->ul_Flags = 0;
  p->f_PhaseLeft = 5;
  p->f_InvPhase = 0.1f;  // half of its life left
  _PAG_tdst_Disturber d{};
  d.f_Kind = 1;
  Push(d, 1, 0);
  EXPECT_EQ(p->ul_Flags & (PAG_P_Death | PAG_P_DeathColorCaptured), PAG_P_Death | PAG_P_DeathColorCaptured);
  EXPECT_EQ(x->ul_Color, COLOR_ul_Blend(0x00FF0000u, 0xFF0000FFu, 0.5f));
  EXPECT_FLOAT_EQ(p->f_PhaseLeft, 2.0f);
  // Already dying: pushed again, not restarted.
  p->f_PhaseLeft = 1;
  EXPECT_GT(Push(d, 1, 0).x, 0.0f);
  EXPECT_FLOAT_EQ(p->f_PhaseLeft, 1.0f);
}

TEST_F(Dispersion, DampingHalvesEachSecondWithABaseOfOneHalf) {
  o.s->f_DisturbDamping = 0.5f;
  o.s->f_DisturbRotationDamping = 1;
  x->st_Disturbance = {8, 0, 0};
  x->f_RotationDisturbance = 3;
  PAG_ParticleMotionDamper(p, x, o.s, 1.0f);
  EXPECT_NEAR(x->st_Disturbance.x, 4.0f, 1e-5f);
  PAG_ParticleMotionDamper(p, x, o.s, 2.0f);
  EXPECT_NEAR(x->st_Disturbance.x, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(x->f_RotationDisturbance, 3.0f);
}

}  // namespace

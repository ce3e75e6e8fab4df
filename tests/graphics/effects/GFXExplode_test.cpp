// The explosion: emission by period into free slots, the order of its random draws, the fixed 0.02 s
// steps, the colour phases and death, its end, and the sprites it draws.
#include "graphics/effects/GFXExplode.h"

#include <cmath>

#include "tests/graphics/effects/effect_family.h"

namespace {

class ExplodeTest : public fx_test::FamilyTest {
 protected:
  GFX_tdst_Explode_* Explosion(int32_t slots, int32_t toEmit, float period,
                               OBJ_tdst_GameObject_* owner = nullptr) {
    GFX_tdst_List_* n = Add(13, 1, owner);
    if (n == nullptr) return nullptr;
    GFX_Seti(list_, 1, 13100, slots);
    GFX_Setf(list_, 1, 13008, period);
    GFX_Setf(list_, 1, 13003, 0.1f);
    GFX_Setf(list_, 1, 13004, 0.1f);
    GFX_Seti(list_, 1, 13103, static_cast<int32_t>(0xFF0000FFu));
    GFX_Seti(list_, 1, 13104, static_cast<int32_t>(0xFF00FF00u));
    GFX_Seti(list_, 1, 13105, static_cast<int32_t>(0x00FF0000u));
    GFX_Seti(list_, 1, 13106, toEmit);
    return static_cast<GFX_tdst_Explode_*>(n->data);
  }
  int32_t Busy(const GFX_tdst_Explode_* e) {
    int32_t n = 0;
    for (int32_t i = 0; i < e->l_NbParticles; ++i) n += e->dst_Particles[i].uw_Free == 0;
    return n;
  }
};

TEST_F(ExplodeTest, ParticlesAreEmittedByPeriodLiveTwoPhasesAndTheEffectEnds) {
  GFX_tdst_Explode_* e = Explosion(4, 3, 0.05f);
  ASSERT_NE(e, nullptr);
  Frame(0.05f);  // the clock reaches 0.05: particles due at 0 and 0.05
  EXPECT_EQ(Busy(e), 2);
  EXPECT_EQ(e->l_LeftToEmit, 1);
  Frame(0.05f);
  EXPECT_EQ(Busy(e), 3);
  // The last step of the frame coloured the first particle at age 0.09: nine tenths of the way from
  // colour 1 to colour 2 (the display's blend sums shifted bytes, a few steps below the exact value).
  const uint32_t c = e->dst_Particles[0].ul_Color;
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 25, 5) << std::hex << c;
  EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 229, 5) << std::hex << c;
  int frames = 2;
  while (list_ != nullptr && (list_->flags & GFX_Cuw_Flag_Dead) == 0 && frames < 20) {
    Frame(0.05f);
    ++frames;
  }
  // The last particle, born at 0.1, dies past age 0.2; the render after finds nothing and ends.
  EXPECT_EQ(frames, 7);
  EXPECT_EQ(e->l_Live, 0);
  Frame(0.05f);
  EXPECT_EQ(list_, nullptr);
}

TEST_F(ExplodeTest, TheSimulationRunsInStepsOfTwoHundredths) {
  struct Case {
    float dt, z, fall;
  } const cases[] = {
      {0.05f, -0.008f, -0.5f},  // steps 0.02, 0.02, 0.01
      {0.02f, 0.0f, -0.2f},     // a single step
  };
  for (const Case& c : cases) {
    GFX_Free(&list_, 0);
    GFX_tdst_Explode_* e = Explosion(1, 1, 1.0f);
    ASSERT_NE(e, nullptr);
    GFX_Setf(list_, 1, 13007, -10.0f);
    GFX_Setf(list_, 1, 13003, 10.0f);
    Frame(c.dt);
    EXPECT_NEAR(e->dst_Particles[0].st_Pos.z, c.z, 1e-6f) << c.dt;
    EXPECT_NEAR(e->dst_Particles[0].f_FallSpeed, c.fall, 1e-6f) << c.dt;
  }
}

TEST_F(ExplodeTest, ARandomDirectionOfZeroStaysZeroAndTheDrawsKeepTheirOrder) {
  GFX_tdst_Explode_* e = Explosion(1, 1, 1.0f);
  ASSERT_NE(e, nullptr);
  GFX_Setf(list_, 1, 13001, 1.0f);  // growth 0 to 1
  GFX_Setf(list_, 1, 13009, 5.0f);  // speed 5 to 5
  GFX_Setf(list_, 1, 13010, 5.0f);
  GFX_Setf(list_, 1, 13006, 2.0f);  // size 0 to 2
  crt::srand(5);
  int32_t r[7];
  for (int32_t& v : r) v = crt::rand();
  crt::srand(5);
  fx_test::g_engineRunning = 0;
  Frame(0.1f);
  const GFX_tdst_ExplodeParticle_& p = e->dst_Particles[0];
  // Growth, three direction draws, speed, rotation, size.
  EXPECT_FLOAT_EQ(p.f_Growth, static_cast<float>(r[0]) / 32767.0f);
  EXPECT_EQ(p.uw_Rotation, static_cast<uint16_t>(255.0f * static_cast<float>(r[5]) / 32767.0f));
  EXPECT_FLOAT_EQ(p.f_Size, 2.0f * static_cast<float>(r[6]) / 32767.0f);
  EXPECT_EQ(p.st_Speed.x, 0.0f);
  EXPECT_EQ(p.st_Speed.y, 0.0f);
  EXPECT_EQ(p.st_Speed.z, 0.0f);
  EXPECT_FALSE(std::isnan(p.st_Speed.x));
  // Stopped engine: nothing moved or aged.
  EXPECT_EQ(p.f_Age, 0.0f);
}

TEST_F(ExplodeTest, EmissionWaitsForFreeSlotsAndBurstsWhenTheyFree) {
  GFX_tdst_Explode_* e = Explosion(2, 5, 0.0f);
  ASSERT_NE(e, nullptr);
  Frame(0.05f);  // a zero period emits every due particle into the free slots
  EXPECT_EQ(Busy(e), 2);
  EXPECT_EQ(e->l_LeftToEmit, 3);
  for (int i = 0; i < 10 && Busy(e) != 0; ++i) Frame(0.05f);  // full until both die past age 0.2
  EXPECT_EQ(Busy(e), 0);
  EXPECT_EQ(e->l_LeftToEmit, 3);
  Frame(0.05f);  // the backlog fills both slots at once
  EXPECT_EQ(Busy(e), 2);
  EXPECT_EQ(e->l_LeftToEmit, 1);
}

TEST_F(ExplodeTest, WithoutSlotsItWaitsForeverAndAGroundSetFirstIsLost) {
  GFX_tdst_List_* n = Add(13);
  ASSERT_NE(n, nullptr);
  auto* e = static_cast<GFX_tdst_Explode_*>(n->data);
  GFX_Setf(list_, 1, 13011, 3.0f);
  GFX_Seti(list_, 1, 13106, 4);
  for (int i = 0; i < 5; ++i) Frame(0.25f);
  ASSERT_NE(list_, nullptr);
  EXPECT_EQ(list_->flags & GFX_Cuw_Flag_Dead, 0);
  EXPECT_EQ(e->l_LeftToEmit, 4);
  GFX_Seti(list_, 1, 13100, 2);
  EXPECT_EQ(e->f_Ground, -1e11f);
  // A negative count is refused; the slots stay.
  const uint32_t before = GFX_gul_RefusedParameters;
  GFX_Seti(list_, 1, 13100, -1);
  EXPECT_EQ(GFX_gul_RefusedParameters, before + 1);
  EXPECT_EQ(e->l_NbParticles, 2);
}

TEST_F(ExplodeTest, AnOwnerOutOfViewHidesTheSpritesButNotTheSimulation) {
  OBJ_tdst_GameObject_* owner = Owner();
  owner->uc_InView = 0;
  GFX_tdst_Explode_* e = Explosion(2, 2, 0.0f, owner);
  ASSERT_NE(e, nullptr);
  Frame(0.05f);
  EXPECT_TRUE(frames_.empty());
  EXPECT_EQ(Busy(e), 2);
  EXPECT_GT(e->dst_Particles[0].f_Age, 0.0f);
  owner->uc_InView = 1;
  Frame(0.05f);
  EXPECT_EQ(frames_.size(), 1u);
}

TEST_F(ExplodeTest, EachSpriteIsASquareTurnedByItsRotationStep) {
  OBJ_tdst_GameObject_* owner = Owner();
  owner->pst_GlobalMatrix->T = {10.0f, 20.0f, 30.0f};
  GFX_tdst_Explode_* e = Explosion(1, 1, 1.0f, owner);
  ASSERT_NE(e, nullptr);
  GFX_FlagSet(list_, 1, 8, 1);  // placed from the owner
  GFX_Setf(list_, 1, 13003, 10.0f);
  GFX_Seti(list_, 1, 13101, 3);
  fx_test::g_engineRunning = 0;
  Frame(0.1f);
  GFX_tdst_ExplodeParticle_& p = e->dst_Particles[0];
  EXPECT_EQ(p.st_Pos.x, 10.0f);
  p.f_Size = 2.0f;
  struct Case {
    uint16_t rotation;
    float x0, y0, x1, y1;
  } const cases[] = {
      {0, 12.0f, 22.0f, 12.0f, 18.0f},                    // a = right, b = up
      {40, 10.0f, 20.0f + 2.828427f, 12.828427f, 20.0f},  // turned 45 degrees
  };
  for (const Case& c : cases) {
    frames_.clear();
    p.uw_Rotation = c.rotation;
    Frame(0.0f);
    ASSERT_EQ(frames_.size(), 1u);
    const fx_test::Drawn& d = frames_[0];
    ASSERT_EQ(d.points.size(), 4u);
    EXPECT_NEAR(d.points[0].x, c.x0, 1e-4f) << c.rotation;
    EXPECT_NEAR(d.points[0].y, c.y0, 1e-4f) << c.rotation;
    EXPECT_NEAR(d.points[1].x, c.x1, 1e-4f) << c.rotation;
    EXPECT_NEAR(d.points[1].y, c.y1, 1e-4f) << c.rotation;
    EXPECT_EQ(d.elements[0].material, 3);
    ASSERT_EQ(d.elements[0].triangles.size(), 2u);
    EXPECT_EQ(d.elements[0].triangles[1].auw_Index[2], 3);
    EXPECT_EQ(d.colours, std::vector<uint32_t>(4, p.ul_Color));
    EXPECT_EQ(d.drawMask & 0x120, 0u);
  }
}

}  // namespace

// The lightning: fitting the point count to a power of two minus one, keeping or flattening the shape on
// a refit, the fractal's draws and blending, the strip's frame and end fades, culling, head and tail,
// and death at the lifetime.
#include "graphics/effects/GFXLightning.h"

#include <cmath>
#include <numbers>

#include "tests/graphics/effects/effect_family.h"

namespace {

class LightningTest : public fx_test::FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    MATH_SetIdentityMatrix(&device_.st_Camera.st_InverseMatrix);
    std::memset(device_.st_Camera.st_NormPlans, 0, sizeof device_.st_Camera.st_NormPlans);
  }
  GFX_tdst_Lightning_* Bolt(int32_t points) {
    GFX_tdst_List_* n = Add(GFX_Lightning);
    if (n == nullptr) return nullptr;
    GFX_Seti(list_, 1, 2100, points);
    return static_cast<GFX_tdst_Lightning_*>(n->data);
  }
};

TEST_F(LightningTest, ThePointCountIsFittedToAPowerOfTwoMinusOne) {
  fx_test::g_engineRunning = 0;
  struct Case {
    int32_t asked, fitted;
  } const cases[] = {{1, 1}, {2, 3}, {4, 3}, {5, 7}, {15, 15}, {16, 15}, {0, 0}};
  for (const Case& c : cases) {
    GFX_Free(&list_, 0);
    GFX_tdst_Lightning_* l = Bolt(c.asked);
    ASSERT_NE(l, nullptr);
    Frame(0.1f);
    EXPECT_EQ(l->l_NbPoints, c.fitted) << c.asked;
    ASSERT_EQ(l->l_NbPattern, c.fitted) << c.asked;
    // A new pattern is flat with evenly spread fractions.
    for (int32_t j = 0; j < c.fitted; ++j)
      EXPECT_FLOAT_EQ(l->dst_Pattern[j].f_Fraction, static_cast<float>(j + 1) / (c.fitted + 1)) << c.asked;
    // No points: the bolt lives on and draws nothing.
    EXPECT_EQ(frames_.empty(), c.fitted == 0) << c.asked;
    frames_.clear();
  }
  ASSERT_NE(list_, nullptr);
  EXPECT_EQ(list_->flags & GFX_Cuw_Flag_Dead, 0);
}

TEST_F(LightningTest, ShrinkingKeepsEveryStepthPointAndGrowingFlattens) {
  fx_test::g_engineRunning = 0;
  GFX_tdst_Lightning_* l = Bolt(15);
  ASSERT_NE(l, nullptr);
  Frame(0.1f);
  for (int32_t j = 0; j < 15; ++j) l->dst_Pattern[j].f_Angle = static_cast<float>(j);
  GFX_Seti(list_, 1, 2100, 7);  // step (15 + 1) / (7 + 1) = 2: old points 1, 3, 5, ...
  Frame(0.1f);
  ASSERT_EQ(l->l_NbPattern, 7);
  for (int32_t j = 0; j < 7; ++j) EXPECT_EQ(l->dst_Pattern[j].f_Angle, static_cast<float>(2 * j + 1)) << j;
  GFX_Seti(list_, 1, 2100, 15);
  Frame(0.1f);
  ASSERT_EQ(l->l_NbPattern, 15);
  for (int32_t j = 0; j < 15; ++j) {
    EXPECT_EQ(l->dst_Pattern[j].f_Angle, 0.0f) << j;
    EXPECT_EQ(l->dst_Pattern[j].f_Fraction, 0.0f) << j;
  }
  // One resampling rebuilds the fractions.
  fx_test::g_engineRunning = 1;
  Frame(0.1f);
  for (int32_t j = 0; j < 15; ++j) EXPECT_FLOAT_EQ(l->dst_Pattern[j].f_Fraction, (j + 1) / 16.0f) << j;
}

TEST_F(LightningTest, CoarseLevelsBlendSlowlyAndTheFinestReplacesItsPoints) {
  GFX_tdst_Lightning_* l = Bolt(3);
  ASSERT_NE(l, nullptr);
  GFX_Setf(list_, 1, 2001, 4.0f);  // amplitude
  crt::srand(9);
  float r[6];
  for (float& v : r) v = static_cast<float>(crt::rand()) / 32767.0f;
  crt::srand(9);
  Frame(0.1f);  // the first render fits, then resamples
  const float pi2 = 2.0f * std::numbers::pi_v<float>;
  auto uniform = [](float a, float b, float u) { return a + (b - a) * u; };
  // Level 0 (s = 2): point 1 between the implied ends, half of it taken from the flat shape.
  const float a1 = 0.5f * uniform(-pi2, pi2, r[0]), r1 = 0.5f * uniform(0.0f, 4.0f, r[1]);
  EXPECT_FLOAT_EQ(l->dst_Pattern[1].f_Angle, a1);
  EXPECT_FLOAT_EQ(l->dst_Pattern[1].f_Radius, r1);
  // Level 1 (s = 1, two segments): points 0 and 2 replaced outright around the new point 1.
  EXPECT_FLOAT_EQ(l->dst_Pattern[0].f_Angle, a1 / 2.0f + uniform(-pi2 / 2, pi2 / 2, r[2]));
  EXPECT_FLOAT_EQ(l->dst_Pattern[0].f_Radius, r1 / 2.0f + uniform(0.0f, 2.0f, r[3]));
  EXPECT_FLOAT_EQ(l->dst_Pattern[2].f_Angle, a1 / 2.0f + uniform(-pi2 / 2, pi2 / 2, r[4]));
  EXPECT_FLOAT_EQ(l->dst_Pattern[2].f_Radius, r1 / 2.0f + uniform(0.0f, 2.0f, r[5]));
  EXPECT_FLOAT_EQ(l->dst_Pattern[0].f_Fraction, 0.25f);
}

TEST_F(LightningTest, TheStripFacesTheCameraAndFadesAtBothEnds) {
  fx_test::g_engineRunning = 0;  // the shape stays flat
  GFX_tdst_Lightning_* l = Bolt(1);
  ASSERT_NE(l, nullptr);
  GFX_Seti(list_, 1, 2102, static_cast<int32_t>(0xFF112233u));
  Frame(0.1f);
  ASSERT_EQ(frames_.size(), 1u);
  const fx_test::Drawn& d = frames_[0];
  ASSERT_EQ(d.points.size(), 6u);
  // From (-10, -10, 3) to (10, 10, 3); the nearest point to the eye is (0, 0, 3): width along (1, -1, 0).
  const float w = 0.1f * std::sqrt(0.5f);
  EXPECT_NEAR(d.points[0].x, -10.0f + w, 1e-5f);
  EXPECT_NEAR(d.points[0].y, -10.0f - w, 1e-5f);
  EXPECT_NEAR(d.points[3].x, 0.0f - w, 1e-5f);
  EXPECT_NEAR(d.points[3].y, 0.0f + w, 1e-5f);
  EXPECT_EQ(d.colours, (std::vector<uint32_t>{0, 0, 0xFF112233u, 0xFF112233u, 0, 0}));
  ASSERT_EQ(d.elements[0].triangles.size(), 4u);
  const GEO_tdst_IndexedTriangle_& t = d.elements[0].triangles[2];  // pair 1
  EXPECT_EQ(t.auw_Index[0], 2);
  EXPECT_EQ(t.auw_Index[1], 3);
  EXPECT_EQ(t.auw_Index[2], 5);
  EXPECT_EQ(d.uvs.size(), 4u);
  EXPECT_EQ(d.drawMask & 0x120, 0u);

  // Seen end-on the width runs along the orientation.
  frames_.clear();
  l->st_Start = {0.0f, 0.0f, 5.0f};
  l->st_End = {0.0f, 0.0f, 10.0f};
  Frame(0.1f);
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_FLOAT_EQ(frames_[0].points[0].z, 5.1f);
  EXPECT_FLOAT_EQ(frames_[0].points[1].z, 4.9f);

  // With coordinates along the bolt every point has its own.
  frames_.clear();
  GFX_Seti(list_, 1, 2101, 0x2);
  Frame(0.1f);
  ASSERT_EQ(frames_.size(), 1u);
  ASSERT_EQ(frames_[0].uvs.size(), 6u);
  EXPECT_FLOAT_EQ(frames_[0].uvs[2].fU, 0.5f);
  EXPECT_FLOAT_EQ(frames_[0].uvs[3].fV, 1.0f);
  EXPECT_FLOAT_EQ(frames_[0].uvs[5].fU, 1.0f);
}

TEST_F(LightningTest, OnlyDepthAndTheSidePlanesCull) {
  fx_test::g_engineRunning = 0;
  CAM_tdst_Camera_& c = device_.st_Camera;
  c.st_NormPlans[2] = {-1.0f, 0.0f, 0.0f};  // inside: x <= 0
  c.st_NormPlans[3] = {1.0f, 0.0f, 0.0f};   // inside: x >= 0 (only the x = 0 slab passes both)
  struct Case {
    MATH_tdst_Vector_ start, end;
    bool drawn;
  } const cases[] = {
      {{-1, 0, 0.005f}, {1, 0, 0.001f}, false},  // both too near
      {{-1, 0, 5}, {-2, 0, 5}, false},           // both behind one side plane
      {{-1, 0, 5}, {1, 0, 5}, true},             // each side behind a different plane
      {{0, 1e6f, 5}, {0, -1e6f, 5}, true},       // far above and below: not tested
  };
  GFX_tdst_Lightning_* l = Bolt(1);
  ASSERT_NE(l, nullptr);
  for (const Case& k : cases) {
    frames_.clear();
    l->st_Start = k.start;
    l->st_End = k.end;
    Frame(0.1f);
    EXPECT_EQ(frames_.size(), k.drawn ? 1u : 0u) << k.start.x << " " << k.start.z;
  }
}

TEST_F(LightningTest, TheHeadGrowsTheTailRetractsAndTheBoltDies) {
  fx_test::g_engineRunning = 0;
  GFX_tdst_Lightning_* l = Bolt(1);  // one inner point at fraction 0.5
  ASSERT_NE(l, nullptr);
  GFX_Setf(list_, 1, 2003, 1.0f);
  Frame(0.25f);  // f = 0.25, half of the first segment: pair 1 halfway from pair 0
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_EQ(frames_[0].elements[0].triangles.size(), 2u);
  EXPECT_NEAR(frames_[0].points[2].x, -5.0f + 0.1f * std::sqrt(0.5f), 1e-4f);

  frames_.clear();
  GFX_Setf(list_, 1, 2004, 0.0f);  // retract from age 0 ...
  GFX_Setf(list_, 1, 2005, 2.0f);  // ... to 2
  Frame(1.25f);                    // age 1.5, f = 0.75: pair 1 halfway to the end, triangles from pair 1
  ASSERT_EQ(frames_.size(), 1u);
  const fx_test::Drawn& d = frames_[0];
  ASSERT_EQ(d.elements[0].triangles.size(), 2u);
  EXPECT_EQ(d.elements[0].triangles[0].auw_Index[0], 2);
  EXPECT_NEAR(d.points[2].x, 5.0f + 0.1f * std::sqrt(0.5f), 1e-4f);

  GFX_tdst_List_* node = list_;
  Frame(0.25f);  // age 1.75: still alive
  ASSERT_EQ(list_, node);
  EXPECT_EQ(node->flags & GFX_Cuw_Flag_Dead, 0);
  frames_.clear();
  Frame(0.5f);  // past the lifetime: dead, nothing drawn
  EXPECT_NE(node->flags & GFX_Cuw_Flag_Dead, 0);
  EXPECT_TRUE(frames_.empty());
}

TEST_F(LightningTest, TheAgeRunsOutOfViewAndBadCountsAreRefused) {
  OBJ_tdst_GameObject_* owner = Owner();
  owner->uc_InView = 0;
  GFX_tdst_List_* n = Add(GFX_Lightning, 1, owner);
  ASSERT_NE(n, nullptr);
  auto* l = static_cast<GFX_tdst_Lightning_*>(n->data);
  Frame(0.5f);
  EXPECT_TRUE(frames_.empty());
  EXPECT_FLOAT_EQ(l->f_Age, 0.5f);
  const uint32_t before = GFX_gul_RefusedParameters;
  GFX_Seti(list_, 1, 2100, -1);
  GFX_Seti(list_, 1, 2100, GFX_Cl_LightningMaxPoints + 1);
  EXPECT_EQ(GFX_gul_RefusedParameters, before + 2);
  EXPECT_EQ(l->l_NbPoints, 15);
}

}  // namespace

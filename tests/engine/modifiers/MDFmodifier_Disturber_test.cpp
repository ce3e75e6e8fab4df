#include "engine/modifiers/MDFmodifier_Disturber.h"

#include <gtest/gtest.h>

#include "engine/base/RandomManager.h"
#include "secondary_fixture.h"
#include "tools/mdfwriter.h"

namespace {

using secondary_test::Object;

class Disturber : public secondary_test::Scene {
 protected:
  MDF_Disturber* Make(Object& o, const tools::MdfDisturberDesc& d) {
    auto* m = static_cast<MDF_Disturber*>(o.Load(tools::MdfChain({{24, 0, 8, tools::MdfDisturberPayload(d)}})));
    if (m != nullptr) m->Unapply(nullptr);
    return m;
  }
};

TEST_F(Disturber, AMovingObjectWithoutDynamicsDisturbsAtThreePointsWithAVerticalBoost) {
  Object o;
  tools::MdfDisturberDesc d;
  d.scale = 2.0f;
  MDF_Disturber* m = Make(o, d);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->l_NbPoints, 3);
  m->Apply(nullptr);
  o.At({3, 0, 0});
  m->Apply(nullptr);  // moved 3 along x: 2 x 3, no boost
  EXPECT_FLOAT_EQ(m->df_Strengths[0], 6.0f);
  EXPECT_FLOAT_EQ(m->dst_Points[2].x, 3.05f);
  EXPECT_FLOAT_EQ(m->dst_Points[1].y, -0.05f);
  o.At({3, 0, -1});
  m->Apply(nullptr);  // mostly vertical: 2 x 1 + 50 + 50 x 2 x 1
  EXPECT_FLOAT_EQ(m->df_Strengths[2], 152.0f);
}

TEST_F(Disturber, RandomModeRedrawsOnTheFirstFrameAfterThePeriodAndHoldsBetween) {
  RandomManager::Instance()->SetSeed(RandomManager::Local, 7);
  Object o;
  tools::MdfDisturberDesc d;
  d.randomMode = 1;
  d.randomAmplitude = 3.0f;
  d.randomPeriod = 0.5f;
  MDF_Disturber* m = Make(o, d);
  ASSERT_EQ(m->l_NbPoints, 1);
  clock_.SetDT(0.125f);
  o.At({1, 2, 3});
  for (int frame = 1; frame <= 4; ++frame) {
    m->Apply(nullptr);
    EXPECT_EQ(m->df_Strengths[0], 0.0f) << frame;
    EXPECT_EQ(m->dst_Points[0].x, 0.0f) << frame;
  }
  m->Apply(nullptr);
  EXPECT_FLOAT_EQ(m->dst_Points[0].z, 3.0f);
  EXPECT_NE(m->df_Strengths[0], 0.0f);
  EXPECT_LE(std::fabs(m->df_Strengths[0]), 3.0f);
  EXPECT_FLOAT_EQ(m->f_RandomTimer, 0.125f);
}

TEST_F(Disturber, OlderVersionsKeepTheDefaultsOfTheFieldsTheyLack) {
  Object o;
  tools::MdfDisturberDesc d;
  d.version = 1;
  d.scale = 0.25f;
  MDF_Disturber* m = Make(o, d);
  ASSERT_NE(m, nullptr);
  EXPECT_FLOAT_EQ(m->f_Scale, 0.25f);
  EXPECT_FLOAT_EQ(m->st_Grass.f_Radius, 0.5f);
  EXPECT_FLOAT_EQ(m->f_RandomAmplitude, 1.0f);
  // The nine grass floats are stored by field in the order 2, 1, 3, 4, 5, 9, 7, 6, 8 of the file.
  Object g;
  d.version = 11;
  d.grassFloats = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  d.grassMode = 1;
  d.grassRadius = 1.5f;
  MDF_Disturber* n = Make(g, d);
  ASSERT_NE(n, nullptr);
  const float want[9] = {2, 1, 3, 4, 5, 8, 7, 9, 6};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(n->af_Grass[i], want[i]) << i;
  EXPECT_EQ(n->st_Grass.ul_Switch, 1u);
  EXPECT_FLOAT_EQ(n->st_Grass.f_Radius, 1.5f);
}

}  // namespace

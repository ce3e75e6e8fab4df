#include "engine/modifiers/MDFmodifier_Spring.h"

#include <gtest/gtest.h>

#include "engine/modifiers/MDFmodifier_SoftBodyColl.h"
#include "engine/modifiers/MDFmodifier_Wind.h"
#include "engine/physics/WIND.h"
#include "secondary_fixture.h"
#include "tools/mdfwriter.h"
#include "tools/windwriter.h"

namespace {

using secondary_test::Object;

class Spring : public secondary_test::Scene {
 protected:
  // A child hung at (0, 1, 1.5) under a father at (1, 2, 3), with a spring of that payload.
  static MDF_Spring* Hang(Object& father, Object& child, const tools::MdfSpringDesc& d) {
    father.At({1, 2, 3});
    child.HangUnder(&father, {0, 1, 1.5f});
    return static_cast<MDF_Spring*>(child.Load(tools::MdfChain({{19, 0, 8, tools::MdfSpringPayload(d)}})));
  }
  MDF_Spring* Hang(const tools::MdfSpringDesc& d) { return Hang(father_, child_, d); }
  void Run(MDF_Modifier* m, int frames) {
    for (int i = 0; i < frames; ++i) {
      Tick();
      m->Apply(nullptr);
    }
  }
  Object father_, child_;
};

TEST_F(Spring, AStillFatherLeavesTheChildSaggingByGravityOverStiffnessWithinTheBox) {
  struct Case {
    float gravity;
    float z;  // the child's resting local height
  } cases[] = {
      {-10.0f, 0.5f},  // 1.5 - 10 / 10
      {-5.0f, 1.0f},
      {-40.0f, 0.0f},  // a sag of 4 is held at the box's floor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gravity);
    Object father, child;
    tools::MdfSpringDesc d;
    d.damping = 4.0f;
    d.gravity = {0, 0, c.gravity};
    MDF_Spring* s = Hang(father, child, d);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->st_Rest.z, 1.5f);
    Run(s, 1200);
    EXPECT_NEAR(child.link.st_LocalMatrix.T.x, 0.0f, 1e-3f);
    EXPECT_NEAR(child.link.st_LocalMatrix.T.y, 1.0f, 1e-3f);
    EXPECT_NEAR(child.link.st_LocalMatrix.T.z, c.z, 1e-2f);
    EXPECT_NEAR(child.m[0].T.z, 3.0f + c.z, 1e-2f);
  }
}

TEST_F(Spring, LocalGravityAndTheFirstFrameSurviveReinit) {
  tools::MdfSpringDesc d;
  d.flags = MDF_Cul_Spring_LocalGravity;
  MDF_Spring* s = Hang(d);
  Run(s, 3);
  EXPECT_EQ(s->ul_SpringFlags, MDF_Cul_Spring_LocalGravity | MDF_Cul_Spring_Initialised);
  child_.link.st_LocalMatrix.T = {0, 0.5f, 1};
  MDF_Reinit(&child_.o);
  EXPECT_EQ(s->ul_SpringFlags, MDF_Cul_Spring_LocalGravity);
  EXPECT_FLOAT_EQ(s->st_Rest.y, 0.5f);
  child_.m[0].T = {5, 5, 5};
  Tick();
  s->Apply(nullptr);
  EXPECT_EQ(s->ul_SpringFlags & MDF_Cul_Spring_Initialised, MDF_Cul_Spring_Initialised);
  EXPECT_FLOAT_EQ(s->st_PrevPos.x, 5.0f);  // the history starts where the object stood
}

TEST_F(Spring, NothingMovesWithoutAFatherWhenPausedOrAtAFrameTimeOfZero) {
  MDF_Spring* s = Hang({});
  const MATH_tdst_Vector_ start = child_.m[0].T;
  clock_.SetDT(0.0f);
  Run(s, 5);
  EXPECT_FLOAT_EQ(child_.m[0].T.z, start.z);
  clock_.SetDT(1.0f / 60);
  s->SetFlagsOn(MDF_C_Modifier_Paused);
  Run(s, 5);
  EXPECT_FLOAT_EQ(child_.m[0].T.z, start.z);
  s->SetFlagsOff(MDF_C_Modifier_Paused);
  child_.link.pst_Father = nullptr;
  Run(s, 5);
  EXPECT_FLOAT_EQ(child_.m[0].T.z, start.z);
}

// A wind modifier's source blows along its object's +Y; the wind field finds it for an object in its box
// and the spring under that object is pushed by wind x wind factor / stiffness.
TEST_F(Spring, AWindSourceTheGameRegistersIsFeltThroughTheFieldBySpringAndCurrentWinds) {
  WIND_InitWindManager();
  {
    Object source;
    tools::WindSourceDesc w;
    w.minStrength = w.maxStrength = 3.0f;
    w.reach = w.attenuationStart = 20.0f;
    w.noOcclusion = 1;
    auto* wind = static_cast<MDF_Wind*>(
        source.Load(tools::MdfChain({{27, 0, 8, tools::MdfWindPayload(1, tools::WindSourceRecord(6, w))}})));
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->ul_Flags, MDF_C_Modifier_ApplyGen);
    MDF_Reinit(&source.o);
    EXPECT_EQ(CWindManager::GetInstance()->m_Sources.count, 1u);
    EXPECT_EQ(GAO_ModifierWind_GetSource(&source.o), wind->pst_WindSource);
    MDF_ApplyGen(&source.o);
    EXPECT_EQ(wind->l_SoundPlaying, 1);  // no start sound: nothing sent, but playing all the same

    CCurrentDynamicWind current;
    father_.x.pst_Wind = &current;
    tools::MdfSpringDesc d;
    d.damping = 4.0f;
    d.windFactor = 1.0f;
    d.gravity = {0, 0, 0};
    MDF_Spring* s = Hang(d);
    Run(s, 1200);
    EXPECT_NEAR(child_.link.st_LocalMatrix.T.y, 1.0f + 3.0f / 10.0f, 1e-2f);
    EXPECT_NEAR(child_.link.st_LocalMatrix.T.z, 1.5f, 1e-3f);

    // The static current wind binds to the source object's wind modifier through the field's hook.
    const WIND_tdst_Hooks_ hooks = {&GAO_ModifierWind_GetSource, nullptr};
    WIND_SetHooks(&hooks);
    CCurrentStaticWind bound;
    bound.m_pSourceObject = &source.o;
    bound.Reinit();
    MATH_tdst_Vector_ out;
    ASSERT_EQ(CWindManager::GetInstance()->GetWind(&father_.o, &bound, &out), 1);
    EXPECT_NEAR(out.y, 3.0f, 1e-5f);
    WIND_SetHooks(nullptr);
    father_.x.pst_Wind = nullptr;
    wind->SetFlagsOn(MDF_C_Modifier_Inactive);
    EXPECT_EQ(wind->l_SoundPlaying, 0);
    // The source object goes before the current wind that holds its source: the wind stops blowing.
    MDF_Modifier_DestroyList(source.x.pst_Modifiers);
    source.x.pst_Modifiers = nullptr;
    ASSERT_EQ(CWindManager::GetInstance()->GetWind(&father_.o, &bound, &out), 1);
    EXPECT_EQ(out.y, 0.0f);
  }
  // The modifier took its source out of the field when it went.
  EXPECT_EQ(CWindManager::GetInstance()->m_Sources.count, 0u);
  WIND_CloseWindManager();
}

TEST_F(Spring, CollisionShapesCarryTheirEllipsoid) {
  Object o;
  auto* c = static_cast<MDF_SoftBodyColl*>(
      o.Load(tools::MdfChain({{49, 0, 8, tools::MdfSoftBodyCollPayload({0.5f, 0.25f, 1}, {0, 0, 0.75f})}})));
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->st_Radius.y, 0.25f);
  EXPECT_FLOAT_EQ(c->st_Offset.z, 0.75f);
  Object copy;
  MDF_Modifier_DuplicateList(&copy.o, o.x.pst_Modifiers);
  EXPECT_FLOAT_EQ(static_cast<MDF_SoftBodyColl*>(copy.x.pst_Modifiers)->st_Radius.x, 0.5f);
}

}  // namespace

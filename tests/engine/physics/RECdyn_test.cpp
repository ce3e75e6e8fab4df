/*
 * Puts bodies into contact and checks the speeds that come out. Some tests hand one normal
 * straight to the response routines; others queue reports in a World and run REC_MainCall, which
 * also settles which reports count. The bodies' flags choose the outcome: a stop, a slide with
 * rebound, or an exchange between two bodies. The normal points towards the first actor, so a
 * negative dot product of its speed and the normal means approach.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/MATHvector.h"
#include "tests/engine/physics/dyn_fixture.h"

namespace {

using dyn_test::Body;
using dyn_test::Report;
using dyn_test::World;

void ExpectVector(const MATH_tdst_Vector_& v, MATH_tdst_Vector_ e, const char* what) {
  EXPECT_NEAR(v.x, e.x, 1e-5f) << what;
  EXPECT_NEAR(v.y, e.y, 1e-5f) << what;
  EXPECT_NEAR(v.z, e.z, 1e-5f) << what;
}

TEST(CollisionResponse, OneBodyAgainstAFloor) {
  struct Case {
    const char* what;
    bool colPart;
    float rebound;
    MATH_tdst_Vector_ expected;
  } cases[] = {
      {"default response: slides", true, 0.0f, {1, 0, 0}},
      {"half the normal speed given back", true, 0.5f, {1, 0, 0.5f}},
      {"rebound too small to count", true, 0.005f, {1, 0, 0}},
      {"no response part: stops", false, 0.0f, {0, 0, 0}},
  };
  // Only the speed along the normal changes: -1 turns into the rebound share, so 0.5 gives +0.5,
  // and 0.005 is treated as none. Without the response part the sliding speed is lost too.
  for (const Case& c : cases) {
    Body b;
    b.Forces({0, 0, -9.8f});
    if (c.colPart) {
      b.Flags(b.d->ul_DynFlags | DYN_C_ColPart);
      b.d->pst_Col->f_Rebound = c.rebound;
    }
    b.Speed({1, 0, -1});
    const MATH_tdst_Vector_ up = {0, 0, 1};
    REC_Apply(&b.o, nullptr, &up, 0);
    ExpectVector(b.Speed(), c.expected, c.what);
  }
}

TEST(CollisionResponse, MovingAwayOrAtRestIsLeftAlone) {
  Body b(DYN_C_DefaultFlags | DYN_C_ColPart);
  const MATH_tdst_Vector_ up = {0, 0, 1};
  b.Speed({1, 0, 0.5f});
  REC_Apply(&b.o, nullptr, &up, 0);
  ExpectVector(b.Speed(), {1, 0, 0.5f}, "away");
  b.Speed({0, 0, 1e-8f});
  REC_Apply(&b.o, nullptr, &up, 0);
  ExpectVector(b.Speed(), {0, 0, 0}, "rest");
}

TEST(CollisionResponse, WallNormalsLoseTheirVerticalPart) {
  Body b(DYN_C_DefaultFlags | DYN_C_ColPart);
  b.Speed({-1, 1, -1});
  const MATH_tdst_Vector_ n = {1, 0, 1};  // flattened to (1, 0, 0): the fall is kept
  // Taken as it stands, the slanted normal would cancel the fall as well and give (0, 1, 0).
  REC_Apply(&b.o, nullptr, &n, 1);
  ExpectVector(b.Speed(), {0, 1, -1}, "wall");
}

TEST(CollisionResponse, TheGroundThresholdFlattensGentleSlopesAndBlendsTheBand) {
  Body b(DYN_C_DefaultFlags | DYN_C_ColPart);
  b.d->pst_Col->f_GroundThreshold = 0.8f;
  const MATH_tdst_Vector_ down = {0, 0, -1};
  struct Case {
    float up;
    // 1 means straight up and 0 keeps the normal. An up of 0.75, midway between 0.7 and the
    // threshold 0.8, gives 0.5.
    float k;  // share of the vertical in the result
  } cases[] = {{0.9f, 1.0f}, {0.8f, 1.0f}, {0.6f, 0.0f}, {0.75f, 0.5f}, {0.7f, 0.0f}};
  for (const Case& c : cases) {
    const MATH_tdst_Vector_ n = {std::sqrt(1.0f - c.up * c.up), 0, c.up};
    MATH_tdst_Vector_ m;
    REC_CalcNormalForImpulse(b.d, &m, &n, &down, 1);
    // The blend is not brought back to length 1: for 0.75 it is about (0.331, 0, 0.875), roughly
    // 0.935 long.
    ExpectVector(m, {n.x * (1 - c.k), 0, c.k + n.z * (1 - c.k)}, "threshold");
  }
  // With the default threshold only an exactly vertical normal counts as ground.
  DYN_ColReinit(b.d->pst_Col);
  const MATH_tdst_Vector_ steep = {0.01f, 0, 0.99995f}, flat = {0, 0, 1};
  MATH_tdst_Vector_ m;
  REC_CalcNormalForImpulse(b.d, &m, &steep, &down, 1);
  EXPECT_NE(m.x, 0.0f);
  REC_CalcNormalForImpulse(b.d, &m, &flat, &down, 1);
  ExpectVector(m, {0, 0, 1}, "vertical");
}

TEST(CollisionResponse, TwoBodiesWithoutSolidsExchangeTheirNormalSpeeds) {
  Body a(DYN_C_DefaultFlags | DYN_C_TwoBodies), b(DYN_C_DefaultBit | DYN_C_TwoBodies);
  a.Speed({-1, 0.5f, 0});
  b.Speed({1, -0.25f, 0});
  World w;
  w.Add(Report(&a.o, &b.o, COL_C_Report_Wall, {1, 0, 0}));
  // The x parts, -1 and 1, swap because the normal is along x; the y parts stay as they were.
  REC_MainCall(w.w.get(), 0);
  ExpectVector(a.Speed(), {1, 0.5f, 0}, "a");
  ExpectVector(b.Speed(), {-1, -0.25f, 0}, "b");
  EXPECT_NE(b.d->ul_DynFlags & DYN_C_On, 0u);  // a wall report against it switched its dynamics on
}

TEST(CollisionResponse, TwoSolidBodiesEndWithoutRelativeNormalSpeedAtTheContact) {
  Body a(DYN_C_DefaultFlags | DYN_C_TwoBodies | DYN_C_SolidPart),
      b(DYN_C_DefaultFlags | DYN_C_TwoBodies | DYN_C_SolidPart);
  for (Body* x : {&a, &b}) {
    MATH_SetIdentityMatrix(&x->d->pst_Solid->st_InvI);
    x->d->pst_Solid->st_InvI.lType = MATH_Ci_Rotation;
  }
  a.m.T = {-1, 0, 0};
  b.m.T = {1, 0, 0};
  a.Speed({2, 0, 0});
  // The normal points from b to a. The contact lies 0.5 off the line of centres, so the impulse
  // also sets the bodies turning.
  const MATH_tdst_Vector_ n = {-1, 0, 0}, p = {0, 0.5f, 0};
  MATH_tdst_Vector_ va, vb;
  REC_ApplyDynObj(&va, &vb, a.d, b.d, &a.m, &b.m, &n, &p, 1);
  // The relative normal speed at the contact point, angular parts included, is now zero.
  MATH_tdst_Vector_ ra = {1, 0.5f, 0}, rb = {-1, 0.5f, 0}, sa, sb;
  MATH_CrossProduct(&sa, &a.d->pst_Solid->st_w, &ra);
  MATH_CrossProduct(&sb, &b.d->pst_Solid->st_w, &rb);
  // Speed of a's contact point less that of b's, along n. Each is the linear speed plus w x r,
  // with r running from the centre to the contact.
  const float rel = MATH_f_DotProduct(&va, &n) - MATH_f_DotProduct(&vb, &n) + MATH_f_DotProduct(&sa, &n) -
                    MATH_f_DotProduct(&sb, &n);
  EXPECT_NEAR(rel, 0.0f, 1e-5f);
  EXPECT_LT(va.x, 2.0f);
  EXPECT_GT(vb.x, 0.0f);
}

TEST(CollisionResponse, OnlyTheLastReportOfAKindForAPairIsApplied) {
  Body a(DYN_C_DefaultFlags | DYN_C_ColPart), wall;
  a.Speed({-1, -1, -1});
  World w;
  w.Add(Report(&a.o, &wall.o, COL_C_Report_Wall, {1, 0, 0}));
  w.Add(Report(&wall.o, &a.o, COL_C_Report_Wall | COL_C_Report_Rejected, {0, 0, 1}));  // other order
  w.Add(Report(&a.o, &wall.o, COL_C_Report_Wall, {0, 1, 0}));
  w.Add(Report(&a.o, &wall.o, COL_C_Report_Ground, {0, 0, 1}));
  // The last wall report takes y and the ground report takes z; x keeps its -1.
  REC_MainCall(w.w.get(), 0);
  // The first wall report gave way to the last; the ground report stands on its own.
  ExpectVector(a.Speed(), {-1, 0, 0}, "pair");
}

TEST(CollisionResponse, IgnoredReportsAndActorsWithoutDynaChangeNothing) {
  const uint32_t ignored[] = {COL_C_Report_Rejected, COL_C_Report_Sticking, COL_C_Report_NoCorrection,
                              COL_C_Report_MaterialMatch, COL_C_Report_Dropped, 0x800u};
  for (const uint32_t flag : ignored) {
    Body a;
    a.Speed({0, 0, -1});
    World w;
    // An accepted ground report would bring z to 0, so an unchanged -1 shows that the added flag
    // suppressed it.
    w.Add(Report(&a.o, nullptr, COL_C_Report_Ground | flag, {0, 0, 1}));
    REC_MainCall(w.w.get(), 0);
    EXPECT_EQ(a.Speed().z, -1.0f) << std::hex << flag;
  }
  OBJ_tdst_GameObject_ bare{};
  Body other;
  other.Speed({0, 0, -1});
  World w;
  // The report is skipped whole: with no dynamics on the first actor, the second is not stopped
  // either.
  w.Add(Report(&bare, &other.o, COL_C_Report_Ground, {0, 0, 1}));
  REC_MainCall(w.w.get(), 0);
  EXPECT_EQ(other.Speed().z, -1.0f);
}

TEST(CollisionResponse, EachActorsReportsAreOrderedMostOpposedFirst) {
  Body a, b;
  a.Speed({0, 0, -1});
  World w;
  w.Add(Report(&a.o, nullptr, COL_C_Report_Wall, {1, 0, 0}));            // dot 0
  w.Add(Report(&b.o, nullptr, COL_C_Report_Wall, {0, 0, 1}));            // another actor
  w.Add(Report(&a.o, nullptr, COL_C_Report_Ground, {0, 0, 1}));          // dot -1: first
  w.Add(Report(&a.o, nullptr, COL_C_Report_Wall, {0, 0.0005f, 0.0f}));   // not 0.001 below the first
  // Sorts in place and within one actor's reports: b's entry keeps slot 1 while a's share slots 0,
  // 2 and 3.
  REC_OrderReports(w.w.get());
  EXPECT_EQ(w.reports[0].ul_Flags, COL_C_Report_Ground);
  EXPECT_EQ(w.reports[1].pst_A, &b.o);
  EXPECT_EQ(w.reports[2].st_Normal.x, 1.0f);
  EXPECT_EQ(w.reports[3].st_Normal.y, 0.0005f);
}

}  // namespace

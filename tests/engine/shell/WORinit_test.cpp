/*
 * Checks the universe's super world across repeated opens and a close, and the view slots of a
 * single world. The first test reads the global universe state after each call, while the second
 * works on a world from the fixture and its view array.
 */
#include "engine/shell/WORinit.h"
#include "engine/shell/WORuniverse.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/MATHmatrix.h"
#include "world_fixture.h"

namespace {

using UniverseTest = WorldTest;

TEST_F(UniverseTest, SuperWorldsAreNumberedAndTheUniverseHasNoInstanceWithoutAKey) {
  int first = -1;
  for (int i = 0; i < 3; ++i) {
    WOR_Universe_Open(0xFFFFFFFFu);
    WOR_tdst_World_* super = WOR_GetSuperWorld();
    ASSERT_NE(super, nullptr);
    EXPECT_EQ(WOR_gst_Universe.pst_UniverseInstance, nullptr);
    EXPECT_NE(super->b_HasEngineTables, 0u);
    EXPECT_EQ(super->ul_NbObjectsHint, 4000u);
    int n = -1;
    ASSERT_EQ(std::sscanf(super->asz_Name, "SuperWorld %d", &n), 1);
    if (first < 0) first = n;
    // Numbers are compared with the first one seen, not with 0, so only the step of one per open
    // matters: a first of 4 must be followed by 5 and 6.
    EXPECT_EQ(n, first + i);
    EXPECT_EQ(WOR_pst_Universe_GetWorldPointer(0), super);
    EXPECT_EQ(WOR_pst_Universe_GetActiveWorld(0), nullptr);
    WOR_Universe_SetWorldActive(0);
    EXPECT_EQ(WOR_pst_Universe_GetActiveWorld(0), super);
  }
  WOR_Universe_Close(0);
  EXPECT_EQ(WOR_GetSuperWorld(), nullptr);
  EXPECT_EQ(WOR_gst_Universe.uc_PendingChange, WOR_Cuc_OpenUniverse);
}

TEST_F(UniverseTest, ViewsReuseFreeSlotsAndInheritTheFirstFocal) {
  WOR_tdst_World_* w = NewWorld(false);
  ASSERT_EQ(w->ul_NbViews, 1u);
  EXPECT_EQ(w->dst_View[0].f_Focale, 0.9f);
  WOR_View_SetFocale(&w->dst_View[0], 1.7f);
  EXPECT_EQ(WOR_View_Create(w), 1u);
  EXPECT_EQ(w->dst_View[1].f_Focale, 1.7f);
  EXPECT_EQ(w->dst_View[1].f_ViewportWidth, 1.0f);
  // A null update function marks the slot as free, so the next create returns 0 and the view count
  // stays at 2.
  w->dst_View[0].pfn_Update = nullptr;
  EXPECT_EQ(WOR_View_Create(w), 0u);
  EXPECT_EQ(w->ul_NbViews, 2u);

  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  MATH_MakeRotationMatrix_ZAxis(&m, 1.0f, true);
  WOR_tdst_View_* v = &w->dst_View[1];
  WOR_View_SetViewPoint(v, &m, nullptr, 0, 0);
  MATH_tdst_Matrix_ t;
  MATH_SetIdentityMatrix(&t);
  t.T = {1, 2, 3};
  // With 1 as the last argument only the translation is taken; the old view point keeps the zero
  // translation of the previous call.
  WOR_View_SetViewPoint(v, &t, nullptr, 0, 1);
  EXPECT_EQ(v->st_ViewPoint.I.x, m.I.x);  // rotation kept
  EXPECT_EQ(v->st_ViewPoint.T.y, 2.0f);
  EXPECT_NE(v->st_ViewPoint.lType & MATH_Ci_Translation, 0u);
  EXPECT_EQ(v->st_OldViewPoint.T.y, 0.0f);
}

}  // namespace

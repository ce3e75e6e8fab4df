// The profiler ribbon: its arrays, rows laid and ended, rows held when too close, the fixed sub-steps of
// its motion, its mesh, and the checks on the parameters that index or divide.
#include "graphics/effects/GFXProfiler.h"

#include "tests/graphics/effects/effect_family.h"

namespace {

using fx_test::FamilyTest;

class ProfilerTest : public FamilyTest {
 protected:
  // A profile of two points joined by one edge, in a ring of `rows` rows.
  GFX_tdst_Profiler_* Ribbon(uint32_t rows, OBJ_tdst_GameObject_* owner) {
    GFX_tdst_List_* n = Add(12, 1, owner);
    if (n == nullptr) return nullptr;
    GFX_Seti(list_, 1, 12100, 2);
    GFX_Seti(list_, 1, 12101, 1);
    GFX_Seti(list_, 1, 12102, static_cast<int32_t>(rows));
    GFX_Seti(list_, 1, 12105, 0);
    GFX_Seti(list_, 1, 12106, 0);
    GFX_Seti(list_, 1, 12107, 1);
    return static_cast<GFX_tdst_Profiler_*>(n->data);
  }
  uint32_t FilledRows(const GFX_tdst_Profiler_* p) {
    uint32_t n = 0;
    for (uint32_t r = 0; r < p->ul_NbRows; ++r) n += p->dul_Marks[r] != 0;
    return n;
  }
};

TEST_F(ProfilerTest, TheArraysComeWithTheLastOfTheThreeSizes) {
  ASSERT_NE(Add(12, 1, Owner()), nullptr);
  auto* p = static_cast<GFX_tdst_Profiler_*>(list_->data);
  GFX_Seti(list_, 1, 12111, 9);
  GFX_Seti(list_, 1, 12102, 4);
  GFX_Seti(list_, 1, 12100, 3);
  EXPECT_EQ(p->ul_Valid, 0u);
  GFX_Seti(list_, 1, 12103, 1);  // ignored without arrays
  GFX_Seti(list_, 1, 12101, 2);
  EXPECT_EQ(p->ul_Valid, 1u);
  EXPECT_EQ(p->ul_TexRows, 4u);
  GFX_Seti(list_, 1, 12100, 7);  // sizes are fixed once the arrays exist
  EXPECT_EQ(p->ul_NbPoints, 3u);
  EXPECT_EQ(p->dul_Marks[0], 0u);
}

TEST_F(ProfilerTest, RowsAreLaidEachFrameAndAnEndedRibbonStartsAnew) {
  GFX_tdst_Profiler_* p = Ribbon(8, Owner());
  ASSERT_NE(p, nullptr);
  GFX_Seti(list_, 1, 12103, 1);
  Frame(0.02f);
  Frame(0.02f);
  EXPECT_EQ(FilledRows(p), 3u);
  ASSERT_EQ(frames_.size(), 2u);
  EXPECT_EQ(frames_[1].points.size(), 6u);
  EXPECT_EQ(frames_[1].elements[0].triangles.size(), 4u);
  GFX_Seti(list_, 1, 12103, 0);  // ends the ribbon
  Frame(0.02f);
  EXPECT_EQ(FilledRows(p), 2u);
  GFX_Seti(list_, 1, 12103, 1);  // a separate one
  Frame(0.02f);
  EXPECT_EQ(FilledRows(p), 4u);
  // Two ribbons of two rows each: one pair of rows apiece.
  EXPECT_EQ(p->ul_NbMeshTriangles, 4u);
}

TEST_F(ProfilerTest, TheMeshJoinsConsecutiveRowsAlongTheEdges) {
  GFX_tdst_Profiler_* p = Ribbon(4, Owner());
  ASSERT_NE(p, nullptr);
  GFX_Seti(list_, 1, 12104, 0);
  GFX_Seti(list_, 1, 12109, static_cast<int32_t>(0xFFFFFFFFu));
  GFX_Setf(list_, 1, 12001, 0.25f);
  GFX_Setf(list_, 1, 12002, 0.75f);
  GFX_Seti(list_, 1, 12103, 1);
  Frame(0.02f);
  ASSERT_EQ(frames_.size(), 1u);
  const fx_test::Drawn& d = frames_[0];
  // Rows 0 and 1: 4 points; coordinates for u = 1, 0.75 .. 0 per edge end.
  ASSERT_EQ(d.points.size(), 4u);
  ASSERT_EQ(d.uvs.size(), 10u);
  EXPECT_FLOAT_EQ(d.uvs[2].fU, 0.75f);
  EXPECT_FLOAT_EQ(d.uvs[3].fV, 0.75f);
  ASSERT_EQ(d.elements[0].triangles.size(), 2u);
  const GEO_tdst_IndexedTriangle_& a = d.elements[0].triangles[0];
  const GEO_tdst_IndexedTriangle_& b = d.elements[0].triangles[1];
  EXPECT_EQ((std::vector<int>{a.auw_Index[0], a.auw_Index[1], a.auw_Index[2], a.auw_UV[0], a.auw_UV[1],
                              a.auw_UV[2]}),
            (std::vector<int>{2, 3, 1, 4, 5, 3}));
  EXPECT_EQ((std::vector<int>{b.auw_Index[0], b.auw_Index[1], b.auw_Index[2], b.auw_UV[0], b.auw_UV[1],
                              b.auw_UV[2]}),
            (std::vector<int>{1, 0, 2, 3, 2, 4}));
  // The new row takes the point's colour less bits 0x1F000000, then the fade of the nine rows after the
  // current one, which in a ring of four reaches the current row itself twice.
  EXPECT_EQ(d.colours[2], 0xE0FFFFFFu - 0x20000000u * 2);
  EXPECT_EQ(d.drawMask & 0x100, 0u);
}

TEST_F(ProfilerTest, RowsCloserThanTheSpacingReplaceEachOther) {
  GFX_tdst_Profiler_* p = Ribbon(8, Owner());
  ASSERT_NE(p, nullptr);
  GFX_Setf(list_, 1, 12004, 1.0f);  // every row sits at the origin
  GFX_Seti(list_, 1, 12103, 1);
  for (int i = 0; i < 5; ++i) Frame(0.02f);
  EXPECT_EQ(FilledRows(p), 2u);
  EXPECT_EQ(p->ul_CurRow, 1u);
  EXPECT_EQ(p->ul_Hold, 1u);
}

TEST_F(ProfilerTest, MotionRunsInStepsOfAtMostTwoHundredthsAboveTheGround) {
  GFX_tdst_Profiler_* p = Ribbon(8, Owner());
  ASSERT_NE(p, nullptr);
  GFX_Setf(list_, 1, 12000, -10.0f);
  GFX_Seti(list_, 1, 12104, 0);
  GFX_Setf(list_, 1, 12003, -100.0f);
  GFX_Seti(list_, 1, 12104, 1);
  GFX_Setf(list_, 1, 12003, -0.01f);  // point 1's ground
  GFX_Seti(list_, 1, 12103, 1);
  Frame(0.0f);  // lays row 1 at rest
  Frame(0.05f);
  const GFX_tdst_ProfilerTrail_* row1 = p->dst_Trail + 1 * 2;
  // Steps 0.02, 0.02, 0.01: speeds -0.2, -0.4, -0.5; the drop 0.004 + 0.008 + 0.005.
  EXPECT_FLOAT_EQ(row1[0].st_Speed.z, -0.5f);
  EXPECT_NEAR(row1[0].st_Pos.z, -0.017f, 1e-6f);
  EXPECT_FLOAT_EQ(row1[1].st_Pos.z, -0.01f);
}

TEST_F(ProfilerTest, ACulledOwnerKeepsTheRibbonGrowingUndrawn) {
  OBJ_tdst_GameObject_* owner = Owner();
  owner->uc_InView = 0;
  GFX_tdst_Profiler_* p = Ribbon(8, owner);
  ASSERT_NE(p, nullptr);
  GFX_Seti(list_, 1, 12103, 1);
  Frame(0.02f);
  Frame(0.02f);
  EXPECT_TRUE(frames_.empty());
  EXPECT_EQ(FilledRows(p), 3u);
}

TEST_F(ProfilerTest, IndexesAndDivisorsOutsideTheirRangeAreRefused) {
  GFX_tdst_Profiler_* p = Ribbon(4, Owner());
  ASSERT_NE(p, nullptr);
  const uint32_t before = GFX_gul_RefusedParameters;
  GFX_Seti(list_, 1, 12106, 2);  // the profile has points 0 and 1
  GFX_Seti(list_, 1, 12107, -1);
  GFX_Seti(list_, 1, 12111, 0);  // divides the u range
  EXPECT_EQ(GFX_gul_RefusedParameters, before + 3);
  EXPECT_EQ(p->dst_Edges[0].uw_A, 0);
  EXPECT_EQ(p->dst_Edges[0].uw_B, 1);
  EXPECT_EQ(p->ul_TexRows, 4u);
  // A selection outside the arrays changes nothing.
  GFX_Seti(list_, 1, 12105, 5);
  GFX_Seti(list_, 1, 12108, 9);
  GFX_Seti(list_, 1, 12104, -3);
  GFX_Seti(list_, 1, 12109, 7);
  EXPECT_EQ(p->dst_Edges[0].uw_C, 0);
}

}  // namespace

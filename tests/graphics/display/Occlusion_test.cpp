#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/MATH.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDIrecorder.h"
#include "graphics/display/LIGHT.h"
#include "LightFixture.h"

namespace {

using display_test::Object;

// A 2 x 2 x 2 grid over [0, 4]^3 whose cell (1, 0, 0) lists one floor triangle of a mesh at z = 0.5,
// spanning x in [2, 4] and y in [0, 2].
class OcclusionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    device_.AttachDisplay(nullptr);
    device_.m_ulTexel = 0xFF204060;
    part_.st_Min = {0, 0, 0};
    part_.st_Max = {4, 4, 4};
    part_.aul_Count[0] = part_.aul_Count[1] = part_.aul_Count[2] = 2;
    part_.dst_Cells = static_cast<LIGHT_tdst_PartitionCell_*>(_MEM_p_Alloc(8 * sizeof(LIGHT_tdst_PartitionCell_), nullptr));
    std::memset(part_.dst_Cells, 0, 8 * sizeof(LIGHT_tdst_PartitionCell_));
    LIGHT_tdst_PartitionCell_& cell = part_.dst_Cells[1];
    cell.ul_NbEntries = 1;
    cell.dst_Entries = static_cast<LIGHT_tdst_PartitionEntry_*>(_MEM_p_Alloc(sizeof(LIGHT_tdst_PartitionEntry_), nullptr));
    LIGHT_tdst_PartitionEntry_& e = cell.dst_Entries[0];
    e.pst_Object = &floor_.o;
    e.pst_Mesh = &mesh_;
    e.ul_NbLists = 1;
    e.dst_Lists = static_cast<LIGHT_tdst_PartitionList_*>(_MEM_p_Alloc(sizeof(LIGHT_tdst_PartitionList_), nullptr));
    e.dst_Lists[0].ul_Count = 1;
    e.dst_Lists[0].duw_Triangles = static_cast<uint16_t*>(_MEM_p_Alloc(sizeof(uint16_t), nullptr));
    e.dst_Lists[0].duw_Triangles[0] = 0;
    s_partition = &part_;
    LIGHT_SetPartitionFinder([](OBJ_tdst_GameObject_*) -> const LIGHT_Partition* { return s_partition; });
  }
  void TearDown() override {
    LIGHT_SetPartitionFinder(nullptr);
    GDInterface::pst_Instance = nullptr;
  }
  static inline const LIGHT_Partition* s_partition = nullptr;
  GDI_RecordingDevice device_;
  Object floor_{{0, 0, 0}};
  const MATH_tdst_Vector_ points_[3] = {{2, 0, 0.5f}, {6, 0, 0.5f}, {2, 4, 0.5f}};
  const float uv_[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  const uint16_t indices_[3] = {0, 1, 2};
  LIGHT_tdst_OcclusionMesh_ mesh_{points_, uv_, indices_, 3, 3, 7};
  LIGHT_Partition part_{};
};

TEST_F(OcclusionTest, RaysFindTheTexelBelowAndWalkCellByCell) {
  uint32_t colour = 0;
  // Straight down from above the triangle: the ray starts in cell (1, 0, 1) and steps into (1, 0, 0).
  EXPECT_EQ(part_.Request({3, 1, 3}, {0, 0, -1}, colour, nullptr), 1);
  EXPECT_EQ(colour, 0xFF204060u);
  EXPECT_EQ(device_.Count("GetTexel(7)"), 1u);
  // A vertical ray in the column next to it crosses only its own cells and finds nothing.
  EXPECT_EQ(part_.Request({1, 1, 3}, {0, 0, -1}, colour, nullptr), 0);
  // A slanted ray moves across into the listed cell.
  EXPECT_EQ(part_.Request({1.5f, 1, 3}, {1, 0, -1}, colour, nullptr), 1);
  // Starts outside the grid, or on its maximum face, are outside.
  EXPECT_EQ(part_.Request({3, 1, 4}, {0, 0, -1}, colour, nullptr), 0);
  EXPECT_EQ(part_.Request({-1, 1, 3}, {0, 0, -1}, colour, nullptr), 0);
  EXPECT_EQ(part_.Request({3, 1, 3}, {0, 0, 0}, colour, nullptr), 0);
}

TEST_F(OcclusionTest, AnObjectIsTintedAFifthOfTheWayPerUpdate) {
  Object actor({3, 1, 2});
  actor.Visual();
  EXPECT_EQ(LIGHT_GetOcclusion(&actor.o), LIGHT_Cul_DefaultOcclusion);
  LIGHT_UpdateOcclusion(&actor.o);
  const uint32_t once = LIGHT_GetOcclusion(&actor.o);
  EXPECT_EQ(once, LIGHT_ul_Interpol2Colors(0xFF808080, 0xFF204060, 0.2f) | 0xFF000000u);
  EXPECT_NE(once, LIGHT_Cul_DefaultOcclusion);
  // In no sector: nothing changes.
  Object other({3, 1, 2});
  other.Visual();
  s_partition = nullptr;
  LIGHT_UpdateOcclusion(&other.o);
  EXPECT_EQ(LIGHT_GetOcclusion(&other.o), LIGHT_Cul_DefaultOcclusion);
}

}  // namespace

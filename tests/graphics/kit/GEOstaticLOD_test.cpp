#include "graphics/kit/GEOstaticLOD.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "archive_fixture.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOdraw.h"
#include "tools/meshwriter/meshwriter.h"

namespace {

TEST(StaticLODTest, LevelChoiceFollowsTheThresholds) {
  GEO_tdst_StaticLOD_ lod{};
  lod.uc_NbLOD = 3;
  const uint8_t thresholds[6] = {200, 100, 50, 0, 0, 0};
  std::memcpy(lod.auc_EndDistance, thresholds, 6);
  struct Case {
    uint8_t value;
    uint32_t level;
  } cases[] = {{255, 0}, {250, 0}, {201, 0}, {200, 1}, {150, 1}, {100, 2}, {10, 2}, {0, 2}};
  for (const Case& c : cases) EXPECT_EQ(GEO_ul_StaticLOD_ChooseLevel(&lod, c.value), c.level) << int(c.value);
  lod.uc_NbLOD = 1;
  EXPECT_EQ(GEO_ul_StaticLOD_ChooseLevel(&lod, 0), 0u);
}

tools::GeometryDesc Triangle() {
  tools::GeometryDesc g;
  g.vertices.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  tools::ElementDesc e;
  e.indices = tools::TriangleList({0, 1, 2}, 1 | 4);
  g.elements = {e};
  return g;
}

using LODArchiveTest = ArchiveTest;

TEST_F(LODArchiveTest, LevelsLoadThroughTheirKeysAndAreReferenced) {
  tools::BigWriter w;
  tools::StaticLODDesc l;
  l.levelCount = 9;  // at most six are kept
  l.thresholds = {200, 100, 50, 25, 10, 5};
  l.keys = {0x101, 0x102, 0xFFFFFFFF, 0x101, 0x102, 0x101};
  w.AddFile(0x100, tools::StaticLODRecord(l, tools::DataForm::kScript) + std::string(12, '\0'));
  w.AddFile(0x101, tools::GeometryRecord(Triangle(), tools::DataForm::kScript));
  w.AddFile(0x102, tools::GeometryRecord(Triangle(), tools::DataForm::kScript));
  Open(w);
  auto* lod = reinterpret_cast<GEO_tdst_StaticLOD_*>(LoadKey(0x100));
  ASSERT_NE(lod, nullptr);
  ASSERT_EQ(GEO_TypeOf(&lod->st_Id), GEO_C_TypeStaticLOD);
  EXPECT_EQ(lod->uc_NbLOD, 6);
  ASSERT_NE(lod->dpst_Id[0], nullptr);
  EXPECT_EQ(lod->dpst_Id[2], nullptr);
  // One mesh per key, shared by the levels that name it, a reference for each.
  EXPECT_EQ(lod->dpst_Id[0], lod->dpst_Id[3]);
  EXPECT_EQ(lod->dpst_Id[0]->l_NbRef, 3);
  EXPECT_EQ(lod->dpst_Id[1]->l_NbRef, 2);
  EXPECT_EQ(GRO_p_GetMainGeo(&lod->st_Id), reinterpret_cast<GEO_tdst_Object_*>(lod->dpst_Id[0]));
  // The level drawn is the one the object's level-of-detail byte picks, as the visibility pass left it on
  // the object the display draws: a far object (a small byte) draws a coarser level.
  {
    GDInterface display;
    GDInterface::pst_Instance = &display;
    OBJ_tdst_GameObject_ object{};
    GRO_tdst_Visu_ visual{};
    visual.pst_Object = &lod->st_Id;
    display.pst_CurrentObject = &object;
    const struct {
      uint8_t byte;
      uint32_t level;
    } cases[] = {{255, 0}, {150, 1}, {60, 2}, {10, 5}};
    for (const auto& c : cases) {
      object.uc_InView = c.byte;
      GEO_tdst_Object_* drawn = nullptr;
      GEO_l_StaticLOD_HasSomethingToRender(&visual, &drawn);
      EXPECT_EQ(lod->uc_CurrentLOD, c.byte);
      EXPECT_EQ(drawn, reinterpret_cast<GEO_tdst_Object_*>(lod->dpst_Id[c.level])) << int(c.byte);
    }
    GDInterface::pst_Instance = nullptr;
  }
  // AddRef reaches the levels; each release gives them back.
  GRO_AddRef(&lod->st_Id);
  GRO_AddRef(&lod->st_Id);
  EXPECT_EQ(lod->dpst_Id[0]->l_NbRef, 9);
  GRO_Release(&lod->st_Id);
  EXPECT_EQ(lod->st_Id.l_NbRef, 1);
  EXPECT_EQ(lod->dpst_Id[0]->l_NbRef, 6);
  // The last release frees the level of detail and gives back the references its levels took when it
  // gained them, so both meshes go too (the sanitisers see a leak otherwise).
  GRO_Release(&lod->st_Id);
}

using SubGeometryArchiveTest = ArchiveTest;

TEST_F(SubGeometryArchiveTest, VersionsZeroAndOneAndMissingMain) {
  tools::BigWriter w;
  tools::SubGeometryDesc s;
  s.main = 0x201;
  s.kept = 77;
  tools::SubElementDesc e;
  e.material = 3;
  e.triangles = {{{0, 1, 2}, {0, 0, 0}}};
  s.elements = {e};
  w.AddFile(0x200, tools::SubGeometryRecord(s, tools::DataForm::kScript));
  s.version = 0;
  w.AddFile(0x202, tools::SubGeometryRecord(s, tools::DataForm::kScript));
  s.main = 0xFFFFFFFF;
  w.AddFile(0x203, tools::SubGeometryRecord(s, tools::DataForm::kScript));
  w.AddFile(0x201, tools::GeometryRecord(Triangle(), tools::DataForm::kScript));
  Open(w);
  auto* v1 = reinterpret_cast<GEO_tdst_SubGeometry_*>(LoadKey(0x200));
  auto* v0 = reinterpret_cast<GEO_tdst_SubGeometry_*>(LoadKey(0x202));
  auto* none = reinterpret_cast<GEO_tdst_SubGeometry_*>(LoadKey(0x203));
  ASSERT_NE(v1, nullptr);
  ASSERT_NE(v0, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(v1->ul_Kept, 77u);
  ASSERT_EQ(v1->ul_NbElements, 1u);
  EXPECT_EQ(v1->dst_Element[0].l_MaterialId, 3);
  EXPECT_EQ(v0->dst_Element[0].l_MaterialId, 0);
  EXPECT_EQ(v1->dst_Element[0].dst_Triangle[0].auw_Index[2], 2);
  ASSERT_NE(v1->pst_MainGeo, nullptr);
  EXPECT_EQ(v1->pst_MainGeo, v0->pst_MainGeo);
  EXPECT_EQ(none->pst_MainGeo, nullptr);
  EXPECT_EQ(GRO_p_GetMainGeo(&v1->st_Id), reinterpret_cast<GEO_tdst_Object_*>(v1));
  // The triangles reach the processor as an index buffer over the main geometry's streams.
  GEO_SubGeometry_BuildIndexBuffers(v1);
  EXPECT_EQ(v1->dst_Element[0].st_IndexBuffer.GetNumTriangles(), 1u);
  EXPECT_EQ(v1->dst_Element[0].st_IndexBuffer.GetPositionIndex(1), 1u);
  // An element naming points the main geometry does not have keeps no buffer.
  v0->dst_Element[0].dst_Triangle[0].auw_Index[1] = 3;
  GEO_SubGeometry_BuildIndexBuffers(v0);
  EXPECT_EQ(v0->dst_Element[0].st_IndexBuffer.GetData(), nullptr);
  GEO_tdst_Object_* main = v1->pst_MainGeo;
  for (auto* sub : {v1, v0, none}) GEO_SubGeometry_Free(sub);
  GEO_Free(main);  // a sub-geometry does not release its main geometry
}

TEST(SubGeometryRecordTest, ShortRecordsAreRefused) {
  tools::SubGeometryDesc s;
  tools::SubElementDesc e;
  e.triangles = {{{0, 1, 2}, {0, 0, 0}}, {{2, 1, 0}, {0, 0, 0}}};
  s.elements = {e, e};
  const std::string good = tools::SubGeometryRecord(s, tools::DataForm::kScript);
  for (size_t cut = 8; cut < good.size(); cut += 5) {
    std::string r = good.substr(0, cut);
    char* at = r.data() + 8;
    EXPECT_EQ(GEO_p_SubGeometry_CreateFromBuffer(nullptr, &at, r.data() + r.size(), nullptr, 1), nullptr)
        << cut;
  }
}

}  // namespace

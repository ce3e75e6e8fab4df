#include "engine/shell/OBJload.h"

#include <gtest/gtest.h>

#include "engine/shell/OBJaccess.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/WORload.h"
#include "graphics/display/GRO.h"
#include "world_fixture.h"

namespace {

using tools::DataForm;

constexpr uint32_t kWorld = 0x1000, kList = 0x1001, kObject = 0x2000, kFather = 0x2001;
constexpr uint32_t kRich = OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Hierarchy | OBJ_IdFlag_Extended |
                           OBJ_IdFlag_InitialMatrix | OBJ_IdFlag_ValueRecord | OBJ_IdFlag_OrientedBox;

class ObjectFileTest : public WorldTest {
 protected:
  // A world of the two objects, loaded in the given form; returns the object under kObject.
  OBJ_tdst_GameObject_* Load(const tools::ObjectDesc& o, DataForm form) {
    tools::Level level;
    tools::WorldDesc w;
    w.objectList = kList;
    level.AddWorld(kWorld, w);
    level.AddObjectList(kList, {kObject, kFather});
    level.AddObject(kObject, o);
    tools::ObjectDesc father;
    father.global = tools::Mat::Translation(10, 0, 0);
    level.AddObject(kFather, father);
    Open(level, form);
    manager_->BeginSpeedMode(kWorld);
    world_ = WOR_pst_LoadWorld(kWorld);
    manager_->EndSpeedMode();
    if (world_ == nullptr) return nullptr;
    worlds_.push_back(world_);
    const uintptr_t p = manager_->SearchAddressWithKey(kObject);
    return p == 0xFFFFFFFFu ? nullptr : reinterpret_cast<OBJ_tdst_GameObject_*>(p);
  }
  WOR_tdst_World_* world_ = nullptr;
};

tools::ObjectDesc Rich(uint32_t version) {
  tools::ObjectDesc o;
  o.version = version;
  o.identity = kRich;
  o.control = 0x7FFFFFFF;
  o.misc = 0x3F;
  o.visibility = 0xAC;
  o.loadedB = 255;
  o.test = 9;
  o.process = 0x0C;
  o.global = tools::Mat::Translation(1, 2, 3);
  o.initial = tools::Mat::Translation(4, 5, 6);
  o.bvMin = {-1, -2, -3};
  o.bvMax = {1, 2, 3};
  o.oMin = {-4, -4, -4};
  o.oMax = {4, 4, 4};
  o.visual.flags = 0x0FFFFFFF;
  o.visual.w = 0x0B;
  o.visual.colours = {0x11223344, 0x55667788};
  o.father = kFather;
  o.local = tools::Mat::Translation(1, 0, 0);
  o.flagsA = 0x1234;
  o.priority = 3;
  o.extraFlags = 0xFF;
  o.valueRecord[0] = 0xA;
  o.valueRecord[11 + 9] = 0x99;  // the tenth trailing word
  o.order = 77;
  return o;
}

TEST_F(ObjectFileTest, EveryVersionLoadsFromBothForms) {
  struct Case {
    uint32_t version;
    uint32_t drawMask;
    uint8_t visibility;
    uint32_t control;
    uint16_t extraFlags;
  };
  const Case cases[] = {
      {0, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF4},     {1, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF4},
      {2, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF4},     {4, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF4},
      {5, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF4},     {6, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF6},
      {7, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF6},     {8, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF7},
      {9, 0x07FBF9FF, 0, 0x7BF8FFA0, 0xF7},     {10, 0x07FBFBFF, 0, 0x7BF8FFA0, 0xF7},
      {11, 0x07FBFFFF, 0, 0x7BF8FFA0, 0xF7},    {12, 0x07FBFFFF, 0, 0x7BF8FFA0, 0xF7},
      {13, 0x07FBFFFF, 0, 0x7BF8FFA0, 0xF7},    {14, 0x07FBFFFF, 0, 0x7BF8FFA0, 0xF7},
      {15, 0x07FBFFFF, 0, 0x7BF8FFA0, 0xF7},    {16, 0x07FBFFFF, 0, 0x7BF8FFA0, 0xF7},
      {17, 0x07FBFFFF, 0xAE, 0x7BFBFFA0, 0xF7}, {18, 0x07FBFFFF, 0xAE, 0x7BFBFFA0, 0xF7},
      {19, 0x0FFBFFFF, 0xAE, 0x7BFBFFA0, 0xF7}, {20, 0x0FFFFFFF, 0xAE, 0x7BFBFFA0, 0xF7},
      {21, 0x0FFFFFFF, 0xAC, 0x7BFBFFA0, 0xF7},
  };
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "version " << c.version << (form == DataForm::kBinary ? " binary" : ""));
      OBJ_tdst_GameObject_* o = Load(Rich(c.version), form);
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->ul_StatusAndControlFlags, c.control);
      EXPECT_EQ(o->uc_MiscFlags, 0x30 | OBJ_MiscFlag_Attached);
      EXPECT_EQ(o->uc_Visibility, c.visibility);
      EXPECT_EQ(o->uc_LoadedB, 0);
      EXPECT_EQ(o->uc_TestByte, 9);
      EXPECT_EQ(o->uc_ProcessMarks, 15);
      EXPECT_EQ(OBJ_pst_GetInitialMatrixSlot(o)->T.y, 5.0f);
      EXPECT_EQ(o->pst_BV->st_GMin.z, -3.0f);
      EXPECT_EQ(o->pst_BV->st_GMaxInit.y, 2.0f);
      EXPECT_EQ(o->pst_BV->st_OMax.x, 4.0f);
      auto* v = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
      EXPECT_EQ(v->ul_DrawMask, c.drawMask);
      EXPECT_EQ(v->c_Display, -5);  // 11 is above 10: less 16
      ASSERT_EQ(v->st_VertexColors.ul_Count, 2u);
      EXPECT_EQ(v->st_VertexColors.dul_Colors[1], 0x55667788u);
      EXPECT_EQ(OBJ_pst_GetFather(o),
                reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(kFather)));
      EXPECT_EQ(OBJ_pst_GetFatherInit(o), OBJ_pst_GetFather(o));
      EXPECT_EQ(o->pst_Extended->uw_FlagsA, 0x1234);
      EXPECT_EQ(o->pst_Extended->uc_AiPrio, 3);
      EXPECT_EQ(o->pst_Extended->uw_ExtraFlags, c.extraFlags);
      EXPECT_EQ(o->pst_Extended->pst_ValueRecord->aul_Words[0], 0xAu);
      EXPECT_EQ(o->pst_Extended->pst_ValueRecord->aul_Trailing[8], 0x99u);
      EXPECT_EQ(o->pst_Extended->ul_Order, 77u);
      DestroyWorlds();
      BIG_CloseModule();
      BIG_InitModule();
      manager_->BeforeLoading();
    }
  }
}

TEST_F(ObjectFileTest, OldVisualsSpecialCases) {
  // Version 3: W bit 11 clears bits 0x70000000; bits 8 and 9 clear bring the two old blocks.
  tools::ObjectDesc o = Rich(3);
  o.visual.flags = 0x7FFFFFFF;
  o.visual.w = 0x800;
  o.visual.oldBlockKey = 1;
  o.visual.weightGroups = {std::vector<float>(12, 0.5f), std::vector<float>(6, 1.0f)};
  OBJ_tdst_GameObject_* loaded = Load(o, DataForm::kScript);
  ASSERT_NE(loaded, nullptr);
  auto* v = static_cast<GRO_tdst_Visu_*>(loaded->pst_Base->pst_Visu);
  EXPECT_EQ(v->ul_DrawMask & 0x70000000u, 0u);
  ASSERT_EQ(v->uw_NbBlocks, 2);
  EXPECT_EQ(v->puw_Blocks[0], 2);
  EXPECT_EQ(v->puw_Blocks[1], 1);
  EXPECT_EQ(loaded->pst_Extended->ul_Order, 77u);
}

TEST_F(ObjectFileTest, PersonalitiesBeyondTheThirdAreSkipped) {
  tools::ObjectDesc o;
  o.identity = OBJ_IdFlag_Extended;
  o.systemFlags = 0x1;
  o.personalities = {0x5000, 0x5001, 0x5002, 0x5003, 0x5004};
  o.order = 5;
  o.control = 0x7FF7FFFF;
  OBJ_tdst_GameObject_* loaded = Load(o, DataForm::kScript);
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->pst_Extended->pst_Personalities, nullptr);
  EXPECT_EQ(loaded->pst_Extended->pst_Personalities->ul_Count, 3u);
  EXPECT_EQ(loaded->pst_Extended->pst_Personalities->ul_SharedMask, 0x7u);
  EXPECT_EQ(loaded->pst_Extended->ul_Order, 5u);
  // A control value without bit 0x80000 leaves the object without it.
  EXPECT_EQ(loaded->ul_StatusAndControlFlags & 0x80000u, 0u);
}

TEST_F(ObjectFileTest, ADamagedFileIsRefusedWholeAndRecordsNothing) {
  const std::string whole = tools::ObjectFile(Rich(21), DataForm::kScript);
  tools::BigWriter w;
  for (uint32_t n = 0; n < whole.size(); ++n) w.AddFile(0x3000 + n, whole.substr(0, n));
  w.AddFile(0x2FFF, whole);
  Open(w.Build());
  const uint32_t pending = LOA_ul_GetPendingCount();
  for (uint32_t n = 0; n < whole.size(); ++n) {
    EXPECT_EQ(OBJ_ul_GameObjectCallback(0x3000 + n), 0u) << n;
    EXPECT_EQ(LOA_ul_GetPendingCount(), pending) << n;
  }
  const uintptr_t o = OBJ_ul_GameObjectCallback(0x2FFF);
  ASSERT_NE(o, 0u);
  EXPECT_EQ(LOA_ul_GetPendingCount(), pending + 2);  // the two fathers
  LOA_ResetRing();
  OBJ_GameObject_Delete(reinterpret_cast<OBJ_tdst_GameObject_*>(o), 0);
}

TEST_F(ObjectFileTest, ALoopOfFathersIsCutAndTheRestLoads) {
  tools::Level level;
  tools::WorldDesc w;
  w.objectList = kList;
  level.AddWorld(kWorld, w);
  level.AddObjectList(kList, {0x2100, 0x2101, 0x2102});
  auto child = [](uint32_t father) {
    tools::ObjectDesc o;
    o.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy;
    o.father = father;
    return o;
  };
  level.AddObject(0x2100, child(0x2101));
  level.AddObject(0x2101, child(0x2100));
  level.AddObject(0x2102, child(0x2100));
  Open(level, DataForm::kScript);
  WOR_tdst_World_* world = WOR_pst_LoadWorld(kWorld);
  ASSERT_NE(world, nullptr);
  worlds_.push_back(world);
  auto get = [&](uint32_t k) {
    return reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(k));
  };
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&world->st_AllObjects), 3u);
  EXPECT_TRUE(OBJ_pst_GetFather(get(0x2100)) == nullptr || OBJ_pst_GetFather(get(0x2101)) == nullptr);
  EXPECT_EQ(OBJ_pst_GetFather(get(0x2102)), get(0x2100));
}

}  // namespace

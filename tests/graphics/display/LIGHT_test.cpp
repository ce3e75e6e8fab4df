#include "graphics/display/LIGHT.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/base/LOAHandle.h"
#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "LightFixture.h"
#include "platform/os/os_report_testing.h"

namespace {

using display_test::Object;

// A light record: the graphic-object header, then the words of the version.
std::vector<char> Record(uint32_t version, std::initializer_list<uint32_t> words) {
  std::vector<char> r(8 + 4 * words.size());
  const uint32_t head[2] = {GRO_Light, version};
  std::memcpy(r.data(), head, 8);
  size_t at = 8;
  for (uint32_t w : words) {
    std::memcpy(r.data() + at, &w, 4);
    at += 4;
  }
  return r;
}
uint32_t F(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

class LightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    LIGHT_Init();
    LOA_ClearReadError();
    LIGHT_List_Init(&list_, 8);
  }
  void TearDown() override {
    LIGHT_List_Close(&list_);
    LIGHT_gb_DontUseDirectionals = 0;
    LOA_ClearReadError();
    LOA_g_HandleManager.Reset();
  }
  LIGHT_tdst_Light_* Load(const std::vector<char>& r, size_t cut = 0) {
    char* cursor = const_cast<char*>(r.data());
    return static_cast<LIGHT_tdst_Light_*>(GRO_p_CreateFromBuffer(&cursor, r.data() + r.size() - cut, nullptr));
  }
  LIGHT_tdst_List_ list_{};
};

TEST_F(LightTest, RecordVersionsLoadAsTheyWereWritten) {
  struct Case {
    uint32_t version, flags, colour;
    float nearD, farD;
    uint32_t wantFlags, wantColour;
    float wantNear, wantOcclusion;
  };
  // Version 1 takes no text-form fields in between; version 11 adds the second colour and the factor.
  const Case cases[] = {
      {1, 0x8, 0x00FEFEFE, 2.0f, 5.0f, 0x200100, 0x007F7F7F, 2.0f, 1.0f},
      {4, 0x200000, 0x00FEFEFE, 4.0f, 4.5f, 0x200000, 0x00FEFEFE, 3.375f, 1.0f},
      {11, 0x200001, 0x00102030, 4.0f, 4.5f, 0x200001, 0x00102030, 4.0f, 0.25f},
  };
  for (const Case& c : cases) {
    std::vector<char> r;
    if (c.version == 1) r = Record(1, {c.flags, c.colour, F(c.nearD), F(c.farD), F(0.1f), F(0.2f), F(1.0f), 0});
    else if (c.version == 4) r = Record(4, {c.flags, c.colour, F(c.nearD), F(c.farD), F(0.1f), F(0.2f), F(1.0f), 0});
    else r = Record(11, {c.flags, c.colour, 0, 0x00FFFFFF, F(c.nearD), F(c.farD), F(0.1f), F(0.2f), F(1.0f), F(0.25f)});
    LIGHT_tdst_Light_* l = Load(r);
    ASSERT_NE(l, nullptr) << c.version;
    EXPECT_EQ(LIGHT_ul_Flags(l), c.wantFlags) << c.version;
    EXPECT_EQ(l->ul_Color, c.wantColour) << c.version;
    EXPECT_FLOAT_EQ(l->f_Near, c.wantNear) << c.version;
    EXPECT_FLOAT_EQ(l->f_OcclusionFactor, c.wantOcclusion) << c.version;
    EXPECT_EQ(l->st_Id.f_Range, l->f_Far);
    GRO_Release(&l->st_Id);
  }
}

TEST_F(LightTest, FogBlocksKeepEightEntriesAndCutRecordsAreRefused) {
  // Version 9, kind 3: ten doors and one zone; the text-form fields are present outside load streams.
  std::vector<uint32_t> w = {0x200003, 0x00FFFFFF, 0, F(1), F(9), F(0.5f), F(0.2f), F(1)};
  w.push_back(10);
  for (uint32_t i = 0; i < 10; ++i) {
    w.push_back(0x100 + i);
    for (float f : {float(i), 0.0f, 0.0f}) w.push_back(F(f));
    w.push_back(F(0.5f));
  }
  w.push_back(1);
  for (int i = 0; i < 6; ++i) w.push_back(F(static_cast<float>(i)));
  for (int i = 0; i < 17; ++i) w.push_back(F(i % 5 == 0 ? 1.0f : 0.0f));
  std::vector<char> r(8 + 4 * w.size());
  const uint32_t head[2] = {GRO_Light, 9};
  std::memcpy(r.data(), head, 8);
  std::memcpy(r.data() + 8, w.data(), 4 * w.size());
  OSHostBeginReportCapture();
  LIGHT_tdst_Light_* l = Load(r);
  EXPECT_EQ(OSHostEndReportCapture(), "LIGHT: a fog light names 10 doors; the first 8 are kept\n");
  ASSERT_NE(l, nullptr);
  ASSERT_NE(l->pst_Handles, nullptr);
  EXPECT_EQ(l->pst_Handles->ul_Count, 8u);
  EXPECT_EQ(l->pst_Handles->ast_Points[7].x, 7.0f);
  EXPECT_EQ(LOA_g_HandleManager.GetKeyFromHandle(l->pst_Handles->ah_Objects[3]), 0x103u);
  ASSERT_NE(l->pst_Matrices, nullptr);
  EXPECT_EQ(l->pst_Matrices->ul_Count, 1u);
  EXPECT_EQ(l->pst_Matrices->ast_Max[0].z, 5.0f);
  // A copy has blocks of its own.
  LIGHT_tdst_Light_* copy = LIGHT_pst_Copy(l);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->pst_Handles, l->pst_Handles);
  GRO_Release(&copy->st_Id);
  GRO_Release(&l->st_Id);
  EXPECT_EQ(LOA_g_HandleManager.GetHandleCount(), 0);
  // Cut anywhere inside, the record is refused and leaves no handle behind.
  OSHostBeginReportCapture();
  for (size_t cut : {size_t{4}, size_t{80}, r.size() - 16}) {
    EXPECT_EQ(Load(r, cut), nullptr) << cut;
    LOA_ClearReadError();
  }
  OSHostEndReportCapture();
  EXPECT_EQ(LOA_g_HandleManager.GetHandleCount(), 0);
  // A count far beyond the record stops at its end.
  std::vector<char> big = Record(8, {0x200003, 0, 0, 0, F(1), F(9), F(1), F(1), F(1), 0xFFFFFFFFu, 1, 2});
  OSHostBeginReportCapture();
  EXPECT_EQ(Load(big), nullptr);
  OSHostEndReportCapture();
}

TEST_F(LightTest, ColourHelpers) {
  EXPECT_EQ(LIGHT_ul_Interpol2Colors(0x11223344, 0xAABBCCDD, 0.99f), 0xAABBCCDDu);
  EXPECT_EQ(LIGHT_ul_Interpol2Colors(0x11223344, 0xAABBCCDD, 0.01f), 0x11223344u);
  EXPECT_EQ(LIGHT_ul_Interpol2Colors(0x00000000, 0xFEFEFEFE, 0.5f), 0x7F7F7F7Fu);
  uint32_t c = 0x80808080;
  LIGHT_AddColor(&c, 0x80808080);
  EXPECT_EQ(c, 0xFFFFFFFFu);
  c = 0x00100020;
  LIGHT_AddColor(&c, 0x00100020);
  EXPECT_EQ(c, 0x00200040u);
  // The exponent table darkens the middle factors.
  LIGHT_gpul_CurrentTable = LIGHT_gaul_ExponantTable;
  EXPECT_LT(LIGHT_ul_MulColor(0xFFFFFFFF, 0.5f), 0x10101010u);
  LIGHT_gpul_CurrentTable = LIGHT_gaul_LinearTable;
  EXPECT_EQ(LIGHT_ul_MulColor(0xFFFFFFFF, 0.5f), 0x7F7F7F7Fu);
  const uint32_t colours[2] = {0xFFFFFFFF, 0x80808080};
  const uint32_t sources[2] = {0x80402010, 0xFFFFFFFF};
  uint32_t out[2];
  LIGHT_MulColorByColor(colours, reinterpret_cast<const uint8_t*>(sources), 4, 2, out);
  EXPECT_EQ(out[0], 0x7F3F1F0Fu);
  EXPECT_EQ(out[1], 0x7F7F7F7Fu);
}

TEST_F(LightTest, SelectionByInfluenceWithTiesToTheEarlierLight) {
  Object target({0, 0, 0});
  target.Sphere(1.0f).Visual();
  // Two equal point lights, a stronger far one out of reach, a directional, an ambient (never chosen).
  Object a({3, 0, 0}), b({-3, 0, 0}), far({100, 0, 0}), sun({0, 0, 50}), amb({0, 1, 0});
  a.Light(0x200000, 0x00404040, 1.0f, 10.0f);
  b.Light(0x200000, 0x00404040, 1.0f, 10.0f);
  far.Light(0x200000, 0x00FFFFFF, 1.0f, 10.0f);
  sun.Light(0x200001, 0x00101010);
  amb.Light(0x200005, 0x00FFFFFF);
  for (OBJ_tdst_GameObject_* o : {&a.o, &b.o, &far.o, &sun.o, &amb.o}) LIGHT_List_AddLight(&list_, o);
  OBJ_tdst_GameObject_* lights[32];
  float influence[32];
  const uint32_t n = LIGHT_SelectPotentialLights(&list_, &target.o, lights, influence, 0, nullptr, 1.0f);
  ASSERT_EQ(n, 4u);  // the far point light is out of reach
  EXPECT_EQ(lights[0], &a.o);
  // d = 3 - 1 = 2 within [1, 10]: (10 - 2) / 9 of the colour's weight.
  EXPECT_FLOAT_EQ(influence[0], 8.0f / 9.0f * 3 * 0x40);
  OBJ_tdst_GameObject_* chosen[3];
  const uint32_t c = LIGHT_SelectMostInfluencialLights(lights, influence, n, chosen, nullptr);
  ASSERT_EQ(c, 3u);
  EXPECT_EQ(chosen[0], &a.o);
  EXPECT_EQ(chosen[1], &b.o);
  EXPECT_EQ(chosen[2], &sun.o);
  // A light at -1 or below is never chosen; an ambient light never.
  OBJ_tdst_GameObject_* two[2] = {&a.o, &amb.o};
  float inf[2] = {-1.0f, 500.0f};
  EXPECT_EQ(LIGHT_SelectMostInfluencialLights(two, inf, 2, chosen, nullptr), 0u);
  // Directionals are skipped while switched off, unless kept.
  LIGHT_gb_DontUseDirectionals = 1;
  EXPECT_EQ(LIGHT_SelectPotentialLights(&list_, &target.o, lights, influence, 0, nullptr, 1.0f), 3u);
  // The channel mask: lights of channel 0 do not light a visual with bit 0.
  LIGHT_gb_DontUseDirectionals = 0;
  EXPECT_EQ(LIGHT_SelectPotentialLights(&list_, &target.o, lights, influence, 0x1, nullptr, 1.0f), 0u);
}

TEST_F(LightTest, AFullListIgnoresFurtherLights) {
  LIGHT_tdst_List_ small{};
  LIGHT_List_Init(&small, 2);
  Object a({0, 0, 0});
  for (int i = 0; i < 3; ++i) LIGHT_List_AddLight(&small, &a.o);
  EXPECT_EQ(small.ul_Current, 2u);
  LIGHT_List_Reset(&small);
  EXPECT_EQ(small.ul_Current, 0u);
  LIGHT_List_Close(&small);
}

TEST_F(LightTest, LightMixesFadeLightsInAndOut) {
  Object actor({0, 0, 0});
  actor.Sphere(0.5f).Visual();
  Object a({2, 0, 0}), b({0, 2, 0}), c({0, 12, 0});
  a.Light(0x200000, 0x00808080, 1.0f, 20.0f);
  b.Light(0x200000, 0x00404040, 1.0f, 20.0f);
  c.Light(0x200000, 0x00202020, 1.0f, 20.0f);
  LIGHT_List_AddLight(&list_, &a.o);
  // First call: a static set where the actor stands, at full strength.
  LIGHT_SelectLightsForAnimObject(&list_, &actor.o, &actor.visu);
  LIGHT_tdst_LightMixInfo_* mix = actor.visu.pst_LightMix;
  ASSERT_NE(mix, nullptr);
  EXPECT_NE(mix->uw_Flags & LIGHT_Cuw_MixStatic, 0);
  ASSERT_EQ(mix->uw_Count, 1);
  EXPECT_EQ(mix->apst_Lights[0], &a.o);
  // Moving 10 units keeps the static set; more makes the mix dynamic. Its first mix takes new lights at
  // full strength.
  actor.m.T.x = 10.0f;
  LIGHT_SelectLightsForAnimObject(&list_, &actor.o, &actor.visu);
  EXPECT_NE(mix->uw_Flags & LIGHT_Cuw_MixStatic, 0);
  actor.m.T = {0.0f, 10.5f, 0.0f};
  LIGHT_List_AddLight(&list_, &b.o);
  LIGHT_SelectLightsForAnimObject(&list_, &actor.o, &actor.visu);
  EXPECT_NE(mix->uw_Flags & LIGHT_Cuw_MixDynamic, 0);
  EXPECT_NE(actor.visu.uc_LightMixFlags & 0x40, 0);
  ASSERT_EQ(mix->uw_Count, 2);
  EXPECT_EQ(mix->apst_Lights[1], &b.o);
  EXPECT_EQ(mix->auc_States[1], LIGHT_Cuc_Full);
  // Later lights fade in by 0.05 a call.
  LIGHT_List_AddLight(&list_, &c.o);
  LIGHT_SelectLightsForAnimObject(&list_, &actor.o, &actor.visu);
  ASSERT_EQ(mix->uw_Count, 3);
  EXPECT_EQ(mix->auc_States[2], LIGHT_Cuc_FadeIn);
  EXPECT_EQ(mix->af_Multipliers[2], 0.0f);
  LIGHT_SelectLightsForAnimObject(&list_, &actor.o, &actor.visu);
  EXPECT_FLOAT_EQ(mix->af_Multipliers[2], 0.05f);
  // Out of reach of a and c: they fade out and their slots go once they reach 0.
  actor.m.T = {-60.0f, 2.0f, 0.0f};
  b.m.T = {-60.0f, 4.0f, 0.0f};
  int calls = 0;
  while (mix->uw_Count > 1 && calls < 40) {
    LIGHT_SelectLightsForAnimObject(&list_, &actor.o, &actor.visu);
    ++calls;
  }
  EXPECT_GE(calls, 20);
  EXPECT_LE(calls, 21);
  ASSERT_EQ(mix->uw_Count, 1);
  EXPECT_EQ(mix->apst_Lights[0], &b.o);
  LIGHT_FreeLightMix(&actor.visu);
  EXPECT_EQ(LOA_g_HandleManager.GetHandleCount(), 0);
}

}  // namespace

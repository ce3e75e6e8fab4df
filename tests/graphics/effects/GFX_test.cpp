// The effect lists and the shared scratch geometry: ids and order of the three lists, the types the add
// operations take, killing and freeing (mode 20), the render pass's life countdown, death and draw flags,
// the numbered parameters, and the growth and release of the scratch pair.
#include "graphics/effects/GFX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/effects/GFXfade.h"
#include "graphics/kit/GEOobject.h"
#include "tests/graphics/effects/shell_object.h"

namespace {

// A device that records the rectangles drawn, with the per-object draw flags in force, and the view
// matrices loaded.
class Device : public GDInterface {
 public:
  struct Rect {
    uint32_t colour;
    uint32_t mode;
    uint32_t drawFlags;
  };
  std::vector<Rect> rects;
  int viewLoads = 0;
  void DrawRectangle(float, float, float, float, uint32_t colour, uint32_t mode) override {
    rects.push_back({colour, mode, ul_ObjectDrawFlags});
  }
  void SetViewMatrix(MATH_tdst_Matrix_*) override { ++viewLoads; }
};

const GFX_tdst_ShellHooks_ kShell = {&fx_test::MakeShellObject<false>,
                                     &fx_test::RemoveShellObject,
                                     [] { return static_cast<OBJ_tdst_GameObject_*>(nullptr); },
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

class EffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    GRO_Struct_InitInterfaces();
    GEO_Init();
    GFX_SetShellHooks(&kShell);
    SOFT_l_MatrixStack_Init(&device_.st_MatrixStack);
    GDInterface::SetCurrent(&device_);
    CTimeManager::sm_pInstance = &time_;
    time_.m_DT = time_.m_RealDT = 0.25f;
  }
  void TearDown() override {
    GFX_Free(&list_, 0);
    GFX_End();
    CTimeManager::sm_pInstance = nullptr;
    GDInterface::SetCurrent(nullptr);
  }
  std::vector<uint16_t> Ids() const {
    std::vector<uint16_t> ids;
    for (GFX_tdst_List_* n = list_; n != nullptr; n = n->next) ids.push_back(n->id);
    return ids;
  }
  // A sorted transition fade of the durations and colour.
  GFX_tdst_List_* Fade(uint16_t id, float in, float hold, float out, uint32_t colour = 0x00112233) {
    EXPECT_EQ(GFX_i_AddSorted(&list_, GFX_TransitionFade, id, nullptr), id);
    GFX_Setf(list_, id, 25000, in);
    GFX_Setf(list_, id, 25001, hold);
    GFX_Setf(list_, id, 25002, out);
    GFX_Seti(list_, id, 25100, static_cast<int32_t>(colour));
    return GFX_pst_FindById(&list_, id);
  }
  Device device_;
  CTimeManager time_;
  GFX_tdst_List_* list_ = nullptr;
};

// ---- Lists ----

TEST_F(EffectTest, SortedIdsKeepDecreasingOrderAndRefuseRepeatsAndAutomaticRange) {
  for (uint16_t id : {5, 9, 7}) EXPECT_EQ(GFX_i_AddSorted(&list_, GFX_TransitionFade, id, nullptr), id);
  EXPECT_EQ(Ids(), (std::vector<uint16_t>{9, 7, 5}));
  EXPECT_EQ(GFX_i_AddSorted(&list_, GFX_TransitionFade, 7, nullptr), -1);
  EXPECT_EQ(GFX_i_AddSorted(&list_, GFX_TransitionFade, 1024, nullptr), -1);
  EXPECT_EQ(GFX_i_AddSorted(&list_, GFX_TransitionFade, 0, nullptr), 0);
  EXPECT_EQ(Ids(), (std::vector<uint16_t>{9, 7, 5, 0}));
  EXPECT_EQ(GFX_gpst_Current, GFX_pst_FindById(&list_, 0));
}

TEST_F(EffectTest, AutomaticIdsCountUpAtTheHeadAndWrapBackToTheirFloor) {
  GFX_sguw_Id = 0xFFFF;
  EXPECT_EQ(GFX_i_Add(&list_, GFX_TransitionFade, nullptr), 0xFFFF);
  EXPECT_EQ(GFX_i_Add(&list_, GFX_TransitionFade, nullptr), 1024);  // wrapped to 0, raised to the floor
  EXPECT_EQ(GFX_i_Add(&list_, GFX_TransitionFade, nullptr), 1025);
  EXPECT_EQ(Ids(), (std::vector<uint16_t>{1025, 1024, 0xFFFF}));
  GFX_tdst_List_* transparent = nullptr;
  GFX_sguw_IdTrans = 0;
  EXPECT_EQ(GFX_i_AddTransparent(&transparent, GFX_TransitionFade, nullptr), 2048);
  EXPECT_EQ(GFX_i_AddTransparent(&transparent, GFX_TransitionFade, nullptr), 2049);
  GFX_Free(&transparent, 0);
  EXPECT_EQ(transparent, nullptr);
}

TEST_F(EffectTest, EachAddTakesOnlyItsTypes) {
  struct Case {
    int8_t type;
    int add;  // 0 automatic, 1 transparent, 2 sorted
  } const refused[] = {
      {GFX_Bar, 0},
      {GFX_Interface, 0},
      {GFX_Bar, 1},
      {GFX_Interface, 1},
      {GFX_Pillar, 1},
      {GFX_Pillar, 2},
      {GFX_Desintegrate, 0},
      {GFX_Desintegrate, 2},
      {0, 0},
      {0, 2},
      {28, 0},
      {28, 2},
      {-1, 0},
  };
  for (const Case& c : refused) {
    const int32_t id = c.add == 0   ? GFX_i_Add(&list_, c.type, nullptr)
                       : c.add == 1 ? GFX_i_AddTransparent(&list_, c.type, nullptr)
                                    : GFX_i_AddSorted(&list_, c.type, 3, nullptr);
    EXPECT_EQ(id, -1) << "type " << int{c.type} << " add " << c.add;
  }
  EXPECT_EQ(list_, nullptr);
  // Every add creates the scratch pair first, even when it then refuses.
  EXPECT_NE(GFX_gpst_GO, nullptr);
}

TEST_F(EffectTest, ANewEffectTakesItsTypesFlagsAndTheLongLife) {
  GFX_tdst_List_* n = Fade(4, 1, 1, 1);
  EXPECT_EQ(n->flags, 0x9);
  EXPECT_EQ(n->type, GFX_TransitionFade);
  EXPECT_EQ(n->material, nullptr);
  EXPECT_FLOAT_EQ(n->life, 3.4028220e+38f);
  const GFX_tdst_Type_* t = GFX_pst_Type(GFX_Gao);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->uw_Flags, 0x1);
  EXPECT_EQ(GFX_pst_Type(0), nullptr);
  EXPECT_EQ(GFX_pst_Type(28), nullptr);
}

TEST_F(EffectTest, KillingUnlinksTheEffectAndClearsTheCurrentOne) {
  for (uint16_t id : {3, 2, 1}) Fade(id, 1, 1, 1);
  EXPECT_EQ(GFX_i_SetDeath(&list_, GFX_pst_FindById(&list_, 2)), 0);
  EXPECT_EQ(Ids(), (std::vector<uint16_t>{3, 1}));
  EXPECT_EQ(GFX_gpst_Current, nullptr);
  EXPECT_EQ(GFX_i_SetDeath(&list_, nullptr), 0);
  GFX_Del(&list_, 3);
  GFX_Del(&list_, 77);
  EXPECT_EQ(Ids(), (std::vector<uint16_t>{1}));
}

TEST_F(EffectTest, FreeModeTwentyKeepsOnlyEffectsOfLivingOwners) {
  OBJ_tdst_GameObject_ alive{}, killed{};
  killed.ul_StatusAndControlFlags = GFX_Cul_OwnerKilled;
  ASSERT_EQ(GFX_i_AddSorted(&list_, GFX_TransitionFade, 4, &alive), 4);
  ASSERT_EQ(GFX_i_AddSorted(&list_, GFX_TransitionFade, 3, &killed), 3);
  ASSERT_EQ(GFX_i_AddSorted(&list_, GFX_TransitionFade, 2, nullptr), 2);
  ASSERT_EQ(GFX_i_AddSorted(&list_, GFX_TransitionFade, 1, &alive), 1);
  GFX_Free(&list_, GFX_Cl_FreeKeepLiving);
  EXPECT_EQ(Ids(), (std::vector<uint16_t>{4, 1}));
  GFX_Free(&list_, 0);
  EXPECT_EQ(list_, nullptr);
  EXPECT_EQ(GFX_gpst_Current, nullptr);
}

// ---- Parameters and flags ----

TEST_F(EffectTest, ParametersOutsideTheTypesRangesAreIgnoredAndCounted) {
  GFX_tdst_List_* n = Fade(8, 0.5f, 1.0f, 2.0f, 0x11223344);
  const auto* f = static_cast<const GFX_tdst_TransitionFade_*>(n->data);
  EXPECT_EQ(f->f_FadeIn, 0.5f);
  EXPECT_EQ(f->f_Hold, 1.0f);
  EXPECT_EQ(f->f_FadeOut, 2.0f);
  EXPECT_EQ(f->ul_Color, 0x11223344u);
  const GFX_tdst_TransitionFade_ before = *f;
  const uint32_t reports = GFX_gul_RefusedParameters;
  GFX_Setf(list_, 8, 25003, 9.0f);  // one past the floats
  GFX_Setf(list_, 8, 24999, 9.0f);
  GFX_Setf(list_, 8, 25100, 9.0f);  // an integer number given as a float
  GFX_Seti(list_, 8, 25101, 9);     // one past the integers
  GFX_Seti(list_, 8, 25000, 9);     // a float number given as an integer
  EXPECT_EQ(GFX_gul_RefusedParameters, reports + 5);
  GFX_Seti(list_, 9, 25100, 9);  // no such effect: nothing to refuse
  EXPECT_EQ(GFX_gul_RefusedParameters, reports + 5);
  EXPECT_EQ(std::memcmp(&before, f, sizeof before), 0);
}

TEST_F(EffectTest, FlagSetChangesOneBitBelowSixteen) {
  GFX_tdst_List_* n = Fade(6, 1, 1, 1);
  GFX_FlagSet(list_, 6, 0, 0);
  EXPECT_EQ(n->flags, 0x8);
  GFX_FlagSet(list_, 6, 15, 1);
  EXPECT_EQ(n->flags, 0x8008);
  GFX_FlagSet(list_, 6, 16, 1);
  GFX_FlagSet(list_, 6, 31, 0);
  GFX_FlagSet(list_, 6, -1, 1);
  EXPECT_EQ(n->flags, 0x8008);
}

TEST_F(EffectTest, TheSettersFindByIdThroughTheCurrentEffect) {
  Fade(2, 1, 1, 1);
  Fade(1, 1, 1, 1);
  GFX_Seti(list_, 2, 25100, 5);
  EXPECT_EQ(GFX_gpst_Current, GFX_pst_FindById(&list_, 2));
  GFX_Seti(list_, 7, 25100, 5);
  EXPECT_EQ(GFX_gpst_Current, nullptr);
}

// ---- The render pass ----

TEST_F(EffectTest, RenderingAnEmptyListTouchesNothing) {
  device_.ul_DrawMask = 0x1234;
  device_.ul_ObjectDrawFlags = 0x55;
  SOFT_l_MatrixStack_Push(&device_.st_MatrixStack, &device_.st_MatrixStack.dst_Matrix[0]);
  MATH_tdst_Matrix_* top = device_.st_MatrixStack.pst_CurrentMatrix;
  GFX_Render(&list_, 0);
  EXPECT_EQ(device_.ul_DrawMask, 0x1234u);
  EXPECT_EQ(device_.ul_ObjectDrawFlags, 0x55u);
  EXPECT_EQ(device_.st_MatrixStack.pst_CurrentMatrix, top);
  EXPECT_EQ(device_.st_MatrixStack.uw_Depth, 1);
  EXPECT_EQ(device_.viewLoads, 0);
}

TEST_F(EffectTest, AFalseRenderKillsAndTheNextPassFreesWhenAsked) {
  // A transition fade with no fade-out draws its last frame opaque and then answers false.
  GFX_tdst_List_* n = Fade(1, 0, 0, 0, 0x00ABCDEF);
  GFX_Render(&list_, 1);  // t = 0: held
  EXPECT_EQ(n->flags & GFX_Cuw_Flag_Dead, 0);
  GFX_Render(&list_, 1);  // t = 0.25: over
  ASSERT_EQ(device_.rects.size(), 2u);
  EXPECT_EQ(device_.rects[1].colour, 0xFFABCDEFu);
  EXPECT_EQ(device_.rects[1].mode, 1u);
  EXPECT_NE(n->flags & GFX_Cuw_Flag_Dead, 0);
  // Without the free-when-dead bit the dead effect stays, undrawn.
  n->flags &= static_cast<uint16_t>(~GFX_Cuw_Flag_FreeWhenDead);
  GFX_Render(&list_, 1);
  EXPECT_EQ(device_.rects.size(), 2u);
  EXPECT_EQ(Ids(), (std::vector<uint16_t>{1}));
  n->flags |= GFX_Cuw_Flag_FreeWhenDead;
  GFX_Render(&list_, 1);
  EXPECT_EQ(list_, nullptr);
}

TEST_F(EffectTest, ATransitionFadesInHoldsAndFadesOut) {
  Fade(1, 0.5f, 1.0f, 0.5f, 0x00FFFFFF);
  std::vector<uint32_t> alphas;
  for (int frame = 0; frame < 10 && list_ != nullptr; ++frame) {
    device_.rects.clear();
    GFX_Render(&list_, 1);
    if (!device_.rects.empty()) alphas.push_back(device_.rects[0].colour >> 24);
  }
  // 0.25 s frames: t = 0, 0.25 rising; 0.5 to 1.5 held; 1.75 falling; 2.0 over, without drawing.
  EXPECT_EQ(alphas, (std::vector<uint32_t>{0, 127, 255, 255, 255, 255, 255, 127}));
  EXPECT_EQ(list_, nullptr);
}

TEST_F(EffectTest, AnEffectWhoseLifeRunsOutIsFreedWithoutDrawing) {
  GFX_tdst_List_* n = Fade(1, 1, 1, 1);
  n->life = 0.25f;  // the frame step takes it to zero
  GFX_Render(&list_, 1);
  EXPECT_TRUE(device_.rects.empty());
  EXPECT_EQ(list_, nullptr);
  EXPECT_EQ(GFX_gpst_Current, nullptr);
}

TEST_F(EffectTest, EachKindDrawsWithItsPerObjectFlags) {
  struct Case {
    int32_t kind;
    uint16_t flags;  // effect flags besides drawn
    uint32_t expected;
  } const cases[] = {
      {1, 0x0, 0x301 | 0x4},
      {2, 0x6, 0x301 | 0x4},
      {0, 0x0, (0x301 | 0x8) & ~0x200u},
      {0, 0x2, (0x301 | 0x8) & ~0x200u},
      {0, 0x6, 0x301 | 0x8 | 0x4},
      {0, 0x4, 0x301 | 0x8 | 0x200},
  };
  for (const Case& c : cases) {
    GFX_tdst_List_* n = Fade(1, 1, 1, 1);
    n->flags = static_cast<uint16_t>(GFX_Cuw_Flag_Drawn | c.flags);
    device_.rects.clear();
    device_.ul_ObjectDrawFlags = 0x301;
    device_.ul_DefaultDrawMask = 0x10011;
    device_.ul_DrawMask = 0x77;
    GFX_Render(&list_, c.kind);
    ASSERT_EQ(device_.rects.size(), 1u);
    EXPECT_EQ(device_.rects[0].drawFlags, c.expected) << "kind " << c.kind << " flags " << c.flags;
    EXPECT_EQ(device_.ul_ObjectDrawFlags, 0x301u);
    EXPECT_EQ(device_.ul_DrawMask, 0x77u);
    EXPECT_EQ(device_.pst_CurrentObject, GFX_gpst_GO);
    GFX_Free(&list_, 0);
  }
}

TEST_F(EffectTest, AnUndrawnEffectStillAgesButDrawsNothing) {
  GFX_tdst_List_* n = Fade(1, 1, 1, 1);
  GFX_FlagSet(list_, 1, 0, 0);
  n->life = 10.0f;
  GFX_Render(&list_, 0);
  EXPECT_TRUE(device_.rects.empty());
  EXPECT_EQ(n->life, 9.75f);
}

// ---- The scratch geometry ----

TEST_F(EffectTest, NoPointsChangesNothing) {
  GFX_NeedGeomEx(0, 8, 3, 9, 1);
  EXPECT_EQ(GFX_gpst_GO, nullptr);
  GFX_NeedGeom(4, 4, 2, 0);
  GFX_NeedGeomEx(0, 8, 3, 9, 1);
  EXPECT_EQ(GFX_gpst_Geo->l_NbPoints, 4);
  EXPECT_EQ(GFX_gpst_Geo->l_NbUVs, 4);
  EXPECT_EQ(GFX_gpst_Geo->l_NbElements, 1);
  EXPECT_EQ(GFX_gpst_Geo->dst_Element[0].l_NbTriangles, 2);
  EXPECT_EQ(GFX_gpst_Geo->dul_PointColors, nullptr);
  EXPECT_EQ(GFX_pul_RLI, nullptr);
}

TEST_F(EffectTest, TheFirstRequestMakesThePairAtItsCounts) {
  GFX_NeedGeomEx(6, 5, 2, 3, 1);
  ASSERT_NE(GFX_gpst_GO, nullptr);
  EXPECT_EQ(GFX_gpst_GO->ul_IdentityFlags & 0x5000u, 0x5000u);
  const auto* visual = static_cast<GRO_tdst_Visu_*>(GFX_gpst_GO->pst_Base->pst_Visu);
  EXPECT_EQ(visual->pst_Object, &GFX_gpst_Geo->st_Id);
  EXPECT_EQ(device_.pst_CurrentObject, GFX_gpst_GO);
  EXPECT_EQ(GFX_ul_MaxPoints, 6u);
  EXPECT_EQ(GFX_ul_MaxUVs, 5u);
  EXPECT_EQ(GFX_ul_MaxElements, 2u);
  EXPECT_EQ(GFX_aul_MaxTriangles[0], 3u);
  EXPECT_EQ(GFX_aul_MaxTriangles[1], 0u);
  ASSERT_NE(GFX_pul_RLI, nullptr);
  EXPECT_EQ(GFX_pul_RLI[0], 6u);
  EXPECT_EQ(GFX_gpst_Geo->dul_PointColors, GFX_pul_RLI);
}

TEST_F(EffectTest, SmallerRequestsKeepTheArraysAndLargerOnesReplaceThem) {
  GFX_NeedGeom(8, 8, 4, 1);
  MATH_tdst_Vector_* points = GFX_gpst_Geo->dst_Point;
  GEO_tdst_IndexedTriangle_* triangles = GFX_gpst_Geo->dst_Element[0].dst_Triangle;
  GFX_NeedGeom(3, 2, 1, 0);
  EXPECT_EQ(GFX_gpst_Geo->dst_Point, points);
  EXPECT_EQ(GFX_gpst_Geo->dst_Element[0].dst_Triangle, triangles);
  EXPECT_EQ(GFX_gpst_Geo->l_NbPoints, 3);
  EXPECT_EQ(GFX_gpst_Geo->l_NbUVs, 2);
  EXPECT_EQ(GFX_gpst_Geo->dst_Element[0].l_NbTriangles, 1);
  EXPECT_EQ(GFX_gpst_Geo->dul_PointColors, nullptr);  // colours detached, the array kept
  EXPECT_EQ(GFX_ul_MaxRLI, 8u);
  EXPECT_EQ(GFX_ul_MaxPoints, 8u);
  GFX_NeedGeom(100, 50, 40, 1);
  EXPECT_EQ(GFX_ul_MaxPoints, 100u);
  EXPECT_EQ(GFX_ul_MaxUVs, 50u);
  EXPECT_EQ(GFX_aul_MaxTriangles[0], 40u);
  EXPECT_EQ(GFX_ul_MaxRLI, 100u);
  EXPECT_EQ(GFX_pul_RLI[0], 100u);
  // The new arrays take every entry asked for.
  for (int i = 0; i < 100; ++i) GFX_gpst_Geo->dst_Point[i] = {1, 2, 3}, GFX_gpst_Geo->dst_PointNormal[i] = {};
  for (int i = 0; i < 50; ++i) GFX_gpst_Geo->dst_UV[i] = {1, 1};
  for (int i = 0; i < 40; ++i) GFX_gpst_Geo->dst_Element[0].dst_Triangle[i] = {};
  for (int i = 0; i < 100; ++i) GFX_pul_RLI[1 + i] = 0xFFFFFFFFu;
}

TEST_F(EffectTest, GrowingElementsKeepsTheOldOnesAndNewOnesGetTrianglesOnRequest) {
  GFX_NeedGeomEx(4, 4, 1, 2, 0);
  GEO_tdst_IndexedTriangle_* first = GFX_gpst_Geo->dst_Element[0].dst_Triangle;
  first[1].auw_Index[0] = 7;
  GFX_NeedGeomEx(4, 4, 3, 2, 0);
  EXPECT_EQ(GFX_gpst_Geo->l_NbElements, 3);
  EXPECT_EQ(GFX_gpst_Geo->dst_Element[0].dst_Triangle, first);
  EXPECT_EQ(GFX_gpst_Geo->dst_Element[0].dst_Triangle[1].auw_Index[0], 7);
  EXPECT_EQ(GFX_gpst_Geo->dst_Element[2].dst_Triangle, nullptr);
  GFX_NeedGeomExElem(2, 5);
  ASSERT_NE(GFX_gpst_Geo->dst_Element[2].dst_Triangle, nullptr);
  EXPECT_EQ(GFX_gpst_Geo->dst_Element[2].l_NbTriangles, 5);
  GFX_gpst_Geo->dst_Element[2].dst_Triangle[4].auw_UV[2] = 9;
  GFX_NeedGeomExElem(2, 8);  // grows keeping its triangles
  EXPECT_EQ(GFX_gpst_Geo->dst_Element[2].dst_Triangle[4].auw_UV[2], 9);
  EXPECT_EQ(GFX_aul_MaxTriangles[2], 8u);
  GFX_NeedGeomExElem(2, 1);
  EXPECT_EQ(GFX_gpst_Geo->dst_Element[2].l_NbTriangles, 1);
  EXPECT_EQ(GFX_aul_MaxTriangles[2], 8u);
  GFX_NeedGeomExElem(3, 4);  // at the element count: nothing
  EXPECT_EQ(GFX_aul_MaxTriangles[3], 0u);
  // A smaller element count keeps the capacity; element 2 is out of reach until it grows again.
  GFX_NeedGeomEx(4, 4, 2, 2, 0);
  GFX_NeedGeomExElem(2, 3);
  EXPECT_EQ(GFX_gpst_Geo->dst_Element[2].l_NbTriangles, 1);
}

TEST_F(EffectTest, AfterTheEndTheNextRequestMakesAFreshPairAtItsCounts) {
  GFX_NeedGeom(50, 50, 20, 1);
  GFX_End();
  EXPECT_EQ(GFX_gpst_GO, nullptr);
  EXPECT_EQ(GFX_gpst_Geo, nullptr);
  EXPECT_EQ(GFX_pul_RLI, nullptr);
  EXPECT_EQ(GFX_ul_MaxRLI, 0u);
  GFX_NeedGeom(4, 3, 2, 0);
  ASSERT_NE(GFX_gpst_GO, nullptr);
  EXPECT_EQ(GFX_ul_MaxPoints, 4u);
  EXPECT_EQ(GFX_ul_MaxUVs, 3u);
  EXPECT_EQ(GFX_aul_MaxTriangles[0], 2u);
  EXPECT_EQ(GFX_pul_RLI, nullptr);
}

}  // namespace

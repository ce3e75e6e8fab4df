#include "graphics/display/GDInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/MATH.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GDIafterfx.h"
#include "graphics/display/GDIhelpers.h"
#include "graphics/display/GDIrecorder.h"
#include "graphics/display/GRO.h"
#include "LightFixture.h"

namespace {

using display_test::Object;

std::vector<std::string> g_events;
int g_homeSteps = 0;

void Home() { ++g_homeSteps; }
void Script(OBJ_tdst_GameObject_*, int32_t number) { g_events.push_back("script " + std::to_string(number)); }
const GDI_tdst_ShellHooks_ kHooks = {&Home, nullptr, nullptr, &Script, nullptr};

// A drawable type for the tests: it answers as told and records the matrix-stack top it draws with.
int32_t g_answer = 1;
MATH_tdst_Matrix_ g_top{};  // the matrix-stack top the last render drew with
GRO_tdst_Struct_* g_material = nullptr;  // the visual's material the last render drew with
int32_t Answer(GRO_tdst_Visu_*, GEO_tdst_Object_** g) {
  *g = nullptr;
  return g_answer;
}
void Render(OBJ_tdst_GameObject_* o) {
  GDInterface* d = GDInterface::pst_Instance;
  char b[96];
  std::snprintf(b, sizeof(b), "render %p x=%g flags=%x mask=%x", static_cast<void*>(o),
                d->st_MatrixStack.pst_CurrentMatrix->T.x, d->ul_ObjectDrawFlags, d->ul_DrawMask);
  g_events.push_back(b);
  g_top = *d->st_MatrixStack.pst_CurrentMatrix;
  const GRO_tdst_Visu_* v = GDI_pst_GetVisu(o);
  g_material = v != nullptr ? v->pst_Material : nullptr;
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    GDInterface::InitModule();
    saved_ = GRO_gast_Interface[GRO_Geometric];
    GRO_gast_Interface[GRO_Geometric].pfnl_HasSomethingToRender = Answer;
    GRO_gast_Interface[GRO_Geometric].pfn_Render = Render;
    device_ = new GDI_RecordingDevice;
    device_->AttachDisplay(nullptr);
    GDI_SetShellHooks(&kHooks);
    g_events.clear();
    g_homeSteps = 0;
    g_answer = 1;
    geo_.i_Type = GRO_Geometric;
  }
  void TearDown() override {
    GRO_gast_Interface[GRO_Geometric] = saved_;
    GDI_SetShellHooks(nullptr);
    delete device_;
    GDInterface::pst_Instance = nullptr;
    if (DrawListManager* dl = DrawListManager::sm_pInstance) {
      dl->m_Transparent.ul_Size = 0;
      dl->m_Glow.ul_Size = 0;
    }
    DrawListManager::SetHooks(nullptr);
    GDI_AfterEffects::m_status = 0;
    GDI_AfterEffects::ResetParameters();
  }
  // A visual object at x showing the test type.
  void Drawable(Object& o, float x) {
    o.m.T.x = x;
    o.Visual().visu.pst_Object = &geo_;
    o.visu.ul_DrawMask = GRO_Cul_NewVisuDrawMask;
  }
  GDI_RecordingDevice* device_ = nullptr;
  GRO_tdst_Interface_ saved_{};
  GRO_tdst_Struct_ geo_{};
};

TEST_F(DisplayTest, FrameStartAndEndInTheirOrder) {
  WOR_tdst_World_ world{};
  world.ul_BackgroundColor = 0x00123456;
  device_->pst_World = &world;
  Object light({0, 0, 0});
  LIGHT_List_AddLight(&device_->st_LightList, &light.o);
  device_->BeforeDisplay();
  EXPECT_EQ(device_->m_Calls, (std::vector<std::string>{"SetProjectionMatrix flags=0", "Clear(3, 123456) flags=0",
                                                       "Request(1) flags=0"}));
  EXPECT_EQ(device_->ul_FrameCount, 1u);
  EXPECT_EQ(device_->st_LightList.ul_Current, 0u);
  // The camera fitted to the 640 x 448 display of the default screen format.
  EXPECT_EQ(device_->st_Camera.f_Width, 596.0f);
  // Clear mode 2 once, then 3 again.
  device_->ul_DisplayFlags |= GDI_Cul_DF_ClearMode2Once;
  device_->Forget();
  device_->BeforeDisplay();
  device_->BeforeDisplay();
  EXPECT_EQ(device_->Count("Clear(2"), 1u);
  EXPECT_EQ(device_->Count("Clear(3"), 1u);
  // No display: nothing prepared, the light list still emptied, the HOME step run, no flip.
  device_->ul_DisplayFlags |= GDI_Cul_DF_NoDisplay;
  device_->Forget();
  LIGHT_List_AddLight(&device_->st_LightList, &light.o);
  device_->BeforeDisplay();
  device_->AfterDisplay();
  EXPECT_TRUE(device_->m_Calls.empty());
  EXPECT_EQ(device_->st_LightList.ul_Current, 0u);
  EXPECT_EQ(g_homeSteps, 1);
  // Skip-flip skips exactly one flip.
  device_->ul_DisplayFlags = GDI_Cul_DF_SkipFlipOnce;
  device_->AfterDisplay();
  device_->AfterDisplay();
  EXPECT_EQ(device_->Count("Flip"), 1u);
  EXPECT_EQ(g_homeSteps, 3);
  EXPECT_EQ(device_->ul_FrameCounter, 1u);
}

TEST_F(DisplayTest, RenderDispatchCombinesMasksPushesAndCallsTheType) {
  Object a({0, 0, 0});
  Drawable(a, 7.0f);
  device_->ul_ObjectDrawFlags = 0xFFFFFFFF;
  GRO_Render(&a.o);
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0], "script 0");
  // The top holds the object's matrix times the base; the per-object flags keep their kept bits.
  char want[96];
  std::snprintf(want, sizeof(want), "render %p x=7 flags=%x mask=%x", static_cast<void*>(&a.o),
                GDI_Cul_ODF_KeptPerObject, GDI_Cul_DefaultDrawMask & GRO_Cul_NewVisuDrawMask);
  EXPECT_EQ(g_events[1], want);
  EXPECT_EQ(device_->st_MatrixStack.uw_Depth, 0);
  EXPECT_EQ(device_->ul_ObjectDrawFlags & GDI_Cul_ODF_Drawn, 0u);
  // Visual mask 0: only the either-side bits of the device's mask remain.
  a.visu.ul_DrawMask = 0;
  GRO_Render(&a.o);
  EXPECT_EQ(device_->ul_DrawMask, GDI_Cul_DefaultDrawMask & GRO_Cul_DM_EitherSide);
  // A type with nothing to draw still loads the object's matrix, pushed and popped, and is not drawn.
  g_events.clear();
  device_->Forget();
  g_answer = 0;
  GRO_Render(&a.o);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(device_->Count("SetViewMatrix(7"), 1u);
  EXPECT_EQ(device_->st_MatrixStack.uw_Depth, 0);
  // No display: nothing drawn, no display callback.
  g_answer = 1;
  device_->ul_DisplayFlags |= GDI_Cul_DF_NoDisplay;
  GRO_Render(&a.o);
  EXPECT_TRUE(g_events.empty());
}

void ExpectVector(const MATH_tdst_Vector_& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

// A camera-relative object draws with its matrix times the camera's; a look-at object faces the
// camera: its sight is the camera-to-object direction banked by the camera's second axis, with its
// second and third axes turned so that the second points down the camera's and the third away from it.
TEST_F(DisplayTest, CameraRelativeAndLookAtObjectsPushTheirOwnMatrices) {
  SOFT_MatrixStack_Reset(&device_->st_MatrixStack, &MATH_gst_IdentityMatrix);
  MATH_tdst_Matrix_& camera = device_->st_Camera.st_Matrix;
  Object a({7, 0, 0});
  Drawable(a, 7.0f);

  // The camera turned a quarter about z and moved to x = 10: the object's offset turns with it.
  MATH_SetIdentityMatrix(&camera);
  camera.I = {0, 1, 0};
  camera.J = {-1, 0, 0};
  camera.T = {10, 0, 0};
  camera.lType |= MATH_Ci_Rotation | MATH_Ci_Translation;
  a.visu.ul_DrawMask = GRO_Cul_NewVisuDrawMask | GRO_Cul_DM_CameraRelative;
  a.o.ul_IdentityFlags |= GRO_Cul_IdFlag_LookAt;  // camera-relative comes first
  GRO_Render(&a.o);
  ExpectVector(g_top.T, 10, 7, 0);
  ExpectVector(g_top.I, 0, 1, 0);

  // Look-at: the camera at the origin, the object 5 along z, scaled by 2.
  MATH_SetIdentityMatrix(&camera);
  a.visu.ul_DrawMask = GRO_Cul_NewVisuDrawMask;
  a.m.T = {0, 0, 5};
  const MATH_tdst_Vector_ scale = {2, 2, 2};
  MATH_SetScale(&a.m, &scale);
  GRO_Render(&a.o);
  ExpectVector(g_top.I, -1, 0, 0);
  ExpectVector(g_top.J, 0, -1, 0);
  ExpectVector(g_top.K, 0, 0, 1);
  ExpectVector(g_top.T, 0, 0, 5);
  EXPECT_NE(g_top.lType & MATH_Ci_Scale, 0u);
  EXPECT_EQ(g_top.Sx, 2.0f);
  // Unscaled, no scale is applied.
  a.m.lType &= ~MATH_Ci_Scale;
  GRO_Render(&a.o);
  EXPECT_EQ(g_top.lType & MATH_Ci_Scale, 0u);
  ExpectVector(g_top.J, 0, -1, 0);
  EXPECT_EQ(device_->st_MatrixStack.uw_Depth, 0);
}

TEST_F(DisplayTest, UnknownRecordTypesLoadAsBareHeaders) {
  for (uint32_t type : {16u, 0xFFFFFFFFu, 3u}) {
    char rec[12] = {};
    std::memcpy(rec, &type, 4);
    char* cursor = rec;
    auto* g = static_cast<GRO_tdst_Struct_*>(GRO_p_CreateFromBuffer(&cursor, rec + sizeof(rec), nullptr));
    ASSERT_NE(g, nullptr) << type;
    EXPECT_EQ(g->i_Type, 0u);
    EXPECT_EQ(cursor, rec + 8) << type;
    EXPECT_EQ(GRO_l_UnknowHasSomethingToRender(nullptr, nullptr), 0);
    GRO_Release(g);
  }
  device_->ul_DisplayFlags = GDI_Cul_DF_ShowUnknown;
  GEO_tdst_Object_* geo = nullptr;
  EXPECT_EQ(GRO_l_UnknowHasSomethingToRender(nullptr, &geo), 1);
  char shortRecord[7] = {};
  char* cursor = shortRecord;
  EXPECT_EQ(GRO_p_CreateFromBuffer(&cursor, shortRecord + 7, nullptr), nullptr);
}

TEST_F(DisplayTest, TransparentObjectsFlushFarthestFirstAndGroupsByKey) {
  DrawListManager* dl = DrawListManager::CreateInstance();
  ASSERT_NE(dl, nullptr);
  device_->st_Camera.st_Matrix.T = {0, 0, 0};
  Object near5({0, 0, 0}), far10a({0, 0, 0}), far10b({0, 0, 0});
  Drawable(near5, 5.0f);
  Drawable(far10a, 10.0f);
  Drawable(far10b, -10.0f);
  EXPECT_EQ(dl->FlushTransparent(), 0);
  for (Object* o : {&near5, &far10a, &far10b}) {
    device_->st_MatrixStack.dst_Matrix[0].T.x = o->m.T.x;
    EXPECT_EQ(dl->AddTransparent(&o->o), 1);
  }
  g_events.clear();
  EXPECT_EQ(dl->FlushTransparent(), 1);
  ASSERT_EQ(g_events.size(), 3u);
  // Replayed with its own matrix and the draw-now bit.
  EXPECT_NE(g_events[0].find("x=10 flags=4"), std::string::npos) << g_events[0];
  EXPECT_NE(g_events[1].find("x=-10"), std::string::npos) << g_events[1];
  EXPECT_NE(g_events[2].find("x=5"), std::string::npos) << g_events[2];
  EXPECT_EQ(dl->m_Transparent.ul_Size, 0u);

  // Two generators of group 7: key 3 first although the key-1 one is farther.
  static const DrawListHooks hooks = {
      [](OBJ_tdst_GameObject_* o, uint32_t* group, int32_t* key) {
        if (o->ul_WordA == 0) return false;
        *group = 7;
        *key = static_cast<int32_t>(o->ul_WordA);
        return true;
      },
      nullptr, nullptr};
  DrawListManager::SetHooks(&hooks);
  far10a.o.ul_WordA = 1;
  near5.o.ul_WordA = 3;
  dl->AddTransparent(&far10a.o);
  dl->AddTransparent(&near5.o);
  ASSERT_EQ(dl->m_Transparent.ul_Size, 2u);
  EXPECT_EQ(dl->m_Transparent.dst_Elements[0].pst_Object, &near5.o);
  dl->FlushTransparent();
}

TEST_F(DisplayTest, ADeferredObjectIsDrawnWithTheMaterialItHadWhenDeferred) {
  // A modifier shows a see-through copy for the object's draw and puts the own material back after it;
  // the transparent list draws the object later, with the copy, and leaves the own material in place.
  DrawListManager* dl = DrawListManager::CreateInstance();
  Object o({0, 0, 0});
  Drawable(o, 1.0f);
  GRO_tdst_Struct_ own{}, copy{};
  o.visu.pst_Material = &copy;
  ASSERT_EQ(dl->AddTransparent(&o.o), 1);
  o.visu.pst_Material = &own;
  g_material = nullptr;
  dl->FlushTransparent();
  EXPECT_EQ(g_material, &copy);
  EXPECT_EQ(o.visu.pst_Material, &own);
}

TEST_F(DisplayTest, TheGlowFlushClearsAndDrivesTheGlowEffect) {
  DrawListManager* dl = DrawListManager::CreateInstance();
  static std::vector<std::string> effects;
  effects.clear();
  GDI_AfterEffects::m_Glow_CB = [](float s, float i, float k) { effects.push_back("glow " + std::to_string(int(s + i + k))); };
  GDI_AfterEffects::m_Brightness_CB = [](float f) { effects.push_back("bright " + std::to_string(f)); };
  GDI_AfterEffects::SetState(GDI_AE_Glow | GDI_AE_Brightness | GDI_AE_MotionBlur, true);
  GDI_AfterEffects::SetParameter(GDI_AE_Brightness, 0, 0.0f);
  // An empty glow list: no clear, no glow; brightness runs even at factor 0.
  GDI_AfterEffects::Before2D();
  EXPECT_EQ(device_->Count("Clear(4, 0)"), 0u);
  EXPECT_EQ(effects, (std::vector<std::string>{"bright 0.000000"}));
  Object g({0, 0, 0});
  Drawable(g, 1.0f);
  dl->AddGlow(&g.o);
  effects.clear();
  GDI_AfterEffects::Before2D();
  EXPECT_EQ(device_->Count("Clear(4, 0)"), 1u);
  EXPECT_EQ(effects, (std::vector<std::string>{"glow 49", "bright 0.000000"}));
  GDI_AfterEffects::m_Glow_CB = nullptr;
  GDI_AfterEffects::m_Brightness_CB = nullptr;
}

TEST_F(DisplayTest, AfterEffectParametersAndStates) {
  GDI_AfterEffects::SetState(0xFFFFFFFF, true);
  GDI_AfterEffects::SetState(0x3, false);
  EXPECT_EQ(GDI_AfterEffects::m_status, 0xFFFFFFFCu);
  GDI_AfterEffects::SetParameter(GDI_AE_ZoomSmooth, 1, 9.0f);
  EXPECT_EQ(GDI_AfterEffects::GetParameter(GDI_AE_ZoomSmooth, 1), 0.0f);
  GDI_AfterEffects::SetParameter(GDI_AE_ZoomSmooth, 2, 9.0f);
  // Index 2 is kept but cannot be read back.
  EXPECT_EQ(GDI_AfterEffects::GetParameter(GDI_AE_ZoomSmooth, 2), 0.0f);
  GDI_AfterEffects::SetParameter(GDI_AE_BigBlur, 1, 0.7f);
  static int32_t hq = -1;
  GDI_AfterEffects::m_BigBlur_CB = [](float, int32_t h) { hq = h; };
  GDI_AfterEffects::SetParameter(GDI_AE_BigBlur, 0, 1.0f);
  GDI_AfterEffects::Before2D();
  EXPECT_EQ(hq, 0);
  GDI_AfterEffects::m_BigBlur_CB = nullptr;
  EXPECT_EQ(GDI_AfterEffects::GetParameter(GDI_AE_Glow, 0), 16.0f);
  GDI_AfterEffects::SetParameter(GDI_AE_Pinch, 10, 2.0f);
  EXPECT_EQ(GDI_AfterEffects::GetParameter(GDI_AE_Pinch, 10), 2.0f);
  GDI_AfterEffects::SetParameter(GDI_AE_Pinch, 11, 2.0f);
  GDI_AfterEffects::SetParameter(0x3, 0, 2.0f);
  EXPECT_EQ(GDI_AfterEffects::GetParameter(GDI_AE_DepthBlur, 0), 0.0f);
}

TEST_F(DisplayTest, LightsGoToTheDeviceWithTheirTypes) {
  Object target({0, 0, 0});
  target.Sphere(1.0f).Visual();
  Object point({3, 0, 0}), painted({3, 0, 0}), sun({0, 0, 9}), spot({0, 3, 0}), fog({0, 0, 0});
  point.Light(0x200000, 0x00FFFFFF);
  LIGHT_tdst_Light_* p = painted.Light(0x202000, 0x00FFFFFF, 2.0f, 4.0f);
  sun.Light(0x200001, 0x00FFFFFF);
  spot.Light(0x200002, 0x00FFFFFF);
  fog.Light(0x200003, 0x00FFFFFF);
  for (OBJ_tdst_GameObject_* o : {&point.o, &painted.o, &sun.o, &spot.o, &fog.o})
    LIGHT_List_AddLight(&device_->st_LightList, o);
  // With lighting off nothing is sent.
  LIGHT_SendObjectToLight(&device_->st_LightList, &target.o);
  EXPECT_TRUE(device_->m_Lights.empty());
  device_->m_bLighting = 1;
  LIGHT_SendObjectToLight(&device_->st_LightList, &target.o);
  ASSERT_EQ(device_->m_Lights.size(), 4u);
  EXPECT_EQ(device_->m_Lights[0].second, GDI_LightType_Point);
  EXPECT_EQ(device_->m_Lights[1].first, p);
  EXPECT_EQ(device_->m_Lights[1].second, GDI_LightType_PointSoftware);
  EXPECT_EQ(device_->m_Lights[2].second, GDI_LightType_Directional);
  EXPECT_EQ(device_->m_Lights[3].second, GDI_LightType_Spot);
  // Directionals off: the directional and the software point light stay out.
  device_->Forget();
  LIGHT_gb_DontUseDirectionals = 1;
  LIGHT_SendObjectToLight(&device_->st_LightList, &target.o);
  LIGHT_gb_DontUseDirectionals = 0;
  EXPECT_EQ(device_->m_Lights.size(), 2u);
}

TEST_F(DisplayTest, AttachingAWorldUploadsItsTexturesAndResetsProceduralOnes) {
  static std::vector<std::string> calls;
  calls.clear();
  static int32_t fresh = 0;
  static const GDI_tdst_TextureHooks_ hooks = {
      [] { return fresh; },
      [](GDInterface*, WOR_tdst_World_*) { calls.push_back("load"); },
      [](GDInterface*) { calls.push_back("reinit"); },
      nullptr,
      nullptr};
  GDI_SetTextureHooks(&hooks);
  WOR_tdst_World_ a{}, b{};
  EXPECT_EQ(device_->AttachWorld(&a), 1);
  fresh = 1;
  EXPECT_EQ(device_->AttachWorld(&b), 1);
  EXPECT_EQ(device_->pst_World, &b);
  device_->DetachWorld();
  device_->DetachWorld();
  EXPECT_EQ(calls, (std::vector<std::string>{"reinit", "load", "reinit"}));
  GDI_SetTextureHooks(nullptr);
  fresh = 0;
}

TEST_F(DisplayTest, CopiedVisualsReferenceWhatTheyShowAndOwnTheirColours) {
  static int refs = 0;
  static const GDI_tdst_TextureHooks_ hooks = {nullptr, nullptr, nullptr, [](int16_t) { ++refs; },
                                               [](int16_t) { --refs; }};
  GDI_SetTextureHooks(&hooks);
  refs = 0;
  GRO_tdst_Struct_* shown = GRO_pst_Struct_Create(GRO_Camera);
  GRO_tdst_Visu_* source = _GRO_AllocVisu(nullptr);
  GRO_tdst_Visu_* target = _GRO_AllocVisu(nullptr);
  source->pst_Object = shown;
  source->w_TextureIndex = 3;
  source->uc_CopiedByte = 9;
  source->st_VertexColors.ul_Count = 2;
  source->st_VertexColors.dul_Colors = static_cast<uint32_t*>(_MEM_p_Alloc(8, nullptr));
  source->st_VertexColors.dul_Colors[1] = 0x1234;
  target->w_TextureIndex = -1;
  // Each visual keeps its own extra block.
  GRO_tdst_VisuExtra_ sourceExtra{}, targetExtra{};
  source->pst_Extra = &sourceExtra;
  target->pst_Extra = &targetExtra;
  GRO_CopyVisu(source, target, 1, 0);
  EXPECT_EQ(target->pst_Extra, &targetExtra);
  EXPECT_EQ(target->pst_Object, shown);
  EXPECT_EQ(shown->l_NbRef, 2);
  EXPECT_EQ(refs, 1) << "the copy holds one reference on the texture, given back once";
  EXPECT_EQ(target->uc_CopiedByte, 9);
  ASSERT_NE(target->st_VertexColors.dul_Colors, source->st_VertexColors.dul_Colors);
  EXPECT_EQ(target->st_VertexColors.dul_Colors[1], 0x1234u);
  // Copying again releases what the target held first.
  GRO_CopyVisu(source, target, 1, 0);
  EXPECT_EQ(shown->l_NbRef, 2);
  EXPECT_EQ(refs, 1);
  GRO_FreeVisuContent(target, 1);
  GRO_FreeVisu(&target);
  GRO_FreeVisuContent(source, 1);
  GRO_FreeVisu(&source);
  EXPECT_EQ(source, nullptr);
  shown->l_NbRef = 1;
  GRO_Release(shown);
  GDI_SetTextureHooks(nullptr);
}

// Colours that live in the owner's memory (a loaded object's block) are never freed by the visual: a copy
// over such a visual takes a fresh array of its own, and freeing the content only forgets them.
TEST_F(DisplayTest, BorrowedColoursAreLeftToTheirOwner) {
  uint32_t owned[3] = {0x11, 0x22, 0x33};
  GRO_tdst_Visu_* source = _GRO_AllocVisu(nullptr);
  GRO_tdst_Visu_* target = _GRO_AllocVisu(nullptr);
  source->w_TextureIndex = target->w_TextureIndex = -1;
  source->st_VertexColors = {3, owned, GEO_C_VertexColorsBorrowed};
  target->st_VertexColors = {3, owned, GEO_C_VertexColorsBorrowed};
  GRO_CopyVisu(source, target, 1, 0);
  ASSERT_NE(target->st_VertexColors.dul_Colors, owned);
  EXPECT_EQ(target->st_VertexColors.ul_Flags & GEO_C_VertexColorsBorrowed, 0u);
  EXPECT_EQ(target->st_VertexColors.dul_Colors[2], 0x33u);
  // Without the buffer copy the target keeps its colours and whether they are its own.
  GRO_tdst_Visu_* plain = _GRO_AllocVisu(nullptr);
  plain->w_TextureIndex = -1;
  plain->st_VertexColors = {3, owned, GEO_C_VertexColorsBorrowed};
  GRO_CopyVisu(target, plain, 0, 0);
  EXPECT_EQ(plain->st_VertexColors.dul_Colors, owned);
  EXPECT_NE(plain->st_VertexColors.ul_Flags & GEO_C_VertexColorsBorrowed, 0u);
  GRO_FreeVisu(&plain);
  GRO_FreeVisu(&source);
  GRO_FreeVisu(&target);
  EXPECT_EQ(owned[0], 0x11u);
}

TEST_F(DisplayTest, AmbientColourBlendsAcrossASwitchAndAddsTheOcclusion) {
  Object actor({0, 0, 0});
  actor.Visual();
  Object amb({0, 0, 0});
  amb.Light(0x200005, 0x00202020)->f_OcclusionFactor = 0.5f;
  LIGHT_tdst_LightingInfo_ info{};
  // The reference object's light gives the ambient; the occlusion (0x808080 grey) scaled by its factor is
  // added.
  uint32_t c = LIGHT_GetAmbientForGAO(&actor.o, &info, &amb.o, 0);
  EXPECT_EQ(c, 0xFF606060u);
  EXPECT_EQ(info.ul_CurrentAmbient, 0x00202020u);
  // During a switch, one unit from where it began the colour is half-way from the previous ambient.
  info.uc_Flags |= 0x2;
  info.ul_PreviousAmbient = 0x00000000;
  info.st_Position = {1, 0, 0};
  c = LIGHT_GetAmbientForGAO(&actor.o, &info, &amb.o, 0);
  EXPECT_NE(LIGHT_gb_UseAmbientSwitchBlend, 0);
  EXPECT_EQ(info.ul_CurrentAmbient, LIGHT_ul_Interpol2Colors(0, 0x00202020, 0.5f));
  // Two units or more away the switch ends.
  info.st_Position = {3, 0, 0};
  LIGHT_GetAmbientForGAO(&actor.o, &info, &amb.o, 0);
  EXPECT_EQ(info.uc_Flags & 0x2, 0);
  EXPECT_EQ(info.ul_PreviousAmbient, 0x00202020u);
  LIGHT_gb_UseAmbientSwitchBlend = 0;
  LIGHT_gb_DontUseDirectionals = 0;
}

}  // namespace

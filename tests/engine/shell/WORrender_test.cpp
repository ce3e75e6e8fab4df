#include "engine/shell/WORrender.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/LOAHandle.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/modifiers/MDFmodifier_Ambiance.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/WORinit.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDIafterfx.h"
#include "graphics/display/GDIrecorder.h"
#include "graphics/display/LIGHT.h"
#include "platform/os/os_report_testing.h"

namespace {

// A light object with a box around its position.
struct LightObject {
  OBJ_tdst_GameObject_ o{};
  MATH_tdst_Matrix_ m{};
  OBJ_tdst_ExtraParts_ ext{};
  OBJ_tdst_BoundingVolume_ bv{};
  LIGHT_tdst_Light_* l = nullptr;

  LightObject(uint32_t flags, MATH_tdst_Vector_ at, float half) {
    MATH_SetIdentityMatrix(&m);
    m.T = at;
    o.pst_GlobalMatrix = &m;
    o.ul_IdentityFlags = OBJ_IdFlag_Light | OBJ_IdFlag_Extended;
    o.ul_StatusAndControlFlags = OBJ_CtlFlag_Process;
    o.pst_Extended = &ext;
    o.pst_BV = &bv;
    bv.st_GMin = {-half, -half, -half};
    bv.st_GMax = {half, half, half};
    l = LIGHT_pst_Create();
    l->st_Id.ul_Flags = flags;
    l->f_Param1 = 0.5f;
    ext.pst_Light = &l->st_Id;
  }
  ~LightObject() { GRO_Release(&l->st_Id); }
};

class WorldRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    display_ = std::make_unique<GDI_RecordingDevice>();
    other_ = std::make_unique<GDI_RecordingDevice>();
    display_->AttachDisplay(nullptr);
    TAB_PFtable_Init(&world_.st_LightObjects, 4, 0.5f);
    TAB_PFtable_Init(&world_.st_ActivObjects, 4, 0.5f);
    LIGHT_gul_NbFogs = 0;
    LIGHT_gul_CameraFog = LIGHT_Cul_NoCameraFog;
    s_before2D = 0;
    GDI_AfterEffects::m_preBefore2D_CB = [] { ++s_before2D; };
  }
  void TearDown() override {
    GDI_AfterEffects::m_preBefore2D_CB = nullptr;
    TAB_PFtable_Close(&world_.st_LightObjects);
    TAB_PFtable_Close(&world_.st_ActivObjects);
    WOR_gb_EnableRendering = 1;
    GDInterface::pst_Instance = nullptr;
    MAI_gst_MainHandles.pst_DisplayData = nullptr;
  }
  // Views at x = 10, 20, ... on the given displays.
  void Views(std::vector<GDInterface*> displays) {
    views_.assign(displays.size(), WOR_tdst_View_{});
    for (size_t i = 0; i < displays.size(); ++i) {
      MATH_SetIdentityMatrix(&views_[i].st_ViewPoint);
      views_[i].st_ViewPoint.T = {10.0f * static_cast<float>(i + 1), 0.0f, 0.0f};
      views_[i].uc_Flags = 1;
      views_[i].pst_Display = displays[i];
      views_[i].f_ViewportWidth = views_[i].f_ViewportHeight = 1.0f;
    }
    world_.dst_View = views_.data();
    world_.ul_NbViews = static_cast<uint32_t>(views_.size());
  }
  void Add(LightObject& l) { TAB_PFtable_AddElemWithDataAndResize(&world_.st_LightObjects, &l.o, 0); }

  static inline int s_before2D = 0;
  std::unique_ptr<GDI_RecordingDevice> display_, other_;
  WOR_tdst_World_ world_{};
  std::vector<WOR_tdst_View_> views_;
};

TEST_F(WorldRenderTest, ViewsOfTheDisplayAreDrawnAndLaterOnesClearFirst) {
  Views({display_.get(), other_.get(), display_.get()});
  WOR_Render(&world_, display_.get());
  EXPECT_EQ(GDInterface::pst_Instance, display_.get());
  EXPECT_EQ(display_->Count("Clear(2, 0)"), 1u);
  EXPECT_EQ(other_->m_Calls.size(), 0u);
  EXPECT_EQ(s_before2D, 2);
  // The first drawn view's camera is set last.
  EXPECT_EQ(display_->st_Camera.st_Matrix.T.x, 10.0f);
  EXPECT_EQ(world_.pst_CurrentView, &views_[2]);

  // A world whose views all belong to another display draws nothing and ends with view 0's camera.
  Views({other_.get(), other_.get()});
  display_->Forget();
  display_->st_Camera.st_Matrix.T.x = 0.0f;
  WOR_Render(&world_, display_.get());
  EXPECT_EQ(display_->Count("Clear"), 0u);
  EXPECT_EQ(other_->st_Camera.st_Matrix.T.x, 10.0f);
  EXPECT_EQ(s_before2D, 2);

  // Rendering off: the screen-space pass still runs for each active view.
  Views({display_.get(), display_.get()});
  WOR_gb_EnableRendering = 0;
  display_->Forget();
  WOR_Render(&world_, display_.get());
  EXPECT_EQ(s_before2D, 4);
  EXPECT_EQ(display_->Count("Clear(2"), 0u);
}

TEST_F(WorldRenderTest, LightsAreListedAndFogsChosenForTheCamera) {
  Views({display_.get()});
  // The camera stands at (10, 0, 0).
  LightObject listed(0x200200, {0, 0, 0}, 1), unlisted(0x200000, {0, 0, 0}, 1), excluded(0xA00200, {0, 0, 0}, 1),
      ambient(0x200205, {0, 0, 0}, 1), off(0x000200, {0, 0, 0}, 1);
  LightObject bigFog(0x200003, {10, 0, 0}, 50), smallFog(0x204003, {12, 0, 0}, 5), farFog(0x200003, {100, 0, 0}, 1);
  for (LightObject* l : {&listed, &unlisted, &excluded, &ambient, &off, &bigFog, &smallFog, &farFog}) Add(*l);
  WOR_Render(&world_, display_.get());
  ASSERT_EQ(display_->st_LightList.ul_Current, 1u);
  EXPECT_EQ(display_->st_LightList.dpst_Light[0], &listed.o);
  ASSERT_EQ(LIGHT_gul_NbFogs, 3u);
  // The smaller of the two fogs around the camera is the camera's.
  EXPECT_EQ(LIGHT_gul_CameraFog, 1u);
  EXPECT_EQ(LIGHT_gst_BlendedFogTable[1].uc_Flags, LIGHT_Cuc_FogFlag_On | LIGHT_Cuc_FogFlag_NotBlended);
  EXPECT_EQ(LIGHT_gst_BlendedFogTable[0].f_Density, 0.5f);
  EXPECT_NE(smallFog.l->uc_FogFlags & LIGHT_Cuc_CameraInsideFog, 0);
  EXPECT_EQ(farFog.l->uc_FogFlags & LIGHT_Cuc_CameraInsideFog, 0);
  EXPECT_EQ(farFog.l->uc_FogIndex, 2);

  // Out of every fog, the camera keeps the previous camera fog while its light is on.
  views_[0].st_ViewPoint.T = {500, 0, 0};
  WOR_Render(&world_, display_.get());
  EXPECT_EQ(LIGHT_gul_CameraFog, 1u);
  smallFog.l->st_Id.ul_Flags &= ~LIGHT_Cul_LF_On;
  WOR_Render(&world_, display_.get());
  EXPECT_EQ(LIGHT_gul_CameraFog, LIGHT_Cul_NoCameraFog);
  EXPECT_EQ(LIGHT_gul_NbFogs, 2u);
}

TEST_F(WorldRenderTest, FogLightsBeyondTheTableAreLeftOutWithAReport) {
  Views({display_.get()});
  std::vector<std::unique_ptr<LightObject>> fogs;
  for (int i = 0; i < 50; ++i) {
    fogs.push_back(std::make_unique<LightObject>(0x200003, MATH_tdst_Vector_{1000.0f + i, 0, 0}, 1));
    Add(*fogs.back());
  }
  OSHostBeginReportCapture();
  WOR_Render(&world_, display_.get());
  const std::string report = OSHostEndReportCapture();
  EXPECT_EQ(LIGHT_gul_NbFogs, LIGHT_Cul_MaxFogs);
  EXPECT_NE(report.find("more than 48 fog lights"), std::string::npos) << report;
  EXPECT_EQ(fogs[49]->l->uc_FogIndex, 0);
  EXPECT_EQ(LIGHT_gst_FogObjects[47], &fogs[47]->o);
}

TEST_F(WorldRenderTest, LevelOfDetailByteStaysBetweenOneAndTwoFiftyFive) {
  Views({display_.get()});
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_BoundingVolume_ bv{};
  o.pst_BV = &bv;
  bv.st_GMax.x = 2.0f;
  bv.st_GMax.z = std::bit_cast<float>(0xFFFFFFFFu);
  display_->f_ProjectionScale = 10.0f;
  display_->f_LODFactor = 1.0f;
  EXPECT_EQ(OBJ_uc_CalcLODVis(&o, &views_[0], 0.0f), 255);
  // sqrt(100 x 4 / 4) = 10.
  EXPECT_EQ(OBJ_uc_CalcLODVis(&o, &views_[0], 4.0f), 10);
  EXPECT_EQ(OBJ_uc_CalcLODVis(&o, &views_[0], 1e-9f), 255);
  // Tiny or far objects never get 0.
  EXPECT_EQ(OBJ_uc_CalcLODVis(&o, &views_[0], 1e9f), 1);
  // A box uses its extent.
  bv.st_GMin = {0, 0, 0};
  bv.st_GMax = {3, 4, 0};
  EXPECT_EQ(OBJ_uc_CalcLODVis(&o, &views_[0], 100.0f), 5);
}

// The view's camera set-up gives the display its projection scale: the pixels a unit spans at unit
// distance across the view, so that the byte follows the object's apparent size on screen and halves as
// its distance doubles. An orthographic camera leaves the scale as it was.
TEST_F(WorldRenderTest, TheViewsCameraGivesTheByteTheObjectsSizeOnScreen) {
  Views({display_.get()});
  display_->l_Width = 640;
  display_->st_Camera.ul_Flags = CAM_Cul_Flags_Perspective;
  views_[0].f_Focale = 3.14159265f / 2.0f;  // a quarter turn: tan(45 degrees) is 1
  WOR_SetCam(&views_[0]);
  EXPECT_NEAR(display_->f_ProjectionScale, 320.0f, 0.01f);
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_BoundingVolume_ bv{};
  o.pst_BV = &bv;
  bv.st_GMax.x = 1.0f;
  bv.st_GMax.z = std::bit_cast<float>(0xFFFFFFFFu);
  const struct {
    float distance;
    uint8_t byte;
  } cases[] = {{10.0f, 32}, {20.0f, 16}, {1.0f, 255}, {1000.0f, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(OBJ_uc_CalcLODVis(&o, &views_[0], c.distance * c.distance), c.byte) << c.distance;
  // Half the view's width: half the pixels.
  views_[0].f_ViewportWidth = 0.5f;
  WOR_SetCam(&views_[0]);
  EXPECT_NEAR(display_->f_ProjectionScale, 160.0f, 0.01f);
  display_->f_ProjectionScale = 7.0f;
  display_->st_Camera.ul_Flags = CAM_Cul_Flags_Ortho;
  WOR_SetCam(&views_[0]);
  EXPECT_EQ(display_->f_ProjectionScale, 7.0f);
}

TEST_F(WorldRenderTest, FogsSeenThroughADoorTakeTheCameraFog) {
  Views({display_.get()});
  // The camera at (10, 0, 0) looks along -y, inside fog C (near 1, far 9, density 0.5).
  LightObject c(0x200003, {10, 0, 0}, 50), f(0x200003, {100, 0, 0}, 1), behind(0x200003, {10, -100, 0}, 1);
  c.l->f_Near = 1.0f;
  c.l->f_Far = 9.0f;
  c.l->ul_Color = 0x00FCFCFC;
  f.l->f_Param1 = 0.2f;
  f.l->ul_Color = 0;
  // F is seen through one door of C, five units ahead of the camera.
  f.l->pst_Handles = static_cast<LIGHT_tdst_HandleBlock_*>(_MEM_p_Alloc(sizeof(LIGHT_tdst_HandleBlock_), nullptr));
  std::memset(f.l->pst_Handles, 0, sizeof(LIGHT_tdst_HandleBlock_));
  f.l->pst_Handles->ul_Count = 1;
  f.l->pst_Handles->ah_Objects[0] = LOA_g_HandleManager.GetHandleForPtr(&c.o, 0);
  f.l->pst_Handles->ast_Points[0] = {10, -5, 0};
  for (LightObject* l : {&c, &f}) Add(*l);
  WOR_Render(&world_, display_.get());
  ASSERT_EQ(LIGHT_gul_CameraFog, 0u);
  // t = (5 - 1) x 0.5 / 8 = 0.25, f = 0.75.
  EXPECT_EQ(LIGHT_gst_BlendedFogTable[1].ul_Color, LIGHT_ul_Interpol2Colors(0, 0x00FCFCFC, 0.75f));
  EXPECT_FLOAT_EQ(LIGHT_gst_BlendedFogTable[1].f_Density, 0.2f + 0.75f * 0.3f);
  // Without a camera fog, a fog's distances move out by its distance along the sight.
  TAB_PFtable_Clear(&world_.st_LightObjects);
  Add(behind);
  LIGHT_gul_CameraFog = LIGHT_Cul_NoCameraFog;
  WOR_Render(&world_, display_.get());
  ASSERT_EQ(LIGHT_gul_NbFogs, 1u);
  EXPECT_FLOAT_EQ(LIGHT_gst_BlendedFogTable[0].f_Near, 2.0f + 99.0f);
  LOA_g_HandleManager.Reset();
}

// The world render runs the ambiance zones before drawing: a zone of the world's ambiance table sends its
// filters while the display's camera stands inside its box, and they go off when it has left.
TEST_F(WorldRenderTest, TheAmbianceZonesOfTheWorldDriveThePostEffects) {
  OBJ_tdst_GameObject_ zone{};
  OBJ_tdst_ExtraParts_ ext{};
  OBJ_tdst_BoundingVolume_ bv{};
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  zone.ul_IdentityFlags = OBJ_IdFlag_Extended;
  zone.pst_Extended = &ext;
  zone.pst_GlobalMatrix = &m;
  zone.pst_BV = &bv;
  bv.st_GMin = {-2, -2, -2};
  bv.st_GMax = {2, 2, 2};
  auto* a = static_cast<MDF_Ambiance*>(MDF_pst_Modifier_Create(&zone, MDF_Cul_Type_Ambiance, nullptr));
  ASSERT_NE(a, nullptr);
  MDF_Modifier_AddToGameObject(&zone, a);
  a->uw_Mask = Ambiance_Cuw_Contrast;
  a->st_Filters.st_Contrast.f_Factor = 0.8f;
  TAB_PFtable_Init(&world_.st_Modifier39Objects, 4, 0.5f);
  TAB_PFtable_AddElemWithDataAndResize(&world_.st_Modifier39Objects, &zone, 0);
  Views({display_.get()});
  GDI_AfterEffects::m_status = 0;
  display_->st_Camera.st_Matrix.T = {1, 0, 0};
  WOR_Render(&world_, display_.get());
  EXPECT_FLOAT_EQ(GDI_AfterEffects::GetParameter(GDI_AE_Contrast, 0), 0.8f);
  EXPECT_NE(GDI_AfterEffects::m_status & GDI_AE_Contrast, 0u);
  // The view at x = 10 is the camera the next frame's ambiance sees: outside the zone.
  WOR_Render(&world_, display_.get());
  EXPECT_EQ(GDI_AfterEffects::m_status & GDI_AE_Contrast, 0u);
  MDF_Modifier_DestroyList(ext.pst_Modifiers);
  TAB_PFtable_Close(&world_.st_Modifier39Objects);
  GDI_AfterEffects::ResetParameters();
}

}  // namespace

// The flares and the sun: defaults, the depth test's sampling modes against a scene whose depth the
// display reads back, hiding, fading and deletion of a dying flare, the deferred test, the complex
// flare's ghosts, the other flare's card, and the sun's rays and occlusion.
#include "graphics/effects/GFXFlare.h"

#include <cmath>
#include <functional>

#include "graphics/display/CAM.h"
#include "tests/graphics/effects/effect_family.h"

namespace {

// A display whose read-pixel request answers the depth of a scene given as a function of the pixel.
class DepthDevice : public fx_test::RecordingDevice {
 public:
  std::function<float(float x, float y)> scene = [](float, float) { return 1000.0f; };
  int reads = 0;
  uint32_t Request(uint32_t kind, uintptr_t data) override {
    if (kind != 27) return 0;
    const auto* p = reinterpret_cast<const MATH_tdst_Vector_*>(data);
    ++reads;
    GFXF_f_depth = scene(p->x, static_cast<float>(l_Height) - p->y);
    return 0;
  }
};

class FlareTest : public fx_test::FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    // A perspective camera at the origin looking along +z, 640 x 480 pixels, 320 pixels per unit at z 1.
    GDInterface::SetCurrent(&depth_);
    SOFT_l_MatrixStack_Init(&depth_.st_MatrixStack);
    depth_.ul_DrawMask = depth_.ul_DefaultDrawMask;
    depth_.l_Width = 640;
    depth_.l_Height = 480;
    CAM_tdst_Camera_& c = depth_.st_Camera;
    c = device_.st_Camera;
    c.ul_Flags = CAM_Cul_Flags_Perspective;
    c.f_FactorX = c.f_FactorY = 320.0f;
    c.f_CenterX = 320.0f;
    c.f_CenterY = 240.0f;
    MATH_SetIdentityMatrix(&c.st_Matrix);
    MATH_SetIdentityMatrix(&c.st_InverseMatrix);
  }
  GFX_tdst_Flare_* Flare(int8_t type, uint32_t flags) {
    GFX_tdst_List_* n = Add(type);
    if (n == nullptr) return nullptr;
    auto* f = static_cast<GFX_tdst_Flare_*>(n->data);
    f->st_Pos = {0.0f, 0.0f, 10.0f};
    f->st_LastPos = f->st_Pos;
    f->ul_Flags = (f->ul_Flags & (GFX_Cul_Flare_Complex | GFX_Cul_Flare_Hidden)) | flags;
    return f;
  }
  DepthDevice depth_;
};

TEST_F(FlareTest, RecordsStartWithTheirDefaults) {
  GFX_tdst_List_* n = Add(GFX_Flare);
  ASSERT_NE(n, nullptr);
  const auto* f = static_cast<GFX_tdst_SimpleFlare_*>(n->data);
  EXPECT_EQ(f->st_Flare.ul_Flags, 0x0100000Eu);
  EXPECT_EQ(f->st_Flare.f_Size, 0.5f);
  EXPECT_EQ(f->st_Flare.f_FadeTime, 3.0f);
  EXPECT_EQ(f->st_Flare.f_Intensity, 0.0f);
  EXPECT_EQ(f->ul_Color, 0xFFFFFFFFu);
  GFX_tdst_List_* c = Add(GFX_ComplexFlare, 2);
  ASSERT_NE(c, nullptr);
  const auto* cx = static_cast<GFX_tdst_ComplexFlare_*>(c->data);
  EXPECT_EQ(cx->st_Flare.ul_Flags, 0x0300000Eu);
  EXPECT_EQ(cx->af_GhostPos[0], -0.15f);
  EXPECT_EQ(cx->af_GhostSize[2], 0.3f);
  EXPECT_EQ(cx->al_GhostMaterial[5], 4);
  EXPECT_EQ(cx->aul_GhostColor[8], 0xFF003333u);
  // The complex flare's ghosts take type 4's numbers; the flag store replaces the state half and never
  // gives a simple flare the complex bit.
  GFX_Setf(list_, 2, 4012, 0.5f);
  GFX_Seti(list_, 2, 4119, 0x12345678);
  EXPECT_EQ(cx->af_GhostSize[0], 0.5f);
  EXPECT_EQ(cx->aul_GhostColor[8], 0x12345678u);
  GFX_Seti(list_, 1, 4100, 0x0200);
  EXPECT_EQ(f->st_Flare.ul_Flags, 0x0000000Eu);
  GFX_Seti(list_, 2, 4100, 0x0000);
  EXPECT_EQ(cx->st_Flare.ul_Flags, 0x0200000Eu);
}

TEST_F(FlareTest, TheDepthTestSamplesOnePointFourOrNine) {
  // The scene: a wall at depth 5 over the left half of the screen, far away elsewhere.
  depth_.scene = [](float x, float) { return x < 320.0f ? 5.0f : 1000.0f; };
  struct Case {
    uint32_t mode;
    float offsetX;  // moves the light's point right of the wall's edge
    int hidden;
    float share;
  } const cases[] = {
      {0x000, 1.0f, 0, 1.0f},  {0x000, -1.0f, 1, 0.0f},       // one point, right of the wall or behind it
      {0x100, 0.0f, 0, 0.5f},                                 // four corners, two behind the wall
      {0x200, 0.0f, 0, 6 * 0.1111f}, {0x300, 0.0f, 0, 6 * 0.1111f},  // nine: a column of three hidden
      {0x100, -5.0f, 1, 0.0f},                                // all four behind the wall
  };
  for (const Case& c : cases) {
    GFX_Free(&list_, 0);
    GFX_tdst_Flare_* f = Flare(GFX_Flare, GFX_Cul_Flare_DepthTest | c.mode);
    ASSERT_NE(f, nullptr);
    f->st_Offset = {c.offsetX, 0.0f, 0.0f};
    f->f_TestRadius = 1.0f;
    f->f_Visible = -1.0f;
    EXPECT_EQ(GFX_i_Flare_TestDepth(list_), c.hidden) << c.mode << " " << c.offsetX;
    if (c.share > 0.0f || c.mode != 0) {
      EXPECT_NEAR(f->f_Visible, c.share, 1e-5f) << c.mode << " " << c.offsetX;
    }
  }
  // A light that jumped since the last test, or one behind the camera, is hidden at once.
  GFX_Free(&list_, 0);
  GFX_tdst_Flare_* f = Flare(GFX_Flare, GFX_Cul_Flare_DepthTest);
  ASSERT_NE(f, nullptr);
  f->st_Offset = {1.0f, 0.0f, 0.0f};
  f->f_Intensity = 1.0f;
  f->ul_Flags &= ~GFX_Cul_Flare_Hidden;
  f->st_Pos.z = 11.0f;
  EXPECT_EQ(GFX_i_Flare_TestDepth(list_), 1);
  EXPECT_EQ(f->f_Intensity, 0.0f);
  EXPECT_NE(f->ul_Flags & GFX_Cul_Flare_Hidden, 0u);
  EXPECT_EQ(GFX_i_Flare_TestDepth(list_), 0);  // it stayed there
  f->st_Pos.z = -2.0f;
  f->ul_Flags |= GFX_Cul_Flare_NoMoveCheck;
  EXPECT_EQ(GFX_i_Flare_TestDepth(list_), 1);
}

TEST_F(FlareTest, AHiddenFlareFadesOverItsFadeTimeAndADyingOneIsDeleted) {
  float wall = 1000.0f;
  depth_.scene = [&wall](float, float) { return wall; };
  GFX_tdst_Flare_* f = Flare(GFX_Flare, GFX_Cul_Flare_DepthTest | GFX_Cul_Flare_ColorByIntensity);
  ASSERT_NE(f, nullptr);
  auto* simple = reinterpret_cast<GFX_tdst_SimpleFlare_*>(f);
  simple->ul_HiddenColor = 0xFF000000u;
  // Born hidden: the first visible test makes it fully bright at once, drawn on the plane at z 1.
  Frame(0.25f);
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_EQ(f->f_Intensity, 1.0f);
  EXPECT_EQ(frames_[0].colours[0], 0xFFFFFFFFu);
  EXPECT_NEAR(frames_[0].points[0].z, 1.0f, 1e-5f);
  EXPECT_NEAR(frames_[0].points[2].x - frames_[0].points[0].x, 2 * 0.5f * 0.2f, 1e-5f);
  // Hidden: starts fading, a quarter second a frame over three seconds.
  wall = 5.0f;
  frames_.clear();
  for (int i = 0; i < 11; ++i) Frame(0.25f);
  EXPECT_EQ(frames_.size(), 11u);
  EXPECT_NEAR(f->f_Intensity, 1.0f - 10 * 0.25f / 3.0f, 1e-5f);
  EXPECT_NE(frames_.back().colours[0], 0xFFFFFFFFu);
  // Dying: deleted once the fade reaches 0.
  f->ul_Flags |= GFX_Cul_Flare_Dying;
  for (int i = 0; i < 3 && list_ != nullptr; ++i) Frame(0.25f);
  EXPECT_EQ(list_, nullptr);

  // A fade time of 0 hides in the same frame.
  f = Flare(GFX_Flare, GFX_Cul_Flare_DepthTest);
  f->f_FadeTime = 0.0f;
  wall = 1000.0f;
  frames_.clear();
  Frame(0.25f);
  wall = 5.0f;
  Frame(0.25f);
  EXPECT_EQ(frames_.size(), 1u);
  EXPECT_EQ(f->f_Intensity, 0.0f);

  // A flare that stays hidden long after its fade ended rests at 0, never below it, and draws nothing;
  // shown again, it is fully bright at once.
  GFX_Free(&list_, 0);
  f = Flare(GFX_Flare, GFX_Cul_Flare_DepthTest);
  f->f_FadeTime = 1.0f;
  wall = 1000.0f;
  Frame(0.25f);
  wall = 5.0f;
  for (int i = 0; i < 40; ++i) Frame(0.25f);
  EXPECT_EQ(f->f_Intensity, 0.0f);
  frames_.clear();
  for (int i = 0; i < 4; ++i) Frame(0.25f);
  EXPECT_EQ(f->f_Intensity, 0.0f);
  EXPECT_TRUE(frames_.empty());
  wall = 1000.0f;
  Frame(0.25f);
  EXPECT_EQ(f->f_Intensity, 1.0f);
  EXPECT_EQ(frames_.size(), 1u);
}

TEST_F(FlareTest, TheDeferredTestDecidesTheNextFramesVisibility) {
  float wall = 5.0f;
  depth_.scene = [&wall](float, float) { return wall; };
  OBJ_tdst_GameObject_* owner = Owner();
  GFX_tdst_List_* n = Add(GFX_Flare, 1, owner);
  ASSERT_NE(n, nullptr);
  auto* f = static_cast<GFX_tdst_Flare_*>(n->data);
  f->st_Pos = f->st_LastPos = {0.0f, 0.0f, 10.0f};
  f->ul_Flags = GFX_Cul_Flare_DepthTest | GFX_Cul_Flare_Hidden | GFX_Cul_Flare_HiddenAtTest;
  depth_.ul_DisplayFlags |= GDI_Cul_DF_EffectTest;
  // The render reads no depth of its own: the stored result (hidden) holds, though the wall has gone.
  wall = 1000.0f;
  Frame(0.25f);
  EXPECT_EQ(depth_.reads, 0);
  EXPECT_TRUE(frames_.empty());
  GFX_Test(list_);
  EXPECT_EQ(depth_.reads, 1);
  EXPECT_EQ(f->ul_Flags & GFX_Cul_Flare_HiddenAtTest, 0u);
  Frame(0.25f);
  EXPECT_EQ(frames_.size(), 1u);
  // An owner out of view hides the flare and skips its test.
  owner->uc_InView = 0;
  GFX_Test(list_);
  Frame(0.25f);
  EXPECT_EQ(depth_.reads, 1);
  EXPECT_EQ(frames_.size(), 1u);
  EXPECT_EQ(f->f_Intensity, 0.0f);
}

TEST_F(FlareTest, TheComplexFlareDrawsNineGhostsBlendingFromBlackBelowFullIntensity) {
  GFX_tdst_Flare_* f = Flare(GFX_ComplexFlare, GFX_Cul_Flare_ColorByIntensity);
  ASSERT_NE(f, nullptr);
  f->st_Pos = f->st_LastPos = {1.0f, 0.0f, 10.0f};
  auto* cx = reinterpret_cast<GFX_tdst_ComplexFlare_*>(f);
  Frame(0.25f);
  ASSERT_EQ(frames_.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(frames_[i].colours[0], cx->aul_GhostColor[i]) << i;
    EXPECT_EQ(frames_[i].elements[0].material, cx->al_GhostMaterial[i]) << i;
  }
  // The last ghost (position 1) sits at the screen's centre, on the far side from the light (x 0.1 at
  // z 1): the axis runs from the light through the centre, doubled.
  const auto& last = frames_[8].points;
  EXPECT_NEAR((last[0].x + last[2].x) / 2, -0.1f, 1e-5f);
  EXPECT_NEAR((frames_[1].points[0].x + frames_[1].points[2].x) / 2, 0.1f, 1e-5f);  // position 0: the light
  // Without the depth test intensity stays 1; set lower, colour blends from black with flag 0x2.
  f->ul_Flags |= GFX_Cul_Flare_DepthTest;
  f->ul_Flags &= ~GFX_Cul_Flare_Hidden;
  f->f_Intensity = 0.5f;
  depth_.scene = [](float, float) { return 5.0f; };  // hidden: the fade keeps going
  frames_.clear();
  Frame(0.0f);
  ASSERT_EQ(frames_.size(), 9u);
  EXPECT_EQ(f->f_Intensity, 1.0f);  // newly hidden: starts its fade at 1
  Frame(0.75f);
  ASSERT_EQ(frames_.size(), 18u);
  EXPECT_NEAR(f->f_Intensity, 0.75f, 1e-5f);
  EXPECT_EQ(frames_[9].colours[0], LIGHT_ul_Interpol2Colors(0, cx->aul_GhostColor[0], 0.75f));
}

TEST_F(FlareTest, TheOtherFlareHangsACardOnItsOwnersAxis) {
  OBJ_tdst_GameObject_* owner = Owner();
  owner->pst_GlobalMatrix->T = {0.0f, 0.0f, 10.0f};
  GFX_tdst_List_* n = Add(21, 1, owner);
  ASSERT_NE(n, nullptr);
  auto* f = static_cast<GFX_tdst_AnotherFlare_*>(n->data);
  EXPECT_EQ(f->st_Pos.z, 10.0f);
  EXPECT_EQ(f->st_Axis.y, -1.0f);  // minus the owner's second axis
  EXPECT_EQ(f->f_StretchLimit, 0.8f);
  GFX_Seti(list_, 1, 21101, 0xFF00FF00);
  Frame(0.25f);
  ASSERT_EQ(frames_.size(), 1u);
  ASSERT_EQ(frames_[0].points.size(), 4u);
  EXPECT_EQ(frames_[0].colours[0], 0xFF00FF00u);
  // Width 1 across the view, no height: the card spans x from -1 to 1 at the owner.
  EXPECT_NEAR(std::fabs(frames_[0].points[0].x - frames_[0].points[2].x), 2.0f, 1e-5f);
  // The camera on the card leaves no direction: nothing is drawn.
  f->st_Pos = {0.0f, 0.0f, 0.0f};
  Frame(0.25f);
  EXPECT_EQ(frames_.size(), 1u);
}

TEST_F(FlareTest, TheSunsRaysFollowTheirCountAndTheOctantsTheirVisibility) {
  GFX_tdst_List_* n = Add(18);
  ASSERT_NE(n, nullptr);
  auto* s = static_cast<GFX_tdst_Sun_*>(n->data);
  EXPECT_EQ(s->l_NbRaysComputed, 32);
  for (int i = 0; i < 32; ++i) {
    const GFX_tdst_SunRay_& r = s->ast_Rays[i];
    EXPECT_EQ(r.uc_NextOctant, (r.uc_Octant + 1) % 8) << i;
    EXPECT_GE(r.f_Length, i % 2 == 0 ? 10.0f : 2.0f) << i;
    EXPECT_NEAR(r.f_Cos * r.f_Cos + r.f_Sin * r.f_Sin, 1.0f, 1e-2f) << i;
  }
  // A new count takes effect only through 18100: odd counts lose one, the most is 128.
  struct Case {
    int32_t asked, rays;
  } const counts[] = {{33, 32}, {200, 128}, {-4, 0}, {1, 0}};
  for (const Case& c : counts) {
    const int32_t before = s->l_NbRaysComputed;
    GFX_Seti(list_, 1, 18101, c.asked);
    EXPECT_EQ(s->l_NbRaysComputed, before) << c.asked;
    GFX_Seti(list_, 1, 18100, 0);
    EXPECT_EQ(s->l_NbRaysComputed, c.rays) << c.asked;
  }
  GFX_Seti(list_, 1, 18101, 32);
  GFX_Seti(list_, 1, 18100, 0);

  // In front of the camera, all visible: the octants brighten towards 1 over the smoothing time.
  s->st_Pos = s->st_PrevPos = {0.0f, 0.0f, 50.0f};
  s->ul_Color = 0xFFFFFFFFu;
  depth_.scene = [](float, float) { return 1000.0f; };
  Frame(0.05f);  // rate 0.1 / 0.05 = 2: halfway
  EXPECT_EQ(s->ul_OctantMask & 0x1FF, 0u);
  EXPECT_NEAR(s->af_Octant[0], 0.5f, 1e-5f);
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_EQ(frames_[0].elements[0].triangles.size(), 32u);
  // A wall just right of the centre hides the ring's right side (octants 0, 1 and 7; the ring's points are
  // 6.4 pixels from the centre at z 50).
  depth_.scene = [](float x, float) { return x > 322.0f ? 5.0f : 1000.0f; };
  frames_.clear();
  Frame(0.05f);
  EXPECT_EQ(s->ul_OctantMask & 0xFF, 0x83u);
  EXPECT_EQ(s->ul_OctantMask >> 16 & 0x1FF, 0u);  // the test before
  // Hidden by the script: every octant goes dark; all black draws nothing.
  s->uc_Hide = 1;
  frames_.clear();
  for (int i = 0; i < 60; ++i) Frame(0.05f);
  EXPECT_LT(s->af_Octant[3], 1e-6f);
  EXPECT_TRUE(frames_.size() < 60u);
  // Behind the camera: nothing drawn, the brightness kept.
  s->uc_Hide = 0;
  s->st_Pos = s->st_PrevPos = {0.0f, 0.0f, -50.0f};
  frames_.clear();
  Frame(0.05f);
  EXPECT_TRUE(frames_.empty());
  EXPECT_NE(s->ul_Flags & GFX_Cul_Sun_Behind, 0u);
}

}  // namespace

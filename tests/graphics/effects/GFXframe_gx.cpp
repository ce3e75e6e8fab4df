// Effects drawn through the real GX device: a bar gauge, a ripple wave, a spark streak, the screen fades,
// a table, a smoke puff, a sand grain, a water drop, a lightning bolt, a speed line, an explosion sprite
// and a profiler ribbon fill the shared scratch geometry (or draw their rectangle), the effect list's
// screen pass draws them as the world render does, and the embedded frame buffer shows their pixels in
// their colours where they must be and nothing where they must not. A flare and a sun of the automatic
// list test the depth the rasteriser wrote under their light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "graphics/display/SOFT.h"
#include "graphics/effects/GFXBars.h"
#include "graphics/effects/GFXFlare.h"
#include "graphics/effects/GFXdraw.h"
#include "graphics/effects/GFXwater.h"
#include "graphics/effects/GFXtable.h"
#include "graphics/effects/GFXspeed.h"
#include "graphics/effects/GFXSmoke.h"
#include "graphics/effects/GFXSand.h"
#include "graphics/effects/GFXLightning.h"
#include "graphics/effects/GFXProfiler.h"
#include "graphics/effects/GFXExplode.h"
#include "graphics/effects/GFXripple.h"
#include "graphics/effects/GFXspark.h"
#include "tests/graphics/effects/effect_family.h"
#include "tests/graphics/effects/frame_gx.h"
#include "tests/graphics/gx_device_fixture.h"

namespace {

using gx_test::Channel;
using gx_test::kEfbWidth;

class EffectFrameTest : public gx_test::KitDrawTest<> {
 protected:
  void SetUp() override {
    gx_test::KitDrawTest<>::SetUp();
    if (HasFatalFailure()) return;
    DeleteDevice();
    device_ = new fx_test::FrameGX;
    MATH_InitModule();
    GFX_SetShellHooks(&fx_test::kShell);
    fx_test::g_engineRunning = 1;
    CTimeManager::sm_pInstance = &time_;
    crt::srand(1);
    owner_ = fx_test::MakeObject(OBJ_IdFlag_Visual);
    owner_->uc_InView = 1;
    // The frame's start with the camera at the origin, then the screen pass's set-up (identity camera,
    // its projection and inverse, the matrix stack from it, the screen-space render mode).
    gx_test::SetPerspectiveCamera(device_);
    device_->st_Camera.f_NearPlane = 0.05f;
    MATH_SetIdentityMatrix(&device_->st_Camera.st_Matrix);
    SOFT_l_MatrixStack_Init(&device_->st_MatrixStack);
    device_->BeforeDisplay();
    CAM_Inverse(&device_->st_Camera);
    SOFT_MatrixStack_Reset(&device_->st_MatrixStack, &device_->st_Camera.st_InverseMatrix);
    device_->ul_DrawMask = device_->ul_DefaultDrawMask;
  }
  void TearDown() override {
    GFX_Free(&list_, 0);
    GFX_End();
    if (owner_ != nullptr) fx_test::RemoveObject(owner_, 0);
    CTimeManager::sm_pInstance = nullptr;
    GFX_SetShellHooks(nullptr);
    gx_test::KitDrawTest<>::TearDown();
  }
  GFX_tdst_List_* Add(int8_t type) {
    if (GFX_i_AddSorted(&list_, type, 1, owner_) != 1) return nullptr;
    GFX_FlagSet(list_, 1, 0, 1);
    return GFX_pst_FindById(&list_, 1);
  }
  // One screen pass of the sorted list, as the world render runs it, then the frame buffer.
  std::vector<uint32_t> Frame(float dt) {
    time_.m_DT = time_.m_RealDT = dt;
    device_->ul_RenderMode |= 0x800;
    GFX_Render(&list_, 1);
    device_->ul_RenderMode &= ~0x800u;
    return gx_test::ReadEfb();
  }
  static bool Is(uint32_t c, uint32_t rgb) {
    for (int shift : {16, 8, 0})
      if (std::abs(static_cast<int>(Channel(c, shift)) - static_cast<int>(Channel(rgb, shift))) > 2) return false;
    return true;
  }
  static uint32_t At(const std::vector<uint32_t>& efb, int x, int y) {
    return efb[static_cast<size_t>(y) * kEfbWidth + x] & 0xFFFFFFu;
  }

  CTimeManager time_;
  GFX_tdst_List_* list_ = nullptr;
  OBJ_tdst_GameObject_* owner_ = nullptr;
};

TEST_F(EffectFrameTest, ABarGaugeFillsItsRectangleInGrey) {
  ASSERT_NE(Add(GFX_Bar), nullptr);
  // x 64 to 128, y 44.8 to 224 of the 640 x 448 screen; the standard gauge half full.
  const float f[] = {0.1f, 0.1f, 0.1f, 0.4f, 0.5f};
  for (int k = 0; k < 5; ++k) GFX_Setf(list_, 1, 23000 + k, f[k]);
  GFX_Seti(list_, 1, 23100, 2);
  GFX_Seti(list_, 1, 23101, 3);
  const std::vector<uint32_t> efb = Frame(0.25f);
  for (const auto& [x, y] : {std::pair{70, 60}, std::pair{120, 200}, std::pair{96, 150}}) {
    const uint32_t c = At(efb, x, y);
    EXPECT_NEAR(Channel(c, 16), 0x80, 2) << x << "," << y;
    EXPECT_NEAR(Channel(c, 8), 0x80, 2) << x << "," << y;
    EXPECT_NEAR(Channel(c, 0), 0x80, 2) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{60, 150}, std::pair{132, 150}, std::pair{96, 40}, std::pair{96, 230}})
    EXPECT_EQ(At(efb, x, y), 0u) << x << "," << y;
}

TEST_F(EffectFrameTest, ARippleWaveIsASquareInItsColourFacingTheCamera) {
  ASSERT_NE(Add(20), nullptr);
  GFX_Seti(list_, 1, 20100, 1);
  GFX_Setf(list_, 1, 20002, 0.0f);  // one wave
  GFX_Setf(list_, 1, 20001, 2.0f);  // two units of side a second
  GFX_Seti(list_, 1, 20101, static_cast<int32_t>(0xFF00FF00u));
  GFX_Seti(list_, 1, 20102, static_cast<int32_t>(0xFF00FF00u));
  // Five units ahead; the wave runs along -J and grows along K: J ahead, K down the screen.
  MATH_tdst_Matrix_& m = *owner_->pst_GlobalMatrix;
  m.I = {1, 0, 0};
  m.J = {0, 0, -1};
  m.K = {0, 1, 0};
  m.T = {0, 0, 5};
  // After half a second: a side of one unit, five and a half units ahead, about 58 pixels across.
  const std::vector<uint32_t> efb = Frame(0.5f);
  for (const auto& [x, y] : {std::pair{320, 224}, std::pair{300, 205}, std::pair{340, 243}}) {
    const uint32_t c = At(efb, x, y);
    EXPECT_EQ(Channel(c, 16), 0u) << x << "," << y;
    EXPECT_EQ(Channel(c, 8), 0xFFu) << x << "," << y;
    EXPECT_EQ(Channel(c, 0), 0u) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{320, 180}, std::pair{320, 268}, std::pair{276, 224}, std::pair{364, 224}})
    EXPECT_EQ(At(efb, x, y), 0u) << x << "," << y;
}

TEST_F(EffectFrameTest, ASparkStreaksAwayFromItsOwnerInItsColour) {
  GFX_tdst_List_* n = Add(9);
  ASSERT_NE(n, nullptr);
  auto* s = static_cast<GFX_tdst_Spark_*>(n->data);
  GFX_Seti(list_, 1, 9100, 1);
  GFX_Setf(list_, 1, 9001, 4.0f);  // speed 4 to 4
  GFX_Setf(list_, 1, 9002, 4.0f);
  GFX_Setf(list_, 1, 9003, 1.0f);  // no drag
  GFX_Setf(list_, 1, 9004, 0.1f);  // at most a tenth of a unit thick
  GFX_Seti(list_, 1, 9101, static_cast<int32_t>(0xFF0000FFu));
  s->st_Dir = {1, 0, 0};
  s->st_Gravity = {0, 0, 0};
  s->st_Pos = {0, 0, 5};
  const std::vector<uint32_t> efb = Frame(0.1f);
  ASSERT_EQ(s->l_Live, 1);
  // Red pixels only on the streak's row band, right of the owner.
  int red = 0, elsewhere = 0;
  for (int y = 200; y < 248; ++y)
    for (int x = 280; x < 400; ++x) {
      const uint32_t c = At(efb, x, y);
      if (c == 0) continue;
      const bool isRed = Channel(c, 16) == 0xFF && Channel(c, 8) == 0 && Channel(c, 0) == 0;
      if (isRed && x >= 316 && y >= 216 && y <= 232) ++red;
      else ++elsewhere;
    }
  EXPECT_GT(red, 20);
  EXPECT_EQ(elsewhere, 0);
}

// Screen effects of one colour: where the colour must show and where the frame must stay black. Colour
// words are read with red in the low byte; green is green either way.
constexpr int32_t kGreen = static_cast<int32_t>(0xFF00FF00u);

TEST_F(EffectFrameTest, AFadeWithoutDurationsCoversTheScreenInItsFirstColour) {
  ASSERT_NE(Add(11), nullptr);
  GFX_Seti(list_, 1, 11100, kGreen);
  const std::vector<uint32_t> efb = Frame(0.02f);
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{637, 445}, std::pair{320, 224}})
    EXPECT_TRUE(Is(At(efb, x, y), 0x00FF00)) << x << "," << y;
}

TEST_F(EffectFrameTest, ABorderFadeInFractionsCoversTheBandAroundTheMiddleHalf) {
  ASSERT_NE(Add(14), nullptr);
  GFX_Seti(list_, 1, 14100, 0x3);
  GFX_Setf(list_, 1, 14000, 0.5f);
  GFX_Setf(list_, 1, 14001, 0.5f);
  GFX_Seti(list_, 1, 14101, kGreen);
  const std::vector<uint32_t> efb = Frame(0.02f);
  for (const auto& [x, y] : {std::pair{20, 20}, std::pair{620, 430}, std::pair{100, 224}, std::pair{320, 40}})
    EXPECT_TRUE(Is(At(efb, x, y), 0x00FF00)) << x << "," << y;
  for (const auto& [x, y] : {std::pair{320, 224}, std::pair{200, 150}, std::pair{440, 300}})
    EXPECT_EQ(At(efb, x, y), 0u) << x << "," << y;
}

// A flare of the automatic list against the depth the rasteriser wrote: gone (its fade time 0) while an
// opaque square nearer the camera covers its light, drawn over the scene as soon as the depth under the
// light lies behind it again. Between the passes the depth is cleared as the world render clears it. The
// camera's near plane is 1, the unit the depth read-back counts in.
class FlareFrameTest : public EffectFrameTest {
 protected:
  void SetUp() override {
    EffectFrameTest::SetUp();
    if (HasFatalFailure()) return;
    device_->st_Camera.f_NearPlane = 1.0f;
    device_->BeforeDisplay();
    CAM_Inverse(&device_->st_Camera);
    SOFT_MatrixStack_Reset(&device_->st_MatrixStack, &device_->st_Camera.st_InverseMatrix);
    device_->ul_DrawMask = device_->ul_DefaultDrawMask;
  }
  // An opaque red square, `half` units from its centre to its sides, about (0, y, z), drawn with depth
  // compare and update as scene geometry is.
  void Occluder(float y, float z, float half) {
    GFX_NeedGeom(4, 4, 2, 1);
    // The view and the drawn object as the effect passes set them.
    SOFT_MatrixStack_PopAll(&device_->st_MatrixStack);
    device_->SetViewMatrix(device_->st_MatrixStack.pst_CurrentMatrix);
    device_->pst_CurrentObject = GFX_gpst_GO;
    device_->EnableLighting(0);
    MATH_tdst_Vector_* p = GFX_pst_Points();
    p[0] = {-half, y - half, z}, p[1] = {half, y - half, z}, p[2] = {half, y + half, z}, p[3] = {-half, y + half, z};
    GFX_SetSpriteUVs();
    GFX_SetTriangle(&GFX_pst_Triangles()[0], 0, 1, 2, 0, 1, 2);
    GFX_SetTriangle(&GFX_pst_Triangles()[1], 2, 3, 0, 2, 3, 0);
    for (int i = 0; i < 4; ++i) GFX_pul_Colors()[i] = 0xFF0000FFu;
    GFX_DrawScratch(0x20u | 0x100u, 0x1000000u | 0x800u);
  }
  std::vector<uint32_t> Pass(float dt) {
    time_.m_DT = time_.m_RealDT = dt;
    GFX_Render(&automatic_, 0);
    return gx_test::ReadEfb();
  }
  void TearDown() override {
    GFX_Free(&automatic_, 0);
    EffectFrameTest::TearDown();
  }
  GFX_tdst_List_* automatic_ = nullptr;
};

TEST_F(FlareFrameTest, TheFlareHidesBehindANearerSquareAndShowsOverAFartherOne) {
  const int32_t id = GFX_i_Add(&automatic_, 4, nullptr);
  ASSERT_GE(id, 1024);
  const auto uid = static_cast<uint16_t>(id);
  GFX_tdst_List_* node = GFX_pst_FindById(&automatic_, uid);
  ASSERT_NE(node, nullptr);
  auto* f = static_cast<GFX_tdst_Flare_*>(node->data);
  // Above the middle of the screen, so that the depth is read on the light's own row (row 144), not on
  // its mirror image below the middle.
  f->st_Pos = f->st_LastPos = {0.0f, -2.0f, 10.0f};
  GFX_FlagSet(automatic_, uid, 0, 1);
  GFX_Setf(automatic_, uid, 4000, 5.0f);  // a tenth of a unit at the plane one unit ahead
  GFX_Setf(automatic_, uid, 4001, 0.0f);  // hidden at once
  GFX_Seti(automatic_, uid, 4102, kGreen);
  const auto greenAt = [](const std::vector<uint32_t>& efb, int x, int y) { return Is(At(efb, x, y), 0x00FF00); };

  // A square half as far on the mirror row below the middle hides nothing: the green square about the
  // light, nothing beyond it.
  Occluder(1.0f, 5.0f, 0.05f);
  std::vector<uint32_t> efb = Pass(0.02f);
  EXPECT_EQ(f->f_Intensity, 1.0f);
  EXPECT_TRUE(Is(At(efb, 320, 304), 0xFF0000)) << std::hex << At(efb, 320, 304);
  for (const auto& [x, y] : {std::pair{320, 144}, std::pair{300, 130}, std::pair{340, 158}})
    EXPECT_TRUE(greenAt(efb, x, y)) << x << "," << y;
  for (const auto& [x, y] : {std::pair{320, 70}, std::pair{230, 144}, std::pair{410, 144}})
    EXPECT_EQ(At(efb, x, y), 0u) << x << "," << y;

  // One that covers the light: the depth read under it is nearer than the light, and it is gone at once.
  Occluder(-1.0f, 5.0f, 0.05f);
  efb = Pass(0.02f);
  EXPECT_EQ(f->f_Intensity, 0.0f);
  EXPECT_NE(f->ul_Flags & GFX_Cul_Flare_Hidden, 0u);
  EXPECT_TRUE(Is(At(efb, 320, 144), 0xFF0000)) << std::hex << At(efb, 320, 144);

  // Once the depth is cleared, a square twice as far hides nothing: the flare is back at once, over it.
  device_->Clear(6, 0);
  Occluder(-4.0f, 20.0f, 0.5f);
  efb = Pass(0.02f);
  EXPECT_EQ(f->f_Intensity, 1.0f);
  EXPECT_TRUE(greenAt(efb, 320, 144));

  // Covered again: gone again.
  device_->Clear(6, 0);
  Occluder(-1.0f, 5.0f, 0.05f);
  efb = Pass(0.02f);
  EXPECT_EQ(f->f_Intensity, 0.0f);
  EXPECT_TRUE(Is(At(efb, 320, 144), 0xFF0000)) << std::hex << At(efb, 320, 144);
}

// The display's clear of the depth over its viewport (Clear(6), as a frame's passes clear it) leaves
// the far depth, which a peek reads as a 24-bit word like any other: a flare tested over the cleared area,
// beside the scene's geometry, is in front of it.
TEST_F(FlareFrameTest, AFlareOverTheClearedDepthShows) {
  const int32_t id = GFX_i_Add(&automatic_, 4, nullptr);
  ASSERT_GE(id, 1024);
  const auto uid = static_cast<uint16_t>(id);
  auto* f = static_cast<GFX_tdst_Flare_*>(GFX_pst_FindById(&automatic_, uid)->data);
  f->st_Pos = f->st_LastPos = {0.0f, -2.0f, 10.0f};
  GFX_FlagSet(automatic_, uid, 0, 1);
  GFX_Setf(automatic_, uid, 4000, 5.0f);
  GFX_Setf(automatic_, uid, 4001, 0.0f);
  GFX_Seti(automatic_, uid, 4102, kGreen);
  device_->Clear(6, 0);
  Occluder(1.0f, 5.0f, 0.05f);  // on the mirror row, away from the light
  std::vector<uint32_t> depth(static_cast<size_t>(kEfbWidth) * gx_test::kEfbHeight);
  GXHostReadEfbDepth(depth.data(), kEfbWidth, gx_test::kEfbHeight);
  EXPECT_EQ(std::count_if(depth.begin(), depth.end(), [](uint32_t z) { return z > 0xFFFFFFu; }), 0);
  uint32_t z = 0;
  GXPeekZ(320, 144, &z);
  EXPECT_EQ(z, 0xFFFFFFu);
  const std::vector<uint32_t> efb = Pass(0.02f);
  EXPECT_EQ(f->f_Intensity, 1.0f);
  EXPECT_TRUE(Is(At(efb, 320, 144), 0x00FF00)) << std::hex << At(efb, 320, 144);
}

// Where a colour shows in a frame: the bounding box of its pixels and their count.
struct Spread {
  int x0 = kEfbWidth, y0 = gx_test::kEfbHeight, x1 = -1, y1 = -1, n = 0;
};
Spread Find(const std::vector<uint32_t>& efb, bool (*of)(uint32_t)) {
  Spread s;
  for (int y = 0; y < gx_test::kEfbHeight; ++y)
    for (int x = 0; x < kEfbWidth; ++x) {
      if (!of(efb[static_cast<size_t>(y) * kEfbWidth + x] & 0xFFFFFFu)) continue;
      s.x0 = std::min(s.x0, x), s.y0 = std::min(s.y0, y), s.x1 = std::max(s.x1, x), s.y1 = std::max(s.y1, y);
      ++s.n;
    }
  return s;
}
bool Green(uint32_t c) { return Channel(c, 16) < 3 && Channel(c, 8) > 250 && Channel(c, 0) < 3; }
bool White(uint32_t c) { return Channel(c, 16) > 250 && Channel(c, 8) > 250 && Channel(c, 0) > 250; }
bool Lit(uint32_t c) { return c != 0; }
// Effects in the screen pass's camera space: x right, y down the screen, z ahead. A point at depth z lands
// 426.7 x / z pixels right of the middle column and 398.2 y / z below the middle row.
constexpr float kPixelsX = 426.67f, kPixelsY = 398.2f;
void ExpectBox(const Spread& s, float x0, float y0, float x1, float y1, int slack = 3) {
  EXPECT_NEAR(s.x0, 320.0f + kPixelsX * x0, slack);
  EXPECT_NEAR(s.x1, 320.0f + kPixelsX * x1, slack);
  EXPECT_NEAR(s.y0, 224.0f + kPixelsY * y0, slack);
  EXPECT_NEAR(s.y1, 224.0f + kPixelsY * y1, slack);
}

TEST_F(EffectFrameTest, ATableWithADepthFillsItsCellsOverTheTopLeft) {
  GFX_tdst_List_* n = Add(7);
  ASSERT_NE(n, nullptr);
  GFX_Seti(list_, 1, 7103, kGreen);
  // No parameter sets the depth and at its create value 0 every point falls on the eye; one unit ahead
  // the default eight by eight cells of a tenth cover 0.8 of the screen each way from the top left.
  static_cast<GFX_tdst_Table_*>(n->data)->f_Depth = 1.0f;
  const Spread s = Find(Frame(0.02f), Green);
  EXPECT_NEAR(s.x0, 0, 2);
  EXPECT_NEAR(s.y0, 0, 2);
  EXPECT_NEAR(s.x1, 0.8f * 640.0f, 3);
  EXPECT_NEAR(s.y1, 0.8f * 448.0f, 3);
  EXPECT_GT(s.n, 0.98f * 512 * 358);
}

TEST_F(EffectFrameTest, ASmokePuffIsASquareOfItsSizeAtItsPlace) {
  GFX_tdst_List_* n = Add(6);
  ASSERT_NE(n, nullptr);
  auto* smoke = static_cast<GFX_tdst_Smoke_*>(n->data);
  GFX_Seti(list_, 1, 6100, 1);
  GFX_Setf(list_, 1, 6000, 1.0f);  // lifetime
  GFX_Setf(list_, 1, 6002, 2.0f);  // sizes 2 to 6
  GFX_Setf(list_, 1, 6003, 6.0f);
  GFX_Seti(list_, 1, 6101, kGreen);
  GFX_Seti(list_, 1, 6102, kGreen);
  smoke->st_EmitPos = {0.0f, 0.0f, 10.0f};
  smoke->st_EmitSpeed = {0.0f, 0.0f, 0.0f};
  GFX_Seti(list_, 1, 6103, 0);
  // Halfway through its life: 4 across, 2 either side of its place ten ahead.
  const Spread s = Find(Frame(0.5f), Green);
  ExpectBox(s, -0.2f, -0.2f, 0.2f, 0.2f);
  EXPECT_GT(s.n, 0.95f * (2 * 85) * (2 * 80));
}

TEST_F(EffectFrameTest, ASandGrainIsAWhiteSquareAtItsOwner) {
  GFX_tdst_List_* n = Add(22);
  ASSERT_NE(n, nullptr);
  owner_->pst_GlobalMatrix->T = {1.0f, 0.5f, 10.0f};
  GFX_FlagSet(list_, 1, 8, 1);  // placed from the owner
  GFX_Seti(list_, 1, 22100, 1);
  GFX_Setf(list_, 1, 22003, 1.0f);  // period
  GFX_Setf(list_, 1, 22005, 10.0f);  // lifetime
  GFX_Setf(list_, 1, 22000, 1.0f);  // sizes
  GFX_Setf(list_, 1, 22001, 1.0f);
  fx_test::g_engineRunning = 0;  // the grain stays where it is born
  Frame(0.1f);
  const Spread s = Find(Frame(0.0f), White);
  // One either side of the owner's place.
  ExpectBox(s, 0.0f, -0.05f, 0.2f, 0.15f);
}

TEST_F(EffectFrameTest, AWaterDropIsATriangleStreakingBehindItsFlight) {
  GFX_tdst_List_* n = Add(10);
  ASSERT_NE(n, nullptr);
  auto* w = static_cast<GFX_tdst_Water_*>(n->data);
  GFX_Seti(list_, 1, 10100, 1);
  GFX_Seti(list_, 1, 10102, 0);
  GFX_Setf(list_, 1, 10000, 1.0f);  // life
  GFX_Setf(list_, 1, 10001, 2.0f);  // size 2 to 2
  GFX_Setf(list_, 1, 10002, 2.0f);
  GFX_Setf(list_, 1, 10003, 1.0f);
  GFX_Seti(list_, 1, 10103, kGreen);
  ASSERT_EQ(w->ul_Count, 1u);
  w->dst_Drops[0].st_Pos = {0.0f, 0.0f, 10.0f};
  w->dst_Drops[0].st_Speed = {1.0f, 0.0f, 0.0f};
  // Flying along x: the streak runs 2 back from 1 ahead of the drop, its side 2 along y.
  const std::vector<uint32_t> efb = Frame(0.0f);
  const Spread s = Find(efb, Green);
  ExpectBox(s, -0.1f, 0.0f, 0.1f, 0.2f);
  // Half the box: a right-angled triangle.
  EXPECT_NEAR(s.n, 0.5f * 85 * 80, 0.1f * 85 * 80);
}

TEST_F(EffectFrameTest, ALightningBoltIsAThinStripBrightestInItsMiddle) {
  GFX_tdst_List_* n = Add(2);
  ASSERT_NE(n, nullptr);
  auto* l = static_cast<GFX_tdst_Lightning_*>(n->data);
  GFX_Seti(list_, 1, 2100, 1);
  GFX_Seti(list_, 1, 2102, kGreen);
  l->st_Start = {-1.0f, 0.0f, 10.0f};
  l->st_End = {1.0f, 0.0f, 10.0f};
  fx_test::g_engineRunning = 0;  // the shape stays straight
  const std::vector<uint32_t> efb = Frame(0.02f);
  const Spread s = Find(efb, Lit);
  ExpectBox(s, -0.1f, -0.01f, 0.1f, 0.01f, 8);
  EXPECT_TRUE(Is(At(efb, 320, 224), 0x00FF00)) << std::hex << At(efb, 320, 224);
  // Fading to black at both ends.
  EXPECT_LT(Channel(At(efb, 284, 224), 8), 0x40u);
  EXPECT_LT(Channel(At(efb, 356, 224), 8), 0x40u);
}

TEST_F(EffectFrameTest, ASpeedLineRunsFromWhereItsPointWasToWhereItIs) {
  ASSERT_NE(Add(8), nullptr);
  GFX_Setf(list_, 1, 8002, 10.0f);  // the point ten ahead
  GFX_Setf(list_, 1, 8003, 1.0f);   // life
  Frame(0.02f);                     // takes the point
  // The camera steps 2 to the right: the point was 2 right of where it now stands in view.
  device_->st_Camera.st_Matrix.T.x = 2.0f;
  CAM_Inverse(&device_->st_Camera);
  SOFT_MatrixStack_Reset(&device_->st_MatrixStack, &device_->st_Camera.st_InverseMatrix);
  const Spread s = Find(Frame(0.02f), White);
  ExpectBox(s, -0.2f, -0.05f, 0.0f, 0.05f);
}

TEST_F(EffectFrameTest, AnExplosionSpriteShowsWhereItsParticleIsInItsColour) {
  GFX_tdst_List_* n = Add(13);
  ASSERT_NE(n, nullptr);
  auto* e = static_cast<GFX_tdst_Explode_*>(n->data);
  owner_->pst_GlobalMatrix->T = {0.0f, 0.0f, 10.0f};
  GFX_FlagSet(list_, 1, 8, 1);  // placed from the owner
  GFX_Seti(list_, 1, 13100, 1);
  GFX_Setf(list_, 1, 13008, 1.0f);
  GFX_Setf(list_, 1, 13003, 1.0f);  // the colour phases
  GFX_Setf(list_, 1, 13004, 1.0f);
  GFX_Setf(list_, 1, 13005, 1.0f);  // sizes
  GFX_Setf(list_, 1, 13006, 1.0f);
  GFX_Seti(list_, 1, 13103, kGreen);
  GFX_Seti(list_, 1, 13104, kGreen);
  GFX_Seti(list_, 1, 13105, kGreen);
  GFX_Seti(list_, 1, 13106, 1);
  fx_test::g_engineRunning = 0;  // born, and then still
  Frame(0.1f);
  const std::vector<uint32_t> efb = Frame(0.0f);
  ASSERT_GE(e->l_NbParticles, 1);
  const GFX_tdst_ExplodeParticle_& p = e->dst_Particles[0];
  ASSERT_EQ(p.uw_Free, 0);
  const Spread s = Find(efb, Lit);
  ASSERT_GT(s.n, 0);
  const float z = p.st_Pos.z, r = p.f_Size * 1.415f;  // the square turned by its rotation fits this
  EXPECT_GE(s.x0, 320.0f + kPixelsX * (p.st_Pos.x - r) / z - 2);
  EXPECT_LE(s.x1, 320.0f + kPixelsX * (p.st_Pos.x + r) / z + 2);
  EXPECT_GE(s.y0, 224.0f + kPixelsY * (p.st_Pos.y - r) / z - 2);
  EXPECT_LE(s.y1, 224.0f + kPixelsY * (p.st_Pos.y + r) / z + 2);
  EXPECT_GT(s.n, 0.9f * 2 * (kPixelsX * p.f_Size / z) * (kPixelsY * p.f_Size / z));
  const Spread green = Find(efb, Green);
  EXPECT_EQ(green.n, s.n) << "in the particle's colour";
}

// A profile of two points one unit either side of its emission frame's origin, joined by one edge: each
// frame lays a row where the origin stands, in a ring of six rows. After six frames the ring holds the
// rows of frames 2 to 6 (the row after the newest is emptied, so the first frame's row is not joined),
// and the ribbon is the strip between them: two units across, from the second origin to the last.
TEST_F(EffectFrameTest, AProfilerRibbonIsTheStripBetweenItsLastRows) {
  GFX_tdst_List_* n = Add(12);
  ASSERT_NE(n, nullptr);
  auto* p = static_cast<GFX_tdst_Profiler_*>(n->data);
  // Two points, one edge, six rows; edge 0 from point 0 to point 1; both points green.
  const int32_t ints[][2] = {{12100, 2}, {12101, 1}, {12102, 6},      {12105, 0}, {12106, 0},
                             {12107, 1}, {12104, 0}, {12109, kGreen}, {12104, 1}, {12109, kGreen}};
  for (const auto& [number, value] : ints) GFX_Seti(list_, 1, number, value);
  ASSERT_EQ(p->ul_Valid, 1u);
  // No parameter sets the local positions or the emission frame: the record's fields are set.
  p->dst_Points[0].st_Pos = {-1.0f, 0.0f, 0.0f};
  p->dst_Points[1].st_Pos = {1.0f, 0.0f, 0.0f};
  p->st_X = {1, 0, 0}, p->st_Y = {0, 1, 0}, p->st_T = {0, 0, 1};
  GFX_Seti(list_, 1, 12103, 1);
  std::vector<uint32_t> efb;
  for (int k = 0; k < 6; ++k) {
    p->st_Origin = {0.0f, -1.0f + 0.4f * static_cast<float>(k), 10.0f};
    // The frame shown is the last one alone: the first frames also join the ring's first row, which no
    // frame laid (its points are at the eye), to the second.
    if (k == 5) device_->Clear(7, 0);
    efb = Frame(0.02f);
  }
  const Spread s = Find(efb, Lit);
  ExpectBox(s, -0.1f, -0.06f, 0.1f, 0.1f);
  const float area = 2 * kPixelsX * 0.1f * 1.6f * kPixelsY * 0.1f;  // two units by 1.6, ten ahead
  EXPECT_NEAR(s.n, area, 0.03f * area);
  EXPECT_EQ(Find(efb, Green).n, s.n) << "in the points' colour";
}

// A sun of four long rays (its short rays of no length), a quarter turn apart, with the occlusion test on
// over a cleared depth: every octant is seen, and each ray is a thin triangle in the sun's colour from one
// length behind the centre to three beyond it, its far end one width across. No vector setter and no
// owner place the sun: its position is its record's.
TEST_F(FlareFrameTest, ASunOverAClearedFrameDrawsItsRaysInItsColour) {
  const int32_t id = GFX_i_Add(&automatic_, 18, nullptr);
  ASSERT_GE(id, 1024);
  const auto uid = static_cast<uint16_t>(id);
  auto* sun = static_cast<GFX_tdst_Sun_*>(GFX_pst_FindById(&automatic_, uid)->data);
  sun->st_Pos = {0.0f, 0.0f, 10.0f};
  GFX_FlagSet(automatic_, uid, 0, 1);
  const struct {
    int32_t number;
    float value;
  } floats[] = {{18000, 0.0f}, {18001, 1.0f}, {18002, 1.0f}, {18003, 0.25f}, {18004, 0.25f},
                {18005, 0.0f}, {18006, 0.0f}, {18007, 0.0f}, {18008, 0.0f},  {18009, 0.0f}};
  for (const auto& f : floats) GFX_Setf(automatic_, uid, f.number, f.value);
  GFX_Seti(automatic_, uid, 18101, 8);
  GFX_Seti(automatic_, uid, 18100, 0);
  GFX_Seti(automatic_, uid, 18102, kGreen);
  device_->Clear(6, 0);
  // A frame as long as the smoothing time: the octants reach their brightness at once.
  const std::vector<uint32_t> efb = Pass(0.1f);
  EXPECT_EQ(sun->ul_OctantMask & 0x1FFu, 0u);
  for (float b : sun->af_Octant) EXPECT_EQ(b, 1.0f);
  const Spread s = Find(efb, Lit);
  EXPECT_EQ(Find(efb, Green).n, s.n) << "in the sun's colour";
  ExpectBox(s, -0.3f, -0.3f, 0.3f, 0.3f);
  // Each ray's part more than one length from the centre, three quarters of its area, is its own.
  const float unit = kPixelsX * kPixelsY / 100.0f, ray = 4.0f * 0.25f;
  EXPECT_GT(s.n, 0.97f * 4 * 0.75f * ray * unit);
  EXPECT_LT(s.n, 1.03f * 4 * ray * unit);
  // The rays' far ends are lit; between the rays, on the diagonals, nothing.
  for (const auto& [x, y] : {std::pair{320 + 120, 224}, std::pair{320 - 120, 224}, std::pair{320, 224 + 110},
                             std::pair{320, 224 - 110}})
    EXPECT_TRUE(Green(At(efb, x, y))) << x << "," << y;
  for (const auto& [x, y] : {std::pair{320 + 60, 224 + 60}, std::pair{320 - 60, 224 - 60}})
    EXPECT_EQ(At(efb, x, y), 0u) << x << "," << y;
}

}  // namespace

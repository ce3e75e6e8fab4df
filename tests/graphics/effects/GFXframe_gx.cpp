// Effects drawn through the real GX device: a bar gauge, a ripple wave, a spark streak and the screen
// fades fill the shared scratch geometry (or draw their rectangle), the effect list's screen pass draws
// them as the world render does, and the embedded frame buffer shows their pixels in their colours where
// they must be and nothing where they must not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/display/SOFT.h"
#include "graphics/effects/GFXBars.h"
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

}  // namespace

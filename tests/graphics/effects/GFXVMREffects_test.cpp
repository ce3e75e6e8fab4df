// The time effects against a recording after-effects interface (which forwards to the display's): the
// requests, the rewind's countdown, ramps, oscillation and count back up, the slow motion's and the
// haste's overlay saved and given back, the pulses and the flash, and what the destroy releases.
#include "graphics/effects/GFXVMREffects.h"

#include <cmath>
#include <vector>

#include "graphics/display/GDIafterfx.h"
#include "tests/graphics/effects/effect_family.h"

namespace {

struct Call {
  uint32_t effect, index;
  float value;
};
std::vector<Call> g_sets;
std::vector<std::pair<uint32_t, bool>> g_holds;

const GFX_tdst_AfterFxOps_ kRecorder = {
    [](uint32_t bits, bool on) { GFX_gst_DisplayAfterFx.pfn_SetState(bits, on); },
    [](uint32_t e, uint32_t i, float v) {
      g_sets.push_back({e, i, v});
      GFX_gst_DisplayAfterFx.pfn_SetParameter(e, i, v);
    },
    [](uint32_t e, uint32_t i) { return GFX_gst_DisplayAfterFx.pfnf_GetParameter(e, i); },
    [](uint32_t bit) { return GFX_gst_DisplayAfterFx.pfnb_IsOn(bit); },
    [](uint32_t bits, bool hold) {
      g_holds.push_back({bits, hold});
      GFX_gst_DisplayAfterFx.pfn_Hold(bits, hold);
    },
};

class TimeEffectTest : public fx_test::FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    GDI_AfterEffects::ResetParameters();
    GDI_AfterEffects::m_status = 0;
    GDI_AfterEffects::m_ambianceFrozen = 0;
    GDI_AfterEffects::SetParameter(GDI_AE_ColorDiffusion, 7, 4.0f);
    g_sets.clear();
    g_holds.clear();
    GFX_VMR_SetAfterFx(&kRecorder);
  }
  void TearDown() override {
    FamilyTest::TearDown();
    GFX_VMR_SetAfterFx(nullptr);
    GDI_AfterEffects::ResetParameters();
    GDI_AfterEffects::m_status = 0;
    GDI_AfterEffects::m_ambianceFrozen = 0;
  }
  GFX_tdst_VelmoraEffect_* Effect(int32_t effect) {
    GFX_tdst_List_* n = Add(GFX_VelmoraEffects);
    if (n == nullptr) return nullptr;
    GFX_Seti(list_, 1, 26101, effect);
    return static_cast<GFX_tdst_VelmoraEffect_*>(n->data);
  }
  void Request(int32_t r) { GFX_Seti(list_, 1, 26100, r); }
  bool Gone() const { return list_ == nullptr; }
  static float P(uint32_t e, uint32_t i) { return GDI_AfterEffects::GetParameter(e, i); }
  static bool Frozen(uint32_t bits) { return (GDI_AfterEffects::m_ambianceFrozen & bits) == bits; }
  static bool IsOn(uint32_t bits) { return (GDI_AfterEffects::m_status & bits) == bits; }
};

TEST_F(TimeEffectTest, TheRewindCountsDownRampsOscillatesAndCountsBackUp) {
  GFX_tdst_VelmoraEffect_* v = Effect(GFX_Cl_VMR_Rewind);
  ASSERT_NE(v, nullptr);
  GFX_Setf(list_, 1, 26000, 0.5f);
  Request(GFX_Cl_VMRRequest_Start);
  for (int i = 3; i >= 0; --i) {  // four frames count the boost down before the ramp starts
    Frame(0.1f);
    EXPECT_EQ(P(GDI_AE_ColorDiffusion, 7), static_cast<float>(i));
    EXPECT_TRUE(IsOn(GDI_AE_Pinch | GDI_AE_ColorDiffusion));
    EXPECT_TRUE(Frozen(GDI_AE_Pinch | GDI_AE_ColorDiffusion | GDI_AE_SpiralBlur));
  }
  EXPECT_FLOAT_EQ(v->f_Time, 0.1f);  // the last countdown frame restarted the clock
  Frame(0.1f);                       // ramp at time 0.1
  EXPECT_FLOAT_EQ(P(GDI_AE_Pinch, 5), 0.075f);
  EXPECT_FLOAT_EQ(P(GDI_AE_ColorDiffusion, 5), 11.25f);
  EXPECT_FLOAT_EQ(P(GDI_AE_SpiralBlur, 5), 45.0f);
  EXPECT_EQ(P(GDI_AE_ColorDiffusion, 0), 0.0f);
  EXPECT_FALSE(IsOn(GDI_AE_SpiralBlur));  // driven but never switched on
  for (int i = 0; i < 3; ++i) Frame(0.1f);
  EXPECT_EQ(v->l_State, GFX_Cl_VMRState_Hold);
  EXPECT_EQ(P(GDI_AE_SpiralBlur, 5), 180.0f);
  Frame(0.2f);  // oscillation at time 0.1
  EXPECT_FLOAT_EQ(P(GDI_AE_Pinch, 5), 0.3f + 0.15f * std::sin(0.5f));
  EXPECT_FLOAT_EQ(P(GDI_AE_ColorDiffusion, 5), 45.0f + 10.0f * std::sin(0.3f));

  Request(GFX_Cl_VMRRequest_Stop);
  Frame(0.2f);  // ramp out at time 0: k = 1
  EXPECT_EQ(v->l_State, GFX_Cl_VMRState_RampOut);
  EXPECT_FLOAT_EQ(P(GDI_AE_ColorDiffusion, 5), v->f_ColorScale);
  Frame(0.2f);  // k = 0.5
  EXPECT_FLOAT_EQ(P(GDI_AE_SpiralBlur, 5), 90.0f);
  Frame(0.2f);  // k = 0: the after-effects are let go, the boost counts back up
  EXPECT_FALSE(Frozen(GDI_AE_Pinch));
  EXPECT_FALSE(IsOn(GDI_AE_Pinch));
  EXPECT_EQ(P(GDI_AE_ColorDiffusion, 5), 128.0f);
  EXPECT_EQ(P(GDI_AE_ColorDiffusion, 7), 1.0f);
  for (int i = 0; i < 3; ++i) Frame(0.1f);
  EXPECT_FALSE(Gone());
  EXPECT_EQ(P(GDI_AE_ColorDiffusion, 7), 4.0f);
  Frame(0.1f);  // at 4: finished; the next pass frees it, the destroy switching everything off
  Frame(0.0f);
  EXPECT_TRUE(Gone());
  EXPECT_EQ(GDI_AfterEffects::m_ambianceFrozen, 0u);
  EXPECT_FALSE(IsOn(GDI_AE_ColorDiffusion));
}

TEST_F(TimeEffectTest, TheStrengthShiftsTheRewindsAmplitudes) {
  struct Case {
    float strength, pinch, scale;
  } const cases[] = {{0.5f, 0.075f, 11.25f}, {0.0f, 0.06f, 3.75f}};
  for (const Case& c : cases) {
    GFX_Free(&list_, 0);
    GDI_AfterEffects::SetParameter(GDI_AE_ColorDiffusion, 7, 0.0f);
    GFX_tdst_VelmoraEffect_* v = Effect(GFX_Cl_VMR_Rewind);
    ASSERT_NE(v, nullptr);
    GFX_Setf(list_, 1, 26000, c.strength);
    Request(GFX_Cl_VMRRequest_Start);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(P(GDI_AE_Pinch, 5), c.pinch) << c.strength;
    EXPECT_FLOAT_EQ(P(GDI_AE_ColorDiffusion, 5), c.scale) << c.strength;
  }
}

TEST_F(TimeEffectTest, SlowMotionAndHasteGiveTheOverlayBackAsTheyFoundIt) {
  struct Case {
    int32_t effect;
    bool overlayOn;
    float red, green;  // the colour-1 channels at full strength
  } const cases[] = {
      {GFX_Cl_VMR_SlowMotion, false, 170, 170},
      {GFX_Cl_VMR_SlowMotion, true, 170, 170},
      {GFX_Cl_VMR_Haste, false, 170, 0},
      {GFX_Cl_VMR_Haste, true, 170, 0},
  };
  for (const Case& c : cases) {
    GFX_Free(&list_, 0);
    GDI_AfterEffects::SetState(GDI_AE_Overlay, c.overlayOn);
    GDI_AfterEffects::SetParameter(GDI_AE_Overlay, 0, 10.0f);
    GDI_AfterEffects::SetParameter(GDI_AE_Overlay, 1, 20.0f);
    GFX_tdst_VelmoraEffect_* v = Effect(c.effect);
    ASSERT_NE(v, nullptr);
    Request(GFX_Cl_VMRRequest_Start);
    Frame(0.2f);  // time 0: the saved colours
    EXPECT_EQ(v->ul_SavedOverlay1 & 0xFFFF00u, 0x0A1400u);
    EXPECT_EQ((v->ul_SavedOverlay1 & GFX_Cul_VMRSaved_On) != 0, c.overlayOn);
    EXPECT_TRUE(IsOn(GDI_AE_Overlay));
    Frame(0.1f);  // halfway
    EXPECT_FLOAT_EQ(P(GDI_AE_Overlay, 0), 10.0f + 160.0f * 0.5f);
    Frame(0.3f);  // past the ramp: held at full strength
    Frame(0.1f);
    EXPECT_EQ(v->l_State, GFX_Cl_VMRState_Hold);
    EXPECT_EQ(P(GDI_AE_Overlay, 0), c.red);
    EXPECT_EQ(P(GDI_AE_Overlay, 1), c.green);
    const uint32_t driven = c.effect == GFX_Cl_VMR_Haste ? GDI_AE_ZoomSmooth : GDI_AE_MotionBlur;
    EXPECT_TRUE(IsOn(driven));
    EXPECT_TRUE(Frozen(driven | GDI_AE_Overlay));
    Request(GFX_Cl_VMRRequest_Stop);
    for (int i = 0; i < 6 && !Gone(); ++i) Frame(0.1f);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(IsOn(GDI_AE_Overlay), c.overlayOn) << c.effect;
    EXPECT_FALSE(IsOn(driven));
    EXPECT_FALSE(Frozen(driven));
    EXPECT_FALSE(Frozen(GDI_AE_Overlay));
  }
}

TEST_F(TimeEffectTest, APulseToSlowMotionBecomesARewindPinchPulse) {
  GFX_tdst_VelmoraEffect_* v = Effect(GFX_Cl_VMR_SlowMotion);
  ASSERT_NE(v, nullptr);
  Request(GFX_Cl_VMRRequest_Pulse);
  Frame(0.15f);  // time 0: the pulse starts at 0
  EXPECT_EQ(v->l_Effect, GFX_Cl_VMR_Rewind);
  EXPECT_TRUE(IsOn(GDI_AE_Pinch));
  Frame(0.1f);  // time 0.15: the pulse's peak
  EXPECT_FLOAT_EQ(P(GDI_AE_Pinch, 5), 0.3f);
  EXPECT_FLOAT_EQ(P(GDI_AE_Pinch, 9), 200.0f);
  Frame(0.1f);
  EXPECT_FALSE(Gone());
  Frame(0.1f);  // past 0.3: finished, then freed
  Frame(0.0f);
  EXPECT_TRUE(Gone());
  EXPECT_FALSE(IsOn(GDI_AE_Pinch));
  EXPECT_FALSE(Frozen(GDI_AE_Pinch));
}

TEST_F(TimeEffectTest, HasteZoomPulseAndFlashIgnoreRepeatsAndOtherEffectsIgnoreThem) {
  GFX_tdst_VelmoraEffect_* v = Effect(GFX_Cl_VMR_Haste);
  ASSERT_NE(v, nullptr);
  Request(GFX_Cl_VMRRequest_Start);
  Frame(0.5f);
  Frame(0.1f);  // held: factor 0.1
  EXPECT_FLOAT_EQ(P(GDI_AE_ZoomSmooth, 0), 0.1f);
  Request(GFX_Cl_VMRRequest_ZoomPulse);
  Frame(0.1f);  // pulse time 0
  Request(GFX_Cl_VMRRequest_ZoomPulse);  // running: ignored
  Frame(0.05f);  // pulse time 0.1
  EXPECT_FLOAT_EQ(v->f_PulseTime, 0.15f);
  EXPECT_NEAR(P(GDI_AE_ZoomSmooth, 0), 0.1f + 0.4f, 1e-5f);
  Request(GFX_Cl_VMRRequest_Flash);
  Frame(0.1f);  // the flash lasts one frame
  EXPECT_EQ(P(GDI_AE_ColorDiffusion, 7), 2.0f);
  EXPECT_TRUE(Frozen(GDI_AE_ColorDiffusion));
  Frame(0.1f);
  EXPECT_EQ(P(GDI_AE_ColorDiffusion, 7), 4.0f);
  EXPECT_FALSE(Frozen(GDI_AE_ColorDiffusion));
  for (int i = 0; i < 3; ++i) Frame(0.1f);
  EXPECT_EQ(v->ul_HasteFlags, 0u);
  EXPECT_FLOAT_EQ(P(GDI_AE_ZoomSmooth, 0), 0.1f);

  // The rewind takes neither request; an unknown effect number is refused.
  GFX_Free(&list_, 0);
  v = Effect(GFX_Cl_VMR_Rewind);
  ASSERT_NE(v, nullptr);
  GDI_AfterEffects::SetParameter(GDI_AE_ColorDiffusion, 7, 0.0f);
  Request(GFX_Cl_VMRRequest_ZoomPulse);
  Frame(0.1f);
  Request(GFX_Cl_VMRRequest_Flash);
  Frame(0.1f);
  EXPECT_EQ(v->ul_HasteFlags, 0u);
  EXPECT_EQ(v->l_Request, 0);
  const uint32_t before = GFX_gul_RefusedParameters;
  GFX_Seti(list_, 1, 26101, 3);
  EXPECT_EQ(GFX_gul_RefusedParameters, before + 1);
  EXPECT_EQ(v->l_Effect, GFX_Cl_VMR_Rewind);
}

TEST_F(TimeEffectTest, KillingAHasteEarlyRestoresTheOverlayColours) {
  GDI_AfterEffects::SetParameter(GDI_AE_Overlay, 3, 33.0f);
  GFX_tdst_VelmoraEffect_* v = Effect(GFX_Cl_VMR_Haste);
  ASSERT_NE(v, nullptr);
  Request(GFX_Cl_VMRRequest_Start);
  Frame(0.5f);
  Frame(0.1f);
  EXPECT_EQ(P(GDI_AE_Overlay, 3), 170.0f);
  g_holds.clear();
  GFX_Free(&list_, 0);
  EXPECT_EQ(P(GDI_AE_Overlay, 3), 33.0f);
  EXPECT_FALSE(IsOn(GDI_AE_Overlay | GDI_AE_ZoomSmooth));
  ASSERT_FALSE(g_holds.empty());
  EXPECT_FALSE(g_holds.back().second);
  EXPECT_EQ(GDI_AfterEffects::m_ambianceFrozen, 0u);
}

}  // namespace

/*
 * Exercises the modifiers that steer the screen effects from the camera's place: zones, linkers
 * between zones, and pockets around a target. They write their results to the static parameters
 * and status bits of GDI_AfterEffects, which a test reads back through P. Since that state, the
 * current display, the clock and the shell hooks are global, the fixture resets or replaces them
 * before each test and puts the replaced ones back. The blend functions are called directly first,
 * then through the managers that choose the weights, and last the payload readers are fed whole,
 * cut and damaged data.
 */
#include "engine/modifiers/MDFmodifier_Ambiance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/GDIafterfx.h"
#include "graphics/display/GDInterface.h"
#include "tests/engine/modifiers/test_clock.h"
#include "tools/mdfwriter.h"

namespace {

using AE = GDI_AfterEffects;

// An object with an extended part, a matrix and a box around its position.
struct Object : modifier_test::ExtendedObject {
  Object() {
    x.f_TimeFactor = 1.0f;
    o.pst_BV = &bv;
    Box({-1, -1, -1}, {1, 1, 1});
  }
  // Frees the modifiers still attached to the object. A test that destroys one itself must detach
  // it first, or it would be freed twice.
  ~Object() { MDF_Modifier_DestroyList(x.pst_Modifiers); }
  void At(float px, float py, float pz) { m.T = {px, py, pz}; }
  // The corners are relative to the object's position: a box of -2 to 2 on an object at x = 10
  // covers 8 to 12.
  void Box(MATH_tdst_Vector_ lo, MATH_tdst_Vector_ hi) {
    bv.st_GMin = lo;
    bv.st_GMax = hi;
  }
  OBJ_tdst_BoundingVolume_ bv{};
};

class Ambiance : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    // The parameters and status bits are static and would carry over from the test before.
    AE::ResetParameters();
    AE::m_status = AE::m_ambianceFrozen = AE::m_ambianceInGameEdit = 0;
    savedDisplay_ = GDInterface::GetCurrent();
    GDInterface::SetCurrent(&display_);
    MATH_SetIdentityMatrix(&display_.st_Camera.st_Matrix);
    TAB_PFtable_Init(&world_.st_Modifier39Objects, 4, 0.1f);
    savedClock_ = CTimeManager::sm_pInstance;
    CTimeManager::sm_pInstance = &clock_;
    // Half a second a frame, a step that floats hold exactly, so the timed weights can be compared
    // without a tolerance.
    clock_.SetDT(0.5f);
    savedHooks_ = modifier_test::StartShell(hooks_, running_);
  }
  // The objects are locals of the test body and so are gone by now; their modifiers were destroyed
  // while the hooks, clock and display were still in place.
  void TearDown() override {
    TAB_PFtable_Close(&world_.st_Modifier39Objects);
    GDInterface::SetCurrent(savedDisplay_);
    CTimeManager::sm_pInstance = savedClock_;
    MDF_SetShellHooks(savedHooks_);
  }
  void Camera(float px, float py, float pz) { display_.st_Camera.st_Matrix.T = {px, py, pz}; }
  // Only lists the object in the world's table; the zone modifier is attached separately with Add.
  // The order of the calls is the order in the table.
  void Zone(Object& z) { TAB_PFtable_AddElemWithDataAndResize(&world_.st_Modifier39Objects, &z.o, 0); }
  static float P(uint32_t effect, uint32_t index) { return AE::GetParameter(effect, index); }

  GDInterface display_;
  GDInterface* savedDisplay_ = nullptr;
  WOR_tdst_World_ world_{};
  CTimeManager clock_;
  CTimeManager* savedClock_ = nullptr;
  MDF_tdst_ShellHooks_ hooks_{};
  const MDF_tdst_ShellHooks_* savedHooks_ = nullptr;
  int32_t running_ = 1;
};

TEST_F(Ambiance, ABlendMixesEachParameterWithItsOwnCurrentValue) {
  // From the neutral white toward 128, 64, 32 at one half: 191.5, 159.5 and 143.5 rounded up.
  Ambiance_Filter_ColorBurn_Params_ burn = {0x00204080u};
  // The low byte of the colour is parameter 0: 0x80 = 128, and (255 + 128) / 2 = 191.5 gives 192.
  // The effect is off, so the neutral white is the start and not the stored parameters.
  Ambiance_Modifier_Blend_ColorBurn(&burn, 0.5f);
  EXPECT_EQ(P(GDI_AE_ColorBurn, 0), 192.0f);
  EXPECT_EQ(P(GDI_AE_ColorBurn, 1), 160.0f);
  EXPECT_EQ(P(GDI_AE_ColorBurn, 2), 144.0f);
  EXPECT_NE(AE::m_status & GDI_AE_ColorBurn, 0u);
  // With the effect on, its current values are the ones mixed in.
  AE::SetParameter(GDI_AE_ColorBurn, 0, 10);
  AE::SetParameter(GDI_AE_ColorBurn, 1, 20);
  AE::SetParameter(GDI_AE_ColorBurn, 2, 30);
  burn.ul_Color = (130u << 16) | (120u << 8) | 110u;
  // The effect is now on, so the mix starts from 10, 20 and 30: (10 + 110) / 2 = 60, (20 + 120) /
  // 2 = 70, (30 + 130) / 2 = 80.
  Ambiance_Modifier_Blend_ColorBurn(&burn, 0.5f);
  EXPECT_EQ(P(GDI_AE_ColorBurn, 0), 60.0f);
  EXPECT_EQ(P(GDI_AE_ColorBurn, 1), 70.0f);
  EXPECT_EQ(P(GDI_AE_ColorBurn, 2), 80.0f);
  // White blended fully is invisible: the effect goes off.
  burn.ul_Color = 0x00FFFFFFu;
  Ambiance_Modifier_Blend_ColorBurn(&burn, 1.0f);
  EXPECT_EQ(AE::m_status & GDI_AE_ColorBurn, 0u);
}

TEST_F(Ambiance, GlowHighlightAndFrozenEffects) {
  Ambiance_Filter_Glow_Params_ glow;
  glow.ul_ColorScale = 0;
  // Switched on by hand first, so that the blend can be seen to switch it off.
  AE::m_status |= GDI_AE_ColorDiffusion;
  Ambiance_Modifier_Blend_Glow(&glow, 1.0f);
  EXPECT_EQ(AE::m_status & GDI_AE_ColorDiffusion, 0u) << "a glow toward amount 0 goes off";
  glow.ul_ColorScale = 200;
  glow.ul_Flags = 0x4;
  // The amount goes from 0 to 200 x 0.75 = 150. A flag cannot be mixed, so the weight only picks
  // one side's value, here the record's.
  Ambiance_Modifier_Blend_Glow(&glow, 0.75f);
  EXPECT_EQ(P(GDI_AE_ColorDiffusion, 5), 150.0f) << "from the neutral amount 0";
  EXPECT_EQ(P(GDI_AE_ColorDiffusion, 6), 1.0f) << "booleans take the given value above one half";
  EXPECT_EQ(P(GDI_AE_ColorDiffusion, 0), 0.0f);
  EXPECT_NE(AE::m_status & GDI_AE_ColorDiffusion, 0u);

  // The highlight factor byte is sent scaled by 1/128 and needs a colour byte to show.
  Ambiance_Filter_Highlight_Params_ light = {0x80000040u};
  // The top byte 0x80 is the factor, 128 / 128 = 1.0, and the low byte 0x40 is the first colour,
  // 64. With the colour bytes at zero, as in the next record, the factor alone does not keep the
  // effect on.
  Ambiance_Modifier_Blend_Highlight(&light, 1.0f);
  EXPECT_EQ(P(GDI_AE_Highlight, 0), 64.0f);
  EXPECT_EQ(P(GDI_AE_Highlight, 3), 1.0f);
  EXPECT_NE(AE::m_status & GDI_AE_Highlight, 0u);
  light.ul_Color = 0x80000000u;
  Ambiance_Modifier_Blend_Highlight(&light, 1.0f);
  EXPECT_EQ(AE::m_status & GDI_AE_Highlight, 0u);

  // A frozen effect is left alone by the blend: neither its parameter nor its status bit changes,
  // even at full weight.
  AE::m_ambianceFrozen = GDI_AE_SmartBlur;
  Ambiance_Filter_SmartBlur_Params_ blur = {40};
  Ambiance_Modifier_Blend_SmartBlur(&blur, 1.0f);
  EXPECT_EQ(P(GDI_AE_SmartBlur, 0), 0.0f);
  EXPECT_EQ(AE::m_status & GDI_AE_SmartBlur, 0u);
}

TEST_F(Ambiance, AnInGameEditTakesTheCurrentValuesAndSendsNothing) {
  AE::m_status = GDI_AE_ColorBurn | GDI_AE_Monochromatic;
  AE::SetParameter(GDI_AE_ColorBurn, 0, 1);
  AE::SetParameter(GDI_AE_ColorBurn, 1, 2);
  AE::SetParameter(GDI_AE_ColorBurn, 2, 3);
  AE::SetParameter(GDI_AE_Monochromatic, 0, 0.25f);
  AE::SetParameter(GDI_AE_Monochromatic, 1, 90);
  AE::SetParameter(GDI_AE_Monochromatic, 2, 40);
  // With its bit set here, a blend runs backwards: the values on screen are copied into the
  // record.
  AE::m_ambianceInGameEdit = GDI_AE_ColorBurn | GDI_AE_Monochromatic;
  Ambiance_Filter_ColorBurn_Params_ burn = {0x00FFFFFFu};
  Ambiance_Modifier_Blend_ColorBurn(&burn, 1.0f);
  // Parameters 1, 2 and 3 are packed from the low byte up.
  EXPECT_EQ(burn.ul_Color, 0x00030201u);
  EXPECT_EQ(P(GDI_AE_ColorBurn, 0), 1.0f) << "nothing sent";
  Ambiance_Filter_Monochromatic_Params_ mono{};
  mono.f_Amount = 0.5f;
  Ambiance_Modifier_Blend_Monochromatic(&mono, 1.0f);
  EXPECT_EQ(mono.ul_Hue, 90u);
  EXPECT_EQ(mono.ul_Saturation, 40u);
  EXPECT_EQ(mono.f_Amount, 0.5f) << "the record keeps its amount";
  // Each blend clears its own bit and no other: the monochromatic one still found its bit set
  // after the colour burn had run. The copy is thus made once per request.
  EXPECT_EQ(AE::m_ambianceInGameEdit, 0u);
  EXPECT_EQ(P(GDI_AE_Monochromatic, 0), 0.25f);
}

TEST_F(Ambiance, PocketsFallOffBetweenTheirRadiiAndATargetlessOneEndsTheWalk) {
  Object owner, target, lateOwner, lateTarget, blind;
  auto* pocket = owner.Add<MDF_AmbiancePocket>(MDF_Cul_Type_AmbiancePocket);
  pocket->f_InnerRadius = 2.0f;
  pocket->f_OuterRadius = 8.0f;
  pocket->pst_Target = &target.o;
  pocket->uw_Mask = Ambiance_Cuw_SmartBlur;
  pocket->st_Filters.st_SmartBlur.ul_Factor = 100;
  target.At(5, 0, 0);
  // The camera is at the origin, so the target's x is the distance. The weight falls from 1 at the
  // inner radius to 0 at the outer: (8 - 5) / (8 - 2) = 0.5, and 100 x 0.5 = 50.
  AmbiancePocket_Modifier_Manager();
  EXPECT_EQ(P(GDI_AE_SmartBlur, 0), 50.0f) << "distance 5 between 2 and 8: weight one half";

  // A value the pocket would not produce, so that a skipped pocket shows as an untouched
  // parameter.
  AE::SetParameter(GDI_AE_SmartBlur, 0, 7.0f);
  target.At(8, 0, 0);
  AmbiancePocket_Modifier_Manager();
  EXPECT_EQ(P(GDI_AE_SmartBlur, 0), 7.0f) << "at the outer radius the pocket is skipped";

  // A pocket at full weight sends its colorize bytes as they stand.
  target.At(1, 0, 0);
  pocket->uw_Mask = Ambiance_Cuw_Colorize;
  pocket->st_Filters.st_Colorize.ul_Color = 0x000000FFu;
  AmbiancePocket_Modifier_Manager();
  EXPECT_EQ(P(GDI_AE_Colorize, 0), 255.0f);
  EXPECT_EQ(P(GDI_AE_Colorize, 1), 0.0f);
  EXPECT_EQ(P(GDI_AE_Colorize, 2), 0.0f);

  // The newest pocket is walked first: one without a target stops the walk before the others.
  auto* late = lateOwner.Add<MDF_AmbiancePocket>(MDF_Cul_Type_AmbiancePocket);
  late->f_OuterRadius = 10.0f;
  late->pst_Target = &lateTarget.o;
  late->uw_Mask = Ambiance_Cuw_Contrast;
  late->st_Filters.st_Contrast.f_Factor = 0.9f;
  // Added last and therefore reached first. Its target stays null, so the contrast keeps its
  // neutral 0.5 even though the pocket behind it is at full weight.
  auto* stop = blind.Add<MDF_AmbiancePocket>(MDF_Cul_Type_AmbiancePocket);
  stop->uw_Mask = Ambiance_Cuw_Contrast;
  AmbiancePocket_Modifier_Manager();
  EXPECT_EQ(P(GDI_AE_Contrast, 0), 0.5f);
  // Detached before it is destroyed, because the owner's destructor frees whatever is still on its
  // list.
  MDF_Modifier_DelInGameObject(&blind.o, stop);
  MDF_Modifier_Destroy(stop);
  AmbiancePocket_Modifier_Manager();
  EXPECT_FLOAT_EQ(P(GDI_AE_Contrast, 0), 0.9f);
}

TEST_F(Ambiance, ASingleZoneSendsItsFiltersAndLeavingItTurnsThemOff) {
  Object zone;
  zone.At(10, 0, 0);
  zone.Box({-2, -2, -2}, {2, 2, 2});
  auto* z = zone.Add<MDF_Ambiance>(MDF_Cul_Type_Ambiance);
  EXPECT_NE(zone.o.uw_Status2 & OBJ_Status2_Modifier39, 0);
  z->uw_Mask = Ambiance_Cuw_Colorize | Ambiance_Cuw_SmartBlur | Ambiance_Cuw_Contrast;
  z->st_Filters.st_Colorize.ul_Color = 0x000000FFu;
  z->st_Filters.st_SmartBlur.ul_Factor = 250;
  z->st_Filters.st_Contrast.f_Factor = 0.8f;
  Zone(zone);
  // An effect that the zone does not have, switched on beforehand to show that the manager clears
  // it.
  AE::m_status = GDI_AE_Overlay;

  Camera(11, 0, 0);
  // The camera at x = 11 is inside the box, which covers 8 to 12. The blur of 250 is cut to 100
  // and sent as 1.0, and the colour byte 255 is also sent as 1.0, where a pocket sends 255.
  Ambiance_Modifier_Manager(&world_);
  EXPECT_FLOAT_EQ(P(GDI_AE_Colorize, 0), 1.0f) << "the zone sends colorize as fractions";
  EXPECT_EQ(P(GDI_AE_Colorize, 1), 0.0f);
  EXPECT_EQ(P(GDI_AE_SmartBlur, 0), 1.0f) << "limited to 100, sent as a fraction";
  EXPECT_FLOAT_EQ(P(GDI_AE_Contrast, 0), 0.8f);
  EXPECT_EQ(AE::m_status, GDI_AE_Colorize | GDI_AE_SmartBlur | GDI_AE_Contrast)
      << "filters neither record has are turned off";

  Camera(20, 0, 0);
  // Marks a parameter so that leaving the zone is seen to reset the values as well as the status
  // bits.
  AE::SetParameter(GDI_AE_ColorBalance, 0, 0.7f);
  Ambiance_Modifier_Manager(&world_);
  EXPECT_EQ(AE::m_status, 0u) << "the first frame outside every zone";
  EXPECT_EQ(P(GDI_AE_ColorBalance, 0), 0.0f);
  // The reset belongs to the step from inside to outside. An effect that something else turns on
  // while the camera stays outside must survive.
  AE::m_status = GDI_AE_Colorize;
  Ambiance_Modifier_Manager(&world_);
  EXPECT_EQ(AE::m_status, GDI_AE_Colorize) << "later frames outside leave the effects alone";
}

// Two zones side by side along x with a linker box between them; the camera looks along z, so the
// viewing angle alone weighs them (almost) equally and the offset in the linker moves the mix.
TEST_F(Ambiance, TheCameraCrossingALinkerMixesTheTwoZones) {
  // Left covers x from -8 to 0, right from 0 to 8, and the linker lies over their border from -2
  // to 2. The camera positions used here are all within the linker.
  Object left, right, link;
  left.At(-4, 0, 0);
  left.Box({-4, -2, -2}, {4, 2, 2});
  right.At(4, 0, 0);
  right.Box({-4, -2, -2}, {4, 2, 2});
  link.Box({-2, -2, -2}, {2, 2, 2});
  link.Add<MDF_AmbianceLinker>(MDF_Cul_Type_AmbianceLinker);
  auto* a = left.Add<MDF_Ambiance>(MDF_Cul_Type_Ambiance);
  auto* b = right.Add<MDF_Ambiance>(MDF_Cul_Type_Ambiance);
  for (MDF_Ambiance* z : {a, b}) {
    // The count comes first, then Refresh, which readies the link array for that count; the link
    // can be written only after that.
    z->l_NbLinks = 1;
    Ambiance_Modifier_Refresh(z);
    z->dpst_Links[0] = &link.o;
  }
  a->uw_Mask = Ambiance_Cuw_Contrast | Ambiance_Cuw_SmartBlur;
  a->st_Filters.st_Contrast.f_Factor = 1.0f;
  a->st_Filters.st_SmartBlur.ul_Factor = 150;
  b->uw_Mask = Ambiance_Cuw_SmartBlur;
  b->st_Filters.st_SmartBlur.ul_Factor = 50;
  // The right zone is listed first, yet the left one, lower along the axis, is the one weighted by w.
  Zone(right);
  Zone(left);
  display_.st_Camera.st_Matrix.K = {0, 0, 1};
  // The angle to an axis at right angles to the view, taken as a share of a half turn. 3.1415 is a
  // little less than pi, so the result is just under 0.5, and the expected values must use the
  // same constant.
  const float base = 1.0f - std::acos(0.0f) / 3.1415f;
  struct Case {
    float x;
    float w;
  };
  // A step of 1 along x moves the weight by 0.5, as the linker reaches 2 to each side. The weights
  // are about 0.5, 0 and 0.75, and the contrast about 0.75, 0.5 and 0.875: for the last, 1.0 x
  // 0.75 + 0.5 x 0.25.
  for (const Case& c : {Case{0.0f, base}, Case{1.0f, base - 0.5f}, Case{-0.5f, base + 0.25f}}) {
    Camera(c.x, 0, 0);
    Ambiance_Modifier_Manager(&world_);
    // At x = 1 the weight comes out slightly below zero, so it has to be limited to 0 to 1 as in
    // the mix.
    const float w = std::fmin(1.0f, std::fmax(0.0f, c.w));
    // The right zone lacks the contrast: it takes the neutral 0.5.
    EXPECT_FLOAT_EQ(P(GDI_AE_Contrast, 0), 1.0f * w + 0.5f * (1.0f - w)) << "camera at " << c.x;
  }
  EXPECT_EQ(b->st_Filters.st_Contrast.f_Factor, 0.5f);
  Camera(0, 0, 0);
  Ambiance_Modifier_Manager(&world_);
  // The limit applies after the mix. Cutting 150 to 100 first would give about 75 and send 0.75.
  EXPECT_EQ(P(GDI_AE_SmartBlur, 0), 1.0f) << "150 and 50 at about one half, limited to 100";
  // With both sides at zero the mix is zero as well, and a blur of zero is switched off.
  a->st_Filters.st_SmartBlur.ul_Factor = b->st_Filters.st_SmartBlur.ul_Factor = 0;
  Ambiance_Modifier_Manager(&world_);
  EXPECT_EQ(AE::m_status & GDI_AE_SmartBlur, 0u);
}

TEST_F(Ambiance, ALinkerFadesItsGlowInWhenCrossedFromItsLowSide) {
  Object link;
  auto* k = link.Add<MDF_AmbianceLinker>(MDF_Cul_Type_AmbianceLinker);
  k->ast_Side[0].uw_Mask = Ambiance_Cuw_Glow;
  k->ast_Side[0].f_Threshold = 0.5f;
  k->ast_Side[0].f_FadeIn = 2.0f;
  k->ast_Side[0].f_Hold = 1.0f;
  k->ast_Side[0].f_FadeOut = 2.0f;
  k->ast_Side[0].st_Glow.ul_ColorScale = 200;
  // The box reaches from -1 to 1, so both positions are inside the linker. The side entered from
  // is taken on the first Apply, which is why one at -0.8 must come before the one at 0.8.
  Camera(-0.8f, 0, 0);
  k->Apply(nullptr);  // enters on the low side
  EXPECT_EQ(k->ast_Side[0].l_Running, 0);
  Camera(0.8f, 0, 0);
  k->Apply(nullptr);  // past side A's threshold: A starts
  EXPECT_EQ(k->ast_Side[0].l_Running, 1);
  // Fade in, hold and fade out: 2 + 1 + 2 = 5 seconds.
  EXPECT_EQ(k->f_TotalTime, 5.0f);
  EXPECT_EQ(P(GDI_AE_ColorDiffusion, 5), 0.0f) << "time 0: weight 0";
  // Time 0.5 of a fade-in of 2 is weight 0.25, and 200 x 0.25 = 50.
  k->Apply(nullptr);  // one frame of 0.5 s: weight 0.25
  EXPECT_EQ(P(GDI_AE_ColorDiffusion, 5), 50.0f);
  EXPECT_EQ(k->l_Ready, 0) << "not armed again before the camera leaves";
  // Ten more frames add 5 seconds and bring the time to 5.5, past the total of 5.
  for (int i = 0; i < 10; ++i) k->Apply(nullptr);
  EXPECT_EQ(k->ast_Side[0].l_Running, 0) << "past the total time the side stops";
}

TEST_F(Ambiance, PayloadsReadBackAndEveryCutIsRefused) {
  Object owner;
  tools::MdfAmbianceDesc zone;
  // Sets all fourteen low bits of the mask, so that each filter's data is in the payload and a cut
  // can fall inside any of them.
  zone.mask = 0x3FFF;
  zone.filters.colorBurn = 0x112233;
  zone.filters.glow = {5, 6, 7, 8, 9, 10};
  zone.filters.monoAmount = 0.25f;
  zone.filters.monoWords = {1, 2, 3};
  zone.filters.overlay1 = 0x010101;
  zone.filters.overlay2 = 0x020202;
  zone.filters.spiral = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  zone.filters.colorBalance = {0.5f, 0.25f};
  zone.textureD = 3.0f;
  zone.floats5 = {1, 2, 3, 4, 5};
  zone.links = {0, 0xFFFFFFFFu, 7};
  tools::MdfAmbiancePocketDesc pocket;
  pocket.mask = 0xFFF;
  pocket.inner = 1.0f;
  pocket.outer = 3.0f;
  pocket.filters.spiral[3] = 9.0f;
  tools::MdfAmbianceLinkerDesc linker;
  linker.axis = 2;
  linker.option = 3;
  linker.sides[1].mask = 0xFFF;
  linker.sides[1].hold = 4.0f;
  linker.sides[1].filters.floats3 = {1, 2, 3};
  linker.leadOut = 6.0f;

  struct Case {
    uint32_t type;
    std::string bytes;
  };
  const Case cases[] = {
      {MDF_Cul_Type_Ambiance, tools::MdfAmbiancePayload(zone)},
      {MDF_Cul_Type_AmbiancePocket, tools::MdfAmbiancePocketPayload(pocket)},
      {MDF_Cul_Type_AmbianceLinker, tools::MdfAmbianceLinkerPayload(linker)},
  };
  for (const Case& c : cases) {
    // The bound is inclusive: the last round loads the whole payload, and each shorter length,
    // from zero bytes up, must be refused.
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      MDF_Modifier* m = MDF_pst_Modifier_Create(&owner.o, c.type, nullptr);
      // The string holds just the bytes up to the cut, so the end handed to Load is the real end
      // of the buffer.
      std::string copy = c.bytes.substr(0, cut);
      const uint32_t used = m->Load(copy.data(), copy.data() + copy.size());
      EXPECT_EQ(used, cut == c.bytes.size() ? cut : MDF_Cul_LoadFailed) << c.type << " cut at " << cut;
      if (cut == c.bytes.size()) {
        if (c.type == MDF_Cul_Type_Ambiance) {
          auto* z = static_cast<MDF_Ambiance*>(m);
          EXPECT_EQ(z->uw_Mask, 0x3FFF);
          EXPECT_EQ(z->st_Filters.st_ColorBurn.ul_Color, 0x112233u);
          EXPECT_EQ(z->st_Filters.st_Glow.ul_ColorScale, 7u);
          EXPECT_EQ(z->st_Filters.st_Glow.ul_FilterBoost, 10u);
          EXPECT_EQ(z->st_Filters.st_Monochromatic.aul_Words[0], 1u);
          EXPECT_EQ(z->st_Filters.st_Overlay.ul_Color2, 0x020202u);
          for (int i = 0; i < 9; ++i) EXPECT_EQ(z->st_Filters.st_SpiralBlur.af_Params[i], i);
          EXPECT_EQ(z->st_ColorBalance.f_Spectre, 0.25f);
          EXPECT_EQ(z->st_Texture.f_D, 3.0f);
          EXPECT_EQ(z->af_Floats5[4], 5.0f);
          // The keys 0 and 0xFFFFFFFF count as links like the 7 does.
          EXPECT_EQ(z->l_NbLinks, 3);
          EXPECT_EQ(z->uc_Allocated, 3);
        } else if (c.type == MDF_Cul_Type_AmbiancePocket) {
          auto* p = static_cast<MDF_AmbiancePocket*>(m);
          EXPECT_EQ(p->f_OuterRadius, 3.0f);
          EXPECT_EQ(p->st_Filters.st_SpiralBlur.af_Params[3], 9.0f);
          // Loading alone gives the pocket no target pointer.
          EXPECT_EQ(p->pst_Target, nullptr);
        } else {
          auto* k = static_cast<MDF_AmbianceLinker*>(m);
          EXPECT_EQ(k->uc_Axis, 2);
          EXPECT_EQ(k->uc_Option, 3);
          EXPECT_EQ(k->ast_Side[1].uw_Mask, 0xFFF);
          EXPECT_EQ(k->ast_Side[1].f_Hold, 4.0f);
          EXPECT_EQ(k->ast_Side[1].af_Floats3[2], 3.0f);
          EXPECT_EQ(k->f_LeadOut, 6.0f);
        }
      }
      // Destroyed after a refused load too, so a modifier that stopped at any point of its data
      // must still be fit to be freed.
      MDF_Modifier_Destroy(m);
    }
  }
}

TEST_F(Ambiance, OlderVersionsAndDamagedCountsOfTheZone) {
  Object owner;
  struct Case {
    uint32_t version;
    uint16_t mask;
    size_t bytes;  // the payload's size with no link
  };
  // Version 0: a byte mask; colour 2 of the overlay from version 5; the legacy colour up to version 1;
  // the spiral blur from version 3, colour balance from 4.
  const Case cases[] = {
      {0, 0x40, 4 + 1 + 4 + 4 + 4}, {4, 0x440, 4 + 2 + 4 + 8 + 4}, {5, 0x240, 4 + 2 + 8 + 36 + 4}};
  // Each size is version, mask, filters and link count. Version 4 with mask 0x440 has one overlay
  // colour and 8 bytes of colour balance: 4 + 2 + 4 + 8 + 4 = 22. Version 5 with mask 0x240 has
  // two overlay colours and nine spiral blur floats: 4 + 2 + 8 + 36 + 4 = 54.
  for (const Case& c : cases) {
    tools::MdfAmbianceDesc d;
    d.version = c.version;
    d.mask = c.mask;
    d.filters.overlay1 = 0x123456;
    const std::string bytes = tools::MdfAmbiancePayload(d);
    ASSERT_EQ(bytes.size(), c.bytes) << c.version;
    MDF_Ambiance z(&owner.o, nullptr);
    std::string copy = bytes;
    EXPECT_EQ(z.Load(copy.data(), copy.data() + copy.size()), c.bytes) << c.version;
    // Data before version 5 has a single overlay colour, which then serves as the second one too;
    // from version 5 the second is read, here 0.
    EXPECT_EQ(z.st_Filters.st_Overlay.ul_Color2, c.version >= 5 ? 0u : 0x123456u) << c.version;
  }
  // A count its keys cannot fill, and a negative one, are refused; more than ten keys keep ten.
  for (int64_t count : {int64_t{5}, int64_t{0x80000000}}) {  // the second reads as negative
    tools::MdfAmbianceDesc d;
    d.links = {1, 2};
    // Overrides the number of keys really written. Five keys need 20 bytes where two keys fill 8.
    d.count = count;
    const std::string bytes = tools::MdfAmbiancePayload(d);
    MDF_Ambiance z(&owner.o, nullptr);
    std::string copy = bytes;
    EXPECT_EQ(z.Load(copy.data(), copy.data() + copy.size()), MDF_Cul_LoadFailed) << count;
  }
  tools::MdfAmbianceDesc d;
  d.links.assign(12, 0);
  const std::string bytes = tools::MdfAmbiancePayload(d);
  MDF_Ambiance z(&owner.o, nullptr);
  std::string copy = bytes;
  // All twelve keys are used up, so what follows the modifier in a stream is read from the right
  // place, although the last two are dropped.
  EXPECT_EQ(z.Load(copy.data(), copy.data() + copy.size()), bytes.size());
  EXPECT_EQ(z.l_NbLinks, 10);
}

}  // namespace

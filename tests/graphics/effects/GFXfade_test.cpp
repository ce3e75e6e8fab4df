// The screen fades: the fade's five phases, the border fade's conversion, delayed closing, fade-out and
// brackets, and the diaphragm's blades, each through the render pass with an injected frame step.
#include "graphics/effects/GFXfade.h"

#include <cmath>

#include "tests/graphics/effects/effect_family.h"

namespace {

using fx_test::FamilyTest;

class FadeTest : public FamilyTest {};

TEST_F(FadeTest, AFadeRisesAndFallsThroughItsPhasesThenDies) {
  ASSERT_NE(Add(11), nullptr);
  const float phases[5] = {0, 1, 0, 1, 0};
  for (int k = 0; k < 5; ++k) GFX_Setf(list_, 1, 11000 + k, phases[k]);
  GFX_Seti(list_, 1, 11100, static_cast<int32_t>(0xFF000000u));
  GFX_Seti(list_, 1, 11101, static_cast<int32_t>(0xFFFFFFFFu));
  for (int frame = 0; frame < 12 && list_ != nullptr; ++frame) Frame(0.25f);
  // Black to white over one second and back over the next; the frame past the tail draws nothing and the
  // next pass frees the fade.
  const int reds[] = {0, 63, 127, 191, 255, 191, 127, 63, 0};
  ASSERT_EQ(device_.rects.size(), std::size(reds));
  for (size_t i = 0; i < std::size(reds); ++i) {
    EXPECT_NEAR(static_cast<int>(device_.rects[i].colour & 0xFF), reds[i], 1) << "frame " << i;
    EXPECT_EQ(device_.rects[i].mode, 0u);
    EXPECT_EQ(device_.rects[i].w, 1.0f);
  }
  EXPECT_EQ(list_, nullptr);
}

TEST_F(FadeTest, AFadeWithNoDurationsDrawsOnceInItsFirstColour) {
  ASSERT_NE(Add(11), nullptr);
  GFX_Seti(list_, 1, 11100, 0x12345678);
  Frame(0.25f);
  Frame(0.25f);
  ASSERT_EQ(device_.rects.size(), 1u);
  EXPECT_EQ(device_.rects[0].colour, 0x12345678u);
  EXPECT_NE(list_->flags & GFX_Cuw_Flag_Dead, 0);
  EXPECT_FLOAT_EQ(static_cast<GFX_tdst_Fade_*>(list_->data)->f_Spare, 0.055f);
}

TEST_F(FadeTest, ABorderFadeInFractionsFramesTheCentreOnceConverted) {
  GFX_tdst_List_* n = Add(14);
  ASSERT_NE(n, nullptr);
  GFX_Seti(list_, 1, 14100, 0x3);
  GFX_Setf(list_, 1, 14000, 0.5f);
  GFX_Setf(list_, 1, 14001, 0.5f);
  GFX_Seti(list_, 1, 14101, static_cast<int32_t>(0x80000000u));
  Frame(0.25f);
  Frame(0.25f);
  ASSERT_EQ(frames_.size(), 2u);
  auto* f = static_cast<GFX_tdst_BorderFade_*>(n->data);
  EXPECT_EQ(f->ul_Flags, 0u);
  for (const fx_test::Drawn& d : frames_) {
    ASSERT_EQ(d.points.size(), 12u);
    const float expected[12][2] = {{0, 0},     {640, 0},   {640, 480}, {0, 480}, {160, 120}, {480, 120},
                                   {480, 360}, {160, 360}, {160, 0},   {480, 0}, {480, 480}, {160, 480}};
    for (int i = 0; i < 12; ++i) {
      EXPECT_FLOAT_EQ(d.points[i].x, expected[i][0]) << i;
      EXPECT_FLOAT_EQ(d.points[i].y, expected[i][1]) << i;
      EXPECT_FLOAT_EQ(d.points[i].z, 0.1f);
    }
    EXPECT_EQ(d.colours, std::vector<uint32_t>(12, 0x80000000u));
    ASSERT_EQ(d.elements[0].triangles.size(), 8u);
    // The left band (0, 8, 11, 3): (0, 8, 11) and (11, 3, 0) with coordinates (0, 1, 2) and (2, 3, 0).
    const GEO_tdst_IndexedTriangle_& a = d.elements[0].triangles[0];
    const GEO_tdst_IndexedTriangle_& b = d.elements[0].triangles[1];
    EXPECT_EQ((std::vector<int>{a.auw_Index[0], a.auw_Index[1], a.auw_Index[2], b.auw_Index[0],
                                b.auw_Index[1], b.auw_Index[2], b.auw_UV[0], b.auw_UV[1], b.auw_UV[2]}),
              (std::vector<int>{0, 8, 11, 11, 3, 0, 2, 3, 0}));
    EXPECT_EQ(d.drawMask & 0x120, 0u);
    EXPECT_NE(d.drawMask & 0x800, 0u);
  }
}

TEST_F(FadeTest, ADelayedBorderFadeWaitsThenClosesFromTheEdges) {
  ASSERT_NE(Add(14), nullptr);
  GFX_Seti(list_, 1, 14100, 0x100);
  GFX_Setf(list_, 1, 14000, 100);
  GFX_Setf(list_, 1, 14001, 100);
  GFX_Setf(list_, 1, 14002, 540);
  GFX_Setf(list_, 1, 14003, 380);
  GFX_Setf(list_, 1, 14004, 1.0f);
  GFX_Setf(list_, 1, 14005, 0.5f);
  for (int i = 0; i < 3; ++i) Frame(0.25f);
  EXPECT_TRUE(frames_.empty()) << "nothing during the delay";
  for (int i = 0; i < 3; ++i) Frame(0.25f);
  ASSERT_EQ(frames_.size(), 3u);
  // Opening factors 0, 0.5, then steady at 1: the inner left edge at 0, 50, 100.
  EXPECT_FLOAT_EQ(frames_[0].points[4].x, 0.0f);
  EXPECT_FLOAT_EQ(frames_[1].points[4].x, 50.0f);
  EXPECT_FLOAT_EQ(frames_[1].points[6].y, 430.0f);
  EXPECT_FLOAT_EQ(frames_[2].points[4].x, 100.0f);
  EXPECT_EQ(static_cast<GFX_tdst_BorderFade_*>(list_->data)->ul_Flags, 0u);
}

TEST_F(FadeTest, ABorderFadeOutOpensAndDies) {
  ASSERT_NE(Add(14), nullptr);
  GFX_Setf(list_, 1, 14000, 100);
  GFX_Setf(list_, 1, 14006, 1.0f);
  GFX_Seti(list_, 1, 14100, 0x200);
  Frame(0.25f);  // e = 0.75
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_FLOAT_EQ(frames_[0].points[4].x, 75.0f);
  for (int i = 0; i < 3; ++i) Frame(0.25f);
  EXPECT_EQ(frames_.size(), 3u);
  EXPECT_NE(list_->flags & GFX_Cuw_Flag_Dead, 0);

  // With no fade-out duration it dies on its next render.
  ASSERT_NE(Add(14, 2), nullptr);
  GFX_Seti(list_, 2, 14100, 0x200);
  Frame(0.25f);  // also frees the first, dead since the last pass
  ASSERT_NE(list_, nullptr);
  EXPECT_EQ(list_->id, 2);
  EXPECT_EQ(list_->next, nullptr);
  EXPECT_NE(list_->flags & GFX_Cuw_Flag_Dead, 0);
  EXPECT_EQ(frames_.size(), 3u);
}

TEST_F(FadeTest, BorderBracketsSitInsideTheCorners) {
  ASSERT_NE(Add(14), nullptr);
  GFX_Seti(list_, 1, 14100, 0x10);
  const float v[] = {100, 50, 500, 400};
  for (int k = 0; k < 4; ++k) GFX_Setf(list_, 1, 14000 + k, v[k]);
  const float b[] = {10, 20, 30, 40, 5};  // insets, arms, thickness
  for (int k = 0; k < 5; ++k) GFX_Setf(list_, 1, 14007 + k, b[k]);
  GFX_Seti(list_, 1, 14102, 0x11223344);
  Frame(0.25f);
  ASSERT_EQ(frames_.size(), 2u);
  const fx_test::Drawn& d = frames_[1];
  ASSERT_EQ(d.points.size(), 24u);
  EXPECT_EQ(d.colours, std::vector<uint32_t>(24, 0x11223344u));
  // Top-left: (L, T) = (110, 70), arm ends at L + 30 and T + 40, thickness 5.
  const float tl[6][2] = {{110, 70}, {140, 70}, {140, 75}, {115, 75}, {115, 110}, {110, 110}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(d.points[i].x, tl[i][0]) << i;
    EXPECT_FLOAT_EQ(d.points[i].y, tl[i][1]) << i;
  }
  // Bottom-right (R, B) = (490, 380), arms towards the inside.
  EXPECT_FLOAT_EQ(d.points[12].x, 490.0f);
  EXPECT_FLOAT_EQ(d.points[13].x, 460.0f);
  EXPECT_FLOAT_EQ(d.points[16].y, 340.0f);
  ASSERT_EQ(d.elements[0].triangles.size(), 16u);
  EXPECT_EQ(d.elements[0].triangles[7].auw_Index[2], 11);  // (3, 4, 5) of the second bracket
}

TEST_F(FadeTest, TheDiaphragmClosesOverTheCentreAndDies) {
  ASSERT_NE(Add(15), nullptr);
  GFX_Setf(list_, 1, 15001, 0.5f);  // closing
  GFX_Setf(list_, 1, 15002, 0.5f);  // closed
  GFX_Seti(list_, 1, 15100, static_cast<int32_t>(0xFF000000u));
  const float r = 400.0f;  // half the diagonal of 640 x 480
  auto nearest = [&](const fx_test::Drawn& d) {
    float best = 1e9f;
    for (const MATH_tdst_Vector_& p : d.points)
      best = std::fmin(best, std::hypot(p.x - 320.0f, p.y - 240.0f));
    return best;
  };
  time_.m_DT = 0.0f;
  GFX_Render(&list_, 1);  // open: every blade outside the circle
  ASSERT_EQ(frames_.size(), 1u);
  ASSERT_EQ(frames_[0].points.size(), 32u);
  EXPECT_GT(nearest(frames_[0]), r - 2.0f);
  Frame(0.75f);  // closed: the blades cover the centre
  ASSERT_EQ(frames_.size(), 2u);
  EXPECT_LT(nearest(frames_[1]), 2.0f);
  EXPECT_EQ(frames_[1].colours[31], 0xFF000000u);
  Frame(0.5f);  // past the last phase
  EXPECT_EQ(frames_.size(), 2u);
  EXPECT_NE(list_->flags & GFX_Cuw_Flag_Dead, 0);
}

TEST_F(FadeTest, ADiaphragmWithoutDurationsDiesWithoutDrawing) {
  ASSERT_NE(Add(15), nullptr);
  Frame(0.25f);
  EXPECT_TRUE(frames_.empty());
  Frame(0.25f);
  EXPECT_EQ(list_, nullptr);
}

}  // namespace

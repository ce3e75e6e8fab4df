// The ripple: emission at its period and into its capacity, the waves' motion, growth and colour, the
// stop, and the resizing of the wave array.
#include "graphics/effects/GFXripple.h"

#include <cmath>

#include "tests/graphics/effects/effect_family.h"

namespace {

class RippleTest : public fx_test::FamilyTest {
 protected:
  GFX_tdst_Ripple_* Ripple(int32_t capacity) {
    owner_ = Owner();
    if (GFX_i_AddSorted(&list_, 20, 1, owner_) != 1) return nullptr;
    if (capacity != 0) GFX_Seti(list_, 1, 20100, capacity);
    return static_cast<GFX_tdst_Ripple_*>(list_->data);
  }
  OBJ_tdst_GameObject_* owner_ = nullptr;
};

TEST_F(RippleTest, ItNeedsAnOwnerAndStartsDrawn) {
  EXPECT_EQ(GFX_i_AddSorted(&list_, 20, 1, nullptr), -1);
  ASSERT_NE(Ripple(0), nullptr);
  EXPECT_EQ(list_->flags, 0xD);
}

TEST_F(RippleTest, WithoutCapacityNothingComesUntilStoppedThenItDies) {
  GFX_tdst_Ripple_* r = Ripple(0);
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 4; ++i) Frame(0.25f);
  EXPECT_EQ(r->ul_Count, 0u);
  EXPECT_TRUE(frames_.empty());
  EXPECT_EQ(list_->flags & GFX_Cuw_Flag_Dead, 0);
  GFX_Seti(list_, 1, 20100, -1);
  Frame(0.25f);
  EXPECT_NE(list_->flags & GFX_Cuw_Flag_Dead, 0);
}

TEST_F(RippleTest, AZeroPeriodEmitsOneWave) {
  GFX_tdst_Ripple_* r = Ripple(4);
  ASSERT_NE(r, nullptr);
  GFX_Setf(list_, 1, 20002, 0.0f);
  for (int i = 0; i < 3; ++i) Frame(0.25f);
  EXPECT_EQ(r->ul_Count, 1u);
  EXPECT_FLOAT_EQ(r->f_Period, -1.0f);
}

TEST_F(RippleTest, AFullArrayHoldsTheClockForABurst) {
  GFX_tdst_Ripple_* r = Ripple(2);
  ASSERT_NE(r, nullptr);
  GFX_Setf(list_, 1, 20000, 1.0f);  // life
  Frame(0.5f);                      // two emitted
  EXPECT_EQ(r->ul_Count, 2u);
  EXPECT_NEAR(r->f_Clock, 0.1f, 1e-6f);
  Frame(0.5f);   // full: the clock keeps growing
  Frame(0.25f);  // the waves die
  EXPECT_EQ(r->ul_Count, 0u);
  EXPECT_NEAR(r->f_Clock, 0.85f, 1e-5f);
  Frame(0.01f);  // the waiting waves come in a burst, as many as the array holds
  EXPECT_EQ(r->ul_Count, 2u);
  EXPECT_NEAR(r->f_Clock, 0.46f, 1e-5f);
}

TEST_F(RippleTest, AWaveMovesBackGrowsAndTurnsToItsEndColour) {
  GFX_tdst_Ripple_* r = Ripple(1);
  ASSERT_NE(r, nullptr);
  GFX_Seti(list_, 1, 20101, static_cast<int32_t>(0xFFFFFFFFu));
  GFX_Seti(list_, 1, 20102, 0);
  owner_->pst_GlobalMatrix->T = {1.0f, 2.0f, 3.0f};
  Frame(0.25f);  // the wave is born at 0.25 and moves 0.25 back along -y at once
  ASSERT_EQ(frames_.size(), 1u);
  for (int i = 0; i < 9; ++i) Frame(0.25f);  // the birth frame ages it too: 2.5
  ASSERT_EQ(r->ul_Count, 1u);
  const fx_test::Drawn& d = frames_.back();
  ASSERT_EQ(d.points.size(), 4u);
  // Age 2.5 of a life of 5: the square's side is 2.5, its centre 2.5 back from the owner.
  EXPECT_NEAR(std::hypot(d.points[1].x - d.points[0].x, d.points[1].z - d.points[0].z), 2.5f, 1e-4f);
  EXPECT_NEAR(std::hypot(d.points[2].x - d.points[1].x, d.points[2].z - d.points[1].z), 2.5f, 1e-4f);
  const float cx = (d.points[0].x + d.points[2].x) / 2, cy = (d.points[0].y + d.points[2].y) / 2;
  EXPECT_NEAR(cx, 1.0f, 1e-4f);
  EXPECT_NEAR(cy, 2.0f - 2.5f, 1e-4f);
  // Halfway from the birth colour to the end colour.
  EXPECT_NEAR(static_cast<int>(d.colours[0] & 0xFF), 127, 1);
  EXPECT_EQ(d.drawMask & 0x120, 0u);
}

TEST_F(RippleTest, ResizingKeepsTheFirstWaves) {
  GFX_tdst_Ripple_* r = Ripple(4);
  ASSERT_NE(r, nullptr);
  Frame(0.7f);  // three waves
  ASSERT_EQ(r->ul_Count, 3u);
  r->dst_Waves[0].f_Remain = 1.5f;
  GFX_Seti(list_, 1, 20100, 1);
  EXPECT_EQ(r->ul_Capacity, 1u);
  EXPECT_EQ(r->ul_Count, 1u);
  EXPECT_FLOAT_EQ(r->dst_Waves[0].f_Remain, 1.5f);
  GFX_Seti(list_, 1, 20100, 0);
  EXPECT_EQ(r->dst_Waves, nullptr);
  EXPECT_EQ(r->ul_Count, 0u);
}

}  // namespace

// Sparks and speed lines: the 1/60 s sub-steps, the cone, second lives, the burst and the end, the
// slots; the speed line's first point, its streak and its end.
#include "graphics/effects/GFXspark.h"

#include <cmath>

#include "graphics/effects/GFXspeed.h"
#include "tests/graphics/effects/effect_family.h"

namespace {

class SparkTest : public fx_test::FamilyTest {
 protected:
  GFX_tdst_Spark_* Sparks(int32_t capacity) {
    GFX_tdst_List_* n = Add(9, 1, Owner());
    if (n == nullptr) return nullptr;
    GFX_Seti(list_, 1, 9100, capacity);
    return static_cast<GFX_tdst_Spark_*>(n->data);
  }
};

TEST_F(SparkTest, MotionRunsOnSixtiethSubStepsWhileAThirtiethRemains) {
  struct Case {
    float dt, z;  // the spark's height after its first frame, speed 1 up, drag 0.5, no gravity
  } const cases[] = {
      {1.0f / 60.0f, 1.0f / 60.0f},                                  // one final step
      {0.06f, 1.0f / 60 + 0.5f / 60 + 0.25f * (0.06f - 2.0f / 60)},  // two sub-steps
      {0.05f, 1.0f / 60 + 0.5f * (0.05f - 1.0f / 60)},               // one sub-step
  };
  for (const Case& c : cases) {
    GFX_Free(&list_, 0);
    GFX_tdst_Spark_* s = Sparks(1);
    ASSERT_NE(s, nullptr);
    s->st_Gravity = {0, 0, 0};
    GFX_Setf(list_, 1, 9001, 1.0f);
    GFX_Setf(list_, 1, 9002, 1.0f);
    GFX_Setf(list_, 1, 9003, 0.5f);
    Frame(c.dt);
    ASSERT_EQ(s->l_Live, 1) << c.dt;
    EXPECT_NEAR(s->dst_Sparks[0].st_Pos.z, c.z, 1e-6f) << c.dt;
    // With spread 0 the spark leaves along the direction.
    EXPECT_EQ(s->dst_Sparks[0].st_Pos.x, 0.0f);
    EXPECT_EQ(s->dst_Sparks[0].st_Pos.y, 0.0f);
  }
  // The streak runs from the start of the final step to its end.
  ASSERT_EQ(frames_.size(), 3u);
  const fx_test::Drawn& d = frames_.back();
  ASSERT_EQ(d.points.size(), 4u);
  EXPECT_NEAR(d.points[0].z, 1.0f / 60, 1e-6f);
  EXPECT_NEAR(d.points[1].z, 1.0f / 60 + 0.5f * (0.05f - 1.0f / 60), 1e-6f);
}

TEST_F(SparkTest, ADyingSparkMayFadeThroughASecondLife) {
  GFX_tdst_Spark_* s = Sparks(2);
  ASSERT_NE(s, nullptr);
  GFX_Setf(list_, 1, 9005, 0.1f);
  GFX_Setf(list_, 1, 9006, 0.1f);
  GFX_Seti(list_, 1, 9102, 0x10 | 0x8);  // one burst, second lives of 0 to 0
  GFX_Setf(list_, 1, 9008, 0.0f);
  Frame(0.05f);
  EXPECT_EQ(s->l_Live, 2);
  EXPECT_NE(s->ul_Flags & GFX_Cul_Spark_Stopped, 0u) << "the burst filled every slot";
  Frame(0.1f);
  EXPECT_EQ(s->l_Live, 0) << "a second life of 0 kills at once";
  EXPECT_NE(list_->flags & GFX_Cuw_Flag_Dead, 0) << "stopped and empty: the effect ends";
  Frame(0.05f);
  EXPECT_EQ(list_, nullptr);

  GFX_Free(&list_, 0);
  frames_.clear();
  s = Sparks(1);
  GFX_Setf(list_, 1, 9005, 0.1f);
  GFX_Setf(list_, 1, 9006, 0.1f);
  GFX_Setf(list_, 1, 9009, 1.0f);
  GFX_Setf(list_, 1, 9010, 1.0f);
  GFX_Seti(list_, 1, 9102, 0x10 | 0x8);
  Frame(0.05f);
  Frame(0.1f);  // the first life ends: a second of one second, full colour
  ASSERT_EQ(s->l_Live, 1);
  EXPECT_NE(s->dst_Sparks[0].ul_Flags & GFX_Cul_SparkOne_SecondLifeUsed, 0u);
  Frame(0.5f);  // 0.45 s of the second left: 0.45 of the colour
  const uint32_t c = frames_.back().colours[0];
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 115, 8) << std::hex << c;
  Frame(0.6f);
  EXPECT_EQ(s->l_Live, 0);
}

TEST_F(SparkTest, LoweringTheCapacityDropsTheSparksBeyondIt) {
  GFX_tdst_Spark_* s = Sparks(4);
  ASSERT_NE(s, nullptr);
  GFX_Setf(list_, 1, 9008, 0.0f);
  Frame(0.05f);
  EXPECT_EQ(s->l_Live, 4);
  GFX_Seti(list_, 1, 9100, 2);
  Frame(0.05f);
  EXPECT_EQ(s->l_Allocated, 2);
  EXPECT_EQ(s->l_Live, 2);
  const uint32_t before = GFX_gul_RefusedParameters;
  GFX_Seti(list_, 1, 9100, -5);
  EXPECT_EQ(GFX_gul_RefusedParameters, before + 1);
  EXPECT_EQ(s->l_Capacity, 2);
  GFX_Seti(list_, 1, 9100, 0);
  Frame(0.05f);
  EXPECT_EQ(s->dst_Sparks, nullptr);
  EXPECT_EQ(list_->flags & GFX_Cuw_Flag_Dead, 0) << "no slots: nothing happens";
}

TEST_F(SparkTest, ASpeedLineTrailsItsPointAcrossTheCameraMotion) {
  GFX_tdst_List_* n = Add(8);
  ASSERT_NE(n, nullptr);
  GFX_Setf(list_, 1, 8001, 10.0f);  // the point (0, 10, 0)
  GFX_Setf(list_, 1, 8003, 1.0f);
  CAM_tdst_Camera_& cam = device_.st_Camera;
  MATH_SetIdentityMatrix(&cam.st_InverseMatrix);
  cam.st_InverseMatrix.T = {0.0f, 0.0f, 5.0f};  // the point sits 5 ahead in camera space
  MATH_SetIdentityMatrix(&cam.st_Matrix);
  cam.st_Matrix.T = {0.0f, 0.0f, -5.0f};
  Frame(0.25f);
  EXPECT_TRUE(frames_.empty()) << "the first frame takes the point";
  Frame(0.25f);  // the camera did not move: a degenerate quad at the point
  ASSERT_EQ(frames_.size(), 1u);
  EXPECT_FLOAT_EQ(frames_[0].points[0].y, 10.0f);
  EXPECT_FLOAT_EQ(frames_[0].points[1].y, 10.0f);
  // The camera moves 2 along x: the line runs from where the point appeared to where it is.
  cam.st_Matrix.T = {2.0f, 0.0f, -5.0f};
  Frame(0.25f);
  ASSERT_EQ(frames_.size(), 2u);
  EXPECT_FLOAT_EQ(frames_[1].points[0].x, 0.0f);
  EXPECT_FLOAT_EQ(frames_[1].points[1].x, 2.0f);
  EXPECT_EQ(frames_[1].colours[0], 0xFFFFFFFFu);
  Frame(0.5f);  // its life runs out
  EXPECT_NE(list_->flags & GFX_Cuw_Flag_Dead, 0);
}

TEST_F(SparkTest, ASpeedLineWhosePointWasBehindTheCameraEnds) {
  ASSERT_NE(Add(8), nullptr);
  MATH_SetIdentityMatrix(&device_.st_Camera.st_InverseMatrix);
  device_.st_Camera.st_InverseMatrix.T = {0.0f, 0.0f, -1.0f};
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_TRUE(frames_.empty());
  EXPECT_NE(list_->flags & GFX_Cuw_Flag_Dead, 0);
}

}  // namespace

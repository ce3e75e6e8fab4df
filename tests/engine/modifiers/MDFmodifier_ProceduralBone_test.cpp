#include "engine/modifiers/MDFmodifier_ProceduralBone.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"

namespace {

// The table square root has ten mantissa bits.
constexpr float kTol = 2e-3f;

MATH_tdst_Matrix_ At(float x, float y, float z) {
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  m.T = {x, y, z};
  return m;
}

void ExpectVector(const MATH_tdst_Vector_& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, kTol) << what;
  EXPECT_NEAR(v.y, y, kTol) << what;
  EXPECT_NEAR(v.z, z, kTol) << what;
}

class LegLink : public ::testing::Test {
 protected:
  void SetUp() override { MATH_InitModule(); }
};

// Hip at the origin with K up, unit segments, the foot at (sqrt 2, 0, 0): the knee goes up on K's side,
// at (0.7071, 0, 0.7071); each segment's K runs along it and J stays the hip's J.
TEST_F(LegLink, AReachableFootBendsTheKneeTowardsTheHipsK) {
  const float r = std::sqrt(2.0f);
  MATH_tdst_Matrix_ hip = At(0, 0, 0), knee = At(0, 0, -1), foot = At(r, 0, 0);
  GAO_ModifierLegLink_Compute(&hip, &knee, &foot, 1.0f, 1.0f);
  const float h = r / 2;
  ExpectVector(knee.T, h, 0, h, "knee");
  ExpectVector(hip.K, h, 0, h, "hip K");
  ExpectVector(hip.I, h, 0, -h, "hip I");
  ExpectVector(hip.J, 0, 1, 0, "hip J");
  ExpectVector(knee.K, h, 0, -h, "knee K");
  ExpectVector(knee.J, 0, 1, 0, "knee J");
  ExpectVector(hip.T, 0, 0, 0, "the hip stays");
  ExpectVector(foot.T, r, 0, 0, "the foot is the target");
}

TEST_F(LegLink, TheBendFollowsTheHipsK) {
  const float r = std::sqrt(2.0f);
  MATH_tdst_Matrix_ hip = At(0, 0, 0), knee = At(0, 0, 0), foot = At(r, 0, 0);
  hip.K = {0, 0, -1};
  hip.J = {0, -1, 0};
  GAO_ModifierLegLink_Compute(&hip, &knee, &foot, 1.0f, 1.0f);
  ExpectVector(knee.T, r / 2, 0, -r / 2, "knee below");
}

// The table root of a negative number gave a bogus bend: out of reach the limb is straight.
TEST_F(LegLink, AFootOutOfReachStretchesTheLimbTowardsIt) {
  struct Case {
    float upper, lower, footX;
    float kneeX;
  } cases[] = {{1, 1, 3, 1}, {2, 1, 0.5f, 2}, {1, 3, 0.5f, -1}};
  for (const Case& c : cases) {
    MATH_tdst_Matrix_ hip = At(0, 0, 0), knee = At(0, 0, 1), foot = At(c.footX, 0, 0);
    GAO_ModifierLegLink_Compute(&hip, &knee, &foot, c.upper, c.lower);
    EXPECT_TRUE(std::isfinite(knee.T.x) && std::isfinite(hip.K.x));
    ExpectVector(knee.T, c.kneeX, 0, 0, "straight");
  }
}

TEST_F(LegLink, AFootOnTheHipLeavesTheLimbAsItIs) {
  MATH_tdst_Matrix_ hip = At(1, 2, 3), knee = At(1, 2, 4), foot = At(1, 2, 3);
  const MATH_tdst_Matrix_ kneeBefore = knee;
  GAO_ModifierLegLink_Compute(&hip, &knee, &foot, 1.0f, 1.0f);
  ExpectVector(knee.T, kneeBefore.T.x, kneeBefore.T.y, kneeBefore.T.z, "unchanged");
}

}  // namespace

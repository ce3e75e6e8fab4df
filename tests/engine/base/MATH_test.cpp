// Maths module start: lookup tables and the table functions, Perlin tables, the cubic solver and the
// projections.
#include "engine/base/MATH.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt/crt.h"

namespace {

// Checks the maths module's tables, noise and solvers against exact table entries, hand-worked
// results and the standard library. SetUp runs the module start before each test on this fixture,
// since that start fills the lookup tables and the global noise maker these tests read. The
// MathScalar and MathSolvers tests use no fixture and call their functions directly. Exact
// comparison is used where a particular entry or bit result is expected, and a tolerance where
// rounding is part of the result.
class MathTables : public ::testing::Test {
 protected:
  void SetUp() override { MATH_InitModule(); }
};

TEST_F(MathTables, SineTableHitsQuarterTurnsAndWrapsAngles) {
  // A turn is 1024 entries, so a quarter turn is entry 256 and three quarters is entry 768.
  EXPECT_NEAR(MATH_gf_TableSin[256], 1.0f, 1e-7f);
  EXPECT_NEAR(MATH_gf_TableSin[768], -1.0f, 1e-6f);
  // Cosine reads the sine table a quarter turn ahead, so angle 0 lands on entry 256.
  EXPECT_EQ(fOptCos(0.0f), MATH_gf_TableSin[256]);
  EXPECT_EQ(fOptSin(-0.001f), MATH_gf_TableSin[0]);
  EXPECT_EQ(fOptSin(6.2831853f), MATH_gf_TableSin[0]);
  // -1.5707964 times 1024 / (2 pi) is -256, and 1024 - 256 = 768.
  EXPECT_EQ(fOptSin(-1.5707964f), MATH_gf_TableSin[768]);  // negative index wraps to the positive remainder
}

TEST_F(MathTables, SquareRootAndReciprocalFollowTheirBitRecipes) {
  EXPECT_EQ(MATH_gl_TableRacine[1024], 0u);
  // 4 and its root are both powers of two, so the result must be exact; the root of 2 is
  // irrational and gets a tolerance.
  EXPECT_EQ(fOptSqrt(4.0f), 2.0f);
  EXPECT_NEAR(fOptSqrt(2.0f), 1.41421f, 1e-5f);
  EXPECT_EQ(fOptInv(1.0f), 1.0f);
  EXPECT_EQ(fOptInv(-2.0f), -0.5f);
  EXPECT_EQ(fOptInv(8.0f), 0.125f);
  EXPECT_EQ(MATH_gl_TableInverse[0], 0x800000u);
  EXPECT_EQ(MATH_gl_TableInverseRacine[1024], 0x800000u);
}

TEST_F(MathTables, TableSineIsWithinHalfAStepOfTheLibrary) {
  // Nearest of 1024 steps a turn: the error is at most sin(pi / 1024).
  const float bound = static_cast<float>(std::sin(3.14159265358979 / 1024.0)) + 1e-6f;
  float worst = 0.0f;
  // The stride is under a quarter of a table step (about 0.00614), so every entry's interval is
  // sampled several times, over more than three turns on either side of zero.
  for (float x = -20.0f; x < 20.0f; x += 0.00137f) {
    worst = std::max(worst, std::fabs(fOptSin(x) - std::sin(x)));
    worst = std::max(worst, std::fabs(fOptCos(x) - std::cos(x)));
  }
  EXPECT_LE(worst, bound);
  EXPECT_GT(worst, bound / 2.0f);  // the table really is coarse: no library call hides behind it
}

TEST_F(MathTables, TableSquareRootAndReciprocalKeepTenBits) {
  // Multiplying instead of adding spreads the samples evenly over the exponents, across forty
  // powers of ten.
  for (float x = 1e-20f; x < 1e20f; x *= 1.0137f) {
    EXPECT_LE(std::fabs(fOptSqrt(x) - std::sqrt(x)) / std::sqrt(x), 1.0f / 1024.0f) << x;
    // Multiplying the error by x makes it relative to 1 / x, so one bound fits tiny and huge
    // inputs alike.
    EXPECT_LE(std::fabs(fOptInv(x) - 1.0f / x) * x, 1.0f / 1024.0f) << x;
  }
}

TEST_F(MathTables, ConstantsAreSet) {
  EXPECT_EQ(MATH_gf_1024by2Pi, 162.97466f);
  EXPECT_EQ(MATH_gst_IdentityMatrix.lType, 0u);
  EXPECT_EQ(MATH_gst_IdentityMatrix.I.x, 1.0f);
  EXPECT_EQ(MATH_gst_IdentityMatrix.K.z, 1.0f);
  EXPECT_EQ(MATH_gst_IdentityMatrix.w, 1.0f);
  EXPECT_EQ(MATH_gst_IdentityVector.y, 1.0f);
  EXPECT_EQ(MATH_gst_BaseVectorJ.y, 1.0f);
  EXPECT_EQ(MATH_gst_NulVector.z, 0.0f);
}

TEST_F(MathTables, PerlinTablesAreAPermutationWithUnitGradientsAndRepeat) {
  const CPerlinNoise& n = g_PerlinNoiseMaker;
  // 256 entries, all within 0 to 255 and each value seen exactly once, make a permutation.
  std::vector<int> seen(256, 0);
  for (int i = 0; i < 256; ++i) {
    ASSERT_GE(n.p[i], 0);
    ASSERT_LT(n.p[i], 256);
    ++seen[n.p[i]];
  }
  for (int c : seen) EXPECT_EQ(c, 1);
  // The tables run to index 513: 256 entries, then a repeat of the first 258. For i = 256 and 257
  // the loop compares entries 512 and 513 with the repeat itself.
  for (int i = 0; i < 258; ++i) {
    EXPECT_EQ(n.p[256 + i], n.p[i]);
    EXPECT_EQ(n.g1[256 + i], n.g1[i]);
    EXPECT_EQ(n.g3[256 + i][2], n.g3[i][2]);
  }
  for (int i = 0; i < 256; ++i) {
    EXPECT_NEAR(std::hypot(n.g2[i][0], n.g2[i][1]), 1.0f, 1e-5f);
    EXPECT_NEAR(std::sqrt(n.g3[i][0] * n.g3[i][0] + n.g3[i][1] * n.g3[i][1] + n.g3[i][2] * n.g3[i][2]), 1.0f,
                1e-5f);
    EXPECT_GE(n.g1[i], -1.0f);
    // A draw modulo 512 is 0 to 511; subtracting 256 and dividing by 256 gives -1 up to 255/256.
    EXPECT_LE(n.g1[i], 255.0f / 256.0f);
  }
  // The first draw after srand(1) is 16838: g1[0] = (16838 mod 512 - 256) / 256.
  EXPECT_EQ(n.g1[0], static_cast<float>(16838 % 512 - 256) / 256.0f);
}

TEST_F(MathTables, TwoDimensionalNoiseIsZeroOnTheLatticeAndFollowsTheCornerGradient) {
  const CPerlinNoise& n = g_PerlinNoiseMaker;
  for (float x : {-3.0f, 0.0f, 2.0f, 17.0f})
    for (float y : {-1.0f, 0.0f, 5.0f}) {
      // On a lattice point the offset to its corner is zero, so the gradient term vanishes
      // whatever the gradient is.
      const float at[2] = {x, y};
      EXPECT_EQ(n.noise2(at), 0.0f) << x << ", " << y;
    }
  // Next to the corner (0, 0) (cell 4096 mod 256 = 0) the noise is the corner's gradient term.
  // (Offsets that are exact beside 4096; the blend's quadratic terms stay below 2e-4.)
  const float d = 1.0f / 512.0f;
  const float near[2] = {d, 2 * d};
  const float* g = n.g2[n.p[n.p[0]]];
  EXPECT_NEAR(n.noise2(near), d * g[0] + 2 * d * g[1], 2e-4f);
  // 3e9 is beyond the int32_t maximum of 2147483647; the result is pinned to exactly zero even
  // though y lies between lattice lines.
  const float far[2] = {3e9f, 0.5f};
  EXPECT_EQ(n.noise2(far), 0.0f);
}

TEST_F(MathTables, PerlinTablesAreEqualAfterTwoModuleStarts) {
  static CPerlinNoise first;
  std::memcpy(&first, &g_PerlinNoiseMaker, sizeof first);
  for (int i = 0; i < 17; ++i) crt::rand();  // disturb the generator: the module start reseeds it
  MATH_InitModule();
  // Comparing bytes is stricter than comparing floats: even 0.0 and -0.0 would count as different.
  EXPECT_EQ(std::memcmp(&first, &g_PerlinNoiseMaker, sizeof first), 0);
}

// In-range values truncate toward zero, out-of-range ones saturate, and NaN gives INT32_MIN.
// 2147483520 is the largest float below 2^31, so it must convert without saturating.
TEST(MathScalar, FloatToIntGivesTheConsoleResultWhereCppIsUndefined) {
  struct Case {
    float in;
    int32_t out;
  } cases[] = {{-1.7f, -1},
               {1.7f, 1},
               {NAN, INT32_MIN},
               {3e9f, INT32_MAX},
               {-3e9f, INT32_MIN},
               {INFINITY, INT32_MAX},
               {-INFINITY, INT32_MIN},
               {2147483520.0f, 2147483520}};
  for (const Case& c : cases) EXPECT_EQ(MATH_l_FloatToInt(c.in), c.out) << c.in;
}

TEST(MathScalar, LimitBlendRoundAndCubeRoot) {
  // NaN yields the lower limit.
  EXPECT_EQ(MATH_f_FloatLimit(NAN, 1.0f, 2.0f), 1.0f);
  EXPECT_EQ(MATH_f_FloatLimit(3.0f, 1.0f, 2.0f), 2.0f);
  EXPECT_EQ(MATH_f_FloatLimit(1.5f, 1.0f, 2.0f), 1.5f);
  // The weight is held to 1, so 7 gives the second value; a weight of 0.5 gives 2 + 0.5 * (4 - 2)
  // = 3.
  EXPECT_EQ(MATH_f_FloatBlend(2.0f, 4.0f, 7.0f), 4.0f);
  EXPECT_EQ(MATH_f_FloatBlend(2.0f, 4.0f, 0.5f), 3.0f);
  EXPECT_NEAR(MATH_f_FloatRound(0.26f, 0.5f), 0.5f, 1e-7f);
  EXPECT_NEAR(MATH_f_FloatRound(-0.25f, 0.5f), -0.5f, 1e-7f);  // half away from zero
  EXPECT_NEAR(fNormalCbrt(-27.0f), -3.0f, 1e-5f);
  EXPECT_EQ(fNormalCbrt(NAN), 0.0f);
  EXPECT_EQ(fNormalCbrt(0.0f), 0.0f);
}

// Describes x^3 + a x^2 + b x + c = 0. The count is of distinct roots, and when there are fewer
// than three, the spare components repeat a root.
struct CubicCase {
  float a, b, c;
  int count;
  MATH_tdst_Vector_ roots;
};

TEST(MathSolvers, CubicEquationFindsThreeTwoAndOneRoots) {
  const CubicCase cases[] = {
      {-6.0f, 11.0f, -6.0f, 3, {3.0f, 2.0f, 1.0f}},  // (x - 1)(x - 2)(x - 3)
      {0.0f, 0.0f, 0.0f, 1, {0.0f, 0.0f, 0.0f}},     // x^3: a triple root
      {0.0f, -3.0f, 2.0f, 2, {-2.0f, 1.0f, 1.0f}},   // (x - 1)^2 (x + 2)
      {0.0f, 0.0f, -1.0f, 1, {1.0f, 1.0f, 1.0f}},    // x^3 - 1
      {-3.0f, 3.0f, -1.0f, 1, {1.0f, 1.0f, 1.0f}},   // (x - 1)^3, shifted
  };
  for (const CubicCase& c : cases) {
    MATH_tdst_Vector_ r;
    EXPECT_EQ(MATH_i_SolveCubicEquation(c.a, c.b, c.c, &r), c.count) << c.a << " " << c.b << " " << c.c;
    // Components are compared one by one, so the order of the roots is checked too: descending for
    // three, the single root before the double one for two.
    EXPECT_NEAR(r.x, c.roots.x, 1e-3f);
    EXPECT_NEAR(r.y, c.roots.y, 1e-3f);
    EXPECT_NEAR(r.z, c.roots.z, 1e-3f);
  }
}

TEST(MathSolvers, ParabolaProjections) {
  MATH_tdst_Vector_ out, p{5.0f, 7.0f, 0.0f};
  MATH_PointParabolProjection2D(&out, &p, 0.0f, 2.0f);
  EXPECT_EQ(out.x, 5.0f);
  EXPECT_EQ(out.y, 2.0f);
  EXPECT_EQ(out.z, 0.0f);

  // y = x^2 seen from (0, 5): the two symmetric feet at x = +-sqrt(4.5) beat the vertex.
  p = {0.0f, 5.0f, 9.0f};
  // With u = x^2 the squared distance is u + (u - 5)^2, smallest at u = 4.5, where it is 4.75
  // against 25 at the vertex. Either sign of x is a right answer, hence the fabs below.
  MATH_PointParabolProjection2D(&out, &p, 1.0f, 0.0f);
  EXPECT_NEAR(std::fabs(out.x), std::sqrt(4.5f), 1e-3f);
  EXPECT_NEAR(out.y, 4.5f, 1e-2f);
  EXPECT_EQ(out.z, 0.0f);

  // The arc from (-1, 1, 0) to (1, 1, 0) with its control point at the origin is y = (x^2 + 1) / 2.
  const MATH_tdst_Vector_ apex{0, 0, 0}, A{-2, 2, 0}, B{2, 2, 0};
  MATH_tdst_Vector_ tangent, q{0.0f, 0.5f, 3.0f};
  MATH_PointParabolProjection3D(&out, &tangent, &q, &A, &B, &apex, std::sqrt(2.0f));
  EXPECT_NEAR(out.x, 0.0f, 1e-4f);
  EXPECT_NEAR(out.y, 0.5f, 1e-4f);
  EXPECT_NEAR(out.z, 0.0f, 1e-4f);
  EXPECT_NEAR(tangent.x, 1.0f, 1e-4f);
  EXPECT_NEAR(tangent.y, 0.0f, 1e-4f);
  q = {1.0f, 1.0f, 0.0f};
  MATH_PointParabolProjection3D(&out, &tangent, &q, &A, &B, &apex, std::sqrt(2.0f));
  EXPECT_NEAR(out.x, 1.0f, 1e-3f);
  EXPECT_NEAR(out.y, 1.0f, 1e-3f);
  // The slope of the arc is x, which is 1 at this end. Checking the ratio leaves the tangent's
  // length and sign open.
  EXPECT_NEAR(tangent.y / tangent.x, 1.0f, 1e-3f);
}

TEST(MathSolvers, SegmentProjectionClampsToTheEnds) {
  const MATH_tdst_Vector_ a{0, 0, 0}, b{4, 0, 0};
  // The three points project inside the segment, past b and before a; the last two must stop at x
  // = 4 and x = 0.
  struct Case {
    MATH_tdst_Vector_ p, out;
  } cases[] = {{{2, 3, 1}, {2, 0, 0}}, {{9, 1, 0}, {4, 0, 0}}, {{-3, -1, 0}, {0, 0, 0}}};
  for (const Case& c : cases) {
    MATH_tdst_Vector_ out;
    MATH_PointSegmentProjection(&out, &c.p, &a, &b);
    EXPECT_TRUE(MATH_b_EqVectorWithEpsilon(&out, &c.out, 1e-6f)) << out.x << " " << out.y << " " << out.z;
  }
}

}  // namespace

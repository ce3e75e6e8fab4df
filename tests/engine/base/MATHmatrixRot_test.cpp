// Rotation builders and rotating matrices about axes.
#include "engine/base/MATHmatrixRot.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/MATH.h"
#include "tests/engine/base/math_fixture.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

class MathRot : public math_test::MathTest {};
using math_test::Identity;

void ExpectNear(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b, float eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Compares the three rows alone; translation, scale words and type word are left to the caller.
void ExpectSameRows(const MATH_tdst_Matrix_& a, const MATH_tdst_Matrix_& b, float eps) {
  ExpectNear(a.I, b.I, eps);
  ExpectNear(a.J, b.J, eps);
  ExpectNear(a.K, b.K, eps);
}

void ExpectOrthonormal(const MATH_tdst_Matrix_& m) {
  EXPECT_NEAR(MATH_f_NormVector(&m.I), 1.0f, 1e-5f);
  EXPECT_NEAR(MATH_f_NormVector(&m.J), 1.0f, 1e-5f);
  EXPECT_NEAR(MATH_f_NormVector(&m.K), 1.0f, 1e-5f);
  MATH_tdst_Vector_ k;
  MATH_CrossProduct(&k, &m.I, &m.J);
  ExpectNear(k, m.K, 1e-5f);
}

TEST_F(MathRot, SingleAxisBuildersAreRightHandedAndMatchAxisAngle) {
  using Builder = void (*)(MATH_tdst_Matrix_*, float, bool);
  struct Case {
    Builder build;
    MATH_tdst_Vector_ axis, from, to;
  } cases[] = {
      {MATH_MakeRotationMatrix_XAxis, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {MATH_MakeRotationMatrix_YAxis, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {MATH_MakeRotationMatrix_ZAxis, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    MATH_tdst_Matrix_ m = Identity(), aa = Identity();
    // The matrix is filled with an extra type bit, a scale and a translation, so the checks below
    // show that reset clears them all and leaves the rotation bit alone.
    m.lType = 0x40A, m.Sx = 3.0f, m.T = {1, 2, 3};
    c.build(&m, kHalfPi, true);
    EXPECT_EQ(m.lType, 0x4u);
    EXPECT_EQ(m.Sx, 0.0f);
    EXPECT_EQ(m.T.y, 0.0f);
    MATH_tdst_Vector_ out;
    // Each builder turns one axis into the next: about X, a quarter turn takes Y to Z. A build
    // with the opposite sense would land on -Z.
    MATH_TransformVertex(&out, &m, &c.from);
    ExpectNear(out, c.to, 1e-6f);
    MATH_tdst_Quaternion_ q;
    MATH_MakeRotationMatrix_AxisAngle(&aa, &c.axis, kHalfPi, &q, true);
    ExpectSameRows(m, aa, 1e-6f);
    // The quaternion is an optional output of the axis-angle builder and holds the half angle, so
    // w is cos(pi / 4), about 0.707.
    EXPECT_NEAR(q.w, std::cos(kHalfPi / 2), 1e-6f);
    // Without reset only the rotation bit is added.
    m.lType = 0x40A, m.T = {1, 2, 3};
    c.build(&m, 0.3f, false);
    // 0x40A with 0x4 added is 0x40E: the translation, scale and extra bits stay as they were, and
    // so does T.
    EXPECT_EQ(m.lType, 0x40Eu);
    EXPECT_EQ(m.T.z, 3.0f);
  }
}

TEST_F(MathRot, PointAxisAngleKeepsThePointFixed) {
  MATH_tdst_Matrix_ m = Identity();
  const MATH_tdst_Vector_ p{2, 3, -1}, axis{0, 0, 1}, q{3, 3, -1};
  MATH_MakeRotationMatrix_PointAxisAngle(&m, &p, &axis, kHalfPi, nullptr, true);
  // Turning about a point away from the origin needs a translation as well as a rotation, so both
  // bits must be set.
  EXPECT_EQ(m.lType & 0x6, 0x6u);
  MATH_tdst_Vector_ out;
  MATH_TransformVertex(&out, &m, &p);
  ExpectNear(out, p, 1e-5f);
  MATH_TransformVertex(&out, &m, &q);
  // q lies one unit from p along X. A quarter turn about Z moves that offset to Y, giving (2, 3 +
  // 1, -1).
  ExpectNear(out, {2, 4, -1}, 1e-5f);
}

TEST_F(MathRot, GlobalAndLocalRotationsAgreeOnIdentityOnly) {
  using Rotate = void (*)(MATH_tdst_Matrix_*, float);
  const Rotate pairs[][2] = {{MATH_RotateMatrix_AroundGlobalXAxis, MATH_RotateMatrix_AroundLocalXAxis},
                             {MATH_RotateMatrix_AroundGlobalYAxis, MATH_RotateMatrix_AroundLocalYAxis},
                             {MATH_RotateMatrix_AroundGlobalZAxis, MATH_RotateMatrix_AroundLocalZAxis}};
  for (const auto& pair : pairs) {
    MATH_tdst_Matrix_ g = Identity(), l = Identity();
    pair[0](&g, 0.8f);
    pair[1](&l, 0.8f);
    // Starting from the identity the two orders of multiplication give the same product, so only
    // the tilted base below can tell global from local.
    ExpectSameRows(g, l, 1e-6f);
    EXPECT_EQ(g.lType, 0x4u);
  }
  MATH_tdst_Matrix_ base = Identity(), g, l, expectG, expectL, rz = Identity();
  MATH_MakeRotationMatrix_XAxis(&base, 0.9f, true);
  g = l = base;
  MATH_RotateMatrix_AroundGlobalZAxis(&g, 0.5f);
  MATH_RotateMatrix_AroundLocalZAxis(&l, 0.5f);
  // This guards the comparisons that follow: if both results were alike, they could not show which
  // order each function uses.
  EXPECT_GT(std::fabs(g.J.z - l.J.z) + std::fabs(g.I.y - l.I.y), 0.1f);
  // Global: M Rz; local: Rz M.
  MATH_MakeRotationMatrix_ZAxis(&rz, 0.5f, true);
  // Points are row vectors, so the right-hand factor acts last: in M Rz the turn is about the
  // world Z, in Rz M about the matrix's own Z.
  MATH_Mul33MatrixMatrix(&expectG, &base, &rz, true);
  MATH_Mul33MatrixMatrix(&expectL, &rz, &base, true);
  ExpectSameRows(g, expectG, 1e-6f);
  ExpectSameRows(l, expectL, 1e-6f);
}

TEST_F(MathRot, SightAndBankingBuildersLookAlongMinusJ) {
  MATH_tdst_Matrix_ m = Identity();
  m.T = {1, 1, 1}, m.lType = 0x2;
  const MATH_tdst_Vector_ sight{0, 2, 0}, up{0, 0, 3};
  // J is the normalised sight negated, (0, -1, 0), K follows up, and I = J x K = (-1, 0, 0). With
  // reset off the translation bit stays and the type becomes 0x2 | 0x4 = 0x6.
  MATH_MakeRotationMatrix_UsingSight(&m, &sight, &up, false);
  ExpectNear(m.J, {0, -1, 0}, 1e-6f);
  ExpectNear(m.K, {0, 0, 1}, 1e-6f);
  ExpectNear(m.I, {-1, 0, 0}, 1e-6f);
  EXPECT_EQ(m.lType, 0x6u);
  ExpectOrthonormal(m);

  // Sight along up: the up vector is nudged.
  const MATH_tdst_Vector_ vertical{0, 0, 1};
  MATH_MakeRotationMatrix_UsingSight(&m, &vertical, &up, true);
  EXPECT_EQ(m.T.x, 0.0f);
  EXPECT_NEAR(MATH_f_NormVector(&m.I), 1.0f, 1e-5f);

  // The banking is not perpendicular to the sight (their dot product is 0.2). Here K takes the
  // banking's direction exactly and the sight gives way, whereas the builder above holds J to the
  // sight.
  const MATH_tdst_Vector_ bank{0.2f, 0, 1}, s2{1, 1, 0};
  MATH_MakeRotationMatrix_UsingBanking(&m, &s2, &bank, true);
  MATH_tdst_Vector_ k = bank;
  MATH_NormalizeEqualVector(&k);
  ExpectNear(m.K, k, 1e-6f);
  ExpectOrthonormal(m);
  EXPECT_EQ(m.lType, 0x4u);

  // Sight parallel to the banking: J is nudged along X.
  MATH_MakeRotationMatrix_UsingBanking(&m, &vertical, &vertical, true);
  ExpectOrthonormal(m);
}

TEST_F(MathRot, KeepingBuildersKeepTheirAxis) {
  using Keep = void (*)(MATH_tdst_Matrix_*, bool);
  struct Case {
    Keep keep;
    int axis;
  } cases[] = {{MATH_MakeRotationMatrix_KeepingXAxis, 0},
               {MATH_MakeRotationMatrix_KeepingYAxis, 1},
               {MATH_MakeRotationMatrix_KeepingZAxis, 2}};
  for (const Case& c : cases) {
    MATH_tdst_Matrix_ m = Identity();
    MATH_InitVector(&m.I, 2, 0.3f, 0.1f);
    MATH_InitVector(&m.J, 0.2f, 3, 0.4f);
    MATH_InitVector(&m.K, 0.1f, -0.5f, 4);
    // These pointers reach into m, so they show the rebuilt rows after each call.
    MATH_tdst_Vector_* rows[3] = {&m.I, &m.J, &m.K};
    // The row is copied and normalised before the call, because the builder overwrites m.
    MATH_tdst_Vector_ kept = *rows[c.axis];
    MATH_NormalizeEqualVector(&kept);
    c.keep(&m, true);
    // The kept row loses its length but not its direction; the other two are rebuilt around it.
    ExpectNear(*rows[c.axis], kept, 1e-6f);
    ExpectOrthonormal(m);
    // A zero-length kept row becomes its base vector.
    MATH_InitVector(rows[c.axis], 0, 0, 0);
    c.keep(&m, false);
    const MATH_tdst_Vector_* base[3] = {&MATH_gst_BaseVectorI, &MATH_gst_BaseVectorJ, &MATH_gst_BaseVectorK};
    // The tolerance is zero because the base vector is expected exactly, with no rounding.
    ExpectNear(*rows[c.axis], *base[c.axis], 0.0f);
  }
}

}  // namespace

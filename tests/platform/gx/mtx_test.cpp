// The matrix library: products, inverses, the normal matrix and the projections' depth ranges.
#include "platform/gx/mtx.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the matrix library by properties and small hand-worked values, to a tolerance where
// rounding comes in. Mtx is 3 x 4, with its bottom row implied, while the projections are full 4 x
// 4 matrices whose last row supplies w.
void ExpectMtxNear(const Mtx a, const Mtx b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[r][c], b[r][c], 1e-5f) << r << "," << c;
}

TEST(Mtx, ConcatInverseAndInverseTransposeAgree) {
  Mtx rot, trans, scale, m, inv, id, back;
  PSMTXRotRad(rot, 'y', 0.7f);
  PSMTXTrans(trans, 1, -2, 3);
  PSMTXScale(scale, 2, 3, 4);
  PSMTXConcat(trans, rot, m);
  // The output is also an input, which the function must allow. The product scales first, then
  // rotates, then translates.
  PSMTXConcat(m, scale, m);  // in place
  ASSERT_EQ(PSMTXInverse(m, inv), 1u);
  PSMTXConcat(m, inv, back);
  PSMTXIdentity(id);
  ExpectMtxNear(back, id);
  Vec p = {1, 1, 1}, q;
  PSMTXMultVec(m, &p, &q);
  // The y scale makes 1 into 3, the turn about y leaves it alone, and the translation takes off 2.
  EXPECT_NEAR(q.y, 3 - 2, 1e-5f);
  // The normal matrix keeps normals perpendicular to the surfaces they came with.
  Mtx n;
  ASSERT_EQ(PSMTXInvXpose(m, n), 1u);
  Vec tangent = {1, 0, 0}, normal = {0, 1, 0}, t2, n2;
  // Directions go through the 3 x 3 part alone, so the translation does not shift them.
  PSMTXMultVecSR(m, &tangent, &t2);
  PSMTXMultVecSR(n, &normal, &n2);
  EXPECT_NEAR(PSVECDotProduct(&t2, &n2), 0.0f, 1e-5f);
  Mtx singular;
  // A zero scale on y makes the determinant 0, which the inverse reports by returning 0.
  PSMTXScale(singular, 1, 0, 1);
  EXPECT_EQ(PSMTXInverse(singular, inv), 0u);
}

TEST(Mtx, ProjectionsMapNearAndFarToTheConsoleDepthRange) {
  struct Case {
    bool ortho;
    float eyeZ, ndc;
  } cases[] = {{false, -1, -1}, {false, -10, 0}, {true, -1, -1}, {true, -10, 0}, {true, -5.5f, -0.5f}};
  for (const Case& c : cases) {
    Mtx44 m;
    if (c.ortho) {
      C_MTXOrtho(m, 1, -1, -1, 1, 1, 10);
    } else {
      C_MTXPerspective(m, 90, 1, 1, 10);
    }
    // Near maps to -1 and far to 0. For the perspective case at -1, z is 1/9 - 10/9 = -1 and w is
    // 1; at -10, z is 10/9 - 10/9 = 0. The orthographic w stays 1, so one division serves both.
    const float z = m[2][2] * c.eyeZ + m[2][3];
    const float w = m[3][2] * c.eyeZ + m[3][3];
    EXPECT_NEAR(z / w, c.ndc, 1e-5f) << c.ortho << " " << c.eyeZ;
  }
}

TEST(Mtx, VectorsAndLookAt) {
  Vec a = {3, 4, 0}, b = {0, 0, 2}, u, x;
  EXPECT_FLOAT_EQ(PSVECMag(&a), 5);
  PSVECNormalize(&a, &u);
  EXPECT_FLOAT_EQ(u.x, 0.6f);
  PSVECCrossProduct(&a, &b, &x);
  EXPECT_FLOAT_EQ(x.x, 8);
  EXPECT_FLOAT_EQ(x.y, -6);
  Vec zero = {0, 0, 0};
  // A vector of no length must give zero, not the NaN of a division by 0.
  PSVECNormalize(&zero, &u);
  EXPECT_EQ(u.x, 0.0f);
  Mtx view;
  Vec eye = {0, 0, 5}, up = {0, 1, 0}, at = {0, 0, 0}, p;
  C_MTXLookAt(view, &eye, &up, &at);
  PSMTXMultVec(view, &at, &p);
  EXPECT_NEAR(p.z, -5, 1e-5f);  // the target lies ahead, down -z
  Mtx44 a44, b44, c44;
  PSMTX44Identity(a44);
  C_MTXFrustum(b44, 1, -1, -1, 1, 1, 10);
  PSMTX44Concat(a44, b44, c44);
  // This entry puts -z into w, and multiplying by the identity must keep the fourth row.
  EXPECT_FLOAT_EQ(c44[3][2], -1);
}

}  // namespace

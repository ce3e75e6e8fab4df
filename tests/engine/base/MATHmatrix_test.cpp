// Matrices: type word, scale, products, inverses and transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/base/MATH.h"
#include "tests/engine/base/math_fixture.h"

namespace {

class MathMatrix : public math_test::MathTest {};
using math_test::Identity;

// A rotation about an oblique axis, with translation.
MATH_tdst_Matrix_ Oblique(float angle, MATH_tdst_Vector_ t) {
  MATH_tdst_Matrix_ m = Identity();
  MATH_tdst_Vector_ axis{1.0f, 2.0f, 3.0f};
  MATH_NormalizeEqualVector(&axis);
  MATH_MakeRotationMatrix_AxisAngle(&m, &axis, angle, nullptr, true);
  // The translation goes in after the builder has run with its reset flag on, so a reset cannot
  // wipe it.
  MATH_SetTranslation(&m, &t);
  return m;
}

void ExpectNear(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b, float eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(MathMatrix, UnscaledProductWritesItsOperandsFourthColumn) {
  MATH_tdst_Matrix_ a = Oblique(0.7f, {1, 2, 3}), b = Oblique(-1.1f, {0, 0, 0});
  // b is marked as rotation alone, so the translation bit expected in dst has to come from a's T.
  b.lType = 0x4;
  a.Sx = a.Sy = a.Sz = 5.0f, a.w = 7.0f;  // without 0x8 these words carry nothing
  b.Sx = 9.0f, b.w = 0.0f;
  MATH_tdst_Matrix_ dst;
  // A type word full of ones shows that the product sets dst's type afresh and does not add bits
  // to what was there.
  dst.lType = 0xFFFFFFFF;
  MATH_MulMatrixMatrix(&dst, &a, &b);
  // The unscaled product writes 0, 0, 0, 1 into the fourth column of both operands, so they cannot
  // be constant or shared with code that still needs those words.
  EXPECT_EQ(a.Sx, 0.0f);
  EXPECT_EQ(a.Sz, 0.0f);
  EXPECT_EQ(a.w, 1.0f);
  EXPECT_EQ(b.Sx, 0.0f);
  EXPECT_EQ(b.w, 1.0f);
  EXPECT_EQ(dst.lType, 0x6u);
  // dst maps a point where A then B put it.
  const MATH_tdst_Vector_ p{0.3f, -2.0f, 4.0f};
  MATH_tdst_Vector_ viaA, viaAB, direct;
  MATH_TransformVertex(&viaA, &a, &p);
  MATH_TransformVertex(&viaAB, &b, &viaA);
  MATH_TransformVertex(&direct, &dst, &p);
  ExpectNear(direct, viaAB, 1e-5f);

  MATH_tdst_Matrix_ i1 = Identity(), i2 = Identity();
  MATH_MulMatrixMatrix(&dst, &i1, &i2);
  // Neither a rotation bit from the operands nor a translation in the result leaves the type at 0.
  EXPECT_EQ(dst.lType, 0u);
}

TEST_F(MathMatrix, ScaledProductKeepsUnitRowsAndSeparateScale) {
  MATH_tdst_Matrix_ a = Identity(), b = Oblique(0.9f, {1, 0, 0}), dst;
  // The zoom is on a alone, which is enough to make the product take its scaled path.
  MATH_SetZoom(&a, 2.0f);
  MATH_MulMatrixMatrix(&dst, &a, &b);
  EXPECT_EQ(dst.lType & 0xE, 0xEu);
  EXPECT_NEAR(dst.Sx, 2.0f, 1e-6f);
  EXPECT_NEAR(dst.Sy, 2.0f, 1e-6f);
  EXPECT_NEAR(dst.Sz, 2.0f, 1e-6f);
  EXPECT_NEAR(MATH_f_NormVector(&dst.I), 1.0f, 1e-5f);
  EXPECT_NEAR(MATH_f_NormVector(&dst.K), 1.0f, 1e-5f);
  const MATH_tdst_Vector_ p{1.0f, -1.0f, 0.5f};
  MATH_tdst_Vector_ viaA, viaAB, direct;
  MATH_TransformVertex(&viaA, &a, &p);
  MATH_TransformVertex(&viaAB, &b, &viaA);
  MATH_TransformVertex(&direct, &dst, &p);
  // The scale moved into separate words must still act on points as before: going through a and
  // then b has to match dst in one step.
  ExpectNear(direct, viaAB, 1e-4f);

  // Row lengths of 1.0 within 1e-4 give no scale bit and keep the rows as computed.
  MATH_tdst_Matrix_ c = Identity();
  c.lType = 0x8, c.Sx = 1.00003f, c.Sy = 1.0f, c.Sz = 1.0f;
  MATH_MulMatrixMatrix(&dst, &c, &b);
  EXPECT_EQ(dst.lType & 0x8, 0u);
  EXPECT_EQ(dst.Sx, 0.0f);
  // The length 1.00003 is rounded to 1.0 and sets no scale bit, so the rows are not divided and
  // the small factor stays in them.
  EXPECT_NEAR(MATH_f_NormVector(&dst.I), 1.00003f, 1e-6f);
}

// The scaled product as its parts compute it one float at a time: both operands in their plain 4x4
// form, their product summed term by term, the row lengths taken out as the scale, the rows divided
// by them. The product must give these bits exactly.
MATH_tdst_Matrix_ ScaledProductByParts(const MATH_tdst_Matrix_& a, const MATH_tdst_Matrix_& b) {
  MATH_tdst_Matrix_ x = a, y = b, r{};
  MATH_MakeOGLMatrix(&x, &a);
  MATH_MakeOGLMatrix(&y, &b);
  // The matrix is walked as sixteen consecutive floats from I.x, four to a row, the fourth being
  // Sx, Sy, Sz or w. Changing the member layout would break this indexing.
  const float* fx = &x.I.x;
  const float* fy = &y.I.x;
  float* fr = &r.I.x;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      const float* u = fx + 4 * row;
      // In the plain form the fourth column is 0, 0, 0, 1, so the last term adds b's translation
      // to the T row and nothing to the other three.
      fr[4 * row + col] = u[0] * fy[col] + u[1] * fy[4 + col] + u[2] * fy[8 + col] + u[3] * fy[12 + col];
    }
  }
  r.lType = 0;
  MATH_tdst_Vector_ s;
  // If a carries a zoom of 2 and b is a pure rotation, the rows of r have length 2: s is (2, 2,
  // 2), the factors are 0.5 and the rows return to unit length.
  MATH_GetScaleFrom33Matrix(&s, &r);
  MATH_SetScale(&r, &s);
  if (r.lType & MATH_Ci_Scale) {
    // The rows are multiplied by 1 / s and not divided by s, because the two can differ in the
    // last bit.
    const MATH_tdst_Vector_ inv = {1.0f / s.x, 1.0f / s.y, 1.0f / s.z};
    MATH_Scale33Matrix(&r, &r, &inv);
  }
  if ((a.lType | b.lType) & MATH_Ci_Rotation) r.lType |= MATH_Ci_Rotation;
  MATH_UpdateTranslationType(&r);
  return r;
}

TEST_F(MathMatrix, ScaledProductGivesTheBitsOfItsParts) {
  uint32_t seed = 12345;
  // The lambda holds seed by reference, so each call advances the same sequence; the unsigned
  // multiplication wraps by definition.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly, so the quotient is in [0, 1) before it is stretched.
    return static_cast<float>(seed >> 8) / 16777216.0f * 4.0f - 2.0f;  // [-2, 2)
  };
  // Scales that snap to none (near 0 or 1), ordinary ones, and large and tiny ones.
  const float scales[] = {1.00003f, 0.00004f, 2.0f, 0.5f, 3.75f, 1e-3f, 5e4f, 1e5f, 0.0f};
  for (int i = 0; i < 20000; ++i) {
    MATH_tdst_Matrix_ a = Oblique(next() * 3.0f, {next(), next(), next()});
    MATH_tdst_Matrix_ b = i % 3 == 0 ? Identity() : Oblique(next() * 3.0f, {next(), 0.0f, next()});
    if (i % 5 == 1) a.I = {next(), next(), next()};  // rows of any length
    // The bit is forced on so that each case takes the scaled path, even when the scale words
    // later turn out to be no scale.
    a.lType |= MATH_Ci_Scale;
    a.Sx = scales[i % 9];
    // The indices run like two digits in base 9, so the scales meet in different pairs: i = 11
    // gives entry 2 for Sx and entry 1 for Sy. Every fourth case uses one scale on all three axes.
    a.Sy = i % 4 == 0 ? a.Sx : scales[(i / 9) % 9];
    // The other cases draw Sz from [-2, 2), which brings in negative scales.
    a.Sz = i % 4 == 0 ? a.Sx : next();
    if (i % 7 == 0) MATH_SetZoom(&b, 1.5f);
    const MATH_tdst_Matrix_ want = ScaledProductByParts(a, b);
    MATH_tdst_Matrix_ got;
    got.lType = 0xFFFFFFFF;
    MATH_MulMatrixMatrix(&got, &a, &b);
    // Comparing bytes also covers cases where a zero scale leads to infinities or NaN, which ==
    // could not match.
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "case " << i;
  }
}

TEST_F(MathMatrix, ScaledAnimProductMultipliesScalesApart) {
  MATH_tdst_Matrix_ a = Oblique(0.4f, {1, 1, 1}), b = Identity(), dst;
  MATH_SetZoom(&b, 3.0f);
  // a has no scale bit, so its zero words mean no scale. The result then reads 1 on each axis with
  // the scale bit set, and b's zoom of 3 does not appear in it.
  a.Sx = a.Sy = a.Sz = 0.0f;
  MATH_MulMatrixMatrixForScaledAnim(&dst, &a, &b);
  EXPECT_EQ(dst.Sx, 1.0f);
  EXPECT_EQ(dst.Sz, 1.0f);
  EXPECT_TRUE(dst.lType & 0x8);
  // The child's translation is not scaled by the parent.
  ExpectNear(dst.T, a.T, 1e-6f);

  MATH_tdst_Matrix_ s2 = Identity();
  s2.lType = 0x8, s2.Sx = 2.0f, s2.Sy = 4.0f, s2.Sz = 0.5f;
  MATH_MulMatrixMatrixForScaledAnim(&dst, &s2, &b);
  // When both are scaled the words multiply axis by axis: 2 * 3 = 6, 4 * 3 = 12 and 0.5 * 3 = 1.5.
  // With an unscaled second operand the first one's words pass through.
  EXPECT_EQ(dst.Sx, 6.0f);
  EXPECT_EQ(dst.Sy, 12.0f);
  EXPECT_EQ(dst.Sz, 1.5f);
  MATH_tdst_Matrix_ plain = Identity();
  MATH_MulMatrixMatrixForScaledAnim(&dst, &s2, &plain);
  EXPECT_EQ(dst.Sy, 4.0f);
}

TEST_F(MathMatrix, InverseUndoesRotationUniformScaleAndTranslation) {
  MATH_tdst_Matrix_ m = Oblique(1.3f, {4, -5, 6}), inv;
  MATH_SetZoom(&m, 2.0f);
  MATH_InvertMatrix(&inv, &m);
  MATH_tdst_Vector_ t = m.T, back;
  // A matrix sends the origin to its T, so the inverse has to send T back to the origin.
  MATH_TransformVertex(&back, &inv, &t);
  ExpectNear(back, {0, 0, 0}, 1e-5f);
  const MATH_tdst_Vector_ p{0.5f, 7.0f, -2.0f};
  MATH_tdst_Vector_ q;
  MATH_TransformVertex(&q, &m, &p);
  MATH_TransformVertex(&back, &inv, &q);
  ExpectNear(back, p, 1e-4f);
  // This takes m itself and not its inverse, yet must reach the same local point.
  MATH_VertexGlobalToLocal(&back, &m, &q);
  ExpectNear(back, p, 1e-4f);
  // In place.
  MATH_InvertMatrix(&m, &m);
  MATH_TransformVertex(&back, &m, &q);
  ExpectNear(back, p, 1e-4f);

  MATH_tdst_Matrix_ r = Oblique(0.8f, {1, 2, 3}), ra;
  MATH_InvertMatrixForScaledAnim(&ra, &r);
  // This inverse is paired with the transform that ignores scale words, so the test uses the two
  // together.
  MATH_TransformVertexNoScale(&back, &ra, &r.T);
  ExpectNear(back, {0, 0, 0}, 1e-5f);
}

TEST_F(MathMatrix, Invert33HasNoZeroDeterminantTest) {
  MATH_tdst_Matrix_ m = Identity(), inv = Identity();
  // The determinant of these rows is 2 * 12 - 1 * (0 - 1) = 25, well away from zero.
  MATH_InitVector(&m.I, 2, 1, 0);
  MATH_InitVector(&m.J, 0, 3, 1);
  MATH_InitVector(&m.K, 1, 0, 4);
  MATH_Invert33Matrix(&inv, &m);
  // rows(m) x rows(inv) is the identity.
  MATH_tdst_Matrix_ prod = Identity();
  // The rows were written directly, so the type words are set by hand to make the product treat
  // both as having a linear part.
  inv.lType = m.lType = 0x4;
  MATH_Mul33MatrixMatrix(&prod, &m, &inv, true);
  ExpectNear(prod.I, {1, 0, 0}, 1e-6f);
  ExpectNear(prod.J, {0, 1, 0}, 1e-6f);
  ExpectNear(prod.K, {0, 0, 1}, 1e-6f);
  MATH_InitVector(&m.K, 0, 0, 0);
  MATH_Invert33Matrix(&inv, &m);
  // A null row makes the determinant 0 and the division yields a value that is not finite. There
  // is no error return, so callers must rule out singular matrices beforehand.
  EXPECT_FALSE(std::isfinite(inv.I.x));
}

TEST_F(MathMatrix, TransformsSkipMatricesWithoutALinearPart) {
  MATH_tdst_Matrix_ m = Oblique(1.0f, {1, 2, 3});
  const MATH_tdst_Vector_ v{1, 2, 3};
  // The rows hold a real rotation throughout, yet these type words carry no linear bit and the
  // vector must come back unchanged. 0x40 shows that an unrelated bit does not count as one.
  for (uint32_t type : {0x0u, 0x2u, 0x40u}) {
    m.lType = type;
    MATH_tdst_Vector_ out;
    MATH_TransformVector(&out, &m, &v);
    ExpectNear(out, v, 0.0f);
    MATH_TransformVectorNoScale(&out, &m, &v);
    ExpectNear(out, v, 0.0f);
  }
  // Rotation, no scale; and in place.
  m.lType = 0x4;
  MATH_tdst_Vector_ out, expect;
  MATH_InitVector(&expect, v.x * m.I.x + v.y * m.J.x + v.z * m.K.x, v.x * m.I.y + v.y * m.J.y + v.z * m.K.y,
                  v.x * m.I.z + v.y * m.J.z + v.z * m.K.z);
  out = v;
  // Source and destination are the same vector, so the function has to read all three components
  // before writing.
  MATH_TransformVector(&out, &m, &out);
  ExpectNear(out, expect, 1e-6f);
  m.lType = 0xC, m.Sx = 2.0f, m.Sy = 3.0f, m.Sz = 4.0f;
  out = v;
  MATH_TransformVector(&out, &m, &out);
  // Each component is scaled before the rows apply: (1, 2, 3) with scales (2, 3, 4) becomes the
  // row weights 2, 6 and 12.
  MATH_InitVector(&expect, 2 * m.I.x + 6 * m.J.x + 12 * m.K.x, 2 * m.I.y + 6 * m.J.y + 12 * m.K.y,
                  2 * m.I.z + 6 * m.J.z + 12 * m.K.z);
  ExpectNear(out, expect, 1e-5f);
}

TEST_F(MathMatrix, ScaleWordsSnapToNoScale) {
  MATH_tdst_Matrix_ m = Identity();
  // A scale counts as none within 1e-4 of 1, and also when it is zero: 1.00005 snaps, 1.0002 does
  // not. The last case must stay a scale of 2, because the checks after the loop read what it
  // leaves in m.
  struct Case {
    MATH_tdst_Vector_ s;
    bool scaled;
  } cases[] = {{{1.00005f, 1, 1}, false}, {{0, 0, 0}, false}, {{1.0002f, 1, 1}, true}, {{2, 2, 2}, true}};
  for (const Case& c : cases) {
    m.lType = 0x4;
    MATH_SetScale(&m, &c.s);
    EXPECT_EQ((m.lType & 0x8) != 0, c.scaled) << c.s.x;
    EXPECT_EQ(m.lType & 0x4, 0x4u);
    if (!c.scaled) {
      // A snapped scale is stored as zero words, not as ones.
      EXPECT_EQ(m.Sx, 0.0f);
    }
  }
  MATH_tdst_Vector_ s;
  MATH_GetScale(&s, &m);
  EXPECT_EQ(s.x, 2.0f);
  EXPECT_EQ(MATH_GetMaxScale(&m), 2.0f);
  MATH_ClearScale(&m);
  MATH_GetScale(&s, &m);
  // Without the scale bit the getters report 1, although the words themselves may be 0.
  EXPECT_EQ(s.y, 1.0f);
  EXPECT_EQ(MATH_GetMaxScale(&m), 1.0f);

  MATH_InitVector(&m.I, 1.00004f, 0, 0);
  MATH_InitVector(&m.J, -0.0f, 0, 0);
  MATH_InitVector(&m.K, 0, 0, 2.71828f);
  MATH_GetScaleFrom33Matrix(&s, &m);
  // Row lengths are rounded to whole steps of 0.0001: 1.00004 is 10000 steps and 2.71828 is 27183.
  // The expected values are written as the same multiplication so that they can match exactly.
  EXPECT_EQ(s.x, 10000 * 0.0001f);
  EXPECT_EQ(s.y, 0.0f);
  EXPECT_EQ(s.z, 27183 * 0.0001f);
}

TEST_F(MathMatrix, CorrectTypeSnapsNearIdentityAndKeepsTheTypeWord) {
  MATH_tdst_Matrix_ m = Identity();
  // Entries of 5e-5 lie inside the tolerance, so the call changes the rows themselves to exact
  // zeros.
  m.I.y = 5e-5f, m.J.z = -5e-5f, m.K.x = 5e-5f;
  m.lType = 0x1234;
  EXPECT_EQ(MATH_l_CalculateCorrectType(&m), 0u);
  EXPECT_EQ(m.I.y, 0.0f);
  EXPECT_EQ(m.K.x, 0.0f);
  // The computed type is returned and not stored: a caller that wants it in the matrix has to
  // assign it.
  EXPECT_EQ(m.lType, 0x1234u);

  MATH_tdst_Matrix_ r = Oblique(0.5f, {0, 0, 1});
  r.Sx = r.Sy = r.Sz = 2.0f;
  // The type is judged from the contents: scale words of 2 add 0x8 although the bit was not set
  // before, while 1.00001 is close enough to 1 to leave it out.
  EXPECT_EQ(MATH_l_CalculateCorrectType(&r), 0xEu);
  r.Sx = r.Sy = r.Sz = 1.00001f;
  EXPECT_EQ(MATH_l_CalculateCorrectType(&r), 0x6u);
}

TEST_F(MathMatrix, OrthonormalizeKeepsTheDirectionOfI) {
  MATH_tdst_Matrix_ m = Identity();
  MATH_InitVector(&m.I, 2, 1, 0);
  MATH_InitVector(&m.J, 0.1f, 1, 0.2f);
  MATH_InitVector(&m.K, 0, 0.3f, 1);
  MATH_Orthonormalize(&m);
  ExpectNear(m.I, {2 / std::sqrt(5.0f), 1 / std::sqrt(5.0f), 0}, 1e-6f);
  EXPECT_NEAR(MATH_f_DotProduct(&m.I, &m.J), 0.0f, 1e-6f);
  EXPECT_NEAR(MATH_f_DotProduct(&m.J, &m.K), 0.0f, 1e-6f);
  EXPECT_NEAR(MATH_f_NormVector(&m.K), 1.0f, 1e-6f);
  MATH_tdst_Vector_ k;
  MATH_CrossProduct(&k, &m.I, &m.J);
  ExpectNear(k, m.K, 1e-6f);
}

TEST_F(MathMatrix, NormalisationOfTheNullVector) {
  MATH_tdst_Vector_ dst{7, 8, 9}, nul{0, 0, 0}, tiny{1e-30f, 0, 0};
  MATH_NormalizeVector(&dst, &nul);
  // For a null source this variant leaves dst as it was, while the next one writes the null
  // vector. Code that reads dst afterwards must know which of them it called.
  ExpectNear(dst, {7, 8, 9}, 0.0f);
  MATH_NormalizeAnyVector(&dst, &nul);
  ExpectNear(dst, {0, 0, 0}, 0.0f);
  // 1e-30 squared is 1e-60, far below the smallest float, so the computed length is 0 although the
  // vector is not null.
  MATH_NormalizeEqualAnyVector(&tiny);  // its square underflows: left as it was
  EXPECT_EQ(tiny.x, 1e-30f);
  MATH_tdst_Vector_ v{3, 0, 4};
  // The length of (3, 0, 4) is 5, so reaching 10 doubles it to (6, 0, 8).
  MATH_SetNormVector(&dst, &v, 10.0f);
  ExpectNear(dst, {6, 0, 8}, 1e-5f);
}

TEST_F(MathMatrix, ProjectionOnAPlane) {
  const MATH_tdst_Vector_ n{0, 0, 1}, v{1, 2, 5}, down{0, 0, -1}, slanted{1, 0, -1}, flat{1, 0, 0};
  MATH_tdst_Vector_ dst{9, 9, 9};
  // The direction runs parallel to the plane and never meets it, so dst keeps its old value. There
  // is no return value to tell the caller.
  MATH_ProjectVectorOnPlane(&dst, &v, &n, &flat);
  ExpectNear(dst, {9, 9, 9}, 0.0f);
  MATH_ProjectVectorOnPlane(&dst, &v, &n, &down);
  ExpectNear(dst, {1, 2, 0}, 1e-6f);
  // v slides along the given direction until its height is 0: from height 5 that takes five steps
  // of (1, 0, -1), ending at (6, 2, 0).
  MATH_ProjectVectorOnPlane(&dst, &v, &n, &slanted);
  ExpectNear(dst, {6, 2, 0}, 1e-6f);
  MATH_ProjectVectorOnPlane(&dst, &v, &n, &n);  // d equal to n counts as c = 1
  ExpectNear(dst, {1, 2, 0}, 1e-6f);
}

TEST_F(MathMatrix, CopiesTransposeAndOGLForm) {
  MATH_tdst_Matrix_ m = Oblique(0.6f, {1, 2, 3}), t = Identity(), ogl = Identity();
  MATH_Transp33MatrixWithoutBuffer(&t, &m);
  EXPECT_EQ(t.I.y, m.J.x);
  EXPECT_EQ(t.K.x, m.I.z);
  // Transposing in place must give m's rows back, so each mirrored pair has to be read before
  // either entry is written.
  MATH_Transp33MatrixWithoutBuffer(&t, &t);
  EXPECT_EQ(t.I.y, m.I.y);
  MATH_tdst_Matrix_ c = Identity();
  c.lType = 0x2;
  MATH_Copy33Matrix(&c, &m);
  // The copy takes the rows with their rotation bit and leaves c's own translation and its bit:
  // 0x2 | 0x4 = 0x6.
  EXPECT_EQ(c.lType, 0x6u);
  EXPECT_EQ(c.T.x, 0.0f);
  m.Sx = 2.0f, m.Sy = 3.0f, m.Sz = 4.0f, m.lType |= 0x8;
  MATH_MakeOGLMatrix(&ogl, &m);
  EXPECT_EQ(ogl.lType & 0x8, 0u);
  EXPECT_EQ(ogl.Sx, 0.0f);
  EXPECT_EQ(ogl.w, 1.0f);
  // The scale is multiplied into the rows, Sy = 3 into row J, and the fourth column becomes 0, 0,
  // 0, 1 so the matrix can serve as a plain 4x4.
  EXPECT_EQ(ogl.J.y, m.J.y * 3.0f);
  EXPECT_EQ(ogl.T.z, 3.0f);
  MATH_tdst_Matrix_ id = Identity();
  MATH_SetIdentityType(&m);
  // The linear bits go and the translation bit stays, so 0xE becomes 0x2.
  EXPECT_EQ(m.lType, 0x2u);
  // The type is stored as given, without a look at the contents: 0x4 stays although T is (1, 2,
  // 3), until MATH_UpdateTranslationType adds 0x2.
  MATH_SetMatrixWithType(&id, &m.I, &m.J, &m.K, &m.T, &MATH_gst_IdentityVector, 0.0f, 0x4);
  EXPECT_EQ(id.Sy, 1.0f);
  EXPECT_EQ(id.lType, 0x4u);
  MATH_UpdateTranslationType(&id);
  EXPECT_EQ(id.lType, 0x6u);
}

TEST_F(MathMatrix, VectorHelpers) {
  MATH_tdst_Vector_ a{1, 2, 3}, b{-2, 0.5f, 4}, d;
  MATH_CrossProduct(&d, &a, &b);
  ExpectNear(d, {2 * 4 - 3 * 0.5f, 3 * -2 - 1 * 4, 1 * 0.5f + 4}, 0.0f);
  // A blend factor of 2 is cut to 1 and returns b; going on past b would give (-5, -1, 5).
  MATH_BlendVector(&d, &a, &b, 2.0f);
  ExpectNear(d, b, 0.0f);
  MATH_AddScaleVector(&d, &a, &b, 2.0f);
  ExpectNear(d, {-3, 3, 11}, 0.0f);
  MATH_tdst_Vector_ z{0, 0, 0};
  MATH_NegVector(&d, &z);
  // Negating 0 gives -0, whereas 0 - 0 would give +0. The two compare equal, so the sign bit is
  // tested directly.
  EXPECT_TRUE(std::signbit(d.x));
  EXPECT_TRUE(MATH_b_NulVectorWithEpsilon(&d, 0.0f));
  EXPECT_FALSE(MATH_b_EqVectorWithEpsilon(&a, &b, 1.0f));
}

}  // namespace

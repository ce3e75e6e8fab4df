// Quaternions, matrix/quaternion conversions, blends and compressed forms.
#include "engine/base/MATHmatrixAdvanced.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/MATH.h"

namespace {

class MathQuat : public ::testing::Test {
 protected:
  // The test framework calls this before each test body, so every MathQuat test starts with the
  // module initialised.
  void SetUp() override { MATH_InitModule(); }
};

// Builds (axis * sin(angle / 2), cos(angle / 2)). The axis is passed by value, so normalising it
// does not touch the caller's vector. An angle of 1 about Z gives about (0, 0, 0.479, 0.878), and
// angles between pi and 3 pi give a negative w.
MATH_tdst_Quaternion_ AxisAngle(MATH_tdst_Vector_ axis, float angle) {
  MATH_NormalizeEqualVector(&axis);
  const float s = std::sin(angle / 2);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

MATH_tdst_Matrix_ MatrixOf(const MATH_tdst_Quaternion_& q) {
  MATH_tdst_Matrix_ m;
  // The conversion leaves the translation alone, so the matrix has to be filled before it is
  // called.
  MATH_SetIdentityMatrix(&m);
  MATH_ConvertQuaternionToMatrix(&m, &q);
  return m;
}

// Equal as rotations: q or -q.
void ExpectSameRotation(const MATH_tdst_Quaternion_& a, const MATH_tdst_Quaternion_& b, float eps) {
  // q and -q describe the same rotation, so b's sign is flipped when the dot product shows the two
  // in opposite halves.
  const float s = MATH_f_QuaternionDotProduct(&a, &b) < 0.0f ? -1.0f : 1.0f;
  EXPECT_NEAR(a.x, s * b.x, eps);
  EXPECT_NEAR(a.y, s * b.y, eps);
  EXPECT_NEAR(a.z, s * b.z, eps);
  EXPECT_NEAR(a.w, s * b.w, eps);
}

TEST_F(MathQuat, MatrixToQuaternionTakesEachOfItsFourBranches) {
  enum Branch { kTrace, kX, kY, kZ };
  struct Case {
    MATH_tdst_Vector_ axis;
    float angle;
    Branch branch;
  } cases[] = {
      {{1, 1, 1}, 0.5f, kTrace},    {{1, 0.2f, 0.1f}, 3.0f, kX},  {{1, 0, 0}, 3.14159265f, kX},
      {{0, 1, 0}, 3.14159265f, kY}, {{0.1f, 1, -0.3f}, 2.8f, kY}, {{0.2f, 0.1f, 1}, 3.1f, kZ},
      {{1, 1, 1}, 2.0943952f, kX},  // trace 0 and a tie on the diagonal: the earliest axis
  };
  for (const Case& c : cases) {
    const MATH_tdst_Quaternion_ q = AxisAngle(c.axis, c.angle);
    const MATH_tdst_Matrix_ m = MatrixOf(q);
    // The trace of a rotation is 1 + 2 cos(angle): about 2.76 for 0.5 radians, 0 for a third of a
    // turn and -1 for a half-turn. That is how the angles in the table steer the branch.
    const float tr = m.I.x + m.J.y + m.K.z;
    // This repeats the conversion's branch conditions on the actual matrix, strict and non-strict
    // comparisons included. If the conversion's order of tests changes, this has to change with
    // it.
    Branch taken = tr > 0.0f                            ? kTrace
                   : (m.I.x >= m.J.y && m.I.x >= m.K.z) ? kX
                   : (m.J.y > m.I.x && m.J.y >= m.K.z)  ? kY
                                                        : kZ;
    // Without this check a round trip could succeed through another branch and leave the intended
    // one untested.
    ASSERT_EQ(taken, c.branch) << "case matrix does not select its branch";
    MATH_tdst_Quaternion_ back;
    MATH_ConvertMatrixToQuaternion(&back, &m);
    ExpectSameRotation(back, q, 2e-5f);
  }
  // A half-turn about Y gives (0, +-1, 0, 0).
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  MATH_MakeRotationMatrix_YAxis(&m, 3.14159265f, true);
  MATH_tdst_Quaternion_ q;
  MATH_ConvertMatrixToQuaternion(&q, &m);
  // The sign of y is left open, since both signs stand for the same half-turn.
  EXPECT_NEAR(std::fabs(q.y), 1.0f, 1e-6f);
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  EXPECT_NEAR(q.w, 0.0f, 1e-6f);
}

TEST_F(MathQuat, QuaternionToMatrixClearsScaleAndMatchesAxisAngle) {
  const MATH_tdst_Quaternion_ q = AxisAngle({0.3f, -0.5f, 0.8f}, 1.2f);
  MATH_tdst_Matrix_ m, aa;
  MATH_SetIdentityMatrix(&m);
  MATH_SetIdentityMatrix(&aa);
  // The matrix starts with the translation bit 0x2 and the scale bit 0x8. The conversion drops
  // 0x8, zeroes the scale words and adds the rotation bit 0x4, giving 0x6, while T and its bit
  // survive.
  m.lType = 0x0A, m.Sx = 2.0f, m.T = {1, 2, 3};
  MATH_ConvertQuaternionToMatrix(&m, &q);
  EXPECT_EQ(m.lType, 0x6u);
  EXPECT_EQ(m.Sx, 0.0f);
  EXPECT_EQ(m.T.z, 3.0f);
  MATH_tdst_Vector_ axis{0.3f, -0.5f, 0.8f};
  MATH_NormalizeEqualVector(&axis);
  MATH_MakeRotationMatrix_AxisAngle(&aa, &axis, 1.2f, nullptr, true);
  // These off-diagonal entries contain a sine term whose sign flips for the inverse rotation, so a
  // transposed matrix would fail here.
  EXPECT_NEAR(m.I.y, aa.I.y, 1e-6f);
  EXPECT_NEAR(m.K.x, aa.K.x, 1e-6f);
}

TEST_F(MathQuat, HamiltonProductComposesRotations) {
  const MATH_tdst_Quaternion_ a = AxisAngle({0, 0, 1}, 0.4f), b = AxisAngle({0, 0, 1}, 0.7f);
  MATH_tdst_Quaternion_ ab;
  // About a shared axis the angles add, 0.4 + 0.7 = 1.1. Such products commute, so this test does
  // not fix the order of the operands.
  MATH_MulQuaternion(&ab, &a, &b);
  ExpectSameRotation(ab, AxisAngle({0, 0, 1}, 1.1f), 1e-6f);
}

TEST_F(MathQuat, ShortestBlendOfOppositeSignsReturnsTheFirstAndNegatesTheSecond) {
  const MATH_tdst_Quaternion_ q = AxisAngle({1, 2, 3}, 0.9f);
  for (float t : {0.0f, 0.3f, 1.0f}) {
    // b is rebuilt on each pass because the shortest-path blend negates it in place when the dot
    // product is negative. Callers must expect their second operand to change.
    MATH_tdst_Quaternion_ b = {-q.x, -q.y, -q.z, -q.w}, dst;
    MATH_QuaternionBlend(&dst, &q, &b, t, true);
    // Exact equality is expected at each t, including 0.3: once b is flipped the two are equal,
    // and the first must come back without rounding.
    EXPECT_EQ(dst.x, q.x);
    EXPECT_EQ(dst.w, q.w);
    EXPECT_EQ(b.x, q.x);
  }
  // A real shortest-path blend halves the angle.
  const MATH_tdst_Quaternion_ a = AxisAngle({0, 0, 1}, 0.0f);
  MATH_tdst_Quaternion_ b = AxisAngle({0, 0, 1}, 1.0f), dst;
  MATH_QuaternionBlend(&dst, &a, &b, 0.5f, true);
  ExpectSameRotation(dst, AxisAngle({0, 0, 1}, 0.5f), 1e-6f);
}

TEST_F(MathQuat, BlendWithoutFlagUsesAFixedAngleOf157) {
  // The inputs have lengths 2 and 3, so the results of 1 at both ends also show that the blend
  // normalises.
  const MATH_tdst_Quaternion_ a{0, 0, 0, 2}, bq{0, 0, 3, 0};
  MATH_tdst_Quaternion_ b = bq, dst;
  MATH_QuaternionBlend(&dst, &a, &b, 0.0f, false);
  EXPECT_NEAR(dst.w, 1.0f, 1e-6f);
  MATH_QuaternionBlend(&dst, &a, &b, 1.0f, false);
  EXPECT_NEAR(dst.z, 1.0f, 1e-6f);
  // The tolerance matters at this end, since 1.57 is only close to a quarter turn.
  EXPECT_NEAR(dst.w, 0.0f, 1e-6f);
  // Between the two the weights are sin((1 - t) 1.57) and sin(t 1.57), whatever the real angle.
  MATH_QuaternionBlend(&dst, &a, &b, 0.5f, false);
  // At t = 0.5 both weights are sin(0.785) and cancel in the ratio, leaving 3 / 2.
  EXPECT_NEAR(dst.z / dst.w, 1.5f, 1e-4f);
  EXPECT_EQ(b.z, 3.0f);
}

TEST_F(MathQuat, MatrixBlendKeepsItsPairUntilTheNextNewPair) {
  MATH_tdst_Matrix_ a, b, other, dst, expect;
  for (MATH_tdst_Matrix_* m : {&a, &b, &other, &dst, &expect}) MATH_SetIdentityMatrix(m);
  MATH_MakeRotationMatrix_ZAxis(&a, 0.2f, true);
  MATH_MakeRotationMatrix_ZAxis(&b, 1.0f, true);
  MATH_MakeRotationMatrix_XAxis(&other, 2.0f, true);
  // T is set beforehand to show that the blend replaces the rotation of dst and leaves its
  // translation in place.
  dst.T = {5, 6, 7};
  // The true flag makes a and b the stored pair. Halfway from 0.2 to 1.0 is 0.6.
  MATH_MatrixBlend(&dst, &a, &b, 0.5f, true);
  MATH_MakeRotationMatrix_ZAxis(&expect, 0.6f, true);
  EXPECT_NEAR(dst.I.x, expect.I.x, 1e-6f);
  EXPECT_NEAR(dst.I.y, expect.I.y, 1e-6f);
  EXPECT_EQ(dst.T.y, 6.0f);
  EXPECT_EQ(dst.lType & 0x4, 0x4u);
  // With the flag false the matrices passed in are ignored and the stored pair is used again: 0.2
  // + 0.25 * 0.8 = 0.4. The pair outlives the call, so a call with true must come first, and a
  // later one for another pair replaces it.
  MATH_MatrixBlend(&dst, &other, &other, 0.25f, false);
  MATH_MakeRotationMatrix_ZAxis(&expect, 0.4f, true);
  EXPECT_NEAR(dst.I.y, expect.I.y, 1e-6f);
  // A turn about X by 2.0 would put sin(2.0), about 0.91, here; zero shows that other was not
  // used.
  EXPECT_NEAR(dst.J.z, 0.0f, 1e-6f);
  // Equal rotations blend to the first.
  MATH_MatrixBlend(&dst, &a, &a, 0.7f, true);
  EXPECT_NEAR(dst.I.y, a.I.y, 1e-6f);
}

TEST_F(MathQuat, VectorBlendRotate) {
  // Direction and length are blended separately: the direction turns from a towards b while the
  // length is interpolated. Lengths 2 and 3 at t = 0.5 give 2.5 along the diagonal, where a
  // straight blend would give (1, 1.5, 0).
  struct Case {
    MATH_tdst_Vector_ a, b;
    float t;
    MATH_tdst_Vector_ out;
  } cases[] = {
      {{2, 0, 0}, {0, 3, 0}, 0.5f, {2.5f * 0.70710678f, 2.5f * 0.70710678f, 0}},
      {{1, 0, 0}, {-1, 0, 0}, 0.5f, {0, 1, 0}},  // opposite: about (1, 0, 0) x (0, 1, 0) = Z
      {{1, 0, 0}, {2, 0, 0}, 0.5f, {1.5f, 0, 0}},
      {{0, 0, 0}, {0, 2, 0}, 0.5f, {0, 1, 0}},   // null a: b, scaled to the blended length
      {{0, 0, 2}, {0, 2, 0}, -3.0f, {0, 0, 2}},  // t clamped
      {{0, 0, 2}, {0, 2, 0}, 1.0f, {0, 2, 0}},
  };
  for (const Case& c : cases) {
    MATH_tdst_Vector_ dst;
    // With a null axis the function picks its own turning axis when a and b are opposite, as they
    // span no plane.
    MATH_VectorBlendRotate(&c.a, &c.b, c.t, &dst, nullptr);
    EXPECT_TRUE(MATH_b_EqVectorWithEpsilon(&dst, &c.out, 1e-5f)) << dst.x << " " << dst.y << " " << dst.z;
  }
  const MATH_tdst_Vector_ a{1, 0, 0}, b{-1, 0, 0}, axis{0, 1, 0};
  MATH_tdst_Vector_ dst;
  // Half of a half-turn about the given Y axis takes X onto the Z axis. Which end of Z it reaches
  // is left open.
  MATH_VectorBlendRotate(&a, &b, 0.5f, &dst, &axis);
  EXPECT_NEAR(std::fabs(dst.z), 1.0f, 1e-5f);
}

TEST_F(MathQuat, TenBitQuaternionRoundTripsWithinItsStep) {
  MATH_tdst_CompressedQuaternion10_ c;
  const MATH_tdst_Quaternion_ id{0, 0, 0, 1};
  c.Set(&id);
  // A zero component is stored as 511, the value that decodes to exactly 0. The top two bits name
  // the dropped component and are 0 for w, whose value is recovered from the unit length.
  EXPECT_EQ(c.ul, (511u << 20) | (511u << 10) | 511u);
  MATH_tdst_Quaternion_ q;
  c.Get(&q);
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_EQ(q.z, 0.0f);
  EXPECT_NEAR(q.w, 1.0f, 1e-6f);
  // Equal |x| and |y| largest: nobody is strictly greatest, so w is dropped.
  const MATH_tdst_Quaternion_ tie{0.6f, -0.6f, 0.3f, 0.1f};
  c.Set(&tie);
  EXPECT_EQ(c.ul >> 30, 0u);

  const MATH_tdst_Quaternion_ cases[] = {
      AxisAngle({1, 0, 0}, 3.0f), AxisAngle({0, 1, 0}, -2.9f), AxisAngle({0, 0, 1}, 2.5f),
      AxisAngle({1, 2, 3}, 0.3f), AxisAngle({-3, 1, 2}, 4.0f), {-0.9f, 0.1f, 0.3f, -0.2f},
  };
  unsigned seen = 0;
  for (MATH_tdst_Quaternion_ in : cases) {
    // The literal case has a squared length of 0.95. The dropped component is rebuilt on the
    // assumption of unit length, so each input is normalised first, on the loop's own copy.
    MATH_NormalizeQuaternion(&in, &in);
    c.Set(&in);
    // One bit is set per dropped component, so all four codes together give binary 1111.
    seen |= 1u << (c.ul >> 30);
    c.Get(&q);
    ExpectSameRotation(q, in, 0.0015f);
  }
  EXPECT_EQ(seen, 0xFu);  // every dropped component was exercised
}

TEST_F(MathQuat, UnitQuaternionCompression) {
  const MATH_tdst_CompressedQuaternion_ unitX{32767, 0, 0}, big{30000, 30000, 0};
  MATH_tdst_Quaternion_ q;
  MATH_UncompressUnitQuaternion(&q, &unitX);
  EXPECT_EQ(q.x, 1.0f);
  EXPECT_EQ(q.w, 0.0f);
  // 30000 / 32767 is about 0.916, and two such squares sum to about 1.68. That leaves a negative
  // remainder for w squared, which must come out as 0 and not as NaN.
  MATH_UncompressUnitQuaternion(&q, &big);
  EXPECT_EQ(q.w, 0.0f);
  for (MATH_tdst_Quaternion_ in : {AxisAngle({1, 2, 3}, 1.0f), AxisAngle({-1, 0.5f, 0}, 5.5f)}) {
    MATH_tdst_CompressedQuaternion_ cq;
    MATH_CompressUnitQuaternion(&cq, &in);
    MATH_UncompressUnitQuaternion(&q, &cq);
    // The form does not store w, so its sign has to be settled when compressing. The 5.5 radian
    // case has w = cos(2.75), about -0.92, and comes back as -q.
    EXPECT_GE(q.w, 0.0f);
    ExpectSameRotation(q, in, 1e-4f);
  }
}

TEST_F(MathQuat, ScalarDecodersAndFixedPointQuaternions) {
  // The 24-bit form is sign and magnitude with the high byte first: 80 00 01 is -1 / 8388607,
  // about -1.19e-7. Read as two's complement it would be close to -1.
  const unsigned char minusUnit[3] = {0x80, 0x00, 0x01}, one[3] = {0x7F, 0xFF, 0xFF};
  float f;
  MATH_24ToFloat(f, minusUnit);
  EXPECT_NEAR(f, -1.1920930e-7f, 1e-12f);
  EXPECT_LT(f, 0.0f);
  MATH_24ToFloat(f, one);
  EXPECT_NEAR(f, 1.0f, 1e-7f);
  // The 16-bit form divides by 32768, so -32768 is exactly -1. The 8-bit form divides by 127, so
  // there -127 gives -1.
  MATH_16ToFloat(f, -32768);
  EXPECT_EQ(f, -1.0f);
  MATH_8ToFloat(f, static_cast<char>(-127));
  EXPECT_NEAR(f, -1.0f, 1e-6f);

  // The expected components, 0.5, -0.5, 0 and 1, are not of unit length: Get returns the decoded
  // values without normalising. The 16-bit checks can be exact because 16384 / 32768 is a power of
  // two.
  const MATH_tdst_CompressedQuaternion24_ c24{{0x40, 0, 0}, {0xC0, 0, 0}, {0, 0, 0}, {0x7F, 0xFF, 0xFF}};
  const MATH_tdst_CompressedQuaternion16_ c16{16384, -16384, 0, 32767};
  const MATH_tdst_CompressedQuaternion8_ c8{64, -64, 0, 127};
  MATH_tdst_Quaternion_ q;
  c24.Get(&q);
  EXPECT_NEAR(q.x, 0.5f, 1e-6f);
  EXPECT_NEAR(q.y, -0.5f, 1e-6f);
  EXPECT_NEAR(q.w, 1.0f, 1e-6f);
  c16.Get(&q);
  EXPECT_EQ(q.x, 0.5f);
  EXPECT_EQ(q.y, -0.5f);
  c8.Get(&q);
  EXPECT_NEAR(q.x, 64 / 127.0f, 1e-6f);
  EXPECT_NEAR(q.w, 1.0f, 1e-6f);
}

TEST_F(MathQuat, CompressedVectorDecoders) {
  const MATH_tdst_CompressedVector_ cv{1024, -512, 2048};
  MATH_tdst_Vector_ v;
  const MATH_tdst_Vector_ once{1, -0.5f, 2}, twice{2, -1, 4};
  MATH_UncompressAbsoluteVector(&v, &cv);
  EXPECT_TRUE(MATH_b_EqVectorWithEpsilon(&v, &once, 0.0f));
  // v still holds the absolute result, and the relative decoder adds to it: 1 + 1024 / 1024 = 2.
  // The order of these two calls therefore matters.
  MATH_UncompressRelativeVector(&v, &cv);
  EXPECT_TRUE(MATH_b_EqVectorWithEpsilon(&v, &twice, 0.0f));
  // The first number belongs to the axis named by the decoder, and the other two go to the
  // remaining axes in order. For the Y decoder, x becomes 1 + 64 / 1024 = 1.0625 and z becomes 1 -
  // 128 / 1024 = 0.875.
  const MATH_tdst_UltraCompressedVector_ uv{-2048, 64, -128};
  using Decode = void (*)(MATH_tdst_Vector_*, const MATH_tdst_UltraCompressedVector_*);
  struct Case {
    Decode decode;
    MATH_tdst_Vector_ out;
  } cases[] = {{MATH_UltraUncompressXVector, {-1, 1.0625f, 0.875f}},
               {MATH_UltraUncompressYVector, {1.0625f, -1, 0.875f}},
               {MATH_UltraUncompressZVector, {1.0625f, 0.875f, -1}}};
  for (const Case& c : cases) {
    // v is set back for each case because the decoders build on the value already there.
    v = {1, 1, 1};
    c.decode(&v, &uv);
    EXPECT_TRUE(MATH_b_EqVectorWithEpsilon(&v, &c.out, 0.0f)) << v.x << " " << v.y << " " << v.z;
  }
}

TEST_F(MathQuat, FixedPointFormsRoundTripWithinHalfAStep) {
  // Encoders as the data tools write these forms: nearest step.
  for (float v = -1.0f; v <= 1.0f; v += 0.0013f) {
    const float mag = std::fabs(v);
    // The magnitude is rounded apart from the sign, to match the sign bit in the first byte: v =
    // -1 gives n = 0x7FFFFF and the bytes FF FF FF.
    const uint32_t n = static_cast<uint32_t>(std::lround(mag * 8388607.0f));
    const unsigned char b24[3] = {static_cast<unsigned char>((v < 0 ? 0x80 : 0) | (n >> 16)),
                                  static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    float f;
    MATH_24ToFloat(f, b24);
    EXPECT_NEAR(f, v, 0.5f / 8388607.0f + 1e-7f);
    // The limits are long literals because std::max and std::min need both arguments to have the
    // type that lround returns.
    MATH_16ToFloat(f, static_cast<short>(std::max(-32768L, std::min(32767L, std::lround(v * 32768.0f)))));
    EXPECT_NEAR(f, v, 1.0f / 32768.0f);  // half a step, a whole one where +1 is cut to 32767
    MATH_8ToFloat(f, static_cast<char>(std::lround(v * 127.0f)));
    EXPECT_NEAR(f, v, 0.5f / 127.0f + 1e-6f);
    // The factor 20 widens the test beyond the unit range: v = 1 would be stored as 20480, still
    // inside sixteen bits.
    const MATH_tdst_CompressedVector_ cv{static_cast<int16_t>(std::lround(v * 1024.0f * 20.0f)), 0, 0};
    MATH_tdst_Vector_ out;
    MATH_UncompressAbsoluteVector(&out, &cv);
    EXPECT_NEAR(out.x, v * 20.0f, 0.5f / 1024.0f + 1e-6f);
  }
}

}  // namespace

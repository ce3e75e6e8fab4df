// The library's maths, colour, cast and string functions.
#include "engine/script/AIfunctions_math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/crt/crt.h"

namespace {

// Counts 32 to 63 push the bit out of the 32-bit value, so set and reset change nothing and test
// answers 0. Count 40 does this directly, -1 becomes 63 and 96 becomes 32, while 64 wraps to bit
// 0. A plain C++ shift by 32 or more is undefined on 32-bit values, so the functions have to deal
// with such counts themselves.
TEST(ScriptMath, BitOperationsTakeTheShiftCountModulo64) {
  struct Case {
    int32_t value, bit, set, reset, test;
  };
  const Case cases[] = {
      {0, 31, INT32_MIN, 0, 0},  {0, 40, 0, 0, 0},   {-1, 40, -1, -1, 0}, {-1, 0, -1, -2, 1},
      {0, 64, 1, 0, 0},        {5, 2, 5, 1, 1},    {0, -1, 0, 0, 0},    {1, 96, 1, 1, 0}, {1, 64, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " bit " << c.bit);
    EXPECT_EQ(AI_EvalFunc_MATHBitSet_C(c.value, c.bit), c.set);
    EXPECT_EQ(AI_EvalFunc_MATHBitReset_C(c.value, c.bit), c.reset);
    EXPECT_EQ(AI_EvalFunc_MATHBitTest_C(c.value, c.bit), c.test);
  }
}

TEST(ScriptMath, RoundingSignAndModulo) {
  struct Case {
    float x, step, round;
  };
  // Rounds to the nearest multiple of the step, with halves going away from zero: 7 / 5 = 1.4
  // becomes 1 and so 5, while -2.5 becomes -3.
  for (const Case& c : {Case{-2.5f, 1.0f, -3.0f}, Case{2.5f, 1.0f, 3.0f}, Case{7.0f, 5.0f, 5.0f},
                        Case{0.26f, 0.25f, 0.25f}, Case{-0.1f, 1.0f, 0.0f}})
    EXPECT_FLOAT_EQ(AI_EvalFunc_MATHFloatRound_C(c.x, c.step), c.round) << c.x << " by " << c.step;
  EXPECT_EQ(AI_EvalFunc_MTHFloatSign_C(2.0f), 1.0f);
  EXPECT_EQ(AI_EvalFunc_MTHFloatSign_C(-0.5f), -1.0f);
  // NaN is neither above nor below zero, so it gets the sign 0.
  EXPECT_EQ(AI_EvalFunc_MTHFloatSign_C(std::nanf("")), 0.0f);
  EXPECT_FLOAT_EQ(AI_EvalFunc_MTHModuloFloat_C(-7.0f, 3.0f), -1.0f);
  struct IntCase {
    int32_t a, b, r;
  };
  // The result takes the sign of the dividend. A zero divisor answers 0, and so does INT32_MIN by
  // -1, whose quotient does not fit 32 bits and is undefined for the plain operator.
  for (const IntCase& c : {IntCase{-7, 3, -1}, IntCase{7, -3, 1}, IntCase{7, 0, 0}, IntCase{INT32_MIN, -1, 0},
                           IntCase{INT32_MIN, 3, -2}, IntCase{9, -1, 0}})
    EXPECT_EQ(AI_EvalFunc_MTHModuloInt_C(c.a, c.b), c.r) << c.a << " % " << c.b;
  EXPECT_EQ(AI_EvalFunc_MATH_IntMax_C(-3, 2), 2);
  EXPECT_EQ(AI_EvalFunc_MATH_IntMin_C(-3, 2), -3);
  // A negative base with a fractional exponent has no real result; the function answers 0 where
  // the standard pow gives NaN.
  EXPECT_EQ(AI_EvalFunc_MATH_Pow_C(-8.0f, 0.5f), 0.0f);
  EXPECT_FLOAT_EQ(AI_EvalFunc_MATH_Pow_C(2.0f, 10.0f), 1024.0f);
}

TEST(ScriptMath, RandomNumbersFollowTheConsoleGeneratorAndStayInRange) {
  crt::srand(1);  // draws 16838, 5758, 10113
  // 16838 / 32767 * 100 is 51.4, cut to 51.
  EXPECT_EQ(AI_EvalFunc_MATHLocalRandInt_C(0, 100), 51);
  EXPECT_FLOAT_EQ(AI_EvalFunc_MATHLocalRandFloat_C(0.0f, 1.0f), 5758.0f / 32767.0f);
  // Equal bounds draw nothing: the next draw is still the third one.
  EXPECT_EQ(AI_EvalFunc_MATHLocalRandInt_C(3, 3), 3);
  EXPECT_EQ(AI_EvalFunc_MATHLocalRandFloat_C(2.0f, 2.0f), 2.0f);
  // A range as wide as the generator's hands the draw back unchanged, so 10113 shows that the two
  // calls with equal bounds consumed nothing.
  EXPECT_EQ(AI_EvalFunc_MATHLocalRandInt_C(0, 32767), 10113);
  // The widest range neither overflows nor leaves it; the top draw gives b - 1.
  for (int i = 0; i < 200; ++i) {
    // The width of this range is 2^32 - 1, too large for a signed 32-bit difference.
    const int32_t r = AI_EvalFunc_MATHLocalRandInt_C(INT32_MIN, INT32_MAX);
    EXPECT_LT(r, INT32_MAX);
  }
  int32_t top = 0;
  // Searches for a seed whose first draw is the largest one. 0 means not found, so a hit on seed 0
  // is passed over.
  for (int i = 0; i < 200000 && top == 0; ++i) {
    crt::srand(static_cast<uint32_t>(i));
    if (crt::rand() == crt::kRandMax) top = i;
  }
  ASSERT_NE(top, 0);
  // The search has already used up the draw, so the seed is set again to get it back.
  crt::srand(static_cast<uint32_t>(top));
  EXPECT_EQ(AI_EvalFunc_MATHLocalRandInt_C(-10, 10), 9);
}

TEST(ScriptMath, VectorOperations) {
  MATH_tdst_Vector_ out{};
  MATH_tdst_Vector_ x{1, 0, 0}, z{0, 0, 2}, v{1, 0, 5};
  // A quarter turn about Z takes (1, 0, 5) to (0, 1, 5). The axis has length 2, so callers need
  // not normalise it.
  AI_EvalFunc_MATHVecRotate_C(&v, &z, static_cast<float>(M_PI / 2), &out);
  EXPECT_NEAR(out.x, 0.0f, 1e-6f);
  EXPECT_NEAR(out.y, 1.0f, 1e-6f);
  EXPECT_NEAR(out.z, 5.0f, 1e-6f);
  MATH_tdst_Vector_ none{0, 0, 0};
  AI_EvalFunc_MATHVecRotate_C(&v, &none, 1.0f, &out);  // no axis: the vector as it is
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.z, 5.0f);
  // Source and destination are the same vector, so no component may be overwritten while it is
  // still needed.
  AI_EvalFunc_MATHVecRotate_C(&v, &z, static_cast<float>(M_PI), &v);  // in place
  EXPECT_NEAR(v.x, -1.0f, 1e-6f);
  EXPECT_EQ(AI_EvalFunc_MATHVecBlend_C(&x, &z, 0.5f, &out), &out);
  EXPECT_FLOAT_EQ(out.x, 0.5f);
  EXPECT_FLOAT_EQ(out.z, 1.0f);
  MATH_tdst_Vector_ w{3, 4, 0};
  // (3, 4, 0) has length 5, so a length of 10 doubles it to (6, 8, 0).
  AI_EvalFunc_MATHVecSetNormVector_C(&w, 10.0f);
  EXPECT_FLOAT_EQ(w.x, 6.0f);
  EXPECT_FLOAT_EQ(w.y, 8.0f);
  MATH_tdst_Vector_ tiny{0.00005f, 0, 0};
  EXPECT_EQ(AI_EvalFunc_MTHVecNullEpsilon_C(&tiny), 1);
  EXPECT_EQ(AI_EvalFunc_MATHFloatNullEps_C(0.0001f), 0);  // strictly below the tolerance
  // The tolerance is shared by later calls: at 0.001 the same 0.0001 counts as null. It is put
  // back afterwards so other tests do not see the wider one.
  EXPECT_EQ(AI_EvalFunc_MATHEpsilonSet_C(0.001f), 0.001f);
  EXPECT_EQ(AI_EvalFunc_MATHFloatNullEps_C(0.0001f), 1);
  AI_EvalFunc_MATHEpsilonSet_C(0.0001f);
  EXPECT_EQ(AI_EvalFunc_CastVector_C(1, 2, 3, &out), &out);
  EXPECT_EQ(out.y, 2.0f);
}

TEST(ScriptMath, ColoursAndStrings) {
  // Channels are cut to eight bits, so 0x112 becomes 0x12 and -1 becomes 0xFF. Red sits in the
  // lowest byte and alpha in the highest.
  const uint32_t c = AI_EvalFunc_COLORSetRGBA_C(0x112, 0x34, -1, 0x80);
  EXPECT_EQ(c, 0x80FF3412u);
  EXPECT_EQ(AI_EvalFunc_COLORGetRed_C(c), 0x12);
  EXPECT_EQ(AI_EvalFunc_COLORGetGreen_C(c), 0x34);
  EXPECT_EQ(AI_EvalFunc_COLORGetBlue_C(c), 0xFF);
  EXPECT_EQ(AI_EvalFunc_STRING_GetLength_C(nullptr), 0);
  EXPECT_EQ(AI_EvalFunc_STRING_GetLength_C("abc"), 3);
  EXPECT_EQ(AI_EvalFunc_STRING_IsEqualTo_C(nullptr, nullptr), 1);
  EXPECT_EQ(AI_EvalFunc_STRING_IsEqualTo_C("", nullptr), 0);
  // A common prefix is not enough, the lengths must match too.
  EXPECT_EQ(AI_EvalFunc_STRING_IsEqualTo_C("ab", "abc"), 0);
  EXPECT_EQ(AI_EvalFunc_STRING_IsEqualTo_C("ab", "ab"), 1);
}

}  // namespace

// What the matrix tests stand on: the maths tables made before each test, and an identity matrix whose
// type word is 0.
#pragma once

#include <gtest/gtest.h>

#include "engine/base/MATH.h"

namespace math_test {

class MathTest : public ::testing::Test {
 protected:
  void SetUp() override { MATH_InitModule(); }
};

inline MATH_tdst_Matrix_ Identity() {
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  m.lType = 0;
  return m;
}

}  // namespace math_test

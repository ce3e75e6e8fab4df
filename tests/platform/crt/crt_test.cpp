/*
 * Checks that the console random generator repeats a fixed sequence for a given seed and keeps
 * 10,000 draws between 0 and kRandMax.
 */
#include "platform/crt/crt.h"

#include <gtest/gtest.h>

TEST(ConsoleRand, FollowsTheReferenceSequenceAfterSeedOne) {
  crt::srand(1);
  EXPECT_EQ(crt::rand(), 16838);
  EXPECT_EQ(crt::rand(), 5758);
  EXPECT_EQ(crt::rand(), 10113);
  crt::srand(1);
  EXPECT_EQ(crt::rand(), 16838);  // reseeding restarts it
}

TEST(ConsoleRand, StaysWithinRandMax) {
  crt::srand(7);
  for (int i = 0; i < 10000; ++i) {
    int32_t v = crt::rand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, crt::kRandMax);
  }
}

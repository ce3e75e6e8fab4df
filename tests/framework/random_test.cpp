/*
 * Pins the random generators to known results: exact integer sequences for fixed seeds, value
 * ranges over many draws, and the tables that the ziggurat generator builds. Exact comparison
 * means that a change in seeding or in the number of draws per call makes a test fail.
 */
#include "framework/random.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/zigrandomgenerator.h"
#include "os_environment.h"

namespace {

using Uniform = Quor::RandomBase<Quor::BlockingLock>;

std::vector<int32_t> Draw(Uniform& g, int n) {
  std::vector<int32_t> values;
  for (int i = 0; i < n; ++i) values.push_back(g.RandS32());
  return values;
}

TEST(Random, FixedSeedsGiveKnuthsSequence) {
  // Seeds 5 and -5 share a sequence, so the sign does not count. The smallest 32-bit value has no
  // positive counterpart and gets its own case.
  const struct {
    int32_t seed;
    std::vector<int32_t> expected;
  } kCases[] = {
      {1, {298227348, 715119168, 33021107, 874393600, 534194424, 631586247}},
      {5, {355441340, 283560628, 560689623, 534929972, 109893728, 481818919}},
      {-5, {355441340, 283560628, 560689623, 534929972, 109893728, 481818919}},
      {12345, {860606660, 925464728, 418061483, 289637592, 142246568, 449612039}},
      {-2147483647 - 1, {629095554, 170237823, 435706070, 760544271, 820741846, 600300943}},
  };
  for (const auto& c : kCases) {
    Uniform g(static_cast<uint32_t>(c.seed));
    EXPECT_EQ(Draw(g, 6), c.expected) << c.seed;
  }
  Uniform g(1);
  for (int i = 0; i < 999; ++i) g.RandS32();
  EXPECT_EQ(g.RandS32(), 451596420);
}

TEST(Random, ValuesStayBelowTheModulus) {
  Uniform g(0);  // from the time base
  // A seed of 0 differs from run to run, so only ranges can be checked here.
  EXPECT_LT(g.GetSeed(), 0);
  for (int i = 0; i < 100000; ++i) {
    const int32_t v = g.RandS32();
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 1000000000);
  }
  for (int i = 0; i < 1000; ++i) {
    const float f = g.Rand();
    ASSERT_GE(f, 0.0f);
    // The upper bound is inclusive: 999999999 becomes 1000000000 when rounded to a float.
    ASSERT_LE(f, 1.0f);
  }
}

TEST(Random, ServiceReseedsBothGenerators) {
  Quor::Random random;
  random.SetSeed(5);
  Uniform reference(5);
  EXPECT_EQ(random.RandS32(), reference.RandS32());
  // InRange uses up one draw, the second for seed 5: 283560628 * 1e-9 is about 0.2836, which gives
  // about 2.567.
  EXPECT_FLOAT_EQ(random.InRange(2.0f, 4.0f), 2.0f + 2.0f * (283560628 * 1e-9f));
  EXPECT_EQ(random.InRange(3.5f, 3.5f), 3.5f);
  EXPECT_TRUE(random.GetZig().IsSeeded());
}

TEST(ZigRandomGenerator, SeedingBuildsMarsagliasTables) {
  Quor::ZigRandomGenerator zig(0x1234);
  EXPECT_TRUE(zig.IsSeeded());
  EXPECT_EQ(zig.GetJsr(), 0x1234u);
  // Seeding twice with one value cancels out, 0x1234 ^ 0x1234 = 0; storing it would leave 0x1234.
  zig.SetSeed(0x1234);
  EXPECT_EQ(zig.GetJsr(), 0u);  // seeds are mixed in, not stored
  EXPECT_EQ(zig.GetKn()[0], 1991057938u);
  EXPECT_EQ(zig.GetKn()[1], 0u);
  EXPECT_EQ(zig.GetKn()[2], 1611602771u);
  EXPECT_EQ(zig.GetKn()[127], 2010539237u);
  EXPECT_EQ(zig.GetKe()[0], 3801129273u);
  EXPECT_EQ(zig.GetKe()[2], 2615860924u);
  EXPECT_EQ(zig.GetKe()[255], 3873074895u);
  EXPECT_EQ(zig.GetFn()[0], 1.0f);
  EXPECT_EQ(zig.GetFe()[0], 1.0f);
  for (int i = 1; i < 128; ++i) ASSERT_LT(zig.GetFn()[i], zig.GetFn()[i - 1]) << i;
  for (int i = 1; i < 256; ++i) ASSERT_LT(zig.GetFe()[i], zig.GetFe()[i - 1]) << i;
  EXPECT_FLOAT_EQ(zig.GetWn()[127], static_cast<float>(3.442619855899 / 2147483648.0));
  EXPECT_FLOAT_EQ(zig.GetWe()[255], static_cast<float>(7.697117470131487 / 4294967296.0));
}

}  // namespace

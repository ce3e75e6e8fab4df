// Hashed key/value maps: replacement, removal with probe chains that wrap, growth, and agreement with an
// ordered map over a long run of mixed operations.
#include "engine/base/BAShash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "tests/engine/base/base_environment.h"

namespace {

class BasHash : public ::testing::Test {
 protected:
  base_test::FrameworkScope framework_;
  void SetUp() override { BAS_hinit(&m); }
  void TearDown() override { BAS_hfree(&m); }
  BAS_tdst_hmap_ m;
};

TEST_F(BasHash, InsertReplacesAndDeleteRemovesOnlyTheKey) {
  uintptr_t v = 0;
  EXPECT_FALSE(BAS_hsearch(&m, 5, &v));
  EXPECT_FALSE(BAS_hdelete(&m, 5, &v));
  ASSERT_TRUE(BAS_hinsert(&m, 5, 50));
  ASSERT_TRUE(BAS_hinsert(&m, 0, 0xFFFFFFFFu));  // key 0 and a value that looks like "not found"
  ASSERT_TRUE(BAS_hinsert(&m, 5, 51));
  EXPECT_EQ(m.count, 2u);
  ASSERT_TRUE(BAS_hsearch(&m, 5, &v));
  EXPECT_EQ(v, 51u);
  ASSERT_TRUE(BAS_hsearch(&m, 0, &v));
  EXPECT_EQ(v, 0xFFFFFFFFu);
  ASSERT_TRUE(BAS_hdelete(&m, 5, &v));
  EXPECT_EQ(v, 51u);
  EXPECT_FALSE(BAS_hsearch(&m, 5, &v));
  EXPECT_TRUE(BAS_hsearch(&m, 0, &v));
  BAS_hclear(&m);
  EXPECT_FALSE(BAS_hsearch(&m, 0, &v));
  EXPECT_EQ(m.count, 0u);
}

// Many keys in a small table make long probe chains that wrap past the last slot; every removal must
// leave the keys after it findable.
TEST_F(BasHash, AgreesWithAnOrderedMapOverMixedOperations) {
  std::map<uintptr_t, uintptr_t> expected;
  uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(seed >> 33);
  };
  for (int step = 0; step < 20000; ++step) {
    const uintptr_t key = next() % 300;  // few distinct keys: constant replacement and removal
    const uint32_t op = next() % 3;
    uintptr_t v = 0;
    if (op == 0) {
      // Every other insertion also tells whether it replaced, and what.
      auto it = expected.find(key);
      if (step % 2 == 0) {
        ASSERT_TRUE(BAS_hinsert(&m, key, step));
      } else {
        uintptr_t previous = 0;
        ASSERT_EQ(BAS_hexchange(&m, key, step, &previous),
                  it != expected.end() ? BAS_eInsert_Replaced : BAS_eInsert_Added)
            << "step " << step;
        if (it != expected.end()) {
          ASSERT_EQ(previous, it->second);
        }
      }
      expected[key] = static_cast<uintptr_t>(step);
    } else if (op == 1) {
      const bool had = expected.erase(key) != 0;
      ASSERT_EQ(BAS_hdelete(&m, key, &v), had) << "step " << step;
    } else {
      auto it = expected.find(key);
      ASSERT_EQ(BAS_hsearch(&m, key, &v), it != expected.end()) << "step " << step;
      if (it != expected.end()) {
        ASSERT_EQ(v, it->second);
      }
    }
    ASSERT_EQ(m.count, expected.size());
    ASSERT_LE(2 * m.count, m.capacity);
  }
  for (const auto& [key, value] : expected) {
    uintptr_t v = 0;
    ASSERT_TRUE(BAS_hsearch(&m, key, &v));
    EXPECT_EQ(v, value);
  }
}

}  // namespace

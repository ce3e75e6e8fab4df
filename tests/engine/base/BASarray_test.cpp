// Sorted key/value arrays: sorted insertion, bulk loading, binary search and removal.
#include "engine/base/BASarray.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/base/base_environment.h"

namespace {

class BasArray : public ::testing::Test {
 protected:
  // As a member it is built before SetUp and destroyed after TearDown, so the array is created and
  // freed while the framework exists.
  base_test::FrameworkScope framework_;
  void SetUp() override {
    BAS_bsortmode = 1;
    BAS_binit(&a, 2);
  }
  void TearDown() override {
    BAS_bfree(&a);
    // The sort mode is a global, and a test that switches to bulk loading would otherwise change
    // the tests that follow.
    BAS_bsortmode = 1;
  }
  std::vector<uint32_t> Keys() const {
    std::vector<uint32_t> k;
    for (int32_t i = 0; i < a.count; ++i) k.push_back(a.entries[i].key);
    return k;
  }
  BAS_tdst_barray_ a;
};

TEST_F(BasArray, SortedInsertionKeepsKeysOrderedAndUnique) {
  // The return value is the index where the pair ends up: 5 goes to 0, then 1 goes in front of it
  // at 0, then 3 between them at 1.
  EXPECT_EQ(BAS_binsert(5, 50, &a), 0u);
  EXPECT_EQ(BAS_binsert(1, 10, &a), 0u);
  EXPECT_EQ(BAS_binsert(3, 30, &a), 1u);  // grows by the step of 2
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 3, 5}));
  EXPECT_EQ(a.capacity, 4);
  // An existing key has its value replaced and its index returned, so the count stays 3.
  EXPECT_EQ(BAS_binsert(3, 33, &a), 1u);
  EXPECT_EQ(a.count, 3);
  EXPECT_EQ(BAS_bsearch(3, &a), 33u);
  // Keys compare unsigned.
  BAS_binsert(0xFFFFFFFFu, 1, &a);
  // As a signed number this key would be negative and sort before 1.
  BAS_binsert(0x80000000u, 2, &a);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 3, 5, 0x80000000u, 0xFFFFFFFFu}));
  EXPECT_EQ(a.grow, 2);
}

TEST_F(BasArray, SearchGivesThePlaceBeforeTheKey) {
  for (uint32_t k : {10u, 20u, 30u}) BAS_binsert(k, k * 2, &a);
  struct Case {
    uint32_t key;
    uintptr_t value;
    // For a missing key this is the last smaller one: 15 falls after 10, so index 0. For a found
    // key it is the neighbour before it, so 20 also gives 0.
    int before;  // index of the pair before the place, -1 for null
  } cases[] = {{10, 20, -1},
               {20, 40, 0},
               {30, 60, 1},
               {5, BAS_Cul_NotFound, -1},
               {15, BAS_Cul_NotFound, 0},
               {25, BAS_Cul_NotFound, 1},
               {99, BAS_Cul_NotFound, 2}};
  for (const Case& c : cases) {
    BAS_tdst_Key_* position = reinterpret_cast<BAS_tdst_Key_*>(&a);  // must be overwritten
    EXPECT_EQ(BAS_bsearch(c.key, &a, &position), c.value) << c.key;
    if (c.before < 0)
      EXPECT_EQ(position, nullptr) << c.key;
    else
      EXPECT_EQ(position, &a.entries[c.before]) << c.key;
  }
  BAS_tdst_barray_ empty;
  BAS_binit(&empty, 4);
  EXPECT_EQ(BAS_bsearch(1, &empty), BAS_Cul_NotFound);
  BAS_bfree(&empty);
}

TEST_F(BasArray, BulkLoadAppendsUntilSorted) {
  // In this mode insertion appends without ordering or looking for duplicates, so a search is
  // valid only after BAS_bsort. Sorting keeps both pairs with key 5.
  BAS_bsortmode = 0;
  BAS_binsert(5, 1, &a);
  BAS_binsert(1, 2, &a);
  BAS_binsert(5, 3, &a);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{5, 1, 5}));
  BAS_bsort(&a);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 5, 5}));
  EXPECT_EQ(BAS_bsearch(1, &a), 2u);

  // A large shuffled load is found by binary search after one sort.
  BAS_tdst_barray_ big;
  BAS_binit(&big, 64);
  uint32_t k = 12345;
  std::vector<uint32_t> keys;
  for (int i = 0; i < 3000; ++i) {
    // This sequence runs through all 32-bit values before it repeats, so the 3000 keys are
    // distinct and each has one right answer.
    k = k * 1103515245u + 12345u;
    keys.push_back(k);
    BAS_binsert(k, static_cast<uintptr_t>(i), &big);
  }
  BAS_bsort(&big);
  for (int32_t i = 1; i < big.count; ++i) ASSERT_LE(big.entries[i - 1].key, big.entries[i].key);
  // The value is the insertion index, which shows that values moved together with their keys
  // during the sort.
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(BAS_bsearch(keys[i], &big), i);
  BAS_bfree(&big);
}

TEST_F(BasArray, ValuesArePointerSized) {
  int object = 0;
  // On a 64-bit build the address would lose its upper half if values were stored in 32 bits.
  const uintptr_t address = reinterpret_cast<uintptr_t>(&object);
  BAS_binsert(7, address, &a);
  EXPECT_EQ(reinterpret_cast<int*>(BAS_bsearch(7, &a)), &object);
}

TEST_F(BasArray, DeleteReturnsTheValueAndMovesTheRestDown) {
  // Set to 99 so that the 0 expected below shows that a failed removal also writes the value.
  uintptr_t value = 99;
  EXPECT_EQ(BAS_bdeletegetval(3, &a, &value), BAS_Cul_NotFound);  // empty
  EXPECT_EQ(value, 0u);
  for (uint32_t k : {1u, 2u, 3u, 4u}) BAS_binsert(k, k + 100, &a);
  value = 99;
  EXPECT_EQ(BAS_bdeletegetval(9, &a, &value), BAS_Cul_NotFound);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(BAS_bdeletegetval(2, &a, &value), 1u);
  EXPECT_EQ(value, 102u);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_EQ(BAS_bdeletegetval(1, &a, &value), 0u);
  // Keys 1 and 2 are gone by now, leaving 3 and 4, so 4 is found at index 1.
  EXPECT_EQ(BAS_bdeletegetval(4, &a, &value), 1u);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{3}));
  // A value equal to the not-found mark is still removed.
  BAS_binsert(8, BAS_Cul_NotFound, &a);
  // The returned index tells success from failure here, because the value itself cannot.
  EXPECT_EQ(BAS_bdeletegetval(8, &a, &value), 1u);
  EXPECT_EQ(value, BAS_Cul_NotFound);
}

TEST_F(BasArray, FreeKeepsTheGrowthStepAndSizeZeroTakesNothing) {
  BAS_binsert(1, 1, &a);
  BAS_bfree(&a);
  EXPECT_EQ(a.entries, nullptr);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.grow, 2);
  EXPECT_EQ(BAS_binsert(4, 4, &a), 0u);  // grows from nothing
  EXPECT_EQ(a.capacity, 2);
  BAS_tdst_barray_ zero;
  // With a growth step of 0 the array can never get room, so insertion reports the not-found mark.
  BAS_binit(&zero, 0);
  EXPECT_EQ(BAS_binsert(1, 1, &zero), BAS_Cul_NotFound);
  EXPECT_EQ(zero.count, 0);
  BAS_bfree(&zero);
}

TEST_F(BasArray, FailedAllocationsLeaveTheArrayUsable) {
  // More than both memory banks hold, and more than a 32-bit size can say.
  for (int32_t size : {0x04000000, 0x7FFFFFFF}) {
    BAS_tdst_barray_ big;
    BAS_binit(&big, size);
    EXPECT_EQ(big.entries, nullptr);
    EXPECT_EQ(big.capacity, 0);
    // Insertion has to grow by the same huge step, so it fails as well and the count stays 0.
    EXPECT_EQ(BAS_binsert(1, 1, &big), BAS_Cul_NotFound);
    EXPECT_EQ(big.count, 0);
    BAS_bfree(&big);
  }
  // A growth step that cannot be served keeps the pairs already there.
  BAS_binsert(1, 10, &a);
  BAS_binsert(2, 20, &a);
  // The array is full with 2 pairs, so the next insertion must grow and asks for this step.
  a.grow = 0x04000000;
  EXPECT_EQ(BAS_binsert(3, 30, &a), BAS_Cul_NotFound);
  EXPECT_EQ(a.capacity, 2);
  EXPECT_EQ(BAS_bsearch(2, &a), 20u);
}

}  // namespace

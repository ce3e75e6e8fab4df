/*
 * Exercises the engine's small containers and ownership helpers: a flat map with a lookup cache, a
 * growable vector, a counted pointer, a singleton built on demand and a red-black set. The tests
 * compare sizes, capacities and contents with fixed values after inserts, erases and clears. The
 * set tests also walk the raw nodes through one recursive checker, so the tree's balance is
 * verified along with its order.
 */
#include "sound/engine/RuloContainers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "sound/engine/SacRBTree.h"

namespace {

TEST(RuloFastMap, FindInsertEraseAndCache) {
  RuloFastMap<uint32_t, int> map(1);
  EXPECT_EQ(map.Find(5), nullptr);
  ASSERT_NE(map.InternalInsert(5, 50), nullptr);
  EXPECT_EQ(*map.Find(5), 50);
  // Growth: 1 -> 2 -> 4 -> 7 (1.618 times plus one).
  for (uint32_t key = 6; key < 10; ++key) {
    ASSERT_EQ(map.Find(key), nullptr);
    map.InternalInsert(key, static_cast<int>(key * 10));
  }
  EXPECT_EQ(map.Size(), 5u);
  EXPECT_EQ(map.Capacity(), 7u);
  for (uint32_t key = 5; key < 10; ++key) EXPECT_EQ(*map.Find(key), static_cast<int>(key * 10));
  // Erasing moves the last entry into the hole; the erased key is remembered as absent.
  map.Erase(6);
  EXPECT_EQ(map.Size(), 4u);
  EXPECT_EQ(map.Find(6), nullptr);
  // The entries stood as 5, 6, 7, 8, 9, so 9 now sits at index 1. Entry order does not survive an
  // erase.
  EXPECT_EQ(map.Begin()[1].key, 9u);
  map.Find(7);
  map.Erase(7);  // through the cache
  map.Erase(42);
  EXPECT_EQ(map.Size(), 3u);
  EXPECT_EQ(*map.Find(9), 90);
  EXPECT_EQ(*map.Find(5), 50);
  // Find(5) has just hit, so Clear must drop the cached result too, or the next lookup would
  // return a stale entry.
  map.Clear();
  EXPECT_EQ(map.Find(5), nullptr);
  EXPECT_EQ(map.Capacity(), 7u);
}

TEST(RuloFastMap, TupleKeysCompareFieldByField) {
  int a = 0, b = 0;
  RuloFastMap<Tuple<void*, void*>, int> map(4);
  // Both keys hold the same two addresses in opposite order; a comparison that ignored position
  // would merge them.
  const auto ab = Rulo::MakeTuple<void*, void*>(&a, &b);
  const auto ba = Rulo::MakeTuple<void*, void*>(&b, &a);
  map.InternalInsert(ab, 1);
  ASSERT_EQ(map.Find(ba), nullptr);
  map.InternalInsert(ba, 2);
  EXPECT_EQ(*map.Find(ab), 1);
  EXPECT_EQ(*map.Find(ba), 2);
}

TEST(RuloVector, GrowShrinkAndResize) {
  RuloVector<int*> v;
  int x[6];
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(v.PushBack(&x[i]));
  EXPECT_EQ(v.Size(), 6u);
  EXPECT_EQ(v.Capacity(), 6u);  // 1, 2, 3, 4, 6
  // Unlike the map, the vector closes the gap in order: &x[2] moves to index 1 and &x[5] to index
  // 4.
  v.Erase(1);
  EXPECT_EQ(v[1], &x[2]);
  EXPECT_EQ(v.Size(), 5u);
  ASSERT_TRUE(v.Resize(8));
  EXPECT_EQ(v[7], nullptr);
  RuloVector<int*> copy(v);
  EXPECT_EQ(copy.Size(), 8u);
  EXPECT_EQ(copy[4], &x[5]);
  v.Resize(0);
  EXPECT_EQ(v.Capacity(), 0u);
}

// The count starts at zero, so the first pointer to take the object raises it to one. The object
// must come from new, because DeleteRefCounted ends in delete this, and the flag must outlive it.
struct Counted {
  std::atomic<int32_t> refs{0};
  bool* deleted;
  void AddRefCounted() { refs.fetch_add(1); }
  // fetch_sub returns the count before the subtraction, so one more is taken off to report the new
  // count, 0 for the last holder.
  int32_t ReleaseRefCounted() { return refs.fetch_sub(1) - 1; }
  void DeleteRefCounted() {
    *deleted = true;
    delete this;
  }
};

TEST(RefCountedPtr, LastReleaseDeletes) {
  bool deleted = false;
  auto* object = new Counted{{0}, &deleted};
  {
    SndQuor::RefCountedPtr<Counted> a(object);
    SndQuor::RefCountedPtr<Counted> b = a;
    EXPECT_EQ(object->refs.load(), 2);
    b = SndQuor::RefCountedPtr<Counted>();
    EXPECT_TRUE(!b);
    // With one holder left, releasing before adding would delete the object in the middle of the
    // self-assignment.
    a = a;
    EXPECT_EQ(object->refs.load(), 1);
  }
  EXPECT_TRUE(deleted);
}

struct Lazy {
  static inline int built = 0;
  Lazy() { ++built; }
};

TEST(CDynamicSingleton, BuildsOnceUntilDestroyed) {
  Lazy::built = 0;
  Lazy* first = CDynamicSingleton<Lazy>::Instance();
  EXPECT_EQ(CDynamicSingleton<Lazy>::Instance(), first);
  EXPECT_EQ(Lazy::built, 1);
  CDynamicSingleton<Lazy>::Destroy();
  EXPECT_EQ(CDynamicSingleton<Lazy>::instance, nullptr);
  CDynamicSingleton<Lazy>::Instance();
  EXPECT_EQ(Lazy::built, 2);
  CDynamicSingleton<Lazy>::Destroy();
}

using Set = SndQuor::SacSet<uint32_t>;
using NodeBase = SndQuor::SacRBTreeBase::TreeNodeBase;

uint32_t ValueAt(NodeBase* node) { return static_cast<Set::Node*>(node)->value; }

// Checks the red-black rules and returns the black height.
int Check(NodeBase* node) {
  // A missing child counts as a black leaf of height 1. Colour 0 is red and 1 is black: a black
  // root with two red leaves gets 1 from either side and returns 2.
  if (node == nullptr) return 1;
  if (node->colour == 0) {
    EXPECT_TRUE(node->left == nullptr || node->left->colour == 1);
    EXPECT_TRUE(node->right == nullptr || node->right->colour == 1);
  }
  const int l = Check(node->left);
  EXPECT_EQ(l, Check(node->right));
  return l + (node->colour == 1 ? 1 : 0);
}

TEST(SacSet, InsertThreeGivesBalancedRoot) {
  Set set;
  // Ascending input would form a chain without rebalancing; the third insert makes 2 the black
  // root over red 1 and 3.
  for (uint32_t v : {1u, 2u, 3u}) EXPECT_TRUE(set.InsertUnique(v).second);
  EXPECT_EQ(ValueAt(set.Root()), 2u);
  EXPECT_EQ(set.Root()->colour, 1u);
  EXPECT_EQ(set.Root()->left->colour, 0u);
  EXPECT_EQ(ValueAt(set.Leftmost()), 1u);
  EXPECT_EQ(ValueAt(set.Rightmost()), 3u);
  const auto again = set.InsertUnique(2);
  EXPECT_FALSE(again.second);
  EXPECT_EQ(*again.first, 2u);
  EXPECT_EQ(set.Size(), 3u);
}

TEST(SacSet, RandomInsertEraseKeepsOrderAndBalance) {
  Set set;
  std::vector<bool> present(200, false);
  uint32_t seed = 12345;
  for (int step = 0; step < 3000; ++step) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t v = (seed >> 8) % 200;
    if ((seed >> 4) & 1) {
      EXPECT_EQ(set.InsertUnique(v).second, !present[v]);
      present[v] = true;
    } else {
      auto it = set.Find(v);
      EXPECT_EQ(it != set.End(), present[v]);
      // An absent value makes this iterator End(), so Erase has to accept End() and change
      // nothing.
      set.Erase(it);
      present[v] = false;
    }
    if (step % 100 == 0) Check(set.Root());
  }
  Check(set.Root());
  uint32_t expected = 0;
  std::vector<uint32_t> walked;
  for (auto it = set.Begin(); it != set.End(); ++it) walked.push_back(*it);
  for (uint32_t v = 0; v < 200; ++v) {
    if (present[v]) {
      // Stops the test before a set that lost values makes the next line read past the walked
      // list.
      ASSERT_LT(expected, walked.size());
      EXPECT_EQ(walked[expected++], v);
    }
  }
  EXPECT_EQ(expected, set.Size());
  EXPECT_EQ(set.Find(1000), set.End());
  set.Clear();
  EXPECT_EQ(set.Size(), 0u);
  EXPECT_EQ(set.Begin(), set.End());
  EXPECT_EQ(set.Root(), nullptr);
}

TEST(SacSet, EraseOnlyAndLeftmostElements) {
  Set set;
  set.InsertUnique(7);
  set.Erase(set.Begin());
  EXPECT_EQ(set.Begin(), set.End());
  EXPECT_EQ(set.Root(), nullptr);
  for (uint32_t v : {5u, 3u, 8u, 1u, 4u}) set.InsertUnique(v);
  set.Erase(set.Begin());
  EXPECT_EQ(ValueAt(set.Leftmost()), 3u);
  set.Erase(set.Find(3));  // a node with two children at times
  std::vector<uint32_t> walked;
  for (auto it = set.Begin(); it != set.End(); ++it) walked.push_back(*it);
  EXPECT_EQ(walked, (std::vector<uint32_t>{4, 5, 8}));
  auto last = set.End();
  --last;
  EXPECT_EQ(*last, 8u);
}

}  // namespace

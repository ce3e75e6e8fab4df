// Tests of the runtime's library heap and its object helpers.
#include "motion/heapmm.h"

#include <vector>

#include "tests/motion/motionTestSupport.h"

namespace {

using motiontest::MotionTest;
using namespace VeVeza;

// The callbacks are plain function pointers and can carry no state, so they log here. The log
// outlives a test, so each test that uses it clears it first.
std::vector<int> order;
// Stores the log's size before the push as the element's value, so the first element built holds
// 0, the next 1, and so on.
void recordConstruct(void* p) { order.push_back(*static_cast<int*>(p) = static_cast<int>(order.size())); }
// Logs -1 minus the value, which keeps the destruction of element 0 (-1) apart from its
// construction (0).
void recordDestroy(void* p) { order.push_back(-1 - *static_cast<int*>(p)); }

class HeapTest : public MotionTest {};

// Three 4-byte elements log 0, 1, 2 when built. Destroyed in reverse, they log -3, -2, -1.
TEST_F(HeapTest, ArrayElementsAreBuiltFirstToLastAndDestroyedLastToFirst) {
  order.clear();
  int* array = static_cast<int*>(__defaultHeap->allocateArray(arrayChunkHead{4, 3}, &recordConstruct));
  ASSERT_NE(array, nullptr);
  __defaultHeap->deallocateArray(array, &recordDestroy);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, -3, -2, -1}));
}

// An array of no elements is still a real block with a non-null address, and it has to be given
// back like any other.
TEST_F(HeapTest, EmptyArrayTakesItsHeaderAndRunsNoElement) {
  order.clear();
  const int64_t before = motiontest::liveBlocks;
  void* array = __defaultHeap->allocateArray(arrayChunkHead{4, 0}, &recordConstruct);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(motiontest::liveBlocks, before + 1);
  __defaultHeap->deallocateArray(array, &recordDestroy);
  EXPECT_TRUE(order.empty());
}

TEST_F(HeapTest, DeallocateRunsTheDestructorOnlyWhenGivenAndIgnoresNull) {
  order.clear();
  int* object = static_cast<int*>(__defaultHeap->allocate(chunkHead{4}));
  *object = 7;
  // Without a destructor the memory is freed and nothing is logged; running recordDestroy on the 7
  // would have logged -8.
  __defaultHeap->deallocate(object, nullptr);
  EXPECT_TRUE(order.empty());
  __defaultHeap->deallocate(nullptr, &recordDestroy);
  __defaultHeap->deallocateArray(nullptr, &recordDestroy);
  EXPECT_TRUE(order.empty());
}

// None of the sizes is a multiple of 16, so the alignment has to come from the heap's own layout.
// Arrays are checked separately because their header also sits in front of the elements.
TEST_F(HeapTest, BlocksKeepSixteenByteAlignment) {
  std::vector<void*> blocks;
  for (uint32_t size : {1u, 3u, 17u, 100u}) {
    void* one = __defaultHeap->allocate(chunkHead{size});
    void* many = __defaultHeap->allocateArray(arrayChunkHead{size, 3}, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(many) % 16, 0u);
    __defaultHeap->deallocate(one, nullptr);
    __defaultHeap->deallocateArray(many, nullptr);
  }
}

// The largest 32-bit size leaves no room for a header, and 0x10000 times 0x10000 is 2^32, which
// wraps to 0 in 32 bits. Both must give null instead of a block that is too small.
TEST_F(HeapTest, ImpossibleSizesAndRefusedBlocksGiveNull) {
  EXPECT_EQ(__defaultHeap->allocate(chunkHead{UINT32_MAX}), nullptr);
  EXPECT_EQ(__defaultHeap->allocateArray(arrayChunkHead{0x10000, 0x10000}, nullptr), nullptr);
  genericmm refusing(
      4, [](uint32_t) -> void* { return nullptr; }, [](void*) {});
  EXPECT_EQ(refusing.allocate(chunkHead{8}), nullptr);
}

// The recording halt handler returns, so the constructor finishes and the bad heap still uses up a
// number; the next heap gets the one after it.
TEST_F(HeapTest, AlignmentThatIsNotAPowerOfTwoHalts) {
  genericmm bad(6, &motiontest::countingAllocate, &motiontest::countingFree);
  EXPECT_EQ(motiontest::halts, 1);
  EXPECT_NE(motiontest::printed.find("Expected byte aligment to be a power of 2\n"), std::string::npos);
  EXPECT_NE(motiontest::printed.find("Machine halt.\n"), std::string::npos);
  genericmm good(16, &motiontest::countingAllocate, &motiontest::countingFree);
  EXPECT_EQ(motiontest::halts, 1);
  EXPECT_EQ(good.getHeapNumber(), bad.getHeapNumber() + 1);
}

TEST_F(HeapTest, ContainersAndObjectsLiveOnTheLibraryHeap) {
  const int64_t before = motiontest::liveBlocks;
  {
    consoleList<int> list(1000, 5);
    string text(200, 'x');
    EXPECT_GT(motiontest::liveBlocks, before);
  }
  EXPECT_EQ(motiontest::liveBlocks, before);
  struct counted {
    explicit counted(int& n) : n(n) { ++n; }
    virtual ~counted() { --n; }
    int& n;
  };
  int alive = 0;
  counted* c = heapNew<counted>(alive);
  EXPECT_EQ(alive, 1);
  heapDelete(c);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(motiontest::liveBlocks, before);
}

// Uses TEST without the fixture, because the fixture would open the heap. It relies on every other
// test having closed it again.
TEST(HeapClosed, NothingIsAllocatedWhileTheRuntimeIsClosed) {
  ASSERT_EQ(__defaultHeap, nullptr);
  EXPECT_EQ(VeVezaMalloc(8), nullptr);
  EXPECT_EQ(heapNew<int>(1), nullptr);
}

}  // namespace

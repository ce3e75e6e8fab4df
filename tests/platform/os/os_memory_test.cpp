/*
 * Checks the two memory banks, the arenas carved from their low and high ends, and the heaps built
 * inside an arena. Arena bounds, the heap table and the current heap are global state, so the
 * fixture resets memory before and after each test. The heap tests follow a fixed order:
 * OSInitAlloc first, then OSCreateHeap in the space above the address it returns, then allocation
 * and freeing.
 */
#include "platform/os/os_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/os/os_memory_testing.h"
#include "platform/os/os_report_testing.h"

namespace {

uintptr_t A(void* p) { return reinterpret_cast<uintptr_t>(p); }

class OSMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    OSInit();
    OSHostResetMemoryForTesting();
  }
  void TearDown() override { OSHostResetMemoryForTesting(); }
};

TEST_F(OSMemory, BanksLieBelow2GBWithTheConsoleSizes) {
  EXPECT_EQ(OSGetPhysicalMem1Size(), 24u << 20);
  EXPECT_EQ(OSGetPhysicalMem2Size(), 64u << 20);
  // An arena's high bound is exclusive, so MEM2 may end exactly at 0x80000000 while MEM1 must end
  // below it.
  EXPECT_LT(A(OSGetMEM1ArenaHi()), 0x80000000u);
  EXPECT_LE(A(OSGetMEM2ArenaHi()), 0x80000000u);
  EXPECT_TRUE(OSHostIsInMEM1(OSGetMEM1ArenaLo()));
  EXPECT_TRUE(OSHostIsInMEM2(OSGetMEM2ArenaLo()));
  EXPECT_FALSE(OSHostIsInMEM1(OSGetMEM2ArenaLo()));
  EXPECT_FALSE(OSHostIsInMEM2(OSGetMEM1ArenaHi()));  // one past the end of MEM1
  int local = 0;
  EXPECT_FALSE(OSHostIsInMEM1(&local));
  // The memory is really there.
  std::memset(OSGetMEM2ArenaLo(), 0xAB, 4096);
}

TEST_F(OSMemory, ArenaAllocationsMoveTheBoundsAndRespectAlignment) {
  uintptr_t lo = A(OSGetMEM1ArenaLo());
  void* a = OSAllocFromMEM1ArenaLo(10, 32);
  EXPECT_EQ(A(a), lo);
  // The 10 bytes are rounded up to the alignment, so the low bound moves by 32.
  EXPECT_EQ(A(OSGetMEM1ArenaLo()), lo + 32);
  void* b = OSAllocFromMEM1ArenaLo(1, 4096);
  EXPECT_EQ(A(b) % 4096, 0u);
  uintptr_t hi = A(OSGetMEM2ArenaHi());
  void* c = OSAllocFromMEM2ArenaHi(100, 32);
  EXPECT_EQ(A(c) % 32, 0u);
  EXPECT_LE(A(c) + 100, hi);
  EXPECT_EQ(A(OSGetMEM2ArenaHi()), A(c));
  // Setters move the bounds; an arena too small refuses.
  OSSetMEM2ArenaLo(reinterpret_cast<void*>(A(OSGetMEM2ArenaHi()) - 64));
  // Only 64 bytes lie between the bounds. The refused 128 must leave them unmoved, or the exact
  // fit of 64 below would fail.
  EXPECT_EQ(OSAllocFromMEM2ArenaLo(128, 32), nullptr);
  EXPECT_NE(OSAllocFromMEM2ArenaLo(64, 32), nullptr);
}

TEST_F(OSMemory, HeapAllocatesFreesAndCoalesces) {
  void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 2);
  EXPECT_GT(A(lo), A(OSGetArenaLo()));
  char* start = static_cast<char*>(lo);
  OSHeapHandle h = OSCreateHeap(start, start + 64 * 1024);
  ASSERT_GE(h, 0);
  int32_t all = OSCheckHeap(h);
  std::vector<void*> blocks;
  for (int i = 0; i < 20; ++i) {
    void* p = OSAllocFromHeap(h, 100 + static_cast<uint32_t>(i) * 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(A(p) % 32, 0u);
    std::memset(p, i, 100);
    blocks.push_back(p);
  }
  // Every other block goes first, leaving gaps between used blocks; freeing the rest then has to
  // join free neighbours on both sides.
  for (size_t i = 0; i < blocks.size(); i += 2) OSFreeToHeap(h, blocks[i]);
  for (size_t i = 1; i < blocks.size(); i += 2) OSFreeToHeap(h, blocks[i]);
  EXPECT_EQ(OSCheckHeap(h), all);  // everything merged back into one block
  // Succeeds only if the free space is one piece, since an equal total in fragments could not hold
  // it.
  EXPECT_NE(OSAllocFromHeap(h, static_cast<uint32_t>(all)), nullptr);
}

TEST_F(OSMemory, HeapExhaustionAndBadCallsFailCleanly) {
  char* start = static_cast<char*>(OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), 1));
  OSHeapHandle h = OSCreateHeap(start, start + 4096);
  ASSERT_GE(h, 0);
  // The range lies clear of the first heap, so the refusal comes from the table size of 1 given to
  // OSInitAlloc.
  EXPECT_EQ(OSCreateHeap(start + 8192, start + 16384), -1);  // one slot only
  EXPECT_EQ(OSAllocFromHeap(h, 8192), nullptr);
  void* p = OSAllocFromHeap(h, 1000);
  ASSERT_NE(p, nullptr);
  int32_t before = OSCheckHeap(h);
  OSHostBeginReportCapture();
  OSFreeToHeap(h, static_cast<char*>(p) + 32);  // not a block: refused
  OSFreeToHeap(h + 5, p);                       // not a heap: refused
  const std::string reports = OSHostEndReportCapture();
  EXPECT_NE(reports.find("is not a block of heap 0"), std::string::npos) << "reported through the sink";
  EXPECT_NE(reports.find("is not a block of heap 5"), std::string::npos);
  EXPECT_EQ(OSCheckHeap(h), before);
  OSFreeToHeap(h, p);
  OSFreeToHeap(h, p);  // a second free is refused too
  EXPECT_GT(OSCheckHeap(h), before);
  EXPECT_EQ(OSAllocFromHeap(-1, 16), nullptr);
  // Returns the previous current heap, here -1 because none was set.
  EXPECT_EQ(OSSetCurrentHeap(h), -1);
  EXPECT_EQ(OSCurrHeap, h);
  OSDestroyHeap(h);
  EXPECT_EQ(OSAllocFromHeap(h, 16), nullptr);
}

}  // namespace

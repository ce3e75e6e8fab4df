/*
 * Checks the fixed-size pool over the framework's secondary page allocator. Each test builds a
 * pool on the stack, draws elements and compares their addresses, the run sizes and the page
 * counts with figures worked out beforehand. The expected addresses hold only for a new pool that
 * reuses freed elements in last-in, first-out order.
 */
#include "framework/memallocfixed.h"

#include <gtest/gtest.h>

#include "framework/membankcheck_testing.h"
#include "framework/mempagemarker.h"
#include "framework/memsecondarypagealloc.h"
#include "mem_fixture.h"

namespace {

// The tests follow the order in which the pool reuses elements, so a sanitised build's quarantine is off.
class FixedAllocatorTest : public memtest::FrameworkMemoryTest {
 protected:
  Quor::BankCheck::QuarantineScopeForTesting m_NoQuarantine{false};
};

TEST_F(FixedAllocatorTest, RecordsOf24BytesComeFromRunsOfEightPages) {
  Quor::MemAllocFixed fixed(24, 4, Quor::MemSecondaryPageAlloc::pRef);
  EXPECT_EQ(fixed.GetElementSize(), 24u);
  EXPECT_EQ(fixed.GetRefillSize(), 32768u);
  uintptr_t first = reinterpret_cast<uintptr_t>(fixed.Alloc());
  // Elements of the first run ascend with nothing between them: 1,365 * 24 = 32,760 bytes, and the
  // 8 left over in 32,768 cannot hold another.
  for (int i = 1; i < 1365; ++i) {
    ASSERT_EQ(reinterpret_cast<uintptr_t>(fixed.Alloc()), first + 24u * i);
  }
  EXPECT_EQ(fixed.m_SystemBytes, 32768u);
  void* next = fixed.Alloc();  // 1,365 fit a run: the 1,366th takes a new one
  EXPECT_EQ(fixed.m_SystemBytes, 65536u);
  EXPECT_EQ(Quor::MemPageMarker::pRef->GetAllocatorFromData(next), &fixed);
}

TEST_F(FixedAllocatorTest, FreedElementsComeBackLastFreedFirst) {
  Quor::MemAllocFixed fixed(24, 8, Quor::MemSecondaryPageAlloc::pRef);
  void* a = fixed.Alloc();
  void* b = fixed.Alloc();
  fixed.Free(a);
  fixed.Free(b);
  EXPECT_EQ(fixed.Alloc(), b);
  EXPECT_EQ(fixed.Alloc(), a);
  EXPECT_EQ(fixed.InternalAllocAligned(24, 16), nullptr);
  EXPECT_EQ(fixed.InternalRealloc(a, 10), a);
  // Size 0 frees the element, so the next Alloc returns a again.
  EXPECT_EQ(fixed.InternalRealloc(a, 0), nullptr);
  EXPECT_EQ(fixed.Alloc(), a);
  uint32_t overhead = 1;
  EXPECT_EQ(fixed.GetAllocatedSize(a, &overhead), 24u);
  EXPECT_EQ(overhead, 0u);
}

TEST_F(FixedAllocatorTest, LargeElementsTakeLargerRunsAndDestructionReturnsThem) {
  Quor::MemPageReserve& reserve = Quor::MemSecondaryPageAlloc::pRef->Reserve();
  const uint32_t freeBefore = reserve.FreePageCount();
  {
    Quor::MemAllocFixed fixed(10000, 16, Quor::MemSecondaryPageAlloc::pRef);
    // In whole numbers 10000 / 4096 is 2, so a run has 2 * 8 + 8 = 24 pages, or 98,304 bytes. Nine
    // elements fit, and 20 allocations need three runs.
    EXPECT_EQ(fixed.GetRefillSize(), (10000u / 4096 * 8 + 8) * 4096);
    for (int i = 0; i < 20; ++i) ASSERT_NE(fixed.Alloc(), nullptr);
    EXPECT_LT(reserve.FreePageCount(), freeBefore);
  }
  EXPECT_EQ(reserve.FreePageCount(), freeBefore);
}

}  // namespace

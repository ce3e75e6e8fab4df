/*
 * Checks the stack allocator, which serves blocks by moving one top upwards through a run of pages
 * taken at construction. Tests read the top with GetMarker before and after a request to see how
 * far it moved. Space comes back by rewinding to an earlier marker or by destroying the allocator,
 * not by freeing single blocks.
 */
#include "framework/memallocstack.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/MEMdyn.h"
#include "framework/memhook.h"
#include "framework/mempagemarker.h"
#include "framework/memsecondarypagealloc.h"
#include "mem_fixture.h"

namespace {

class StackAllocatorTest : public memtest::FrameworkMemoryTest {
 protected:
  Quor::MemoryHook* Top() { return Quor::MemHook::pRef->GetTopHook(); }
};

TEST_F(StackAllocatorTest, AllocationsRoundToTheStackAlignment) {
  Quor::MemAllocStack stack(Quor::MemSecondaryPageAlloc::pRef, 0x10000, 8);
  const uintptr_t base = stack.GetBase();
  ASSERT_NE(base, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(stack.InternalAlloc(1)), base);
  EXPECT_EQ(stack.GetMarker(), base + 8);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(stack.InternalAlloc(9)), base + 8);
  EXPECT_EQ(stack.GetMarker(), base + 24);
  // The top stands at base + 24 and moves up to the next multiple of 64. The 4 bytes then round to
  // 8, so the top ends at base + 72; the skipped 40 bytes count as allocated.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(stack.AllocAligned(4, 64)), base + 64);
  EXPECT_EQ(stack.GetCurrentAllocatedMemory(), 72u);
  EXPECT_EQ(Quor::MemPageMarker::pRef->GetAllocatorFromData(reinterpret_cast<void*>(base)), &stack);
}

TEST_F(StackAllocatorTest, ExactFitSucceedsAndOneByteMoreFails) {
  Quor::MemAllocStack stack(Quor::MemSecondaryPageAlloc::pRef, 0x2000, 8);
  ASSERT_NE(stack.InternalAlloc(0x1000), nullptr);
  const uintptr_t top = stack.GetMarker();
  // A request that does not fit must leave the top where it was, or the exact fit two lines below
  // would fail as well.
  EXPECT_EQ(stack.InternalAlloc(0x1001), nullptr);
  EXPECT_EQ(stack.GetMarker(), top);
  EXPECT_NE(stack.InternalAlloc(0x1000), nullptr);
  EXPECT_EQ(stack.GetMaxAllocationSize(), 0u);
  EXPECT_EQ(stack.GetHighWaterMark(), stack.GetBase() + 0x2000);
}

TEST_F(StackAllocatorTest, MarkersThroughTheHookChainRewindTheTop) {
  Quor::MemAllocStack stack(Quor::MemSecondaryPageAlloc::pRef, 0x10000, 16);
  uintptr_t marker = 0;
  {
    Quor::MemAutoLock lock;
    Top()->Alloc(Quor::kMemAllocPlain, 100, &stack, nullptr, nullptr, nullptr, 0, nullptr);
    marker = Top()->GetMarker(&stack, 0, nullptr);
    for (int i = 0; i < 5; ++i)
      Top()->Alloc(Quor::kMemAllocPlain, 300, &stack, nullptr, nullptr, nullptr, 0, nullptr);
    Top()->Free(Quor::kMemFreePlain, reinterpret_cast<void*>(marker), &stack, 0, nullptr);  // ignored
    EXPECT_GT(stack.GetMarker(), marker);
    // Each 300-byte block rounds to 304, so the top is 5 * 304 = 1,520 bytes above the marker.
    // Rewinding drops all five at once and keeps the first block, which lies below the marker.
    Top()->FreeMarker(marker, &stack, 0, nullptr);
  }
  EXPECT_EQ(stack.GetMarker(), marker);
}

TEST_F(StackAllocatorTest, ReallocationCopiesTheOldBlock) {
  Quor::MemAllocStack stack(Quor::MemSecondaryPageAlloc::pRef, 0x10000, 8);
  char* a = static_cast<char*>(stack.InternalAlloc(16));
  std::memcpy(a, "0123456789abcdef", 16);
  char* b = static_cast<char*>(stack.InternalRealloc(a, 64));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::memcmp(b, "0123456789abcdef", 16), 0);
}

TEST_F(StackAllocatorTest, DestructionGivesTheRunBack) {
  Quor::MemPageReserve& reserve = Quor::MemSecondaryPageAlloc::pRef->Reserve();
  const uint32_t freeBefore = reserve.FreePageCount();
  uintptr_t base = 0;
  {
    // 0x2E0000 bytes are 0x2E0 pages of 4096, all taken from the reserve by the constructor. The
    // base is kept outside the scope so that the page map can be asked about it once the allocator
    // is gone.
    Quor::MemAllocStack stack(Quor::MemSecondaryPageAlloc::pRef, 0x2E0000, 8);
    base = stack.GetBase();
    EXPECT_EQ(reserve.FreePageCount(), freeBefore - 0x2E0);
  }
  EXPECT_EQ(reserve.FreePageCount(), freeBefore);
  EXPECT_EQ(Quor::MemPageMarker::pRef->GetAllocatorFromData(reinterpret_cast<void*>(base)), nullptr);
}

}  // namespace

/*
 * Checks the state of the two heaps once the framework is up: the current heap is not the default
 * one, and __sys_alloc serves blocks from MEM1.
 */
#include "framework/memheap.h"

#include <gtest/gtest.h>

#include "framework/memsyspage.h"
#include "mem_fixture.h"
#include "platform/os/os_memory.h"

namespace {

using MemHeapTest = memtest::FrameworkMemoryTest;

TEST_F(MemHeapTest, RuntimeHeapIsCurrentAndTheDefaultHeapFeedsThePages) {
  ASSERT_TRUE(Quor::MemHeap::m_Initialized);
  EXPECT_EQ(Quor::MemHeap::m_HeapCount, 2);
  EXPECT_GE(OSCurrHeap, 0);
  EXPECT_NE(OSCurrHeap, Quor::MemHeap::m_DefaultHeap);
  EXPECT_GT(Quor::MemHeap::m_DefaultHeapSize, 20u << 20);
  void* p = __sys_alloc(1000);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(OSHostIsInMEM1(p));
  const Quor::MemPageReserve& pages = Quor::MemSysPage::pRef->Reserve();
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  // System blocks and the page reserve must not overlap, so the block has to start outside the
  // half-open range from Base() to Base() + PageCount() * 4096.
  EXPECT_FALSE(a >= pages.Base() && a < pages.Base() + pages.PageCount() * 4096u);
  __sys_free(p);
  // Initialisation happens once.
  const OSHeapHandle heap = Quor::MemHeap::m_DefaultHeap;
  // A repeated call must keep the existing handle, since a new heap would strand the blocks of the
  // old one.
  Quor::MemHeap::InitDefaultHeap();
  EXPECT_EQ(Quor::MemHeap::m_DefaultHeap, heap);
  EXPECT_EQ(Quor::MemHeap::CreateHeap(0, nullptr), -1);
}

}  // namespace

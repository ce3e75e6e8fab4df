/*
 * Checks the page map, which keeps one byte per page to tell which allocator owns an address and
 * where its run ends. The tests take runs from the secondary page allocator through the map in the
 * name of a small pool, then look up addresses inside, at the edges of and outside those runs. The
 * same calls keep the owner's m_SystemBytes in step, so the tests check both together. An owner
 * needs a registered index before its pages can be marked.
 */
#include "framework/mempagemarker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/memallocfixed.h"
#include "framework/memsecondarypagealloc.h"
#include "mem_fixture.h"
#include "platform/os/os_memory.h"

namespace {

class PageMarkerTest : public memtest::FrameworkMemoryTest {
 protected:
  void SetUp() override {
    FrameworkMemoryTest::SetUp();
    // The pool serves only as a registered owner; the tests draw no elements from it, so its
    // m_SystemBytes starts at 0 and counts just the runs they take.
    m_pOwner = std::make_unique<Quor::MemAllocFixed>(16, 16, Quor::MemSecondaryPageAlloc::pRef);
  }
  void TearDown() override {
    // The owner goes first: its destruction gives back its slot and pages, which needs the page
    // map and the provider still in place.
    m_pOwner.reset();
    FrameworkMemoryTest::TearDown();
  }
  Quor::MemPageMarker* Map() { return Quor::MemPageMarker::pRef; }
  Quor::MemPageInterface* Provider() { return Quor::MemSecondaryPageAlloc::pRef; }
  void* AllocAt(uintptr_t address, uint32_t size, Quor::MemInterface* owner) {
    return Map()->Alloc(reinterpret_cast<void*>(address), size, Quor::kPageReserve | Quor::kPageCommit, owner,
                        Provider());
  }
  std::unique_ptr<Quor::MemAllocFixed> m_pOwner;
};

TEST_F(PageMarkerTest, RunsCarryTheirOwnerAndEndMarks) {
  const uint8_t index = m_pOwner->m_Index;
  ASSERT_LT(index, 127);
  void* one = Map()->Alloc(nullptr, 4096, Quor::kPageCommit, m_pOwner.get(), Provider());
  ASSERT_NE(one, nullptr);
  // An index below 127 fits in the low seven bits, leaving 0x80 to mark the last page of a run. A
  // one-page run is its own last page, so index 5 would read 0x85.
  EXPECT_EQ(Map()->GetPageByte(reinterpret_cast<uintptr_t>(one)), index | 0x80);
  EXPECT_EQ(Map()->GetAllocatorFromData(static_cast<char*>(one) + 4095), m_pOwner.get());
  EXPECT_EQ(m_pOwner->m_SystemBytes, 4096u);

  // Two adjacent runs of one owner stay distinct.
  void* a = Map()->Alloc(nullptr, 3 * 4096, Quor::kPageCommit, m_pOwner.get(), Provider());
  void* b = Map()->Alloc(nullptr, 2 * 4096, Quor::kPageCommit, m_pOwner.get(), Provider());
  // The bounds checks below mean something only if the runs touch: both carry the same index, and
  // just the end mark on a's third page separates them.
  ASSERT_EQ(static_cast<char*>(b), static_cast<char*>(a) + 3 * 4096);
  uintptr_t start = 0, end = 0;
  Map()->GetPageAllocationBounds(static_cast<char*>(a) + 4096, &start, &end);
  EXPECT_EQ(start, reinterpret_cast<uintptr_t>(a));
  EXPECT_EQ(end, reinterpret_cast<uintptr_t>(b));
  Map()->GetPageAllocationBounds(static_cast<char*>(b) + 4096, &start, &end);
  EXPECT_EQ(start, reinterpret_cast<uintptr_t>(b));

  // Freeing with size 0 clears exactly the run that begins there.
  Map()->Free(a, 0, Quor::kPageCommit, m_pOwner.get(), Provider());
  EXPECT_EQ(Map()->GetAllocatorFromData(a), nullptr);
  EXPECT_EQ(Map()->GetAllocatorFromData(static_cast<char*>(a) + 3 * 4096 - 1), nullptr);
  EXPECT_EQ(Map()->GetAllocatorFromData(b), m_pOwner.get());
  // One, three and two pages were taken, and the three of a are back: 6 - 3 = 3.
  EXPECT_EQ(m_pOwner->m_SystemBytes, 3u * 4096);
  Quor::MemPageInterface::PageQueryInfo info;
  ASSERT_TRUE(Map()->PageQuery(static_cast<char*>(b) + 4096, &info, Provider()));
  EXPECT_EQ(info.m_AllocationStart, reinterpret_cast<uintptr_t>(b));
  // Asked about the second page of a two-page run, the query gives the start of the whole run but
  // a size of 4096, not 8192.
  EXPECT_EQ(info.m_Size, 4096u);
  EXPECT_EQ(info.m_Status, Quor::kPageCommitted);
}

TEST_F(PageMarkerTest, RunAcrossARegionBoundaryIsMarkedInBothTables) {
  // This is the first multiple of 16 MiB above the base of MEM2. A base that is itself a multiple
  // moves on by a full 16 MiB, so the two pages below the boundary still lie above the base.
  const uintptr_t boundary = (OSHostGetMEM2Base() + 0x1000000) & ~uintptr_t{0xFFFFFF};
  const uint32_t tables = Map()->GetPageTableCount();
  void* run = AllocAt(boundary - 2 * 4096, 4 * 4096, m_pOwner.get());
  ASSERT_EQ(reinterpret_cast<uintptr_t>(run), boundary - 2 * 4096);
  EXPECT_GE(Map()->GetPageTableCount(), tables);
  EXPECT_EQ(Map()->GetAllocatorFromData(reinterpret_cast<void*>(boundary - 1)), m_pOwner.get());
  // The four pages run from boundary - 8192 to boundary + 8191, so this is the last one, and the
  // end mark belongs in the second table.
  EXPECT_EQ(Map()->GetPageByte(boundary + 4096), m_pOwner->m_Index | 0x80);
  Map()->FreeAllPages(m_pOwner.get(), Provider());
  EXPECT_EQ(Map()->GetAllocatorFromData(reinterpret_cast<void*>(boundary)), nullptr);
  EXPECT_EQ(m_pOwner->m_SystemBytes, 0u);
}

TEST_F(PageMarkerTest, PointersOutsideTheBanksHaveNoOwner) {
  int local = 0;
  auto host = std::make_unique<int>(0);
  EXPECT_EQ(Map()->GetAllocatorFromData(&local), nullptr);
  // Cut to 32 bits this address would become 0x20000000, so the lookup has to judge it at full
  // width.
  EXPECT_EQ(Map()->GetAllocatorFromData(reinterpret_cast<void*>(0x100000000ull + 0x20000000)), nullptr);
  EXPECT_EQ(Map()->GetAllocatorFromData(nullptr), nullptr);
  EXPECT_FALSE(Map()->ValidatePointer(&local));
}

TEST_F(PageMarkerTest, The128thAllocatorGetsNoSlot) {
  std::vector<std::unique_ptr<Quor::MemAllocFixed>> owners;
  uint32_t registered = 0;
  for (int i = 0; i < 130; ++i) {
    owners.push_back(std::make_unique<Quor::MemAllocFixed>(16, 16, Quor::MemSecondaryPageAlloc::pRef));
    if (owners.back()->m_Index != 255) ++registered;
  }
  // The framework's own allocators hold some of the 127 slots.
  EXPECT_LT(registered, 127u);
  EXPECT_EQ(owners.back()->m_Index, 255);
  // Index 255 means no slot. Registering returns 0 while the table is full and 1 once a destroyed
  // owner has left its slot, which the newcomer then takes over.
  EXPECT_EQ(Map()->RegisterAllocator(owners.back().get()), 0);
  const uint8_t freed = owners[0]->m_Index;
  owners[0].reset();
  EXPECT_EQ(Map()->RegisterAllocator(owners.back().get()), 1);
  EXPECT_EQ(owners.back()->m_Index, freed);
}

TEST_F(PageMarkerTest, TotalCountsTablesAndEveryAllocatorsPages) {
  const uint32_t before = Map()->GetTotalSystemMemoryAllocated();
  void* run = Map()->Alloc(nullptr, 5 * 4096, Quor::kPageCommit, m_pOwner.get(), Provider());
  ASSERT_NE(run, nullptr);
  // At least, not exactly: the total includes the page tables, and marking the run may add one.
  EXPECT_GE(Map()->GetTotalSystemMemoryAllocated(), before + 5 * 4096);
  Map()->Free(run, 5 * 4096, Quor::kPageCommit, m_pOwner.get(), Provider());
  EXPECT_EQ(m_pOwner->m_SystemBytes, 0u);
}

}  // namespace

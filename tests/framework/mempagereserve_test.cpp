/*
 * Exercises a page reserve laid over a 65-page host block whose first page goes to the bitmap,
 * leaving 64 pages to hand out. The fixture builds a fresh reserve for each test, so page numbers
 * are predictable: the first request without an address starts at page 0. Tests ask for runs by
 * size or by address, free some of them, and then compare page status, free page count and free
 * run count with the expected layout.
 */
#include "framework/mempagereserve.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using Quor::MemPageReserve;

// A reserve over a host block: 64 pages after its bitmap.
class PageReserveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // std::aligned_alloc takes a size that is a multiple of the alignment, which 65 * 4096 is.
    m_Block = std::aligned_alloc(4096, kBytes);
    ASSERT_NE(m_Block, nullptr);
    ASSERT_EQ(m_Reserve.InitPages(m_Block, kBytes, 4096), 1);
  }
  void TearDown() override {
    // The reserve goes first, because its pages lie inside the block that the next line frees.
    m_Reserve.ReleasePages();
    std::free(m_Block);
  }
  uintptr_t PageAddress(uint32_t page) const { return m_Reserve.Base() + page * 4096u; }
  // A null address leaves the choice of run to the reserve. With the default flags the pages come
  // back committed, not just reserved.
  void* Reserve(uint32_t pages, uint8_t flags = Quor::kPageReserve | Quor::kPageCommit) {
    return m_Reserve.AllocPage(nullptr, pages * 4096, flags);
  }

  static constexpr uint32_t kBytes = 65 * 4096;
  void* m_Block = nullptr;
  MemPageReserve m_Reserve;
};

TEST_F(PageReserveTest, BitmapTakesTheFirstPageAndTheRestIsOneFreeRun) {
  EXPECT_EQ(m_Reserve.PageCount(), 64u);
  EXPECT_EQ(m_Reserve.Base(), reinterpret_cast<uintptr_t>(m_Block) + 4096);
  EXPECT_EQ(m_Reserve.FreeRunCount(), 1u);
  EXPECT_EQ(m_Reserve.FreePageCount(), 64u);
}

TEST_F(PageReserveTest, RequestOfOnePageAndOneByteReservesTwoPages) {
  // 4097 bytes round up to two pages, so 62 of the 64 stay free. The commit flag alone is enough
  // to take free pages here.
  void* run = m_Reserve.AllocPage(nullptr, 4097, Quor::kPageCommit);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(run), PageAddress(0));
  EXPECT_EQ(m_Reserve.GetPageStatus(0), Quor::kPageCommitted);
  EXPECT_EQ(m_Reserve.GetPageStatus(1), Quor::kPageCommitted);
  EXPECT_EQ(m_Reserve.GetPageStatus(2), Quor::kPageFree);
  EXPECT_EQ(m_Reserve.FreePageCount(), 62u);
}

TEST_F(PageReserveTest, ReserveWithoutCommitLeavesPagesReservedUntilCommitted) {
  void* run = Reserve(3, Quor::kPageReserve);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(m_Reserve.GetPageStatus(0), Quor::kPageReserved);
  // Committing a run that is already reserved returns the same address and takes no further pages.
  EXPECT_EQ(m_Reserve.AllocPage(run, 3 * 4096, Quor::kPageCommit), run);
  EXPECT_EQ(m_Reserve.GetPageStatus(2), Quor::kPageCommitted);
  m_Reserve.FreePage(run, 3 * 4096, Quor::kPageReserve);  // decommit only
  // With kPageReserve the pages keep their reservation, so the free count stays at 64 - 3 = 61. A
  // flag of 0, as in the other tests, makes them free again.
  EXPECT_EQ(m_Reserve.GetPageStatus(1), Quor::kPageReserved);
  EXPECT_EQ(m_Reserve.FreePageCount(), 61u);
}

TEST_F(PageReserveTest, FreeingARunBetweenTwoFreeRunsLeavesOneRun) {
  void* a = Reserve(2);
  void* b = Reserve(2);
  void* c = Reserve(2);
  void* d = Reserve(2);  // keeps the tail run apart
  ASSERT_TRUE(a && b && c && d);
  m_Reserve.FreePage(a, 2 * 4096, 0);
  m_Reserve.FreePage(c, 2 * 4096, 0);
  // Free runs are now pages 0..1, 4..5 and the tail 8..63. Freeing b at 2..3 joins the first two
  // into 0..5, which is the 6 pages the query reports.
  EXPECT_EQ(m_Reserve.FreeRunCount(), 3u);
  m_Reserve.FreePage(b, 2 * 4096, 0);
  EXPECT_EQ(m_Reserve.FreeRunCount(), 2u);
  Quor::MemPageInterface::PageQueryInfo info;
  ASSERT_TRUE(m_Reserve.PageQuery(a, &info));
  EXPECT_EQ(info.m_Size, 6u * 4096);
}

TEST_F(PageReserveTest, BottomReservationTakesTheSmallestRunThatFits) {
  std::vector<void*> runs;
  for (int i = 0; i < 8; ++i) runs.push_back(Reserve(4));  // pages 0..31
  m_Reserve.FreePage(runs[1], 4 * 4096, 0);                // a 4-page hole at page 4
  m_Reserve.FreePage(runs[4], 4 * 4096, 0);
  m_Reserve.FreePage(runs[5], 4 * 4096, 0);  // an 8-page hole at page 16
  // The free runs are 4 pages at 4, 8 at 16 and 32 at 32. Three pages fit in all of them and go to
  // the smallest; five no longer fit at page 4, so they go to page 16.
  EXPECT_EQ(Reserve(3), reinterpret_cast<void*>(PageAddress(4)));
  EXPECT_EQ(Reserve(5), reinterpret_cast<void*>(PageAddress(16)));
}

// Top reservations: free runs, from the top, of the given lengths, separated by used pages.
TEST_F(PageReserveTest, TopReservationSplitsTheFirstLongerRunFromTheTop) {
  // Layout from page 0: used 49, free 3 (49..51), used 1, free 5 (53..57), used 1, free 3 (59..61), used 2.
  void* low = Reserve(49);
  ASSERT_NE(low, nullptr);
  // Each pair is a free length and the used length after it. From page 49 they add up to 4 + 6 + 5
  // = 15 pages and so end exactly at page 64.
  std::vector<std::pair<uint32_t, uint32_t>> layout = {{3, 1}, {5, 1}, {3, 2}};
  uint32_t page = 49;
  for (auto [freePages, usedPages] : layout) {
    void* f = m_Reserve.AllocPage(reinterpret_cast<void*>(PageAddress(page)), freePages * 4096,
                                  Quor::kPageReserve | Quor::kPageCommit);
    void* u = m_Reserve.AllocPage(reinterpret_cast<void*>(PageAddress(page + freePages)), usedPages * 4096,
                                  Quor::kPageReserve | Quor::kPageCommit);
    // An address that is already taken makes AllocPage fall back to another run. The check catches
    // that, since the page numbers expected below depend on this exact layout.
    ASSERT_EQ(f, reinterpret_cast<void*>(PageAddress(page)));
    ASSERT_NE(u, nullptr);
    m_Reserve.FreePage(f, freePages * 4096, 0);
    page += freePages + usedPages;
  }
  // From the top the runs are 59..61, 53..57 and 49..51. The exact fit at 59 is passed over while
  // a longer run exists below it; after the split, 53..54 is too short for the second request.
  ASSERT_EQ(m_Reserve.FreeRunCount(), 3u);
  // The 5-page run (53..57) gives its top three pages, 55..57.
  EXPECT_EQ(Reserve(3, Quor::kPageReserve | Quor::kPageFromTop), reinterpret_cast<void*>(PageAddress(55)));
  // Now every run is 3 pages or less: the lowest 3-page run of the ones met is taken whole.
  EXPECT_EQ(Reserve(3, Quor::kPageReserve | Quor::kPageFromTop), reinterpret_cast<void*>(PageAddress(49)));
}

TEST_F(PageReserveTest, ReservationAtAnAddressLeavesThePagesAroundItFree) {
  void* run = m_Reserve.AllocPage(reinterpret_cast<void*>(PageAddress(10)), 2 * 4096, Quor::kPageReserve);
  EXPECT_EQ(run, reinterpret_cast<void*>(PageAddress(10)));
  // The runs left are 0..9 and 12..63, which is 10 + 52 = 62 pages.
  EXPECT_EQ(m_Reserve.FreeRunCount(), 2u);
  EXPECT_EQ(m_Reserve.FreePageCount(), 62u);
  EXPECT_EQ(m_Reserve.GetPageStatus(9), Quor::kPageFree);
  EXPECT_EQ(m_Reserve.GetPageStatus(12), Quor::kPageFree);
  // A second request at the same address falls back to best fit from the bottom.
  EXPECT_EQ(m_Reserve.AllocPage(reinterpret_cast<void*>(PageAddress(10)), 4096, Quor::kPageReserve),
            reinterpret_cast<void*>(PageAddress(0)));
}

TEST_F(PageReserveTest, QueriesReportStatusAndRunSizes) {
  Quor::MemPageInterface::PageQueryInfo info;
  ASSERT_TRUE(m_Reserve.PageQuery(nullptr, &info));
  EXPECT_EQ(info.m_Size, 0xFFFFFFFFu);
  EXPECT_FALSE(m_Reserve.PageQuery(m_Block, &info));  // the bitmap page is not a page of the reserve
  void* run = Reserve(2);
  // An address inside a page is rounded down to the page start, here page 1. For a page in use the
  // size is 0xFFFFFFFF instead of a run length.
  ASSERT_TRUE(m_Reserve.PageQuery(static_cast<char*>(run) + 4096 + 10, &info));
  EXPECT_EQ(info.m_PageAddress, PageAddress(1));
  EXPECT_EQ(info.m_Status, Quor::kPageCommitted);
  EXPECT_EQ(info.m_Size, 0xFFFFFFFFu);
  ASSERT_TRUE(m_Reserve.PageQuery(reinterpret_cast<void*>(PageAddress(2)), &info));
  EXPECT_EQ(info.m_Status, Quor::kPageFree);
  EXPECT_EQ(info.m_Size, 62u * 4096);
  // The size counts from the page asked about, not from the start of its run: pages 60..63 give 4,
  // although the run begins at page 2.
  ASSERT_TRUE(m_Reserve.PageQuery(reinterpret_cast<void*>(PageAddress(60)), &info));
  EXPECT_EQ(info.m_Size, 4u * 4096);  // free pages from it to the end
}

TEST_F(PageReserveTest, ExhaustionFailsAndStatusRunsOfManyWordsStayExact) {
  // A request that is too large takes nothing, as the following reservation of all 64 pages shows.
  EXPECT_EQ(Reserve(65), nullptr);
  void* all = Reserve(64);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(Reserve(1), nullptr);
  m_Reserve.FreePage(all, 64 * 4096, 0);
  // Pages 5..41 are taken. Neither end is a multiple of 4, so a status update that rounded to
  // whole groups would show in the neighbours 4 and 42.
  void* mid = m_Reserve.AllocPage(reinterpret_cast<void*>(PageAddress(5)), 37 * 4096,
                                  Quor::kPageReserve | Quor::kPageCommit);
  ASSERT_NE(mid, nullptr);
  for (uint32_t p = 0; p < 64; ++p) {
    EXPECT_EQ(m_Reserve.GetPageStatus(p), (p >= 5 && p < 42) ? Quor::kPageCommitted : Quor::kPageFree) << p;
  }
  // Collating must keep the real runs, 0..4 and 42..63, which is 5 + 22 = 27 free pages.
  m_Reserve.CollateFreePages();
  EXPECT_EQ(m_Reserve.FreeRunCount(), 2u);
  EXPECT_EQ(m_Reserve.FreePageCount(), 27u);
}

}  // namespace

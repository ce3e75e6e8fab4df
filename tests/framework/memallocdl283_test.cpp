#include "framework/memallocdl283.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/membankcheck_testing.h"
#include "framework/mempagemarker.h"
#include "framework/memsecondarypagealloc.h"
#include "mem_fixture.h"
#include "platform/os/os_report_testing.h"

namespace {

// Every test of this program stops at a heap corruption.
const bool kAbortOnCorruption = (Quor::MemAllocDl283::SetAbortOnCorruption(true), true);

// Reads and writes the first word of a freed block, behind the sanitizer's marks.
QUOR_BANK_NO_ASAN void* PeekLink(void* block) { return static_cast<void**>(block)[0]; }
QUOR_BANK_NO_ASAN void PokeLink(void* block, void* link) { static_cast<void**>(block)[0] = link; }

// The end of the chunk of a block in use.
uintptr_t ChunkEnd(Quor::MemAllocDl283* a, const void* p) {
  return reinterpret_cast<uintptr_t>(p) - 16 + a->GetAllocatedSize(p, nullptr);
}

// A private allocator on the second bank, where nothing else takes pages. The tests follow where the
// allocator places and reuses blocks, so a sanitised build's quarantine is off.
class DlAllocatorTest : public memtest::FrameworkMemoryTest {
 protected:
  Quor::BankCheck::QuarantineScopeForTesting m_NoQuarantine{false};
  void SetUp() override {
    FrameworkMemoryTest::SetUp();
    m_pProvider = Quor::MemSecondaryPageAlloc::pRef;
    m_pAlloc = new Quor::MemAllocDl283(m_pProvider);
    m_pPin = new Quor::MemAllocFixed(16, 16, m_pProvider);
  }
  void TearDown() override {
    delete m_pPin;
    delete m_pAlloc;
    FrameworkMemoryTest::TearDown();
  }
  Quor::MemPageMarker* Map() { return Quor::MemPageMarker::pRef; }
  // Takes the page at address for another owner, so the next segment cannot continue the one before.
  void Pin(uintptr_t address) {
    ASSERT_NE(Map()->Alloc(reinterpret_cast<void*>(address), 4096, Quor::kPageReserve | Quor::kPageCommit,
                           m_pPin, m_pProvider),
              nullptr);
  }
  uintptr_t RunEnd(const void* p) {
    uintptr_t start = 0, end = 0;
    Map()->GetPageAllocationBounds(p, &start, &end);
    return end;
  }

  Quor::MemPageInterface* m_pProvider = nullptr;
  Quor::MemAllocDl283* m_pAlloc = nullptr;
  Quor::MemAllocFixed* m_pPin = nullptr;
};

// Host geometry: 8-byte size fields and 16-byte alignment. The console's figures (request + 4 rounded
// to 8, at least 16; overhead 4) become request + 8 rounded to 16, at least 32; overhead 8.
TEST_F(DlAllocatorTest, ChunkSizesFollowTheHostGeometry) {
  const struct {
    uint32_t request;
    uint32_t chunk;
  } kCases[] = {{0, 32}, {1, 32}, {24, 32}, {25, 48}, {100, 112}, {488, 496}, {489, 512}, {5000, 5008}};
  for (const auto& c : kCases) {
    void* p = m_pAlloc->Alloc(c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    uint32_t overhead = 0;
    EXPECT_EQ(m_pAlloc->GetAllocatedSize(p, &overhead), c.chunk) << c.request;
    EXPECT_EQ(overhead, 8u);
    EXPECT_GE(m_pAlloc->GetUsableSize(p), c.request);
    m_pAlloc->Free(p);
  }
  uint32_t overhead = 1;
  EXPECT_EQ(m_pAlloc->GetAllocatedSize(nullptr, &overhead), 0u);
  EXPECT_EQ(overhead, 0u);
  EXPECT_EQ(m_pAlloc->Alloc(0xFFFFFFC0u), nullptr);
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
}

TEST_F(DlAllocatorTest, LargeRequestTakesADirectRunFromTheTopAndFreeReturnsIt) {
  void* small = m_pAlloc->Alloc(64);  // the first segment, at the bottom
  const size_t before = m_pAlloc->GetFootprint();
  const uint32_t bytesBefore = m_pAlloc->m_SystemBytes;
  void* big = m_pAlloc->Alloc(0x40000);
  ASSERT_NE(big, nullptr);
  uint32_t overhead = 0;
  m_pAlloc->GetAllocatedSize(big, &overhead);
  EXPECT_EQ(overhead, 16u);
  EXPECT_EQ(m_pAlloc->GetFootprint() - before, 0x50000u);
  EXPECT_EQ(m_pAlloc->m_SystemBytes - bytesBefore, 0x50000u);
  EXPECT_GT(reinterpret_cast<uintptr_t>(big), reinterpret_cast<uintptr_t>(small) + 0x100000);
  EXPECT_EQ(RunEnd(big),
            reinterpret_cast<Quor::MemSecondaryPageAlloc*>(m_pProvider)->Reserve().Base() +
                m_pProvider->GetPageSize() *
                    static_cast<uintptr_t>(
                        reinterpret_cast<Quor::MemSecondaryPageAlloc*>(m_pProvider)->Reserve().PageCount()));
  std::memset(big, 0xAB, 0x40000);
  m_pAlloc->Free(big);
  EXPECT_EQ(m_pAlloc->GetFootprint(), before);
  EXPECT_EQ(m_pAlloc->m_SystemBytes, bytesBefore);
  EXPECT_EQ(Map()->GetAllocatorFromData(big), nullptr);
  m_pAlloc->Free(small);
}

class DlSegmentTest : public DlAllocatorTest {
 protected:
  // Three segments: the first, a second holding only block a, a third holding the top.
  void MakeSegments() {
    void* first = m_pAlloc->Alloc(64);
    ASSERT_NE(first, nullptr);
    Pin(RunEnd(first));
    a = m_pAlloc->Alloc(100000);
    ASSERT_NE(a, nullptr);
    Pin(RunEnd(a));
    b = m_pAlloc->Alloc(100000);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(m_pAlloc->GetSegmentCount(), 3u);
  }
  // Freeing a, the last block in use of the second segment, gives that segment's pages back.
  void FreeAAndExpectItsSegmentGone() {
    const size_t footprint = m_pAlloc->GetFootprint();
    m_pAlloc->Free(a);
    EXPECT_EQ(m_pAlloc->GetSegmentCount(), 2u);
    EXPECT_EQ(footprint - m_pAlloc->GetFootprint(), 0x20000u);
    EXPECT_EQ(Map()->GetAllocatorFromData(a), nullptr);
    EXPECT_TRUE(m_pAlloc->CheckConsistency());
  }
  void* a = nullptr;
  void* b = nullptr;
};

TEST_F(DlSegmentTest, FreeingTheOnlyBlockOfASegmentReturnsItsPages) {
  MakeSegments();
  FreeAAndExpectItsSegmentGone();
}

// A small block of the segment that waits unmerged does not keep it: freeing the segment's last large
// block merges it back, and the emptied segment's pages go.
TEST_F(DlSegmentTest, AWaitingSmallBlockDoesNotKeepAnEmptiedSegment) {
  MakeSegments();
  // The second segment becomes a, s and c, up to its fence.
  void* s = m_pAlloc->Alloc(40);
  ASSERT_EQ(reinterpret_cast<uintptr_t>(s), ChunkEnd(m_pAlloc, a) + 16);
  const uintptr_t fence = RunEnd(a) - 16;
  void* c = m_pAlloc->Alloc(static_cast<uint32_t>(fence - ChunkEnd(m_pAlloc, s) - 8));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(ChunkEnd(m_pAlloc, c), fence);
  m_pAlloc->Free(s);  // between a and c: waits unmerged
  m_pAlloc->Free(c);
  FreeAAndExpectItsSegmentGone();
}

TEST_F(DlSegmentTest, WithoutPageReleaseTheSegmentStaysUntilGarbageCollect) {
  m_pAlloc->SetPageReleaseEnabled(false);
  MakeSegments();
  const size_t footprint = m_pAlloc->GetFootprint();
  m_pAlloc->Free(a);
  EXPECT_EQ(m_pAlloc->GetSegmentCount(), 3u);
  EXPECT_EQ(m_pAlloc->GetFootprint(), footprint);
  EXPECT_EQ(m_pAlloc->GarbageCollect(), 0x20000u);
  EXPECT_EQ(m_pAlloc->GetSegmentCount(), 2u);
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
  // The freed segment's memory serves again.
  void* again = m_pAlloc->Alloc(100000);
  ASSERT_NE(again, nullptr);
  m_pAlloc->Free(again);
}

TEST_F(DlAllocatorTest, TrimGivesBackTheTopBeyondTheGranularity) {
  void* keep = m_pAlloc->Alloc(64);
  void* big = m_pAlloc->Alloc(0x30000);  // grows the first segment: below the direct threshold
  const size_t grown = m_pAlloc->GetFootprint();
  m_pAlloc->Free(big);
  EXPECT_EQ(m_pAlloc->GetFootprint(), grown);  // under the trim threshold
  m_pAlloc->TrimUnusedPages();
  EXPECT_LT(m_pAlloc->GetFootprint(), grown);
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
  m_pAlloc->Free(keep);
}

// A small block waiting unmerged between freed large blocks and the top does not keep a top grown past
// the trim threshold: once the freed blocks could reach it, the waiting block merges and the top goes.
TEST_F(DlAllocatorTest, AWaitingSmallBlockDoesNotKeepTheTopFromTrimming) {
  void* keep = m_pAlloc->Alloc(64);
  std::vector<void*> big;
  for (int i = 0; i < 12; ++i) big.push_back(m_pAlloc->Alloc(0x30000));  // below the direct threshold
  void* s = m_pAlloc->Alloc(40);
  void* c = m_pAlloc->Alloc(64);
  ASSERT_EQ(reinterpret_cast<uintptr_t>(s), ChunkEnd(m_pAlloc, big.back()) + 16);
  ASSERT_EQ(reinterpret_cast<uintptr_t>(c), ChunkEnd(m_pAlloc, s) + 16);
  m_pAlloc->Free(s);  // between the last large block and c: waits unmerged
  m_pAlloc->Free(c);
  const size_t grown = m_pAlloc->GetFootprint();
  for (void* p : big) m_pAlloc->Free(p);
  EXPECT_LT(m_pAlloc->GetFootprint() + 12 * 0x30000 - 0x20000, grown);
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
  m_pAlloc->Free(keep);
}

TEST_F(DlAllocatorTest, ReallocationKeepsContentsAndGrowsInPlaceWhereItCan) {
  EXPECT_NE(m_pAlloc->Realloc(nullptr, 40), nullptr);
  char* p = static_cast<char*>(m_pAlloc->Alloc(200));
  for (int i = 0; i < 200; ++i) p[i] = static_cast<char>(i);
  // Followed by the top: grows in place.
  char* q = static_cast<char*>(m_pAlloc->Realloc(p, 5000));
  EXPECT_EQ(q, p);
  // Shrinks in place.
  EXPECT_EQ(m_pAlloc->Realloc(q, 100), q);
  void* fence = m_pAlloc->Alloc(16);
  char* r = static_cast<char*>(m_pAlloc->Realloc(q, 3000));  // no longer next to the top: moves
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r, q);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(r[i], static_cast<char>(i));
  EXPECT_EQ(m_pAlloc->Realloc(r, 0), nullptr);  // frees
  EXPECT_EQ(m_pAlloc->GetAllocatedSize(r, nullptr), 0u);
  m_pAlloc->Free(fence);
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
}

TEST_F(DlAllocatorTest, AlignedRequestsHonourTheirAlignment) {
  for (uint32_t alignment : {16u, 32u, 64u, 256u, 4096u}) {
    for (uint32_t size : {1u, 100u, 5000u, 0x50000u}) {
      void* p = m_pAlloc->AllocAligned(size, alignment);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment << " " << size;
      EXPECT_GE(m_pAlloc->GetUsableSize(p), size);
      std::memset(p, 0x5A, size);
      void* q = m_pAlloc->ReallocAligned(p, size * 2, alignment);
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % alignment, 0u);
      EXPECT_EQ(static_cast<unsigned char*>(q)[size - 1], 0x5A);
      m_pAlloc->Free(q);
    }
  }
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
}

TEST_F(DlAllocatorTest, InvalidFreesAreIgnored) {
  void* p = m_pAlloc->Alloc(48);
  m_pAlloc->Free(p);
  if (!Quor::BankCheck::kEnabled) m_pAlloc->Free(p);  // no longer in use (a sanitised build stops)
  m_pAlloc->Free(reinterpret_cast<void*>(0x1000));    // below the lowest address the allocator obtained
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
}

// A small block freed between two blocks in use waits, unmerged, for the next request of its size; it is
// free for every query, and a second free of it is ignored.
TEST_F(DlAllocatorTest, AFreedSmallBlockWaitsForItsSizeAndIsFreedOnlyOnce) {
  void* before = m_pAlloc->Alloc(40);
  void* block = m_pAlloc->Alloc(40);
  void* after = m_pAlloc->Alloc(40);
  m_pAlloc->Free(block);
  EXPECT_EQ(m_pAlloc->GetAllocatedSize(block, nullptr), 0u);
  EXPECT_EQ(m_pAlloc->GetUsableSize(block), 0u);
  if (!Quor::BankCheck::kEnabled) m_pAlloc->Free(block);  // a sanitised build stops
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
  EXPECT_EQ(m_pAlloc->Alloc(40), block);
  EXPECT_NE(m_pAlloc->Alloc(40), block);  // handed out once only
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
  m_pAlloc->Free(before);
  m_pAlloc->Free(after);
}

// With the top used up, freed small blocks that wait unmerged are merged back before the allocator takes
// more memory, and serve a request that only their merged space fits.
TEST_F(DlAllocatorTest, WaitingSmallBlocksMergeBeforeMoreMemoryIsTaken) {
  void* first = m_pAlloc->Alloc(64);
  ASSERT_NE(first, nullptr);
  const uintptr_t end = RunEnd(first);
  Pin(end);  // the segment cannot grow in place
  std::vector<void*> small;
  for (int i = 0; i < 40; ++i) small.push_back(m_pAlloc->Alloc(400));
  const uintptr_t topStart = ChunkEnd(m_pAlloc, small.back());
  // Leaves a top of 32 bytes before the segment's 16-byte fence.
  void* filler = m_pAlloc->Alloc(static_cast<uint32_t>(end - 16 - topStart - 32 - 8));
  ASSERT_NE(filler, nullptr);
  ASSERT_EQ(ChunkEnd(m_pAlloc, filler), end - 16 - 32);
  const size_t footprint = m_pAlloc->GetFootprint();
  for (void* p : small) m_pAlloc->Free(p);
  void* merged = m_pAlloc->Alloc(8000);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged, small.front());
  EXPECT_EQ(m_pAlloc->GetFootprint(), footprint);
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
  m_pAlloc->Free(merged);
  m_pAlloc->Free(filler);
  m_pAlloc->Free(first);
}

// A use after free that breaks a bin's links: reported loudly; the console carried on.
void BreakBinLinks(Quor::MemAllocDl283* a) {
  void* p = a->Alloc(40);
  void* guard = a->Alloc(40);
  a->Free(p);
  static void* bogus[4] = {};
  PokeLink(p, bogus);  // the free chunk's forward link
  a->Alloc(40);
  (void)guard;
}

TEST_F(DlAllocatorTest, CorruptionIsReportedAndContinuesWhenNotAborting) {
  Quor::MemAllocDl283::SetAbortOnCorruption(false);
  OSHostBeginReportCapture();
  BreakBinLinks(m_pAlloc);
  const std::string report = OSHostEndReportCapture();
  Quor::MemAllocDl283::SetAbortOnCorruption(true);
  EXPECT_NE(report.find("heap corruption detected"), std::string::npos) << report;
}

// A free whose free neighbour has damaged bin links reports it and is left undone: the block stays in
// use rather than merging with a chunk that the bins may still hand out.
TEST_F(DlAllocatorTest, AFreeNextToDamagedBinLinksIsReportedAndLeftUndone) {
  void* a = m_pAlloc->Alloc(600);
  void* b = m_pAlloc->Alloc(600);
  void* guard = m_pAlloc->Alloc(64);
  m_pAlloc->Free(b);  // binned: its neighbours are in use
  static void* bogus[4] = {};
  void* const link = PeekLink(b);
  PokeLink(b, bogus);  // the free chunk's forward link
  Quor::MemAllocDl283::SetAbortOnCorruption(false);
  OSHostBeginReportCapture();
  m_pAlloc->Free(a);
  const std::string report = OSHostEndReportCapture();
  Quor::MemAllocDl283::SetAbortOnCorruption(true);
  EXPECT_NE(report.find("heap corruption detected"), std::string::npos) << report;
  EXPECT_EQ(m_pAlloc->GetUsableSize(a), 600u);
  PokeLink(b, link);
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
  m_pAlloc->Free(a);
  m_pAlloc->Free(guard);
  EXPECT_TRUE(m_pAlloc->CheckConsistency());
}

using DlAllocatorDeathTest = DlAllocatorTest;
TEST_F(DlAllocatorDeathTest, CorruptionStopsTestBuilds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(BreakBinLinks(m_pAlloc), "heap corruption detected");
}

}  // namespace

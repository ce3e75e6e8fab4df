// The page reserve: runs of pages by best fit from the bottom or the top of its block.
#include "framework/mempagereserve.h"

#include <cstring>

#include "framework/membankcheck.h"

namespace Quor {

namespace Private {
template <class T>
T* InPageNodeAllocator<T>::allocate(size_t n) {
  // InsertRun puts the two nodes of a run 64 bytes apart, so a larger node would overlap its
  // neighbour.
  static_assert(sizeof(T) <= 64, "a tree node must fit its place in the run's first page");
  (void)n;
  // m_pSlot points at the reserve's slot member, which InsertRun sets just before each emplace;
  // the count is ignored because the trees allocate one node at a time.
  return reinterpret_cast<T*>(*m_pSlot);
}
}  // namespace Private

MemPageReserve::MemPageReserve()
    : m_ByAddress(std::less<uintptr_t>(), AddressMap::allocator_type(&m_AddressSlot)),
      m_BySize(std::less<uint32_t>(), SizeMap::allocator_type(&m_SizeSlot)) {}

MemPageReserve::~MemPageReserve() { ClearTrees(); }

void MemPageReserve::ClearTrees() {
  // The nodes live in the pages: dropping them frees nothing.
  m_ByAddress.clear();
  m_BySize.clear();
}

int32_t MemPageReserve::InitPages(void* start, uint32_t size, uint32_t pageSize) {
  // Marks an earlier run of the framework left in the block are forgotten.
  BankCheck::Unpoison(start, size);
  // Clearing walks nodes that lie in the old pages, so it has to come before the bitmap and new
  // runs are written.
  ClearTrees();
  m_Closing = false;
  m_pStart = start;
  m_PageSize = pageSize;
  m_PageShift = 0;
  while ((1u << m_PageShift) < pageSize) ++m_PageShift;
  // The bitmap is accessed as 32-bit words, so it begins at the next multiple of four.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(start) + 3) & ~uintptr_t{3};
  const uintptr_t end = reinterpret_cast<uintptr_t>(start) + size;
  m_pStatus = reinterpret_cast<uint32_t*>(begin);
  // The bitmap takes whole words so that status writes of sixteen pages stay inside it; the pages
  // start at the first page boundary after it.
  uint32_t count = static_cast<uint32_t>((end - begin) >> m_PageShift);
  uintptr_t base = 0;
  // Drops one page at a time until bitmap and pages both fit. An aligned block of 64 KB starts at
  // 16 pages; the bitmap pushes the base up by 4 KB, so 15 remain. The rounding needs pageSize to
  // be a power of two.
  for (;;) {
    const uintptr_t bitmapEnd = begin + ((static_cast<uintptr_t>(count) + 15) / 16) * 4;
    base = (bitmapEnd + pageSize - 1) & ~static_cast<uintptr_t>(pageSize - 1);
    if (count == 0 || base + (static_cast<uintptr_t>(count) << m_PageShift) <= end) break;
    --count;
  }
  m_Base = base;
  m_PageCount = count;
  std::memset(m_pStatus, 0, ((static_cast<size_t>(count) + 15) / 16) * 4);
  if (count == 0) return 1;
  const uintptr_t top = AddressOf(count);
  bool pinned = false;
  for (uint32_t i = 0; i < MemOrphanPages::Count(); ++i) {
    const MemOrphanPages::Range& r = MemOrphanPages::Get(i);
    const uintptr_t from = r.m_Start < m_Base ? m_Base : r.m_Start;
    const uintptr_t to = r.m_End > top ? top : r.m_End;
    if (from >= to) continue;
    // The range end is exclusive: with to - 1, a range ending on a page boundary does not pin the
    // page after it.
    SetPageStatusRange(PageOf(from), kPageCommitted, PageOf(to - 1) - PageOf(from) + 1);
    pinned = true;
  }
  // Free runs only over free pages: their tree nodes must not touch a pinned page.
  if (pinned) {
    CollateFreePages();
  } else {
    InsertRun(m_Base, count);
  }
  return 1;
}

MemOrphanPages::Range MemOrphanPages::m_Ranges[kMaxRanges];
uint32_t MemOrphanPages::m_Count = 0;

// Only the last range is tried for merging, so ranges added out of order may overlap; InitPages
// then just marks the same pages twice.
void MemOrphanPages::Add(uintptr_t start, uintptr_t end) {
  start &= ~uintptr_t{4095};
  end = (end + 4095) & ~uintptr_t{4095};
  if (start >= end) return;
  if (m_Count > 0) {
    Range& last = m_Ranges[m_Count - 1];
    // Touching ranges merge too: [0x1000, 0x3000) followed by [0x3000, 0x4000) becomes [0x1000,
    // 0x4000).
    if (start <= last.m_End && end >= last.m_Start) {
      if (start < last.m_Start) last.m_Start = start;
      if (end > last.m_End) last.m_End = end;
      return;
    }
    if (m_Count == kMaxRanges) {
      if (start < last.m_Start) last.m_Start = start;
      if (end > last.m_End) last.m_End = end;
      return;
    }
  }
  m_Ranges[m_Count++] = {start, end};
}

void* MemPageReserve::ReleasePages() {
  void* start = m_pStart;
  if (start != nullptr && m_PageCount != 0) {
    BankCheck::Unpoison(start, AddressOf(m_PageCount) - reinterpret_cast<uintptr_t>(start));
  }
  // Must happen while the block is still owned: the providers hand it back right after this call,
  // and the nodes are inside it.
  ClearTrees();
  m_Base = 0;
  m_PageCount = 0;
  m_pStatus = nullptr;
  m_pStart = nullptr;
  return start;
}

uint32_t MemPageReserve::GetPageStatus(uint32_t page) const {
  // Sixteen pages share a word: page 37 is in word 2, at bits 10 and 11. The page number is not
  // checked.
  return (m_pStatus[page >> 4] >> (2 * (page & 15))) & 3;
}

uint32_t MemPageReserve::FreePageCount() const {
  uint32_t n = 0;
  for (const auto& run : m_ByAddress) n += run.second;
  return n;
}

// Works in three steps: single pages up to a word boundary, whole words, then the rest. Page 14
// with count 20 sets pages 14 and 15, fills word 1, and ends with pages 32 and 33.
void MemPageReserve::SetPageStatusRange(uint32_t page, uint32_t status, uint32_t count) {
  while (count > 0 && (page & 15) != 0) {
    uint32_t& w = m_pStatus[page >> 4];
    const uint32_t shift = 2 * (page & 15);
    w = (w & ~(3u << shift)) | (status << shift);
    ++page;
    --count;
  }
  // The two-bit status repeated sixteen times.
  const uint32_t fill = status == kPageCommitted ? 0xFFFFFFFFu : status == kPageReserved ? 0x55555555u : 0u;
  while (count >= 16) {
    m_pStatus[page >> 4] = fill;
    page += 16;
    count -= 16;
  }
  while (count > 0) {
    uint32_t& w = m_pStatus[page >> 4];
    const uint32_t shift = 2 * (page & 15);
    w = (w & ~(3u << shift)) | (status << shift);
    ++page;
    --count;
  }
}

// Writes into the run's first page, so all of the run must be free. An older run with the same
// start must be erased first, since its nodes occupy these same slots.
void MemPageReserve::InsertRun(uintptr_t first, uint32_t count) {
  m_AddressSlot = first + m_PageSize / 2;
  m_ByAddress.emplace(first, count);
  m_SizeSlot = first + m_PageSize / 2 + 64;
  m_BySize.emplace(count, first);
}

void MemPageReserve::EraseRun(AddressMap::iterator it) {
  // Several runs can have the same length, so the size node is found by comparing addresses. The
  // address node goes last because `it` is read until then.
  auto range = m_BySize.equal_range(it->second);
  for (auto s = range.first; s != range.second; ++s) {
    if (s->second == it->first) {
      m_BySize.erase(s);
      break;
    }
  }
  m_ByAddress.erase(it);
}

// Keeps neighbouring free runs merged: with pages 0-3 and 6-7 free, freeing 4-5 first joins the
// run before, then the one after, leaving a single run of 8.
void MemPageReserve::AddFreePage(uintptr_t first, uint32_t count) {
  auto next = m_ByAddress.lower_bound(first);
  if (next != m_ByAddress.begin()) {
    auto prev = std::prev(next);
    if (prev->first + (static_cast<uintptr_t>(prev->second) << m_PageShift) == first) {
      first = prev->first;
      count += prev->second;
      EraseRun(prev);
    }
  }
  next = m_ByAddress.find(first + (static_cast<uintptr_t>(count) << m_PageShift));
  if (next != m_ByAddress.end()) {
    count += next->second;
    EraseRun(next);
  }
  InsertRun(first, count);
}

// Takes pages from the start of a run, going on into a run that directly follows; it stops quietly
// where no run starts. A remainder is inserted anew, which moves its nodes out of the pages taken.
void MemPageReserve::RemoveFreePage(uintptr_t first, uint32_t count) {
  while (count > 0) {
    auto it = m_ByAddress.find(first);
    if (it == m_ByAddress.end()) return;
    const uint32_t runPages = it->second;
    EraseRun(it);
    if (runPages > count) {
      InsertRun(first + (static_cast<uintptr_t>(count) << m_PageShift), runPages - count);
      return;
    }
    first += static_cast<uintptr_t>(runPages) << m_PageShift;
    count -= runPages;
  }
}

void MemPageReserve::CollateFreePages() {
  ClearTrees();
  uint32_t page = 0;
  while (page < m_PageCount) {
    if (GetPageStatus(page) != kPageFree) {
      ++page;
      continue;
    }
    const uint32_t first = page;
    while (page < m_PageCount && GetPageStatus(page) == kPageFree) ++page;
    InsertRun(AddressOf(first), page - first);
  }
}

void* MemPageReserve::ReserveBestFit(uint32_t pages, bool fromTop) {
  if (!fromTop) {
    // The smallest run that is long enough; the pages come from its low end.
    auto it = m_BySize.lower_bound(pages);
    if (it == m_BySize.end()) return nullptr;
    const uintptr_t run = it->second;
    RemoveFreePage(run, pages);
    SetPageStatusRange(PageOf(run), kPageReserved, pages);
    return reinterpret_cast<void*>(run);
  }
  // From the top, the highest run longer than the request wins, not the tightest. An exact fit
  // serves only when no longer run exists, and then the lowest one is used.
  uintptr_t exact = 0;
  for (auto it = m_ByAddress.rbegin(); it != m_ByAddress.rend(); ++it) {
    if (it->second > pages) {
      const uintptr_t first = it->first;
      const uint32_t count = it->second;
      // base() of a reverse iterator is one past its element, hence std::prev. The shortened run
      // keeps its start and so its node slots, which is why the erase precedes the insert.
      EraseRun(std::prev(it.base()));
      InsertRun(first, count - pages);
      // A run of 8 at page 10 asked for 3 keeps pages 10-14 and gives out 15-17.
      const uintptr_t run = first + (static_cast<uintptr_t>(count - pages) << m_PageShift);
      SetPageStatusRange(PageOf(run), kPageReserved, pages);
      return reinterpret_cast<void*>(run);
    }
    if (it->second == pages) exact = it->first;
  }
  if (exact == 0) return nullptr;
  RemoveFreePage(exact, pages);
  SetPageStatusRange(PageOf(exact), kPageReserved, pages);
  return reinterpret_cast<void*>(exact);
}

// The address is a wish: if it is unaligned, outside the block or not wholly free, the run comes
// from elsewhere, so callers must use the returned pointer.
void* MemPageReserve::InternalReserve(void* address, uint32_t pages, bool fromTop) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  if (a != 0 && a >= m_Base && a < AddressOf(m_PageCount) && (a & (m_PageSize - 1)) == 0) {
    const uint32_t first = PageOf(a);
    bool free = first + pages <= m_PageCount;
    for (uint32_t i = 0; free && i < pages; ++i) free = GetPageStatus(first + i) == kPageFree;
    if (free) {
      // Finds the last run starting at or below the address and splits it. Taking 3 pages at page
      // 12 from run 10-17 leaves 10-11 and 15-17.
      auto it = m_ByAddress.upper_bound(a);
      if (it != m_ByAddress.begin()) {
        --it;
        const uintptr_t runStart = it->first;
        const uint32_t runPages = it->second;
        EraseRun(it);
        const uint32_t before = PageOf(a) - PageOf(runStart);
        if (before > 0) InsertRun(runStart, before);
        if (runPages > before + pages) InsertRun(AddressOf(first + pages), runPages - before - pages);
      }
      SetPageStatusRange(first, kPageReserved, pages);
      return address;
    }
  }
  void* run = ReserveBestFit(pages, fromTop);
  // The bitmap is the authority: the trees are rebuilt from it once before the request fails.
  if (run == nullptr) {
    CollateFreePages();
    run = ReserveBestFit(pages, fromTop);
  }
  return run;
}

void* MemPageReserve::AllocPage(void* address, uint32_t size, uint8_t flags) {
  if (m_PageCount == 0 || size == 0) return nullptr;
  // The sum is 64-bit because a size near 4 GB would wrap to a tiny page count.
  const uint32_t pages = static_cast<uint32_t>((static_cast<uint64_t>(size) + m_PageSize - 1) >> m_PageShift);
  if (address == nullptr) flags |= kPageReserve;
  void* run = address;
  if (flags & kPageReserve) {
    run = InternalReserve(address, pages, (flags & kPageFromTop) != 0);
    if (run == nullptr) return nullptr;
  } else {
    // Without kPageReserve only the bounds are checked, not the pages' current status.
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (a < m_Base || a + (static_cast<uintptr_t>(pages) << m_PageShift) > AddressOf(m_PageCount))
      return nullptr;
  }
  if (flags & kPageCommit)
    SetPageStatusRange(PageOf(reinterpret_cast<uintptr_t>(run)), kPageCommitted, pages);
  return run;
}

void MemPageReserve::FreePage(void* address, uint32_t size, uint8_t flags) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  if (a < m_Base || m_PageCount == 0) return;
  const uint32_t first = PageOf(a);
  if (first >= m_PageCount) return;
  uint32_t pages = static_cast<uint32_t>((static_cast<uint64_t>(size) + m_PageSize - 1) >> m_PageShift);
  // Clipped at the last page: with 15 pages, freeing 4 from page 13 frees 2.
  if (first + pages > m_PageCount) pages = m_PageCount - first;
  if (flags & kPageReserve) {
    SetPageStatusRange(first, kPageReserved, pages);
    return;
  }
  SetPageStatusRange(first, kPageFree, pages);
  if (!m_Closing) AddFreePage(AddressOf(first), pages);
}

// m_AllocationStart is written only for a null address or the first page of a free run.
bool MemPageReserve::PageQuery(const void* address, PageQueryInfo* info) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  if (a == 0) {
    info->m_PageAddress = 0;
    info->m_AllocationStart = 0;
    info->m_Size = 0xFFFFFFFFu;
    info->m_Status = kPageFree;
    return true;
  }
  if (m_PageCount == 0 || a < m_Base || a >= AddressOf(m_PageCount)) return false;
  const uint32_t page = PageOf(a);
  info->m_PageAddress = AddressOf(page);
  info->m_Status = GetPageStatus(page);
  if (info->m_Status != kPageFree) {
    info->m_Size = 0xFFFFFFFFu;
    return true;
  }
  auto it = m_ByAddress.find(info->m_PageAddress);
  if (it != m_ByAddress.end()) {
    info->m_AllocationStart = it->first;
    info->m_Size = it->second << m_PageShift;
    return true;
  }
  // Inside a run the size counts from the queried page: page 12 of run 10-17 gives 6 pages, 24576
  // bytes.
  uint32_t n = page;
  while (n < m_PageCount && GetPageStatus(n) == kPageFree) ++n;
  info->m_Size = (n - page) << m_PageShift;
  return true;
}

}  // namespace Quor

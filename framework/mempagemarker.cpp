// The page map over 256 regions of 16 MB, one byte per page: the owner's index, 0x80 on a run's last page.
#include "framework/mempagemarker.h"

#include <cstring>

#include "framework/memsyspage.h"

namespace Quor {

// Turns page runs from a provider into owned memory, so that a bare pointer leads back to its
// allocator. RegisterAllocator gives an allocator the index that Alloc writes for each page of a
// new run; Free and FreeAllPages erase those bytes before the pages go back. The tables holding
// the bytes are made on the first mark in a region and stay until Destructor. Each allocator's
// m_SystemBytes moves with its runs. Nothing here takes a lock, so callers must serialise changes.
MemPageMarker* MemPageMarker::pRef = nullptr;
bool MemPageMarker::m_Live = false;

MemPageInterface* DefaultPageAllocator() { return MemSysPage::pRef; }

void MemPageMarker::Constructor() {
  m_pFreeCallback = nullptr;
  std::memset(m_Regions, 0, sizeof(m_Regions));
  std::memset(m_TableProviders, 0, sizeof(m_TableProviders));
  std::memset(m_Slots, 0, sizeof(m_Slots));
  m_PageTableCount = 0;
  m_DefaultIndex = kNoAllocator;
  m_Live = true;
}

void MemPageMarker::Destructor() {
  // Cleared first, so Live() gives null before the first table is handed back.
  m_Live = false;
  MemPageInterface* provider = DefaultPageAllocator();
  for (uint32_t r = 0; r < kRegionCount; ++r) {
    if (m_Regions[r] == nullptr) continue;
    // A table must return to the provider that gave it, which may be a run's provider instead of
    // the default one.
    MemPageInterface* from = m_TableProviders[r] != nullptr ? m_TableProviders[r] : provider;
    if (from != nullptr) from->FreePage(m_Regions[r], kMapPageSize, kPageCommit);
    m_Regions[r] = nullptr;
    m_TableProviders[r] = nullptr;
  }
  m_PageTableCount = 0;
}

// Registering twice is harmless: an allocator that has an index keeps it. The slots end at 126, so
// even a last-page byte (126 | 0x80 = 254) never equals 255, the mark of an unowned page.
int32_t MemPageMarker::RegisterAllocator(MemInterface* allocator) {
  if (allocator->m_Index != kNoAllocator) return 1;
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    if (m_Slots[i] == nullptr) {
      m_Slots[i] = allocator;
      allocator->m_Index = static_cast<uint8_t>(i);
      return 1;
    }
  }
  return 0;
}

// Call FreeAllPages first: it finds runs by the index erased here. Pages still marked would
// resolve to an empty slot, or to the next allocator that takes it.
void MemPageMarker::UnregisterAllocator(MemInterface* allocator) {
  const uint8_t index = allocator->m_Index;
  if (index < kSlotCount && m_Slots[index] == allocator) m_Slots[index] = nullptr;
  if (index == m_DefaultIndex) m_DefaultIndex = kNoAllocator;
  allocator->m_Index = kNoAllocator;
}

uint8_t MemPageMarker::PageByte(uint32_t page) const {
  const uint8_t* table = m_Regions[page >> 12];
  return table == nullptr ? kNoAllocator : table[page & 0xFFF];
}

bool MemPageMarker::SetPageByte(uint32_t page, uint8_t value, MemPageInterface* runProvider) {
  uint8_t*& table = m_Regions[page >> 12];
  if (table == nullptr) {
    // Clearing a page in a region without a table is already done, so clearing never allocates and
    // cannot fail.
    if (value == kNoAllocator) return true;
    MemPageInterface* provider = DefaultPageAllocator();
    void* t = provider == nullptr ? nullptr
                                  : provider->AllocPage(nullptr, kMapPageSize, kPageReserve | kPageCommit);
    if (t == nullptr && runProvider != nullptr && runProvider != provider) {
      // The console took every table from the first bank, so a full first bank failed every run in a
      // second-bank region without a table; the run's own provider gives the table instead.
      provider = runProvider;
      t = provider->AllocPage(nullptr, kMapPageSize, kPageReserve | kPageCommit);
    }
    if (t == nullptr) return false;
    m_TableProviders[page >> 12] = provider;
    // Zero would be a valid owner, index 0, so a new table must be filled with 255.
    std::memset(t, kNoAllocator, kMapPageSize);
    table = static_cast<uint8_t*>(t);
    ++m_PageTableCount;
  }
  table[page & 0xFFF] = value;
  return true;
}

uint8_t MemPageMarker::GetPageByte(uintptr_t address) const {
  // Without this test 0x100001000 would give page 0x100001 and region 256, one past the end of
  // m_Regions.
  if (address > 0xFFFFFFFFu) return kNoAllocator;
  return PageByte(static_cast<uint32_t>(address >> 12));
}

bool MemPageMarker::ValidatePointer(const void* pointer) const {
  if (m_DefaultIndex != kNoAllocator) return true;
  return GetPageByte(reinterpret_cast<uintptr_t>(pointer)) != kNoAllocator;
}

uint32_t MemPageMarker::GetTotalSystemMemoryAllocated() const {
  uint32_t total = kMapPageSize * m_PageTableCount;
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    if (m_Slots[i] != nullptr) total += m_Slots[i]->m_SystemBytes;
  }
  return total;
}

void* MemPageMarker::Alloc(void* address, uint32_t size, uint8_t flags, MemInterface* allocator,
                           MemPageInterface* provider) {
  if (provider == nullptr) return nullptr;
  if (address == nullptr) flags |= kPageReserve;
  void* run = provider->AllocPage(address, size, flags);
  if (run == nullptr) return nullptr;
  // Without the reserve flag the call works on pages at a given address, so neither the map nor
  // the byte count changes.
  if (!(flags & kPageReserve)) return run;
  const uintptr_t a = reinterpret_cast<uintptr_t>(run);
  const uint32_t pages =
      static_cast<uint32_t>((static_cast<uint64_t>(size) + kMapPageSize - 1) / kMapPageSize);
  // The map covers 32-bit addresses only. A run may end exactly at 4 GB: one page at 0xFFFFF000
  // passes.
  if (a > 0xFFFFFFFFu || a + static_cast<uint64_t>(pages) * kMapPageSize > 0x100000000ull) {
    provider->FreePage(run, size, kPageCommit);
    return nullptr;
  }
  if (allocator->m_Index != kNoAllocator) {
    const uint32_t first = static_cast<uint32_t>(a >> 12);
    for (uint32_t i = 0; i < pages; ++i) {
      // For index 3 and a size of 10000 the three pages get 3, 3 and 0x83; the flag separates this
      // run from a neighbour of the same owner.
      const uint8_t value = static_cast<uint8_t>(allocator->m_Index | (i + 1 == pages ? kLastPage : 0));
      if (!SetPageByte(first + i, value, provider)) {
        // A table could not be had, so the pages marked so far are cleared before the run goes
        // back. Tables made on the way stay.
        for (uint32_t j = 0; j < i; ++j) SetPageByte(first + j, kNoAllocator);
        provider->FreePage(run, size, kPageCommit);
        return nullptr;
      }
    }
  }
  allocator->m_SystemBytes += pages * kMapPageSize;
  return run;
}

void MemPageMarker::Free(void* address, uint32_t size, uint8_t flags, MemInterface* allocator,
                         MemPageInterface* provider) {
  if (flags & kPageReserve) {
    provider->FreePage(address, size, flags);
    return;
  }
  const uint32_t first = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) >> 12);
  uint32_t pages = 0;
  // Size 0 frees from the address to the end of its run, with the length read from the map: bytes
  // 3, 3, 0x83 give 12288. Each byte is read before it is cleared.
  if (size == 0) {
    for (;;) {
      const uint8_t b = PageByte(first + pages);
      ++pages;
      SetPageByte(first + pages - 1, kNoAllocator);
      if ((b & kLastPage) || b == kNoAllocator) break;
    }
    size = pages * kMapPageSize;
  } else {
    pages = static_cast<uint32_t>((static_cast<uint64_t>(size) + kMapPageSize - 1) / kMapPageSize);
    for (uint32_t i = 0; i < pages; ++i) SetPageByte(first + i, kNoAllocator);
    // Rounded up as in Alloc, so the count drops by what it rose: 5000 bytes count as 8192.
    size = pages * kMapPageSize;
  }
  provider->FreePage(address, size, flags);
  allocator->m_SystemBytes -= size;
}

// Every run goes to the one provider passed in, so it must be the one that supplied them all.
void MemPageMarker::FreeAllPages(MemInterface* allocator, MemPageInterface* provider) {
  const uint8_t index = allocator->m_Index;
  if (index < kSlotCount && provider != nullptr) {
    for (uint32_t r = 0; r < kRegionCount; ++r) {
      if (m_Regions[r] == nullptr) continue;
      for (uint32_t p = r << 12; p < ((r + 1) << 12);) {
        const uint8_t b = PageByte(p);
        if (b == kNoAllocator || (b & 0x7F) != index) {
          ++p;
          continue;
        }
        uint32_t pages = 1;
        uint8_t c = b;
        // A run ends at its flagged page, or earlier where the next page has another owner or
        // none.
        while (!(c & kLastPage)) {
          c = PageByte(p + pages);
          if (c == kNoAllocator || (c & 0x7F) != index) break;
          ++pages;
        }
        Free(reinterpret_cast<void*>(static_cast<uintptr_t>(p) << 12), pages * kMapPageSize, kPageCommit,
             allocator, provider);
        p += pages;  // a run may end in the next region: the outer loop then skips its cleared pages
      }
    }
  }
  allocator->m_SystemBytes = 0;
}

void MemPageMarker::GetPageAllocationBounds(const void* address, uintptr_t* start, uintptr_t* end) const {
  const uint32_t page = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address) >> 12);
  const uint8_t b = PageByte(page);
  const uint8_t index = b & 0x7F;
  // The walk back compares the whole byte: a preceding run's last page carries 0x80, so it differs
  // from the plain index and stops the walk.
  uint32_t s = page;
  while (s > 0 && PageByte(s - 1) == index) --s;
  uint32_t e = page;
  uint8_t c = b;
  while (!(c & kLastPage)) {
    const uint8_t n = PageByte(e + 1);
    if ((n & 0x7F) != index || n == kNoAllocator) break;
    ++e;
    c = n;
  }
  *start = static_cast<uintptr_t>(s) << 12;
  *end = (static_cast<uintptr_t>(e) + 1) << 12;
}

bool MemPageMarker::PageQuery(const void* address, MemPageInterface::PageQueryInfo* info,
                              MemPageInterface* provider) const {
  std::memset(info, 0, sizeof(*info));
  if (!provider->PageQuery(address, info)) return false;
  if (address != nullptr) {
    uintptr_t start = 0;
    uintptr_t end = 0;
    // A start of 0 or a size of 0xFFFFFFFF is taken as not known by the provider, and the map
    // fills in just that field. The size runs from the queried page, not the run's start: with a
    // run of 0x10000 to 0x13000 and page 0x11000 it is 0x2000.
    if (info->m_AllocationStart == 0 || info->m_Size == 0xFFFFFFFFu)
      GetPageAllocationBounds(address, &start, &end);
    if (info->m_AllocationStart == 0) info->m_AllocationStart = start;
    if (info->m_Size == 0xFFFFFFFFu) info->m_Size = static_cast<uint32_t>(end - info->m_PageAddress);
  }
  return true;
}

}  // namespace Quor

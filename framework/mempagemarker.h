// The page map: hands page runs from a provider to an allocator and records, for every 4 KB page of
// the 32-bit address space, which allocator owns it, so that any pointer finds the allocator that must
// free it with two array reads. Host: addresses above 4 GB (the host's own heap) have no owner.
#pragma once

#include <cstdint>

#include "framework/meminterface.h"
#include "framework/mempagereserve.h"

namespace Quor {

class MemPageMarker {
 public:
  static constexpr uint32_t kRegionCount = 256;
  static constexpr uint32_t kSlotCount = 127;
  static constexpr uint32_t kMapPageSize = 4096;
  static constexpr uint8_t kNoAllocator = 255;
  static constexpr uint8_t kLastPage = 0x80;

  void Constructor();
  void Destructor();

  // 1 when the allocator has an index (kept if it had one, else the lowest free slot); 0 when full.
  int32_t RegisterAllocator(MemInterface* allocator);
  void UnregisterAllocator(MemInterface* allocator);
  int32_t AddInfo(MemInterface*) { return 1; }

  MemInterface* GetAllocatorFromData(const void* pointer) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(pointer);
    uint8_t index = kNoAllocator;
    if (a <= 0xFFFFFFFFu) {
      const uint8_t* table = m_Regions[a >> 24];
      if (table != nullptr) index = table[(a >> 12) & 0xFFF];
    }
    if (index == kNoAllocator) index = m_DefaultIndex;
    if (index == kNoAllocator) return nullptr;
    return m_Slots[index & 0x7F];
  }
  bool ValidatePointer(const void* pointer) const;
  uint32_t GetTotalSystemMemoryAllocated() const;

  void* Alloc(void* address, uint32_t size, uint8_t flags, MemInterface* allocator,
              MemPageInterface* provider);
  void Free(void* address, uint32_t size, uint8_t flags, MemInterface* allocator, MemPageInterface* provider);
  void FreeAllPages(MemInterface* allocator, MemPageInterface* provider);
  // Calls fn(start, size) for every run the map attributes to the allocator.
  template <class Fn>
  void ForEachRun(MemInterface* allocator, Fn fn) const {
    const uint8_t index = allocator->m_Index;
    if (index >= kSlotCount) return;
    uint32_t resume = 0;  // a run may end in the next region
    for (uint32_t r = 0; r < kRegionCount; ++r) {
      if (m_Regions[r] == nullptr) continue;
      for (uint32_t p = (r << 12) > resume ? (r << 12) : resume; p < ((r + 1) << 12);) {
        const uint8_t b = PageByte(p);
        if (b == kNoAllocator || (b & 0x7F) != index) {
          ++p;
          continue;
        }
        uint32_t pages = 1;
        uint8_t c = b;
        while (!(c & kLastPage)) {
          c = PageByte(p + pages);
          if (c == kNoAllocator || (c & 0x7F) != index) break;
          ++pages;
        }
        fn(static_cast<uintptr_t>(p) << 12, pages * kMapPageSize);
        p += pages;
        resume = p;
      }
    }
  }
  bool PageQuery(const void* address, MemPageInterface::PageQueryInfo* info,
                 MemPageInterface* provider) const;
  void GetPageAllocationBounds(const void* address, uintptr_t* start, uintptr_t* end) const;

  // The raw byte of a page (tests, reports): 255 when unmapped.
  uint8_t GetPageByte(uintptr_t address) const;
  uint32_t GetPageTableCount() const { return m_PageTableCount; }

  static MemPageMarker* Instance() { return pRef; }
  // The page map while it is built, else null (pRef itself outlives a shutdown).
  static MemPageMarker* Live() { return m_Live ? pRef : nullptr; }
  static MemPageMarker* pRef;

 private:
  uint8_t PageByte(uint32_t page) const;
  bool SetPageByte(uint32_t page, uint8_t value, MemPageInterface* runProvider = nullptr);

  void (*m_pFreeCallback)(MemInterface*) = nullptr;
  uint8_t* m_Regions[kRegionCount] = {};
  // The provider each table came from (host: see SetPageByte).
  MemPageInterface* m_TableProviders[kRegionCount] = {};
  MemInterface* m_Slots[kSlotCount] = {};
  uint32_t m_PageTableCount = 0;
  uint8_t m_DefaultIndex = kNoAllocator;
  static bool m_Live;
};

// The first-bank page provider, which also gives the page map its tables.
MemPageInterface* DefaultPageAllocator();

}  // namespace Quor

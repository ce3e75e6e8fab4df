// Page providers and the page reserve: a block of memory cut into 4 KB pages, handed out in runs.
// The reserve keeps a two-bit status per page at the start of its block, and its free runs in two
// ordered trees (by address, by size) whose nodes live inside each free run's first page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

namespace Quor {

enum MemPageFlags : uint8_t {
  kPageReserve = 0x1,  // AllocPage: reserve a run; FreePage: give back the commitment only
  kPageCommit = 0x2,
  kPageFromTop = 0x4,
};

enum MemPageStatus : uint32_t { kPageFree = 0, kPageReserved = 1, kPageCommitted = 3 };

class MemPageInterface {
 public:
  struct PageQueryInfo {
    uintptr_t m_PageAddress;
    uintptr_t m_AllocationStart;
    uint32_t m_Size;
    uint32_t m_Status;
  };

  virtual ~MemPageInterface() {}
  virtual void* AllocPage(void* address, uint32_t size, uint8_t flags) = 0;
  virtual void FreePage(void* address, uint32_t size, uint8_t flags) = 0;
  virtual bool PageQuery(const void* address, PageQueryInfo* info) = 0;
  virtual bool IsFlagSupported(uint8_t flag) = 0;
  virtual uint32_t GetRegionSize() = 0;
  virtual uint32_t GetPageSize() = 0;
};

namespace Private {
// Places each tree node at the address its reserve names just before the insertion: the node lives
// in the free run it describes, so the reserve needs no memory of its own. Nothing is freed.
template <class T>
struct InPageNodeAllocator {
  typedef T value_type;
  uintptr_t* m_pSlot = nullptr;
  InPageNodeAllocator() = default;
  explicit InPageNodeAllocator(uintptr_t* slot) : m_pSlot(slot) {}
  template <class U>
  InPageNodeAllocator(const InPageNodeAllocator<U>& other) : m_pSlot(other.m_pSlot) {}
  T* allocate(size_t n);
  void deallocate(T*, size_t) {}
  template <class U>
  bool operator==(const InPageNodeAllocator<U>& other) const {
    return m_pSlot == other.m_pSlot;
  }
};
}  // namespace Private

// Host: pages that still hold blocks when the framework stops. A restarted framework rebuilds its
// reserves over the same memory; host objects made while it ran (test runner records, the platform
// stand-ins' singletons) may live on in those blocks, so a new reserve never hands their pages out.
// The list is kept for the life of the process.
class MemOrphanPages {
 public:
  static constexpr uint32_t kMaxRanges = 512;
  struct Range {
    uintptr_t m_Start;
    uintptr_t m_End;
  };
  // Adds [start, end) widened to whole pages; a full list widens its last range instead.
  static void Add(uintptr_t start, uintptr_t end);
  static uint32_t Count() { return m_Count; }
  static const Range& Get(uint32_t i) { return m_Ranges[i]; }

 private:
  static Range m_Ranges[kMaxRanges];
  static uint32_t m_Count;
};

class MemPageReserve : public MemPageInterface {
 public:
  MemPageReserve();
  ~MemPageReserve() override;

  // Turns [start, start + size) into pages; returns 1. Pages of MemOrphanPages stay committed, never handed
  // out.
  int32_t InitPages(void* start, uint32_t size, uint32_t pageSize);
  // Forgets the pages and returns the start given to InitPages; the memory itself is not given back.
  void* ReleasePages();

  void* AllocPage(void* address, uint32_t size, uint8_t flags) override;
  void FreePage(void* address, uint32_t size, uint8_t flags) override;
  bool PageQuery(const void* address, PageQueryInfo* info) override;
  bool IsFlagSupported(uint8_t flag) override { return flag == kPageFromTop; }
  uint32_t GetRegionSize() override { return m_PageSize; }
  uint32_t GetPageSize() override { return m_PageSize; }

  uintptr_t Base() const { return m_Base; }
  uint32_t PageCount() const { return m_PageCount; }
  uint32_t GetPageStatus(uint32_t page) const;
  // Free pages and the number of free runs (tests, reports).
  uint32_t FreePageCount() const;
  uint32_t FreeRunCount() const { return static_cast<uint32_t>(m_ByAddress.size()); }

  // Rebuilds both trees from the status bitmap.
  void CollateFreePages();
  // While closing, freed pages only change status: the trees are no longer kept, so that no node is
  // written into memory that blocks kept past the framework's stop may still use.
  void SetClosing() { m_Closing = true; }

 private:
  typedef std::map<uintptr_t, uint32_t, std::less<uintptr_t>,
                   Private::InPageNodeAllocator<std::pair<const uintptr_t, uint32_t>>>
      AddressMap;
  typedef std::multimap<uint32_t, uintptr_t, std::less<uint32_t>,
                        Private::InPageNodeAllocator<std::pair<const uint32_t, uintptr_t>>>
      SizeMap;

  void* InternalReserve(void* address, uint32_t pages, bool fromTop);
  void* ReserveBestFit(uint32_t pages, bool fromTop);
  void AddFreePage(uintptr_t first, uint32_t count);
  void InsertRun(uintptr_t first, uint32_t count);
  void EraseRun(AddressMap::iterator it);
  void RemoveFreePage(uintptr_t first, uint32_t count);
  void SetPageStatusRange(uint32_t firstPage, uint32_t status, uint32_t count);
  void ClearTrees();
  uint32_t PageOf(uintptr_t address) const {
    return static_cast<uint32_t>((address - m_Base) >> m_PageShift);
  }
  uintptr_t AddressOf(uint32_t page) const { return m_Base + (static_cast<uintptr_t>(page) << m_PageShift); }

  uintptr_t m_Base = 0;
  uint32_t m_PageCount = 0;
  uint32_t m_PageSize = 4096;
  uint32_t m_PageShift = 12;
  uint32_t* m_pStatus = nullptr;
  void* m_pStart = nullptr;
  bool m_Closing = false;
  uintptr_t m_AddressSlot = 0;
  uintptr_t m_SizeSlot = 0;
  AddressMap m_ByAddress;
  SizeMap m_BySize;
};

// A page provider over one page reserve: the first- and second-bank providers differ only in where
// their block comes from.
class MemReservePageProvider : public MemPageInterface {
 public:
  void* AllocPage(void* address, uint32_t size, uint8_t flags) override {
    return m_Reserve.AllocPage(address, size, flags);
  }
  void FreePage(void* address, uint32_t size, uint8_t flags) override {
    m_Reserve.FreePage(address, size, flags);
  }
  bool PageQuery(const void* address, PageQueryInfo* info) override {
    return m_Reserve.PageQuery(address, info);
  }
  bool IsFlagSupported(uint8_t flag) override { return flag == kPageFromTop; }
  uint32_t GetRegionSize() override { return m_Reserve.GetPageSize(); }
  uint32_t GetPageSize() override { return m_Reserve.GetPageSize(); }

  MemPageReserve& Reserve() { return m_Reserve; }

 protected:
  MemPageReserve m_Reserve;
};

}  // namespace Quor

// The framework's general-purpose allocator: dlmalloc 2.8.3's design (boundary tags, small bins of
// one size each, bins of size ranges for larger chunks, the designated victim, the top chunk,
// segments) taking its system memory as page runs through the page map, so that every block it hands
// out is traced back to it. Host geometry: 16-byte alignment and 8-byte size fields, so a chunk is
// the request + 8 rounded up to 16, at least 32 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/memallocfixed.h"
#include "framework/membankcheck.h"
#include "framework/meminterface.h"
#include "framework/mempagereserve.h"

namespace Quor {

class MemAllocDl283 : public MemInterface {
 public:
  static constexpr uint32_t kAlignment = 16;
  static constexpr uint32_t kChunkOverhead = 8;    // in-use chunk: its size field
  static constexpr uint32_t kDirectOverhead = 16;  // direct chunk: offset and size fields
  static constexpr uint32_t kMinChunk = 32;
  // Head bits: previous chunk in use, this chunk in use, and (a host addition) this chunk waits in a
  // quick list: free to the allocator but keeping its in-use bits, so nothing merges with it.
  static constexpr size_t kPinuse = 1;
  static constexpr size_t kCinuse = 2;
  static constexpr size_t kQuickBit = 4;
  static constexpr size_t kFlagBits = 7;

  MemAllocDl283();
  explicit MemAllocDl283(MemPageInterface* provider);
  ~MemAllocDl283() override;

  // The quick lists' hits are inline, so that the engine's functions reach them without a call; every
  // other request goes to the out-of-line paths. In a sanitised build every request goes out of line,
  // where the block is marked for the sanitizer and a freed block waits in the quarantine.
  inline void* Alloc(uint32_t size);
  void* AllocAligned(uint32_t size, uint32_t alignment);
  void* Realloc(void* pointer, uint32_t size);
  void* ReallocAligned(void* pointer, uint32_t size, uint32_t alignment);
  inline void Free(void* pointer);

  void* InternalAlloc(uint32_t size) override { return Alloc(size); }
  void* InternalAllocAligned(uint32_t size, uint32_t alignment) override {
    return AllocAligned(size, alignment);
  }
  void* InternalRealloc(void* pointer, uint32_t size) override { return Realloc(pointer, size); }
  void* InternalReallocAligned(void* pointer, uint32_t size, uint32_t alignment) override {
    return ReallocAligned(pointer, size, alignment);
  }
  void InternalFree(void* pointer) override { Free(pointer); }
  uint32_t GetMaxAllocationSize() override { return 0x1800000; }
  uint32_t GetAllocatedSize(const void* pointer, uint32_t* overhead) override;
  uint32_t GetAlignment() override { return kAlignment; }
  const char* GetName() override { return "Quor DL Malloc"; }
  const char* GetVersion() override { return "2.83"; }
  uint32_t GetMinOverhead() override { return kChunkOverhead; }
  uint32_t GetMaxOverhead() override { return kDirectOverhead; }
  uint32_t GetAllocDir() override { return 0; }
  void TrimUnusedPages() override;
  virtual uint32_t GetOverhead() { return 0; }
  // Gives back every segment but the first whose memory is all free; returns the bytes given back.
  virtual uint32_t GarbageCollect();
  virtual void SetPageReleaseEnabled(bool enabled);

  // Bytes the allocator holds from its provider, and the most it ever held.
  size_t GetFootprint() const { return m_Footprint; }
  size_t GetMaxFootprint() const { return m_MaxFootprint; }
  // Bytes of a block the caller may use.
  uint32_t GetUsableSize(const void* pointer) const;
  uint32_t GetSegmentCount() const;
  MemPageInterface* GetProvider() const { return m_pProvider; }
  // Walks every segment chunk by chunk and checks the boundary tags (tests).
  bool CheckConsistency() const;
  // The block of a segment that holds address: its start, its usable size and whether it is in use,
  // waiting (a quick list or the quarantine) or free; false when no segment holds it (a sanitizer report).
  enum BlockState { kBlockInUse, kBlockWaiting, kBlockFree };
  bool FindBlock(uintptr_t address, uintptr_t* start, size_t* usable, BlockState* state) const;
  // Adds the memory of every block still in use to MemOrphanPages (the framework's stop).
  void RecordLiveBlocksAsOrphans() const;

  // A failed consistency check reports loudly and continues as the console did, or stops the
  // program when set (tests; on by default in sanitizer builds).
  static void SetAbortOnCorruption(bool abort);

 private:
  struct Chunk {
    size_t m_PrevFoot;
    size_t m_Head;
    Chunk* m_pFd;
    Chunk* m_pBk;
  };
  struct Segment {
    uintptr_t m_Base;
    size_t m_Size;
    Segment* m_pNext;
  };
  static constexpr uint32_t kSmallBins = 32;  // chunk sizes below 512, 16 apart
  // 512 and up: 32 bins per power of two, so that the first chunks of a request's own bin are close fits
  // and any chunk of a higher bin fits.
  static constexpr uint32_t kLargeShift = 5;
  static constexpr uint32_t kLargePerLevel = 1u << kLargeShift;
  static constexpr uint32_t kLargeBins = 23 * kLargePerLevel;
  static constexpr uint32_t kLargeWords = (kLargeBins + 63) / 64;
  static constexpr size_t kSmallLimit = 512;
  static constexpr size_t kFence = 16;  // the in-use header that ends every segment
  // The most that the quick lists of small chunks hold before frees merge at once again.
  static constexpr size_t kQuickBudget = 0x10000;

  // The allocator's own requests: no marks, no quarantine.
  inline QUOR_BANK_NO_ASAN void* RawAlloc(uint32_t size);
  inline QUOR_BANK_NO_ASAN void RawFree(void* pointer);
  void* AllocAlignedRaw(uint32_t size, uint32_t alignment);
  // 1 when the block now holds size bytes where it is, 0 when it must move, -1 when it is damaged.
  int ResizeInPlace(void* pointer, uint32_t size, uint32_t alignment);
  // Freed blocks that are not yet in the bins: the quick lists and the quarantine.
  bool HasWaiting() const;
  size_t QuarantinedBytes() const;
#if QUOR_BANK_POISONING
  void* PoisonedAlloc(uint32_t size);
  void PoisonedFree(void* pointer);
#endif
  void* AllocSlow(uint32_t size);
  __attribute__((noinline)) void* AllocLarge(size_t nb, uint32_t size);
  void* AllocFromDvOrTop(size_t nb, uint32_t size);
  __attribute__((noinline)) void* FlushAndAlloc(uint32_t size);
  void FreeSlow(void* pointer);
  void InitParams();
  void* SysAlloc(size_t nb);
  bool ReleaseRuns(uintptr_t start, size_t size);
  bool CheckRuns(uintptr_t start, size_t size);
  void SysTrim(size_t pad);
  uint32_t ReleaseUnusedSegments();
  bool TrimChunk(Chunk* p, size_t size, bool* mayRelease);
  void FreeDirect(Chunk* p);
  // Frees a chunk the dlmalloc way: merged with its free neighbours, then binned, released or trimmed.
  void FreeChunk(Chunk* p, size_t size);
  // Out of the free's hot path, which then keeps no registers across a call: a large free chunk offered
  // for release or binned, and the top's trim.
  __attribute__((noinline)) void BinOrRelease(Chunk* p, size_t size);
  __attribute__((noinline)) void TrimTop();
  // Gives every chunk of the quick lists to FreeChunk.
  void FlushQuick();
  void* TakeFromTop(size_t nb);
  void* SmallFromLarge(size_t nb);
  void* LargeFromLarge(size_t nb);
  void InsertChunk(Chunk* p, size_t size);
  // False (reported) when the chunk's links are damaged: it is left where it is.
  bool UnlinkChunk(Chunk* p, size_t size);
  void ReplaceDv(Chunk* p, size_t size);
  bool CheckBins() const;
  bool CheckQuick() const;
  Segment* SegmentHolding(uintptr_t address);
  __attribute__((noinline, cold)) void Corrupted(const char* what);
  static uint32_t LargeIndex(size_t size);
  uint32_t NextLargeBin(uint32_t from) const;

  MemPageInterface* m_pProvider;
  uint32_t m_Magic = 0;
  uint32_t m_PageSize = 4096;
  size_t m_Granularity = 0x10000;
  size_t m_DirectThreshold = 0x40000;
  size_t m_TrimThreshold = 0x200000;
  size_t m_ReleaseThreshold = 0x10000;
  uint32_t m_DefaultFlags = 7;

  uint32_t m_SmallMap = 0;
  uint64_t m_LargeMap[kLargeWords] = {};
  uint32_t m_LargeSummary = 0;  // bit w: m_LargeMap[w] has a bin marked
  size_t m_DvSize = 0;
  size_t m_TopSize = 0;
  uintptr_t m_LeastAddr = 0;
  Chunk* m_pDv = nullptr;
  Chunk* m_pTop = nullptr;
  size_t m_TrimCheck = 0;
  Chunk m_SmallBins[kSmallBins];
  // A large bin is only its two links; LargeBin() gives the chunk whose links they are.
  struct BinLinks {
    Chunk* m_pFd;
    Chunk* m_pBk;
  };
  BinLinks m_LargeBins[kLargeBins];
  Chunk* LargeBin(uint32_t i) {
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(&m_LargeBins[i]) - offsetof(Chunk, m_pFd));
  }
  const Chunk* LargeBin(uint32_t i) const {
    return reinterpret_cast<const Chunk*>(reinterpret_cast<uintptr_t>(&m_LargeBins[i]) -
                                          offsetof(Chunk, m_pFd));
  }
  size_t m_Footprint = 0;
  size_t m_MaxFootprint = 0;
  Segment m_Seg = {};
  Segment* m_pTopSeg = nullptr;
  MemAllocFixed m_SegmentRecords;
  // Freed small chunks by size (as the small bins), linked through m_pFd, newest first.
  Chunk* m_Quick[kSmallBins] = {};
  size_t m_QuickBytes = 0;
};

inline void* MemAllocDl283::Alloc(uint32_t size) {
#if QUOR_BANK_POISONING
  return PoisonedAlloc(size);
#else
  return RawAlloc(size);
#endif
}

inline void MemAllocDl283::Free(void* mem) {
#if QUOR_BANK_POISONING
  PoisonedFree(mem);
#else
  RawFree(mem);
#endif
}

inline void* MemAllocDl283::RawAlloc(uint32_t size) {
  if (size <= kSmallLimit - kAlignment - kChunkOverhead) {
    const size_t nb = size + kChunkOverhead + kAlignment - 1 < kMinChunk
                          ? kMinChunk
                          : (size + kChunkOverhead + kAlignment - 1) & ~static_cast<size_t>(kAlignment - 1);
    const uint32_t idx = static_cast<uint32_t>(nb >> 4);
    Chunk* q = m_Quick[idx];
    if (q != nullptr) {
      Chunk* fd = q->m_pFd;
      // The list's links are checked as the bins' are: a chunk must be one of ours, marked and sized
      // as the list's, and so must the link it leaves at the head (else the slow path reports it).
      if ((q->m_Head & ~kPinuse) == (nb | kCinuse | kQuickBit) &&
          (fd == nullptr || reinterpret_cast<uintptr_t>(fd) >= m_LeastAddr)) {
        m_Quick[idx] = fd;
        q->m_Head &= ~kQuickBit;
        m_QuickBytes -= nb;
        return &q->m_pFd;
      }
    }
  }
  return AllocSlow(size);
}

inline void MemAllocDl283::RawFree(void* mem) {
  // A small chunk between two chunks in use waits in its quick list: nothing merges with it now, and
  // the next request of its size takes it back. The next chunk's head is fetched at once, beside this
  // chunk's, for the smallest chunks (a prefetch cannot fault): otherwise it is a second, dependent miss.
  uintptr_t a = reinterpret_cast<uintptr_t>(mem) - 16;
  // What the caller's object is tells nothing about the chunk: its bounds are kept from the compiler.
  asm("" : "+r"(a));
  __builtin_prefetch(reinterpret_cast<const void*>(a + kMinChunk + 8));
  if (mem != nullptr && a >= m_LeastAddr && m_LeastAddr != 0) {
    Chunk* p = reinterpret_cast<Chunk*>(a);
    const size_t head = p->m_Head;
    const size_t psize = head & ~kFlagBits;
    if ((head & kFlagBits) == (kPinuse | kCinuse) && psize - kMinChunk < kSmallLimit - kMinChunk &&
        m_QuickBytes + psize <= kQuickBudget) {
      const size_t nhead = reinterpret_cast<const Chunk*>(a + psize)->m_Head;
      if ((nhead & (kPinuse | kCinuse)) == (kPinuse | kCinuse)) {
        const uint32_t i = static_cast<uint32_t>(psize >> 4);
        p->m_Head = head | kQuickBit;
        p->m_pFd = m_Quick[i];
        m_Quick[i] = p;
        m_QuickBytes += psize;
        return;
      }
    }
  }
  FreeSlow(mem);
}

// The framework's default allocator: a MemAllocDl283 over the first-bank page provider.
class MemDefaultAllocator : public MemAllocDl283 {
 public:
  MemDefaultAllocator();
  void Constructor() {}
  void Destructor() {}
  static MemDefaultAllocator* Instance() { return pRef; }
  static MemDefaultAllocator* pRef;
};

}  // namespace Quor

// The framework's general-purpose allocator: dlmalloc 2.8.3's design (boundary tags, small bins of
// one size each, bins of size ranges for larger chunks, the designated victim, the top chunk,
// segments) taking its system memory as page runs through the page map, so that every block it hands
// out is traced back to it. Host geometry: 16-byte alignment and 8-byte size fields, so a chunk is
// the request + 8 rounded up to 16, at least 32 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/memallocfixed.h"
#include "framework/meminterface.h"
#include "framework/mempagereserve.h"

namespace Quor {

class MemAllocDl283 : public MemInterface {
 public:
  static constexpr uint32_t kAlignment = 16;
  static constexpr uint32_t kChunkOverhead = 8;    // in-use chunk: its size field
  static constexpr uint32_t kDirectOverhead = 16;  // direct chunk: offset and size fields
  static constexpr uint32_t kMinChunk = 32;

  MemAllocDl283();
  explicit MemAllocDl283(MemPageInterface* provider);
  ~MemAllocDl283() override;

  void* Alloc(uint32_t size);
  void* AllocAligned(uint32_t size, uint32_t alignment);
  void* Realloc(void* pointer, uint32_t size);
  void* ReallocAligned(void* pointer, uint32_t size, uint32_t alignment);
  void Free(void* pointer);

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

  void InitParams();
  void* SysAlloc(size_t nb);
  bool ReleaseRuns(uintptr_t start, size_t size);
  bool CheckRuns(uintptr_t start, size_t size);
  void SysTrim(size_t pad);
  uint32_t ReleaseUnusedSegments();
  bool TrimChunk(Chunk* p, size_t size);
  void FreeDirect(Chunk* p);
  // Frees a chunk the dlmalloc way: merged with its free neighbours, then binned, released or trimmed.
  void FreeChunk(Chunk* p, size_t size);
  // Gives every chunk of the quick lists to FreeChunk.
  void FlushQuick();
  void* TakeFromTop(size_t nb);
  void* SmallFromLarge(size_t nb);
  void* LargeFromLarge(size_t nb);
  void InsertChunk(Chunk* p, size_t size);
  void UnlinkChunk(Chunk* p, size_t size);
  void ReplaceDv(Chunk* p, size_t size);
  bool CheckBins() const;
  bool CheckQuick() const;
  Segment* SegmentHolding(uintptr_t address);
  void Corrupted(const char* what);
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

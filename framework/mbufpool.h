// The pool of buffer descriptors of an asynchronous device: arrays of descriptors made on demand and a
// free stack through their links.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/mbuf.h"
#include "framework/thread.h"

namespace Quor {

class MemInterface;

// Memory of the asynchronous device and its pools, through the memory hook with the request kinds the
// hook chain sees (1 plain, 2 object, 3 array; frees 4, 5, 6). A null allocator is the default one.
namespace AsynchMemory {
constexpr int32_t kPlain = 1;
constexpr int32_t kObject = 2;
constexpr int32_t kArray = 3;
void* Alloc(MemInterface* allocator, int32_t kind, uint32_t size, uint32_t alignment);
void Free(MemInterface* allocator, int32_t kind, void* pointer);
MemInterface* DefaultAllocator();
}  // namespace AsynchMemory

class MBufPool {
 public:
  // A null allocator is the default one, taken when the pool first grows (or given by SetAllocator).
  explicit MBufPool(MemInterface* allocator);
  ~MBufPool();

  // Adds `n` descriptors; false when the memory cannot be had.
  bool IncreasePool(uint32_t n);
  // A free descriptor (its link cleared), null when none is free.
  MBuf* Alloc();
  void AddMBufChainToFreeList(MBuf* first, MBuf* last, uint32_t count);

  uint32_t GetTotal() const { return m_Total; }
  uint32_t CountFree();
  // Fixes the allocator of a pool built without one; no effect once it is fixed.
  void SetAllocator(MemInterface* allocator);

  MemInterface* m_Allocator;
  bool m_Resolved;
  BlockingLock m_Lock;
  std::vector<MBuf*> m_Blocks;
  uint32_t m_Total = 0;
  MBuf* m_Free = nullptr;

  MBufPool(const MBufPool&) = delete;
  MBufPool& operator=(const MBufPool&) = delete;
};

}  // namespace Quor

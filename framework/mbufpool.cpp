// The descriptor pool.
#include "framework/mbufpool.h"

#include <cstdlib>
#include <new>

#include "framework/runtimeconfig.h"
#include "framework/memallocdl283.h"
#include "framework/memhook.h"

namespace Quor {

namespace AsynchMemory {

// The default allocator while the framework runs (or is being built), null while it is down.
MemInterface* DefaultAllocator() { return nbOfStartEngineCalls > 0 ? MemDefaultAllocator::pRef : nullptr; }

// Host adaptation: a device built while the framework is down (tests of the device alone) has no
// allocator and takes its memory from the host, consistently for its whole life.
void* Alloc(MemInterface* allocator, int32_t kind, uint32_t size, uint32_t alignment) {
  if (size == 0) size = 1;
  if (alignment < alignof(void*)) alignment = alignof(void*);
  if (allocator != nullptr) {
    return Private::MemHelperAlloc(kind, size, alignment, allocator);
  }
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void Free(MemInterface* allocator, int32_t kind, void* pointer) {
  if (pointer == nullptr) return;
  if (allocator != nullptr) {
    MemHelperFastFree(kind + 3, pointer, allocator);
    return;
  }
  std::free(pointer);
}

}  // namespace AsynchMemory

MBufPool::MBufPool(MemInterface* allocator) : m_Allocator(allocator), m_Resolved(allocator != nullptr) {}

void MBufPool::SetAllocator(MemInterface* allocator) {
  if (m_Resolved) return;
  m_Allocator = allocator;
  m_Resolved = true;
}

MBufPool::~MBufPool() {
  for (MBuf* block : m_Blocks) AsynchMemory::Free(m_Allocator, AsynchMemory::kArray, block);
  m_Blocks.clear();
  m_Free = nullptr;
}

bool MBufPool::IncreasePool(uint32_t n) {
  if (n == 0) return true;
  AutoLock<BlockingLock> guard(&m_Lock);
  if (!m_Resolved) SetAllocator(AsynchMemory::DefaultAllocator());
  void* memory = AsynchMemory::Alloc(m_Allocator, AsynchMemory::kArray, n * sizeof(MBuf), alignof(MBuf));
  if (memory == nullptr) return false;
  MBuf* descriptors = static_cast<MBuf*>(memory);
  for (uint32_t i = 0; i < n; ++i) {
    new (&descriptors[i]) MBuf();
    descriptors[i].InitMBuf(this, i + 1 < n ? &descriptors[i + 1] : m_Free);
  }
  m_Blocks.push_back(descriptors);
  m_Free = descriptors;
  m_Total += n;
  return true;
}

MBuf* MBufPool::Alloc() {
  AutoLock<BlockingLock> guard(&m_Lock);
  MBuf* m = m_Free;
  if (m != nullptr) {
    m_Free = m->m_Next;
    m->m_Next = nullptr;
  }
  return m;
}

void MBufPool::AddMBufChainToFreeList(MBuf* first, MBuf* last, uint32_t) {
  AutoLock<BlockingLock> guard(&m_Lock);
  last->m_Next = m_Free;
  m_Free = first;
}

uint32_t MBufPool::CountFree() {
  AutoLock<BlockingLock> guard(&m_Lock);
  uint32_t n = 0;
  for (MBuf* m = m_Free; m != nullptr; m = m->m_Next) ++n;
  return n;
}

}  // namespace Quor

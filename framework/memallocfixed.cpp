// Fixed-size allocator.
#include "framework/memallocfixed.h"

#include "framework/memhook.h"
#include "framework/mempagemarker.h"

namespace Quor {

MemAllocFixed::MemAllocFixed(uint32_t elementSize, uint32_t alignment, MemPageInterface* provider)
    : m_pProvider(provider), m_Alignment(alignment == 0 ? 1 : alignment) {
  // Host: an element holds the free-list link, so it is at least a pointer wide.
  if (elementSize < sizeof(void*)) elementSize = sizeof(void*);
  m_ElementSize = (elementSize + m_Alignment - 1) & ~(m_Alignment - 1);
  const uint32_t page = provider != nullptr ? provider->GetPageSize() : 4096;
  m_RefillSize = m_ElementSize > page ? (m_ElementSize / page * 8 + 8) * page : 8 * page;
  if (MemPageMarker::Live() != nullptr) MemPageMarker::Live()->RegisterAllocator(this);
}

MemAllocFixed::~MemAllocFixed() {
  m_RunCurrent = 0;
  m_RunLeft = 0;
  m_pFreeList = nullptr;
  if (MemHook::pRef != nullptr && MemHook::pRef->GetTopHook() != nullptr) {
    MemHook::pRef->GetTopHook()->AllocatorDestruction(this);
  }
  if (MemPageMarker::Live() != nullptr) {
    MemPageMarker::Live()->FreeAllPages(this, m_pProvider);
    MemPageMarker::Live()->UnregisterAllocator(this);
  }
}

void* MemAllocFixed::Refill() {
  MemPageMarker* map = MemPageMarker::Live();
  if (map == nullptr) return nullptr;
  void* run = map->Alloc(nullptr, m_RefillSize, kPageCommit | kPageFromTop, this, m_pProvider);
  if (run == nullptr) {
    m_RefillSize = m_pProvider->GetPageSize();
    if (m_RefillSize < m_ElementSize) return nullptr;
    run = map->Alloc(nullptr, m_RefillSize, kPageCommit | kPageFromTop, this, m_pProvider);
    if (run == nullptr) return nullptr;
  }
  const uintptr_t start = (reinterpret_cast<uintptr_t>(run) + m_Alignment - 1) & ~uintptr_t{m_Alignment - 1};
  m_RunCurrent = start + m_ElementSize;
  m_RunLeft = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(run) + m_RefillSize - start) - m_ElementSize;
  return reinterpret_cast<void*>(start);
}

void* MemAllocFixed::InternalAllocAligned(uint32_t, uint32_t alignment) {
  if (alignment > m_Alignment) return nullptr;
  return Alloc();
}

void* MemAllocFixed::InternalRealloc(void* pointer, uint32_t size) {
  if (pointer == nullptr) return Alloc();
  if (size == 0) {
    Free(pointer);
    return nullptr;
  }
  return pointer;
}

void* MemAllocFixed::InternalReallocAligned(void* pointer, uint32_t size, uint32_t alignment) {
  if (pointer == nullptr) return alignment > m_Alignment ? nullptr : Alloc();
  if (size == 0) {
    Free(pointer);
    return nullptr;
  }
  return pointer;
}

}  // namespace Quor

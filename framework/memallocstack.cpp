// Stack allocator.
#include "framework/memallocstack.h"

#include <cstring>

#include "framework/memhook.h"
#include "framework/mempagemarker.h"

namespace Quor {

// Serves blocks by moving a top pointer up through one run of pages taken at construction. If the
// page map or the run is not available, m_Base stays zero and later allocations return null. A
// realloc takes a new block at the top and copies into it, leaving the old one in place.
MemAllocStack::MemAllocStack(MemPageInterface* provider, uint32_t size, uint32_t alignment)
    : m_pProvider(provider), m_Size(size), m_Alignment(alignment == 0 ? 1 : alignment) {
  MemPageMarker* map = MemPageMarker::Live();
  if (map == nullptr) return;
  map->RegisterAllocator(this);
  void* run = map->Alloc(nullptr, size, kPageCommit | kPageFromTop, this, provider);
  if (run == nullptr) return;
  m_Base = m_Top = m_HighWater = reinterpret_cast<uintptr_t>(run);
  m_End = m_Base + size;
  BankCheck::Poison(run, size);
  map->AddInfo(this);
}

MemAllocStack::~MemAllocStack() {
  // The hooks hear of the destruction while the run and the registration still exist.
  if (MemHook::pRef != nullptr && MemHook::pRef->GetTopHook() != nullptr) {
    MemHook::pRef->GetTopHook()->AllocatorDestruction(this);
  }
  MemPageMarker* map = MemPageMarker::Live();
  if (map == nullptr) return;
  // The marks must go before the pages do, or their next holder would find them unaddressable.
  if (m_Base != 0) BankCheck::Unpoison(reinterpret_cast<void*>(m_Base), m_Size);
  if (m_Base != 0) map->Free(reinterpret_cast<void*>(m_Base), 0, kPageCommit, this, m_pProvider);
  map->UnregisterAllocator(this);
}

void* MemAllocStack::AllocAligned(uint32_t size, uint32_t alignment) {
  if (m_Base == 0) return nullptr;
  if (alignment == 0) alignment = 1;
  // The mask works only for powers of two: a top of 0x1004 with alignment 16 gives 0x1010.
  const uintptr_t start = (m_Top + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
  const uintptr_t rounded =
      (static_cast<uintptr_t>(size) + m_Alignment - 1) & ~static_cast<uintptr_t>(m_Alignment - 1);
  // Compared as a remainder, so a large size cannot wrap past the end of the address range.
  if (start > m_End || rounded > m_End - start) return nullptr;
  m_Top = start + rounded;
  if (m_Top > m_HighWater) m_HighWater = m_Top;
  // Only the bytes asked for are opened; the padding from rounding stays marked.
  BankCheck::Unpoison(reinterpret_cast<void*>(start), size);
  return reinterpret_cast<void*>(start);
}

void* MemAllocStack::InternalRealloc(void* pointer, uint32_t size) {
  return InternalReallocAligned(pointer, size, m_Alignment);
}

void* MemAllocStack::InternalReallocAligned(void* pointer, uint32_t size, uint32_t alignment) {
  void* block = AllocAligned(size, alignment);
  if (pointer != nullptr && block != nullptr) {
    // The old block cannot reach past the new one, which starts at the old top.
    const uintptr_t distance = reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(pointer);
    // For a block at 0x1000, a new one at 0x1020 and a size of 64, only 32 bytes are copied.
    const size_t n = distance < size ? distance : size;
    // The old block's size is not known: what follows it up to the new block is read as well.
    BankCheck::Unpoison(pointer, n);
    std::memmove(block, pointer, n);
  }
  return block;
}

}  // namespace Quor

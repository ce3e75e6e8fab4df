// Fixed-size allocator: blocks of one size cut from page runs, a free list, no per-block overhead.
// Elements go back to the pages only when the allocator is destroyed.
#pragma once

#include "framework/membankcheck.h"
#include "framework/meminterface.h"
#include "framework/mempagereserve.h"

namespace Quor {

// Hands out elements of one size, reusing the most recently freed one first and otherwise cutting
// the next from the current run. When the run has less than one element left, control passes to
// Refill. Freeing just pushes the element on the list, whose links live inside the freed elements
// themselves. The Internal entry points for plain allocation and freeing go through the same Alloc
// and Free.
class MemAllocFixedBase : public MemInterface {
 public:
  virtual void* Alloc() = 0;
  virtual void Free(void* element) = 0;
};

class MemAllocFixed : public MemAllocFixedBase {
 public:
  MemAllocFixed(uint32_t elementSize, uint32_t alignment, MemPageInterface* provider);
  ~MemAllocFixed() override;

  void* Alloc() override {
#if QUOR_BANK_POISONING
    return PoisonedAlloc();
#else
    return RawAlloc();
#endif
  }
  void Free(void* element) override {
#if QUOR_BANK_POISONING
    PoisonedFree(element);
#else
    RawFree(element);
#endif
  }

  // The requested size is ignored and one element is returned, so callers must keep requests
  // within GetMaxAllocationSize.
  void* InternalAlloc(uint32_t) override { return Alloc(); }
  void* InternalAllocAligned(uint32_t size, uint32_t alignment) override;
  void* InternalRealloc(void* pointer, uint32_t size) override;
  void* InternalReallocAligned(void* pointer, uint32_t size, uint32_t alignment) override;
  void InternalFree(void* pointer) override { Free(pointer); }
  uint32_t GetMaxAllocationSize() override { return m_ElementSize; }
  uint32_t GetAllocatedSize(const void*, uint32_t* overhead) override {
    if (overhead != nullptr) *overhead = 0;
    return m_ElementSize;
  }
  uint32_t GetAlignment() override { return m_Alignment; }
  const char* GetName() override { return "Quor Fixed-Size Allocator"; }
  const char* GetVersion() override { return "1.00"; }

  uint32_t GetElementSize() const { return m_ElementSize; }
  uint32_t GetRefillSize() const { return m_RefillSize; }

 private:
  // Laid over the first bytes of a freed element, so an element must be large enough and aligned
  // for one pointer, and its old contents there are lost.
  struct FreeElement {
    FreeElement* m_pNext;
  };
  QUOR_BANK_NO_ASAN void* RawAlloc() {
    if (m_pFreeList != nullptr) {
      FreeElement* e = m_pFreeList;
      m_pFreeList = e->m_pNext;
      return e;
    }
    // With 24-byte elements and 40 bytes left, this call cuts one and leaves 16; the next call
    // that finds the list empty goes to Refill.
    if (m_RunLeft < m_ElementSize) return Refill();
    void* e = reinterpret_cast<void*>(m_RunCurrent);
    m_RunCurrent += m_ElementSize;
    m_RunLeft -= m_ElementSize;
    return e;
  }
  QUOR_BANK_NO_ASAN void RawFree(void* element) {
    if (element == nullptr) return;
    FreeElement* e = static_cast<FreeElement*>(element);
    e->m_pNext = m_pFreeList;
    m_pFreeList = e;
  }
#if QUOR_BANK_POISONING
  void* PoisonedAlloc();
  void PoisonedFree(void* element);
  // Elements are marked only where they are whole granules of the sanitizer's shadow (8 bytes).
  bool Marked() const { return (m_ElementSize & 7) == 0; }
#endif
  void* Refill();

  MemPageInterface* m_pProvider;
  uint32_t m_ElementSize;
  uint32_t m_RefillSize;
  uint32_t m_Alignment;
  uintptr_t m_RunCurrent = 0;
  uint32_t m_RunLeft = 0;
  FreeElement* m_pFreeList = nullptr;
};

}  // namespace Quor

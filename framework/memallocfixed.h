// Fixed-size allocator: blocks of one size cut from page runs, a free list, no per-block overhead.
// Elements go back to the pages only when the allocator is destroyed.
#pragma once

#include "framework/meminterface.h"
#include "framework/mempagereserve.h"

namespace Quor {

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
    if (m_pFreeList != nullptr) {
      FreeElement* e = m_pFreeList;
      m_pFreeList = e->m_pNext;
      return e;
    }
    if (m_RunLeft < m_ElementSize) return Refill();
    void* e = reinterpret_cast<void*>(m_RunCurrent);
    m_RunCurrent += m_ElementSize;
    m_RunLeft -= m_ElementSize;
    return e;
  }
  void Free(void* element) override {
    if (element == nullptr) return;
    FreeElement* e = static_cast<FreeElement*>(element);
    e->m_pNext = m_pFreeList;
    m_pFreeList = e;
  }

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
  struct FreeElement {
    FreeElement* m_pNext;
  };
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

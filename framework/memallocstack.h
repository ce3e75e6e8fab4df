// Stack allocator: one fixed run, a top pointer that moves up, frees only back to a marker.
#pragma once

#include "framework/membankcheck.h"
#include "framework/meminterface.h"
#include "framework/mempagereserve.h"

namespace Quor {

class MemAllocStack : public MemStackInterface {
 public:
  // Takes one run of size bytes from the top of the provider at once.
  MemAllocStack(MemPageInterface* provider, uint32_t size, uint32_t alignment);
  ~MemAllocStack() override;

  void* AllocAligned(uint32_t size, uint32_t alignment);

  void* InternalAlloc(uint32_t size) override { return AllocAligned(size, m_Alignment); }
  void* InternalAllocAligned(uint32_t size, uint32_t alignment) override {
    return AllocAligned(size, alignment);
  }
  void* InternalRealloc(void* pointer, uint32_t size) override;
  void* InternalReallocAligned(void* pointer, uint32_t size, uint32_t alignment) override;
  void InternalFree(void*) override {}
  uint32_t GetMaxAllocationSize() override { return static_cast<uint32_t>(m_End - m_Top); }
  uint32_t GetAllocatedSize(const void*, uint32_t* overhead) override {
    if (overhead != nullptr) *overhead = 0;
    return 0;
  }
  uint32_t GetAlignment() override { return m_Alignment; }
  const char* GetName() override { return "Quor Stack Allocator"; }

  uintptr_t GetMarker() override { return m_Top; }
  void FreeMarker(uintptr_t marker) override {
    // What lies above the top is unaddressable in a sanitised build, what lies below it addressable.
    if (marker < m_Top) BankCheck::Poison(reinterpret_cast<void*>(marker), m_Top - marker);
    if (marker > m_Top) BankCheck::Unpoison(reinterpret_cast<void*>(m_Top), marker - m_Top);
    m_Top = marker;
  }
  uint32_t GetCurrentAllocatedMemory() override { return static_cast<uint32_t>(m_Top - m_Base); }
  uintptr_t GetIndex() override { return m_Top; }

  uintptr_t GetBase() const { return m_Base; }
  uintptr_t GetHighWaterMark() const { return m_HighWater; }

 private:
  uintptr_t m_Base = 0;
  uintptr_t m_End = 0;
  uintptr_t m_Top = 0;
  MemPageInterface* m_pProvider;
  uintptr_t m_HighWater = 0;
  uint32_t m_Size;
  uint32_t m_Alignment;
};

}  // namespace Quor

// The allocator interface every framework allocator implements. The hook chain calls slots 2 to 6;
// the page map knows an allocator by its index byte and counts the pages it holds.
#pragma once

#include <cstdint>

namespace Quor {

class MemInterface {
 public:
  MemInterface() = default;
  virtual ~MemInterface() {}

  virtual void* InternalAlloc(uint32_t size) = 0;
  virtual void* InternalAllocAligned(uint32_t size, uint32_t alignment) = 0;
  virtual void* InternalRealloc(void* pointer, uint32_t size) = 0;
  virtual void* InternalReallocAligned(void* pointer, uint32_t size, uint32_t alignment) = 0;
  virtual void InternalFree(void* pointer) = 0;
  virtual uint32_t GetMaxAllocationSize() = 0;
  virtual uint32_t GetAllocatedSize(const void* pointer, uint32_t* overhead) = 0;
  virtual uint32_t GetAlignment() = 0;
  virtual const char* GetName() = 0;
  virtual const char* GetVersion() { return "3.14.01"; }
  virtual uint32_t GetMinOverhead() { return 0; }
  virtual uint32_t GetMaxOverhead() { return 0; }
  virtual uint32_t GetAllocDir() { return 0; }
  virtual void TrimUnusedPages() {}

  MemInterface(const MemInterface&) = delete;
  MemInterface& operator=(const MemInterface&) = delete;

  // Slot in the page map; 255 while unregistered.
  uint8_t m_Index = 255;
  // Set by the hook chain while the allocator is being destroyed.
  uint8_t m_Destroyed = 0;
  // Bytes of page runs the page map has handed to this allocator and not yet taken back. Host: a
  // bank may exceed 4 GB only in theory, but the count stays 32-bit as on the console.
  uint32_t m_SystemBytes = 0;
};

// An allocator that frees back to markers (the stack allocator).
class MemStackInterface : public MemInterface {
 public:
  virtual uintptr_t GetMarker() = 0;
  virtual void FreeMarker(uintptr_t marker) = 0;
  virtual uint32_t GetCurrentAllocatedMemory() = 0;
  virtual uintptr_t GetIndex() = 0;
};

}  // namespace Quor

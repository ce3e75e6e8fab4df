// The OS heaps on the first-bank arena: a small current heap for the runtime library, and the default
// heap over the rest, from which the first-bank page provider takes its block.
#pragma once

#include <cstdint>

#include "platform/os/os_memory.h"

namespace Quor {

class MemHeap {
 public:
  // Once per process: the heap table, the runtime library's heap (when configured) made current,
  // and the default heap over the rest of the arena.
  static void InitDefaultHeap();
  // A heap of size bytes at address (or the arena's low end); -1 for size 0.
  static OSHeapHandle CreateHeap(uint32_t size, void* address);

  static bool m_Initialized;
  static OSHeapHandle m_DefaultHeap;
  static uint32_t m_DefaultHeapSize;
  static int32_t m_HeapCount;
};

}  // namespace Quor

// The runtime library's allocation hooks: blocks of the OS current heap.
extern "C" void* __sys_alloc(uint32_t size);
extern "C" void __sys_free(void* pointer);

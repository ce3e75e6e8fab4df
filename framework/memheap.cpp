// OS heap set-up on the first-bank arena.
#include "framework/memheap.h"

#include "framework/runtimeconfig.h"

namespace Quor {

// Splits the arena into OS heaps: an optional one of configured size at the low end, made current,
// and a default one over the rest. The arena's low bound is the shared state, raised as heaps are
// created, so the small heap must come first.
bool MemHeap::m_Initialized = false;
OSHeapHandle MemHeap::m_DefaultHeap = -1;
uint32_t MemHeap::m_DefaultHeapSize = 0;
int32_t MemHeap::m_HeapCount = 0;

namespace {
// Up32 turns 0x1005 into 0x1020, and Down32 turns 0x103F into 0x1020.
uintptr_t Up32(uintptr_t v) { return (v + 31) & ~uintptr_t{31}; }
uintptr_t Down32(uintptr_t v) { return v & ~uintptr_t{31}; }
}  // namespace

void MemHeap::InitDefaultHeap() {
  if (m_Initialized) return;
  // Set before the work, because CreateHeap below would otherwise call back into this function.
  m_Initialized = true;
  const uint32_t osHeapSize = RunTimeConfig::g_CurrentConfig.m_OSHeapSize;
  m_HeapCount = osHeapSize != 0 ? 2 : 1;
  void* lo = OSInitAlloc(OSGetArenaLo(), OSGetArenaHi(), m_HeapCount);
  OSSetArenaLo(lo);
  if (osHeapSize != 0) {
    OSHeapHandle heap =
        CreateHeap(osHeapSize, reinterpret_cast<void*>(Up32(reinterpret_cast<uintptr_t>(lo))));
    if (heap >= 0) OSSetCurrentHeap(heap);
  }
  const uintptr_t start = Up32(reinterpret_cast<uintptr_t>(OSGetArenaLo()));
  const uintptr_t end = Down32(reinterpret_cast<uintptr_t>(OSGetArenaHi()));
  // After rounding inwards nothing may remain; the default heap then keeps its handle of -1.
  if (end > start) {
    m_DefaultHeap = OSCreateHeap(reinterpret_cast<void*>(start), reinterpret_cast<void*>(end));
    m_DefaultHeapSize = m_DefaultHeap >= 0 ? static_cast<uint32_t>(end - start) : 0;
    if (m_DefaultHeap >= 0) OSSetArenaLo(reinterpret_cast<void*>(end));
  }
}

OSHeapHandle MemHeap::CreateHeap(uint32_t size, void* address) {
  if (size == 0) return -1;
  if (!m_Initialized) InitDefaultHeap();
  const uintptr_t start = Up32(reinterpret_cast<uintptr_t>(address != nullptr ? address : OSGetArenaLo()));
  // A size of 100 at 0x1000 ends at 0x1060, giving 96 bytes.
  const uintptr_t end = Down32(start + size);
  const OSHeapHandle heap = OSCreateHeap(reinterpret_cast<void*>(start), reinterpret_cast<void*>(end));
  // The bound only moves up; a heap placed wholly below it leaves it unchanged.
  if (heap >= 0 && end > reinterpret_cast<uintptr_t>(OSGetArenaLo()))
    OSSetArenaLo(reinterpret_cast<void*>(end));
  return heap;
}

}  // namespace Quor

extern "C" void* __sys_alloc(uint32_t size) {
  if (!Quor::MemHeap::m_Initialized) Quor::MemHeap::InitDefaultHeap();
  return OSAllocFromHeap(OSCurrHeap, size);
}

extern "C" void __sys_free(void* pointer) { OSFreeToHeap(OSCurrHeap, pointer); }

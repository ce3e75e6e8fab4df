// Memory banks mapped low, their arenas, and first-fit OS heaps over them.
#include "platform/os/os_memory.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/host/settings.h"
#include "platform/os/os_internal.h"
#include "platform/os/os_memory_testing.h"
#include "platform/os/os_report.h"

namespace {

// Maps two fixed-address memory banks on first use and hands out their memory in two ways. Arena
// calls move a bank's low or high end inwards and cannot take back a single block; heaps, built
// over a range the caller passes, keep an address-ordered list of free cells and merge blocks as
// they return. For heaps the order is OSInitAlloc, then OSCreateHeap from the start it returned,
// then allocating and freeing by handle. The heap table is shared and guarded by one mutex.
constexpr uintptr_t kMem1Base = 0x50000000;
constexpr uintptr_t kMem2Base = 0x60000000;
constexpr uint32_t kHeapAlign = 32;
constexpr int32_t kMaxHeaps = 64;

struct Bank {
  uintptr_t base = 0;
  uint32_t size = 0;
  uintptr_t arena_lo = 0;
  uintptr_t arena_hi = 0;
};

Bank g_mem1;
Bank g_mem2;
std::once_flag g_map_once;
std::mutex g_heap_mutex;  // host threads that are not console threads may reach the heaps too

// A heap cell: 32 bytes in front of every block, free or used.
struct Cell {
  Cell* prev;
  Cell* next;
  uintptr_t size;  // bytes of the cell, header included
  // Tells a live block from a free one, and becomes 0 when a merge swallows the header, so freeing
  // a block twice in a row is refused.
  uint32_t magic;
  uint32_t pad;
};
static_assert(sizeof(Cell) == kHeapAlign, "a cell header keeps blocks 32-byte aligned");
constexpr uint32_t kFreeMagic = 0x46524545;  // "FREE"
constexpr uint32_t kUsedMagic = 0x55534544;  // "USED"

struct Heap {
  bool live = false;
  uintptr_t start = 0;
  uintptr_t end = 0;
  Cell* free = nullptr;  // address-ordered
};

Heap g_heaps[kMaxHeaps];
int32_t g_heap_count = 0;  // slots allowed by OSInitAlloc

uintptr_t AlignUp(uintptr_t v, uintptr_t a) { return (v + a - 1) & ~(a - 1); }
uintptr_t AlignDown(uintptr_t v, uintptr_t a) { return v & ~(a - 1); }

void MapBank(Bank* bank, uintptr_t base, uint32_t mib) {
  size_t size = static_cast<size_t>(mib) << 20;
  // MAP_FIXED_NOREPLACE fails instead of replacing a mapping already at this address. A kernel
  // that does not know the flag takes the address as a hint and may map elsewhere, hence the
  // comparison with base too.
  void* p = mmap(reinterpret_cast<void*>(base), size, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
  if (p == MAP_FAILED || reinterpret_cast<uintptr_t>(p) != base) {
    std::fprintf(stderr, "OS: cannot map a memory bank of %u MB at 0x%lx (%s)\n", mib,
                 static_cast<unsigned long>(base), std::strerror(errno));
    std::exit(70);
  }
  bank->base = base;
  bank->size = static_cast<uint32_t>(size);
  bank->arena_lo = base;
  bank->arena_hi = base + size;
}

void EnsureMapped() {
  std::call_once(g_map_once, [] {
    const host::Settings& s = host::GetSettings();
    MapBank(&g_mem1, kMem1Base, s.mem1_mib);
    MapBank(&g_mem2, kMem2Base, s.mem2_mib);
  });
}

void* AllocLo(Bank* bank, uint32_t size, uint32_t align) {
  EnsureMapped();
  // With 0 the mask in AlignUp would clear every bit and give address 0.
  if (align == 0) align = 1;
  uintptr_t p = AlignUp(bank->arena_lo, align);
  // The end is rounded too, so the arena stays aligned. With arena_lo at 0x50000004, size 10 and
  // align 32, p is 0x50000020 and the new arena_lo 0x50000040.
  uintptr_t end = AlignUp(p + size, align);
  if (p < bank->arena_lo || end > bank->arena_hi || end < p) return nullptr;
  bank->arena_lo = end;
  return reinterpret_cast<void*>(p);
}

void* AllocHi(Bank* bank, uint32_t size, uint32_t align) {
  EnsureMapped();
  if (align == 0) align = 1;
  uintptr_t hi = AlignDown(bank->arena_hi, align);
  // Tested before hi - size is formed; the second test is still needed because rounding down can
  // take p past arena_lo. With hi at 0x51800000, size 100 and align 32, p is 0x517FFF80.
  if (hi < bank->arena_lo + size) return nullptr;
  uintptr_t p = AlignDown(hi - size, align);
  if (p < bank->arena_lo) return nullptr;
  bank->arena_hi = p;
  return reinterpret_cast<void*>(p);
}

void SetArena(uintptr_t* field, void* addr) {
  // Map first: MapBank sets both arena ends, so a value stored before the first mapping would be
  // overwritten by it.
  EnsureMapped();
  *field = reinterpret_cast<uintptr_t>(addr);
}

Heap* GetHeap(OSHeapHandle h) {
  if (h < 0 || h >= kMaxHeaps || !g_heaps[h].live) return nullptr;
  return &g_heaps[h];
}

}  // namespace

volatile OSHeapHandle __OSCurrHeap = -1;

void __OSInitMemory() { EnsureMapped(); }

uint32_t OSGetPhysicalMem1Size() { EnsureMapped(); return g_mem1.size; }
uint32_t OSGetPhysicalMem2Size() { EnsureMapped(); return g_mem2.size; }
uintptr_t OSHostGetMEM1Base() { EnsureMapped(); return g_mem1.base; }
uintptr_t OSHostGetMEM2Base() { EnsureMapped(); return g_mem2.base; }
// Does not map the banks: until another call has, size is 0 and the answer is false.
bool OSHostIsInMEM1(const void* p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return g_mem1.size != 0 && a >= g_mem1.base && a < g_mem1.base + g_mem1.size;
}
bool OSHostIsInMEM2(const void* p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return g_mem2.size != 0 && a >= g_mem2.base && a < g_mem2.base + g_mem2.size;
}

void* OSGetMEM1ArenaLo() { EnsureMapped(); return reinterpret_cast<void*>(g_mem1.arena_lo); }
void* OSGetMEM1ArenaHi() { EnsureMapped(); return reinterpret_cast<void*>(g_mem1.arena_hi); }
void* OSGetMEM2ArenaLo() { EnsureMapped(); return reinterpret_cast<void*>(g_mem2.arena_lo); }
void* OSGetMEM2ArenaHi() { EnsureMapped(); return reinterpret_cast<void*>(g_mem2.arena_hi); }
void OSSetMEM1ArenaLo(void* addr) { SetArena(&g_mem1.arena_lo, addr); }
void OSSetMEM1ArenaHi(void* addr) { SetArena(&g_mem1.arena_hi, addr); }
void OSSetMEM2ArenaLo(void* addr) { SetArena(&g_mem2.arena_lo, addr); }
void OSSetMEM2ArenaHi(void* addr) { SetArena(&g_mem2.arena_hi, addr); }
void* OSGetArenaLo() { return OSGetMEM1ArenaLo(); }
void* OSGetArenaHi() { return OSGetMEM1ArenaHi(); }
void OSSetArenaLo(void* addr) { OSSetMEM1ArenaLo(addr); }
void OSSetArenaHi(void* addr) { OSSetMEM1ArenaHi(addr); }

void* OSAllocFromMEM1ArenaLo(uint32_t size, uint32_t align) { return AllocLo(&g_mem1, size, align); }
void* OSAllocFromMEM2ArenaLo(uint32_t size, uint32_t align) { return AllocLo(&g_mem2, size, align); }
void* OSAllocFromMEM1ArenaHi(uint32_t size, uint32_t align) { return AllocHi(&g_mem1, size, align); }
void* OSAllocFromMEM2ArenaHi(uint32_t size, uint32_t align) { return AllocHi(&g_mem2, size, align); }
void* OSAllocFromArenaLo(uint32_t size, uint32_t align) { return OSAllocFromMEM1ArenaLo(size, align); }
void* OSAllocFromArenaHi(uint32_t size, uint32_t align) { return OSAllocFromMEM1ArenaHi(size, align); }

void* OSInitAlloc(void* arenaStart, void* arenaEnd, int32_t maxHeaps) {
  std::lock_guard<std::mutex> lock(g_heap_mutex);
  if (maxHeaps < 0) maxHeaps = 0;
  if (maxHeaps > kMaxHeaps) maxHeaps = kMaxHeaps;
  for (Heap& h : g_heaps) h = Heap{};
  g_heap_count = maxHeaps;
  __OSCurrHeap = -1;
  // The console keeps its heap table at the arena's start; the host keeps the table aside but still
  // takes its room, so the arena moves as the program expects.
  uintptr_t table = static_cast<uintptr_t>(maxHeaps) * 12;
  // Four heaps from 0x50000000 take 48 bytes, and rounding gives 0x50000040. A table larger than
  // the range gives back arenaEnd, an empty arena.
  uintptr_t start = AlignUp(reinterpret_cast<uintptr_t>(arenaStart) + table, kHeapAlign);
  if (start > reinterpret_cast<uintptr_t>(arenaEnd)) start = reinterpret_cast<uintptr_t>(arenaEnd);
  return reinterpret_cast<void*>(start);
}

OSHeapHandle OSCreateHeap(void* start, void* end) {
  std::lock_guard<std::mutex> lock(g_heap_mutex);
  uintptr_t s = AlignUp(reinterpret_cast<uintptr_t>(start), kHeapAlign);
  uintptr_t e = AlignDown(reinterpret_cast<uintptr_t>(end), kHeapAlign);
  // The range 0x50000010 to 0x50001010 shrinks to 0x50000020 to 0x50001000 and starts as one free
  // cell of 4064 bytes. Less than 64 bytes is refused: a header and 32 bytes of data must fit.
  if (e <= s || e - s < 2 * sizeof(Cell)) return -1;
  for (OSHeapHandle i = 0; i < g_heap_count; ++i) {
    Heap& h = g_heaps[i];
    if (h.live) continue;
    h.live = true;
    h.start = s;
    h.end = e;
    h.free = reinterpret_cast<Cell*>(s);
    *h.free = Cell{nullptr, nullptr, e - s, kFreeMagic, 0};
    return i;
  }
  return -1;
}

void OSDestroyHeap(OSHeapHandle heap) {
  std::lock_guard<std::mutex> lock(g_heap_mutex);
  if (Heap* h = GetHeap(heap)) *h = Heap{};
}

OSHeapHandle OSSetCurrentHeap(OSHeapHandle heap) {
  OSHeapHandle old = __OSCurrHeap;
  __OSCurrHeap = heap;
  return old;
}

void* OSAllocFromHeap(OSHeapHandle heap, uint32_t size) {
  std::lock_guard<std::mutex> lock(g_heap_mutex);
  Heap* h = GetHeap(heap);
  if (h == nullptr) return nullptr;
  // The cell covers header and data: a request of 100 bytes needs 160, and one of 0 bytes still
  // takes 32. The sum is made in uintptr_t so that a size near 4 GB does not wrap.
  uintptr_t need = AlignUp(static_cast<uintptr_t>(size) + sizeof(Cell), kHeapAlign);
  for (Cell* c = h->free; c != nullptr; c = c->next) {
    if (c->size < need) continue;
    // Split only if the rest can hold a header and 32 bytes of data. A need of 160 takes a
    // 192-byte cell whole, but leaves 64 bytes free from one of 224.
    if (c->size - need >= 2 * sizeof(Cell)) {
      // Split: the tail stays free in the cell's place in the list.
      Cell* rest = reinterpret_cast<Cell*>(reinterpret_cast<uintptr_t>(c) + need);
      *rest = Cell{c->prev, c->next, c->size - need, kFreeMagic, 0};
      if (rest->prev) rest->prev->next = rest; else h->free = rest;
      if (rest->next) rest->next->prev = rest;
      c->size = need;
    } else {
      if (c->prev) c->prev->next = c->next; else h->free = c->next;
      if (c->next) c->next->prev = c->prev;
    }
    c->prev = c->next = nullptr;
    c->magic = kUsedMagic;
    return c + 1;
  }
  return nullptr;
}

void OSFreeToHeap(OSHeapHandle heap, void* ptr) {
  if (ptr == nullptr) return;
  std::lock_guard<std::mutex> lock(g_heap_mutex);
  Heap* h = GetHeap(heap);
  uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
  Cell* c = reinterpret_cast<Cell*>(a) - 1;
  // The range and alignment tests come before c->magic is read, since a foreign pointer may have
  // no readable memory in front of it. The size test refuses a header that claims to span past the
  // heap's end.
  if (h == nullptr || a < h->start + sizeof(Cell) || a >= h->end || (a & (kHeapAlign - 1)) != 0 ||
      c->magic != kUsedMagic || c->size > h->end - reinterpret_cast<uintptr_t>(c)) {
    OSReport("OSFreeToHeap: %p is not a block of heap %d\n", ptr, heap);
    return;
  }
  // Insert in address order, then merge with the neighbours it touches.
  Cell* prev = nullptr;
  Cell* next = h->free;
  while (next != nullptr && next < c) {
    prev = next;
    next = next->next;
  }
  c->magic = kFreeMagic;
  c->prev = prev;
  c->next = next;
  if (prev) prev->next = c; else h->free = c;
  if (next) next->prev = c;
  // By the time the second merge joins c to prev, c already includes next, so freeing a block
  // between two free ones leaves a single cell. Once every block is freed the heap is one cell
  // again.
  if (next && reinterpret_cast<uintptr_t>(c) + c->size == reinterpret_cast<uintptr_t>(next)) {
    c->size += next->size;
    c->next = next->next;
    if (c->next) c->next->prev = c;
    next->magic = 0;
  }
  if (prev && reinterpret_cast<uintptr_t>(prev) + prev->size == reinterpret_cast<uintptr_t>(c)) {
    prev->size += c->size;
    prev->next = c->next;
    if (prev->next) prev->next->prev = prev;
    c->magic = 0;
  }
}

int32_t OSCheckHeap(OSHeapHandle heap) {
  std::lock_guard<std::mutex> lock(g_heap_mutex);
  Heap* h = GetHeap(heap);
  if (h == nullptr) return -1;
  uintptr_t total = 0;
  // Headers are left out, so a fresh heap over 4064 bytes reports 4032. The sum may be spread over
  // several cells, so one allocation of that size can still fail.
  for (Cell* c = h->free; c != nullptr; c = c->next) total += c->size - sizeof(Cell);
  return static_cast<int32_t>(total);
}

void DCFlushRange(void*, uint32_t) {}
void DCStoreRange(void*, uint32_t) {}
void DCInvalidateRange(void*, uint32_t) {}
void DCFlushRangeNoSync(void*, uint32_t) {}
void DCStoreRangeNoSync(void*, uint32_t) {}
void ICInvalidateRange(void*, uint32_t) {}

// The mappings and their contents stay; only the bookkeeping is reset, so pointers and handles
// from before must no longer be used.
void OSHostResetMemoryForTesting() {
  EnsureMapped();
  g_mem1.arena_lo = g_mem1.base;
  g_mem1.arena_hi = g_mem1.base + g_mem1.size;
  g_mem2.arena_lo = g_mem2.base;
  g_mem2.arena_hi = g_mem2.base + g_mem2.size;
  std::lock_guard<std::mutex> lock(g_heap_mutex);
  for (Heap& h : g_heaps) h = Heap{};
  g_heap_count = 0;
  __OSCurrHeap = -1;
}

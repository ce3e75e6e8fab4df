// Memory banks, arenas and OS heaps.
//
// Both banks are reserved once per process at fixed addresses below 2 GB, so every engine address fits
// in a 32-bit word: MEM1 (default 24 MiB, at most 256) at 0x50000000 and MEM2 (default 64 MiB, at most
// 512) at 0x60000000; their sizes are the host settings TAVELIN_MEM1_MB and TAVELIN_MEM2_MB. The banks
// sit above the range where the kernel may start the program's own heap (up to 1 GB past the program). Each bank's arena starts as the whole
// bank; the program carves blocks from the arena ends and builds heaps over it.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Banks --------------------------------------------------------------------------------------

// Physical size of each bank in bytes.
uint32_t OSGetPhysicalMem1Size();
uint32_t OSGetPhysicalMem2Size();

// Host: the banks' address ranges [base, base + size). The console tells banks apart by address bits;
// here the engine asks these instead.
uintptr_t OSHostGetMEM1Base();
uintptr_t OSHostGetMEM2Base();
bool OSHostIsInMEM1(const void* p);
bool OSHostIsInMEM2(const void* p);

// ---- Arenas -------------------------------------------------------------------------------------

void* OSGetMEM1ArenaLo();
void* OSGetMEM1ArenaHi();
void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
void OSSetMEM1ArenaLo(void* addr);
void OSSetMEM1ArenaHi(void* addr);
void OSSetMEM2ArenaLo(void* addr);
void OSSetMEM2ArenaHi(void* addr);
// The default arena is the first bank's.
void* OSGetArenaLo();
void* OSGetArenaHi();
void OSSetArenaLo(void* addr);
void OSSetArenaHi(void* addr);

// Takes size bytes (rounded up to the alignment) from the arena's low end and moves the low end past
// them; null when the arena is too small. The alignment is a power of two.
void* OSAllocFromMEM1ArenaLo(uint32_t size, uint32_t align);
void* OSAllocFromMEM2ArenaLo(uint32_t size, uint32_t align);
// Takes size bytes from the arena's high end and moves the high end below them.
void* OSAllocFromMEM1ArenaHi(uint32_t size, uint32_t align);
void* OSAllocFromMEM2ArenaHi(uint32_t size, uint32_t align);
void* OSAllocFromArenaLo(uint32_t size, uint32_t align);
void* OSAllocFromArenaHi(uint32_t size, uint32_t align);

// ---- OS heaps -----------------------------------------------------------------------------------
// Blocks are 32-byte aligned. Each call locks the heaps (the console's took no lock), since host threads
// that are not console threads may reach them too.

typedef int32_t OSHeapHandle;

// The heap that OSCurrHeap names; -1 before OSSetCurrentHeap.
extern volatile OSHeapHandle __OSCurrHeap;
#define OSCurrHeap __OSCurrHeap

// Prepares the allocator for up to maxHeaps heaps in [arenaStart, arenaEnd); the heap table is taken
// from the start. Returns the new arena start (past the table).
void* OSInitAlloc(void* arenaStart, void* arenaEnd, int32_t maxHeaps);
// Creates a heap over [start, end) (rounded inwards to 32 bytes); -1 when no slot is free or the
// range is too small.
OSHeapHandle OSCreateHeap(void* start, void* end);
void OSDestroyHeap(OSHeapHandle heap);
// Makes heap the current heap and returns the previous one.
OSHeapHandle OSSetCurrentHeap(OSHeapHandle heap);
// A block of at least size bytes, or null when the heap has none.
void* OSAllocFromHeap(OSHeapHandle heap, uint32_t size);
// Returns a block to its heap; a pointer that is not a live block of that heap is refused with a report.
void OSFreeToHeap(OSHeapHandle heap, void* ptr);
// Total bytes of the heap's free blocks, -1 for a bad handle.
int32_t OSCheckHeap(OSHeapHandle heap);

// ---- Cache --------------------------------------------------------------------------------------
// The host has coherent memory: these do nothing.
void DCFlushRange(void* addr, uint32_t size);
void DCStoreRange(void* addr, uint32_t size);
void DCInvalidateRange(void* addr, uint32_t size);
void DCFlushRangeNoSync(void* addr, uint32_t size);
void DCStoreRangeNoSync(void* addr, uint32_t size);
void ICInvalidateRange(void* addr, uint32_t size);

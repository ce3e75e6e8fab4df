// The engine's allocation functions. Every engine block comes from the framework's memory hook chain:
// _MEM_p_Alloc and its family name the default allocator (first bank; the switcher hook falls back to
// the second bank when the first is full), the "2" forms name the second-bank allocator, and _MEM_Free
// finds the owner of any block in the page map. Global operator new and delete are these functions.
//
// Before the framework has started and after it has stopped, the functions serve blocks from the host
// C library (static initialisation, the runtime, the test runner); a block that no allocator of the
// page map owns and that lies outside both banks goes back to the host C library, and a block inside
// the banks that no allocator owns any more is left alone.
#pragma once

#include <cstdint>

namespace Quor {
class MemAllocDl283;
}

void* _MEM_p_Alloc(uint32_t size, const char* tag);
void* _MEM_p_AllocAlign(uint32_t size, uint16_t alignment, const char* tag);
void* _MEM_p_Realloc(void* pointer, uint32_t size);
void _MEM_Free(void* pointer);
void* _MEM_p_Alloc2(uint32_t size, const char* tag);
void* _MEM_p_AllocAlign2(uint32_t size, uint16_t alignment, const char* tag);
// How many requests both banks have refused so far (null results of the default allocator's functions
// and of global new while the framework runs; the "2" forms are left out, as their callers fall back to
// the default allocator). A loader compares it around a load to tell a load that ran out of memory.
uint32_t MEM_ul_RefusedAllocations();

// The engine's second-bank allocator: its object lies at the low end of the MEM2 arena, outside the
// framework's second-bank page reserve.
class MEM2_Allocator {
 public:
  static void* instanceBuffer;
  static Quor::MemAllocDl283* sm_pMEM2Instance;
};
extern void* g_pGlobalMem2Dlmalloc;

// Takes the storage of the second-bank allocator from the MEM2 arena; before the framework starts.
void AllocMEM2AllocatorInMEM2();
Quor::MemAllocDl283* GetMEM2Allocator();

// The sound engine's memory service and the framework copy's default allocator over it. Every block
// the command system takes (pools, rings, containers, schedulers, singletons) comes through here, so
// that the sound engine never depends on the global allocator of the rest of the engine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace RuloExt {
namespace Memory {

enum eMemoryType : int32_t { kMemoryTypeDefault = 0 };
enum eAllocatorType : int32_t { kAllocatorDefault = 0 };
enum eAllocationInfo : int32_t { kAllocationInfoNone = 0 };

// The allocator behind the service: (size, alignment) -> block or null, and its release. Alignment 0
// asks for the default alignment.
struct Hooks {
  void* (*alloc)(size_t size, uint32_t alignment);
  void (*free)(void* block, uint32_t alignment);
};

// Installs another allocator (null restores the default one); returns the previous hooks. Only while
// no block of the old allocator is still in use.
Hooks SetHooks(const Hooks* hooks);

// Allocates size bytes, not cleared; null when (type, allocator) names no allocator or it has no room.
void* Alloc(uint32_t size, uint32_t alignment, eMemoryType type = kMemoryTypeDefault,
            eAllocatorType allocator = kAllocatorDefault, eAllocationInfo info = kAllocationInfoNone,
            const char* name = nullptr, const void* pointer = nullptr, const char* file = nullptr,
            uint32_t line = 0);
// Gives a block back; null does nothing. The alignment is the one used at allocation.
void Free(void* block, uint32_t alignment, eMemoryType type = kMemoryTypeDefault,
          eAllocatorType allocator = kAllocatorDefault, const char* file = nullptr, uint32_t line = 0);

void MemCopy(void* destination, const void* source, uint32_t bytes);
void MemMove(void* destination, const void* source, uint32_t bytes);
void MemSet(void* destination, int value, uint32_t bytes);

}  // namespace Memory
}  // namespace RuloExt

namespace SndQuor {
// The framework copy's default allocation: memory type 0, allocator 0, no information.
void* RuloAllocAlign(uint32_t size, uint32_t alignment);
void RuloFree(void* block);
}  // namespace SndQuor

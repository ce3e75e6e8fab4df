// The sound engine's memory service and the framework copy's default allocator over it. Every block
// the sound engine takes (pools, rings, containers, schedulers, singletons, loaded sound data) comes
// through here, so that the sound engine never depends on the global allocator of the rest of the
// engine. Memory type 0 is the default heap; types 1 and 2 are the second memory bank, served by the
// allocator the host engine hands over (the default heap while it has handed none).
#pragma once

#include <cstddef>
#include <cstdint>

namespace RuloExt {
namespace Memory {

enum eMemoryType : int32_t { kMemoryTypeDefault = 0, kMemoryTypeMem2 = 1, kMemoryTypeMem2Other = 2 };
enum eAllocatorType : int32_t { kAllocatorDefault = 0 };
enum eAllocationInfo : int32_t { kAllocationInfoNone = 0 };

// An allocator behind the service: (size, alignment) -> block or null, its release, and a resize
// (null when the allocator cannot resize). Alignment 0 asks for the default alignment.
struct Hooks {
  void* (*alloc)(size_t size, uint32_t alignment);
  void (*free)(void* block, uint32_t alignment);
  void* (*realloc)(void* block, size_t size, uint32_t alignment) = nullptr;
};

// Installs another default allocator (null restores the host heap); returns the previous hooks. Only
// while no block of the old allocator is still in use.
Hooks SetHooks(const Hooks* hooks);

// The host engine's second-bank allocator, handed over before Init (null: none). The service only
// borrows it: the last Uninit forgets it and never destroys it.
void SetSecondaryAllocator(const Hooks* hooks);

// Counted start of the service; always true. The first call takes over the secondary allocator.
bool Init();
// Counted stop; the call that reaches 0 forgets the secondary allocator. Nothing at count 0.
void Uninit();
bool InitIfNotDone();
uint32_t GetInitCount();

// The allocator of (type, allocator type), or null with a reported message for an unsupported pair.
const Hooks* GetAllocator(eMemoryType type, eAllocatorType allocator);

// Allocates size bytes, not cleared; null when (type, allocator) names no allocator or it has no room.
void* Alloc(uint32_t size, uint32_t alignment, eMemoryType type = kMemoryTypeDefault,
            eAllocatorType allocator = kAllocatorDefault, eAllocationInfo info = kAllocationInfoNone,
            const char* name = nullptr, const void* pointer = nullptr, const char* file = nullptr,
            uint32_t line = 0);
// Resizes a block of the same type and allocator (null block: a new one); null when it cannot.
void* Realloc(void* block, uint32_t size, uint32_t alignment, eMemoryType type = kMemoryTypeDefault,
              eAllocatorType allocator = kAllocatorDefault, const char* file = nullptr, uint32_t line = 0);
// Gives a block back; null does nothing. Type and allocator are the ones used at allocation.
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

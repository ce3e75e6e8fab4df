// The sound memory service over the host heap, and the framework copy's default allocator.
#include "sound/engine/rulodefaultquorallocator.h"

#include <cstdlib>
#include <cstring>

namespace RuloExt {
namespace Memory {

namespace {
void* DefaultAlloc(size_t size, uint32_t alignment) {
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* block = nullptr;
  // posix_memalign wants a power of two that is a multiple of the pointer size.
  size_t align = sizeof(void*);
  while (align < alignment) align <<= 1;
  return posix_memalign(&block, align, size) == 0 ? block : nullptr;
}

void DefaultFree(void* block, uint32_t) { std::free(block); }

Hooks g_hooks = {DefaultAlloc, DefaultFree};
}  // namespace

Hooks SetHooks(const Hooks* hooks) {
  const Hooks previous = g_hooks;
  g_hooks = hooks != nullptr ? *hooks : Hooks{DefaultAlloc, DefaultFree};
  return previous;
}

void* Alloc(uint32_t size, uint32_t alignment, eMemoryType type, eAllocatorType allocator, eAllocationInfo,
            const char*, const void*, const char*, uint32_t) {
  if (type != kMemoryTypeDefault || allocator != kAllocatorDefault) return nullptr;
  return g_hooks.alloc(size, alignment);
}

void Free(void* block, uint32_t alignment, eMemoryType type, eAllocatorType allocator, const char*,
          uint32_t) {
  if (block == nullptr || type != kMemoryTypeDefault || allocator != kAllocatorDefault) return;
  g_hooks.free(block, alignment);
}

void MemCopy(void* destination, const void* source, uint32_t bytes) {
  if (bytes != 0) std::memcpy(destination, source, bytes);
}
void MemMove(void* destination, const void* source, uint32_t bytes) {
  if (bytes != 0) std::memmove(destination, source, bytes);
}
void MemSet(void* destination, int value, uint32_t bytes) {
  if (bytes != 0) std::memset(destination, value, bytes);
}

}  // namespace Memory
}  // namespace RuloExt

namespace SndQuor {
void* RuloAllocAlign(uint32_t size, uint32_t alignment) { return RuloExt::Memory::Alloc(size, alignment); }
void RuloFree(void* block) { RuloExt::Memory::Free(block, 0); }
}  // namespace SndQuor

// The sound memory service over the host heap and the borrowed second-bank allocator, and the
// framework copy's default allocator.
#include "sound/engine/rulodefaultquorallocator.h"

#include <cstdlib>
#include <cstring>

#include "sound/engine/data/RuloExtError.h"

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

void* DefaultRealloc(void* block, size_t size, uint32_t alignment) {
  if (alignment > alignof(std::max_align_t)) return nullptr;
  return std::realloc(block, size == 0 ? 1 : size);
}

const Hooks kHostHeap = {DefaultAlloc, DefaultFree, DefaultRealloc};
Hooks g_hooks = kHostHeap;
Hooks g_handedSecondary{};
bool g_hasHandedSecondary = false;
// The secondary allocator in use between the first Init and the last Uninit.
const Hooks* g_pSecondary = nullptr;
uint32_t g_ulSndMemNbInitCalled = 0;
}  // namespace

Hooks SetHooks(const Hooks* hooks) {
  const Hooks previous = g_hooks;
  g_hooks = hooks != nullptr ? *hooks : kHostHeap;
  return previous;
}

void SetSecondaryAllocator(const Hooks* hooks) {
  g_hasHandedSecondary = hooks != nullptr;
  if (hooks != nullptr) g_handedSecondary = *hooks;
}

bool Init() {
  if (g_ulSndMemNbInitCalled == 0) g_pSecondary = g_hasHandedSecondary ? &g_handedSecondary : nullptr;
  ++g_ulSndMemNbInitCalled;
  return true;
}

// The console destroyed the engine's second-bank allocator here although it never created it; the
// host engine keeps using it after the sound engine stops, so it is only forgotten.
void Uninit() {
  if (g_ulSndMemNbInitCalled == 0) return;
  if (--g_ulSndMemNbInitCalled == 0) g_pSecondary = nullptr;
}

bool InitIfNotDone() {
  if (g_ulSndMemNbInitCalled == 0 && !Init()) {
    Error::SND_fn_vDisplayError("Malloc module has not been initialized", nullptr);
    return false;
  }
  return true;
}

uint32_t GetInitCount() { return g_ulSndMemNbInitCalled; }

const Hooks* GetAllocator(eMemoryType type, eAllocatorType allocator) {
  if (type == kMemoryTypeMem2 || type == kMemoryTypeMem2Other) {
    // Without a second bank the host serves these types from the default heap.
    return g_pSecondary != nullptr ? g_pSecondary : &g_hooks;
  }
  if (type == kMemoryTypeDefault) {
    if (allocator == kAllocatorDefault) return &g_hooks;
    Error::SND_fn_vDisplayError("Unsupported memory type or allocator for the current platform!", nullptr);
    return nullptr;
  }
  Error::SND_fn_vDisplayError("Unsupported memory type for the current platform!", nullptr);
  return nullptr;
}

// A block asked for before anyone started the service starts it. Freeing needs no start here: the
// console refused a free before Init, which on the host would leak every block of the command system.
void* Alloc(uint32_t size, uint32_t alignment, eMemoryType type, eAllocatorType allocator, eAllocationInfo,
            const char*, const void*, const char*, uint32_t) {
  if (!InitIfNotDone()) return nullptr;
  const Hooks* hooks = GetAllocator(type, allocator);
  if (hooks == nullptr) return nullptr;
  return hooks->alloc(size, alignment);
}

void* Realloc(void* block, uint32_t size, uint32_t alignment, eMemoryType type, eAllocatorType allocator,
              const char*, uint32_t) {
  if (!InitIfNotDone()) return nullptr;
  const Hooks* hooks = GetAllocator(type, allocator);
  if (hooks == nullptr) return nullptr;
  if (block == nullptr) return hooks->alloc(size, alignment);
  return hooks->realloc != nullptr ? hooks->realloc(block, size, alignment) : nullptr;
}

void Free(void* block, uint32_t alignment, eMemoryType type, eAllocatorType allocator, const char*,
          uint32_t) {
  if (block == nullptr) return;
  const Hooks* hooks = GetAllocator(type, allocator);
  if (hooks != nullptr) hooks->free(block, alignment);
}

void MemCopy(void* destination, const void* source, uint32_t bytes) {
  if (bytes != 0) std::memcpy(destination, source, bytes);
}
void MemMove(void* destination, const void* source, uint32_t bytes) {
  if (bytes != 0) std::memmove(destination, source, bytes);
}
void MemSet(void* destination, int value, uint32_t bytes) {
  if (bytes != 0) std::memset(destination, value & 0xFF, bytes);
}

}  // namespace Memory
}  // namespace RuloExt

namespace SndQuor {
void* RuloAllocAlign(uint32_t size, uint32_t alignment) { return RuloExt::Memory::Alloc(size, alignment); }
void RuloFree(void* block) { RuloExt::Memory::Free(block, 0); }
}  // namespace SndQuor

// The engine's allocation functions and the global operators new and delete.
#include "framework/MEMdyn.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "framework/MEMdyn_testing.h"
#include "framework/memallocdl283.h"
#include "framework/memhook.h"
#include "framework/mempagemarker.h"
#include "platform/os/os_memory.h"
#include "platform/os/os_report.h"

void* MEM2_Allocator::instanceBuffer = nullptr;
Quor::MemAllocDl283* MEM2_Allocator::sm_pMEM2Instance = nullptr;
void* g_pGlobalMem2Dlmalloc = nullptr;

namespace {

bool InBanks(const void* p) { return Quor::MemIsInBanks(p); }

void* HostAlloc(size_t size, size_t alignment) {
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size != 0 ? size : 1);
  void* p = nullptr;
  if (posix_memalign(&p, alignment, size != 0 ? size : 1) != 0) return nullptr;
  return p;
}

// Under the memory lock. Null with *down set when the framework has stopped.
__attribute__((noinline)) void* HookAllocLocked(uint32_t size, uint32_t alignment,
                                                Quor::MemInterface* allocator, bool* down) {
  if (!Quor::MemSystemIsUpLocked()) {
    *down = true;
    return nullptr;
  }
  if (allocator == nullptr) allocator = Quor::MemDefaultAllocator::pRef;
  Quor::MemHook* root = Quor::MemHook::pRef;
  if (root->OnlyDefault() && allocator == Quor::MemDefaultAllocator::pRef) {
    // The default hook alone would call the default allocator: done here without the two calls.
    Quor::MemAllocDl283* a = Quor::MemDefaultAllocator::pRef;
    return alignment > Quor::MemAllocDl283::kAlignment ? a->MemAllocDl283::AllocAligned(size, alignment)
                                                       : a->MemAllocDl283::Alloc(size);
  }
  Quor::MemoryHook* top = root->GetTopHook();
  if (alignment > Quor::MemAllocDl283::kAlignment) {
    return top->AllocAligned(Quor::kMemAllocPlain, size, alignment, allocator, nullptr, nullptr, nullptr, 0,
                             nullptr);
  }
  return top->Alloc(Quor::kMemAllocPlain, size, allocator, nullptr, nullptr, nullptr, 0, nullptr);
}

std::atomic<uint32_t> s_Refused{0};

// Counts a request the banks refused; the result passes through.
inline void* Counted(void* p) {
  if (p == nullptr) [[unlikely]]
    s_Refused.fetch_add(1, std::memory_order_relaxed);
  return p;
}

// The default allocator's requests, under one lock. While no hook stands above the default one, the
// default allocator is called here and its quick path runs inline.
inline __attribute__((always_inline)) void* AllocDefault(size_t size, size_t alignment) {
  if (Quor::MemSystemIsUp()) {
    if (size > 0xFFFFFFFFu) return Counted(nullptr);
    const uint32_t n = static_cast<uint32_t>(size);
    bool down = false;
    {
      Quor::MemAutoLock lock;
      // The allocator is named under the lock: the reference outside it may be to one being destroyed.
      if (Quor::MemAllocDl283* a = Quor::Private::g_pDirectDefault) {
        return Counted(alignment > Quor::MemAllocDl283::kAlignment
                           ? a->MemAllocDl283::AllocAligned(n, static_cast<uint32_t>(alignment))
                           : a->MemAllocDl283::Alloc(n));
      }
      void* p = HookAllocLocked(n, static_cast<uint32_t>(alignment), nullptr, &down);
      if (!down) return Counted(p);
    }
  }
  return HostAlloc(size, alignment);
}

// _MEM_Free under the lock, through the chain or for a block the default allocator does not own.
// False when the framework has stopped or no allocator owns the block.
__attribute__((noinline)) bool FreeLocked(void* pointer) {
  if (!Quor::MemSystemIsUpLocked()) return false;
  // Looked up under the lock: a host thread that found the owner before a framework stop and freed
  // after the restart would hand a block of the old heap to the new allocator at the same address.
  Quor::MemInterface* allocator = Quor::MemPageMarker::pRef->GetAllocatorFromData(pointer);
  if (allocator == nullptr) return false;
  Quor::MemHook* root = Quor::MemHook::pRef;
  if (root->OnlyDefault() && allocator == Quor::MemDefaultAllocator::pRef) {
    Quor::MemDefaultAllocator::pRef->MemAllocDl283::Free(pointer);
  } else {
    root->GetTopHook()->Free(Quor::kMemFreePlain, pointer, allocator, 0, nullptr);
  }
  return true;
}

}  // namespace

void* _MEM_p_Alloc(uint32_t size, const char*) { return AllocDefault(size, 0); }

void* _MEM_p_AllocAlign(uint32_t size, uint16_t alignment, const char*) {
  return AllocDefault(size, alignment);
}

void* _MEM_p_Realloc(void* pointer, uint32_t size) {
  if (Quor::MemSystemIsUp()) {
    Quor::MemAutoLock lock;
    if (Quor::MemSystemIsUpLocked()) {
      Quor::MemInterface* allocator = Quor::MemDefaultAllocator::pRef;
      if (pointer != nullptr) {
        // The owner is looked up under the lock, so that it cannot be destroyed (and built again at the
        // same address by a restart) between the lookup and its use.
        Quor::MemInterface* owner = Quor::MemPageMarker::pRef->GetAllocatorFromData(pointer);
        if (owner == nullptr) {
          // A block from before the framework started stays with the host C library.
          if (InBanks(pointer)) return nullptr;
          return std::realloc(pointer, size);
        }
        // The console named the default allocator even for a block of another one, which that
        // allocator then took for its own; the block's owner serves it instead (the switcher hook still
        // sees the default allocator named for the blocks that are the default allocator's).
        if (owner != Quor::MemDefaultAllocator::pRef && owner != GetMEM2Allocator()) allocator = owner;
      }
      void* p = Quor::MemHook::pRef->GetTopHook()->Realloc(pointer, size, allocator, 0, nullptr);
      return size != 0 ? Counted(p) : p;
    }
  }
  if (pointer != nullptr && InBanks(pointer)) return nullptr;  // its allocator is gone
  return std::realloc(pointer, size);
}

void _MEM_Free(void* pointer) {
  if (pointer == nullptr) return;
  if (Quor::MemSystemIsUp()) {
    // The block's header is fetched while the lock and the owner lookup run (a prefetch cannot fault).
    __builtin_prefetch(static_cast<const char*>(pointer) - 8, 1);
    {
      Quor::MemAutoLock lock;
      Quor::MemAllocDl283* a = Quor::Private::g_pDirectDefault;
      if (a != nullptr && Quor::MemPageMarker::pRef->GetAllocatorFromData(pointer) == a) {
        a->MemAllocDl283::Free(pointer);
        return;
      }
      if (FreeLocked(pointer)) return;
    }
  }
  if (InBanks(pointer)) return;  // no owner: its allocator has been destroyed, or it is not a heap block
  std::free(pointer);
}

Quor::MemAllocDl283* GetMEM2Allocator() { return MEM2_Allocator::sm_pMEM2Instance; }

uint32_t MEM_ul_RefusedAllocations() { return s_Refused.load(std::memory_order_relaxed); }

static void* Alloc2(uint32_t size, uint32_t alignment, const char* tag) {
  void* p = nullptr;
  bool down = !Quor::MemSystemIsUp();
  if (!down && GetMEM2Allocator() != nullptr) {
    Quor::MemAutoLock lock;
    p = HookAllocLocked(size, alignment, GetMEM2Allocator(), &down);
  }
  if (down) p = HostAlloc(size, alignment);
  if (p == nullptr) {
    OSReport("_MEM_p_Alloc2(%d, %s) failed, QUOR_ALLOC returned NULL\n", static_cast<int>(size),
             tag != nullptr ? tag : "");
  }
  return p;
}

void* _MEM_p_Alloc2(uint32_t size, const char* tag) { return Alloc2(size, 0, tag); }

void* _MEM_p_AllocAlign2(uint32_t size, uint16_t alignment, const char* tag) {
  return Alloc2(size, alignment, tag);
}

void AllocMEM2AllocatorInMEM2() {
  if (MEM2_Allocator::instanceBuffer != nullptr) return;
  void* buffer = OSAllocFromMEM2ArenaLo(sizeof(Quor::MemAllocDl283), 32);
  if (buffer == nullptr) return;
  OSSetMEM2ArenaLo(static_cast<char*>(buffer) + ((sizeof(Quor::MemAllocDl283) + 31) & ~size_t{31}));
  MEM2_Allocator::instanceBuffer = buffer;
  g_pGlobalMem2Dlmalloc = buffer;
}

// ---- Global operators: a failed new returns null, nothing is thrown ----------------------------------

namespace {
std::atomic<bool> s_HostGlobalNew{false};

inline __attribute__((always_inline)) void* GlobalNew(size_t size, size_t alignment) {
  if (s_HostGlobalNew.load(std::memory_order_relaxed)) [[unlikely]]
    return HostAlloc(size, alignment);
  return AllocDefault(size, alignment);
}

// The throwing forms, which the standard library's containers call: they never give null. The console
// returned null here too, and its containers wrote through it; the host stops as a fatal error does. A
// request that may fail is made with the nothrow forms, which still return null.
inline __attribute__((always_inline)) void* GlobalNewOrStop(size_t size, size_t alignment) {
  void* p = GlobalNew(size, alignment);
  if (p == nullptr) [[unlikely]]
    Quor::MemOutOfMemoryStop(size, "an object or a container of the standard library");
  return p;
}
}  // namespace

void MEM_HostServesGlobalNewForTesting(bool host) { s_HostGlobalNew.store(host, std::memory_order_relaxed); }
bool MEM_b_HostServesGlobalNewForTesting() { return s_HostGlobalNew.load(std::memory_order_relaxed); }

void* operator new(size_t size) { return GlobalNewOrStop(size, 0); }
void* operator new[](size_t size) { return GlobalNewOrStop(size, 0); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return GlobalNew(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return GlobalNew(size, 0); }
void* operator new(size_t size, std::align_val_t a) { return GlobalNewOrStop(size, static_cast<size_t>(a)); }
void* operator new[](size_t size, std::align_val_t a) {
  return GlobalNewOrStop(size, static_cast<size_t>(a));
}
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return GlobalNew(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return GlobalNew(size, static_cast<size_t>(a));
}

void operator delete(void* p) noexcept { _MEM_Free(p); }
void operator delete[](void* p) noexcept { _MEM_Free(p); }
void operator delete(void* p, size_t) noexcept { _MEM_Free(p); }
void operator delete[](void* p, size_t) noexcept { _MEM_Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { _MEM_Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { _MEM_Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { _MEM_Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { _MEM_Free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { _MEM_Free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { _MEM_Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { _MEM_Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { _MEM_Free(p); }

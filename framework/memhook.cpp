// The memory hook chain, its default hook, the memory lock and the user hook manager.
#include "framework/memhook.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "framework/runtimeconfig.h"
#include "framework/memallocdl283.h"
#include "framework/membankcheck.h"
#include "framework/mempagemarker.h"
#include "platform/os/os_memory.h"
#include "platform/os/os_reset.h"

namespace Quor {

namespace Private {
// Passes allocations and frees through a chain of hooks under one lock, down to a default hook
// that calls the allocator itself. The base hook forwards to its older neighbour, so a derived
// hook overrides only what it wants to act on. Changes to the chain or to the system's state also
// recompute a direct pointer to the default allocator. The lock favours the first thread that
// takes it, and other threads bear the cost of a process-wide barrier to shut that thread out.
std::atomic<bool> g_MemSystemUp{false};
uintptr_t g_BankRange[4] = {0, 0, 0, 0};
MemAllocDl283* g_pDirectDefault = nullptr;
}  // namespace Private

namespace {
// Under the memory lock, whenever the system's state or the chain changes.
void RefreshDirectDefault() {
  // A relaxed load is enough, since the flag is stored under the same lock that is held here.
  const bool direct = Private::g_MemSystemUp.load(std::memory_order_relaxed) && MemHook::pRef != nullptr &&
                      MemHook::pRef->OnlyDefault();
  // Cleared in all other cases, so that a pointer from an earlier state cannot outlive a newly
  // pushed hook or a stop.
  Private::g_pDirectDefault = direct ? MemDefaultAllocator::pRef : nullptr;
}
}  // namespace

void MemSetSystemUp(bool up) {
  // One hold covers both the flag and the pointer, so another holder of the lock never sees them
  // disagree.
  MemAutoLock lock;
  Private::g_MemSystemUp.store(up, std::memory_order_relaxed);
  RefreshDirectDefault();
}

void MemRecordBanks() {
  // The end of the first bank doubles as the mark that the ranges are recorded. The array holds
  // two start and end pairs, each end lying just past its bank.
  if (Private::g_BankRange[1] != 0) return;
  Private::g_BankRange[0] = OSHostGetMEM1Base();
  Private::g_BankRange[1] = OSHostGetMEM1Base() + OSGetPhysicalMem1Size();
  Private::g_BankRange[2] = OSHostGetMEM2Base();
  Private::g_BankRange[3] = OSHostGetMEM2Base() + OSGetPhysicalMem2Size();
#if defined(__SANITIZE_ADDRESS__)
  // Host objects in the banks may hold the only pointer to a block of the host C library: the leak
  // checker must look there too.
  __lsan_register_root_region(reinterpret_cast<void*>(Private::g_BankRange[0]), OSGetPhysicalMem1Size());
  __lsan_register_root_region(reinterpret_cast<void*>(Private::g_BankRange[2]), OSGetPhysicalMem2Size());
#endif
  BankCheck::InstallReportDescription();
}

MemHook* MemHook::pRef = nullptr;
SingleAccessMemoryLocker* SingleAccessMemoryLocker::pRef = nullptr;
UserMemoryHookManager* UserMemoryHookManager::pRef = nullptr;

// ---- MemoryHook: forwards to the older hook --------------------------------------------------

void* MemoryHook::Alloc(int32_t kind, uint32_t size, MemInterface* allocator, const void* owner,
                        const char* text1, const char* text2, int32_t line, const char* text3) {
  // The forwarding methods need an older hook beneath them and do not test for one, so the chain
  // must end in a hook that overrides them.
  return m_pOlder->Alloc(kind, size, allocator, owner, text1, text2, line, text3);
}
void* MemoryHook::AllocAligned(int32_t kind, uint32_t size, uint32_t alignment, MemInterface* allocator,
                               const void* owner, const char* text1, const char* text2, int32_t line,
                               const char* text3) {
  return m_pOlder->AllocAligned(kind, size, alignment, allocator, owner, text1, text2, line, text3);
}
void* MemoryHook::Realloc(void* pointer, uint32_t size, MemInterface* allocator, int32_t line,
                          const char* text) {
  return m_pOlder->Realloc(pointer, size, allocator, line, text);
}
void* MemoryHook::ReallocAligned(void* pointer, uint32_t size, uint32_t alignment, MemInterface* allocator,
                                 int32_t line, const char* text) {
  return m_pOlder->ReallocAligned(pointer, size, alignment, allocator, line, text);
}
void MemoryHook::Free(int32_t kind, void* pointer, MemInterface* allocator, int32_t line, const char* text) {
  m_pOlder->Free(kind, pointer, allocator, line, text);
}
uintptr_t MemoryHook::GetMarker(MemStackInterface* stack, int32_t line, const char* text) {
  return m_pOlder->GetMarker(stack, line, text);
}
void MemoryHook::FreeMarker(uintptr_t marker, MemStackInterface* stack, int32_t line, const char* text) {
  m_pOlder->FreeMarker(marker, stack, line, text);
}
uint32_t MemoryHook::GetAllocatedSize(const void* pointer, MemInterface* allocator, uint32_t* overhead) {
  return m_pOlder->GetAllocatedSize(pointer, allocator, overhead);
}
uint32_t MemoryHook::GetDebugOverHead(uint32_t size) { return m_pOlder->GetDebugOverHead(size); }
void MemoryHook::PushTagContext(const char* text) { m_pOlder->PushTagContext(text); }
void MemoryHook::PopTagContext() { m_pOlder->PopTagContext(); }
void MemoryHook::LogSnapshot(const char* text) { m_pOlder->LogSnapshot(text); }
void MemoryHook::AllocatorDestruction(MemInterface* allocator) { m_pOlder->AllocatorDestruction(allocator); }
uint32_t MemoryHook::GetWastedMemory(const void* pointer) { return m_pOlder->GetWastedMemory(pointer); }
uint32_t MemoryHook::GetAllocationNumber(const void* pointer) {
  return m_pOlder->GetAllocationNumber(pointer);
}

void MemoryHook::Push(MemoryHook** root) {
  MemAutoLock lock;
  // Remembered so that Remove can update the same root without being given it.
  m_ppRoot = root;
  MemoryHook* top = *root;
  if (top == nullptr) {
    m_pOlder = nullptr;
    m_pNewer = nullptr;
  } else {
    // Pushing A on a root that holds D makes D the older neighbour of A and A the newer neighbour
    // of D, and then the root points to A.
    m_pNewer = top->m_pNewer;
    top->m_pNewer = this;
    m_pOlder = top;
  }
  *root = this;
  RefreshDirectDefault();
}

void MemoryHook::Remove() {
  MemAutoLock lock;
  // The root moves only when the newest hook leaves; removing one from the middle leaves it as it
  // is.
  if (m_ppRoot != nullptr && *m_ppRoot == this) *m_ppRoot = m_pOlder;
  // The neighbours are joined to each other: with D, A and B from oldest to newest, removing A
  // makes B forward to D.
  if (m_pOlder != nullptr) m_pOlder->m_pNewer = m_pNewer;
  if (m_pNewer != nullptr) m_pNewer->m_pOlder = m_pOlder;
  m_pNewer = nullptr;
  m_pOlder = nullptr;
  // With all three links cleared, a second Remove finds nothing to unlink.
  m_ppRoot = nullptr;
  RefreshDirectDefault();
}

// ---- MemoryHookDefault: ends the chain ------------------------------------------------------------

void* MemoryHookDefault::Alloc(int32_t, uint32_t size, MemInterface* allocator, const void*, const char*,
                               const char*, int32_t, const char*) {
  return allocator->InternalAlloc(size);
}
void* MemoryHookDefault::AllocAligned(int32_t, uint32_t size, uint32_t alignment, MemInterface* allocator,
                                      const void*, const char*, const char*, int32_t, const char*) {
  return allocator->InternalAllocAligned(size, alignment);
}
void* MemoryHookDefault::Realloc(void* pointer, uint32_t size, MemInterface* allocator, int32_t,
                                 const char*) {
  return allocator->InternalRealloc(pointer, size);
}
void* MemoryHookDefault::ReallocAligned(void* pointer, uint32_t size, uint32_t alignment,
                                        MemInterface* allocator, int32_t, const char*) {
  return allocator->InternalReallocAligned(pointer, size, alignment);
}
void MemoryHookDefault::Free(int32_t, void* pointer, MemInterface* allocator, int32_t, const char*) {
  allocator->InternalFree(pointer);
}
uintptr_t MemoryHookDefault::GetMarker(MemStackInterface* stack, int32_t, const char*) {
  return stack->GetMarker();
}
void MemoryHookDefault::FreeMarker(uintptr_t marker, MemStackInterface* stack, int32_t, const char*) {
  stack->FreeMarker(marker);
}
uint32_t MemoryHookDefault::GetAllocatedSize(const void* pointer, MemInterface* allocator,
                                             uint32_t* overhead) {
  return allocator->GetAllocatedSize(pointer, overhead);
}
uint32_t MemoryHookDefault::GetDebugOverHead(uint32_t) { return 0; }
void MemoryHookDefault::PushTagContext(const char*) {}
void MemoryHookDefault::PopTagContext() {}
void MemoryHookDefault::LogSnapshot(const char*) {}
// Only marks the allocator; its memory is released by its own destructor.
void MemoryHookDefault::AllocatorDestruction(MemInterface* allocator) { allocator->m_Destroyed = 1; }
uint32_t MemoryHookDefault::GetWastedMemory(const void*) { return 0; }
uint32_t MemoryHookDefault::GetAllocationNumber(const void*) { return 0; }

// ---- Chain root -------------------------------------------------------------------------------------

void MemHook::Constructor() { m_Default.Push(&m_pTop); }
// Other hooks must be removed first, since one still above the default would be left with a null
// older hook to forward to.
void MemHook::Destructor() { m_Default.Remove(); }

// ---- Memory lock ------------------------------------------------------------------------------------

namespace {

void Pause(uint32_t* spins) {
  // The first 63 calls on a counter spin briefly, and from the 64th on the thread gives up its
  // time slice. The counter belongs to the caller, so a second wait in the same call continues
  // from where the first stopped.
  if (++*spins < 64) {
    __builtin_ia32_pause();
  } else {
    std::this_thread::yield();
  }
}

// Makes every running thread of the process pass a full memory barrier.
bool ProcessBarrier() { return syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0; }

}  // namespace

// The biased thread's way in when another thread has claimed the lock. It announces itself in
// m_BiasHeld and then looks at m_Claim again, since a claim may arrive between the two steps.
void MemLock::LockBiasedSlow() {
  // Another thread claimed the lock: wait until it has left, then enter as usual.
  m_Waiters.fetch_add(1, std::memory_order_acq_rel);
  uint32_t spins = 0;
  for (;;) {
    while (m_Claim.load(std::memory_order_acquire) != 0) Pause(&spins);
    m_BiasHeld.store(1, std::memory_order_relaxed);
    // Only the compiler is held to the order here. The processor's ordering comes from the barrier
    // that the claiming thread forces on the whole process, which spares this side a costly fence.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (m_Claim.load(std::memory_order_acquire) == 0) break;
    // The announcement is withdrawn before waiting again; otherwise the claimant would wait for
    // m_BiasHeld to fall while this thread waits for the claim to end.
    m_BiasHeld.store(0, std::memory_order_release);
  }
  m_Waiters.fetch_sub(1, std::memory_order_acq_rel);
}

// The way in for threads other than the biased one, and for the first lock of all. Winning m_Owner
// settles the contest among these threads, so only one at a time goes on to shut out the biased
// thread.
bool MemLock::LockOther(uintptr_t me) {
  // A stale value does no harm: a thread sees its own stores, so it cannot miss that it is the
  // owner.
  uintptr_t owner = m_Owner.load(std::memory_order_relaxed);
  if (owner == me) {
    // A nested lock only counts up, from 1 to 2 for example, and skips the claim that the outer
    // one already made.
    ++m_Depth;
    return false;
  }
  uintptr_t bias = m_Bias.load(std::memory_order_acquire);
  if (bias == 0) {
    // The first thread to lock becomes the biased one, when the process barrier is there to serve it.
    const uintptr_t want =
        syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0 ? me : kNoBias;
    // When another thread decides first, the failed exchange loads its choice into bias. Both
    // outcomes therefore leave the settled value there for the tests below.
    if (m_Bias.compare_exchange_strong(bias, want, std::memory_order_acq_rel)) bias = want;
    if (bias == me) return Enter() == 0;
  }
  bool waited = false;
  uint32_t spins = 0;
  for (;;) {
    // Reset in each round, because a failed exchange overwrites it with the current owner.
    uintptr_t expected = 0;
    if (m_Owner.compare_exchange_weak(expected, me, std::memory_order_acquire, std::memory_order_relaxed))
      break;
    // Counted once however many rounds follow; the flag also covers the second wait below and
    // tells whether to count down at the end.
    if (!waited) m_Waiters.fetch_add(1, std::memory_order_acq_rel);
    waited = true;
    Pause(&spins);
  }
  m_Depth = 1;
  // Without a biased thread, owning m_Owner is enough and the barrier can be skipped.
  if (bias != kNoBias) {
    // The claim must be stored before the barrier and m_BiasHeld read after it. Then either the
    // biased thread sees the claim and backs off, or this thread sees m_BiasHeld at 1 and waits.
    // In another order both could read zero and enter together.
    m_Claim.store(1, std::memory_order_relaxed);
    if (!ProcessBarrier()) {
      // Cannot happen once registered; a full fence here still orders this side.
      std::atomic_thread_fence(std::memory_order_seq_cst);
    }
    // The acquire load makes what the biased thread wrote before a release of m_BiasHeld visible
    // here.
    while (m_BiasHeld.load(std::memory_order_acquire) != 0) {
      if (!waited) m_Waiters.fetch_add(1, std::memory_order_acq_rel);
      waited = true;
      Pause(&spins);
    }
  }
  if (waited) m_Waiters.fetch_sub(1, std::memory_order_acq_rel);
  return false;
}

// ---- User hook manager ------------------------------------------------------------------------------

void UserMemoryHookManager::Constructor() {
  // Kept in a member so that the destructor calls the same function even if the configuration has
  // changed since.
  m_Hooker = RunTimeConfig::g_CurrentConfig.m_MemoryHooker;
  if (m_Hooker != nullptr) m_Hooker(true);
}

void UserMemoryHookManager::Destructor() {
  if (m_Hooker != nullptr) m_Hooker(false);
}

// ---- Requests that must not fail -------------------------------------------------------------------

void MemOutOfMemoryStop(size_t bytes, const char* what) {
  // Written without the report channel, which allocates.
  char line[256];
  // A long description is cut to fit the buffer, terminator included.
  std::snprintf(
      line, sizeof line,
      "Out of memory: %s asked for %zu bytes and the memory banks cannot give them; the game cannot go "
      "on\n",
      what, bytes);
  std::fputs(line, stdout);
  std::fputs(line, stderr);
  // Needed because _Exit does not promise to flush the streams. It also skips exit handlers and
  // static destructors, which might ask for memory again.
  std::fflush(nullptr);
  std::_Exit(kOSExitPanic);
}

// ---- Helpers ----------------------------------------------------------------------------------------

namespace Private {
void* MemHelperAlloc(int32_t kind, uint32_t size, uint32_t alignment, MemInterface* allocator,
                     const void* owner, const char* text1, const char* text2, int32_t line,
                     const char* text3) {
  // Held from reading the top hook until the call returns, so the chain cannot change in between.
  MemAutoLock lock;
  MemoryHook* top = MemHook::pRef->GetTopHook();
  // Alignments up to 8 are dropped and left to the allocator's plain path; 16, for example, is
  // passed on.
  if (alignment > 8)
    return top->AllocAligned(kind, size, alignment, allocator, owner, text1, text2, line, text3);
  return top->Alloc(kind, size, allocator, owner, text1, text2, line, text3);
}
}  // namespace Private

// The caller names the owner, which saves the page-map lookup. Neither the pointer nor the
// system's state is tested here, so the hook chain must exist.
void MemHelperFastFree(int32_t kind, void* pointer, MemInterface* allocator, int32_t line, const char* text) {
  MemAutoLock lock;
  MemHook::pRef->GetTopHook()->Free(kind, pointer, allocator, line, text);
}

void MemHelperFree(int32_t kind, void* pointer, int32_t line, const char* text) {
  // Null is ignored without taking the lock, as with the C library's free.
  if (pointer == nullptr) return;
  MemAutoLock lock;
  // The owner is looked up under the lock: a lookup made before it could name an allocator that a
  // framework stop destroyed (and a restart built again at the same address) in the meantime.
  if (!MemSystemIsUpLocked()) return;
  MemInterface* allocator = MemPageMarker::pRef->GetAllocatorFromData(pointer);
  if (allocator == nullptr) return;  // no owner: not ours to free
  MemHook::pRef->GetTopHook()->Free(kind, pointer, allocator, line, text);
}

}  // namespace Quor

// Fixed-size allocator.
#include "framework/memallocfixed.h"

#include "framework/memhook.h"
#include "framework/mempagemarker.h"

namespace Quor {

// Hands out elements of one size, cut from runs of pages that are taken through the page map and
// recorded there under this pool. Refill takes a run, returns its first element and leaves the
// rest in m_RunCurrent and m_RunLeft for later requests. In poisoning builds PoisonedAlloc and
// PoisonedFree wrap the raw calls, and a freed element can wait in a quarantine before it is
// reused. The destructor gives all the runs back together. The alignment must be a power of two,
// because sizes and addresses are rounded with masks.
MemAllocFixed::MemAllocFixed(uint32_t elementSize, uint32_t alignment, MemPageInterface* provider)
    : m_pProvider(provider), m_Alignment(alignment == 0 ? 1 : alignment) {
  // Host: an element holds the free-list link, so it is at least a pointer wide.
  if (elementSize < sizeof(void*)) elementSize = sizeof(void*);
  // A 24-byte element at alignment 16 becomes 32, so each element in a run starts aligned once the
  // first one does.
  m_ElementSize = (elementSize + m_Alignment - 1) & ~(m_Alignment - 1);
  const uint32_t page = provider != nullptr ? provider->GetPageSize() : 4096;
  // With 4096-byte pages, a 32-byte element gets 8 pages, and a 10000-byte one gets (2 * 8 + 8) =
  // 24 pages, room for nine.
  m_RefillSize = m_ElementSize > page ? (m_ElementSize / page * 8 + 8) * page : 8 * page;
  if (MemPageMarker::Live() != nullptr) MemPageMarker::Live()->RegisterAllocator(this);
  BankCheck::Quarantine::Reset(this);
}

MemAllocFixed::~MemAllocFixed() {
  m_RunCurrent = 0;
  m_RunLeft = 0;
  m_pFreeList = nullptr;
  if (MemHook::pRef != nullptr && MemHook::pRef->GetTopHook() != nullptr) {
    MemHook::pRef->GetTopHook()->AllocatorDestruction(this);
  }
  BankCheck::Quarantine::Reset(this);
  if (MemPageMarker::Live() != nullptr) {
    // The pages go back as they came: the page reserve keeps its records in them.
    if (BankCheck::kEnabled) {
      // This walk needs the map's record of the runs, so it comes before FreeAllPages.
      MemPageMarker::Live()->ForEachRun(this, [](uintptr_t start, uint32_t size) {
        BankCheck::Unpoison(reinterpret_cast<void*>(start), size);
      });
    }
    MemPageMarker::Live()->FreeAllPages(this, m_pProvider);
    MemPageMarker::Live()->UnregisterAllocator(this);
  }
}

void* MemAllocFixed::Refill() {
  MemPageMarker* map = MemPageMarker::Live();
  if (map == nullptr) return nullptr;
  void* run = map->Alloc(nullptr, m_RefillSize, kPageCommit | kPageFromTop, this, m_pProvider);
  if (run == nullptr) {
    m_RefillSize = m_pProvider->GetPageSize();
    if (m_RefillSize < m_ElementSize) return nullptr;
    run = map->Alloc(nullptr, m_RefillSize, kPageCommit | kPageFromTop, this, m_pProvider);
    if (run == nullptr) return nullptr;
  }
#if QUOR_BANK_POISONING
  if (Marked()) BankCheck::Poison(run, m_RefillSize);
#endif
  const uintptr_t start = (reinterpret_cast<uintptr_t>(run) + m_Alignment - 1) & ~uintptr_t{m_Alignment - 1};
  m_RunCurrent = start + m_ElementSize;
  // The returned element is already deducted: an aligned run of 32768 bytes with 32-byte elements
  // leaves 32736.
  m_RunLeft = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(run) + m_RefillSize - start) - m_ElementSize;
  return reinterpret_cast<void*>(start);
}

#if QUOR_BANK_POISONING
namespace {
// What a quarantine of a pool holds at most.
constexpr uint32_t kQuarantineCount = 64;
// Above 1024 bytes an element meets this limit before the count: sixteen of 4096 bytes fill it.
constexpr size_t kQuarantineBytes = 0x10000;
}  // namespace

void* MemAllocFixed::PoisonedAlloc() {
  if (!Marked()) return RawAlloc();
  // Elements waiting in the quarantine serve before the pool takes more pages.
  if (m_pFreeList == nullptr && m_RunLeft < m_ElementSize) {
    if (BankCheck::Quarantine* q = BankCheck::Quarantine::Of(this)) {
      while (void* e = q->Pop()) RawFree(e);
    }
  }
  void* e = RawAlloc();
  // Refill poisons a whole run and PoisonedFree a whole element, so the mark is lifted here for
  // this element alone.
  if (e != nullptr) BankCheck::Unpoison(e, m_ElementSize);
  return e;
}

void MemAllocFixed::PoisonedFree(void* element) {
  if (element == nullptr) return;
  if (!Marked()) {
    RawFree(element);
    return;
  }
  // A live element is unpoisoned, so a mark found here means it was already freed; the test must
  // precede the Poison below.
  if (BankCheck::IsPoisoned(element)) BankCheck::ReportBadFree(GetName(), this, element, "double free");
  BankCheck::Poison(element, m_ElementSize);
  BankCheck::Quarantine* q = BankCheck::Quarantine::Enabled() ? BankCheck::Quarantine::Of(this) : nullptr;
  if (q == nullptr) {
    RawFree(element);
    return;
  }
  while (!q->Fits(m_ElementSize, kQuarantineBytes, kQuarantineCount)) RawFree(q->Pop());
  q->Push(element, m_ElementSize);
}
#endif

void* MemAllocFixed::InternalAllocAligned(uint32_t, uint32_t alignment) {
  if (alignment > m_Alignment) return nullptr;
  return Alloc();
}

void* MemAllocFixed::InternalRealloc(void* pointer, uint32_t size) {
  if (pointer == nullptr) return Alloc();
  if (size == 0) {
    Free(pointer);
    return nullptr;
  }
  // Every element has the same size, so the block stays in place and size matters only when it is
  // zero.
  return pointer;
}

void* MemAllocFixed::InternalReallocAligned(void* pointer, uint32_t size, uint32_t alignment) {
  if (pointer == nullptr) return alignment > m_Alignment ? nullptr : Alloc();
  if (size == 0) {
    Free(pointer);
    return nullptr;
  }
  return pointer;
}

}  // namespace Quor

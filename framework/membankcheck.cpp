// The bank allocators' marks for AddressSanitizer, and their quarantines.
#include "framework/membankcheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if QUOR_BANK_POISONING
#include <sanitizer/asan_interface.h>
#endif

#include "framework/membankcheck_testing.h"
#include "platform/os/os_report.h"

namespace Quor {
namespace BankCheck {

namespace {
// One quarantine per page-map slot (slot 255 is "unregistered").
Quarantine g_Quarantines[255];
bool g_QuarantineEnabled = true;
}  // namespace

#if QUOR_BANK_POISONING
void Poison(const void* address, size_t size) {
  if (size != 0) ASAN_POISON_MEMORY_REGION(address, size);
}
void Unpoison(const void* address, size_t size) {
  if (size != 0) ASAN_UNPOISON_MEMORY_REGION(address, size);
}
bool IsPoisoned(const void* address) { return __asan_address_is_poisoned(address) != 0; }
size_t AddressableBytes(const void* address, size_t size) {
  if (size == 0) return 0;
  // The sanitizer returns the first poisoned address, or null for none; with 16 bytes asked and
  // the byte at offset 10 poisoned, the result is 10.
  const void* bad = __asan_region_is_poisoned(const_cast<void*>(address), size);
  if (bad == nullptr) return size;
  return static_cast<size_t>(static_cast<const char*>(bad) - static_cast<const char*>(address));
}
#endif

void ReportBadFree(const char* allocator, const void* owner, const void* pointer, const char* what) {
  OSReport("!!! %s %p: %s of %p\n", allocator, owner, what, pointer);
  std::fprintf(stderr, "!!! %s %p: %s of %p\n", allocator, owner, what, pointer);
#if QUOR_BANK_POISONING
  // The sanitizer's own report, on the block (a freed block is unaddressable) or else on the word before
  // it, gives the caller's stack and the memory's marks.
  const char* at = static_cast<const char*>(pointer);
  if (!__asan_address_is_poisoned(at)) at -= 8;
  if (__asan_address_is_poisoned(at)) {
    __asan_report_error(__builtin_return_address(0), __builtin_frame_address(0), __builtin_frame_address(0),
                        const_cast<char*>(at), 1, 1);
  }
#endif
  // Reached when neither address was poisoned, or when the sanitizer is set to continue after a
  // report, so the function never returns.
  std::abort();
}

Quarantine* Quarantine::Of(const MemInterface* allocator) {
  // The index is used directly as the array slot, so 255 and above must be turned away here.
  if (!kEnabled || allocator == nullptr || allocator->m_Index >= 255) return nullptr;
  Quarantine* q = &g_Quarantines[allocator->m_Index];
  // A slot can pass from one allocator to another. Blocks left by the former owner are forgotten,
  // not freed, because they do not belong to the new one.
  if (q->m_pOwner != allocator) {
    *q = Quarantine();
    q->m_pOwner = allocator;
  }
  return q;
}

bool Quarantine::Enabled() { return kEnabled && g_QuarantineEnabled; }

void Quarantine::Reset(const MemInterface* allocator) {
  if (allocator == nullptr || allocator->m_Index >= 255) return;
  Quarantine* q = &g_Quarantines[allocator->m_Index];
  // A slot that already belongs to a different allocator is left alone, so a late reset cannot
  // drop that one's waiting blocks.
  if (q->m_pOwner == allocator || q->m_pOwner == nullptr) *q = Quarantine();
}

void Quarantine::Push(void* block, size_t size) {
  // The ring wraps: with the head at 254 and 3 blocks held, the new block goes to slot 1. At
  // kSlots blocks the tail would meet the head and overwrite the oldest, hence the need for Fits
  // first.
  const uint32_t tail = (m_Head + m_Count) % kSlots;
  m_Blocks[tail] = block;
  m_Sizes[tail] = static_cast<uint32_t>(size);
  ++m_Count;
  m_Bytes += size;
}

void* Quarantine::Pop() {
  if (m_Count == 0) return nullptr;
  void* block = m_Blocks[m_Head];
  // Uses the size recorded by Push, since the caller of Pop supplies none.
  m_Bytes -= m_Sizes[m_Head];
  m_Blocks[m_Head] = nullptr;
  m_Head = (m_Head + 1) % kSlots;
  --m_Count;
  return block;
}

void SetQuarantineEnabledForTesting(bool enabled) { g_QuarantineEnabled = enabled; }
bool QuarantineEnabledForTesting() { return g_QuarantineEnabled; }

}  // namespace BankCheck
}  // namespace Quor

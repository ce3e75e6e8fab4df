// What the bank allocators tell AddressSanitizer in a sanitised build. The banks are two large mappings
// that the sanitizer knows nothing about, so the framework's heap, pools and stacks mark their memory
// themselves: free memory and chunk headers unaddressable, a block addressable for exactly its size (the
// header or free space after it is its red zone), and freed blocks kept unaddressable in a small
// quarantine before they are used again. In other builds every function here does nothing and the
// allocators run their plain paths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/meminterface.h"

// Set by the build for every target that sees the framework's headers, so that the allocators' own files,
// which are built without the sanitizer's instrumentation, agree with their callers.
#ifndef QUOR_BANK_POISONING
#define QUOR_BANK_POISONING 0
#endif
// On an allocator's functions that read its own headers and free memory.
#if QUOR_BANK_POISONING
#define QUOR_BANK_NO_ASAN __attribute__((no_sanitize_address))
#else
#define QUOR_BANK_NO_ASAN
#endif

namespace Quor {
namespace BankCheck {

constexpr bool kEnabled = QUOR_BANK_POISONING != 0;

#if QUOR_BANK_POISONING
void Poison(const void* address, size_t size);
void Unpoison(const void* address, size_t size);
bool IsPoisoned(const void* address);
// The bytes from address, at most size, before the first one that is poisoned.
size_t AddressableBytes(const void* address, size_t size);
#else
inline void Poison(const void*, size_t) {}
inline void Unpoison(const void*, size_t) {}
inline bool IsPoisoned(const void*) { return false; }
inline size_t AddressableBytes(const void*, size_t size) { return size; }
#endif

// Makes the sanitizer's reports name the bank block an address lies in (once per process).
void InstallReportDescription();

// A free the allocator cannot take (a block freed twice, or no block at all): the sanitizer's report with
// the caller's stack, after a line naming the allocator and the block. The program stops.
[[noreturn]] void ReportBadFree(const char* allocator, const void* owner, const void* pointer,
                                const char* what);

// The quarantine of one allocator: freed blocks in the order they were freed, handed back to the
// allocator's free lists only when the quarantine is over its budget or the allocator needs the space.
// Kept outside the banks, by the allocator's page-map slot, so that no allocator's layout changes.
class Quarantine {
 public:
  static constexpr uint32_t kSlots = 256;
  // The quarantine of allocator, emptied when it belonged to another; null when the allocator has no
  // page-map slot. Blocks are added only while Enabled().
  static Quarantine* Of(const MemInterface* allocator);
  static bool Enabled();
  // Forgets what the allocator's quarantine holds (its construction and destruction).
  static void Reset(const MemInterface* allocator);

  // True when a block of size bytes fits beside what the quarantine holds within the budget.
  bool Fits(size_t size, size_t maxBytes, uint32_t maxCount) const {
    return m_Count < maxCount && m_Count < kSlots && (m_Count == 0 || m_Bytes + size <= maxBytes);
  }
  // Adds a block (the caller made room with Pop until it Fits).
  void Push(void* block, size_t size);
  // The oldest block, or null when empty.
  void* Pop();
  size_t Bytes() const { return m_Bytes; }
  uint32_t Count() const { return m_Count; }

 private:
  const MemInterface* m_pOwner = nullptr;
  void* m_Blocks[kSlots] = {};
  uint32_t m_Sizes[kSlots] = {};
  uint32_t m_Head = 0;
  uint32_t m_Count = 0;
  size_t m_Bytes = 0;
};

}  // namespace BankCheck
}  // namespace Quor

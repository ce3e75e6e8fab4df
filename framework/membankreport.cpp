// The sanitizer's reports on bank memory name the bank, the allocator and the block an address lies in.
// Apart from the marks (membankcheck.cpp) because it reads the allocators that use the marks.
#include <cstdint>
#include <cstdio>
#include <cstring>

#if QUOR_BANK_POISONING
#include <sanitizer/asan_interface.h>
#endif

#include "framework/memallocdl283.h"
#include "framework/membankcheck.h"
#include "framework/memhook.h"
#include "framework/mempagemarker.h"

namespace Quor {
namespace BankCheck {

#if QUOR_BANK_POISONING
namespace {
// After the sanitizer's report: which bank, which allocator's pages and which block the address is in.
void DescribeReportAddress(const char*) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(__asan_get_report_address());
  if (a == 0 || !MemIsInBanks(reinterpret_cast<const void*>(a))) return;
  const bool mem1 = a >= Private::g_BankRange[0] && a < Private::g_BankRange[1];
  MemPageMarker* map = MemPageMarker::Live();
  MemInterface* owner =
      map != nullptr ? map->GetAllocatorFromData(reinterpret_cast<const void*>(a)) : nullptr;
  if (owner == nullptr) {
    std::fprintf(stderr, "Address %p is in bank %s, in pages no allocator holds\n",
                 reinterpret_cast<void*>(a), mem1 ? "MEM1" : "MEM2");
    return;
  }
  std::fprintf(stderr, "Address %p is in bank %s, in pages of %s %p\n", reinterpret_cast<void*>(a),
               mem1 ? "MEM1" : "MEM2", owner->GetName(), static_cast<void*>(owner));
  if (std::strcmp(owner->GetName(), "Quor DL Malloc") != 0) return;
  const MemAllocDl283* dl = static_cast<const MemAllocDl283*>(owner);
  uintptr_t start = 0;
  size_t usable = 0;
  MemAllocDl283::BlockState state = MemAllocDl283::kBlockFree;
  if (!dl->FindBlock(a, &start, &usable, &state)) return;
  const size_t asked = state == MemAllocDl283::kBlockInUse
                           ? AddressableBytes(reinterpret_cast<const void*>(start), usable)
                           : 0;
  const long offset = static_cast<long>(a) - static_cast<long>(start);
  std::fprintf(stderr, "It is %ld bytes %s the start of a %s block at %p", offset < 0 ? -offset : offset,
               offset < 0 ? "before" : "from",
               state == MemAllocDl283::kBlockInUse     ? "used"
               : state == MemAllocDl283::kBlockWaiting ? "freed"
                                                       : "free",
               reinterpret_cast<void*>(start));
  if (state == MemAllocDl283::kBlockInUse) {
    std::fprintf(stderr, " of %zu bytes asked (%zu usable)\n", asked, usable);
  } else {
    std::fprintf(stderr, " of %zu bytes\n", usable);
  }
}
}  // namespace

void InstallReportDescription() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  __asan_set_error_report_callback(&DescribeReportAddress);
}
#else
void InstallReportDescription() {}
#endif

}  // namespace BankCheck
}  // namespace Quor

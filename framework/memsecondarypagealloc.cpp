// The second-bank page provider.
#include "framework/memsecondarypagealloc.h"

#include "platform/os/os_memory.h"

namespace Quor {

MemSecondaryPageAlloc* MemSecondaryPageAlloc::pRef = nullptr;

void MemSecondaryPageAlloc::Constructor() {
  m_pArenaLo = OSGetMEM2ArenaLo();
  const uintptr_t lo = (reinterpret_cast<uintptr_t>(OSGetMEM2ArenaLo()) + 4095) & ~uintptr_t{4095};
  const uintptr_t hi = reinterpret_cast<uintptr_t>(OSGetMEM2ArenaHi()) & ~uintptr_t{4095};
  if (hi <= lo) return;
  const uint32_t size = static_cast<uint32_t>(hi - lo);
  void* block = OSAllocFromMEM2ArenaLo(size, 4096);
  if (block != nullptr) m_Reserve.InitPages(block, size, 4096);
}

void MemSecondaryPageAlloc::Destructor() {
  m_Reserve.ReleasePages();
  // Host: the arena gets its pages back, so that a restart of the framework finds them again.
  if (m_pArenaLo != nullptr) OSSetMEM2ArenaLo(m_pArenaLo);
  m_pArenaLo = nullptr;
}

}  // namespace Quor

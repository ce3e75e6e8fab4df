// The first-bank page provider.
#include "framework/memsyspage.h"

#include "framework/runtimeconfig.h"
#include "framework/memheap.h"
#include "platform/os/os_memory.h"

namespace Quor {

MemSysPage* MemSysPage::pRef = nullptr;

void MemSysPage::Constructor() {
  MemHeap::InitDefaultHeap();
  uint32_t size = RunTimeConfig::g_CurrentConfig.m_SysPageReserve;
  if (size == 0) size = MemHeap::m_DefaultHeapSize > 32 ? MemHeap::m_DefaultHeapSize - 32 : 0;
  m_pBlock = nullptr;
  while (MemHeap::m_DefaultHeap >= 0 && size > 4096) {
    m_pBlock = OSAllocFromHeap(MemHeap::m_DefaultHeap, size);
    if (m_pBlock != nullptr) break;
    size -= 4096;
  }
  if (m_pBlock == nullptr) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(m_pBlock) + 4095) & ~uintptr_t{4095};
  const uintptr_t end = (reinterpret_cast<uintptr_t>(m_pBlock) + size) & ~uintptr_t{4095};
  if (end > start)
    m_Reserve.InitPages(reinterpret_cast<void*>(start), static_cast<uint32_t>(end - start), 4096);
}

void MemSysPage::Destructor() {
  m_Reserve.ReleasePages();
  // Host: the block goes back to the default heap, so that a restart of the framework finds it again.
  if (m_pBlock != nullptr) OSFreeToHeap(MemHeap::m_DefaultHeap, m_pBlock);
  m_pBlock = nullptr;
}

}  // namespace Quor

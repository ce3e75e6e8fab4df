// The second-bank page provider: the whole MEM2 arena left at framework start, cut into 4 KB pages.
#pragma once

#include "framework/mempagereserve.h"

namespace Quor {

class MemSecondaryPageAlloc : public MemPageInterface {
 public:
  void Constructor();
  void Destructor();

  void* AllocPage(void* address, uint32_t size, uint8_t flags) override {
    return m_Reserve.AllocPage(address, size, flags);
  }
  void FreePage(void* address, uint32_t size, uint8_t flags) override {
    m_Reserve.FreePage(address, size, flags);
  }
  bool PageQuery(const void* address, PageQueryInfo* info) override {
    return m_Reserve.PageQuery(address, info);
  }
  bool IsFlagSupported(uint8_t flag) override { return flag == kPageFromTop; }
  uint32_t GetRegionSize() override { return m_Reserve.GetPageSize(); }
  uint32_t GetPageSize() override { return m_Reserve.GetPageSize(); }

  MemPageReserve& Reserve() { return m_Reserve; }
  static MemSecondaryPageAlloc* pRef;

 private:
  MemPageReserve m_Reserve;
  void* m_pArenaLo = nullptr;
};

}  // namespace Quor

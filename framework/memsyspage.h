// The first-bank page provider (also the default page provider): one large block of the first bank,
// taken from the OS default heap at framework start and cut into 4 KB pages.
#pragma once

#include "framework/mempagereserve.h"

namespace Quor {

class MemSysPage : public MemPageInterface {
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
  static MemSysPage* pRef;

 private:
  MemPageReserve m_Reserve;
  void* m_pBlock = nullptr;
};

}  // namespace Quor

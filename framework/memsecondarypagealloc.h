// The second-bank page provider: the whole MEM2 arena left at framework start, cut into 4 KB pages.
#pragma once

#include "framework/mempagereserve.h"

namespace Quor {

class MemSecondaryPageAlloc : public MemReservePageProvider {
 public:
  void Constructor();
  void Destructor();

  static MemSecondaryPageAlloc* pRef;

 private:
  void* m_pArenaLo = nullptr;
};

}  // namespace Quor

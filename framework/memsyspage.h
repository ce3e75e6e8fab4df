// The first-bank page provider (also the default page provider): one large block of the first bank,
// taken from the OS default heap at framework start and cut into 4 KB pages.
#pragma once

#include "framework/mempagereserve.h"

namespace Quor {

class MemSysPage : public MemReservePageProvider {
 public:
  void Constructor();
  void Destructor();

  static MemSysPage* pRef;

 private:
  void* m_pBlock = nullptr;
};

}  // namespace Quor

// Shared by the animation-graph record targets: an input is a version byte (taken modulo 9), a byte
// whose low bit selects binary data (the names left out), then the record's bytes; the record is read
// over a bank whose pools hold four records each, then released, and every pool record must be back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/anim/AGanimgraph.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"

namespace graph_fuzz {

inline AG_AnimGraph* Bank() {
  static AG_AnimGraph* bank = [] {
    auto* b = new AG_AnimGraph;
    b->o_TriggerBindPool.Create(4);
    b->o_RelatedClipPool.Create(4);
    b->o_GroupPropertiesPool.Create(4);
    b->o_PropertyPool.Create(4);
    return b;
  }();
  return bank;
}

template <typename Read>
int Run(const uint8_t* data, size_t size, Read read) {
  if (size < 2) return 0;
  const int32_t version = data[0] % 9;
  LOA_gb_SpeedMode = (data[1] & 1) != 0 ? 1 : 0;
  BIG_gi_ReadMode = (data[1] & 1) != 0 ? 2 : 0;
  host::ByteReader r(data + 2, size - 2);
  AG_AnimGraph* bank = Bank();
  read(r, version, bank);
  if (bank->o_TriggerBindPool.Used() != 0 || bank->o_RelatedClipPool.Used() != 0 ||
      bank->o_GroupPropertiesPool.Used() != 0 || bank->o_PropertyPool.Used() != 0)
    std::abort();
  return 0;
}

}  // namespace graph_fuzz

// Scopes the readers' tests set their input's form with: the swapper on or off, and binary data (the
// archive's read mode 2); each is put back when the scope ends.
#pragma once

#include <cstdint>

#include "engine/base/BIGfat.h"
#include "engine/base/LOAread.h"

namespace read_test {

struct Swapper {
  explicit Swapper(uint32_t on) : saved(LOA_IsSwapperActive()) { LOA_SetIsSwapperActive(on); }
  ~Swapper() { LOA_SetIsSwapperActive(saved); }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;
  uint32_t saved;
};

struct BinaryData {
  BinaryData() { BIG_gi_ReadMode = 2; }
  ~BinaryData() { BIG_gi_ReadMode = 0; }
  BinaryData(const BinaryData&) = delete;
  BinaryData& operator=(const BinaryData&) = delete;
};

}  // namespace read_test

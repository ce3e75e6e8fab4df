// The scope the readers' tests set their input's form with: binary data (the archive's read mode 2), put
// back when the scope ends.
#pragma once

#include <cstdint>

#include "engine/base/BIGfat.h"
#include "engine/base/LOAread.h"

namespace read_test {

struct BinaryData {
  BinaryData() { BIG_gi_ReadMode = 2; }
  ~BinaryData() { BIG_gi_ReadMode = 0; }
  BinaryData(const BinaryData&) = delete;
  BinaryData& operator=(const BinaryData&) = delete;
};

}  // namespace read_test

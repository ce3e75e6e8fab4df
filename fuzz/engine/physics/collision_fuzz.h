// The shared frame of the collision file targets: the first input byte chooses the form (bit 0: the
// pre-built load stream form, else the normal form without its in-file header), the rest is the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/LOAread.h"
#include "engine/physics/COL.h"

namespace col_fuzz {

template <typename Body>
int Run(const uint8_t* data, size_t size, Body body) {
  if (size < 1) return 0;
  const bool binary = (data[0] & 1) != 0;
  LOA_gb_SpeedMode = binary ? 1 : 0;
  BIG_gi_ReadMode = binary ? 2 : 0;
  // A copy of exactly the file's bytes, so that a read past its end is seen.
  const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  body(file.data(), static_cast<uint32_t>(file.size()));
  LOA_gb_SpeedMode = 0;
  BIG_gi_ReadMode = 0;
  return 0;
}

}  // namespace col_fuzz

// What the play targets build their inputs' objects with: a big-endian word put in place, and an object
// image (its type at 32, version 2 at 36, the payload after the 40-byte head).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace play_fuzz {

inline void PutBE32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v >> 24);
  out[at + 1] = static_cast<uint8_t>(v >> 16);
  out[at + 2] = static_cast<uint8_t>(v >> 8);
  out[at + 3] = static_cast<uint8_t>(v);
}

inline std::vector<uint8_t> Object(uint32_t type, const uint8_t* payload, size_t size) {
  std::vector<uint8_t> out(40 + size, 0);
  PutBE32(out, 32, type);
  PutBE32(out, 36, 2);
  if (size != 0) std::memcpy(out.data() + 40, payload, size);
  return out;
}

}  // namespace play_fuzz

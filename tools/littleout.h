// The byte string that the writers of the archive's records build: bytes, half-words, words and floats
// little-endian, the archive data's order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace tools {

struct LittleOut {
  std::string s;
  void U8(uint32_t v) { s.push_back(static_cast<char>(v & 0xFF)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(bits);
  }
};

}  // namespace tools

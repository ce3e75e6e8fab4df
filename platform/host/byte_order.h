// The one decoder of multi-byte numbers: every reader of the code base (the bounded readers of bytes.h,
// the loader's typed readers) turns bytes into numbers here, in the byte order its reader was made with.
// The callers check the room first; these read exactly the bytes they are given. Light on purpose: the
// loader's widely included readers use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace host {

enum class Endian { kLittle, kBig };

inline constexpr Endian kHostOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? Endian::kLittle : Endian::kBig;

// The unsigned type of an N-byte number.
template <size_t N>
using Word =
    std::conditional_t<N == 1, uint8_t,
                       std::conditional_t<N == 2, uint16_t, std::conditional_t<N <= 4, uint32_t, uint64_t>>>;

// An unsigned number of N bytes at `at` in order `e` (one load, reversed when the order is not the host's;
// three-byte numbers byte by byte).
template <size_t N>
inline Word<N> Load(const void* at, Endian e) {
  if constexpr (N == 3) {
    const auto* b = static_cast<const uint8_t*>(at);
    return e == Endian::kBig ? uint32_t{b[0]} << 16 | uint32_t{b[1]} << 8 | b[2]
                             : uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0];
  } else {
    Word<N> v;
    __builtin_memcpy(&v, at, N);
    if constexpr (N == 2) {
      if (e != kHostOrder) v = __builtin_bswap16(v);
    } else if constexpr (N == 4) {
      if (e != kHostOrder) v = __builtin_bswap32(v);
    } else if constexpr (N == 8) {
      if (e != kHostOrder) v = __builtin_bswap64(v);
    }
    return v;
  }
}

// n four-byte words at `at` in order `e` into `words` (floats keep their bits).
inline void LoadWords(const void* at, void* words, size_t n, Endian e) {
  __builtin_memcpy(words, at, 4 * n);
  if (e == kHostOrder) return;
  auto* w = static_cast<uint32_t*>(words);
  for (size_t i = 0; i < n; ++i) w[i] = __builtin_bswap32(w[i]);
}

// A 32-bit word with its bytes reversed (for values the caller holds, not bytes it reads).
inline uint32_t Reversed(uint32_t v) { return __builtin_bswap32(v); }

}  // namespace host

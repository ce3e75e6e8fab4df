// A bounded reader over a geometry record: every field is read with the loader's typed readers, and a
// field the data cannot hold marks the read bad instead of passing the end, so each loader checks the
// counts it meets against the bytes that are left before it trusts them.
#pragma once

#include <cstdint>

#include "engine/base/LOAread.h"

struct GEO_Reader {
  char* at;
  const char* end;
  bool bad = false;

  GEO_Reader(char* begin, const char* stop) : at(begin), end(stop) {}

  uint64_t Left() const { return (bad || at == nullptr || end == nullptr || at > end) ? 0 : end - at; }
  // Whether count records of size bytes are still there; marks the read bad when not.
  bool Fits(uint64_t count, uint64_t size) {
    if (bad) return false;
    if (count * size > Left() || (size != 0 && count > UINT32_MAX)) bad = true;
    return !bad;
  }
  template <typename T, uint32_t N>
  T Read(uint32_t flags) {
    if (LOA_detail::IsAbsent(flags)) return 0;
    if (!Fits(1, N)) return 0;
    return static_cast<T>(LOA_detail::ReadScalar<N>(&at, end, LOA_eBinFlags_Normal));
  }
  uint32_t U32(uint32_t flags = LOA_eBinFlags_Normal) { return Read<uint32_t, 4>(flags); }
  int32_t S32(uint32_t flags = LOA_eBinFlags_Normal) { return Read<int32_t, 4>(flags); }
  uint16_t U16(uint32_t flags = LOA_eBinFlags_Normal) { return Read<uint16_t, 2>(flags); }
  int16_t S16(uint32_t flags = LOA_eBinFlags_Normal) { return Read<int16_t, 2>(flags); }
  uint8_t U8(uint32_t flags = LOA_eBinFlags_Normal) { return Read<uint8_t, 1>(flags); }
  float F32(uint32_t flags = LOA_eBinFlags_Normal) {
    const uint32_t bits = U32(flags);
    float f;
    __builtin_memcpy(&f, &bits, 4);
    return f;
  }
  void Skip(uint64_t bytes, uint32_t flags = LOA_eBinFlags_Normal) {
    if (LOA_detail::IsAbsent(flags)) return;
    if (Fits(1, bytes)) at += bytes;
  }
  void Matrix(MATH_tdst_Matrix_* m) {
    float* f = &m->I.x;
    for (int i = 0; i < 16; ++i) f[i] = F32();
    m->lType = U32();
  }
};

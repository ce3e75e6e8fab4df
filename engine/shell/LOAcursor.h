// A bounded reader over one file of the archive for the object and world loaders: each field read through
// the typed readers, and a field that would pass the end fails the file instead (the reader then reads
// zeros), so that a damaged file is refused whole and never read past its end.
#pragma once

#include <cstdint>

#include "engine/base/LOAread.h"
#include "engine/base/MATHstruct.h"

class LOA_Cursor {
 public:
  LOA_Cursor(char* data, uint32_t length) : at_(data), end_(data + length) {}

  uint32_t Left() const { return static_cast<uint32_t>(end_ - at_); }
  bool Bad() const { return bad_; }
  void Fail() { bad_ = true; }
  char* At() { return at_; }
  const char* End() const { return end_; }
  // Moves on by bytes that a neighbour's own reader took; false (and the file fails) past the end.
  bool Advance(uint32_t n) {
    if (n > Left()) {
      bad_ = true;
      at_ = end_;
      return false;
    }
    at_ += n;
    return true;
  }
  // True when `count` records of `size` bytes fit in what is left.
  bool Fits(uint64_t count, uint32_t size) {
    if (count * size <= Left()) return true;
    bad_ = true;
    return false;
  }

  uint32_t U32(uint32_t flags = LOA_eBinFlags_Normal) {
    return Need(4, flags) ? _LOA_ReadULong(&at_, end_, flags) : 0;
  }
  uint16_t U16(uint32_t flags = LOA_eBinFlags_Normal) {
    return Need(2, flags) ? _LOA_ReadUShort(&at_, end_, flags) : 0;
  }
  int16_t S16(uint32_t flags = LOA_eBinFlags_Normal) {
    return Need(2, flags) ? _LOA_ReadShort(&at_, end_, flags) : 0;
  }
  uint8_t U8(uint32_t flags = LOA_eBinFlags_Normal) {
    return Need(1, flags) ? _LOA_ReadUChar(&at_, end_, flags) : 0;
  }
  float F32(uint32_t flags = LOA_eBinFlags_Normal) {
    return Need(4, flags) ? _LOA_ReadFloat(&at_, end_, flags) : 0.0f;
  }
  void Vec(MATH_tdst_Vector_* v, uint32_t flags = LOA_eBinFlags_Normal) {
    if (Need(12, flags))
      _LOA_ReadVector(&at_, end_, v, flags);
    else if (v != nullptr)
      *v = {};
  }
  void Mat(MATH_tdst_Matrix_* m, uint32_t flags = LOA_eBinFlags_Normal) {
    MATH_tdst_Matrix_ skip;
    if (Need(68, flags)) _LOA_ReadMatrix(&at_, end_, m != nullptr ? m : &skip, flags);
  }
  void Bytes(char* destination, uint32_t n, uint32_t flags = LOA_eBinFlags_Normal) {
    if (Need(n, flags)) _LOA_ReadCharArray(&at_, end_, destination, n, flags);
  }
  void String(char* destination, uint32_t n, uint32_t flags = LOA_eBinFlags_Normal) {
    if (Need(n, flags)) _LOA_ReadString(&at_, end_, destination, n, flags);
  }

 private:
  bool Need(uint32_t n, uint32_t flags) {
    if ((flags & LOA_eBinFlags_NotInBin) != 0 && LOA_IsBinaryData()) return true;  // absent: no bytes
    if (!bad_ && n <= Left()) return true;
    bad_ = true;
    at_ = end_;
    return false;
  }

  char* at_;
  char* end_;
  bool bad_ = false;
};

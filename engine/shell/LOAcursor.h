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
  // A failed file reads nothing more: the cursor stays at the end.
  void Fail() {
    bad_ = true;
    at_ = end_;
  }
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
    Fail();
    return false;
  }

  uint32_t U32(uint32_t flags = LOA_eBinFlags_Normal) { return Scalar<4>(flags); }
  uint16_t U16(uint32_t flags = LOA_eBinFlags_Normal) { return static_cast<uint16_t>(Scalar<2>(flags)); }
  int16_t S16(uint32_t flags = LOA_eBinFlags_Normal) { return static_cast<int16_t>(Scalar<2>(flags)); }
  uint8_t U8(uint32_t flags = LOA_eBinFlags_Normal) { return static_cast<uint8_t>(Scalar<1>(flags)); }
  float F32(uint32_t flags = LOA_eBinFlags_Normal) {
    const uint32_t bits = Scalar<4>(flags);
    float f;
    __builtin_memcpy(&f, &bits, 4);
    return f;
  }
  void Vec(MATH_tdst_Vector_* v, uint32_t flags = LOA_eBinFlags_Normal) {
    if (flags == LOA_eBinFlags_Normal) {
      // An ordinary vector: decoded here, after the one bounds check.
      if (!NeedSome(12)) {
        if (v != nullptr) *v = {};
        return;
      }
      if (v != nullptr) LOA_detail::DecodeWords(at_, v, 3);
      at_ += 12;
      return;
    }
    if (AbsentStruct(flags)) {
      if (v != nullptr) *v = {};
      return;
    }
    if (Need(12, flags))
      _LOA_ReadVector(&at_, end_, v, flags);
    else if (v != nullptr)
      *v = {};
  }
  void Mat(MATH_tdst_Matrix_* m, uint32_t flags = LOA_eBinFlags_Normal) {
    if (flags == LOA_eBinFlags_Normal) {
      if (!NeedSome(68)) return;
      if (m != nullptr) LOA_detail::DecodeWords(at_, m, 17);
      at_ += 68;
      return;
    }
    if (AbsentStruct(flags)) {
      if (m != nullptr) *m = {};
      return;
    }
    MATH_tdst_Matrix_ skip;
    if (Need(68, flags)) _LOA_ReadMatrix(&at_, end_, m != nullptr ? m : &skip, flags);
  }
  void Bytes(char* destination, uint32_t n, uint32_t flags = LOA_eBinFlags_Normal) {
    if (flags == LOA_eBinFlags_Normal && destination != nullptr && n != 0) {
      // Ordinary bytes to keep: copied here, after the one bounds check.
      if (!NeedSome(n)) return;
      __builtin_memcpy(destination, at_, n);
      at_ += n;
      return;
    }
    if (Need(n, flags)) _LOA_ReadCharArray(&at_, end_, destination, n, flags);
  }
  void String(char* destination, uint32_t n, uint32_t flags = LOA_eBinFlags_Normal) {
    if (Need(n, flags)) _LOA_ReadString(&at_, end_, destination, n, flags);
  }
  // n four-byte words decoded into `destination` after the one bounds check.
  void Words(uint32_t* destination, uint32_t n) {
    if (!NeedSome(n * 4u)) return;
    LOA_detail::DecodeWords(at_, destination, n);
    at_ += n * 4u;
  }
  // The next `n` bytes, for a run of fields read without further checks; null (and the file fails) when
  // fewer are left.
  const char* Take(uint32_t n) {
    if (!NeedSome(n)) return nullptr;
    const char* p = at_;
    at_ += n;
    return p;
  }

 private:
  bool Need(uint32_t n, uint32_t flags) {
    if ((flags & LOA_eBinFlags_NotInBin) != 0 && LOA_IsBinaryData()) return true;  // absent: no bytes
    return Need(n);
  }
  bool Need(uint32_t n) {
    if (!bad_ && n <= Left()) [[likely]]
      return true;
    Fail();
    return false;
  }
  // The same for a field of at least one byte: a failed cursor sits at the end, so the length alone
  // tells.
  bool NeedSome(uint32_t n) {
    if (n <= Left()) [[likely]]
      return true;
    Fail();
    return false;
  }
  // A structure left out of a load stream reads as zeros and takes no bytes, as the structure readers
  // give it. Without the swapper a stream's structures were copied as they were and are always there.
  static bool AbsentStruct(uint32_t flags) {
    return (flags & LOA_eBinFlags_NotInBin) != 0 && LOA_IsBinaryData() && LOA_gb_SwapperActive != 0;
  }
  // A scalar field: checked once here, then decoded without the free readers' second check.
  template <uint32_t N>
  uint32_t Scalar(uint32_t flags) {
    if ((flags & LOA_eBinFlags_NotInBin) != 0 && LOA_IsBinaryData()) return 0;  // absent: no bytes
    if (!NeedSome(N)) return 0;
    const uint32_t v = LOA_detail::Decode<N>(at_);
    at_ += N;
    return v;
  }

  char* at_;
  char* end_;
  bool bad_ = false;
};

// A run of fields whose layout the reader knows before reading them (the cursor's Take checked the whole
// run), decoded without a check per field.
class LOA_Run {
 public:
  // The byte order is the swapper's when the run starts: a run is read in one go.
  explicit LOA_Run(const char* at)
      : at_(at), swap_((LOA_gb_SwapperActive != 0) != (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)) {}
  uint32_t U32() { return Scalar<4>(); }
  uint16_t U16() { return static_cast<uint16_t>(Scalar<2>()); }
  uint8_t U8() { return static_cast<uint8_t>(Scalar<1>()); }
  float F32() {
    const uint32_t bits = Scalar<4>();
    float f;
    __builtin_memcpy(&f, &bits, 4);
    return f;
  }
  void Vec(MATH_tdst_Vector_* v) { Words(v, 3); }
  void Mat(MATH_tdst_Matrix_* m) { Words(m, 17); }
  void Skip(uint32_t n) { at_ += n; }

 private:
  template <uint32_t N>
  uint32_t Scalar() {
    static_assert(N == 1 || N == 2 || N == 4);
    uint32_t v;
    if constexpr (N == 1) {
      v = static_cast<uint8_t>(at_[0]);
    } else if constexpr (N == 2) {
      uint16_t h;
      __builtin_memcpy(&h, at_, 2);
      v = swap_ ? __builtin_bswap16(h) : h;
    } else {
      __builtin_memcpy(&v, at_, 4);
      if (swap_) v = __builtin_bswap32(v);
    }
    at_ += N;
    return v;
  }
  void Words(void* destination, uint32_t n) {
    __builtin_memcpy(destination, at_, 4ull * n);
    if (swap_) {
      auto* w = static_cast<uint32_t*>(destination);
      for (uint32_t i = 0; i < n; ++i) w[i] = __builtin_bswap32(w[i]);
    }
    at_ += 4ull * n;
  }
  const char* at_;
  bool swap_;
};

// Bytes a field marked LOA_eBinFlags_NotInBin takes in the data being read: scalars are left out of load
// streams; structures only while the swapper is active (without it a stream's structures were copied as
// they were).
inline uint32_t LOA_ul_NotInBinScalar(uint32_t size) { return LOA_IsBinaryData() ? 0 : size; }
inline uint32_t LOA_ul_NotInBinStruct(uint32_t size) {
  return LOA_IsBinaryData() && LOA_gb_SwapperActive != 0 ? 0 : size;
}

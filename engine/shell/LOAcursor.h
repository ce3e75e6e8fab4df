// A bounded reader over one file of the archive for the object and world loaders: each field read through
// the host's bounded reader in the byte order of the reader's swapper form, and a field that would pass
// the end fails the file instead (the reader then reads zeros), so that a damaged file is refused whole
// and never read past its end.
#pragma once

#include <cstdint>

#include "engine/base/LOAread.h"
#include "engine/base/MATHstruct.h"
#include "platform/host/bytes.h"

class LOA_Run;

// The swapper form of a loader's reader, chosen when it is made. Active (the game's form): the archive's
// fields are little-endian and are turned into the console's order as they are read. Off: the fields
// stand in the console's big-endian order, and a structure of binary data is taken as it stands, its
// words in one pass; a structure absent from binary data still reads as zeros and takes no bytes.
enum LOA_eSwapper_ : uint32_t {
  LOA_eSwapper_Active = 1,
  LOA_eSwapper_Off = 0,
};

// The byte order of a reader of the given swapper form.
constexpr host::Endian LOA_SwapperOrder(LOA_eSwapper_ swapper) {
  return swapper == LOA_eSwapper_Off ? host::Endian::kBig : LOA_kArchiveOrder;
}

class LOA_Cursor {
 public:
  LOA_Cursor(char* data, uint32_t length, LOA_eSwapper_ swapper = LOA_eSwapper_Active)
      : base_(data), r_(data, length, LOA_SwapperOrder(swapper)), swapper_(swapper) {}

  LOA_eSwapper_ Swapper() const { return swapper_; }

  uint32_t Left() const { return static_cast<uint32_t>(r_.remaining()); }
  bool Bad() const { return r_.failed(); }
  // A failed file reads nothing more: the cursor stays at the end.
  void Fail() { r_.Fail(); }
  char* At() { return base_ + r_.offset(); }
  const char* End() const { return base_ + r_.size(); }
  // Moves on by bytes that a neighbour's own reader took; false (and the file fails) past the end.
  bool Advance(uint32_t n) {
    if (n > r_.remaining()) {
      r_.Fail();
      return false;
    }
    if (n != 0) r_.Skip(n);
    return true;
  }
  // True when `count` records of `size` bytes fit in what is left.
  bool Fits(uint64_t count, uint32_t size) {
    if (count * size <= r_.remaining()) return true;
    r_.Fail();
    return false;
  }

  uint32_t U32(uint32_t flags = LOA_eBinFlags_Normal) { return Absent(flags) ? 0 : r_.U32(); }
  uint16_t U16(uint32_t flags = LOA_eBinFlags_Normal) { return Absent(flags) ? 0 : r_.U16(); }
  int16_t S16(uint32_t flags = LOA_eBinFlags_Normal) { return Absent(flags) ? 0 : r_.S16(); }
  uint8_t U8(uint32_t flags = LOA_eBinFlags_Normal) { return Absent(flags) ? 0 : r_.U8(); }
  float F32(uint32_t flags = LOA_eBinFlags_Normal) { return Absent(flags) ? 0.0f : r_.F32(); }
  // A vector: absent, it reads as zeros; cut short, as zeros with the file failed.
  void Vec(MATH_tdst_Vector_* v, uint32_t flags = LOA_eBinFlags_Normal) {
    if (v == nullptr) {
      if (!Absent(flags)) r_.Skip(12);
      return;
    }
    if (Absent(flags) || !r_.Words(v, 3)) *v = {};
  }
  // A matrix: absent, it reads as zeros; cut short, it is left as it was with the file failed.
  void Mat(MATH_tdst_Matrix_* m, uint32_t flags = LOA_eBinFlags_Normal) {
    if (Absent(flags)) {
      if (m != nullptr) *m = {};
      return;
    }
    if (m == nullptr)
      r_.Skip(68);
    else
      r_.Words(m, 17);
  }
  void Bytes(char* destination, uint32_t n, uint32_t flags = LOA_eBinFlags_Normal) {
    if (Absent(flags) || !r_.Has(n)) return;
    if (destination != nullptr && n != 0)
      r_.Bytes(destination, n);
    else
      r_.Skip(n);
  }
  void String(char* destination, uint32_t n, uint32_t flags = LOA_eBinFlags_Normal) {
    if (!Absent(flags) && !r_.Has(n)) return;
    char* at = At();
    _LOA_ReadString(&at, End(), destination, n, flags);
    r_.Skip(static_cast<size_t>(at - At()));
  }
  // n four-byte words decoded into `destination` after the one bounds check.
  void Words(uint32_t* destination, uint32_t n) { r_.Words(destination, n); }
  // The next `n` bytes, for a run of fields read without further checks; null (and the file fails) when
  // fewer are left.
  const char* Take(uint32_t n) {
    if (n > r_.remaining()) {
      r_.Fail();
      return nullptr;
    }
    const char* p = At();
    r_.Skip(n);
    return p;
  }
  // The next `n` bytes as a run of fields; a run that is not Ok (and the file fails) when fewer are left.
  LOA_Run TakeRun(uint32_t n);

 private:
  // A field or structure marked LOA_eBinFlags_NotInBin is left out of a load stream: it reads as zeros
  // and takes no bytes.
  static bool Absent(uint32_t flags) { return LOA_detail::IsAbsent(flags); }

  char* base_;
  host::ByteReader r_;
  LOA_eSwapper_ swapper_;
};

// A run of fields whose layout the reader knows before reading them (the cursor's TakeRun checked the
// whole run), read in the byte order of the cursor it came from; a run that was not there reads zeros.
class LOA_Run {
 public:
  LOA_Run() { r_.Fail(); }
  LOA_Run(const char* at, uint32_t size, LOA_eSwapper_ swapper = LOA_eSwapper_Active)
      : r_(at, size, LOA_SwapperOrder(swapper)) {}
  bool Ok() const { return r_.ok(); }
  uint32_t U32() { return r_.U32(); }
  uint16_t U16() { return r_.U16(); }
  uint8_t U8() { return r_.U8(); }
  float F32() { return r_.F32(); }
  void Vec(MATH_tdst_Vector_* v) { r_.Words(v, 3); }
  void Mat(MATH_tdst_Matrix_* m) { r_.Words(m, 17); }
  void Skip(uint32_t n) { r_.Skip(n); }

 private:
  host::ByteReader r_;
};

inline LOA_Run LOA_Cursor::TakeRun(uint32_t n) {
  const char* p = Take(n);
  return p != nullptr ? LOA_Run(p, n, swapper_) : LOA_Run();
}

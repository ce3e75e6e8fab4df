// What the kinds share to read their payloads: a bounded reader over the payload's bytes in the archive's
// byte order. A field that does not fit fails the reader, which then reads zeros and never passes the end;
// a kind's Load returns MDF_Cul_LoadFailed when its reader failed, and checks every count against what is
// left before it allocates.
#pragma once

#include <cstdint>
#include <new>

#include "engine/base/LOAread.h"
#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

// Longest chain any walk follows; a longer one loops.
constexpr uint32_t MDF_Cul_MaxChain = 0x10000;

class MDF_Reader {
 public:
  MDF_Reader(char* cursor, const char* end) : start_(cursor), at_(cursor), end_(end) {
    if (cursor == nullptr || end == nullptr || end < cursor) Fail();
  }

  bool Ok() const { return ok_; }
  char* Here() const { return at_; }
  void Fail() {
    ok_ = false;
    at_ = const_cast<char*>(end_ != nullptr && start_ != nullptr && end_ >= start_ ? end_ : start_);
  }
  uint32_t Left() const { return ok_ ? static_cast<uint32_t>(end_ - at_) : 0u; }
  // True when count records of size bytes fit in what is left; fails the reader otherwise.
  bool Fits(uint64_t count, uint32_t size) {
    if (ok_ && count * size <= Left()) return true;
    Fail();
    return false;
  }
  // Bytes read so far, or MDF_Cul_LoadFailed.
  uint32_t Result() const { return ok_ ? static_cast<uint32_t>(at_ - start_) : MDF_Cul_LoadFailed; }

  uint32_t U32(uint32_t flags = LOA_eBinFlags_Normal) { return Scalar<4>(flags); }
  int32_t S32(uint32_t flags = LOA_eBinFlags_Normal) { return static_cast<int32_t>(Scalar<4>(flags)); }
  uint8_t U8(uint32_t flags = LOA_eBinFlags_Normal) { return static_cast<uint8_t>(Scalar<1>(flags)); }
  float F32(uint32_t flags = LOA_eBinFlags_Normal) {
    const uint32_t bits = Scalar<4>(flags);
    float f;
    __builtin_memcpy(&f, &bits, 4);
    return f;
  }
  void Vec(MATH_tdst_Vector_* v) {
    v->x = F32();
    v->y = F32();
    v->z = F32();
  }
  void Skip(uint32_t n) {
    if (!Fits(n, 1)) return;
    at_ += n;
  }
  // The next word without moving; 0 with ok false when it does not fit.
  uint32_t Peek(bool* ok) const {
    if (!ok_ || end_ - at_ < 4) {
      *ok = false;
      return 0;
    }
    *ok = true;
    return LOA_detail::Decode<4>(at_);
  }

 private:
  template <uint32_t N>
  uint32_t Scalar(uint32_t flags) {
    if (LOA_detail::IsAbsent(flags)) return 0;
    if (!ok_ || static_cast<uint64_t>(end_ - at_) < N) {
      Fail();
      return 0;
    }
    const uint32_t v = LOA_detail::Decode<N>(at_);
    at_ += N;
    return v;
  }

  char* start_;
  char* at_;
  const char* end_;
  bool ok_ = true;
};

// Makes a kind with its (owner, source) constructor; the source is passed only when it is of the kind.
template <class T, uint32_t kType>
MDF_Modifier* MDF_pst_Make(OBJ_tdst_GameObject_* owner, MDF_Modifier* source) {
  return new (std::nothrow)
      T(owner, source != nullptr && source->ul_Type == kType ? static_cast<T*>(source) : nullptr);
}

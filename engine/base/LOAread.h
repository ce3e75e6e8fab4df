// Typed readers of load buffers. Every loader decodes its file field by field at a load cursor (a char*
// passed by address) that each reader advances. Archive data is little-endian (a field's first byte is
// its least significant): these readers read in that order, through the host's one decoder. Fields
// marked LOA_eBinFlags_NotInBin are left out of the pre-built load streams of speed mode, so the same
// loader reads both forms.
//
// Host: every reader also takes the end of the buffer it reads. A field that would pass it reads as 0,
// leaves the cursor at the end and sets the loader's read error, instead of reading beyond the buffer.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "platform/host/byte_order.h"

enum LOA_eBinFlags_ : uint32_t {
  LOA_eBinFlags_Normal = 1,
  // The field is absent from binary data: inside a load stream it reads as 0 and takes no bytes.
  LOA_eBinFlags_NotInBin = 2,
};

// Speed mode: loads read the archive's pre-built load streams (cleared by "--bin-off").
extern uint32_t LOA_gb_SpeedMode;
// The byte order of archive data, which every typed reader reads in.
inline constexpr host::Endian LOA_kArchiveOrder = host::Endian::kLittle;
// True while speed mode is on and a load stream is being read.
extern int32_t BIG_gi_ReadMode;
inline bool LOA_IsBinaryData() { return LOA_gb_SpeedMode != 0 && BIG_gi_ReadMode == 2; }

// The loader's read error: set by any reader that met the end of its buffer; sticky until cleared.
bool LOA_ReadError();
void LOA_ClearReadError();

// The scalar readers are inline: loaders call them for every field, and most of a load's time went to
// the calls. The absence test and the bounds check stay in each of them.

namespace LOA_detail {
extern bool gb_ReadError;
// A field the buffer cannot hold: the cursor goes to the end and the read error is set.
[[gnu::cold, gnu::noinline]] void FailField(char** cursor, const char* end);

inline bool IsAbsent(uint32_t flags) {
  return (flags & LOA_eBinFlags_NotInBin) != 0 && LOA_IsBinaryData();
}

// Decodes an N-byte field at `at` in the archive's byte order; the caller has checked that it fits.
template <uint32_t N>
inline uint32_t Decode(const char* at) {
  static_assert(N == 1 || N == 2 || N == 4);
  return host::Load<N>(at, LOA_kArchiveOrder);
}

template <uint32_t N>
inline uint32_t ReadScalar(char** cursor, const char* end, uint32_t flags) {
  if (IsAbsent(flags)) return 0;
  const char* at = *cursor;
  if (at == nullptr || end == nullptr || at > end || static_cast<uint64_t>(end - at) < N) [[unlikely]] {
    FailField(cursor, end);
    return 0;
  }
  *cursor += N;
  return Decode<N>(at);
}
}  // namespace LOA_detail

inline int8_t _LOA_ReadChar(char** cursor, const char* end, uint32_t flags = LOA_eBinFlags_Normal) {
  return static_cast<int8_t>(LOA_detail::ReadScalar<1>(cursor, end, flags));
}
inline uint8_t _LOA_ReadUChar(char** cursor, const char* end, uint32_t flags = LOA_eBinFlags_Normal) {
  return static_cast<uint8_t>(LOA_detail::ReadScalar<1>(cursor, end, flags));
}
inline int16_t _LOA_ReadShort(char** cursor, const char* end, uint32_t flags = LOA_eBinFlags_Normal) {
  return static_cast<int16_t>(LOA_detail::ReadScalar<2>(cursor, end, flags));
}
inline uint16_t _LOA_ReadUShort(char** cursor, const char* end, uint32_t flags = LOA_eBinFlags_Normal) {
  return static_cast<uint16_t>(LOA_detail::ReadScalar<2>(cursor, end, flags));
}
inline int32_t _LOA_ReadLong(char** cursor, const char* end, uint32_t flags = LOA_eBinFlags_Normal) {
  return static_cast<int32_t>(LOA_detail::ReadScalar<4>(cursor, end, flags));
}
inline uint32_t _LOA_ReadULong(char** cursor, const char* end, uint32_t flags = LOA_eBinFlags_Normal) {
  return LOA_detail::ReadScalar<4>(cursor, end, flags);
}
inline int32_t _LOA_ReadInt(char** cursor, const char* end, uint32_t flags = LOA_eBinFlags_Normal) {
  return static_cast<int32_t>(LOA_detail::ReadScalar<4>(cursor, end, flags));
}
inline uint32_t _LOA_ReadUInt(char** cursor, const char* end, uint32_t flags = LOA_eBinFlags_Normal) {
  return LOA_detail::ReadScalar<4>(cursor, end, flags);
}
inline float _LOA_ReadFloat(char** cursor, const char* end, uint32_t flags = LOA_eBinFlags_Normal) {
  const uint32_t bits = LOA_detail::ReadScalar<4>(cursor, end, flags);
  float f;
  __builtin_memcpy(&f, &bits, 4);
  return f;
}

// count 32-bit fields in order into destination, as count calls of _LOA_ReadULong would read them.
void _LOA_ReadULongArray(char** cursor, const char* end, uint32_t* destination, uint32_t count,
                         uint32_t flags = LOA_eBinFlags_Normal);

// Copies length bytes to the destination when one is given; the cursor advances by length.
void _LOA_ReadCharArray(char** cursor, const char* end, char* destination, uint32_t length,
                        uint32_t flags = LOA_eBinFlags_Normal);
// A fixed-size text field of length bytes; with a destination the result is always terminated (its
// last byte is set to 0). Without one the field is skipped.
void _LOA_ReadString(char** cursor, const char* end, char* destination, uint32_t length,
                     uint32_t flags = LOA_eBinFlags_Normal);

// Structure readers: with a destination each field is read in order with the scalar readers (an absent
// structure reads as zeros and takes no bytes); without one the structure is skipped.
void _LOA_ReadVector(char** cursor, const char* end, MATH_tdst_Vector_* v,
                     uint32_t flags = LOA_eBinFlags_Normal);
void _LOA_ReadMatrix(char** cursor, const char* end, MATH_tdst_Matrix_* m,
                     uint32_t flags = LOA_eBinFlags_Normal);
void _LOA_ReadQuaternion(char** cursor, const char* end, MATH_tdst_Quaternion_* q,
                         uint32_t flags = LOA_eBinFlags_Normal);
void _LOA_ReadCompressedQuaternion(char** cursor, const char* end, MATH_tdst_CompressedQuaternion_* q,
                                   uint32_t flags = LOA_eBinFlags_Normal);
void _LOA_ReadUltraCompressedQuaternion(char** cursor, const char* end,
                                        MATH_tdst_UltraCompressedQuaternion_* q,
                                        uint32_t flags = LOA_eBinFlags_Normal);
void _LOA_ReadCompressedQuaternion10(char** cursor, const char* end, MATH_tdst_CompressedQuaternion10_* q,
                                     uint32_t flags = LOA_eBinFlags_Normal);
void _LOA_ReadCompressedVector(char** cursor, const char* end, MATH_tdst_CompressedVector_* v,
                               uint32_t flags = LOA_eBinFlags_Normal);
void _LOA_ReadUltraCompressedVector(char** cursor, const char* end, MATH_tdst_UltraCompressedVector_* v,
                                    uint32_t flags = LOA_eBinFlags_Normal);
// For the structure readers of the modules above (the script's records, say), the step every structure
// reader here begins with: without a destination the structure of `size` bytes is skipped (unless it is
// absent) and the result is true.
bool _LOA_SkipStruct(char** cursor, const char* end, const void* destination, uint32_t size, uint32_t flags);

// Byte-order helpers.
void SwapDWord(uint32_t* word);
void SwapByte(uint8_t* a, uint8_t* b);
float ReadAlignedFloat(const void* address);

// The header of each file in a load stream: data size, a word nothing reads, key.
struct LOA_tdstBinFileHeader_ {
  uint32_t ul_Size;
  uint32_t ul_Unused;
  uint32_t ul_Key;
};
constexpr uint32_t LOA_Cul_BinFileHeaderSize = 12;
void _LOA_ReadBinFileHeader(char** cursor, const char* end, LOA_tdstBinFileHeader_* header,
                            uint32_t flags = LOA_eBinFlags_Normal);

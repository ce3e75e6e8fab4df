// Typed readers of load buffers: one field at the load cursor, bounded by the buffer's end, in the
// archive's byte order, absent from binary data when flagged so.
#include "engine/base/LOAread.h"

#include <cstring>

#include "engine/base/BIGfat.h"

// Decodes load buffers into structures, moving the caller's cursor as it goes. A structure reader
// first lets _LOA_SkipStruct handle a missing destination; the vector and matrix readers then try
// ReadWords on the whole block and fall back to one scalar read per field when it declines. Byte
// and text fields go through Take. Running out of bytes ends in FailField, whose error flag stays
// set, so a loader can read a whole record and test LOA_ReadError once afterwards.
uint32_t LOA_gb_SpeedMode = 1;

bool LOA_detail::gb_ReadError = false;

void LOA_detail::FailField(char** cursor, const char* end) {
  gb_ReadError = true;
  // The cursor only moves forward: a null cursor, or one already at or past the end, stays where
  // it is.
  if (*cursor != nullptr && end != nullptr && *cursor < end) *cursor = const_cast<char*>(end);
}

namespace {

bool IsAbsent(uint32_t flags) { return LOA_detail::IsAbsent(flags); }

// Takes n bytes at the cursor, or fails the read (cursor to the end) when fewer are left.
const uint8_t* Take(char** cursor, const char* end, uint32_t n) {
  char* at = *cursor;
  // The null and order tests come first because the subtraction means something only for two
  // pointers into one buffer.
  if (at == nullptr || end == nullptr || at > end || static_cast<uint32_t>(end - at) < n) {
    LOA_detail::FailField(cursor, end);
    return nullptr;
  }
  *cursor = at + n;
  return reinterpret_cast<const uint8_t*>(at);
}

}  // namespace

bool LOA_ReadError() { return LOA_detail::gb_ReadError; }
void LOA_ClearReadError() { LOA_detail::gb_ReadError = false; }

void _LOA_ReadCharArray(char** cursor, const char* end, char* destination, uint32_t length, uint32_t flags) {
  // An absent field returns before the destination is touched, so its old bytes remain;
  // _LOA_ReadString relies on knowing this.
  if (IsAbsent(flags)) return;
  const uint8_t* b = Take(cursor, end, length);
  if (destination == nullptr || length == 0) return;
  if (b == nullptr) {
    // A field that does not fit is zeroed whole; the bytes that were left are not copied in part.
    std::memset(destination, 0, length);
    return;
  }
  std::memcpy(destination, b, length);
}

void _LOA_ReadString(char** cursor, const char* end, char* destination, uint32_t length, uint32_t flags) {
  if (destination == nullptr) {
    if (!IsAbsent(flags)) Take(cursor, end, length);
    return;
  }
  if (length == 0) return;
  // Makes an absent field read as an empty string, since _LOA_ReadCharArray then writes nothing.
  destination[0] = 0;
  _LOA_ReadCharArray(cursor, end, destination, length, flags);
  // The last byte of the field is given up for the terminator: an 8-byte field holding ABCDEFGH
  // yields ABCDEFG.
  destination[length - 1] = 0;
}

void SwapDWord(uint32_t* word) { *word = host::Reversed(*word); }

void SwapByte(uint8_t* a, uint8_t* b) {
  uint8_t t = *a;
  *a = *b;
  *b = t;
}

float ReadAlignedFloat(const void* address) {
  float f;
  // The copy works at any address and avoids reading the bytes through a float pointer.
  std::memcpy(&f, address, 4);
  return f;
}

void _LOA_ReadBinFileHeader(char** cursor, const char* end, LOA_tdstBinFileHeader_* header, uint32_t flags) {
  // Read field by field in every mode: the host never copies a record from a file's bytes.
  header->ul_Size = _LOA_ReadULong(cursor, end, flags);
  // Read although unused, because the key is found only by moving the cursor past this word.
  header->ul_Unused = _LOA_ReadULong(cursor, end, flags);
  header->ul_Key = _LOA_ReadULong(cursor, end, flags);
}

// True tells the caller to return at once. The size is the byte count in the file, which must
// equal the sum of the fields the caller would read, or the next field starts at the wrong place.
bool _LOA_SkipStruct(char** cursor, const char* end, const void* destination, uint32_t size, uint32_t flags) {
  if (destination != nullptr) return false;
  if (!IsAbsent(flags)) Take(cursor, end, size);
  return true;
}

namespace {

// n four-byte fields of a structure the buffer holds whole, decoded in one pass; false (nothing read)
// when the fields are absent or the buffer ends inside them, where the field-by-field readers decide.
bool ReadWords(char** cursor, const char* end, uint32_t* words, uint32_t n, uint32_t flags) {
  const char* at = *cursor;
  if (LOA_detail::IsAbsent(flags) || at == nullptr || end == nullptr || at > end ||
      static_cast<uint64_t>(end - at) < 4ull * n)
    return false;
  host::LoadWords(at, words, n, LOA_kArchiveOrder);
  *cursor += static_cast<size_t>(n) * 4;
  return true;
}

float AsFloat(uint32_t bits) { return ReadAlignedFloat(&bits); }

}  // namespace

void _LOA_ReadULongArray(char** cursor, const char* end, uint32_t* destination, uint32_t count,
                         uint32_t flags) {
  if (ReadWords(cursor, end, destination, count, flags)) return;
  // Reached for an absent array, which becomes zeros, or a short buffer: with 10 bytes left and a
  // count of 4, two words are decoded, the third fails and moves the cursor to the end, and the
  // last two are 0.
  for (uint32_t i = 0; i < count; ++i) destination[i] = _LOA_ReadULong(cursor, end, flags);
}

void _LOA_ReadVector(char** cursor, const char* end, MATH_tdst_Vector_* v, uint32_t flags) {
  if (_LOA_SkipStruct(cursor, end, v, 12, flags)) return;
  uint32_t w[3];
  if (ReadWords(cursor, end, w, 3, flags)) {
    v->x = AsFloat(w[0]);
    v->y = AsFloat(w[1]);
    v->z = AsFloat(w[2]);
    return;
  }
  // With 8 bytes left, x and y still get their values and z becomes 0 with the error set.
  v->x = _LOA_ReadFloat(cursor, end, flags);
  v->y = _LOA_ReadFloat(cursor, end, flags);
  v->z = _LOA_ReadFloat(cursor, end, flags);
}

void _LOA_ReadMatrix(char** cursor, const char* end, MATH_tdst_Matrix_* m, uint32_t flags) {
  if (_LOA_SkipStruct(cursor, end, m, 68, flags)) return;
  // 17 words are the 68 bytes skipped above: four groups of a vector and one float, then the type
  // word.
  uint32_t w[17];
  if (ReadWords(cursor, end, w, 17, flags)) {
    m->I = {AsFloat(w[0]), AsFloat(w[1]), AsFloat(w[2])};
    m->Sx = AsFloat(w[3]);
    m->J = {AsFloat(w[4]), AsFloat(w[5]), AsFloat(w[6])};
    m->Sy = AsFloat(w[7]);
    m->K = {AsFloat(w[8]), AsFloat(w[9]), AsFloat(w[10])};
    m->Sz = AsFloat(w[11]);
    m->T = {AsFloat(w[12]), AsFloat(w[13]), AsFloat(w[14])};
    m->w = AsFloat(w[15]);
    // Kept as an integer; only the first 16 words are float bits.
    m->lType = w[16];
    return;
  }
  // Must follow the same field order as the block decode above, since both read the same bytes.
  _LOA_ReadVector(cursor, end, &m->I, flags);
  m->Sx = _LOA_ReadFloat(cursor, end, flags);
  _LOA_ReadVector(cursor, end, &m->J, flags);
  m->Sy = _LOA_ReadFloat(cursor, end, flags);
  _LOA_ReadVector(cursor, end, &m->K, flags);
  m->Sz = _LOA_ReadFloat(cursor, end, flags);
  _LOA_ReadVector(cursor, end, &m->T, flags);
  m->w = _LOA_ReadFloat(cursor, end, flags);
  m->lType = _LOA_ReadULong(cursor, end, flags);
}

void _LOA_ReadQuaternion(char** cursor, const char* end, MATH_tdst_Quaternion_* q, uint32_t flags) {
  if (_LOA_SkipStruct(cursor, end, q, 16, flags)) return;
  q->x = _LOA_ReadFloat(cursor, end, flags);
  q->y = _LOA_ReadFloat(cursor, end, flags);
  q->z = _LOA_ReadFloat(cursor, end, flags);
  q->w = _LOA_ReadFloat(cursor, end, flags);
}

void _LOA_ReadCompressedQuaternion(char** cursor, const char* end, MATH_tdst_CompressedQuaternion_* q,
                                   uint32_t flags) {
  if (_LOA_SkipStruct(cursor, end, q, 6, flags)) return;
  // Three signed 16-bit values, 6 bytes, are stored as read; no scaling happens here.
  q->x = _LOA_ReadShort(cursor, end, flags);
  q->y = _LOA_ReadShort(cursor, end, flags);
  q->z = _LOA_ReadShort(cursor, end, flags);
}

void _LOA_ReadUltraCompressedQuaternion(char** cursor, const char* end,
                                        MATH_tdst_UltraCompressedQuaternion_* q, uint32_t flags) {
  if (_LOA_SkipStruct(cursor, end, q, 4, flags)) return;
  // One 16-bit field and two single bytes make up the 4 bytes, in this order.
  q->s = _LOA_ReadShort(cursor, end, flags);
  q->a = _LOA_ReadChar(cursor, end, flags);
  q->b = _LOA_ReadChar(cursor, end, flags);
}

void _LOA_ReadCompressedQuaternion10(char** cursor, const char* end, MATH_tdst_CompressedQuaternion10_* q,
                                     uint32_t flags) {
  if (_LOA_SkipStruct(cursor, end, q, 4, flags)) return;
  // The packed word is stored whole and not split into components here.
  q->ul = _LOA_ReadULong(cursor, end, flags);
}

void _LOA_ReadCompressedVector(char** cursor, const char* end, MATH_tdst_CompressedVector_* v,
                               uint32_t flags) {
  if (_LOA_SkipStruct(cursor, end, v, 6, flags)) return;
  v->x = _LOA_ReadShort(cursor, end, flags);
  v->y = _LOA_ReadShort(cursor, end, flags);
  v->z = _LOA_ReadShort(cursor, end, flags);
}

void _LOA_ReadUltraCompressedVector(char** cursor, const char* end, MATH_tdst_UltraCompressedVector_* v,
                                    uint32_t flags) {
  if (_LOA_SkipStruct(cursor, end, v, 4, flags)) return;
  v->s = _LOA_ReadShort(cursor, end, flags);
  v->a = _LOA_ReadChar(cursor, end, flags);
  v->b = _LOA_ReadChar(cursor, end, flags);
}

#include "engine/anim/EVEinterpolationkey.h"

#include <cstddef>
#include <cstring>

#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrixAdvanced.h"

namespace {

bool IsPackedWord(uintptr_t word) { return (word & 1u) != 0; }
uint16_t PackedType(uintptr_t word) { return static_cast<uint16_t>(word >> 16); }
int32_t PackedSize(uintptr_t word) { return static_cast<int32_t>((word & 0xFFFFu) >> 1); }

// A symmetric key holds, until the track is resolved, the file's word naming the key it mirrors, not
// its own data: no key may read its type or value from it while loading.
bool HoldsOwnKey(const EVE_tdst_Event_* event) { return (event->w_Flags & EVE_C_EventFlag_Symetric) == 0; }

bool IsInline(const EVE_tdst_Track_* track) {
  return track != nullptr && (track->w_Type & EVE_C_KeyFormat_Inline) != 0;
}

// Bytes of the value a type names; the time-warp table follows them.
uint32_t ValueBytes(uint16_t type) {
  if ((type & (EVE_C_Key_Pos | EVE_C_Key_BezierPos)) != 0)
    return (type & (EVE_C_Key_Pos | EVE_C_Key_BezierPos)) == EVE_C_Key_BezierPos ? 36 : 12;
  if ((type & EVE_C_Key_Scale) != 0) return 12;
  if ((type & EVE_C_Key_Matrix) != 0) return 68;
  if ((type & EVE_C_Key_Quaternion) != 0) return 4;
  return 0;
}

// Bytes of the key's value area (after the record's head), 0 without a key.
uint32_t ValueRoom(const EVE_tdst_Event_* event, const EVE_tdst_Track_* track) {
  if (IsInline(track)) return 4;
  if (event->p_Data == 0) return 0;
  if (IsPackedWord(event->p_Data)) {
    const int32_t s = PackedSize(event->p_Data);
    return s > 4 ? static_cast<uint32_t>(s - 4) : 0;
  }
  int16_t size;
  std::memcpy(&size, reinterpret_cast<const char*>(event->p_Data), 2);
  return size > 4 ? static_cast<uint32_t>(size - 4) : 0;
}

int32_t EventIndex(const EVE_tdst_Event_* event, const EVE_tdst_Track_* track) {
  if (track == nullptr || track->pst_AllEvents == nullptr) return -1;
  const ptrdiff_t i = event - track->pst_AllEvents;
  return i >= 0 && i < track->uw_NumEvents ? static_cast<int32_t>(i) : -1;
}

void StoreWord(char* at, uint32_t w) { std::memcpy(at, &w, 4); }
void StoreFloat(char* at, float f) { std::memcpy(at, &f, 4); }
void StoreVector(char* at, const MATH_tdst_Vector_& v) {
  StoreFloat(at, v.x);
  StoreFloat(at + 4, v.y);
  StoreFloat(at + 8, v.z);
}

}  // namespace

uint16_t EVE_w_Event_InterpolationKey_GetType(const EVE_tdst_Event_* event, const EVE_tdst_Track_* track) {
  if (IsInline(track)) return track->w_Type;
  if (event->p_Data == 0) return 0;
  if (IsPackedWord(event->p_Data)) return PackedType(event->p_Data);
  uint16_t type;
  std::memcpy(&type, reinterpret_cast<const char*>(event->p_Data) + 2, 2);
  return type;
}

void* EVE_p_GetPdata(const EVE_tdst_Event_* event, const EVE_tdst_Track_* track) {
  if (IsInline(track)) return const_cast<uintptr_t*>(&event->p_Data);
  if (event->p_Data == 0) return nullptr;
  if (IsPackedWord(event->p_Data)) {
    const int32_t index = EventIndex(event, track);
    const int32_t s = PackedSize(event->p_Data);
    if (index < 0 || track->pst_DataBlock == nullptr || s < 4) return nullptr;
    // A packed word taken by a reference from another track must still fall inside this track's block.
    const uint64_t offset = static_cast<uint64_t>(s - 4) * static_cast<uint32_t>(index);
    if (offset + static_cast<uint32_t>(s - 4) > track->ul_DataBlockSize) return nullptr;
    return track->pst_DataBlock + offset;
  }
  return reinterpret_cast<char*>(event->p_Data) + 4;
}

namespace {
// The value when the type names `kind` and the key holds `bytes` of it.
void* ValueOf(const EVE_tdst_Event_* event, const EVE_tdst_Track_* track, uint16_t type, uint16_t kind,
              uint32_t bytes) {
  if (type == 0xFFFF || (type & kind) == 0 || ValueRoom(event, track) < bytes) return nullptr;
  return EVE_p_GetPdata(event, track);
}
}  // namespace

MATH_tdst_Vector_* EVE_pst_Event_InterpolationKey_GetPos(const EVE_tdst_Event_* event,
                                                         const EVE_tdst_Track_* track) {
  const uint16_t type = EVE_w_Event_InterpolationKey_GetType(event, track);
  return static_cast<MATH_tdst_Vector_*>(
      ValueOf(event, track, type, EVE_C_Key_Pos | EVE_C_Key_BezierPos, 12));
}

MATH_tdst_Vector_* EVE_pst_Event_InterpolationKey_GetScale(const EVE_tdst_Event_* event,
                                                           const EVE_tdst_Track_* track) {
  const uint16_t type = EVE_w_Event_InterpolationKey_GetType(event, track);
  return static_cast<MATH_tdst_Vector_*>(ValueOf(event, track, type, EVE_C_Key_Scale, 12));
}

MATH_tdst_Matrix_* EVE_pst_Event_InterpolationKey_GetRotation(const EVE_tdst_Event_* event,
                                                              const EVE_tdst_Track_* track) {
  const uint16_t type = EVE_w_Event_InterpolationKey_GetType(event, track);
  return static_cast<MATH_tdst_Matrix_*>(ValueOf(event, track, type, EVE_C_Key_Matrix, 68));
}

MATH_tdst_CompressedQuaternion10_* EVE_pst_Event_InterpolationKey_GetQuaternionPtr(
    const EVE_tdst_Event_* event, const EVE_tdst_Track_* track, uint16_t type) {
  if (IsInline(track)) type = track->w_Type;
  return static_cast<MATH_tdst_CompressedQuaternion10_*>(
      ValueOf(event, track, type, EVE_C_Key_Quaternion, 4));
}

float* EVE_pf_Event_InterpolationKey_GetTime(const EVE_tdst_Event_* event, const EVE_tdst_Track_* track) {
  const uint16_t type = EVE_w_Event_InterpolationKey_GetType(event, track);
  if (type == 0xFFFF || (type & EVE_C_Key_TimeWarp) == 0 || IsInline(track)) return nullptr;
  const uint32_t offset = ValueBytes(type);
  const uint32_t room = ValueRoom(event, track);
  // The table must lie inside the key: its count and the 2n - 1 floats it names.
  if (room < offset + 8) return nullptr;
  // A packed key whose data falls outside its track's block has none.
  char* data = static_cast<char*>(EVE_p_GetPdata(event, track));
  if (data == nullptr) return nullptr;
  char* table = data + offset;
  uint32_t n;
  std::memcpy(&n, table, 4);
  if (n == 0 || n > (room - offset) / 8) return nullptr;
  return reinterpret_cast<float*>(table);
}

MATH_tdst_Vector_* EVE_pst_Event_InterpolationKey_GetNextValue(const EVE_tdst_Event_*,
                                                               const EVE_tdst_Track_*) {
  return nullptr;
}

void EVE_Event_InterpolationKey_GetQuaternion(MATH_tdst_Quaternion_* q, const EVE_tdst_Event_* event,
                                              const EVE_tdst_Track_* track) {
  const uint16_t type = EVE_w_Event_InterpolationKey_GetType(event, track);
  const auto* p = EVE_pst_Event_InterpolationKey_GetQuaternionPtr(event, track, type);
  if (p == nullptr) {
    *q = {0.0f, 0.0f, 0.0f, 1.0f};
    return;
  }
  uint32_t word;
  std::memcpy(&word, p, 4);
  if ((type & 0x3000) != 0) {
    // Four signed bytes x, y, z, w in the order the console held the word: x in its top byte.
    MATH_tdst_CompressedQuaternion8_ c8;
    c8.x = static_cast<signed char>(word >> 24);
    c8.y = static_cast<signed char>(word >> 16);
    c8.z = static_cast<signed char>(word >> 8);
    c8.w = static_cast<signed char>(word);
    c8.Get(q);
  } else {
    MATH_tdst_CompressedQuaternion10_ c10{word};
    c10.Get(q);
  }
}

float EVE_f_TimeWarp(const float* table, float t) {
  uint32_t n;
  std::memcpy(&n, table, 4);
  const float* f = table + 1;  // s0, t1, s1, ... t(n-1), s(n-1)
  float sum = 0.0f;
  float start = 0.0f;
  uint32_t k = 0;
  while (k + 1 < n) {
    const float next = f[2 * k + 1];
    if (next > t) break;
    sum += f[2 * k] * (next - start);
    start = next;
    ++k;
  }
  return sum + f[2 * k] * (t - start);
}

float EVE_f_Event_InterpolationKey_InterpolateTime(const EVE_tdst_Event_* event, const EVE_tdst_Track_* track,
                                                   float t) {
  if (!EVE_b_Event_IsOfType(event, EVE_C_EventFlag_InterpolationKey)) return t;
  const float* table = EVE_pf_Event_InterpolationKey_GetTime(event, track);
  return table != nullptr ? EVE_f_TimeWarp(table, t) : t;
}

namespace {

// A key's value as it is read, before it is checked against the key's size and the block.
struct KeyValue {
  char bytes[68] = {};
  uint32_t warpCount = 0;
  uint32_t valueBytes = 0;
  uint32_t keyBytes = 0;  // value plus time-warp table
  uint32_t cq10 = 0;
  bool isQuaternion = false;
};

// The key's size and type: read, taken from the track's first key (packed and shared keys) or from the
// track (inline keys). False when the first key cannot give them.
bool ReadKeyHead(const EVE_tdst_Event_* event, char** cursor, const char* end, const EVE_tdst_Track_* track,
                 uint32_t loadFlags, int32_t* size, uint16_t* type) {
  const bool packedNext = (loadFlags & EVE_C_KeyLoad_PackedNext) != 0;
  const bool shared = (loadFlags & EVE_C_KeyLoad_SharedType) != 0;
  const bool inlineKey = IsInline(track);
  const EVE_tdst_Event_* first = track->pst_AllEvents;
  const bool isFirst = first == event;
  *size = 0;
  if (!packedNext) {
    *size = _LOA_ReadShort(cursor, end);
  } else if (inlineKey) {
    *size = 8;
  } else {
    if (isFirst || !HoldsOwnKey(first) || !IsPackedWord(first->p_Data)) return false;
    *size = PackedSize(first->p_Data);
  }
  *type = 0;
  if (!shared) {
    *type = _LOA_ReadUShort(cursor, end);
  } else {
    if (isFirst || !HoldsOwnKey(first)) return false;
    *type = EVE_w_Event_InterpolationKey_GetType(first, track);
  }
  if (inlineKey) *type = track->w_Type;
  // Text data carries 16-byte quaternions that the loader compresses.
  if (!LOA_IsBinaryData() && (*type & 0x14) == EVE_C_Key_Quaternion) {
    if (!packedNext) *size = 8;
    if (!shared) *type |= 0x4000;
  }
  return true;
}

// A compressed rotation key: absolute, or a change from the previous key's quaternion added in 16-bit
// arithmetic. It is kept as a 10-bit compressed quaternion. False when there is no previous quaternion.
bool ReadCompressedRotation(char** cursor, const char* end, uint16_t type, const EVE_tdst_Event_* previous,
                            const EVE_tdst_Track_* track, KeyValue* k) {
  MATH_tdst_Quaternion_ q;
  if ((type & EVE_C_Key_AbsoluteCQ) != 0) {
    MATH_tdst_CompressedQuaternion_ cq;
    _LOA_ReadCompressedQuaternion(cursor, end, &cq);
    MATH_UncompressUnitQuaternion(&q, &cq);
  } else {
    if (previous == nullptr || !EVE_b_Event_IsOfType(previous, EVE_C_EventFlag_InterpolationKey) ||
        !HoldsOwnKey(previous))
      return false;
    const uint16_t previousType = EVE_w_Event_InterpolationKey_GetType(previous, track);
    if (EVE_pst_Event_InterpolationKey_GetQuaternionPtr(previous, track, previousType) == nullptr)
      return false;
    MATH_tdst_Quaternion_ base;
    EVE_Event_InterpolationKey_GetQuaternion(&base, previous, track);
    MATH_tdst_CompressedQuaternion_ cq;
    MATH_CompressUnitQuaternion(&cq, &base);
    MATH_tdst_UltraCompressedQuaternion_ d;
    _LOA_ReadUltraCompressedQuaternion(cursor, end, &d);
    auto add = [](int16_t a, int32_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a + b)); };
    if ((type & EVE_C_Key_DeltaX) != 0) {
      cq.x = add(cq.x, d.s), cq.y = add(cq.y, d.a), cq.z = add(cq.z, d.b);
    } else if ((type & EVE_C_Key_DeltaY) != 0) {
      cq.x = add(cq.x, d.a), cq.y = add(cq.y, d.s), cq.z = add(cq.z, d.b);
    } else {
      cq.x = add(cq.x, d.a), cq.y = add(cq.y, d.b), cq.z = add(cq.z, d.s);
    }
    MATH_UncompressUnitQuaternion(&q, &cq);
  }
  MATH_tdst_CompressedQuaternion10_ c10;
  c10.Set(&q);
  k->cq10 = c10.ul;
  k->isQuaternion = true;
  k->valueBytes = k->keyBytes = 4;
  StoreWord(k->bytes, k->cq10);
  return true;
}

// A compressed position key, kept as a vector.
void ReadCompressedPosition(char** cursor, const char* end, uint16_t type, KeyValue* k) {
  MATH_tdst_Vector_ v{0.0f, 0.0f, 0.0f};
  MATH_tdst_CompressedVector_ cv;
  MATH_tdst_UltraCompressedVector_ uv;
  switch (type & EVE_C_Key_Compression) {
    case 0x3000:
      _LOA_ReadCompressedVector(cursor, end, &cv);
      MATH_UncompressAbsoluteVector(&v, &cv);
      break;
    case 0x1000:
      _LOA_ReadCompressedVector(cursor, end, &cv);
      MATH_UncompressRelativeVector(&v, &cv);
      break;
    case 0x2000:
      _LOA_ReadUltraCompressedVector(cursor, end, &uv);
      MATH_UltraUncompressXVector(&v, &uv);
      break;
    case 0x4000:
      _LOA_ReadUltraCompressedVector(cursor, end, &uv);
      MATH_UltraUncompressYVector(&v, &uv);
      break;
    case 0x8000:
      _LOA_ReadUltraCompressedVector(cursor, end, &uv);
      MATH_UltraUncompressZVector(&v, &uv);
      break;
    default:
      break;
  }
  k->valueBytes = k->keyBytes = 12;
  StoreVector(k->bytes, v);
}

// An uncompressed key: its value by the type, then its time-warp table's length when the key's size
// leaves room for one (`limit` bytes from `start`). False when the table is empty or longer than the
// rest of the file.
bool ReadPlainKey(char** cursor, const char* end, uint16_t type, const char* start, int32_t limit,
                  KeyValue* k) {
  k->valueBytes = ValueBytes(type);
  const uint16_t pos = type & (EVE_C_Key_Pos | EVE_C_Key_BezierPos);
  if (pos == EVE_C_Key_BezierPos) {
    for (int i = 0; i < 3; ++i) {
      MATH_tdst_Vector_ v;
      _LOA_ReadVector(cursor, end, &v);
      StoreVector(k->bytes + 12 * i, v);
    }
  } else if (pos == EVE_C_Key_Pos || (pos == 0 && (type & EVE_C_Key_Scale) != 0)) {
    MATH_tdst_Vector_ v;
    _LOA_ReadVector(cursor, end, &v);
    StoreVector(k->bytes, v);
  } else if (pos == 0 && (type & 0x14) == EVE_C_Key_Matrix) {
    MATH_tdst_Matrix_ m;
    _LOA_ReadMatrix(cursor, end, &m);
    std::memcpy(k->bytes, &m, 68);
  } else if (pos == 0 && (type & 0x14) == EVE_C_Key_Quaternion) {
    k->isQuaternion = true;
    if (LOA_IsBinaryData()) {
      MATH_tdst_CompressedQuaternion10_ c10;
      _LOA_ReadCompressedQuaternion10(cursor, end, &c10);
      k->cq10 = c10.ul;
    } else {
      MATH_tdst_Quaternion_ q;
      _LOA_ReadQuaternion(cursor, end, &q);
      MATH_tdst_CompressedQuaternion10_ c10;
      c10.Set(&q);
      k->cq10 = c10.ul;
    }
    StoreWord(k->bytes, k->cq10);
  } else if (pos == 0) {
    // A matrix and a quaternion named at once: the matrix form is the first the type names.
    MATH_tdst_Matrix_ m;
    _LOA_ReadMatrix(cursor, end, &m);
    std::memcpy(k->bytes, &m, 68);
  }
  // A position and a Bezier position named at once read no value; the value area stays zero.
  k->keyBytes = k->valueBytes;
  if ((type & EVE_C_Key_TimeWarp) != 0 && static_cast<int32_t>(*cursor - start) < limit) {
    k->warpCount = _LOA_ReadULong(cursor, end);
    // Fixed: a table without segments would read -1 floats; it is refused, as is a table longer than
    // the rest of the file.
    if (k->warpCount == 0) return false;
    const uint64_t floats = 2ull * k->warpCount - 1;
    if (static_cast<uint64_t>(end - *cursor) < 4 * floats) return false;
    k->keyBytes = static_cast<uint32_t>(k->valueBytes + 4 + 4 * floats);
  }
  return true;
}

// Stores a key read whole into the track's block (its head unless packed, the value, the time-warp table
// read from the file); the bytes of the block it takes go to `stored`. False when the size or the block
// cannot hold it.
bool StoreKey(EVE_tdst_Event_* event, char** cursor, const char* end, char* block, uint32_t room,
              int32_t size, uint16_t type, bool packed, const KeyValue& k, uint32_t* stored) {
  // Fixed: a size below the key's head (a negative stride for packed keys) or below the value it holds is
  // refused. Host: keys are kept at 4-byte boundaries, so a size that is not a multiple of 4 is refused too.
  if (size < 4 || (size & 3) != 0 || static_cast<uint32_t>(size) - 4 < k.keyBytes) return false;
  const uint32_t memory = packed ? static_cast<uint32_t>(size) - 4 : static_cast<uint32_t>(size);
  if (memory > room || block == nullptr) return false;
  char* at = block;
  if (packed) {
    event->p_Data = (static_cast<uintptr_t>(type) << 16) | (static_cast<uint32_t>(size) * 2 + 1);
  } else {
    const int16_t s16 = static_cast<int16_t>(size);
    std::memcpy(at, &s16, 2);
    std::memcpy(at + 2, &type, 2);
    at += 4;
    event->p_Data = reinterpret_cast<uintptr_t>(block);
  }
  std::memset(at, 0, static_cast<uint32_t>(size) - 4);
  std::memcpy(at, k.bytes, k.valueBytes);
  if (k.warpCount != 0) {
    StoreWord(at + k.valueBytes, k.warpCount);
    for (uint32_t i = 0; i < 2 * k.warpCount - 1; ++i)
      StoreFloat(at + k.valueBytes + 4 + 4 * i, _LOA_ReadFloat(cursor, end));
  }
  *stored = memory;
  return true;
}

}  // namespace

int32_t EVE_Event_InterpolationKey_Load(EVE_tdst_Event_* event, const EVE_tdst_Event_* previous,
                                        char** cursor, const char* end, char* block, uint32_t room,
                                        EVE_tdst_Track_* track, uint32_t loadFlags, uint32_t* stored) {
  *stored = 0;
  const char* start = *cursor;
  const bool packedNext = (loadFlags & EVE_C_KeyLoad_PackedNext) != 0;
  const bool shared = (loadFlags & EVE_C_KeyLoad_SharedType) != 0;
  const bool packed = packedNext || (loadFlags & EVE_C_KeyLoad_PackedFirst) != 0;
  int32_t size = 0;
  uint16_t type = 0;
  if (!ReadKeyHead(event, cursor, end, track, loadFlags, &size, &type)) return -1;

  KeyValue k;
  if ((type & 0x14) != 0 && (type & 0x780) != 0) {
    if (!ReadCompressedRotation(cursor, end, type, previous, track, &k)) return -1;
    size = 8;
  } else if ((type & (EVE_C_Key_Pos | EVE_C_Key_BezierPos)) != 0 && (type & EVE_C_Key_Compression) != 0) {
    ReadCompressedPosition(cursor, end, type, &k);
    size = 16;
  } else if ((type & (EVE_C_Key_Pos | EVE_C_Key_Scale | EVE_C_Key_Matrix | EVE_C_Key_Quaternion |
                      EVE_C_Key_BezierPos)) != 0) {
    const int32_t limit = size - (packedNext ? 2 : 0) - (shared ? 2 : 0);
    if (!ReadPlainKey(cursor, end, type, start, limit, &k)) return -1;
  }
  if (LOA_ReadError()) return -1;

  if (IsInline(track)) {
    // The data word is the compressed quaternion itself; the track has no block.
    if (!k.isQuaternion) return -1;
    if (k.warpCount != 0) *cursor += 4 * (2 * k.warpCount - 1);  // no room for a table: it is passed over
    event->p_Data = k.cq10;
    return static_cast<int32_t>(*cursor - start);
  }
  if (!StoreKey(event, cursor, end, block, room, size, type, packed, k, stored)) return -1;
  return static_cast<int32_t>(*cursor - start);
}

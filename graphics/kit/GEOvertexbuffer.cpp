/*
 * Stores mesh components in as few memory blocks as their entry counts allow and converts them
 * between floats and fixed point. The creation calls and Load pass through Clear and Build, which
 * set a pointer, stride and count per stream; readers and writers then find an entry from the
 * pointer and stride alone. A group whose storage cannot be had ends with count 0, so code that
 * fills a new buffer goes by the buffer's own counts and not by those it asked for. Writing ends
 * with a cache flush, through Unlock or at the end of Load.
 */
#include "graphics/kit/GEOvertexbuffer.h"

#include <cstring>

#include "framework/MEMdyn.h"
#include "graphics/kit/GEOdisplay.h"
#include "graphics/kit/GEOread.h"
#include "platform/os/os_memory.h"

namespace {

// Element sizes in bytes by compression mode, in stream order.
constexpr uint8_t kElementSize[3][GEO_VB_NbStreams] = {
    {12, 12, 4, 4, 8, 8},
    {6, 3, 4, 4, 4, 4},
    {3, 3, 4, 4, 4, 4},
};
// Stream numbers and mask bits run in different orders, so a shift by the stream number will not
// do: stream 3 is the constant colour with bit 32, while 1 << 3 = 8 is texture coordinate 0.
constexpr uint32_t kStreamBit[GEO_VB_NbStreams] = {GEO_VB_Cul_Position,  GEO_VB_Cul_Normal,
                                                   GEO_VB_Cul_Color,     GEO_VB_Cul_ColorConst,
                                                   GEO_VB_Cul_TexCoord0, GEO_VB_Cul_TexCoord1};

// Scaled, rounded half away from zero and truncated. Host: a value beyond 32 bits (or NaN), whose
// conversion C++ leaves undefined, is stored as 0; inside 32 bits the stored type keeps the low bits.
int32_t Fix(float value, float scale) {
  // For example 1.5 at scale 512 gives 768, then 768.5, cut to 768; -0.3 at scale 128 gives -38.4,
  // then -38.9, cut to -38. Zero takes the subtracting branch and is still cut to 0.
  float s = value * scale;
  s = s > 0.0f ? s + 0.5f : s - 0.5f;
  // Written as a negated range test because NaN fails both comparisons and so lands here as well.
  if (!(s > -2147483648.0f && s < 2147483648.0f)) return 0;
  return static_cast<int32_t>(s);
}

// Copied bytewise because compressed entries need not be aligned: with position (6) and normal (3)
// in one block, the colour starts at byte 9 and a following texture coordinate at an odd offset
// too.
void Put16(uint8_t* at, int32_t v) {
  const uint16_t u = static_cast<uint16_t>(v);
  std::memcpy(at, &u, 2);
}
int16_t GetS16(const uint8_t* at) {
  int16_t v;
  std::memcpy(&v, at, 2);
  return v;
}
uint16_t GetU16(const uint8_t* at) {
  uint16_t v;
  std::memcpy(&v, at, 2);
  return v;
}

}  // namespace

GEO_VertexBuffer::GEO_VertexBuffer()
    : m_eUsage(Usage_Mem2),
      m_eCompression(Compression_None),
      m_aul_Count{},
      m_ap_Data{},
      m_auc_Stride{},
      m_bLocked(0) {}

// The delegated constructor has to run first: CopyFrom reaches Clear, which would otherwise free
// whatever the unset pointers held.
GEO_VertexBuffer::GEO_VertexBuffer(const GEO_VertexBuffer& source) : GEO_VertexBuffer() {
  CopyFrom(source, 1, 1, 1, 1, 1);
}

GEO_VertexBuffer& GEO_VertexBuffer::operator=(const GEO_VertexBuffer& source) {
  if (&source != this) CopyFrom(source, 1, 1, 1, 1, 1);
  return *this;
}

GEO_VertexBuffer::~GEO_VertexBuffer() {
  Clear();
  GEO_DisplayOnDestroy(this);
}

// Size 0 for an unknown stream or mode keeps the table from being indexed outside its bounds;
// Build then gets a stride of 0 and allocates nothing.
uint32_t GEO_VertexBuffer::ElementSize(uint32_t stream, uint32_t compression) {
  if (compression > Compression_8 || stream >= GEO_VB_NbStreams) return 0;
  return kElementSize[compression][stream];
}

// Position and normal together take 12 + 12 = 24 bytes as floats, 6 + 3 = 9 in 16-bit mode and 3 +
// 3 = 6 in 8-bit mode.
uint32_t GEO_VertexBuffer::VertexSize(uint32_t mask) const {
  uint32_t size = 0;
  for (uint32_t s = 0; s < GEO_VB_NbStreams; ++s)
    if ((mask & kStreamBit[s]) != 0) size += ElementSize(s, m_eCompression);
  return size;
}

// Depends on the usage the blocks were allocated with, so it must run before m_eUsage changes.
// Strides, usage and compression are left as they are; with count 0 and a null pointer they mean
// nothing until the next Build.
void GEO_VertexBuffer::Clear() {
  if (m_eUsage != Usage_FrameMemory) {
    bool freed[GEO_VB_NbStreams] = {};
    for (uint32_t s = 0; s < GEO_VB_NbStreams; ++s) {
      uint8_t* p = m_ap_Data[s];
      if (p == nullptr) continue;
      // A component inside the first entry of a stream freed before it shares that stream's block. Only
      // a freed stream starts its block, so its first entry lies inside it; the first entry of a stream
      // further into a block may reach past the block's end, onto the next block.
      bool shared = false;
      // Build puts the lowest-numbered stream of a group at the start of the block, so the owner
      // is met first. With position, normal and colour together the stride is 28: the normal at
      // +12 and the colour at +24 fall inside the first entry and are not freed again.
      for (uint32_t t = 0; t < s && !shared; ++t)
        shared = freed[t] && p >= m_ap_Data[t] && p < m_ap_Data[t] + m_auc_Stride[t];
      if (!shared) {
        _MEM_Free(p);
        freed[s] = true;
      }
    }
  }
  for (uint32_t s = 0; s < GEO_VB_NbStreams; ++s) {
    m_aul_Count[s] = 0;
    m_ap_Data[s] = nullptr;
  }
}

// Expects the counts, usage and compression to be set and the pointers to be null. It groups
// streams by equal count, then allocates one block per group. With 100 positions, normals and
// constant colours and 40 texture coordinates, all floats, it makes a block of 100 * 28 bytes with
// offsets 0, 12 and 24, and another of 40 * 8 bytes.
void GEO_VertexBuffer::Build() {
  struct Slot {
    uint32_t mask;
    uint32_t count;
  } slots[GEO_VB_NbStreams] = {};
  for (uint32_t s = 0; s < GEO_VB_NbStreams; ++s) {
    const uint32_t n = m_aul_Count[s];
    if (n == 0) continue;
    // Slots fill from the front, so the first free one comes after every count already seen. There
    // are as many slots as streams, so each stream finds a place even when all the counts differ.
    for (Slot& slot : slots) {
      if (slot.count == 0 || slot.count == n) {
        slot.count = n;
        slot.mask |= kStreamBit[s];
        break;
      }
    }
  }
  for (const Slot& slot : slots) {
    if (slot.count == 0) continue;
    const uint32_t stride = VertexSize(slot.mask);
    // Multiplied in 64 bits so that an oversized request is noticed instead of wrapping to a small
    // block: 48 bytes * 100,000,000 entries is 4.8 billion, more than 32 bits hold, and the group
    // gets no storage.
    const uint64_t bytes = static_cast<uint64_t>(stride) * slot.count;
    uint8_t* block = nullptr;
    if (bytes != 0 && bytes <= UINT32_MAX) {
      const uint32_t size = static_cast<uint32_t>(bytes);
      switch (m_eUsage) {
        case Usage_Mem2:
          block = static_cast<uint8_t*>(_MEM_p_Alloc2(size, "GEO_VertexBuffer"));
          break;
        case Usage_Default:
          block = static_cast<uint8_t*>(_MEM_p_Alloc(size, "GEO_VertexBuffer"));
          break;
        case Usage_FrameMemory:
          block = static_cast<uint8_t*>(GEO_p_DisplayFrameMemory(32, size));
          break;
      }
    }
    uint32_t offset = 0;
    for (uint32_t s = 0; s < GEO_VB_NbStreams; ++s) {
      if ((slot.mask & kStreamBit[s]) == 0) continue;
      if (block == nullptr) {
        // Host: a group without storage has no entries, so nothing writes or draws through it.
        m_aul_Count[s] = 0;
        continue;
      }
      m_ap_Data[s] = block + offset;
      // The widest entry, all six streams as floats, is 48 bytes, so the stride fits in a byte.
      m_auc_Stride[s] = static_cast<uint8_t>(stride);
      offset += ElementSize(s, m_eCompression);
    }
  }
}

// The other creation calls all end here. The new entries are not initialised; the caller has to
// write them.
void GEO_VertexBuffer::CreateWithConstColor(UsageType usage, uint32_t positions, uint32_t normals,
                                            uint32_t colors, uint32_t constColors, uint32_t texCoords0,
                                            uint32_t texCoords1, CompressionMode compression) {
  // Must come before the new usage is stored, because Clear decides from the old one whether the
  // blocks are to be freed.
  Clear();
  m_eUsage = usage;
  m_eCompression = compression;
  m_aul_Count[GEO_VB_Position] = positions;
  m_aul_Count[GEO_VB_Normal] = normals;
  m_aul_Count[GEO_VB_Color] = colors;
  m_aul_Count[GEO_VB_ColorConst] = constColors;
  m_aul_Count[GEO_VB_TexCoord0] = texCoords0;
  m_aul_Count[GEO_VB_TexCoord1] = texCoords1;
  Build();
}

void GEO_VertexBuffer::Create(UsageType usage, uint32_t positions, uint32_t normals, uint32_t colors,
                              uint32_t texCoords0, uint32_t texCoords1, CompressionMode compression) {
  CreateWithConstColor(usage, positions, normals, colors, positions, texCoords0, texCoords1, compression);
}

void GEO_VertexBuffer::CreateWithoutConstColor(UsageType usage, uint32_t positions, uint32_t normals,
                                               uint32_t colors, uint32_t texCoords0, uint32_t texCoords1,
                                               CompressionMode compression) {
  CreateWithConstColor(usage, positions, normals, colors, 0, texCoords0, texCoords1, compression);
}

// Of the old state only the usage survives; it is passed by value, before Clear runs. The
// compression mode goes back to floats.
void GEO_VertexBuffer::AllocColorConst(uint32_t count) {
  CreateWithConstColor(m_eUsage, 0, 0, 0, count, 0, 0, Compression_None);
}

void GEO_VertexBuffer::FlushAll() {
  // A stream's entries are a full stride apart, so the range is count * stride and not count *
  // element size. Streams sharing a block therefore flush largely the same bytes again.
  for (uint32_t s = 0; s < GEO_VB_NbStreams; ++s)
    if (m_ap_Data[s] != nullptr) DCFlushRange(m_ap_Data[s], m_aul_Count[s] * m_auc_Stride[s]);
}

// The lock is only a flag: the writers do not test it. What matters is that this call follows the
// last write, since the flush is what carries the data to main memory.
void GEO_VertexBuffer::Unlock() {
  m_bLocked = 0;
  FlushAll();
}

void GEO_VertexBuffer::CopyFrom(const GEO_VertexBuffer& source, int positions, int normals, int colors,
                                int texCoords0, int texCoords1) {
  // Copying onto itself would clear the buffer before anything was read from it.
  if (&source == this) return;
  // The copy takes over the source's usage, so a copy of a frame-memory buffer lives in frame
  // memory as well. It also gets a constant-colour stream as long as its positions, whose entries
  // are not copied from the source.
  Create(source.m_eUsage, positions ? source.GetNumPosition() : 0, normals ? source.GetNumNormal() : 0,
         colors ? source.GetNumColor() : 0, texCoords0 ? source.GetNumTexCoord0() : 0,
         texCoords1 ? source.GetNumTexCoord1() : 0, Compression_None);
  m_bLocked = 1;
  // The loops run to this buffer's counts, not the source's: where Build found no storage the
  // count is 0 and the loop writes nothing. The source is decoded from its own mode, so a 16-bit
  // 768 becomes the float 1.5.
  for (uint32_t i = 0; i < GetNumPosition(); ++i) {
    MATH_tdst_Vector_ v{};
    source.GetPositionCmpr(i, &v);
    SetPosition(i, v);
  }
  for (uint32_t i = 0; i < GetNumNormal(); ++i) {
    MATH_tdst_Vector_ v{};
    source.GetNormalCmpr(i, &v);
    SetNormal(i, v);
  }
  for (uint32_t i = 0; i < GetNumColor(); ++i) {
    uint32_t c = 0;
    source.GetColorCmpr(i, &c);
    SetColor(i, c);
  }
  for (uint32_t i = 0; i < GetNumTexCoord0(); ++i) {
    GEO_tdst_UV_ uv{};
    source.GetTexCoord0Cmpr(i, &uv);
    SetTexCoord0(i, uv);
  }
  for (uint32_t i = 0; i < GetNumTexCoord1(); ++i) {
    GEO_tdst_UV_ uv{};
    source.GetTexCoord1Cmpr(i, &uv);
    SetTexCoord1(i, uv);
  }
  Unlock();
}

// ---- Writers ------------------------------------------------------------------------------------------

void GEO_VertexBuffer::SetPosition(uint32_t entry, const MATH_tdst_Vector_& value) {
  if (m_eCompression == Compression_None)
    std::memcpy(Entry(GEO_VB_Position, entry), &value.x, 12);
  else
    SetPositionCmpr(entry, value);
}

void GEO_VertexBuffer::SetNormal(uint32_t entry, const MATH_tdst_Vector_& value) {
  if (m_eCompression == Compression_None)
    std::memcpy(Entry(GEO_VB_Normal, entry), &value.x, 12);
  else
    SetNormalCmpr(entry, value);
}

// A colour is the same four bytes in every mode, so there is nothing to encode.
void GEO_VertexBuffer::SetColor(uint32_t entry, uint32_t color) { SetColorCmpr(entry, color); }

void GEO_VertexBuffer::SetColorConst(uint32_t entry, uint32_t color) {
  std::memcpy(Entry(GEO_VB_ColorConst, entry), &color, 4);
}

void GEO_VertexBuffer::SetTexCoord0(uint32_t entry, const GEO_tdst_UV_& value) {
  if (m_eCompression == Compression_None)
    std::memcpy(Entry(GEO_VB_TexCoord0, entry), &value.fU, 8);
  else
    SetTexCoord0Cmpr(entry, value);
}

void GEO_VertexBuffer::SetTexCoord1(uint32_t entry, const GEO_tdst_UV_& value) {
  if (m_eCompression == Compression_None)
    std::memcpy(Entry(GEO_VB_TexCoord1, entry), &value.fU, 8);
  else
    SetTexCoord1Cmpr(entry, value);
}

// 16-bit mode has steps of 1/512 and holds -64 up to just under 64; 8-bit mode has steps of 1/128
// and holds -1 to 127/128. Only the low bits are kept, so values outside wrap: 100.0 in 16-bit
// mode becomes 51200, is read as -14336 and decodes to -28.0. The caller must keep positions in
// range.
void GEO_VertexBuffer::SetPositionCmpr(uint32_t entry, const MATH_tdst_Vector_& value) {
  uint8_t* at = Entry(GEO_VB_Position, entry);
  switch (m_eCompression) {
    case Compression_None:
      std::memcpy(at, &value.x, 12);
      break;
    case Compression_16:
      Put16(at, Fix(value.x, 512.0f));
      Put16(at + 2, Fix(value.y, 512.0f));
      Put16(at + 4, Fix(value.z, 512.0f));
      break;
    case Compression_8:
      at[0] = static_cast<uint8_t>(Fix(value.x, 128.0f));
      at[1] = static_cast<uint8_t>(Fix(value.y, 128.0f));
      at[2] = static_cast<uint8_t>(Fix(value.z, 128.0f));
      break;
  }
}

// Both compressed modes use three signed bytes and differ only in scale: 0.5 is stored as 32 in
// 16-bit mode and as 64 in 8-bit mode. The scales must match those in GetNormalCmpr.
void GEO_VertexBuffer::SetNormalCmpr(uint32_t entry, const MATH_tdst_Vector_& value) {
  uint8_t* at = Entry(GEO_VB_Normal, entry);
  float scale = 0.0f;
  switch (m_eCompression) {
    case Compression_None:
      std::memcpy(at, &value.x, 12);
      return;
    case Compression_16:
      scale = 64.0f;
      break;
    case Compression_8:
      scale = 128.0f;
      break;
    default:
      return;
  }
  at[0] = static_cast<uint8_t>(Fix(value.x, scale));
  at[1] = static_cast<uint8_t>(Fix(value.y, scale));
  at[2] = static_cast<uint8_t>(Fix(value.z, scale));
}

void GEO_VertexBuffer::SetColorCmpr(uint32_t entry, uint32_t color) {
  if (m_eCompression <= Compression_8) std::memcpy(Entry(GEO_VB_Color, entry), &color, 4);
}

// Signed with steps of 1/512 in both compressed modes, so coordinates may leave 0 to 1, as far as
// -64 or just under 64. For example 2.5 is stored as 1280.
void GEO_VertexBuffer::SetTexCoord0Cmpr(uint32_t entry, const GEO_tdst_UV_& value) {
  uint8_t* at = Entry(GEO_VB_TexCoord0, entry);
  if (m_eCompression == Compression_None) {
    std::memcpy(at, &value.fU, 8);
  } else if (m_eCompression <= Compression_8) {
    Put16(at, Fix(value.fU, 512.0f));
    Put16(at + 2, Fix(value.fV, 512.0f));
  }
}

// Here all 16 bits hold the fraction, unsigned: finer steps than texture coordinate 0, but only
// from 0 to 65535/65536. For example 0.25 is stored as 16384.
void GEO_VertexBuffer::SetTexCoord1Cmpr(uint32_t entry, const GEO_tdst_UV_& value) {
  uint8_t* at = Entry(GEO_VB_TexCoord1, entry);
  if (m_eCompression == Compression_None) {
    std::memcpy(at, &value.fU, 8);
  } else if (m_eCompression <= Compression_8) {
    Put16(at, Fix(value.fU, 65536.0f));
    Put16(at + 2, Fix(value.fV, 65536.0f));
  }
}

// ---- Readers ------------------------------------------------------------------------------------------

void GEO_VertexBuffer::GetPositionCmpr(uint32_t entry, MATH_tdst_Vector_* out) const {
  const uint8_t* at = Entry(GEO_VB_Position, entry);
  switch (m_eCompression) {
    case Compression_None:
      std::memcpy(&out->x, at, 12);
      break;
    case Compression_16:
      *out = {GetS16(at) / 512.0f, GetS16(at + 2) / 512.0f, GetS16(at + 4) / 512.0f};
      break;
    // The bytes are unsigned in memory, so the cast restores the sign: 0xE0 is -32 and decodes to
    // -0.25, where without the cast it would give 1.75.
    case Compression_8:
      *out = {static_cast<int8_t>(at[0]) / 128.0f, static_cast<int8_t>(at[1]) / 128.0f,
              static_cast<int8_t>(at[2]) / 128.0f};
      break;
  }
}

void GEO_VertexBuffer::GetNormalCmpr(uint32_t entry, MATH_tdst_Vector_* out) const {
  const uint8_t* at = Entry(GEO_VB_Normal, entry);
  float scale = 0.0f;
  switch (m_eCompression) {
    case Compression_None:
      std::memcpy(&out->x, at, 12);
      return;
    case Compression_16:
      scale = 64.0f;
      break;
    case Compression_8:
      scale = 128.0f;
      break;
    default:
      return;
  }
  *out = {static_cast<int8_t>(at[0]) / scale, static_cast<int8_t>(at[1]) / scale,
          static_cast<int8_t>(at[2]) / scale};
}

void GEO_VertexBuffer::GetColorCmpr(uint32_t entry, uint32_t* out) const {
  if (m_eCompression <= Compression_8) std::memcpy(out, Entry(GEO_VB_Color, entry), 4);
}

void GEO_VertexBuffer::GetTexCoord0Cmpr(uint32_t entry, GEO_tdst_UV_* out) const {
  const uint8_t* at = Entry(GEO_VB_TexCoord0, entry);
  if (m_eCompression == Compression_None)
    std::memcpy(&out->fU, at, 8);
  else if (m_eCompression <= Compression_8)
    *out = {GetS16(at) / 512.0f, GetS16(at + 2) / 512.0f};
}

void GEO_VertexBuffer::GetTexCoord1Cmpr(uint32_t entry, GEO_tdst_UV_* out) const {
  // Read as unsigned to match the writer: 0.5 is stored as 32768, which a signed read would turn
  // into -0.5.
  const uint8_t* at = Entry(GEO_VB_TexCoord1, entry);
  if (m_eCompression == Compression_None)
    std::memcpy(&out->fU, at, 8);
  else if (m_eCompression <= Compression_8)
    *out = {GetU16(at) / 65536.0f, GetU16(at + 2) / 65536.0f};
}

// The slot is shared by all buffers, not just this one, so copy the result before reading a second
// position, and do not call this from two threads at once. The same holds for the four accessors
// below.
const MATH_tdst_Vector_& GEO_VertexBuffer::GetPosition(uint32_t entry) const {
  static MATH_tdst_Vector_ slot;
  GetPositionCmpr(entry, &slot);
  return slot;
}

const MATH_tdst_Vector_& GEO_VertexBuffer::GetNormal(uint32_t entry) const {
  static MATH_tdst_Vector_ slot;
  GetNormalCmpr(entry, &slot);
  return slot;
}

const uint32_t& GEO_VertexBuffer::GetColor(uint32_t entry) const {
  static uint32_t slot;
  GetColorCmpr(entry, &slot);
  return slot;
}

const GEO_tdst_UV_& GEO_VertexBuffer::GetTexCoord0(uint32_t entry) const {
  static GEO_tdst_UV_ slot;
  GetTexCoord0Cmpr(entry, &slot);
  return slot;
}

const GEO_tdst_UV_& GEO_VertexBuffer::GetTexCoord1(uint32_t entry) const {
  static GEO_tdst_UV_ slot;
  GetTexCoord1Cmpr(entry, &slot);
  return slot;
}

// ---- Stream -------------------------------------------------------------------------------------------

bool GEO_VertexBuffer::Load(char** cursor, const char* end) {
  // The reader advances its own position; the caller's cursor is written only on success.
  GEO_Reader r(*cursor, end);
  const uint32_t version = r.U32();
  const uint32_t usage = r.U32();
  // Versions below 2 have no compression word and hold floats, so their header is 28 bytes instead
  // of 32.
  const uint32_t mode = version >= 2 ? r.U32() : 0;
  uint32_t counts[5];
  for (uint32_t& n : counts) n = r.U32();
  // The five file components, as streams; the constant colours are not in the file.
  constexpr uint32_t kFileStream[5] = {GEO_VB_Position, GEO_VB_Normal, GEO_VB_Color, GEO_VB_TexCoord0,
                                       GEO_VB_TexCoord1};
  constexpr uint32_t kValues[5] = {3, 3, 1, 2, 2};
  if (r.bad || usage > Usage_FrameMemory || mode > Compression_8) {
    Clear();
    return false;
  }
  // Element sizes in the file equal those in memory, so the sum is exact: 10 positions and 10
  // normals in 16-bit mode need 60 + 30 = 90 bytes. Checking it before Create keeps a damaged
  // count from causing a huge allocation, and means the reads in the copy loop cannot run out of
  // data.
  uint64_t bytes = 0;
  for (uint32_t k = 0; k < 5; ++k)
    bytes += static_cast<uint64_t>(counts[k]) * ElementSize(kFileStream[k], mode);
  if (bytes > r.Left()) {
    Clear();
    return false;
  }
  Create(static_cast<UsageType>(usage), counts[0], counts[1], counts[2], counts[3], counts[4],
         static_cast<CompressionMode>(mode));
  // Build reports missing storage only by setting counts to 0, so they are compared with the
  // file's. Without this the copy loop would write through null pointers.
  for (uint32_t k = 0; k < 5; ++k) {
    if (m_aul_Count[kFileStream[k]] != counts[k]) {  // no storage for it
      Clear();
      return false;
    }
  }
  m_bLocked = 1;
  for (uint32_t k = 0; k < 5; ++k) {
    const uint32_t s = kFileStream[k];
    // Bytes per single value: a position gives 12 / 3 = 4, 6 / 3 = 2 or 3 / 3 = 1 by mode, a
    // colour always 4 / 1 = 4. Values move as raw bits, with no conversion.
    const uint32_t width = ElementSize(s, mode) / kValues[k];
    // The file holds each component in one run, while memory may interleave them, so every entry
    // is placed through Entry and its stride.
    for (uint32_t i = 0; i < counts[k]; ++i) {
      uint8_t* at = Entry(s, i);
      for (uint32_t v = 0; v < kValues[k]; ++v, at += width) {
        if (width == 4) {
          const uint32_t x = r.U32();
          std::memcpy(at, &x, 4);
        } else if (width == 2) {
          const uint16_t x = r.U16();
          std::memcpy(at, &x, 2);
        } else {
          *at = r.U8();
        }
      }
    }
  }
  m_bLocked = 0;
  FlushAll();
  *cursor = r.at;
  return true;
}

// Count is in words, not bytes. For 19 words the first loop runs twice (16) and the second writes
// the other 3; for 0 nothing is written and the destination itself is returned.
uint32_t* speULongMemSet(uint32_t* destination, uint32_t value, uint32_t count) {
  uint32_t* p = destination;
  for (; count >= 8; count -= 8, p += 8) {
    p[0] = p[1] = p[2] = p[3] = p[4] = p[5] = p[6] = p[7] = value;
  }
  for (; count != 0; --count) *p++ = value;
  return p;
}

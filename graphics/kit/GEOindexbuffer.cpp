/*
 * Builds and edits ready-made indexed draw commands. Create turns a component mask into slot
 * offsets and a record size, allocates the block and writes its header; SetIndex and its wrappers
 * then fill the records. Load and CopyFrom both go through Create first, since the index accessors
 * depend on that layout. SyncVertexFormat later matches the command byte to the vertex buffer's
 * compression. It and Unlock end by flushing the data cache, so that the graphics processor reads
 * the bytes just written.
 */
#include "graphics/kit/GEOindexbuffer.h"

#include <cstring>

#include "framework/MEMdyn.h"
#include "graphics/kit/GEOdisplay.h"
#include "graphics/kit/GEOread.h"
#include "graphics/kit/GEOvertexbuffer.h"
#include "platform/host/bytes.h"
#include "platform/os/os_memory.h"

namespace {
// Indexed by slot number, so the order must follow GEO_IB_Slot.
constexpr uint32_t kMask[GEO_IB_NbSlots] = {GEO_IB_Cul_Position,  GEO_IB_Cul_Normal,
                                            GEO_IB_Cul_Color,     GEO_IB_Cul_TexCoord0,
                                            GEO_IB_Cul_TexCoord1, GEO_IB_Cul_MatrixIndex};
constexpr uint32_t kMaxVertices = 0xFFFF;
}  // namespace

GEO_IndexBuffer::GEO_IndexBuffer()
    : m_eUsage(Usage_Mem2),
      m_pData(nullptr),
      m_ulVertexCount(0),
      m_ulBlockSize(0),
      m_auc_Slot{GEO_IB_Cuc_NoSlot, GEO_IB_Cuc_NoSlot, GEO_IB_Cuc_NoSlot,
                 GEO_IB_Cuc_NoSlot, GEO_IB_Cuc_NoSlot, GEO_IB_Cuc_NoSlot},
      m_ucRecordSize(0),
      m_bLocked(0),
      m_bWide(0),
      m_bStrip(0) {}

// A constructor cannot report failure: if the block cannot be had, the copy is simply empty and
// GetData gives null.
GEO_IndexBuffer::GEO_IndexBuffer(const GEO_IndexBuffer& source) : GEO_IndexBuffer() {
  CopyFrom(source, 1, 1, 1, 1, 1, 1);
}

GEO_IndexBuffer::~GEO_IndexBuffer() {
  Clear();
  GEO_DisplayOnDestroy(this);
}

void GEO_IndexBuffer::Clear() {
  // m_pData points past the header, so the allocation starts three bytes before it. Slot offsets
  // and record size survive a clear, which means HasSlot alone does not prove there is data.
  if (m_pData != nullptr && m_eUsage != Usage_FrameMemory) _MEM_Free(m_pData - 3);
  m_pData = nullptr;
  m_ulVertexCount = 0;
  m_ulBlockSize = 0;
}

bool GEO_IndexBuffer::Create(UsageType usage, uint32_t vertexCount, int wide, uint32_t mask, int strip) {
  // Must run before m_eUsage changes: the old usage decides whether the old block is freed.
  Clear();
  m_eUsage = usage;
  m_bWide = wide != 0 ? 1 : 0;
  m_bStrip = strip != 0 ? 1 : 0;
  // The matrix byte comes first in a record, then the other components in slot order. Wide
  // position, colour, texture 0 and matrix give offsets 1, 3, 5 and 0, and a 7-byte record.
  const uint32_t w = m_bWide ? 2 : 1;
  const uint32_t m = (mask & GEO_IB_Cul_MatrixIndex) != 0 ? 1 : 0;
  uint32_t k = 0;
  for (uint32_t s = 0; s < GEO_IB_MatrixIndex; ++s)
    m_auc_Slot[s] = (mask & kMask[s]) != 0 ? static_cast<uint8_t>(m + (k++) * w) : GEO_IB_Cuc_NoSlot;
  m_auc_Slot[GEO_IB_MatrixIndex] = m != 0 ? 0 : GEO_IB_Cuc_NoSlot;
  m_ucRecordSize = static_cast<uint8_t>(m + k * w);
  // Host: the command's count is 16 bits; a larger element is refused rather than drawn short.
  if (vertexCount > kMaxVertices) return false;
  // Header plus records, rounded up to 32: ten 7-byte records need 73 bytes and get 96.
  const uint32_t size = (vertexCount * m_ucRecordSize + 3 + 31) & ~31u;
  uint8_t* block = usage == Usage_Mem2
                       ? static_cast<uint8_t*>(_MEM_p_AllocAlign2(size, 32, "GEO_IndexBuffer"))
                       : static_cast<uint8_t*>(GEO_p_DisplayFrameMemory(32, size));
  if (block == nullptr) return false;
  m_ulVertexCount = vertexCount;
  m_ulBlockSize = size;
  block[0] = m_bStrip ? GEO_IB_Cuc_TriangleStrip : GEO_IB_Cuc_Triangles;
  // High byte first, whatever the host's order: 300 vertices are stored as 01 2C.
  block[1] = static_cast<uint8_t>(vertexCount >> 8);
  block[2] = static_cast<uint8_t>(vertexCount);
  const uint32_t used = 3 + vertexCount * m_ucRecordSize;
  // Zero bytes are no-operations to the graphics processor, so the padding after the last record
  // draws nothing.
  std::memset(block + used, 0, size - used);
  m_pData = block + 3;
  return true;
}

bool GEO_IndexBuffer::Create(UsageType usage, uint32_t vertexCount, const GEO_VertexBuffer& vertices,
                             int matrix, int strip) {
  uint32_t mask = GEO_IB_Cul_Color;
  if (vertices.GetNumPosition() != 0) mask |= GEO_IB_Cul_Position;
  if (vertices.GetNumNormal() != 0) mask |= GEO_IB_Cul_Normal;
  if (vertices.GetNumTexCoord0() != 0) mask |= GEO_IB_Cul_TexCoord0;
  if (vertices.GetNumTexCoord1() != 0) mask |= GEO_IB_Cul_TexCoord1;
  if (matrix) mask |= GEO_IB_Cul_MatrixIndex;
  // One width serves all streams, so a single large one widens every index. At 254 entries the
  // highest index is 253; at 255 entries the records go wide, so a fitting 8-bit index never takes
  // the value 255.
  const int wide = vertices.GetNumPosition() > 254 || vertices.GetNumNormal() > 254 ||
                   vertices.GetNumColor() > 254 || vertices.GetNumTexCoord0() > 254 ||
                   vertices.GetNumTexCoord1() > 254;
  return Create(usage, vertexCount, wide, mask, strip);
}

uint32_t GEO_IndexBuffer::GetVertexCount() const {
  if (m_pData == nullptr) return 0;
  return host::ByteReader(m_pData - 2, 2, host::Endian::kBig).U16();  // the count word before the records
}

uint32_t GEO_IndexBuffer::GetNumTriangles() const {
  const uint32_t n = GetVertexCount();
  // A strip of 5 vertices has 3 triangles. The test below 3 keeps the unsigned subtraction from
  // wrapping.
  if (m_bStrip) return n < 3 ? 0 : n - 2;
  return n / 3;
}

uint32_t GEO_IndexBuffer::GetIndex(uint32_t slot, uint32_t vertex) const {
  // The slot must be present and the buffer created: an absent slot's marker, 255, would be added
  // as if it were an offset.
  const uint8_t* at = m_pData + vertex * m_ucRecordSize + m_auc_Slot[slot];
  if (slot == GEO_IB_MatrixIndex || !m_bWide) return at[0];
  return host::ByteReader(at, 2, host::Endian::kBig).U16();
}

void GEO_IndexBuffer::SetIndex(uint32_t slot, uint32_t vertex, uint32_t index) {
  uint8_t* at = m_pData + vertex * m_ucRecordSize + m_auc_Slot[slot];
  // The matrix slot is one byte even in wide records. The value is stored as given, so here the
  // caller passes 3k, unlike SetMatrixIndex, which multiplies.
  if (slot == GEO_IB_MatrixIndex || !m_bWide) {
    at[0] = static_cast<uint8_t>(index);
  } else {
    at[0] = static_cast<uint8_t>(index >> 8);
    at[1] = static_cast<uint8_t>(index);
  }
}

// For the matrix slot the result is the stored 3k, not the matrix number.
uint32_t GEO_IndexBuffer::MaxIndex(uint32_t slot) const {
  if (m_pData == nullptr || !HasSlot(slot)) return 0;
  uint32_t most = 0;
  for (uint32_t v = 0; v < m_ulVertexCount; ++v) {
    const uint32_t i = GetIndex(slot, v);
    if (i > most) most = i;
  }
  return most;
}

void GEO_IndexBuffer::Flush() {
  if (m_pData != nullptr) DCFlushRange(m_pData - 3, m_ulBlockSize);
}

void GEO_IndexBuffer::Unlock() {
  m_bLocked = 0;
  Flush();
}

void GEO_IndexBuffer::SyncVertexFormat(const GEO_VertexBuffer& vertices) {
  if (m_pData != nullptr) {
    // The byte is rebuilt from the bare command, so a second call with another compression leaves
    // no old format bits. A strip with 16-bit compression becomes 98 | 4 = 9C.
    const uint8_t base = m_bStrip ? GEO_IB_Cuc_TriangleStrip : GEO_IB_Cuc_Triangles;
    // Host: compression mode 2 has a vertex format of its own (the console kept the byte as it was, so
    // its 8-bit positions were read as floats).
    switch (vertices.GetCompression()) {
      case GEO_VertexBuffer::Compression_None:
        m_pData[-3] = base | GEO_IB_Cuc_VtxFmtFloat;
        break;
      case GEO_VertexBuffer::Compression_16:
        m_pData[-3] = base | GEO_IB_Cuc_VtxFmtCompressed16;
        break;
      case GEO_VertexBuffer::Compression_8:
        m_pData[-3] = base | GEO_IB_Cuc_VtxFmtCompressed8;
        break;
    }
  }
  m_bLocked = 0;
  Flush();
}

void GEO_IndexBuffer::CopyFrom(const GEO_IndexBuffer& source, int position, int normal, int color,
                               int texCoord0, int texCoord1, int matrix) {
  // Create clears this buffer first, which would destroy the source of a self-copy.
  if (&source == this) return;
  const int want[GEO_IB_NbSlots] = {position, normal, color, texCoord0, texCoord1, matrix};
  uint32_t mask = 0;
  for (uint32_t s = 0; s < GEO_IB_NbSlots; ++s)
    if (want[s] && source.HasSlot(s)) mask |= kMask[s];
  const uint32_t count = source.GetVertexCount();
  // The copy starts with the bare command byte; the source's format bits are not carried over, so
  // SyncVertexFormat has to set them for compressed vertices.
  if (!Create(source.m_eUsage, count, static_cast<int>(source.m_bWide), mask,
              static_cast<int>(source.m_bStrip)))
    return;
  m_bLocked = 1;
  for (uint32_t v = 0; v < count; ++v) {
    for (uint32_t s = 0; s < GEO_IB_MatrixIndex; ++s)
      if (HasSlot(s)) SetIndex(s, v, source.GetIndex(s, v));
    // The source gives 3k already, so it goes through SetIndex rather than being tripled again; a
    // stray 7 is rounded down to 6.
    if (HasMatrixIndices()) SetIndex(GEO_IB_MatrixIndex, v, source.GetMatrixIndex(v) / 3 * 3);
  }
  Unlock();
}

bool GEO_IndexBuffer::Load(char** cursor, const char* end) {
  // The stream holds one whole array per component, always with 16-bit indices, and these are
  // interleaved into records here.
  GEO_Reader r(*cursor, end);
  const uint32_t version = r.U32();
  const uint32_t usage = r.U32();
  const uint32_t count = r.U32();
  const uint32_t wide = r.U32();
  uint32_t mask = r.U32();
  if (version < 3) mask &= ~GEO_IB_Cul_MatrixIndex;
  const uint32_t strip = version >= 2 ? r.U32() : 0;
  uint32_t arrays = 0;
  for (uint32_t s = 0; s < GEO_IB_MatrixIndex; ++s)
    if ((mask & kMask[s]) != 0) ++arrays;
  // Summed in 64 bits so a huge count cannot wrap. 100 vertices with three index arrays and
  // matrices take 100 * 7 = 700 bytes.
  const uint64_t bytes =
      static_cast<uint64_t>(count) * (arrays * 2 + ((mask & GEO_IB_Cul_MatrixIndex) ? 1 : 0));
  if (r.bad || usage > Usage_FrameMemory || count > kMaxVertices || bytes > r.Left() ||
      !Create(static_cast<UsageType>(usage), count, static_cast<int>(wide != 0), mask,
              static_cast<int>(strip != 0))) {
    Clear();
    return false;
  }
  m_bLocked = 1;
  for (uint32_t s = 0; s < GEO_IB_MatrixIndex; ++s) {
    if (!HasSlot(s)) continue;
    for (uint32_t v = 0; v < count; ++v) SetIndex(s, v, r.U16());
  }
  if (HasMatrixIndices()) {
    for (uint32_t v = 0; v < count; ++v) {
      // 85 is the highest matrix number accepted, since 85 * 3 = 255.
      const uint8_t matrix = r.U8();
      // Host: a number whose slot (3 per matrix) does not fit the record's byte is refused, not wrapped.
      if (matrix * 3u > 255u) r.bad = true;
      SetMatrixIndex(v, matrix);
    }
  }
  m_bLocked = 0;
  if (r.bad) {
    Clear();
    return false;
  }
  Flush();
  *cursor = r.at;
  return true;
}

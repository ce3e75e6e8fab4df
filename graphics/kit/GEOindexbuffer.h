// The index buffer of one mesh element: a ready indexed draw command of the graphics processor, a
// three-byte header (command byte, big-endian 16-bit vertex count) followed by one record per vertex that
// names an entry of each vertex-buffer stream. The renderer calls the block as a display list, so it is
// 32-byte aligned and padded with zeros to a multiple of 32 bytes.
#pragma once

#include <cstdint>

class GEO_VertexBuffer;

// Component mask bits of Create and of the stream; 32 is the matrix index.
constexpr uint32_t GEO_IB_Cul_Position = 1;
constexpr uint32_t GEO_IB_Cul_Normal = 2;
constexpr uint32_t GEO_IB_Cul_Color = 4;
constexpr uint32_t GEO_IB_Cul_TexCoord0 = 8;
constexpr uint32_t GEO_IB_Cul_TexCoord1 = 16;
constexpr uint32_t GEO_IB_Cul_MatrixIndex = 32;

// Slot order.
enum GEO_IB_Slot : uint32_t {
  GEO_IB_Position = 0,
  GEO_IB_Normal = 1,
  GEO_IB_Color = 2,
  GEO_IB_TexCoord0 = 3,
  GEO_IB_TexCoord1 = 4,
  GEO_IB_MatrixIndex = 5,
  GEO_IB_NbSlots = 6,
};
constexpr uint8_t GEO_IB_Cuc_NoSlot = 255;

// Command bytes: triangle list and strip, ORed with the vertex format of the vertex buffer's compression.
constexpr uint8_t GEO_IB_Cuc_Triangles = 0x90;
constexpr uint8_t GEO_IB_Cuc_TriangleStrip = 0x98;
// Vertex formats: 0 floats; 4 compression mode 1 (positions s16 with 9 fraction bits, normals s8 with 6,
// texture coordinates 0 s16 with 9, texture coordinates 1 u16 with 16); 6 compression mode 2, which the
// console left without a format of its own (positions and normals s8 with 7 fraction bits, texture
// coordinates as mode 1). Colours are RGBA8 words in every format.
constexpr uint8_t GEO_IB_Cuc_VtxFmtFloat = 0;
constexpr uint8_t GEO_IB_Cuc_VtxFmtCompressed16 = 4;
constexpr uint8_t GEO_IB_Cuc_VtxFmtCompressed8 = 6;

class GEO_IndexBuffer {
 public:
  enum UsageType : uint32_t {
    Usage_Mem2 = 0,         // second memory bank, 32-byte aligned, owned
    Usage_FrameMemory = 1,  // display frame memory, never freed by the buffer
  };

  GEO_IndexBuffer();
  GEO_IndexBuffer(const GEO_IndexBuffer& source);
  GEO_IndexBuffer& operator=(const GEO_IndexBuffer&) = delete;
  ~GEO_IndexBuffer();

  // Builds the block for count vertices with the components of the mask; the records are left for the
  // caller to write. Host: false (the buffer left empty) when the count does not fit the command's 16
  // bits or the block cannot be had.
  bool Create(UsageType usage, uint32_t vertexCount, int wide, uint32_t mask, int strip);
  // The mask and width from the vertex buffer: position, normal, texture 0 and 1 when it has them,
  // colour always, the matrix index when asked; wide when any of its streams has more than 254 entries.
  bool Create(UsageType usage, uint32_t vertexCount, const GEO_VertexBuffer& vertices, int matrix, int strip);
  // Rebuilds this buffer as a copy of the selected components of the source.
  void CopyFrom(const GEO_IndexBuffer& source, int position, int normal, int color, int texCoord0,
                int texCoord1, int matrix);
  // The command byte for the vertex buffer's compression mode, then unlock and flush.
  void SyncVertexFormat(const GEO_VertexBuffer& vertices);
  void Clear();
  // Reads an index buffer stream at the cursor and advances it. Host: the end of the data is given; a
  // stream whose arrays do not fit its bytes, or that the command cannot hold, is refused (false, the
  // buffer left empty, the cursor where it was).
  bool Load(char** cursor, const char* end);

  void Lock() { m_bLocked = 1; }
  void Unlock();

  uint32_t GetNumTriangles() const;
  // The vertex count as the command header gives it.
  uint32_t GetVertexCount() const;
  bool HasNormalIndices() const { return m_auc_Slot[GEO_IB_Normal] != GEO_IB_Cuc_NoSlot; }
  bool HasColorIndices() const { return m_auc_Slot[GEO_IB_Color] != GEO_IB_Cuc_NoSlot; }
  bool HasTexCoord0Indices() const { return m_auc_Slot[GEO_IB_TexCoord0] != GEO_IB_Cuc_NoSlot; }
  bool HasTexCoord1Indices() const { return m_auc_Slot[GEO_IB_TexCoord1] != GEO_IB_Cuc_NoSlot; }
  bool HasMatrixIndices() const { return m_auc_Slot[GEO_IB_MatrixIndex] != GEO_IB_Cuc_NoSlot; }
  bool HasSlot(uint32_t slot) const { return m_auc_Slot[slot] != GEO_IB_Cuc_NoSlot; }

  // Indices of one vertex; vertex numbers are not compared with the count.
  uint32_t GetIndex(uint32_t slot, uint32_t vertex) const;
  void SetIndex(uint32_t slot, uint32_t vertex, uint32_t index);
  uint32_t GetPositionIndex(uint32_t vertex) const { return GetIndex(GEO_IB_Position, vertex); }
  uint32_t GetNormalIndex(uint32_t vertex) const { return GetIndex(GEO_IB_Normal, vertex); }
  uint32_t GetColorIndex(uint32_t vertex) const { return GetIndex(GEO_IB_Color, vertex); }
  uint32_t GetTexCoord0Index(uint32_t vertex) const { return GetIndex(GEO_IB_TexCoord0, vertex); }
  uint32_t GetTexCoord1Index(uint32_t vertex) const { return GetIndex(GEO_IB_TexCoord1, vertex); }
  void SetPositionIndex(uint32_t vertex, uint32_t index) { SetIndex(GEO_IB_Position, vertex, index); }
  void SetNormalIndex(uint32_t vertex, uint32_t index) { SetIndex(GEO_IB_Normal, vertex, index); }
  void SetColorIndex(uint32_t vertex, uint32_t index) { SetIndex(GEO_IB_Color, vertex, index); }
  void SetTexCoord0Index(uint32_t vertex, uint32_t index) { SetIndex(GEO_IB_TexCoord0, vertex, index); }
  void SetTexCoord1Index(uint32_t vertex, uint32_t index) { SetIndex(GEO_IB_TexCoord1, vertex, index); }
  // The matrix number k, stored as 3k (the processor's position-matrix slots step by three rows).
  void SetMatrixIndex(uint32_t vertex, uint32_t matrix) {
    m_pData[vertex * m_ucRecordSize] = static_cast<uint8_t>(matrix * 3);
  }
  uint32_t GetMatrixIndex(uint32_t vertex) const { return m_pData[vertex * m_ucRecordSize]; }
  // The highest index of a slot over every vertex (0 when empty or absent).
  uint32_t MaxIndex(uint32_t slot) const;

  UsageType GetUsage() const { return m_eUsage; }
  // The first vertex record; the command header is the three bytes before it.
  uint8_t* GetData() const { return m_pData; }
  uint8_t* GetBlock() const { return m_pData != nullptr ? m_pData - 3 : nullptr; }
  uint32_t GetBlockSize() const { return m_ulBlockSize; }
  uint8_t GetCommand() const { return m_pData != nullptr ? m_pData[-3] : 0; }
  uint8_t GetSlot(uint32_t slot) const { return m_auc_Slot[slot]; }
  uint8_t GetRecordSize() const { return m_ucRecordSize; }
  bool IsWide() const { return m_bWide != 0; }
  bool IsStrip() const { return m_bStrip != 0; }

 private:
  void Flush();

  UsageType m_eUsage;
  uint8_t* m_pData;
  uint32_t m_ulVertexCount;
  uint32_t m_ulBlockSize;
  uint8_t m_auc_Slot[GEO_IB_NbSlots];
  uint8_t m_ucRecordSize;
  uint32_t m_bLocked;
  uint32_t m_bWide;
  uint32_t m_bStrip;
};

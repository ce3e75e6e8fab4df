// The vertex buffer of a mesh: up to six component streams (positions, normals, colours, constant
// colours, texture coordinates 0 and 1) laid out as the graphics processor reads indexed vertex arrays.
// Components with the same entry count share one interleaved block; each is either floats or a
// fixed-point compressed form. Index buffers address the streams by entry number; the display binds
// several buffers at once and takes each component from the topmost buffer that has it.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct GEO_tdst_UV_ {
  float fU;
  float fV;
};

// The streams, in the order every walk over them takes.
enum GEO_VB_Stream : uint32_t {
  GEO_VB_Position = 0,
  GEO_VB_Normal = 1,
  GEO_VB_Color = 2,
  GEO_VB_ColorConst = 3,
  GEO_VB_TexCoord0 = 4,
  GEO_VB_TexCoord1 = 5,
  GEO_VB_NbStreams = 6,
};

// Component bits, used for grouping and for VertexSize.
constexpr uint32_t GEO_VB_Cul_Position = 1;
constexpr uint32_t GEO_VB_Cul_Normal = 2;
constexpr uint32_t GEO_VB_Cul_Color = 4;
constexpr uint32_t GEO_VB_Cul_TexCoord0 = 8;
constexpr uint32_t GEO_VB_Cul_TexCoord1 = 16;
constexpr uint32_t GEO_VB_Cul_ColorConst = 32;

class GEO_VertexBuffer {
 public:
  enum UsageType : uint32_t {
    Usage_Mem2 = 0,         // second memory bank, owned
    Usage_Default = 1,      // the default allocator, owned
    Usage_FrameMemory = 2,  // display frame memory (32-byte aligned), never freed by the buffer
  };
  enum CompressionMode : uint32_t {
    Compression_None = 0,  // floats
    Compression_16 = 1,    // positions and texture coordinates in 16 bits, normals in 8
    Compression_8 = 2,     // positions and normals in 8 bits, texture coordinates in 16
  };

  GEO_VertexBuffer();
  GEO_VertexBuffer(const GEO_VertexBuffer& source);
  GEO_VertexBuffer& operator=(const GEO_VertexBuffer& source);
  // Clears, then tells the display so the renderer drops what it keeps for this buffer.
  ~GEO_VertexBuffer();

  // Every build begins with Clear. Create gives the buffer a constant-colour stream as long as its
  // positions; the two others choose.
  void Create(UsageType usage, uint32_t positions, uint32_t normals, uint32_t colors, uint32_t texCoords0,
              uint32_t texCoords1, CompressionMode compression = Compression_None);
  void CreateWithoutConstColor(UsageType usage, uint32_t positions, uint32_t normals, uint32_t colors,
                               uint32_t texCoords0, uint32_t texCoords1,
                               CompressionMode compression = Compression_None);
  void CreateWithConstColor(UsageType usage, uint32_t positions, uint32_t normals, uint32_t colors,
                            uint32_t constColors, uint32_t texCoords0, uint32_t texCoords1,
                            CompressionMode compression = Compression_None);
  // Rebuilds the buffer with a constant-colour stream of count entries and nothing else.
  void AllocColorConst(uint32_t count);
  // A float copy of the selected components of the source (the copy is always in mode 0).
  void CopyFrom(const GEO_VertexBuffer& source, int positions, int normals, int colors, int texCoords0,
                int texCoords1);
  // Frees the blocks (not for frame memory) and empties every stream.
  void Clear();
  // Reads a vertex buffer stream at the cursor and advances it. Host: the end of the data is given;
  // a stream whose counts do not fit its bytes, or whose usage or compression is unknown, is refused
  // (false, the buffer left empty) and the cursor is left where it was.
  bool Load(char** cursor, const char* end);

  void Lock() { m_bLocked = 1; }
  // Flushes every written stream out of the data cache so the graphics processor sees it.
  void Unlock();
  bool IsLocked() const { return m_bLocked != 0; }

  // Sum of the element sizes of the components in the mask under the current compression.
  uint32_t VertexSize(uint32_t mask) const;
  static uint32_t ElementSize(uint32_t stream, uint32_t compression);

  UsageType GetUsage() const { return m_eUsage; }
  CompressionMode GetCompression() const { return m_eCompression; }
  uint32_t GetCount(uint32_t stream) const { return m_aul_Count[stream]; }
  uint8_t* GetData(uint32_t stream) const { return m_ap_Data[stream]; }
  uint8_t GetStride(uint32_t stream) const { return m_auc_Stride[stream]; }
  uint32_t GetNumPosition() const { return m_aul_Count[GEO_VB_Position]; }
  uint32_t GetNumNormal() const { return m_aul_Count[GEO_VB_Normal]; }
  uint32_t GetNumColor() const { return m_aul_Count[GEO_VB_Color]; }
  uint32_t GetNumColorConst() const { return m_aul_Count[GEO_VB_ColorConst]; }
  uint32_t GetNumTexCoord0() const { return m_aul_Count[GEO_VB_TexCoord0]; }
  uint32_t GetNumTexCoord1() const { return m_aul_Count[GEO_VB_TexCoord1]; }

  // Writers: floats (or the colour) stored as they are in mode 0, encoded in the other modes. Entry
  // numbers are not compared with the counts: callers stay below the component's count.
  void SetPosition(uint32_t entry, const MATH_tdst_Vector_& value);
  void SetNormal(uint32_t entry, const MATH_tdst_Vector_& value);
  void SetColor(uint32_t entry, uint32_t color);
  void SetColorConst(uint32_t entry, uint32_t color);
  void SetTexCoord0(uint32_t entry, const GEO_tdst_UV_& value);
  void SetTexCoord1(uint32_t entry, const GEO_tdst_UV_& value);
  void SetPositionCmpr(uint32_t entry, const MATH_tdst_Vector_& value);
  void SetNormalCmpr(uint32_t entry, const MATH_tdst_Vector_& value);
  void SetColorCmpr(uint32_t entry, uint32_t color);
  void SetTexCoord0Cmpr(uint32_t entry, const GEO_tdst_UV_& value);
  void SetTexCoord1Cmpr(uint32_t entry, const GEO_tdst_UV_& value);

  // Readers: decode to floats in any mode 0 to 2; other modes leave the output untouched.
  void GetPositionCmpr(uint32_t entry, MATH_tdst_Vector_* out) const;
  void GetNormalCmpr(uint32_t entry, MATH_tdst_Vector_* out) const;
  void GetColorCmpr(uint32_t entry, uint32_t* out) const;
  void GetTexCoord0Cmpr(uint32_t entry, GEO_tdst_UV_* out) const;
  void GetTexCoord1Cmpr(uint32_t entry, GEO_tdst_UV_* out) const;
  // Decode into one shared slot per accessor; valid until the next call of the same accessor.
  const MATH_tdst_Vector_& GetPosition(uint32_t entry) const;
  const MATH_tdst_Vector_& GetNormal(uint32_t entry) const;
  const uint32_t& GetColor(uint32_t entry) const;
  const GEO_tdst_UV_& GetTexCoord0(uint32_t entry) const;
  const GEO_tdst_UV_& GetTexCoord1(uint32_t entry) const;

 private:
  void Build();
  void FlushAll();
  uint8_t* Entry(uint32_t stream, uint32_t entry) const {
    return m_ap_Data[stream] + static_cast<uintptr_t>(entry) * m_auc_Stride[stream];
  }

  UsageType m_eUsage;
  CompressionMode m_eCompression;
  uint32_t m_aul_Count[GEO_VB_NbStreams];
  uint8_t* m_ap_Data[GEO_VB_NbStreams];
  uint8_t m_auc_Stride[GEO_VB_NbStreams];
  uint32_t m_bLocked;
};

// Writes the value into count consecutive 32-bit words and returns the end.
uint32_t* speULongMemSet(uint32_t* destination, uint32_t value, uint32_t count);

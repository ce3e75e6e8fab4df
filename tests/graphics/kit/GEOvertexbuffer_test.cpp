/*
 * These tests cover the vertex buffer from allocation to loading: how streams are packed into
 * shared blocks, how values are stored in the 16-bit and 8-bit forms, and how serialized streams
 * are read. Streams with equal counts lie interleaved in one block, so the data pointers of
 * several streams can lead into the same allocation, and freeing must take that into account.
 * Values written through the setters are checked both as raw stored numbers and after decoding. A
 * failed load must leave the buffer empty and the caller's cursor where it was.
 */
#include "graphics/kit/GEOvertexbuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/meshwriter/meshwriter.h"

namespace {

using VB = GEO_VertexBuffer;

// One set of counts with the layout it must give. The arrays follow the stream numbering, in which
// the constant colour has its own place between the colours and the first texture coordinates; its
// count is that of the positions.
struct LayoutCase {
  uint32_t positions, normals, colors, texCoords0, texCoords1;
  // Per stream: offset from the position block start (-1: absent or in another block), stride.
  int offset[GEO_VB_NbStreams];
  uint8_t stride[GEO_VB_NbStreams];
};

// Entry sizes are 12 bytes for a position or normal, 4 for a colour and 8 for a texture
// coordinate. The first case adds up to 12 + 12 + 4 + 8 = 36, and the second to 12 + 4 = 16.
TEST(VertexBufferTest, ComponentsWithEqualCountsShareOneInterleavedBlock) {
  const LayoutCase cases[] = {
      // position, normal, constant colour and texture 0 share a block of 36-byte entries.
      {100, 100, 0, 100, 0, {0, 12, -1, 24, 28, -1}, {36, 36, 0, 36, 36, 0}},
      // Positions alone still carry their constant colours.
      {10, 0, 0, 0, 0, {0, -1, -1, 12, -1, -1}, {16, 0, 0, 16, 0, 0}},
      // Three counts, three blocks.
      {10, 10, 20, 30, 0, {0, 12, -1, 24, -1, -1}, {28, 28, 4, 28, 8, 0}},
  };
  for (const LayoutCase& c : cases) {
    VB vb;
    vb.Create(VB::Usage_Default, c.positions, c.normals, c.colors, c.texCoords0, c.texCoords1);
    const uint8_t* base = vb.GetData(GEO_VB_Position);
    ASSERT_NE(base, nullptr);
    for (uint32_t s = 0; s < GEO_VB_NbStreams; ++s) {
      SCOPED_TRACE(testing::Message() << "positions " << c.positions << " stream " << s);
      // A stream without entries must have a null pointer, even where the others share a block.
      // Its stride is not checked.
      if (vb.GetCount(s) == 0) {
        EXPECT_EQ(vb.GetData(s), nullptr);
        continue;
      }
      // The stride is that of the whole shared entry, so streams in one block have the same stride
      // and differ only in their offset. In the third case the block of ten entries spans 280
      // bytes, and the colours and texture coordinates must lie outside it.
      EXPECT_EQ(vb.GetStride(s), c.stride[s]);
      if (c.offset[s] >= 0)
        EXPECT_EQ(vb.GetData(s) - base, c.offset[s]);
      else
        EXPECT_TRUE(vb.GetData(s) < base || vb.GetData(s) >= base + c.positions * c.stride[0]);
    }
  }
  // With all counts zero nothing is allocated, not even constant colours, because there are no
  // positions to carry them.
  VB empty;
  empty.Create(VB::Usage_Mem2, 0, 0, 0, 0, 0);
  for (uint32_t s = 0; s < GEO_VB_NbStreams; ++s) EXPECT_EQ(empty.GetData(s), nullptr);
}

TEST(VertexBufferTest, RebuildsFreeEachBlockOnceAndColorConstReplacesEverything) {
  // Leaks or double frees of shared blocks show under the sanitisers.
  VB vb;
  // Positions and normals share a block here, as do the two texture streams, while the colours
  // stand alone. The next call has to free each of these blocks once.
  vb.Create(VB::Usage_Mem2, 10, 10, 20, 30, 30, VB::Compression_16);
  vb.AllocColorConst(7);
  EXPECT_EQ(vb.GetNumPosition(), 0u);
  EXPECT_EQ(vb.GetNumTexCoord0(), 0u);
  EXPECT_EQ(vb.GetNumColorConst(), 7u);
  EXPECT_EQ(vb.GetStride(GEO_VB_ColorConst), 4u);
  // The compression mode is reset along with the streams, so the buffer does not go on treating
  // later data as 16-bit values.
  EXPECT_EQ(vb.GetCompression(), VB::Compression_None);
  vb.CreateWithoutConstColor(VB::Usage_Default, 5, 0, 0, 0, 0);
  EXPECT_EQ(vb.GetNumColorConst(), 0u);
  // Without the constant colour an entry is the bare 12-byte position, not the 16 bytes that
  // Create gives for positions alone.
  EXPECT_EQ(vb.GetStride(GEO_VB_Position), 12u);
  // One entry of position, normal and constant colour (28 bytes, the normal's first entry reaching past
  // the block) next to a block of three second coordinates: each block is freed, whichever follows the
  // other in memory.
  for (int i = 0; i < 64; ++i) {
    VB pair;
    // The normal starts at byte 12 with a stride of 28, so its pointer plus one stride is byte 40
    // of a 28-byte block. Deciding ownership from that sum could take in the neighbouring block.
    pair.Create(VB::Usage_Mem2, 1, 1, 0, 0, 3);
    EXPECT_EQ(pair.GetStride(GEO_VB_Normal), 28u);
  }
}

// The stored number and the decoded one are kept apart because rounding and wrapping can make the
// decoded value differ from the input.
struct CmprCase {
  VB::CompressionMode mode;
  uint32_t stream;
  float value;
  int32_t stored;  // the first stored value, as its type reads it
  float decoded;
};

// Reads the first component as raw memory, bypassing the decoder, so that an error made the same
// way in encoding and decoding still shows.
int32_t StoredFirst(const VB& vb, uint32_t stream) {
  const uint8_t* at = vb.GetData(stream);
  const uint32_t size = VB::ElementSize(stream, vb.GetCompression());
  const uint32_t values = stream == GEO_VB_TexCoord0 || stream == GEO_VB_TexCoord1 ? 2 : 3;
  // The entry size over the number of components tells one-byte values from two-byte ones. A
  // 3-byte position gives 1; first texture coordinates stay 16-bit even in the 8-bit mode.
  if (size / values == 1) return static_cast<int8_t>(at[0]);
  // Second texture coordinates are unsigned: 0.5 is stored as 32768, which a signed 16-bit read
  // would turn into -32768.
  if (stream == GEO_VB_TexCoord1) {
    uint16_t u;
    std::memcpy(&u, at, 2);
    return u;
  }
  int16_t s;
  std::memcpy(&s, at, 2);
  return s;
}

// The scale depends on stream and mode. In 16-bit mode it is 512 for positions and first texture
// coordinates, 64 for normals and 65536 for second ones; in 8-bit mode positions and normals use
// 128. The input 0.0009765625 times 512 is exactly 0.5, which rounds to 1 and decodes to 1/512, or
// 0.001953125.
TEST(VertexBufferTest, CompressedValuesRoundHalfAwayFromZeroAndWrap) {
  const CmprCase cases[] = {
      {VB::Compression_16, GEO_VB_Position, 1.5f, 768, 1.5f},
      {VB::Compression_16, GEO_VB_Position, 0.0009765625f, 1, 0.001953125f},
      {VB::Compression_16, GEO_VB_Position, -0.0009765625f, -1, -0.001953125f},
      {VB::Compression_16, GEO_VB_Normal, -1.25f, -80, -1.25f},
      {VB::Compression_8, GEO_VB_Normal, -0.5f, -64, -0.5f},
      {VB::Compression_8, GEO_VB_Position, 0.25f, 32, 0.25f},
      // 1.0 scales to 128, which the signed byte wraps to -128.
      {VB::Compression_8, GEO_VB_Normal, 1.0f, -128, -1.0f},
      {VB::Compression_16, GEO_VB_TexCoord0, -3.0f, -1536, -3.0f},
      {VB::Compression_8, GEO_VB_TexCoord0, 2.0f, 1024, 2.0f},
      {VB::Compression_16, GEO_VB_TexCoord1, 0.5f, 32768, 0.5f},
      // 1.0 scales to 65536, which the unsigned 16 bits wrap to 0.
      {VB::Compression_16, GEO_VB_TexCoord1, 1.0f, 0, 0.0f},
  };
  for (const CmprCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " stream " << c.stream << " value " << c.value);
    VB vb;
    // One entry in each stream puts them all in a single block, so a setter writing the wrong
    // width could disturb its neighbours.
    vb.Create(VB::Usage_Default, 1, 1, 1, 1, 1, c.mode);
    const MATH_tdst_Vector_ v{c.value, 0.0f, 0.0f};
    const GEO_tdst_UV_ uv{c.value, 0.0f};
    MATH_tdst_Vector_ out{};
    GEO_tdst_UV_ outUV{};
    switch (c.stream) {
      case GEO_VB_Position:
        vb.SetPosition(0, v);
        vb.GetPositionCmpr(0, &out);
        break;
      case GEO_VB_Normal:
        vb.SetNormal(0, v);
        vb.GetNormalCmpr(0, &out);
        break;
      case GEO_VB_TexCoord0:
        vb.SetTexCoord0(0, uv);
        vb.GetTexCoord0Cmpr(0, &outUV);
        out.x = outUV.fU;
        break;
      case GEO_VB_TexCoord1:
        vb.SetTexCoord1(0, uv);
        vb.GetTexCoord1Cmpr(0, &outUV);
        out.x = outUV.fU;
        break;
    }
    EXPECT_EQ(StoredFirst(vb, c.stream), c.stored);
    // Exact comparison is sound because the scales are powers of two and a 16-bit integer fits a
    // float without loss.
    EXPECT_EQ(out.x, c.decoded);
  }
}

// The copy is compared with what the source decodes, not with the numbers first set. For example
// -1.7 times 512 is -870.4, stored as -870, so both buffers must give -1.69921875.
TEST(VertexBufferTest, FloatCopyOfACompressedBufferDecodesTheSame) {
  VB source;
  source.Create(VB::Usage_Default, 3, 3, 2, 3, 3, VB::Compression_16);
  for (uint32_t i = 0; i < 3; ++i) {
    source.SetPosition(i, {0.3f * i, -1.7f, 60.0f});
    source.SetNormal(i, {0.5f, -0.25f * i, 1.0f});
    source.SetTexCoord0(i, {0.1f * i, 2.0f});
    source.SetTexCoord1(i, {0.75f, 0.125f * i});
  }
  source.SetColor(0, 0x11223344);
  source.SetColor(1, 0xAABBCCDD);
  VB copy(source);
  EXPECT_EQ(copy.GetCompression(), VB::Compression_None);
  // The constant colours follow the three positions, not the two colours set above.
  EXPECT_EQ(copy.GetNumColorConst(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const MATH_tdst_Vector_ a = source.GetPosition(i), b = copy.GetPosition(i);
    // Compares the 12 bytes of the three floats, which is stricter than ==, since it tells a
    // negative zero from a positive one.
    EXPECT_EQ(std::memcmp(&a, &b, 12), 0);
    const MATH_tdst_Vector_ n = source.GetNormal(i), m = copy.GetNormal(i);
    EXPECT_EQ(std::memcmp(&n, &m, 12), 0);
    EXPECT_EQ(source.GetTexCoord0(i).fU, copy.GetTexCoord0(i).fU);
    EXPECT_EQ(source.GetTexCoord1(i).fV, copy.GetTexCoord1(i).fV);
  }
  EXPECT_EQ(copy.GetColor(1), 0xAABBCCDDu);
}

TEST(VertexBufferTest, StreamsOfEachVersionLoadAndAdvanceTheCursor) {
  struct Case {
    uint32_t version, compression;
  } cases[] = {{1, 0}, {2, 0}, {2, 1}, {2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " mode " << c.compression);
    tools::VertexBufferDesc d;
    d.version = c.version;
    d.compression = c.compression;
    // Each number here survives every mode exactly, so the float comparisons below need no
    // tolerance. For example 0.75 becomes 96 in a signed byte, and 1.0, which would wrap there, is
    // left out of positions and normals.
    d.positions = {{0.5f, -0.25f, 0.75f}, {0.125f, 0.0f, -0.5f}};
    d.normals = {{0.5f, 0.0f, -0.5f}, {0.0f, 0.25f, 0.0f}};
    d.colours = {0xFF0000FF, 0x00FF00FF};
    d.uv0 = {{0.5f, 1.5f}, {2.0f, -1.0f}, {0.25f, 0.25f}};
    d.uv1 = {{0.5f, 0.25f}};
    // The extra four bytes show where the cursor stops: it must be at their start, neither short
    // of the stream's end nor past it.
    std::string s = tools::VertexBufferStream(d) + "tail";
    char* at = s.data();
    VB vb;
    ASSERT_TRUE(vb.Load(&at, s.data() + s.size()));
    EXPECT_EQ(std::string(at, 4), "tail");
    EXPECT_FALSE(vb.IsLocked());
    EXPECT_EQ(vb.GetCompression(), c.version >= 2 ? c.compression : 0u);
    EXPECT_EQ(vb.GetNumColorConst(), 2u);
    EXPECT_EQ(vb.GetNumTexCoord0(), 3u);
    EXPECT_EQ(vb.GetPosition(1).z, -0.5f);
    EXPECT_EQ(vb.GetNormal(0).z, -0.5f);
    EXPECT_EQ(vb.GetColor(1), 0x00FF00FFu);
    EXPECT_EQ(vb.GetTexCoord0(1).fV, -1.0f);
    EXPECT_EQ(vb.GetTexCoord1(0).fV, 0.25f);
  }
}

TEST(VertexBufferTest, DamagedStreamsAreRefusedAndLeaveTheCursor) {
  tools::VertexBufferDesc d;
  d.positions = {{1, 2, 3}, {4, 5, 6}};
  std::string good = tools::VertexBufferStream(d);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"short", good.substr(0, good.size() - 1)},
      {"count beyond the data",
       [&] {
         tools::VertexBufferDesc e = d;
         // Times 12 bytes, this count is 0x300000000, whose low 32 bits are zero. A size check
         // done in 32 bits would take the stream for long enough.
         e.positionCountOverride = 0x40000000;
         return tools::VertexBufferStream(e);
       }()},
      {"unknown compression",
       [&] {
         tools::VertexBufferDesc e = d;
         // The known modes are 0, 1 and 2, so 3 is the first that must be refused.
         e.compression = 3;
         return tools::VertexBufferStream(e);
       }()},
      {"unknown usage",
       [&] {
         tools::VertexBufferDesc e = d;
         e.usage = 7;
         return tools::VertexBufferStream(e);
       }()},
      {"header only", good.substr(0, 12)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    char* at = c.bytes.data();
    VB vb;
    // The buffer starts with four positions, so the zero count checked below proves that a failed
    // load also drops the old contents.
    vb.Create(VB::Usage_Default, 4, 0, 0, 0, 0);
    EXPECT_FALSE(vb.Load(&at, c.bytes.data() + c.bytes.size()));
    EXPECT_EQ(at, c.bytes.data());
    EXPECT_EQ(vb.GetNumPosition(), 0u);
  }
}

// The returned pointer is one past the last word written. Eleven is not a multiple of four, so a
// fill that rounded up to a larger block would overwrite word 11, which must stay zero.
TEST(VertexBufferTest, MemSetFillsExactlyTheCount) {
  uint32_t words[13] = {};
  EXPECT_EQ(speULongMemSet(words, 0xDEADBEEF, 11), words + 11);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(words[i], 0xDEADBEEFu);
  EXPECT_EQ(words[11], 0u);
}

}  // namespace

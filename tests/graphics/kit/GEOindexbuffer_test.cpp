/*
 * Checks the index buffer as a ready-made GX draw command: a 3-byte header of opcode and vertex
 * count, then one record of indices per vertex, padded to 32 bytes. The component mask and the
 * index width fix the record's layout, and the setters, getters, copying and loading all depend on
 * that layout. Buffers are filled by hand, shaped after a vertex buffer, or loaded from streams
 * that the mesh writer tool produces. The tests share no buffers, but the frame memory test swaps
 * the global display instance and has to put it back.
 */
#include "graphics/kit/GEOindexbuffer.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/display/GDInterface.h"
#include "graphics/kit/GEOvertexbuffer.h"
#include "tools/meshwriter/meshwriter.h"

namespace {

using IB = GEO_IndexBuffer;
// Slot value of a component that the mask leaves out of the record.
constexpr uint8_t kNo = GEO_IB_Cuc_NoSlot;

// A slot is a component's byte offset in the record. The matrix index (bit 32) comes first and
// stays one byte even in wide buffers, where the others take two: with mask 1|2|4|8|32 and wide
// indices the offsets are 1, 3, 5 and 7, and the record is 1 + 4 * 2 = 9 bytes.
TEST(IndexBufferTest, SlotsAndRecordSizeFollowTheMaskAndWidth) {
  struct Case {
    uint32_t mask;
    int wide;
    uint8_t slots[GEO_IB_NbSlots];
    uint8_t recordSize;
  } cases[] = {
      {1 | 2 | 4 | 8, 0, {0, 1, 2, 3, kNo, kNo}, 4},    {1 | 2 | 4 | 8 | 32, 0, {1, 2, 3, 4, kNo, 0}, 5},
      {1 | 2 | 4 | 8 | 32, 1, {1, 3, 5, 7, kNo, 0}, 9}, {1 | 16, 1, {0, kNo, kNo, kNo, 2, kNo}, 4},
      {32, 0, {kNo, kNo, kNo, kNo, kNo, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask << " wide " << c.wide);
    IB ib;
    ASSERT_TRUE(ib.Create(IB::Usage_Mem2, 3, c.wide, c.mask, 0));
    for (uint32_t s = 0; s < GEO_IB_NbSlots; ++s) EXPECT_EQ(ib.GetSlot(s), c.slots[s]) << "slot " << s;
    EXPECT_EQ(ib.GetRecordSize(), c.recordSize);
  }
}

TEST(IndexBufferTest, BlockIsAPaddedDrawCommand) {
  IB ib;
  ASSERT_TRUE(ib.Create(IB::Usage_Mem2, 3, 0, 1 | 2 | 4 | 8, 1));
  const uint8_t* block = ib.GetBlock();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
  EXPECT_EQ(ib.GetBlockSize(), 32u);
  EXPECT_EQ(block[0], 0x98);
  EXPECT_EQ(block[1], 0);
  EXPECT_EQ(block[2], 3);
  // The header and 3 records of 4 bytes end at byte 15. The rest must be zero, which the GX
  // command processor reads as no-operation; stale bytes there would be taken for commands.
  for (uint32_t i = 15; i < 32; ++i) EXPECT_EQ(block[i], 0) << i;
  // 16-bit indices are big-endian, as the processor reads the command.
  IB wide;
  ASSERT_TRUE(wide.Create(IB::Usage_Mem2, 300, 1, 1, 0));
  // 603 bytes of command round up to 608.
  EXPECT_EQ(wide.GetBlockSize(), (300u * 2 + 3 + 31) / 32 * 32);
  EXPECT_EQ(wide.GetBlock()[1], 300 >> 8);
  EXPECT_EQ(wide.GetBlock()[2], 300 & 0xFF);
  wide.SetPositionIndex(7, 0x1234);
  // The data starts at the first record, behind the header, so vertex 7 with its single 2-byte
  // index lies at 7 * 2 = 14.
  EXPECT_EQ(wide.GetData()[14], 0x12);
  EXPECT_EQ(wide.GetData()[15], 0x34);
  EXPECT_EQ(wide.GetPositionIndex(7), 0x1234u);
  // The command's count is 16 bits.
  EXPECT_FALSE(wide.Create(IB::Usage_Mem2, 70000, 1, 1, 0));
  // A refused Create also drops the block the buffer held before.
  EXPECT_EQ(wide.GetData(), nullptr);
}

TEST(IndexBufferTest, AFrameMemoryBlockIsAskedOfTheDisplayBySizeAndAlignment) {
  // A display whose frame memory is one aligned block; it notes what it was asked for.
  struct FrameDisplay : GDInterface {
    alignas(32) uint8_t block[256] = {};
    uint32_t size = 0, alignment = 0;
    void* GetFrameMemory(uint32_t s, uint32_t a) override {
      size = s, alignment = a;
      return s <= sizeof block ? block : nullptr;
    }
  } display;
  GDInterface* saved = GDInterface::pst_Instance;
  GDInterface::pst_Instance = &display;
  IB ib;
  ASSERT_TRUE(ib.Create(IB::Usage_FrameMemory, 30, 1, 1 | 4 | 8, 0));
  EXPECT_EQ(display.size, 192u);  // 30 records of 6 bytes and the 3-byte command, padded to 32
  EXPECT_EQ(display.alignment, 32u);
  EXPECT_EQ(ib.GetBlock(), display.block);
  // The buffer lets go of its block while the local display is still installed. The saved instance
  // must then return before the test ends, or the global pointer would outlive the display it
  // points to.
  ib.Clear();
  GDInterface::pst_Instance = saved;
}

TEST(IndexBufferTest, WidthAndMaskComeFromTheVertexBuffer) {
  struct Case {
    uint32_t positions, texCoords;
    // Either count alone makes the indices wide, and the switch comes at 255 entries, not at 256.
    bool wide;
  } cases[] = {{254, 254, false}, {255, 10, true}, {10, 255, true}};
  for (const Case& c : cases) {
    GEO_VertexBuffer vb;
    vb.Create(GEO_VertexBuffer::Usage_Default, c.positions, 0, 0, c.texCoords, 0);
    IB ib;
    ASSERT_TRUE(ib.Create(IB::Usage_Mem2, 3, vb, 1, 0));
    EXPECT_EQ(ib.IsWide(), c.wide) << c.positions << " " << c.texCoords;
    EXPECT_FALSE(ib.HasNormalIndices());
    EXPECT_TRUE(ib.HasColorIndices());  // colours come from the colour or the constant-colour stream
    EXPECT_TRUE(ib.HasTexCoord0Indices());
    EXPECT_TRUE(ib.HasMatrixIndices());
  }
}

TEST(IndexBufferTest, TriangleCountsOfListsAndStrips) {
  struct Case {
    uint32_t vertices;
    int strip;
    uint32_t triangles;
  } cases[] = {{7, 0, 2}, {7, 1, 5}, {2, 1, 0}, {3, 1, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    IB ib;
    ASSERT_TRUE(ib.Create(IB::Usage_Mem2, c.vertices, 0, 1, c.strip));
    EXPECT_EQ(ib.GetNumTriangles(), c.triangles) << c.vertices << " strip " << c.strip;
  }
  EXPECT_EQ(IB().GetNumTriangles(), 0u);
}

TEST(IndexBufferTest, StreamVersionsOneToThree) {
  struct Case {
    uint32_t version;
    bool strip, matrix;
  } cases[] = {{1, false, false}, {2, true, false}, {3, true, true}};
  // The description asks for a strip and matrix indices each time, but strips take effect from
  // version 2 and matrix indices from version 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    tools::IndexBufferDesc d;
    d.version = c.version;
    d.mask = 1 | 8 | 32;
    d.strip = 1;
    d.vertices = {{1, 0, 0, 5, 0}, {2, 0, 0, 6, 0}, {3, 0, 0, 300, 0}};
    d.matrices = {4, 0, 9};
    std::string s = tools::IndexBufferStream(d) + "tail";
    char* at = s.data();
    IB ib;
    ASSERT_TRUE(ib.Load(&at, s.data() + s.size()));
    // Load moves the cursor exactly past its own data, so whatever follows in the stream can be
    // read next.
    EXPECT_EQ(std::string(at, 4), "tail");
    EXPECT_EQ(ib.IsStrip(), c.strip);
    EXPECT_EQ(ib.HasMatrixIndices(), c.matrix);
    EXPECT_EQ(ib.GetCommand(), c.strip ? 0x98 : 0x90);
    EXPECT_EQ(ib.GetPositionIndex(2), 3u);
    // Narrow indices keep the low 8 bits.
    EXPECT_EQ(ib.GetTexCoord0Index(2), 300u & 0xFF);
    if (c.matrix) {
      // A matrix index is stored as three times its slot, since a GX position matrix fills three
      // rows of matrix memory: slot 4 becomes 12 and slot 9 becomes 27.
      EXPECT_EQ(ib.GetMatrixIndex(0), 12u);
      EXPECT_EQ(ib.GetMatrixIndex(2), 27u);
    }
  }
}

TEST(IndexBufferTest, DamagedStreamsAreRefused) {
  tools::IndexBufferDesc d = tools::TriangleList({0, 1, 2}, 1 | 4);
  const std::string good = tools::IndexBufferStream(d);
  tools::IndexBufferDesc huge = d;
  huge.countOverride = 0x10000;
  tools::IndexBufferDesc beyond = d;
  beyond.countOverride = 4;
  tools::IndexBufferDesc usage = d;
  usage.usage = 2;
  // In order: one byte short, a count too large for the command's 16 bits, 4 vertices announced
  // with data for 3, a usage of 2, and a cut after 10 bytes. A refusal leaves both the cursor and
  // the buffer as they were before the call.
  std::string cases[] = {good.substr(0, good.size() - 1), tools::IndexBufferStream(huge),
                         tools::IndexBufferStream(beyond), tools::IndexBufferStream(usage),
                         good.substr(0, 10)};
  for (std::string& s : cases) {
    char* at = s.data();
    IB ib;
    EXPECT_FALSE(ib.Load(&at, s.data() + s.size()));
    EXPECT_EQ(at, s.data());
    EXPECT_EQ(ib.GetData(), nullptr);
  }
}

// The low three bits of the opcode choose the vertex format: 0 uncompressed, 4 for 16-bit and 6
// for 8-bit compression. The primitive stays in the upper bits, so an 8-bit strip is 0x98 | 6 =
// 0x9E.
TEST(IndexBufferTest, VertexFormatFollowsTheCompression) {
  struct Case {
    GEO_VertexBuffer::CompressionMode mode;
    int strip;
    uint8_t command;
  } cases[] = {{GEO_VertexBuffer::Compression_None, 0, 0x90},
               {GEO_VertexBuffer::Compression_16, 0, 0x94},
               {GEO_VertexBuffer::Compression_16, 1, 0x9C},
               {GEO_VertexBuffer::Compression_8, 0, 0x96},
               {GEO_VertexBuffer::Compression_8, 1, 0x9E}};
  for (const Case& c : cases) {
    GEO_VertexBuffer vb;
    vb.Create(GEO_VertexBuffer::Usage_Default, 3, 0, 0, 0, 0, c.mode);
    IB ib;
    ASSERT_TRUE(ib.Create(IB::Usage_Mem2, 3, vb, 0, c.strip));
    ib.Lock();
    ib.SyncVertexFormat(vb);
    EXPECT_EQ(ib.GetCommand(), c.command);
  }
}

TEST(IndexBufferTest, CopyKeepsTheSelectedComponentsAndMatrixSlots) {
  IB source;
  ASSERT_TRUE(source.Create(IB::Usage_Mem2, 3, 1, 1 | 2 | 8 | 32, 1));
  source.Lock();
  for (uint32_t v = 0; v < 3; ++v) {
    source.SetPositionIndex(v, 1000 + v);
    source.SetNormalIndex(v, 7);
    source.SetTexCoord0Index(v, 500 - v);
    source.SetMatrixIndex(v, v + 1);
  }
  source.Unlock();
  IB copy;
  // A component is kept only if it is both asked for and present in the source. Dropping the
  // normals shrinks the record from 7 to 5 bytes, so the remaining indices have to move to new
  // offsets.
  copy.CopyFrom(source, 1, 0, 1, 1, 0, 1);  // no normals; the source has no colours
  EXPECT_FALSE(copy.HasNormalIndices());
  EXPECT_FALSE(copy.HasColorIndices());
  EXPECT_TRUE(copy.IsStrip());
  EXPECT_EQ(copy.GetCommand(), 0x98);
  for (uint32_t v = 0; v < 3; ++v) {
    EXPECT_EQ(copy.GetPositionIndex(v), 1000 + v);
    EXPECT_EQ(copy.GetTexCoord0Index(v), 500 - v);
    // The setter took slot v + 1 and stored it times three. The copy must carry the stored value
    // over unscaled: slot 1 reads 3 here, not 9.
    EXPECT_EQ(copy.GetMatrixIndex(v), 3 * (v + 1));
  }
  IB whole(source);
  EXPECT_EQ(whole.GetNormalIndex(2), 7u);
}

}  // namespace

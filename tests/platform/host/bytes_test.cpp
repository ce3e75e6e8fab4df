/*
 * Checks reading and writing of fixed-width numbers in both byte orders, and that running past the
 * end is reported and does no partial work. In the reader tests one cursor walks across a byte
 * array, so what a line expects depends on the reads before it. Failure belongs to the reader
 * itself, which is why a new one is made wherever a test needs to start again. The last tests
 * check that an address survives a trip through a 32-bit word and that a larger one ends the
 * process.
 */
#include "platform/host/bytes.h"

#include <gtest/gtest.h>

#include "platform/host/addr32.h"

namespace {

using host::ByteBuffer;
using host::ByteReader;
using host::Endian;

TEST(ByteReader, ReadsEachWidthInBothOrders) {
  const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  struct Case {
    size_t width;
    Endian order;
    uint64_t expected;
  } cases[] = {
      {1, Endian::kLittle, 0x01},
      {2, Endian::kLittle, 0x0201},
      {2, Endian::kBig, 0x0102},
      {4, Endian::kLittle, 0x04030201},
      {4, Endian::kBig, 0x01020304},
      {8, Endian::kLittle, 0x0807060504030201ull},
      {8, Endian::kBig, 0x0102030405060708ull},
  };
  for (const Case& c : cases) {
    // A fresh reader for each case starts at offset 0, so the offset after one read equals the
    // width read.
    ByteReader r(data, sizeof data);
    uint64_t v = c.width == 1   ? r.U8()
                 : c.width == 2 ? r.U16(c.order)
                 : c.width == 4 ? r.U32(c.order)
                                : r.U64(c.order);
    EXPECT_EQ(v, c.expected) << c.width;
    EXPECT_EQ(r.offset(), c.width);
    EXPECT_TRUE(r.ok());
  }
}

// A reader made with an order reads every field in it; its words are checked whole before any is read.
TEST(ByteReader, TheOrderItWasMadeWithAndWholeWords) {
  const uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x7F, 0xFF, 0x00, 0x80, 0x3F, 0x80, 0x00, 0x00};
  ByteReader big(data, sizeof data, Endian::kBig);
  EXPECT_EQ(big.order(), Endian::kBig);
  EXPECT_EQ(big.U32(), 0x01020304u);
  EXPECT_EQ(big.U16(), 0x7FFF);
  // The six bytes read so far leave the cursor on 00 80, which is 0x0080 = 128 here. The
  // little-endian reader below sees the same pair as 0x8000, the most negative 16-bit value.
  EXPECT_EQ(big.S16(), 128);
  EXPECT_EQ(big.F32(), 1.0f);
  EXPECT_TRUE(big.AtEnd());
  ByteReader little(data, sizeof data);
  EXPECT_EQ(little.order(), Endian::kLittle);
  EXPECT_EQ(little.S32(), 0x04030201);
  EXPECT_EQ(little.U16(), 0xFF7F);
  EXPECT_EQ(little.S16(), -32768);

  uint32_t words[3] = {9, 9, 9};
  ByteReader r(data, sizeof data, Endian::kBig);
  EXPECT_TRUE(r.Words(words, 2));
  EXPECT_EQ(words[0], 0x01020304u);
  EXPECT_EQ(words[1], 0x7FFF0080u);
  // Put back to 9 so that a partial read would show: the one word left, 0x3F800000, would land
  // here.
  words[0] = 9;
  EXPECT_FALSE(r.Words(words, 2));  // one word left: nothing is read and the reader fails
  EXPECT_EQ(words[0], 9u);
  EXPECT_TRUE(r.failed());
}

TEST(ByteReader, FloatsRoundTripThroughTheWriterInBothOrders) {
  for (Endian e : {Endian::kLittle, Endian::kBig}) {
    ByteBuffer b;
    b.F32(-1.5f, e);
    b.F64(3.25, e);
    b.U16(0xBEEF, e);
    ByteReader r(b.data().data(), b.size());
    EXPECT_EQ(r.F32(e), -1.5f);
    EXPECT_EQ(r.F64(e), 3.25);
    EXPECT_EQ(r.U16(e), 0xBEEF);
    EXPECT_TRUE(r.AtEnd());
  }
  ByteBuffer b;
  b.F32BE(1.0f);
  // The explicit length is needed because the literal holds zero bytes; without it the string
  // would end after two characters.
  EXPECT_EQ(b.data(), std::string("\x3f\x80\x00\x00", 4));
}

TEST(ByteReader, ReadPastEndIsStickyAndYieldsZeros) {
  const uint8_t data[] = {0xAA, 0xBB, 0xCC};
  ByteReader r(data, sizeof data);
  EXPECT_EQ(r.U16(), 0xBBAA);
  EXPECT_EQ(r.U32(), 0u);  // only one byte left
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(r.U8(), 0u);  // sticky: even a read that would fit now yields zero
  // Starts as ones, so the zeros expected below must have been written by the failing call.
  uint8_t out[2] = {1, 1};
  EXPECT_FALSE(r.Bytes(out, 2));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
}

TEST(ByteReader, StringsNeedTheirTerminatorOrLength) {
  const char data[] = {'a', 'b', '\0', 'c', 'd'};
  ByteReader r(data, sizeof data);
  EXPECT_EQ(r.CString(), "ab");
  EXPECT_EQ(r.CString(), "");  // "cd" has no terminator
  EXPECT_TRUE(r.failed());

  ByteReader r2(data, sizeof data);
  EXPECT_EQ(r2.String(5), std::string(data, 5));
  EXPECT_TRUE(r2.AtEnd());
  EXPECT_EQ(r2.String(1), "");
  EXPECT_TRUE(r2.failed());
}

TEST(ByteReader, SeekAndSkipAreBounded) {
  const uint8_t data[4] = {};
  ByteReader r(data, sizeof data);
  // The size itself is a valid position, the end; 5 is the first offset refused.
  EXPECT_TRUE(r.Seek(4));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_FALSE(r.Seek(5));
  EXPECT_TRUE(r.failed());
  ByteReader r2(data, sizeof data);
  EXPECT_FALSE(r2.Skip(5));
}

TEST(ByteWriter, WritePastEndFailsAndWritesNothing) {
  uint8_t buf[3] = {9, 9, 9};
  host::ByteWriter w(buf, sizeof buf);
  w.U16BE(0x0102);
  // One byte is left for a two-byte write, so not even its first byte, 3, may land in buf[2].
  w.U16BE(0x0304);
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[1], 2);
  EXPECT_EQ(buf[2], 9);
}

TEST(Addr32, RoundTripsAnAddressThatFits) {
  // The pointer is made from a number and never dereferenced; only its value matters.
  int* p = reinterpret_cast<int*>(uintptr_t{0x7FFF1230});
  host::Addr32<int> a(p);
  EXPECT_EQ(a.word(), 0x7FFF1230u);
  EXPECT_EQ(a.Get(), p);
  EXPECT_EQ(host::Addr32<int>::FromWord(a.word()).Get(), p);
  EXPECT_FALSE(host::Addr32<int>());
}

TEST(Addr32DeathTest, RefusesAnAddressAbove4GB) {
  // One more than the largest 32-bit value, 0xFFFFFFFF.
  int* p = reinterpret_cast<int*>(uintptr_t{0x100000000ull});
  EXPECT_DEATH(host::Addr32<int>{p}, "does not fit");
}

}  // namespace

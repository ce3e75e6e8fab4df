// Typed readers: the archive's byte order, fields absent from binary data, and the buffer's end bound.
#include "engine/base/LOAread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/base/BIGfat.h"
#include "tests/engine/base/read_scopes.h"

namespace {

using read_test::BinaryData;

// Feeds small byte buffers to the typed readers and checks the value each read gives and, in
// nearly all cases, how far the cursor moved. The cursor is passed by address and moves toward an
// end pointer one past the last readable byte, so successive reads in a test carry on where the
// previous one stopped. The error flag is shared state that outlasts a read, so tests that look at
// it clear it first and again at the end. A BinaryData object in scope switches the readers to the
// mode in which flagged fields are absent.
TEST(LOAread, ScalarsAreLittleEndian) {
  using Reader = int64_t (*)(char**, const char*);
  // Widening to int64_t lets signed and unsigned readers share one table and keeps their
  // difference visible: four FF bytes give 4294967295 through the unsigned reader but -1 through
  // the signed one.
  Reader l = [](char** c, const char* e) -> int64_t { return _LOA_ReadLong(c, e); };
  Reader ul = [](char** c, const char* e) -> int64_t { return _LOA_ReadULong(c, e); };
  Reader us = [](char** c, const char* e) -> int64_t { return _LOA_ReadUShort(c, e); };
  Reader s = [](char** c, const char* e) -> int64_t { return _LOA_ReadShort(c, e); };
  Reader ch = [](char** c, const char* e) -> int64_t { return _LOA_ReadChar(c, e); };
  struct Case {
    std::string bytes;
    Reader read;
    int64_t expected;
  };
  // The case that begins with a zero byte needs an explicit length, because a string built from
  // the plain literal would end at that byte and leave an empty buffer.
  const Case cases[] = {
      {"\x01\x02\x03\x04", l, 0x04030201},
      {"\xFF\xFF\xFF\xFF", ul, 0xFFFFFFFF},
      {"\xFF\xFF\xFF\xFF", l, -1},
      {"\xFF\x7F", us, 0x7FFF},
      {std::string("\x00\x80", 2), s, -32768},
      {"\x80", ch, -128},
  };
  for (const Case& c : cases) {
    // The readers take a char**, so the const case's bytes are copied into a mutable string.
    std::string buf = c.bytes;
    char* cur = buf.data();
    EXPECT_EQ(c.read(&cur, buf.data() + buf.size()), c.expected);
    EXPECT_EQ(cur, buf.data() + buf.size());
  }
}

TEST(LOAread, FloatIsOneReversedWord) {
  char buf[4] = {0, 0, static_cast<char>(0x80), 0x3F};  // 1.0f little-endian
  char* cur = buf;
  EXPECT_EQ(_LOA_ReadFloat(&cur, buf + 4), 1.0f);
}

TEST(LOAread, FieldsAbsentFromBinaryDataReadAsZeroOnlyInsideAStream) {
  char buf[8] = {1, 0, 0, 0, 2, 0, 0, 0};
  char* cur = buf;
  EXPECT_EQ(_LOA_ReadLong(&cur, buf + 8, LOA_eBinFlags_NotInBin), 1);  // outside a stream: read
  {
    BinaryData bin;
    EXPECT_EQ(_LOA_ReadLong(&cur, buf + 8, LOA_eBinFlags_NotInBin), 0);
    EXPECT_EQ(cur, buf + 4);
    // Nonzero start values prove that an absent vector is written as zeros, not left alone.
    MATH_tdst_Vector_ v{9, 9, 9};
    _LOA_ReadVector(&cur, buf + 8, &v, LOA_eBinFlags_NotInBin);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(cur, buf + 4);
    // 3 is binary 11 and holds the bit of value 2, so nothing is consumed. 5 is binary 101 and
    // lacks it, so the word at offset 4 is read and gives 2.
    EXPECT_EQ(_LOA_ReadLong(&cur, buf + 8, 3), 0);  // any value with bit 2 is absent
    EXPECT_EQ(_LOA_ReadLong(&cur, buf + 8, 5), 2);  // others behave like 1
  }
}

TEST(LOAread, StringsAreAlwaysTerminated) {
  char buf[] = "abcdefgh";
  char* cur = buf;
  char out[4];
  // The size counts both the bytes consumed and the room in the output: "abcd" is consumed, but d
  // gives way to the terminator.
  _LOA_ReadString(&cur, buf + 8, out, 4);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(cur, buf + 4);
  // A null destination still moves the cursor, here from 4 to 6.
  _LOA_ReadString(&cur, buf + 8, nullptr, 2);
  EXPECT_EQ(cur, buf + 6);
  BinaryData bin;
  _LOA_ReadString(&cur, buf + 8, out, 4, LOA_eBinFlags_NotInBin);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(cur, buf + 6);
}

TEST(LOAread, StructuresReadFieldByFieldOrSkip) {
  char buf[68] = {};
  // Each float equals its word index, so an expected value names its place: T.z is word 14, at
  // offset 56.
  for (int i = 0; i < 17; ++i) {
    float f = static_cast<float>(i);
    std::memcpy(buf + 4 * i, &f, 4);
  }
  char* cur = buf;
  MATH_tdst_Matrix_ m;
  _LOA_ReadMatrix(&cur, buf + 68, &m);
  EXPECT_EQ(m.Sx, 3.0f);
  EXPECT_EQ(m.T.z, 14.0f);
  EXPECT_EQ(m.w, 15.0f);
  EXPECT_EQ(cur, buf + 68);
  cur = buf;
  _LOA_ReadVector(&cur, buf + 68, nullptr);
  EXPECT_EQ(cur, buf + 12);
  MATH_tdst_Quaternion_ q;
  _LOA_ReadQuaternion(&cur, buf + 68, &q);
  EXPECT_EQ(q.x, 3.0f);
  EXPECT_EQ(cur, buf + 28);
}

// A matrix is read whole; one the buffer cuts short keeps the fields before the cut, reads the rest as
// zeros, and fails the read with the cursor at the end.
TEST(LOAread, MatrixWholeAndCutShort) {
  // 30 bytes hold seven whole words and two bytes of the eighth, so the cut falls in word 7, Sy.
  for (const int available : {68, 30}) {  // bytes of the 68 the buffer holds
    LOA_ClearReadError();
    char buf[68] = {};
    for (int i = 0; i < 17; ++i) {
      uint32_t bits;
      // Values start at 1, so a zero in the result can only come from the cut.
      const float f = static_cast<float>(i + 1);
      std::memcpy(&bits, &f, 4);
      if (i == 16) bits = 0x01020304u;  // the type word
      // Shifting writes the lowest byte first whatever the byte order of the machine running the
      // test.
      for (int b = 0; b < 4; ++b) buf[4 * i + b] = static_cast<char>(bits >> (8 * b));
    }
    char* cur = buf;
    MATH_tdst_Matrix_ m;
    _LOA_ReadMatrix(&cur, buf + available, &m);
    EXPECT_EQ(cur, buf + available);
    EXPECT_EQ(m.I.x, 1.0f);
    EXPECT_EQ(m.J.y, 6.0f);
    if (available == 68) {
      EXPECT_FALSE(LOA_ReadError());
      EXPECT_EQ(m.T.z, 15.0f);
      EXPECT_EQ(m.w, 16.0f);
      EXPECT_EQ(m.lType, 0x01020304u);
    } else {
      EXPECT_TRUE(LOA_ReadError());
      EXPECT_EQ(m.J.z, 7.0f);  // the last whole field
      EXPECT_EQ(m.Sy, 0.0f);   // the field the cut runs through
      EXPECT_EQ(m.T.z, 0.0f);
      EXPECT_EQ(m.lType, 0u);
    }
  }
  LOA_ClearReadError();
}

TEST(LOAread, WordArraysReadAsSingleWordsDo) {
  LOA_ClearReadError();
  const char buf[10] = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0};
  // The array ends exactly at the bound with 8 bytes and two short of it with 10; the cursor must
  // stop at 8 both times.
  for (int available : {8, 10}) {
    char* cur = const_cast<char*>(buf);
    uint32_t words[2] = {9, 9};
    _LOA_ReadULongArray(&cur, buf + available, words, 2);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(cur, buf + 8);
  }
  char* cur = const_cast<char*>(buf);
  uint32_t words[3] = {9, 9, 9};
  _LOA_ReadULongArray(&cur, buf + 10, words, 3);  // cut short: the whole words, then zeros and the error
  EXPECT_EQ(words[1], 2u);
  EXPECT_EQ(words[2], 0u);
  EXPECT_EQ(cur, buf + 10);
  EXPECT_TRUE(LOA_ReadError());
  LOA_ClearReadError();
}

TEST(LOAread, ReadingPastTheEndFailsInsteadOfReadingBeyond) {
  LOA_ClearReadError();
  char buf[6] = {1, 0, 0, 0, 2, 0};
  char* cur = buf;
  EXPECT_EQ(_LOA_ReadLong(&cur, buf + 6), 1);
  EXPECT_FALSE(LOA_ReadError());
  // Four bytes are needed and two remain, so the partial value 2 must not be returned.
  EXPECT_EQ(_LOA_ReadLong(&cur, buf + 6), 0);
  EXPECT_TRUE(LOA_ReadError());
  EXPECT_EQ(cur, buf + 6);  // the rest is consumed: later reads fail too
  EXPECT_EQ(_LOA_ReadUChar(&cur, buf + 6), 0);
  MATH_tdst_Vector_ v{1, 1, 1};
  _LOA_ReadVector(&cur, buf + 6, &v);
  EXPECT_EQ(v.x, 0.0f);
  char text[8];
  _LOA_ReadString(&cur, buf + 6, text, 8);
  EXPECT_STREQ(text, "");
  LOA_ClearReadError();
  EXPECT_FALSE(LOA_ReadError());
}

TEST(LOAread, ByteOrderHelpers) {
  uint32_t w = 0x11223344;
  SwapDWord(&w);
  EXPECT_EQ(w, 0x44332211u);
  uint8_t a = 1, b = 2;
  SwapByte(&a, &b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

}  // namespace

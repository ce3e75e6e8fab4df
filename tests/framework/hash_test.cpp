/*
 * Checks three hash functions against a table of fixed values, then checks the CRC again against a
 * bit-by-bit reference computed in place. The first two functions take a pointer and a length,
 * while the CRC reads up to a terminating zero, so its inputs must be terminated.
 */
#include "framework/hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One input with the result expected from each function; text must hold no inner zero, since its
// length comes from strlen.
struct HashCase {
  const char* text;
  uint32_t dobbs;
  uint32_t fast;
  uint32_t crc;
};

// Reference values from independent implementations of the three published algorithms (lookup2 with
// initial value 0; SuperFastHash's first form read big-endian; zlib's CRC-32).
const HashCase kCases[] = {
    {"", 0xbd49d10d, 0x0, 0x0},
    {"a", 0x29eec818, 0x4866210b, 0xe8b7be43},
    {"ab", 0x9879ac41, 0x786cc27e, 0x9e83486d},
    {"abc", 0x251e4793, 0x38d911c6, 0x352441c2},
    {"abcd", 0x5ae61fa5, 0xce5d1699, 0xed82cd11},
    {"\xff", 0xcdca3f48, 0xa5d9f42e, 0xff000000},
    {"\xfe\xff\x80", 0xffcb2fe2, 0xa4dc692c, 0x3e87f99a},
    {"hello world!", 0x1eccb293, 0x7e94ce25, 0x03b4c26d},
    {"gcdvd:/Data/World.bf", 0xd4abf567, 0x7aa4335b, 0x556988e6},
    {"0123456789abcdefghijk", 0xcc42e683, 0x20d64ed2, 0x4ab3433c},
};

TEST(Hash, MatchesThePublishedAlgorithms) {
  for (const HashCase& c : kCases) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.text);
    const auto length = static_cast<uint32_t>(std::strlen(c.text));
    EXPECT_EQ(Quor::Hash::Dobbs(bytes, length), c.dobbs) << c.text;
    EXPECT_EQ(Quor::Hash::Fast(bytes, length), c.fast) << c.text;
    EXPECT_EQ(Quor::Hash::CRC(c.text), c.crc) << c.text;
  }
}

TEST(Hash, CrcOfTheNineDigitsIsTheCheckValue) { EXPECT_EQ(Quor::Hash::CRC("123456789"), 0xCBF43926u); }

TEST(Hash, CrcIsTheSameAtEveryAlignment) {
  // The word-at-a-time path starts at different offsets; the result must not depend on them.
  const std::string text = "The quick brown fox jumps over the lazy dog";
  alignas(8) char buffer[64];
  for (int offset = 0; offset < 8; ++offset) {
    for (size_t length = 0; length <= 12; ++length) {
      // The filler is not zero, so the terminator written below is what ends the text, and a byte
      // hashed from outside it would change the result. The furthest terminator lands at 7 + 12 =
      // 19, well within the 64 bytes.
      std::memset(buffer, 0x55, sizeof buffer);
      std::memcpy(buffer + offset, text.data(), length);
      buffer[offset + length] = 0;
      const std::string expected(text, 0, length);
      // With no characters the register stays all ones and its complement is 0, which agrees with
      // the table's row for the empty text.
      uint32_t reference = 0xFFFFFFFFu;
      for (unsigned char ch : expected) {
        reference ^= ch;
        for (int k = 0; k < 8; ++k)
          reference = (reference & 1u) ? (reference >> 1) ^ 0xEDB88320u : reference >> 1;
      }
      EXPECT_EQ(Quor::Hash::CRC(buffer + offset), ~reference) << offset << " " << length;
    }
  }
}

}  // namespace

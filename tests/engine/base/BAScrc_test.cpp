// CRC-32 of fixed inputs.
#include "engine/base/BAScrc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The final inversion of the standard CRC is left out, so empty input returns the start value
// 0xFFFFFFFF and "abc" gives ~0x352441C2 = 0xCADBBE3D.
TEST(BasCrc32, FixedInputsGiveTheComplementOfTheStandardCrc) {
  struct Case {
    const char* text;
    uint32_t crc;
  } cases[] = {
      {"", 0xFFFFFFFFu},
      {"abc", 0xCADBBE3Du},         // standard 0x352441C2
      {"123456789", ~0xCBF43926u},  // the check value
      {"The quick brown fox jumps over the lazy dog", ~0x414FA339u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BAS_g_CRC32.Get_CRC(c.text, static_cast<uint32_t>(std::strlen(c.text))), c.crc) << c.text;
  const unsigned char bytes[4] = {0x00, 0xFF, 0x80, 0x01};
  BAS_CRC32 local;
  EXPECT_EQ(local.Get_CRC(bytes, 4), BAS_g_CRC32.Get_CRC(bytes, 4));
}

TEST(BasCrc32, ReflectReversesTheLowBits) {
  EXPECT_EQ(BAS_CRC32::Reflect(0x1, 8), 0x80u);
  // Only the low 4 bits count: 0001 reversed is 1000, or 8, and the higher bits are dropped.
  EXPECT_EQ(BAS_CRC32::Reflect(0xF0F0F0F1, 4), 0x8u);
  EXPECT_EQ(BAS_CRC32::Reflect(0x04C11DB7, 32), 0xEDB88320u);
}

}  // namespace

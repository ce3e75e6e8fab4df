#include "engine/shell/LOAcursor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// One record (a u32, a u16, a vector and a short text), its numbers written in the given order.
std::string Record(bool bigEndian) {
  auto put = [&](std::string& out, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      const int shift = bigEndian ? 8 * (n - 1 - i) : 8 * i;
      out.push_back(static_cast<char>(v >> shift));
    }
  };
  std::string out;
  put(out, 0x11223344u, 4);
  put(out, 0xFF7Fu, 2);
  for (float f : {1.0f, -2.5f, 0.125f}) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put(out, bits, 4);
  }
  out.append("abc", 4);
  put(out, 0xA0B0C0D0u, 4);
  return out;
}

void ExpectRecord(LOA_Cursor& c) {
  EXPECT_EQ(c.U32(), 0x11223344u);
  EXPECT_EQ(c.U16(), 0xFF7Fu);
  MATH_tdst_Vector_ v{};
  c.Vec(&v);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, -2.5f);
  EXPECT_EQ(v.z, 0.125f);
  char text[4];
  c.String(text, 4);
  EXPECT_STREQ(text, "abc");
  LOA_Run run = c.TakeRun(4);
  ASSERT_TRUE(run.Ok());
  EXPECT_EQ(run.U32(), 0xA0B0C0D0u);  // a run reads in the order of its cursor
  EXPECT_FALSE(c.Bad());
  EXPECT_EQ(c.Left(), 0u);
}

TEST(LOACursor, EachSwapperFormReadsTheRecordWrittenInItsOrder) {
  struct Case {
    LOA_eSwapper_ swapper;
    bool bigEndian;
  };
  for (const Case& k : {Case{LOA_eSwapper_Active, false}, Case{LOA_eSwapper_Off, true}}) {
    SCOPED_TRACE(k.swapper == LOA_eSwapper_Active ? "active" : "off");
    std::string bytes = Record(k.bigEndian);
    LOA_Cursor c(bytes.data(), static_cast<uint32_t>(bytes.size()), k.swapper);
    EXPECT_EQ(c.Swapper(), k.swapper);
    ExpectRecord(c);
  }
  // The same bytes read in the other form give the reversed words.
  std::string little = Record(false);
  LOA_Cursor off(little.data(), static_cast<uint32_t>(little.size()), LOA_eSwapper_Off);
  EXPECT_EQ(off.U32(), 0x44332211u);
  EXPECT_EQ(off.U16(), 0x7FFFu);
}

TEST(LOACursor, TheOffFormStillRefusesAFieldPastTheEnd) {
  std::string bytes = Record(true);
  LOA_Cursor c(bytes.data(), 6, LOA_eSwapper_Off);
  EXPECT_EQ(c.U32(), 0x11223344u);
  EXPECT_EQ(c.U32(), 0u);
  EXPECT_TRUE(c.Bad());
}

}  // namespace

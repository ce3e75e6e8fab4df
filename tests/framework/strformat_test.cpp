/*
 * Tests the formatter and its helpers: shared format cases, vector and matrix conversions, cutting
 * at the buffer end, number output, format string building and the upper-case table.
 */
#include "framework/strformat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/framework/format_cases.h"

namespace {

using Quor::StrFormat::snprintf;

std::string Format(const char* format, ...);
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const uint32_t n = Quor::StrFormat::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // Holds only while the text fits in the 512 bytes, since the formatter returns the uncut length.
  EXPECT_EQ(n, std::strlen(buffer)) << format;
  return buffer;
}

struct Case {
  std::string got;
  const char* expected;
};

// The cases both formatters share, with the sound copy's readings beside them.
TEST(StrFormat, PrintsTheSharedCases) { format_cases::CheckFormatter(&Quor::StrFormat::snprintf, false); }

TEST(StrFormat, VectorsAndMatricesPrintEveryValue) {
  const float v2[2] = {1, -2};
  const float v3[3] = {1, 2, 3};
  const double v4[4] = {0.5, 1.25, 2, 3};
  const float m22[4] = {1, 2, 3, 4};
  const float m33[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const float m34[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  double m44[16];
  for (int i = 0; i < 16; ++i) m44[i] = i;
  // Matrix elements print with a stride: %m33f takes indices 0, 3, 6, then 1, 4, 7, then 2, 5, 8.
  // An unsupported size such as %v5 is dropped and the letter after it prints as text, while an
  // unknown type letter vanishes with its conversion.
  const Case cases[] = {
      {Format("%v3f", v3), "1.0 2.0 3.0"},
      {Format("%v2f", v2), "1.0 -2.0"},
      {Format("%v4d", v4), "0.5 1.25 2.0 3.0"},
      {Format("%4.1v3f|", v3), " 1.0  2.0  3.0|"},
      {Format("<%v3f>", v3), "<1.0 2.0 3.0>"},
      {Format("%m22f", m22), "1.0 3.0 2.0 4.0"},
      {Format("%m33f", m33), "1.0 4.0 7.0 2.0 5.0 8.0 3.0 6.0 9.0"},
      {Format("%m34f", m34), "1.0 4.0 7.0 10.0 2.0 5.0 8.0 11.0 3.0 6.0 9.0 12.0"},
      {Format("%m44d", m44), "0.0 4.0 8.0 12.0 1.0 5.0 9.0 13.0 2.0 6.0 10.0 14.0 3.0 7.0 11.0 15.0"},
      {Format("[%v5f]", v3), "[f]"},
      {Format("[%v3x]", v3), "[]"},
      {Format("[%m23f]", m22), "[f]"},
      {Format("[%v", v3), "["},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(StrFormat, MatricesAreCutAtTheBufferEnd) {
  const float m33[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  char small[8];
  std::memset(small, '#', sizeof small);
  // The full text has nine numbers of 3 characters and eight spaces, 27 + 8 = 35. Only four
  // characters and the terminator fit in 5 bytes.
  EXPECT_EQ(snprintf(small, 5, "%m33f", m33), 35u);
  EXPECT_STREQ(small, "1.0 ");
  EXPECT_EQ(small[5], '#');
}

TEST(StrFormat, FtoAWritesOnlyWhatFits) {
  char out[16];
  char* end = Quor::Str::Private::FtoA<double, char>(-12.5, out, sizeof out, 2);
  EXPECT_STREQ(out, "-12.5");
  EXPECT_EQ(end, out + 5);
  std::memset(out, '#', sizeof out);
  // A number that does not fit is left out whole, not cut: only the terminator is written and
  // out[1] keeps its mark.
  Quor::Str::Private::FtoA<double, char>(12345.0, out, 6, 2);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(out[1], '#');
  Quor::Str::Private::FtoA<double, char>(NAN, out, 3, 2);
  EXPECT_STREQ(out, "");
}

TEST(StrFormat, GenStrBuildsSpaceSeparatedConversions) {
  char out[128];
  Quor::Private::GenStr(out, 5, 2, 3, true);
  EXPECT_STREQ(out, "%5.2f %5.2f %5.2f");
  Quor::Private::GenStr(out, 0, 8, 1, false);
  EXPECT_STREQ(out, "%0.8g");
  // Sixteen conversions of 15 characters and 15 spaces need 255, so the result is cut to 127 and a
  // terminator.
  Quor::Private::GenStr(out, 4294967295u, 64, 16, true);
  EXPECT_EQ(std::strlen(out), 127u);
}

TEST(StrFormat, UpperCaseMapCoversLatin1) {
  const auto& map = Quor::Str::Private::g_upperCaseMap;
  EXPECT_EQ(map['a'], 'A');
  EXPECT_EQ(map['z'], 'Z');
  EXPECT_EQ(map['A'], 'A');
  EXPECT_EQ(map['{'], '{');
  // Latin-1 small letters lie 0x20 above their capitals. 0xF7 is the division sign and 0xFF has no
  // capital in Latin-1, so both map to themselves.
  EXPECT_EQ(map[0xE0], 0xC0);
  EXPECT_EQ(map[0xFE], 0xDE);
  EXPECT_EQ(map[0xF7], 0xF7);
  EXPECT_EQ(map[0xFF], 0xFF);
}

}  // namespace

#include "framework/strformat.h"

#include <gtest/gtest.h>

#include <cmath>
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
  EXPECT_EQ(n, std::strlen(buffer)) << format;
  return buffer;
}

struct Case {
  std::string got;
  const char* expected;
};

TEST(StrFormat, IntegerConversions) {
  const Case cases[] = {
      {Format("%5d", 42), "   42"},
      {Format("%-5d|", 42), "42   |"},
      {Format("%05d", -42), "-0042"},
      {Format("%+d", 0), "+0"},
      {Format("% d", 7), " 7"},
      {Format("%+ d", 7), "+7"},
      {Format("%i", -2147483647 - 1), "-2147483648"},
      {Format("%u", 4294967295u), "4294967295"},
      {Format("%lld", -1234567890123ll), "-1234567890123"},
      {Format("%llu", 18446744073709551615ull), "18446744073709551615"},
      {Format("%llx", 0x123456789abcdefull), "123456789abcdef"},
      {Format("%#x", 255), "0xff"},
      {Format("%#X", 255), "0XFF"},
      {Format("%#x", 0), "0"},
      {Format("%#o", 8), "010"},
      {Format("%#o", 0), "0"},
      {Format("%o", 8), "10"},
      {Format("%X", 48879), "BEEF"},
      {Format("%#08x", 255), "0x0000ff"},
      {Format("%.5d", -42), "-00042"},
      {Format("%8.5d", 42), "   00042"},
      {Format("%.0d", 0), ""},
      {Format("[%3.0d]", 0), "[   ]"},
      {Format("%*d", 4, 7), "   7"},
      {Format("%*d|", -4, 7), "7   |"},
      {Format("%.*d", 3, 7), "007"},
      {Format("%.*d", -1, 0), "0"},
      {Format("%'d", 1000), "1000"},
      {Format("%hd %ld", 5, 6), "5 6"},
      {Format("%D %U %O", -1, 2u, 8u), "-1 2 10"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(StrFormat, PointerIsEightUpperCaseDigits) {
  EXPECT_EQ(Format("%p", reinterpret_cast<void*>(0x1234)), "00001234");
  EXPECT_EQ(Format("%p", reinterpret_cast<void*>(0x8000ABCD)), "8000ABCD");
  EXPECT_EQ(Format("%10p", reinterpret_cast<void*>(0x1)), "  00000001");
}

TEST(StrFormat, TextConversions) {
  const char* const null = nullptr;
  const Case cases[] = {
      {Format("%s", "abc"), "abc"},
      {Format("%5s|%-5s|", "ab", "cd"), "   ab|cd   |"},
      {Format("%.2s", "abcdef"), "ab"},
      {Format("%05s", "ab"), "   ab"},
      {Format("%s", null), ""},
      {Format("[%3s]", null), "[   ]"},
      {Format("%c%c", 'o', 'k'), "ok"},
      {Format("%03c", 'x'), "  x"},
      {Format("100%%"), "100%"},
      {Format("%3%"), "  %"},
      {Format("%k"), "k"},
      {Format("%5k"), "k"},
      {Format("end%"), "end"},
      {Format("%"), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(StrFormat, FloatsAreFixedPointWithoutTrailingZeros) {
  const Case cases[] = {
      {Format("%f", 1.5), "1.5"},
      {Format("%.3f", 2.0), "2.0"},
      {Format("%.0f", 2.5), "2"},
      {Format("%.0f", 2.89), "2"},
      {Format("%.0f", 2.91), "3"},  // a tenth of the last unit is added before truncating
      {Format("%f", -0.25), "-0.25"},
      {Format("%f", 0.0), "0.0"},
      {Format("%f", 0.1), "0.1"},
      {Format("%.2f", 1.988), "1.98"},
      {Format("%.2f", 1.999), "2.0"},
      {Format("%f", 123456.789), "123456.789"},
      {Format("%g", 3.14159265), "3.14159265"},
      {Format("%G", 1.0), "1.0"},
      {Format("%F", 10.0), "10.0"},
      {Format("%08.2f", -1.5), "0000-1.5"},
      {Format("%8.2f|", 1.5), "     1.5|"},
      {Format("%-8.2f|", 1.5), "1.5     |"},
      {Format("%+f", 1.0), "+1.0"},
      {Format("% f", 1.0), "+1.0"},
      {Format("%+f", 0.0), "0.0"},
      {Format("%+f", -1.0), "-1.0"},
      {Format("%f", NAN), "nan"},
      {Format("%f", -INFINITY), "inf"},
      {Format("%f", 1e65), "toobig"},
      {Format("%.0f", 1e20), "100000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  // A precision beyond the power table is held at 64 digits.
  EXPECT_EQ(Format("%.100f", 0.5).substr(0, 4), "0.5");
}

TEST(StrFormat, VectorsAndMatricesPrintEveryValue) {
  const float v2[2] = {1, -2};
  const float v3[3] = {1, 2, 3};
  const double v4[4] = {0.5, 1.25, 2, 3};
  const float m22[4] = {1, 2, 3, 4};
  const float m33[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const float m34[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  double m44[16];
  for (int i = 0; i < 16; ++i) m44[i] = i;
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

TEST(StrFormat, NeverWritesPastTheBuffer) {
  struct Bound {
    uint32_t size;
    const char* format;
    const char* arg;
    const char* expected;
    uint32_t returned;
  };
  const Bound bounds[] = {
      {4, "%s", "abcdef", "abc", 6},        {1, "%s", "abcdef", "", 6},     {7, "%s", "abcdef", "abcdef", 6},
      {6, "%s", "abcdef", "abcde", 6},      {5, "x%10s", "ab", "x   ", 11}, {3, "%-6s|", "ab", "ab", 7},
      {4, "literal %s", "more", "lit", 12},
  };
  for (const Bound& b : bounds) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(snprintf(buffer, b.size, b.format, b.arg), b.returned) << b.format;
    EXPECT_STREQ(buffer, b.expected) << b.format;
    for (uint32_t i = b.size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << b.format << " at " << i;
  }
  char untouched = '#';
  EXPECT_EQ(snprintf(&untouched, 0, "%d", 12345), 5u);
  EXPECT_EQ(untouched, '#');
  // Numbers, floats and matrices are cut at the buffer end too.
  const float m33[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  char small[8];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(snprintf(small, 5, "%m33f", m33), 35u);
  EXPECT_STREQ(small, "1.0 ");
  EXPECT_EQ(small[5], '#');
  EXPECT_EQ(snprintf(small, 3, "%08.2f", -1.5), 8u);
  EXPECT_STREQ(small, "00");
  EXPECT_EQ(snprintf(small, 4, "%1000000d", 1), 1000000u);
  EXPECT_STREQ(small, "   ");
}

TEST(StrFormat, NullFormatIsEmpty) {
  char buffer[4] = "xyz";
  EXPECT_EQ(snprintf(buffer, sizeof buffer, nullptr), 0u);
  EXPECT_STREQ(buffer, "");
}

TEST(StrFormat, FtoAWritesOnlyWhatFits) {
  char out[16];
  char* end = Quor::Str::Private::FtoA<double, char>(-12.5, out, sizeof out, 2);
  EXPECT_STREQ(out, "-12.5");
  EXPECT_EQ(end, out + 5);
  std::memset(out, '#', sizeof out);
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
  Quor::Private::GenStr(out, 4294967295u, 64, 16, true);
  EXPECT_EQ(std::strlen(out), 127u);
}

TEST(StrFormat, UpperCaseMapCoversLatin1) {
  const auto& map = Quor::Str::Private::g_upperCaseMap;
  EXPECT_EQ(map['a'], 'A');
  EXPECT_EQ(map['z'], 'Z');
  EXPECT_EQ(map['A'], 'A');
  EXPECT_EQ(map['{'], '{');
  EXPECT_EQ(map[0xE0], 0xC0);
  EXPECT_EQ(map[0xFE], 0xDE);
  EXPECT_EQ(map[0xF7], 0xF7);
  EXPECT_EQ(map[0xFF], 0xFF);
}

// The same table as the other copy of the formatter: exact powers of ten give exact digits up to 1e64.
TEST(StrFormat, EdgesOfThePowerTable) {
  for (const FloatFormatCase& c : kFloatFormatCases)
    EXPECT_EQ(Format(c.format, c.value), c.expected) << c.format;
}

}  // namespace

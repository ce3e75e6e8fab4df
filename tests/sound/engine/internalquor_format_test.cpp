#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "sound/engine/internalquor.h"
#include "tests/framework/format_cases.h"

namespace {

using SndQuor::StrFormat::snprintf;

// No format attribute: the cases include conversions the compiler would refuse.
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const uint32_t n = SndQuor::StrFormat::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  EXPECT_EQ(n, std::string(buffer).size());
  return buffer;
}

TEST(SndStrFormat, TruncatesAndReportsFullLength) {
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(snprintf(buffer, 4, "hello"), 5u);
  EXPECT_STREQ(buffer, "hel");
  char untouched[4] = "abc";
  EXPECT_EQ(snprintf(untouched, 0, "hello"), 5u);
  EXPECT_STREQ(untouched, "abc");
  EXPECT_EQ(snprintf(buffer, 1, "%d", 12345), 5u);
  EXPECT_STREQ(buffer, "");
  // A long padded field is cut at the buffer's end, terminator included.
  EXPECT_EQ(snprintf(buffer, sizeof(buffer), "%20d", 7), 20u);
  EXPECT_STREQ(buffer, "       ");
}

TEST(SndStrFormat, IntegerConversions) {
  EXPECT_EQ(Format("%5d|%-5d|%05d", 42, 42, -42), "   42|42   |-0042");
  EXPECT_EQ(Format("%+d|% d|%.0d|%.3d", 0, 7, 0, 5), "+0| 7||005");
  EXPECT_EQ(Format("%#x|%#x|%#010X|%X", 0, 255, 255, 0xabcdefu), "0|0xff|0X000000FF|ABCDEF");
  EXPECT_EQ(Format("%u|%lu|%i|%hd", 4294967295u, 1ul, -3, 65537), "4294967295|1|-3|65537");
  EXPECT_EQ(Format("%d", INT_MIN), "-2147483648");
  EXPECT_EQ(Format("%lld|%llu", LLONG_MIN, ULLONG_MAX), "-9223372036854775808|18446744073709551615");
  EXPECT_EQ(Format("%p|%p", reinterpret_cast<void*>(255), static_cast<void*>(nullptr)), "000000FF|00000000");
  EXPECT_EQ(Format("%*d|%*d|%.*d", 4, 1, -4, 1, 3, 1), "   1|1   |001");
}

TEST(SndStrFormat, FloatConversions) {
  EXPECT_EQ(Format("%.2f|%.2f|%.2f", 1.239, 1.235, 2.0), "1.24|1.23|2.0");
  EXPECT_EQ(Format("%f|%.0f|%+.1f|%08.2f", 0.1, 2.7, 1.5, -1.5), "0.1|2|+1.5|0000-1.5");
  EXPECT_EQ(Format("%g|%.2f|%.2f|%.2f", 1.0, -0.0, 2.999, 0.125), "1.0|0.0|3.0|0.12");
  EXPECT_EQ(Format("%f|%f|%f", INFINITY, NAN, 1e70), "inf|nan|toobig");
  EXPECT_EQ(Format("%.2f|%6.1f", -12.5, 3.25), "-12.5|   3.2");
}

TEST(SndStrFormat, TextAndUnknownConversions) {
  EXPECT_EQ(Format("%s|%.3s|%5%|%c", static_cast<const char*>(nullptr), "abcdef", 'Z'), "|abc|    %|Z");
  EXPECT_EQ(Format("%-4s|%4s", "ab", "ab"), "ab  |  ab");
  EXPECT_EQ(SndQuor::StrFormat::snprintf(nullptr, 0, "%s.%s", "pkg", "bin"), 7u);
  char buffer[16];
  // Formats the compiler would refuse as literals are passed through a variable.
  const char* unknown = "%e|%hhd|%";
  snprintf(buffer, sizeof(buffer), unknown, 1.0);
  EXPECT_STREQ(buffer, "e|hd|");
}

TEST(SndStaticString, SetTruncatesAtCapacity) {
  SndQuor::StaticString<64, char> name;
  EXPECT_STREQ(name.Get(), "");
  EXPECT_TRUE(name.Set("Rulo::AsyncScheduler"));
  EXPECT_STREQ(name.Get(), "Rulo::AsyncScheduler");
  const std::string longText(70, 'a');
  EXPECT_FALSE(name.Set(longText.c_str()));
  EXPECT_EQ(std::string(name.Get()), std::string(63, 'a'));
  EXPECT_TRUE(name.Set(nullptr));
  EXPECT_STREQ(name.Get(), "");
}

// The same table as the other copy of the formatter: exact powers of ten give exact digits up to 1e64.
TEST(SndStrFormat, EdgesOfThePowerTable) {
  for (const FloatFormatCase& c : kFloatFormatCases)
    EXPECT_EQ(Format(c.format, c.value), c.expected) << c.format;
}

}  // namespace

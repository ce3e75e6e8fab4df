// One table of cases for the framework's formatter and the sound engine's copy of it. Both print every
// case alike unless the case names the copy's own reading: its octal conversion prints decimal digits,
// and "hh" is no length modifier to it (the letters print themselves).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace format_cases {

// Either formatter's snprintf.
using Snprintf = uint32_t (*)(char* buffer, uint32_t size, const char* format, ...);

struct FormatCase {
  const char* format;
  const char* expected;
  const char* soundExpected;  // null: the sound copy prints `expected` too
  uint32_t (*run)(Snprintf f, char* buffer, uint32_t size);
};

// The arguments are passed as the case gives them, without the compiler's format checks (some formats
// are ones the compiler would refuse).
#define FORMAT_CASE(expected, soundExpected, format, ...)                          \
  FormatCase {                                                                     \
    format, expected, soundExpected, [](Snprintf f, char* buffer, uint32_t size) { \
      return f(buffer, size, format __VA_OPT__(, ) __VA_ARGS__);                   \
    }                                                                              \
  }

inline const char* const kNullText = nullptr;

inline const FormatCase kFormatCases[] = {
    // Integers: width, flags, precision, length modifiers.
    FORMAT_CASE("   42", nullptr, "%5d", 42),
    FORMAT_CASE("42   |", nullptr, "%-5d|", 42),
    FORMAT_CASE("-0042", nullptr, "%05d", -42),
    FORMAT_CASE("   42|42   |-0042", nullptr, "%5d|%-5d|%05d", 42, 42, -42),
    FORMAT_CASE("+0", nullptr, "%+d", 0),
    FORMAT_CASE(" 7", nullptr, "% d", 7),
    FORMAT_CASE("+7", nullptr, "%+ d", 7),
    FORMAT_CASE("+0| 7||005", nullptr, "%+d|% d|%.0d|%.3d", 0, 7, 0, 5),
    FORMAT_CASE("-2147483648", nullptr, "%i", -2147483647 - 1),
    FORMAT_CASE("-2147483648", nullptr, "%d", -2147483647 - 1),
    FORMAT_CASE("-3", nullptr, "%i", -3),
    FORMAT_CASE("4294967295", nullptr, "%u", 4294967295u),
    FORMAT_CASE("1", nullptr, "%lu", 1ul),
    FORMAT_CASE("-1234567890123", nullptr, "%lld", -1234567890123ll),
    FORMAT_CASE("-9223372036854775808|18446744073709551615", nullptr, "%lld|%llu", -9223372036854775807ll - 1,
                18446744073709551615ull),
    FORMAT_CASE("18446744073709551615", nullptr, "%llu", 18446744073709551615ull),
    FORMAT_CASE("123456789abcdef", nullptr, "%llx", 0x123456789abcdefull),
    FORMAT_CASE("0xff", nullptr, "%#x", 255),
    FORMAT_CASE("0XFF", nullptr, "%#X", 255),
    FORMAT_CASE("0", nullptr, "%#x", 0),
    FORMAT_CASE("0X000000FF", nullptr, "%#010X", 255),
    FORMAT_CASE("0x0000ff", nullptr, "%#08x", 255),
    FORMAT_CASE("BEEF", nullptr, "%X", 48879),
    FORMAT_CASE("ABCDEF", nullptr, "%X", 0xabcdefu),
    FORMAT_CASE("10", "8", "%o", 8),
    FORMAT_CASE("010", "08", "%#o", 8),
    FORMAT_CASE("0", nullptr, "%#o", 0),
    FORMAT_CASE("-00042", nullptr, "%.5d", -42),
    FORMAT_CASE("   00042", nullptr, "%8.5d", 42),
    FORMAT_CASE("", nullptr, "%.0d", 0),
    FORMAT_CASE("[   ]", nullptr, "[%3.0d]", 0),
    FORMAT_CASE("   7", nullptr, "%*d", 4, 7),
    FORMAT_CASE("7   |", nullptr, "%*d|", -4, 7),
    FORMAT_CASE("007", nullptr, "%.*d", 3, 7),
    FORMAT_CASE("0", nullptr, "%.*d", -1, 0),
    FORMAT_CASE("   1|1   |001", nullptr, "%*d|%*d|%.*d", 4, 1, -4, 1, 3, 1),
    FORMAT_CASE("1000", nullptr, "%'d", 1000),
    FORMAT_CASE("5 6", nullptr, "%hd %ld", 5, 6),
    FORMAT_CASE("65537", nullptr, "%hd", 65537),  // 'h' does not narrow
    FORMAT_CASE("5", "hd", "%hhd", 5),
    FORMAT_CASE("-1 2 10", "-1 2 8", "%D %U %O", -1, 2u, 8u),
    // Pointers: eight upper-case digits at least.
    FORMAT_CASE("00001234", nullptr, "%p", reinterpret_cast<void*>(0x1234)),
    FORMAT_CASE("8000ABCD", nullptr, "%p", reinterpret_cast<void*>(0x8000ABCD)),
    FORMAT_CASE("  00000001", nullptr, "%10p", reinterpret_cast<void*>(0x1)),
    FORMAT_CASE("000000FF|00000000", nullptr, "%p|%p", reinterpret_cast<void*>(255),
                static_cast<void*>(nullptr)),
    // Text, characters and conversions that print themselves.
    FORMAT_CASE("abc", nullptr, "%s", "abc"),
    FORMAT_CASE("   ab|cd   |", nullptr, "%5s|%-5s|", "ab", "cd"),
    FORMAT_CASE("ab  |  ab", nullptr, "%-4s|%4s", "ab", "ab"),
    FORMAT_CASE("ab", nullptr, "%.2s", "abcdef"),
    FORMAT_CASE("   ab", nullptr, "%05s", "ab"),
    FORMAT_CASE("", nullptr, "%s", kNullText),
    FORMAT_CASE("[   ]", nullptr, "[%3s]", kNullText),
    FORMAT_CASE("|abc|    %|Z", nullptr, "%s|%.3s|%5%|%c", kNullText, "abcdef", 'Z'),
    FORMAT_CASE("ok", nullptr, "%c%c", 'o', 'k'),
    FORMAT_CASE("  x", nullptr, "%03c", 'x'),
    FORMAT_CASE("100%", nullptr, "100%%"),
    FORMAT_CASE("  %", nullptr, "%3%"),
    FORMAT_CASE("k", nullptr, "%k"),
    FORMAT_CASE("k", nullptr, "%5k"),
    FORMAT_CASE("e|", nullptr, "%e|%"),
    FORMAT_CASE("end", nullptr, "end%"),
    FORMAT_CASE("", nullptr, "%"),
    // Floats: fixed point, truncated after a tenth of the last unit is added, trailing zeros removed.
    FORMAT_CASE("1.5", nullptr, "%f", 1.5),
    FORMAT_CASE("2.0", nullptr, "%.3f", 2.0),
    FORMAT_CASE("2", nullptr, "%.0f", 2.5),
    FORMAT_CASE("2", nullptr, "%.0f", 2.89),
    FORMAT_CASE("3", nullptr, "%.0f", 2.91),
    FORMAT_CASE("-0.25", nullptr, "%f", -0.25),
    FORMAT_CASE("0.0", nullptr, "%f", 0.0),
    FORMAT_CASE("0.1", nullptr, "%f", 0.1),
    FORMAT_CASE("1.98", nullptr, "%.2f", 1.988),
    FORMAT_CASE("2.0", nullptr, "%.2f", 1.999),
    FORMAT_CASE("1.24|1.23|2.0", nullptr, "%.2f|%.2f|%.2f", 1.239, 1.235, 2.0),
    FORMAT_CASE("0.1|2|+1.5|0000-1.5", nullptr, "%f|%.0f|%+.1f|%08.2f", 0.1, 2.7, 1.5, -1.5),
    FORMAT_CASE("1.0|0.0|3.0|0.12", nullptr, "%g|%.2f|%.2f|%.2f", 1.0, -0.0, 2.999, 0.125),
    FORMAT_CASE("-12.5|   3.2", nullptr, "%.2f|%6.1f", -12.5, 3.25),
    FORMAT_CASE("123456.789", nullptr, "%f", 123456.789),
    FORMAT_CASE("3.14159265", nullptr, "%g", 3.14159265),
    FORMAT_CASE("1.0", nullptr, "%G", 1.0),
    FORMAT_CASE("10.0", nullptr, "%F", 10.0),
    FORMAT_CASE("0000-1.5", nullptr, "%08.2f", -1.5),
    FORMAT_CASE("     1.5|", nullptr, "%8.2f|", 1.5),
    FORMAT_CASE("1.5     |", nullptr, "%-8.2f|", 1.5),
    FORMAT_CASE("+1.0", nullptr, "%+f", 1.0),
    FORMAT_CASE("+1.0", nullptr, "% f", 1.0),
    FORMAT_CASE("0.0", nullptr, "%+f", 0.0),
    FORMAT_CASE("-1.0", nullptr, "%+f", -1.0),
    FORMAT_CASE("inf|nan|toobig", nullptr, "%f|%f|%f", INFINITY, NAN, 1e70),
    FORMAT_CASE("inf", nullptr, "%f", -INFINITY),
    FORMAT_CASE("toobig", nullptr, "%f", 1e65),
    FORMAT_CASE("100000000000000000000", nullptr, "%.0f", 1e20),
    // The edges of the power table: exact powers of ten give exact digits up to 1e64.
    FORMAT_CASE("10000000000000000000000000000000000000000000000000000000000000000.0", nullptr, "%f", 1e64),
    FORMAT_CASE("toobig", nullptr, "%f", 0x1.84f03e93ff9f6p+212),  // the double just above 1e64
    // The digits of the double nearest 0.1 * 1e30: the fraction is scaled in doubles.
    FORMAT_CASE("0.100000000000000017592186044416", nullptr, "%.30f", 0.1),
};

// Output cut at the buffer's end: what is left in the buffer and the full length returned.
struct BoundCase {
  uint32_t size;
  const char* expected;
  uint32_t returned;
  uint32_t (*run)(Snprintf f, char* buffer, uint32_t size);
};

#define BOUND_CASE(size, expected, returned, format, ...)                                                    \
  BoundCase {                                                                                                \
    size, expected, returned,                                                                                \
        [](Snprintf f, char* buffer, uint32_t n) { return f(buffer, n, format __VA_OPT__(, ) __VA_ARGS__); } \
  }

inline const BoundCase kBoundCases[] = {
    BOUND_CASE(4, "abc", 6, "%s", "abcdef"),
    BOUND_CASE(1, "", 6, "%s", "abcdef"),
    BOUND_CASE(7, "abcdef", 6, "%s", "abcdef"),
    BOUND_CASE(6, "abcde", 6, "%s", "abcdef"),
    BOUND_CASE(5, "x   ", 11, "x%10s", "ab"),
    BOUND_CASE(3, "ab", 7, "%-6s|", "ab"),
    BOUND_CASE(4, "lit", 12, "literal %s", "more"),
    BOUND_CASE(4, "hel", 5, "hello"),
    BOUND_CASE(1, "", 5, "%d", 12345),
    BOUND_CASE(8, "       ", 20, "%20d", 7),
    BOUND_CASE(3, "00", 8, "%08.2f", -1.5),
    BOUND_CASE(4, "   ", 1000000, "%1000000d", 1),
};

#undef FORMAT_CASE
#undef BOUND_CASE

// Checks one formatter against both tables; `sound` picks the copy's column.
inline void CheckFormatter(Snprintf f, bool sound) {
  for (const FormatCase& c : kFormatCases) {
    char buffer[512];
    const uint32_t n = c.run(f, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, sound && c.soundExpected != nullptr ? c.soundExpected : c.expected) << c.format;
    EXPECT_EQ(n, std::strlen(buffer)) << c.format;
  }
  for (const BoundCase& b : kBoundCases) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(b.run(f, buffer, b.size), b.returned) << b.expected;
    EXPECT_STREQ(buffer, b.expected);
    for (uint32_t i = b.size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << b.expected << " at " << i;
  }
  // Size 0 writes nothing, not even the terminator, and still counts the whole text.
  char untouched = '#';
  EXPECT_EQ(f(&untouched, 0, "%d", 12345), 5u);
  EXPECT_EQ(f(&untouched, 0, "hello"), 5u);
  EXPECT_EQ(untouched, '#');
  EXPECT_EQ(f(nullptr, 0, "%s.%s", "pkg", "bin"), 7u);
  // A null format is the empty text.
  char text[4] = "xyz";
  EXPECT_EQ(f(text, sizeof text, nullptr), 0u);
  EXPECT_STREQ(text, "");
  // A precision beyond the power table is held at 64 digits.
  char wide[512];
  f(wide, sizeof wide, "%.100f", 0.5);
  EXPECT_EQ(std::string(wide).substr(0, 4), "0.5");
}

}  // namespace format_cases

// The framework copy's bounded printf-style formatter and its double-to-text conversion.
#include <cmath>
#include <cstring>

#include "sound/engine/internalquor.h"

namespace SndQuor {

namespace Str {
namespace Private {

// The power and fraction tables of the formatter, as exact constants: powers built by repeated
// multiplication drift from the nearest double from 1e23 on, which moves digits and the "toobig" limit.
// clang-format off
const double kPower[65] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38, 1e39, 1e40, 1e41, 1e42, 1e43, 1e44, 1e45, 1e46, 1e47, 1e48, 1e49, 1e50, 1e51, 1e52, 1e53, 1e54, 1e55, 1e56, 1e57, 1e58, 1e59, 1e60, 1e61, 1e62, 1e63, 1e64};
// Entry d is a tenth of the last printed place, 10^-(d+1): for 2 decimals FtoA adds kFract[2] =
// 0.001. The final 0.0 makes 64 decimals add nothing.
const double kFract[65] = {1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23, 1e-24, 1e-25, 1e-26, 1e-27, 1e-28, 1e-29, 1e-30, 1e-31, 1e-32, 1e-33, 1e-34, 1e-35, 1e-36, 1e-37, 1e-38, 1e-39, 1e-40, 1e-41, 1e-42, 1e-43, 1e-44, 1e-45, 1e-46, 1e-47, 1e-48, 1e-49, 1e-50, 1e-51, 1e-52, 1e-53, 1e-54, 1e-55, 1e-56, 1e-57, 1e-58, 1e-59, 1e-60, 1e-61, 1e-62, 1e-63, 1e-64, 0.0};
// clang-format on

// The capital table of the formatter.
struct Tables {
  unsigned char upper[256];
  Tables() {
    for (int c = 0; c < 256; ++c) {
      // The accented ranges assume Latin-1 bytes, whose capitals lie 0x20 lower: 0xE9 becomes
      // 0xC9. The bytes 0xF0, 0xF7, 0xFE and 0xFF are left out and map to themselves.
      const bool latin = (c >= 0xE0 && c <= 0xEF) || (c >= 0xF1 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFD);
      upper[c] = static_cast<unsigned char>(((c >= 'a' && c <= 'z') || latin) ? c - 0x20 : c);
    }
  }
};

// Built on the first call and shared afterwards; the language makes that first construction happen
// once even when several threads format at the same time.
const Tables& T() {
  static const Tables tables;
  return tables;
}

// Nudges the value up, counts its whole digits, checks that the complete text fits, then peels off
// digits from the highest power down. For 12.5 with 3 decimals it builds "12.500" and trims it to
// "12.5".
void FtoA(double value, char* out, int32_t size, int32_t decimals) {
  // Must come before the range test and the digit loops, because every ordered comparison with a
  // NaN is false. A buffer too small for the word is left untouched, without a terminator.
  if (std::isnan(value)) {
    if (size >= 4) std::memcpy(out, "nan", 4);
    return;
  }
  if (std::isinf(value)) {
    if (size >= 4) std::memcpy(out, "inf", 4);
    return;
  }
  // 1e64 itself still passes and uses the last table entry, giving 65 whole digits; anything
  // larger would have no power to divide by.
  if (std::fabs(value) > kPower[64]) {
    if (size >= 7) std::memcpy(out, "toobig", 7);
    return;
  }
  bool negative = false;
  if (value < 0) {
    value = -value;
    negative = true;
  }
  // Lifts values that lie just below the next printable step: 1.2395 with 2 decimals becomes
  // 1.2405 and prints 1.24. It runs before the digits are counted, so a carry into a new whole
  // digit is counted too.
  if (decimals >= 0 && decimals <= 64) value += kFract[decimals];
  if (decimals > 64) decimals = 64;
  if (decimals < 0) decimals = 0;
  int i = 0;
  while (i <= 64 && kPower[i] <= value) ++i;
  // Sets aside the point and the terminator, plus the leading '0' when there is no whole digit.
  // 12.5 with 3 decimals has i = 2 and needs 5 places of room, so size must be at least 7.
  int room = i == 0 ? size - 3 : size - 2;
  char* p = out;
  if (negative && room > 0) {
    *p++ = '-';
    --room;
  }
  if (room < i + decimals || room <= 0) {
    *p = 0;
    return;
  }
  double rest = value;
  double sum = 0.0;
  if (i == 0) {
    *p++ = '0';
  } else {
    for (int k = i - 1; k >= 0; --k) {
      int digit = static_cast<int>(rest / kPower[k]);
      // Floating-point division can land slightly outside 0 to 9; the clamp keeps the character a
      // digit.
      if (digit > 9) digit = 9;
      if (digit < 0) digit = 0;
      *p++ = static_cast<char>('0' + digit);
      rest -= digit * kPower[k];
      sum += digit * kPower[k];
    }
  }
  if (decimals != 0) {
    *p++ = '.';
    // Shifts the wanted decimals left of the point so that the same digit loop works on them. sum
    // holds the whole part as printed: 12.5001 - 12 times 1000 gives about 500.1, hence 5, 0, 0.
    double f = (value - sum) * kPower[decimals];
    for (int k = decimals - 1; k >= 0; --k) {
      int digit = static_cast<int>(f / kPower[k]);
      if (digit > 9) digit = 9;
      if (digit < 0) digit = 0;
      *p++ = static_cast<char>('0' + digit);
      f -= digit * kPower[k];
    }
    // Stops after decimals - 1 removals, so one digit stays behind the point: "2.000" ends as
    // "2.0".
    for (int removed = 0; removed < decimals - 1 && p[-1] == '0'; ++removed) --p;
  }
  *p = 0;
}

}  // namespace Private
}  // namespace Str

namespace StrFormat {

namespace {

// Output through the one rule: write what fits, count everything.
struct Sink {
  char* buffer;
  uint32_t size;
  // Length of the complete output so far, which may pass size; nothing is written from then on.
  uint32_t n = 0;
  void Put(const char* text, uint32_t length) {
    // The guard also keeps size - n from wrapping below zero. With size 8, n 6 and length 5, two
    // characters are copied and n becomes 11.
    if (n < size) {
      const uint32_t fit = size - n < length ? size - n : length;
      std::memcpy(buffer + n, text, fit);
    }
    n += length;
  }
  void Fill(char c, uint32_t count) {
    if (n < size) {
      const uint32_t fit = size - n < count ? size - n : count;
      std::memset(buffer + n, c, fit);
    }
    n += count;
  }
};

// Decimal fields stop growing at a bound that no output buffer reaches, so they cannot overflow.
int Accumulate(int value, char digit) { return value >= 0x00CCCCCC ? value : value * 10 + (digit - '0'); }

uint32_t Digits(char* out, unsigned long long value, unsigned base, bool upper) {
  char reversed[32];
  uint32_t count = 0;
  // Tests after the first digit so that 0 yields "0". The digits come out lowest first and are
  // reversed into out, which gets no terminator.
  do {
    const unsigned d = static_cast<unsigned>(value % base);
    reversed[count++] = static_cast<char>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
    value /= base;
  } while (value != 0);
  for (uint32_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

}  // namespace

namespace {

// One conversion ("%-08.3f", say) as parsed from the format.
struct Conversion {
  // spaceForSign matters only once sign is set. A '+' clears it and a ' ' never sets it again, so
  // '+' wins in either order.
  bool left = false, zero = false, sign = false, spaceForSign = true, alternate = false;
  int width = 0;
  bool hasPrecision = false;
  int precision = 0;
  bool is64 = false;
  char conversion = 0;
};

// Flags, width, precision, length and the conversion character, after the '%'.
Conversion ParseConversion(const char*& f, va_list* args) {
  Conversion p;
  // Flags may repeat and come in any order. A '0' counts as a flag only before the width starts:
  // "%08d" has the flag and width 8, while "%10d" has width 10 and no flag.
  for (;; ++f) {
    if (*f == '0') {
      p.zero = true;
    } else if (*f == '-') {
      p.left = true;
    } else if (*f == '+') {
      p.sign = true;
      p.spaceForSign = false;
    } else if (*f == ' ') {
      p.sign = true;
    } else if (*f == '#') {
      p.alternate = true;
    } else if (*f != '\'') {
      break;
    }
  }
  if (*f == '*') {
    p.width = va_arg(*args, int);
    if (p.width < 0) {
      p.left = true;
      // The most negative int has no positive counterpart, so it becomes the largest int instead
      // of overflowing.
      p.width = p.width == -2147483647 - 1 ? 2147483647 : -p.width;
    }
    ++f;
  } else {
    while (*f >= '0' && *f <= '9') p.width = Accumulate(p.width, *f++);
  }
  if (*f == '.') {
    p.hasPrecision = true;
    ++f;
    if (*f == '*') {
      p.precision = va_arg(*args, int);
      // A negative precision argument counts as none given, so the conversion falls back to its
      // default.
      if (p.precision < 0) {
        p.hasPrecision = false;
        p.precision = 0;
      }
      ++f;
    } else {
      while (*f >= '0' && *f <= '9') p.precision = Accumulate(p.precision, *f++);
    }
  }
  // Nothing to record for 'h': variadic arguments of type short arrive promoted to int. Only "ll"
  // switches the argument to 64 bits.
  if (*f == 'h') {
    ++f;
  } else if (*f == 'l') {
    ++f;
    if (*f == 'l') {
      p.is64 = true;
      ++f;
    }
  }
  p.conversion = *f;
  // When the format ends right after the '%', f stays on the terminator so that the loop in
  // vsnprintf stops there.
  if (p.conversion != 0) ++f;
  if (p.conversion == 'i') p.conversion = 'd';
  if (p.conversion == 'D' || p.conversion == 'U' || p.conversion == 'O') {
    p.conversion = static_cast<char>(p.conversion - 'A' + 'a');
  }
  return p;
}

// A converted value: its text (in the work buffer, or a caller's string), the prefix that inserted zeros
// follow, and the zeros to insert.
struct Field {
  char text[256];
  // Points into the object itself unless Convert redirects it, so a copied Field would still refer
  // to the text of the first one.
  const char* body = text;
  uint32_t length = 0;
  uint32_t prefix = 0;
  uint32_t zeros = 0;
};

// 'd', 'u', 'o', 'x', 'X' and 'p'.
void IntegerText(Conversion& p, va_list* args, const unsigned char* upper, Field& out) {
  char* text = out.text;
  uint32_t& length = out.length;
  const char conversion = p.conversion;
  unsigned long long magnitude = 0;
  bool negative = false;
  if (conversion == 'p') {
    // At least 8 digits, as for a console word; a wider host pointer keeps all of its digits.
    magnitude = reinterpret_cast<uintptr_t>(va_arg(*args, void*));
  } else if (conversion == 'd') {
    const long long v = p.is64 ? va_arg(*args, long long) : va_arg(*args, int);
    negative = v < 0;
    // Subtracting in unsigned arithmetic gives the right magnitude even for the smallest long
    // long, whose plain negation would overflow.
    magnitude = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  } else {
    magnitude = p.is64 ? va_arg(*args, unsigned long long) : va_arg(*args, unsigned int);
  }
  if (conversion == 'd' && p.sign && !negative) text[length++] = p.spaceForSign ? ' ' : '+';
  if ((conversion == 'x' || conversion == 'X') && p.alternate && magnitude != 0) {
    text[length++] = '0';
    text[length++] = conversion;
  }
  // Marks the end of the sign or "0x", where zeros go in. The '-' is added further down and moves
  // the mark by one.
  out.prefix = length;
  // With the default of 1 a zero prints as "0"; an explicit precision of 0 makes the same value
  // print no digits.
  if (!p.hasPrecision) p.precision = 1;
  if (conversion == 'p') {
    char digits[32];
    const uint32_t count = Digits(digits, magnitude, 16, false);
    for (uint32_t k = count; k < 8; ++k) text[length++] = '0';
    for (uint32_t k = 0; k < count; ++k) text[length++] = static_cast<char>(upper[(unsigned char)digits[k]]);
  } else if (!(p.precision == 0 && magnitude == 0)) {
    if (negative) {
      text[length++] = '-';
      ++out.prefix;
    }
    // The octal conversion prints with the decimal digits (the system never formats with it).
    const unsigned base = (conversion == 'x' || conversion == 'X') ? 16 : 10;
    const uint32_t count = Digits(text + length, magnitude, base, false);
    if (conversion == 'X') {
      for (uint32_t k = 0; k < count; ++k)
        text[length + k] = static_cast<char>(upper[(unsigned char)text[length + k]]);
    }
    length += count;
  }
  const uint32_t digitCount = length - out.prefix;
  // The leading zero of "%#o" is obtained by asking for one digit more than there are, unless the
  // text already starts with '0'.
  if (p.alternate && conversion == 'o' && (digitCount == 0 || text[out.prefix] != '0')) {
    if (p.precision < static_cast<int>(digitCount) + 1) p.precision = static_cast<int>(digitCount) + 1;
  }
  if (conversion != 'p' && p.precision > static_cast<int>(digitCount)) {
    out.zeros = static_cast<uint32_t>(p.precision) - digitCount;
  }
  // Zero padding becomes inserted zeros, so it lands behind the prefix: "%06d" of -42 has length 3
  // and prefix 1, gets 3 zeros and prints "-00042".
  if (p.zero && !p.left) {
    const long long pad = static_cast<long long>(p.width) - (length + out.zeros);
    if (pad > 0) out.zeros += static_cast<uint32_t>(pad);
  }
}

// 'f', 'F', 'g' and 'G': a '+' for a positive value with the sign flag, then FtoA's text.
void FloatText(const Conversion& p, va_list* args, Field& out) {
  const double value = va_arg(*args, double);
  const int decimals = p.hasPrecision ? p.precision : (p.conversion == 'f' || p.conversion == 'F') ? 6 : 8;
  uint32_t start = 0;
  if (p.sign && value > 0) out.text[start++] = '+';
  out.text[start] = 0;
  // The longest text is a sign, 65 whole digits, the point, 64 decimals and the terminator, 132
  // characters, so it fits the work buffer.
  Str::Private::FtoA(value, out.text + start, start != 0 ? 255 : 256, decimals > 64 ? 64 : decimals);
  out.length = static_cast<uint32_t>(std::strlen(out.text));
}

// The conversion's text; an unknown conversion character prints itself, left-justified, without width.
void Convert(Conversion& p, va_list* args, const unsigned char* upper, Field& out) {
  switch (p.conversion) {
    case '%':
      p.zero = false;
      out.text[0] = '%';
      out.length = 1;
      break;
    case 'c':
      p.zero = false;
      out.text[0] = static_cast<char>(va_arg(*args, int));
      out.length = 1;
      break;
    case 's': {
      p.zero = false;
      const char* s = va_arg(*args, const char*);
      if (s != nullptr) {
        if (p.hasPrecision) {
          // The search is bounded by the precision, so a string without a terminator is allowed
          // when it holds at least that many characters.
          const void* end = std::memchr(s, 0, static_cast<size_t>(p.precision));
          out.length = end != nullptr ? static_cast<uint32_t>(static_cast<const char*>(end) - s)
                                      : static_cast<uint32_t>(p.precision);
        } else {
          out.length = static_cast<uint32_t>(std::strlen(s));
        }
        // The caller's string is output in place, so its length is not limited by the work buffer.
        // A null string leaves the length at 0 and prints only its padding.
        out.body = s;
      }
      break;
    }
    case 'd':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'p':
      IntegerText(p, args, upper, out);
      break;
    case 'f':
    case 'F':
    case 'g':
    case 'G':
      FloatText(p, args, out);
      break;
    default:
      p.left = true;
      p.zero = false;
      p.width = 0;
      if (p.conversion != 0) {
        out.text[0] = p.conversion;
        out.length = 1;
      }
      break;
  }
}

// Padding, then the prefix and the zeros (the prefix counts only with zeros), the rest, and padding after.
void WriteField(Sink& sink, const Conversion& p, Field& out) {
  // Without zeros to insert the text needs no split and goes out in one piece.
  if (out.zeros == 0) out.prefix = 0;
  // Worked out in signed 64 bits: a text longer than the width gives a negative pad and therefore
  // no padding.
  const long long pad = static_cast<long long>(p.width) - (static_cast<long long>(out.length) + out.zeros);
  if (!p.left && pad > 0) sink.Fill(p.zero ? '0' : ' ', static_cast<uint32_t>(pad));
  if (out.zeros != 0) {
    sink.Put(out.body, out.prefix);
    sink.Fill('0', out.zeros);
  }
  sink.Put(out.body + out.prefix, out.length - out.prefix);
  if (p.left && pad > 0) sink.Fill(' ', static_cast<uint32_t>(pad));
}

}  // namespace

uint32_t vsnprintf(char* buffer, uint32_t size, const char* format, va_list args) {
  Sink sink{buffer, size};
  const char* f = format != nullptr ? format : "";
  const unsigned char* upper = Str::Private::T().upper;
  va_list ap;
  // The helpers take arguments through a pointer to this copy, so each conversion continues where
  // the previous one stopped and the caller's list is not advanced here.
  va_copy(ap, args);
  while (*f != 0) {
    const char* run = f;
    while (*f != 0 && *f != '%') ++f;
    if (f != run) sink.Put(run, static_cast<uint32_t>(f - run));
    if (*f == 0) break;
    ++f;  // the '%'
    Conversion desc = ParseConversion(f, &ap);
    Field field;
    Convert(desc, &ap, upper, field);
    WriteField(sink, desc, field);
  }
  va_end(ap);
  // Replaces the last character when the output was cut: with size 8 and 11 characters counted,
  // index 7 becomes the terminator and 11 is returned. With size 0 the buffer is not touched.
  if (size != 0) buffer[sink.n < size - 1 ? sink.n : size - 1] = 0;
  return sink.n;
}

// A result of size or more tells the caller that the text was cut.
uint32_t snprintf(char* buffer, uint32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const uint32_t n = vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

}  // namespace StrFormat
}  // namespace SndQuor

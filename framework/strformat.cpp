// The bounded formatter and its fixed-point digit generator. No memory is allocated: every conversion
// is built in a fixed work buffer on the stack and then copied out, cut at the caller's buffer end.
#include "framework/strformat.h"

#include <cmath>
#include <cstring>

namespace Quor {

namespace Str {
namespace Private {

// clang-format off
const double g_powerMap[65] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38, 1e39, 1e40, 1e41, 1e42, 1e43, 1e44, 1e45, 1e46, 1e47, 1e48, 1e49, 1e50, 1e51, 1e52, 1e53, 1e54, 1e55, 1e56, 1e57, 1e58, 1e59, 1e60, 1e61, 1e62, 1e63, 1e64};

const double g_fractMap[65] = {1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23, 1e-24, 1e-25, 1e-26, 1e-27, 1e-28, 1e-29, 1e-30, 1e-31, 1e-32, 1e-33, 1e-34, 1e-35, 1e-36, 1e-37, 1e-38, 1e-39, 1e-40, 1e-41, 1e-42, 1e-43, 1e-44, 1e-45, 1e-46, 1e-47, 1e-48, 1e-49, 1e-50, 1e-51, 1e-52, 1e-53, 1e-54, 1e-55, 1e-56, 1e-57, 1e-58, 1e-59, 1e-60, 1e-61, 1e-62, 1e-63, 1e-64, 0.0};

const unsigned char g_upperCaseMap[256] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xF7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xFF};
// clang-format on

template <class Float, class Char>
Char* FtoA(Float value, Char* out, int size, int precision) {
  auto writeText = [&](const char* text, int needed) {
    if (size >= needed) {
      for (int i = 0; i < needed - 1; ++i) out[i] = static_cast<Char>(text[i]);
      out[needed - 1] = 0;
      return out + needed - 1;
    }
    if (size > 0) out[0] = 0;
    return out;
  };
  double v = static_cast<double>(value);
  if (std::isnan(v)) return writeText("nan", 4);
  if (std::isinf(v)) return writeText("inf", 4);
  if (std::fabs(v) > g_powerMap[64]) return writeText("toobig", 7);
  if (precision < 0) precision = 0;
  const bool negative = v < 0.0;
  if (negative) v = -v;
  // Truncation, not rounding to nearest: adding a tenth of the last digit's unit only absorbs the
  // representation error of values such as 0.1.
  if (precision <= 64) v += g_fractMap[precision];
  int digits = 0;
  while (digits < 65 && g_powerMap[digits] <= v) ++digits;

  Char* p = out;
  int room = size - (digits == 0 ? 3 : 2);
  if (negative && room > 0) {
    *p++ = '-';
    --room;
  }
  if (digits + precision > room) {
    if (size > 0) out[0] = 0;
    return out;
  }
  auto digit = [](double& rest, double unit) {
    int d = static_cast<int>(rest / unit);
    if (d > 9) d = 9;
    if (d < 0) d = 0;
    rest -= d * unit;
    return d;
  };
  for (int i = digits - 1; i >= 0; --i) *p++ = static_cast<Char>('0' + digit(v, g_powerMap[i]));
  if (digits == 0) *p++ = '0';
  if (precision != 0) {
    *p++ = '.';
    double fraction = v * g_powerMap[precision];
    for (int i = precision - 1; i >= 0; --i) *p++ = static_cast<Char>('0' + digit(fraction, g_powerMap[i]));
    for (int removed = 0; removed < precision - 1 && p[-1] == '0'; ++removed) --p;
  }
  *p = 0;
  return p;
}

template char* FtoA<double, char>(double, char*, int, int);

}  // namespace Private
}  // namespace Str

namespace Private {

void GenStr(char* out, uint32_t width, uint32_t precision, unsigned char count, bool useF) {
  constexpr uint32_t kSize = 128;
  uint32_t pos = 0;
  for (unsigned i = 0; i < count; ++i) {
    pos += StrFormat::snprintf(out + (pos < kSize ? pos : kSize - 1), pos < kSize ? kSize - pos : 1,
                               "%s%%%u.%u%c", i == 0 ? "" : " ", width, precision, useF ? 'f' : 'g');
  }
  if (count == 0) out[0] = 0;
}

}  // namespace Private

namespace StrFormat {

namespace {

constexpr int kWorkSize = 256;
constexpr int kMaxDigits = 63;
constexpr uint32_t kMaxWidth = 0x7FFFFFFF;

// One conversion's text: prefix characters (sign or "0x") first, zeros to insert after them.
struct Converted {
  char text[kWorkSize];
  int length = 0;
  int prefix = 0;
  uint32_t zeros = 0;
};

struct Output {
  char* buffer;
  uint32_t size;
  uint32_t pos;

  // Writes what falls inside the buffer; pos always advances by the full count.
  void Repeat(char c, uint32_t count) {
    const uint32_t fit = pos < size ? (count < size - pos ? count : size - pos) : 0;
    if (fit != 0) std::memset(buffer + pos, c, fit);
    pos += count;
  }
  void Text(const char* text, uint32_t count) {
    const uint32_t fit = pos < size ? (count < size - pos ? count : size - pos) : 0;
    if (fit != 0) std::memcpy(buffer + pos, text, fit);
    pos += count;
  }
};

struct Directive {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  uint32_t width = 0;
  int precision = -1;  // absent
  bool wide = false;   // "ll"
};

// Digits of value in the given base, most significant first; returns their count.
int UnsignedDigits(uint64_t value, unsigned base, bool upper, char* out) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[kMaxDigits];
  int n = 0;
  while (value != 0 && n < kMaxDigits) {
    reversed[n++] = digits[value % base];
    value /= base;
  }
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

void ConvertInteger(Converted& c, Directive& directive, uint64_t magnitude, bool negative, char conversion) {
  char* p = c.text;
  if (conversion == 'd') {
    if (negative) {
      *p++ = '-';
    } else if (directive.plus) {
      *p++ = '+';
    } else if (directive.space) {
      *p++ = ' ';
    }
  }
  const unsigned base = conversion == 'o'                                               ? 8
                        : (conversion == 'x' || conversion == 'X' || conversion == 'p') ? 16
                                                                                        : 10;
  if (directive.alternate && magnitude != 0 && (conversion == 'x' || conversion == 'X')) {
    *p++ = '0';
    *p++ = conversion;
  }
  c.prefix = static_cast<int>(p - c.text);
  int precision = directive.precision < 0 ? 1 : directive.precision;
  if (precision > kMaxDigits) precision = kMaxDigits;
  int count = 0;
  if (magnitude != 0 || precision != 0) {
    count = UnsignedDigits(magnitude, base, conversion == 'X' || conversion == 'p', p);
    if (count == 0) {  // a zero value with a precision
      *p = '0';
      count = 1;
    }
  }
  if (directive.alternate && conversion == 'o' && count != 0 && p[0] != '0' && precision <= count) {
    precision = count + 1;
  }
  p += count;
  c.length = static_cast<int>(p - c.text);
  c.zeros = precision > count ? static_cast<uint32_t>(precision - count) : 0;
  if (!directive.left && directive.zero && directive.width > static_cast<uint32_t>(c.length) + c.zeros) {
    c.zeros = directive.width - static_cast<uint32_t>(c.length);
  }
}

void ConvertFloat(Converted& c, const Directive& directive, double value, int defaultPrecision) {
  int precision = directive.precision < 0 ? defaultPrecision : directive.precision;
  // Beyond 64 fraction digits there are no powers of ten left to scale by.
  if (precision > 64) precision = 64;
  char* p = c.text;
  if ((directive.plus || directive.space) && value > 0.0) *p++ = '+';
  p = Str::Private::FtoA<double, char>(value, p, static_cast<int>(c.text + kWorkSize - p), precision);
  c.length = static_cast<int>(p - c.text);
}

// Values of a vector or matrix conversion, each through its own "%W.Pf", separated by spaces.
void ConvertValues(Converted& c, const Directive& directive, const void* values, bool isDouble,
                   const int* order, int count) {
  const uint32_t precision =
      directive.precision < 0 ? (isDouble ? 8u : 6u) : static_cast<uint32_t>(directive.precision);
  char format[128];
  Private::GenStr(format, directive.width, precision, 1, !isDouble);
  uint32_t pos = 0;
  for (int i = 0; i < count; ++i) {
    const double v = isDouble ? static_cast<const double*>(values)[order[i]]
                              : static_cast<double>(static_cast<const float*>(values)[order[i]]);
    if (i != 0)
      pos += snprintf(c.text + (pos < kWorkSize ? pos : kWorkSize - 1), pos < kWorkSize ? kWorkSize - pos : 1,
                      " ");
    pos += snprintf(c.text + (pos < kWorkSize ? pos : kWorkSize - 1), pos < kWorkSize ? kWorkSize - pos : 1,
                    format, v);
  }
  c.length = static_cast<int>(pos < kWorkSize ? pos : kWorkSize - 1);
}

constexpr int kOrder2[2] = {0, 1};
constexpr int kOrder3[3] = {0, 1, 2};
constexpr int kOrder4[4] = {0, 1, 2, 3};
constexpr int kOrder22[4] = {0, 2, 1, 3};
constexpr int kOrder33[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
constexpr int kOrder34[12] = {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11};
constexpr int kOrder44[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};

uint32_t ReadCount(const char*& f) {
  uint32_t n = 0;
  while (*f >= '0' && *f <= '9') {
    n = n * 10 + static_cast<uint32_t>(*f++ - '0');
    if (n > kMaxWidth) n = kMaxWidth;
  }
  return n;
}

// Flags, any number in any order.
void ParseFlags(const char*& f, Directive& directive) {
  for (;; ++f) {
    switch (*f) {
      case '-':
        directive.left = true;
        break;
      case '0':
        directive.zero = true;
        break;
      case '+':
        directive.plus = true;
        break;
      case ' ':
        directive.space = true;
        break;
      case '#':
        directive.alternate = true;
        break;
      case '\'':
        break;
      default:
        return;
    }
  }
}

// Width and precision, each digits or '*' taking an int argument; then the length modifiers.
void ParseWidthPrecisionLength(const char*& f, va_list* ap, Directive& directive) {
  if (*f == '*') {
    ++f;
    const int w = va_arg(*ap, int);
    if (w < 0) directive.left = true;
    const uint32_t magnitude = w < 0 ? 0u - static_cast<uint32_t>(w) : static_cast<uint32_t>(w);
    directive.width = magnitude > kMaxWidth ? kMaxWidth : magnitude;
  } else {
    directive.width = ReadCount(f);
  }
  if (*f == '.') {
    ++f;
    if (*f == '*') {
      ++f;
      const int pr = va_arg(*ap, int);
      directive.precision = pr < 0 ? -1 : pr;
    } else {
      const uint32_t pr = ReadCount(f);
      directive.precision = pr > 4096 ? 4096 : static_cast<int>(pr);
    }
  }
  int longs = 0;
  for (;; ++f) {
    if (*f == 'h') continue;
    if (*f == 'l') {
      ++longs;
      continue;
    }
    break;
  }
  directive.wide = longs >= 2;
}

// A string is copied straight out, not through the work buffer.
void WriteString(Output& out, const Directive& directive, const char* s) {
  uint32_t n = 0;
  const uint32_t limit = directive.precision < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(directive.precision);
  while (n < limit && s[n] != 0) ++n;
  if (!directive.left && directive.width > n) out.Repeat(' ', directive.width - n);
  out.Text(s, n);
  if (directive.left && directive.width > n) out.Repeat(' ', directive.width - n);
}

// "v" followed by the count and the type; false when nothing is printed.
bool ConvertVector(const char*& f, va_list* ap, Converted& c, Directive& directive) {
  const char n = *f;
  if (n == 0) return false;
  ++f;
  const char type = *f;
  if ((n < '2' || n > '4') || (type != 'f' && type != 'd')) {
    if (type != 0 && n >= '2' && n <= '4') ++f;
    return false;
  }
  ++f;
  const int* order = n == '2' ? kOrder2 : n == '3' ? kOrder3 : kOrder4;
  ConvertValues(c, directive, va_arg(*ap, const void*), type == 'd', order, n - '0');
  directive.width = 0;
  return true;
}

// "m" followed by the shape and the type; false when nothing is printed.
bool ConvertMatrix(const char*& f, va_list* ap, Converted& c, Directive& directive) {
  const char r = *f;
  if (r == 0) return false;
  ++f;
  const char k = *f;
  if (k == 0) return false;
  ++f;
  const char type = *f;
  const int* order = nullptr;
  int count = 0;
  if (r == '2' && k == '2') {
    order = kOrder22;
    count = 4;
  } else if (r == '3' && k == '3') {
    order = kOrder33;
    count = 9;
  } else if (r == '3' && k == '4') {
    order = kOrder34;
    count = 12;
  } else if (r == '4' && k == '4') {
    order = kOrder44;
    count = 16;
  }
  if (order == nullptr || (type != 'f' && type != 'd')) {
    if (order != nullptr && type != 0) ++f;
    return false;
  }
  ++f;
  ConvertValues(c, directive, va_arg(*ap, const void*), type == 'd', order, count);
  directive.width = 0;
  return true;
}

// Builds one conversion's text in c; false when the conversion has already been written (a string) or
// prints nothing.
bool Convert(char conversion, const char*& f, va_list* ap, Output& out, Converted& c, Directive& directive) {
  switch (conversion) {
    case '%':
      directive.zero = false;
      c.text[0] = '%';
      c.length = 1;
      return true;
    case 'c':
      directive.zero = false;
      c.text[0] = static_cast<char>(va_arg(*ap, int));
      c.length = 1;
      return true;
    case 's': {
      directive.zero = false;
      const char* s = va_arg(*ap, const char*);
      if (s == nullptr) return true;  // nothing, but the width applies
      WriteString(out, directive, s);
      return false;
    }
    case 'd': {
      int64_t v = directive.wide ? va_arg(*ap, long long) : va_arg(*ap, int);
      const uint64_t magnitude = v < 0 ? 0u - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      ConvertInteger(c, directive, magnitude, v < 0, 'd');
      return true;
    }
    case 'u':
    case 'o':
    case 'x':
    case 'X': {
      const uint64_t v = directive.wide ? va_arg(*ap, unsigned long long) : va_arg(*ap, unsigned int);
      ConvertInteger(c, directive, v, false, conversion);
      return true;
    }
    case 'p': {
      // Eight digits at least, as on the console; a host address beyond 32 bits shows in full.
      const uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(*ap, void*));
      directive.alternate = false;
      directive.precision = 8;
      ConvertInteger(c, directive, v, false, 'p');
      return true;
    }
    case 'f':
    case 'F':
      ConvertFloat(c, directive, va_arg(*ap, double), 6);
      return true;
    case 'g':
    case 'G':
      ConvertFloat(c, directive, va_arg(*ap, double), 8);
      return true;
    case 'v':
      return ConvertVector(f, ap, c, directive);
    case 'm':
      return ConvertMatrix(f, ap, c, directive);
    default:
      c.text[0] = conversion;
      c.length = 1;
      directive.width = 0;
      return true;
  }
}

// Padding, the prefix, the inserted zeros, the rest of the text, and padding after it when left-justified.
void WriteField(Output& out, const Converted& c, const Directive& directive) {
  const uint32_t length = static_cast<uint32_t>(c.length);
  const uint32_t used = length + c.zeros;
  if (!directive.left && directive.width > used)
    out.Repeat(directive.zero ? '0' : ' ', directive.width - used);
  out.Text(c.text, static_cast<uint32_t>(c.prefix));
  out.Repeat('0', c.zeros);
  out.Text(c.text + c.prefix, length - static_cast<uint32_t>(c.prefix));
  if (directive.left && directive.width > used) out.Repeat(' ', directive.width - used);
}

}  // namespace

uint32_t snprintf(char* buffer, uint32_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const uint32_t n = vsnprintf(buffer, size, format, args);
  va_end(args);
  return n;
}

uint32_t vsnprintf(char* buffer, uint32_t size, const char* format, va_list args) {
  Output out{buffer, size, 0};
  const char* f = format != nullptr ? format : "";
  va_list ap;
  va_copy(ap, args);
  while (*f != 0) {
    const char* run = f;
    while (*f != 0 && *f != '%') ++f;
    out.Text(run, static_cast<uint32_t>(f - run));
    if (*f == 0) break;
    ++f;  // '%'

    Directive directive;
    ParseFlags(f, directive);
    ParseWidthPrecisionLength(f, &ap, directive);
    char conversion = *f;
    if (conversion == 0) break;  // a '%' at the very end prints nothing
    ++f;
    if (conversion == 'D' || conversion == 'U' || conversion == 'O')
      conversion = static_cast<char>(conversion + ('a' - 'A'));
    if (conversion == 'i') conversion = 'd';

    Converted c;
    if (Convert(conversion, f, &ap, out, c, directive)) WriteField(out, c, directive);
  }
  va_end(ap);
  if (size != 0) buffer[out.pos < size ? out.pos : size - 1] = 0;
  return out.pos;
}

}  // namespace StrFormat
}  // namespace Quor

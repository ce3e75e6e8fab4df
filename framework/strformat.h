// The framework's bounded printf-style formatter. It never writes past the caller's buffer, ends the text
// with a zero byte whenever the size is not 0, and returns the length the whole text would have had.
// Floating-point numbers print in fixed-point notation only, by the framework's own digit generator,
// trailing zeros removed. Beyond the usual conversions:
//   %v2f %v3f %v4f / %v2d %v3d %v4d        a pointer to 2-4 floats / doubles, separated by spaces;
//   %m22f %m33f %m34f %m44f (and ...d)      a pointer to a matrix, printed column by column.
// Width and precision of a vector or matrix conversion apply to each value.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace Quor {

namespace StrFormat {
uint32_t snprintf(char* buffer, uint32_t size, const char* format, ...);
uint32_t vsnprintf(char* buffer, uint32_t size, const char* format, va_list args);
}  // namespace StrFormat

namespace Str {
namespace Private {
// 10^0 .. 10^64.
extern const double g_powerMap[65];
// Entry n is 10^-(n+1) for n below 64; entry 64 is 0.
extern const double g_fractMap[65];
// Each byte's upper-case form: a-z and the Latin-1 letters 0xE0-0xFE (but 0xF7) move down by 0x20.
extern const unsigned char g_upperCaseMap[256];

// Writes value in fixed-point notation with precision fraction digits (truncated, trailing zeros removed
// but one) into out, at most size bytes with the ending zero; returns the position of that zero.
template <class Float, class Char>
Char* FtoA(Float value, Char* out, int size, int precision);
}  // namespace Private
}  // namespace Str

namespace Private {
// Builds count conversions "%<width>.<precision>f" (or "g"), separated by single spaces, into out
// (128 bytes); text beyond 127 characters is cut.
void GenStr(char* out, uint32_t width, uint32_t precision, unsigned char count, bool useF);
}  // namespace Private

}  // namespace Quor

/*
 * Does arithmetic on packed colours one byte at a time and converts hue, lightness and saturation
 * to bytes, without any shared state. COLOR_ul_Mul avoids multiplying: it turns the factor into
 * binary digits and adds up shifted copies of the colour.
 */
#include "graphics/display/COLOR.h"

#include <bit>
#include <cmath>

namespace {

// Truncation of a value that may lie outside the int range: saturated rather than undefined.
int32_t Trunc(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

}  // namespace

uint32_t COLOR_ul_Blend(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (uint32_t shift = 0; shift < 32; shift += 8) {
    const int32_t ca = static_cast<int32_t>((a >> shift) & 0xFF);
    const int32_t cb = static_cast<int32_t>((b >> shift) & 0xFF);
    // Bytes 16 and 32 at t = 0.5 give 24. The result is not masked, so t must stay within 0..1 or
    // a byte would spill into its neighbours.
    const int32_t v = Trunc(static_cast<float>(ca) + t * static_cast<float>(cb - ca));
    out += static_cast<uint32_t>(v) << shift;
  }
  return out;
}

uint32_t COLOR_ul_BlendAlpha(uint32_t a, uint32_t b, float t) {
  const int32_t aa = static_cast<int32_t>(a >> 24);
  const int32_t ba = static_cast<int32_t>(b >> 24);
  const int32_t v = Trunc(static_cast<float>(aa) + t * static_cast<float>(ba - aa));
  return (a & 0x00FFFFFFu) | ((static_cast<uint32_t>(v) & 0xFF) << 24);
}

uint32_t COLOR_ul_ComputeComplementAlpha(uint32_t a, uint32_t b) {
  const float aa = static_cast<float>(a >> 24) / 255.0f;
  const float ba = static_cast<float>(b >> 24) / 255.0f;
  // An opaque b leaves nothing to complement (the division would have no value).
  if ((b >> 24) == 0xFF) return a & 0x00FFFFFFu;
  // This is the alpha that, laid over b's, yields a's: 192 over 128 gives 64 / 127 * 255,
  // truncated to 128.
  int32_t v = Trunc((aa - ba) / (1.0f - ba) * 255.0f);
  if (v > 255) v = 255;
  return (a & 0x00FFFFFFu) | ((static_cast<uint32_t>(v) & 0xFF) << 24);
}

uint32_t COLOR_ul_QuantiseFactor(float t) {
  // Floats from 32768 up to 65536 are spaced 1/256 apart, so the sum rounds t to that step and
  // leaves t * 256 in the lowest mantissa bits: 0.5 gives 0x80. A t of 1 would wrap to 0, which
  // COLOR_ul_Mul's upper limit prevents.
  float f = 32768.0f + t;
  f = f + 16384.0f;
  return std::bit_cast<uint32_t>(f) & 0xFF;
}

uint32_t COLOR_ul_WeightedShift(uint32_t c, uint32_t bits) {
  uint32_t out = 0;
  for (uint32_t k = 1, bit = 0x80; k <= 5; ++k, bit >>= 1) {
    // Each byte's low k bits cleared, so the shift never carries into the byte below.
    const uint32_t mask = 0x01010101u * ((0xFFu << k) & 0xFFu);
    // For a byte of 0xFF and bits 0xC0 this adds 0x7F and 0x3F, giving 0xBE. All five weights
    // reach at most 243, so the sum cannot overflow a byte.
    if ((bits & bit) != 0) out += (c & mask) >> k;
  }
  return out;
}

uint32_t COLOR_ul_Mul(uint32_t c, float t) {
  if (t >= 0.98f) return c;
  if (t <= 0.02f) return 0;
  return COLOR_ul_WeightedShift(c, COLOR_ul_QuantiseFactor(t));
}

namespace {

double HueValue(double m1, double m2, double x) {
  // One turn of correction is enough for a hue of 0..360 shifted by 120 either way.
  if (x > 360.0) x -= 360.0;
  if (x < 0.0) x += 360.0;
  if (x < 60.0) return m1 + (m2 - m1) * x / 60.0;
  if (x < 180.0) return m2;
  if (x < 240.0) return m1 + (m2 - m1) * (240.0 - x) / 60.0;
  return m1;
}

unsigned char Byte(double v) { return static_cast<unsigned char>(Trunc(v)); }

}  // namespace

void COLOR_HLS_to_RGB(double h, double l, double s, unsigned char* r, unsigned char* g, unsigned char* b) {
  // The argument runs backwards: s = 1 gives grey and s = 0 full colour.
  const double sat = 1.0 - s;
  if (sat == 0.0) {
    *r = *g = *b = Byte(l);
    return;
  }
  const double m2 = l <= 0.5 ? l + l * sat : l + sat - l * sat;
  const double m1 = 2.0 * l - m2;
  const double hue = 360.0 * h;
  *r = Byte(HueValue(m1, m2, hue + 120.0));
  *g = Byte(HueValue(m1, m2, hue));
  *b = Byte(HueValue(m1, m2, hue - 120.0));
}

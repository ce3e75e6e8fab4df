// Packed-colour helpers: 32-bit colours of four 8-bit channels, every helper treating the four bytes
// alike (engine colours are 0xAABBGGRR; the alpha helpers take the top byte).
#pragma once

#include <cstdint>

// Per byte a + t (b - a), truncated.
uint32_t COLOR_ul_Blend(uint32_t a, uint32_t b, float t);
// a's three low bytes; the top byte blended as above.
uint32_t COLOR_ul_BlendAlpha(uint32_t a, uint32_t b, float t);
// a's three low bytes; top byte ((aA - bA) / (255 - bA)) x 255, limited to 255.
uint32_t COLOR_ul_ComputeComplementAlpha(uint32_t a, uint32_t b);
// c scaled by t with five binary digits of t, no carry between bytes; c for t >= 0.98, 0 for t <= 0.02.
uint32_t COLOR_ul_Mul(uint32_t c, float t);
// Hue, lightness and saturation to bytes; l is on the scale of the output bytes.
void COLOR_HLS_to_RGB(double h, double l, double s, unsigned char* r, unsigned char* g, unsigned char* b);

// round(t x 256) in the low eight bits, as the factor helpers quantise t (0.02 < t < 0.98).
uint32_t COLOR_ul_QuantiseFactor(float t);
// The sum over the weights 1/2 .. 1/32 whose bits (0x80 .. 0x08) are set in `bits` of c shifted by k
// with each byte's low k bits cleared first.
uint32_t COLOR_ul_WeightedShift(uint32_t c, uint32_t bits);

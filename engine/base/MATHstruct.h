// The maths module's records: vectors, the 4x4 matrix with its scale words and type word, quaternions and
// the compressed forms that animation and event data store keys in.
#pragma once

#include <cstdint>

// Three floats; z is the vertical axis.
struct MATH_tdst_Vector_ {
  float x;
  float y;
  float z;
};

// Seventeen words: rows I, J, K (the rotation only) each followed by its scale word, the translation T,
// w (1.0 in every matrix this module builds) and the type word. Points are row vectors:
// p' = (p.x Sx) I + (p.y Sy) J + (p.z Sz) K + T, the scale applied only when the type word has 0x8.
struct MATH_tdst_Matrix_ {
  MATH_tdst_Vector_ I;
  float Sx;
  MATH_tdst_Vector_ J;
  float Sy;
  MATH_tdst_Vector_ K;
  float Sz;
  MATH_tdst_Vector_ T;
  float w;
  uint32_t lType;
};
static_assert(sizeof(MATH_tdst_Vector_) == 12);
static_assert(sizeof(MATH_tdst_Matrix_) == 68);

// Type word bits.
constexpr uint32_t MATH_Ci_Translation = 0x2;
constexpr uint32_t MATH_Ci_Rotation = 0x4;
constexpr uint32_t MATH_Ci_Scale = 0x8;
// A matrix without any of these bits has no linear part: transforms leave directions as they are.
constexpr uint32_t MATH_Ci_LinearMask = 0x3C;
// The bits that the type operations add or clear; the others pass through.
constexpr uint32_t MATH_Ci_TypeMask = 0x3E;

// (x, y, z) = axis sin(angle/2), w = cos(angle/2).
struct MATH_tdst_Quaternion_ {
  float x;
  float y;
  float z;
  float w;
};

// Each component / 1024.
struct MATH_tdst_CompressedVector_ {
  int16_t x;
  int16_t y;
  int16_t z;
};

// One 16-bit component and two 8-bit ones, each / 1024, added to a vector; which axis takes the 16-bit
// one depends on the decoder.
struct MATH_tdst_UltraCompressedVector_ {
  int16_t s;
  int8_t a;
  int8_t b;
};
static_assert(sizeof(MATH_tdst_UltraCompressedVector_) == 4);

// x, y, z / 32767; w = sqrt(1 - x^2 - y^2 - z^2), never negative.
struct MATH_tdst_CompressedQuaternion_ {
  int16_t x;
  int16_t y;
  int16_t z;
};

// Read by the loader only; no operation of this module decodes it.
struct MATH_tdst_UltraCompressedQuaternion_ {
  int16_t s;
  int8_t a;
  int8_t b;
};

// The largest component is dropped and rebuilt; bits 31-30 say which, the other three take ten bits each.
struct MATH_tdst_CompressedQuaternion10_ {
  uint32_t ul;
  void Get(MATH_tdst_Quaternion_* q) const;
  void Set(const MATH_tdst_Quaternion_* q);
};

// Four 3-byte sign-and-magnitude numbers x, y, z, w.
struct MATH_tdst_CompressedQuaternion24_ {
  unsigned char x[3];
  unsigned char y[3];
  unsigned char z[3];
  unsigned char w[3];
  void Get(MATH_tdst_Quaternion_* q) const;
};
static_assert(sizeof(MATH_tdst_CompressedQuaternion24_) == 12);

// Four components s / 32768.
struct MATH_tdst_CompressedQuaternion16_ {
  int16_t x;
  int16_t y;
  int16_t z;
  int16_t w;
  void Get(MATH_tdst_Quaternion_* q) const;
};

// Four components c / 127.
struct MATH_tdst_CompressedQuaternion8_ {
  signed char x;
  signed char y;
  signed char z;
  signed char w;
  void Get(MATH_tdst_Quaternion_* q) const;
};

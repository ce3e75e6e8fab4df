// The console's graphics library, as the engine calls it. This far only texture objects: what the TPL
// functions fill and what the engine reads back from them.
#pragma once

#include <cstdint>

typedef uint8_t GXBool;
constexpr GXBool GX_FALSE = 0;
constexpr GXBool GX_TRUE = 1;

// ---- Texture formats ------------------------------------------------------------------------------

enum GXTexFmt : uint32_t {
  GX_TF_I4 = 0x0,
  GX_TF_I8 = 0x1,
  GX_TF_IA4 = 0x2,
  GX_TF_IA8 = 0x3,
  GX_TF_RGB565 = 0x4,
  GX_TF_RGB5A3 = 0x5,
  GX_TF_RGBA8 = 0x6,
  GX_TF_CI4 = 0x8,
  GX_TF_CI8 = 0x9,
  GX_TF_CI14 = 0xA,
  GX_TF_CMPR = 0xE,
};

enum GXTexWrapMode : uint32_t { GX_CLAMP = 0, GX_REPEAT = 1, GX_MIRROR = 2 };

// ---- Texture objects ------------------------------------------------------------------------------

// A texture's description. The console packed it into hardware register words; the host keeps the
// fields, with a native pointer to the texels.
struct GXTexObj {
  void* data;
  uint16_t width;
  uint16_t height;
  GXTexFmt format;
  GXTexWrapMode wrapS;
  GXTexWrapMode wrapT;
  GXBool mipmap;
};

void GXInitTexObj(GXTexObj* obj, void* data, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap);

void* GXGetTexObjData(const GXTexObj* obj);
uint16_t GXGetTexObjWidth(const GXTexObj* obj);
uint16_t GXGetTexObjHeight(const GXTexObj* obj);
GXTexFmt GXGetTexObjFmt(const GXTexObj* obj);

// The bytes of a texture of that size and format in the console's tiled layout (whole tiles of 32
// bytes, 64 for RGBA8), with its mipmap levels down to `maxLod` when `mipmap` is set; 0 for an unknown
// format.
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod);

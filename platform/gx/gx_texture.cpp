// Texture objects and the sizes of texture buffers in the console's tiled layout.
#include "platform/gx/gx.h"

namespace {

// Tile width and height in texels, and bytes per tile.
struct Tile {
  uint32_t w, h, bytes;
};

bool TileOf(uint32_t format, Tile* t) {
  switch (format) {
    case GX_TF_I4:
    case GX_TF_CI4:
    case GX_TF_CMPR:
      *t = {8, 8, 32};
      return true;
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_CI8:
      *t = {8, 4, 32};
      return true;
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
    case GX_TF_CI14:
      *t = {4, 4, 32};
      return true;
    case GX_TF_RGBA8:
      *t = {4, 4, 64};
      return true;
    default:
      return false;
  }
}

}  // namespace

void GXInitTexObj(GXTexObj* obj, void* data, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap) {
  obj->data = data;
  obj->width = width;
  obj->height = height;
  obj->format = format;
  obj->wrapS = wrapS;
  obj->wrapT = wrapT;
  obj->mipmap = mipmap;
}

void* GXGetTexObjData(const GXTexObj* obj) { return obj->data; }
uint16_t GXGetTexObjWidth(const GXTexObj* obj) { return obj->width; }
uint16_t GXGetTexObjHeight(const GXTexObj* obj) { return obj->height; }
GXTexFmt GXGetTexObjFmt(const GXTexObj* obj) { return obj->format; }

uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod) {
  Tile t;
  if (!TileOf(format, &t)) return 0;
  uint64_t total = 0;
  uint32_t w = width, h = height;
  const uint32_t levels = mipmap ? maxLod + 1u : 1u;
  for (uint32_t level = 0; level < levels; ++level) {
    total += static_cast<uint64_t>((w + t.w - 1) / t.w) * ((h + t.h - 1) / t.h) * t.bytes;
    if (w == 1 && h == 1) break;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

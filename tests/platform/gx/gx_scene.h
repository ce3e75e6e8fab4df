// A small scene kit for the host GX tests: a known 2D set-up over the EFB in pixels, flat and
// textured quads, and readers of the EFB.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"

namespace gxtest {

inline uint32_t Argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t{a} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

// GX started, RGB8 pixels, a 640 x 480 viewport with an orthographic projection in pixels (y down, z
// 0 near to 1 far as depth), position (f32 xyz) and colour (rgba8) direct, one unlit channel from the
// vertex, one TEV stage passing the colour, no blending, z off. The EFB is cleared to `clear`.
// The 2D state alone, over whatever the EFB holds.
inline void Setup2DState() {
  GXSetViewport(0, 0, 640, 480, 0, 1);
  GXSetScissor(0, 0, 640, 528);
  Mtx44 p;
  C_MTXOrtho(p, 0, 480, 0, 640, 0, 1);
  GXSetProjection(p, GX_ORTHOGRAPHIC);
  Mtx id;
  PSMTXIdentity(id);
  GXLoadPosMtxImm(id, GX_PNMTX0);
  GXLoadNrmMtxImm(id, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetCullMode(GX_CULL_NONE);
  GXSetColorUpdate(GX_TRUE);
  GXSetAlphaUpdate(GX_TRUE);
}

inline void Setup2D(GXColor clear = {0, 0, 0, 0}) {
  static uint8_t fifo[256];
  GXInit(fifo, sizeof fifo);
  GXHostSetWorkers(0);
  GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
  Setup2DState();
  GXSetCopyClear(clear, 0xFFFFFF);
  GXSetDispCopySrc(0, 0, 640, 528);
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  GXCopyDisp(nullptr, GX_TRUE);
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
}

// Uses the first texture coordinates (f32 st, direct) through texture map 0, modulated by the colour.
inline void UseTexture(const GXTexObj& t, GXTevMode mode = GX_MODULATE) {
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXLoadTexObj(&t, GX_TEXMAP0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, mode);
}

struct V {
  float x, y, z;
  uint32_t rgba;  // 0xRRGGBBAA
  float s, t;
};

inline void Emit(const V& v, bool textured) {
  GXPosition3f32(v.x, v.y, v.z);
  GXColor1u32(v.rgba);
  if (textured) GXTexCoord2f32(v.s, v.t);
}

// An axis-aligned quad in pixels, clockwise on the screen, texture coordinates 0..1.
inline void Quad(float x0, float y0, float x1, float y1, uint32_t rgba, bool textured = false, float z = 0) {
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  Emit({x0, y0, z, rgba, 0, 0}, textured);
  Emit({x1, y0, z, rgba, 1, 0}, textured);
  Emit({x1, y1, z, rgba, 1, 1}, textured);
  Emit({x0, y1, z, rgba, 0, 1}, textured);
  GXEnd();
}

inline uint32_t Peek(int x, int y) {
  uint32_t c;
  GXPeekARGB(static_cast<uint16_t>(x), static_cast<uint16_t>(y), &c);
  return c;
}

inline uint32_t PeekZ(int x, int y) {
  uint32_t z;
  GXPeekZ(static_cast<uint16_t>(x), static_cast<uint16_t>(y), &z);
  return z;
}

// FNV-1a over bytes, continuing from `h`.
inline uint64_t Hash(const void* data, size_t n, uint64_t h = 0xCBF29CE484222325ull) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

inline std::vector<uint32_t> Efb() {
  std::vector<uint32_t> px(640 * 528);
  GXHostReadEfb(px.data(), 640, 528);
  return px;
}

// One 4 x 4 RGBA8 tile of a single colour.
struct SolidTile {
  alignas(32) uint8_t bytes[64];
  explicit SolidTile(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (int i = 0; i < 16; ++i) {
      bytes[2 * i] = a, bytes[2 * i + 1] = r;
      bytes[32 + 2 * i] = g, bytes[32 + 2 * i + 1] = b;
    }
  }
};

}  // namespace gxtest

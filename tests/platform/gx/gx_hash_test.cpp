// Scenes whose exact result is held by a hash of the EFB's colours and depths and of the frame copied
// out: the vertex side's paths (indexed and direct attributes in fixed and floating point, matrix
// indices, lighting, generated and projective coordinates, clipping, culling, every primitive kind) in
// perspective, and a depth-tested field of textured, blended triangles in 2D. Drawn on one worker and
// on eight, the bits must not move. A change that means to alter the pictures updates the hashes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"
#include "tests/platform/gx/gx_scene.h"

namespace {

alignas(32) uint8_t g_xfb[640 * 480 * 2];
// The hashes of frames a scene finished before its last, folded into the case's hash.
uint64_t g_earlierFrames = 0;

// The hash of the EFB (colour and depth) and of its copy to an external frame.
uint64_t FrameHash() {
  std::vector<uint32_t> colour(640 * 528), depth(640 * 528);
  GXHostReadEfb(colour.data(), 640, 528);
  GXHostReadEfbDepth(depth.data(), 640, 528);
  GXSetDispCopySrc(0, 0, 640, 480);
  GXSetDispCopyDst(640, 480);
  GXCopyDisp(g_xfb, GX_FALSE);
  GXDrawDone();
  uint64_t h = gxtest::Hash(colour.data(), colour.size() * 4);
  h = gxtest::Hash(depth.data(), depth.size() * 4, h);
  return gxtest::Hash(g_xfb, sizeof g_xfb, h);
}

// Arrays of the perspective scene, in the host's order as the engine fills them.
alignas(32) int16_t g_pos[17 * 17 * 3];
alignas(32) int8_t g_nrm[17 * 17 * 3];
alignas(32) uint16_t g_clr[17 * 17];
alignas(32) uint8_t g_texels[16 * 16 * 4];
alignas(32) uint8_t g_list[65536];

// A 17 x 17 terrain of s16 positions (8 fraction bits), s8 normals and RGBA4 colours, and its texture.
void MakeTerrain() {
  for (int i = 0; i < 16 * 16 * 4; ++i) g_texels[i] = static_cast<uint8_t>(i * 37 + (i >> 4) * 11);
  for (int r = 0; r < 17; ++r) {
    for (int c = 0; c < 17; ++c) {
      const int i = r * 17 + c;
      const float x = (c - 8) * 0.5f, z = -(r * 0.6f) + 1.5f;
      const float y = 0.4f * std::sin(c * 0.7f) * std::cos(r * 0.5f) - 1.0f;
      g_pos[3 * i] = static_cast<int16_t>(std::lround(x * 256)),
                g_pos[3 * i + 1] = static_cast<int16_t>(std::lround(y * 256));
      g_pos[3 * i + 2] = static_cast<int16_t>(std::lround(z * 256));
      const float nx = -0.3f * std::cos(c * 0.7f), nz = 0.2f * std::sin(r * 0.5f);
      const float len = std::sqrt(nx * nx + 1 + nz * nz);
      g_nrm[3 * i] = static_cast<int8_t>(std::lround(nx / len * 64)),
                g_nrm[3 * i + 1] = static_cast<int8_t>(std::lround(64 / len));
      g_nrm[3 * i + 2] = static_cast<int8_t>(std::lround(nz / len * 64));
      g_clr[i] = static_cast<uint16_t>(((c & 15) << 12) | ((r & 15) << 8) | (((r + c) & 15) << 4) | 0xC);
    }
  }
  GXTexObj tex;
  GXInitTexObj(&tex, g_texels, 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_MIRROR, GX_FALSE);
  GXLoadTexObj(&tex, GX_TEXMAP0);
}

// The projection and viewport; the view, the turned model and their normal matrices; the texture
// matrices, one a light's projection.
void LoadPerspectiveMatrices() {
  Mtx44 p;
  C_MTXPerspective(p, 60, 640.0f / 480.0f, 0.5f, 30);
  GXSetProjection(p, GX_PERSPECTIVE);
  GXSetViewport(0, 0, 640, 480, 0, 1);
  Mtx view, rot, trans, model, mv, nrm;
  PSMTXRotRad(rot, 'x', 0.35f);
  PSMTXTrans(trans, 0, -0.4f, -3.0f);
  PSMTXConcat(trans, rot, view);
  GXLoadPosMtxImm(view, GX_PNMTX0);
  PSMTXInvXpose(view, nrm);
  GXLoadNrmMtxImm(nrm, GX_PNMTX0);
  PSMTXRotRad(model, 'y', 0.6f);
  PSMTXConcat(view, model, mv);
  GXLoadPosMtxImm(mv, GX_PNMTX3);
  PSMTXInvXpose(mv, nrm);
  GXLoadNrmMtxImm(nrm, GX_PNMTX3);
  Mtx texMtx, proj;
  PSMTXScale(texMtx, 1.5f, 2.0f, 1.0f);
  texMtx[0][3] = 0.25f;
  GXLoadTexMtxImm(texMtx, GX_TEXMTX0, GX_MTX2x4);
  C_MTXLightPerspective(proj, 40, 1.0f, 0.5f, -0.5f, 0.5f, 0.5f);
  GXLoadTexMtxImm(proj, GX_TEXMTX1, GX_MTX3x4);
}

// Indexed positions, normals and colours with a direct matrix index and texture coordinate.
void SetIndexedFormat() {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
  GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
  GXSetVtxDesc(GX_VA_NRM, GX_INDEX8);
  GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XYZ, GX_S16, 8);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_NRM, GX_NRM_XYZ, GX_S8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA4, 0);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_TEX0, GX_TEX_ST, GX_S16, 10);
  GXSetArrayBounded(GX_VA_POS, g_pos, 6, sizeof g_pos);
  GXSetArrayBounded(GX_VA_NRM, g_nrm, 3, sizeof g_nrm);
  GXSetArrayBounded(GX_VA_CLR0, g_clr, 2, sizeof g_clr);
}

// Two colour channels lit by a distant, a spot and a point light.
void SetLights() {
  GXSetNumChans(2);
  GXSetChanCtrl(GX_COLOR0, GX_TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0 | GX_LIGHT2, GX_DF_CLAMP, GX_AF_NONE);
  GXSetChanCtrl(GX_ALPHA0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetChanCtrl(GX_COLOR1A1, GX_TRUE, GX_SRC_VTX, GX_SRC_REG, GX_LIGHT1, GX_DF_SIGN, GX_AF_SPOT);
  GXSetChanAmbColor(GX_COLOR0A0, {50, 40, 30, 255});
  GXSetChanMatColor(GX_COLOR1A1, {200, 220, 255, 200});
  GXLightObj l0, l1, l2;
  GXInitLightColor(&l0, {255, 240, 200, 255});
  GXInitLightPos(&l0, 1e4f, 2e4f, 1e4f);
  GXLoadLightObjImm(&l0, GX_LIGHT0);
  GXInitLightColor(&l1, {90, 160, 255, 255});
  GXInitLightPos(&l1, 0.5f, 1.0f, -2.0f);
  GXInitLightDir(&l1, 0, -1, 0);
  GXInitLightSpot(&l1, 50, GX_SP_COS2);
  GXInitLightDistAttn(&l1, 3, 0.5f, GX_DA_GENTLE);
  GXLoadLightObjImm(&l1, GX_LIGHT1);
  GXInitLightColor(&l2, {60, 30, 30, 255});
  GXInitLightPos(&l2, -3, 0.2f, -1);
  GXLoadLightObjImm(&l2, GX_LIGHT2);
}

// Two generated coordinates (one projective) in two blended stages, depth tested.
void SetTevAndBlend() {
  GXSetNumTexGens(2);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
  GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX1);
  GXSetNumTevStages(2);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP0, GX_COLOR1A1);
  GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_CPREV, GX_CC_TEXC, GX_CC_RASA, GX_CC_ZERO);
  GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_APREV, GX_CA_RASA, GX_CA_ZERO);
  GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
  GXSetCullMode(GX_CULL_FRONT);
}

// Every kind of primitive from the indexed arrays: the terrain's strips in a display list, then the others.
void DrawIndexedPrimitives() {
  auto vertex = [](int r, int c, uint8_t mtx) {
    const int i = r * 17 + c;
    GXMatrixIndex1x8(mtx);
    GXPosition1x16(static_cast<uint16_t>(i));
    GXNormal1x8(static_cast<uint8_t>(i < 255 ? i : 254));
    GXColor1x16(static_cast<uint16_t>(i));
    GXTexCoord2s16(static_cast<int16_t>(c * 256), static_cast<int16_t>(r * 200));
  };
  // The terrain as strips (it runs through the near plane, so the clipper cuts it), in a display list.
  GXBeginDisplayList(g_list, sizeof g_list);
  for (int r = 0; r < 16; ++r) {
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT2, 34);
    for (int c = 0; c < 17; ++c) vertex(r + 1, c, GX_PNMTX0), vertex(r, c, GX_PNMTX0);
    GXEnd();
  }
  const uint32_t size = GXEndDisplayList();
  ASSERT_GT(size, 0u);
  GXCallDisplayList(g_list, size);
  // The same vertices under the turned matrix as the other kinds of primitive, immediate.
  GXSetCullMode(GX_CULL_BACK);
  GXBegin(GX_TRIANGLEFAN, GX_VTXFMT2, 8);
  for (int k = 0; k < 8; ++k) vertex(8 + (k % 3), 4 + k, GX_PNMTX3);
  GXEnd();
  GXSetCullMode(GX_CULL_NONE);
  GXBegin(GX_QUADS, GX_VTXFMT2, 8);
  vertex(2, 2, GX_PNMTX3), vertex(2, 6, GX_PNMTX3), vertex(6, 6, GX_PNMTX3), vertex(6, 2, GX_PNMTX3);
  vertex(10, 10, GX_PNMTX3), vertex(10, 14, GX_PNMTX3), vertex(14, 14, GX_PNMTX3), vertex(14, 10, GX_PNMTX3);
  GXEnd();
  GXBegin(GX_TRIANGLES, GX_VTXFMT2, 9);
  for (int k = 0; k < 9; ++k) vertex(3 + k, (k * 5) % 17, GX_PNMTX3);
  GXEnd();
  GXSetLineWidth(18, 0);
  GXBegin(GX_LINESTRIP, GX_VTXFMT2, 6);
  for (int k = 0; k < 6; ++k) vertex(12, 2 + 2 * k, GX_PNMTX0);
  GXEnd();
  GXBegin(GX_LINES, GX_VTXFMT2, 4);
  vertex(1, 1, GX_PNMTX3), vertex(15, 3, GX_PNMTX3), vertex(3, 15, GX_PNMTX3), vertex(15, 15, GX_PNMTX3);
  GXEnd();
  GXSetPointSize(30, 0);
  GXBegin(GX_POINTS, GX_VTXFMT2, 5);
  for (int k = 0; k < 5; ++k) vertex(4 + 2 * k, 3 * k, GX_PNMTX0);
  GXEnd();
}

// Direct floating-point attributes in a second format, with colours as words.
void DrawDirectFloats() {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR1, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_CLR1, GX_CLR_RGB, GX_RGB565, 0);
  GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetCurrentMtx(GX_PNMTX3);
  GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT3, 12);
  for (int k = 0; k < 12; ++k) {
    const float a = static_cast<float>(k) * 0.55f;
    GXPosition3f32(std::cos(a) * (k & 1 ? 1.6f : 0.9f), 0.3f * (k & 1) - 0.2f, std::sin(a) * 1.2f - 1.0f);
    GXNormal3f32(std::cos(a), 0.0f, std::sin(a));
    GXColor1u32(0xFF000080u | (static_cast<uint32_t>(k * 20) << 16) |
                (static_cast<uint32_t>(255 - k * 20) << 8));
    GXColor1u16(static_cast<uint16_t>(0xF800 | (k << 5)));
    GXTexCoord2f32(a, static_cast<float>(k & 1) * 1.5f);
  }
  GXEnd();
}

void PerspectiveScene(uint32_t workers) {
  gxtest::Setup2D({30, 40, 50, 255});
  GXHostSetWorkers(workers);
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  MakeTerrain();
  LoadPerspectiveMatrices();
  SetIndexedFormat();
  SetLights();
  SetTevAndBlend();
  ASSERT_NO_FATAL_FAILURE(DrawIndexedPrimitives());
  DrawDirectFloats();
}

// The rasteriser benchmark's scene: small textured, blended triangles with depth tested.
void TriangleField(uint32_t workers) {
  gxtest::Setup2D({10, 20, 30, 255});
  GXHostSetWorkers(workers);
  GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
  for (int i = 0; i < 16 * 16 * 4; ++i) g_texels[i] = static_cast<uint8_t>(i * 13);
  GXTexObj t;
  GXInitTexObj(&t, g_texels, 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
  gxtest::UseTexture(t, GX_MODULATE);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 1500);
  for (int i = 0; i < 1500; ++i) {
    const float x = static_cast<float>((i * 37) % 600) + 0.25f, y = static_cast<float>((i * 53) % 440) + 0.6f;
    const float z = static_cast<float>(i % 100) / 100.0f;
    gxtest::Emit({x, y, z, 0xFFFFFFC0, 0, 0}, true);
    gxtest::Emit({x + 40, y + 5, z, 0xFF8080C0, 1, 0}, true);
    gxtest::Emit({x + 10, y + 40, z, 0x8080FFC0, 0, 1}, true);
  }
  GXEnd();
}

// Untextured triangles of one colour at their three corners, under the pixel states that decide how
// a fill is written: a depth-and-alpha-only pass, alpha tests that pass or fail everything, a
// constant destination alpha, konstant and register inputs over two stages, the second colour
// channel, fractional lit colours, slivers far from the origin (whose weights round the most), and
// quads whose corner colours differ; over each EFB format.
void FlatFills(uint32_t workers) {
  for (const GXPixelFmt fmt : {GX_PF_RGBA6_Z24, GX_PF_RGB565_Z16, GX_PF_RGB8_Z24}) {
    gxtest::Setup2D({20, 30, 40, 255});
    GXHostSetWorkers(workers);
    GXSetPixelFmt(fmt, GX_ZC_LINEAR);
    // Depth and alpha only, written everywhere, as a clear drawn by quads does.
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXSetColorUpdate(GX_FALSE);
    gxtest::Quad(0, 0, 640, 480, 0x11223380, false, -0.5f);
    GXSetColorUpdate(GX_TRUE);
    // Depth tested against it: a tilted quad passes on one side only.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    gxtest::Emit({20, 20, -0.2f, 0xC04020FF, 0, 0}, false);
    gxtest::Emit({300, 20, -0.8f, 0xC04020FF, 0, 0}, false);
    gxtest::Emit({300, 200, -0.8f, 0xC04020FF, 0, 0}, false);
    gxtest::Emit({20, 200, -0.2f, 0xC04020FF, 0, 0}, false);
    GXEnd();
    // An alpha test that fails everywhere still writes depth before it; one that passes writes all.
    GXSetAlphaCompare(GX_GREATER, 200, GX_AOP_AND, GX_ALWAYS, 0);
    gxtest::Quad(320, 20, 600, 200, 0x30F03064, false, -0.1f);
    gxtest::Quad(40, 40, 120, 120, 0x3030F0F0, false, -0.05f);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    // Destination alpha, and alpha updates off.
    GXSetDstAlpha(GX_TRUE, 0x5A);
    gxtest::Quad(100, 220, 260, 300, 0x80808080, false, -0.3f);
    GXSetDstAlpha(GX_FALSE, 0);
    GXSetAlphaUpdate(GX_FALSE);
    gxtest::Quad(280, 220, 420, 300, 0x20E0A040, false, -0.3f);
    GXSetAlphaUpdate(GX_TRUE);
    // Two stages: the colour times a konstant, then plus a register.
    GXSetNumTevStages(2);
    GXSetTevKColor(GX_KCOLOR1, {200, 100, 50, 160});
    GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K1);
    GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K1_A);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_RASC, GX_CC_KONST, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO);
    GXSetTevColor(GX_TEVREG0, {30, 10, 70, 20});
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ADDHALF, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_APREV, GX_CA_A0, GX_CA_ZERO);
    GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    gxtest::Quad(440, 220, 620, 300, 0x9060C0E0, false, -0.3f);
    GXSetNumTevStages(1);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    // Lit from the ambient alone: the same fractional colour at every corner.
    GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, {77, 151, 203, 129});
    gxtest::Quad(20, 320, 200, 460, 0x7F818385, false, -0.4f);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    // The second channel, passed by the stage.
    GXSetNumChans(2);
    GXSetVtxDesc(GX_VA_CLR1, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR1A1);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    for (const float xy : {0.0f, 1.0f, 2.0f}) {
      GXPosition3f32(220 + 90 * (xy == 1), 320 + 130 * (xy == 2), -0.4f);
      GXColor1u32(0xFFFFFFFF);
      GXColor1u32(0x40C08020);
    }
    GXEnd();
    GXSetVtxDesc(GX_VA_CLR1, GX_NONE);
    GXSetNumChans(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    // Slivers and specks far from the origin, and quads whose corners differ.
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 60);
    for (int i = 0; i < 60; ++i) {
      const float x = 560.3f + static_cast<float>(i % 10) * 7.1f,
                  y = 330.7f + static_cast<float>(i / 10) * 23.3f;
      const uint32_t c = 0x7F7F7F7Fu + static_cast<uint32_t>(i) * 0x01030507u;
      gxtest::Emit({x, y, -0.2f, c, 0, 0}, false);
      gxtest::Emit({x + 0.9f + static_cast<float>(i % 3), y + 21.7f, -0.2f, c, 0, 0}, false);
      gxtest::Emit({x + 0.2f, y + 0.4f + static_cast<float>(i % 4) * 3, -0.2f, c, 0, 0}, false);
    }
    GXEnd();
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    gxtest::Emit({340, 320, -0.3f, 0xFF000080, 0, 0}, false);
    gxtest::Emit({540, 320, -0.3f, 0x00FF00FF, 0, 0}, false);
    gxtest::Emit({540, 470, -0.3f, 0x0000FF40, 0, 0}, false);
    gxtest::Emit({340, 470, -0.3f, 0xFFFFFF00, 0, 0}, false);
    GXEnd();
    if (fmt != GX_PF_RGB8_Z24) g_earlierFrames = gxtest::Hash(&g_earlierFrames, 8, FrameHash());
  }
}

// Textured triangles written without blending into RGBA6 pixels, with the colour or alpha channel
// kept and an alpha test that passes some of their pixels.
void OpaqueMasks(uint32_t workers) {
  gxtest::Setup2D({10, 20, 30, 255});
  GXHostSetWorkers(workers);
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  for (int i = 0; i < 16 * 16 * 4; ++i) g_texels[i] = static_cast<uint8_t>(i * 29 + (i >> 5));
  GXTexObj t;
  GXInitTexObj(&t, g_texels, 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_CLAMP, GX_FALSE);
  gxtest::UseTexture(t, GX_MODULATE);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  for (int pass = 0; pass < 4; ++pass) {
    GXSetColorUpdate(pass != 1);
    GXSetAlphaUpdate(pass != 2);
    GXSetAlphaCompare(pass == 3 ? GX_GREATER : GX_ALWAYS, 100, GX_AOP_AND, GX_ALWAYS, 0);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 300);
    for (int i = 0; i < 300; ++i) {
      const float x = static_cast<float>((i * 41 + pass * 97) % 600) + 0.3f;
      const float y = static_cast<float>((i * 59 + pass * 31) % 440) + 0.7f;
      const float z = -static_cast<float>((i + pass * 7) % 100) / 100.0f;
      gxtest::Emit({x, y, z, 0xFFFFFFC0, 0, 0}, true);
      gxtest::Emit({x + 50, y + 9, z, 0xFF80FF80, 2, 0}, true);
      gxtest::Emit({x + 12, y + 45, z, 0x80FFFF40, 0, 1.5f}, true);
    }
    GXEnd();
  }
}

// One textured stage, as most of a frame's pixels are drawn. In perspective, a depth-tested floor in
// strips and a wall in front of part of it, modulating a varying colour by power-of-two repeating,
// clamped and mirrored textures, bilinear and nearest, and one minified through its mip levels; in 2D,
// quads that replace, modulate or pass over RGB5A3, I8 and odd-sized textures, blended and not.
alignas(32) uint8_t g_bigTexels[64 * 64 * 4 * 2];

// The big texels' bytes: byte i is i * mul + (i >> shift) * step, modulo 256.
void FillBigTexels(size_t mul, int shift, size_t step) {
  for (size_t i = 0; i < sizeof g_bigTexels; ++i)
    g_bigTexels[i] = static_cast<uint8_t>(i * mul + (i >> shift) * step);
}

// The scenes' perspective: 60 degrees, 4:3, from 0.5 to 40.
void SetScenePerspective() {
  Mtx44 p;
  C_MTXPerspective(p, 60, 640.0f / 480.0f, 0.5f, 40);
  GXSetProjection(p, GX_PERSPECTIVE);
}

void SingleStages(uint32_t workers) {
  gxtest::Setup2D({25, 35, 45, 255});
  GXHostSetWorkers(workers);
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  FillBigTexels(29, 6, 7);
  SetScenePerspective();
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  struct Floor {
    uint16_t w, h;
    GXTexWrapMode s, t;
    GXTexFilter min, mag;
    GXBool mip;
    GXTevMode op;
  };
  const Floor floors[] = {
      {16, 16, GX_REPEAT, GX_REPEAT, GX_LINEAR, GX_LINEAR, GX_FALSE, GX_MODULATE},
      {16, 16, GX_REPEAT, GX_REPEAT, GX_NEAR, GX_NEAR, GX_FALSE, GX_REPLACE},
      {16, 16, GX_CLAMP, GX_CLAMP, GX_LINEAR, GX_LINEAR, GX_FALSE, GX_MODULATE},
      {16, 16, GX_MIRROR, GX_REPEAT, GX_LINEAR, GX_LINEAR, GX_FALSE, GX_MODULATE},
      {64, 64, GX_REPEAT, GX_REPEAT, GX_LIN_MIP_NEAR, GX_LINEAR, GX_TRUE, GX_MODULATE},
      {32, 16, GX_REPEAT, GX_CLAMP, GX_LINEAR, GX_LINEAR, GX_FALSE, GX_PASSCLR},
  };
  GXTexObj t;
  for (int i = 0; i < 6; ++i) {
    const Floor& f = floors[i];
    GXInitTexObj(&t, g_bigTexels, f.w, f.h, GX_TF_RGBA8, f.s, f.t, f.mip);
    GXInitTexObjLOD(&t, f.min, f.mag, 0, 6, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    gxtest::UseTexture(t, f.op);
    const float x0 = -6.0f + 2.0f * static_cast<float>(i), x1 = x0 + 2.0f;
    GXBegin(GX_QUADS, GX_VTXFMT0, 8);
    gxtest::Emit({x0, -1.0f, -1.0f, 0xFFE0C0FF, -0.3f, 0}, true);
    gxtest::Emit({x1, -1.0f, -1.0f, 0x80FF40C0, 2.7f, 0}, true);
    gxtest::Emit({x1, -1.4f, -30.0f, 0x4060FF80, 2.7f, 19.5f}, true);
    gxtest::Emit({x0, -1.4f, -30.0f, 0xFF2080FF, -0.3f, 19.5f}, true);
    // A wall across part of the strip, drawn after it: the early test passes some of its pixels.
    gxtest::Emit({x0 + 0.3f, -1.2f, -4.0f - i, 0xC0C0C0FF, 0, 0}, true);
    gxtest::Emit({x1 + 0.4f, -1.2f, -2.5f - i, 0xFFFFFFFF, 1.25f, 0}, true);
    gxtest::Emit({x1 + 0.4f, 0.8f, -2.5f - i, 0x808080FF, 1.25f, 1.1f}, true);
    gxtest::Emit({x0 + 0.3f, 0.8f, -4.0f - i, 0x604020FF, 0, 1.1f}, true);
    GXEnd();
  }
  // Swapped channels of the rasterised colour and the texel, nearer than the strips.
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_RED, GX_CH_BLUE);
  GXInitTexObj(&t, g_bigTexels, 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
  for (const GXTexFilter filter : {GX_LINEAR, GX_NEAR}) {
    GXInitTexObjLOD(&t, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    gxtest::UseTexture(t, GX_MODULATE);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP1, GX_TEV_SWAP2);
    const float x = filter == GX_LINEAR ? -1.5f : 0.5f;
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    gxtest::Emit({x, -0.6f, -2.0f, 0xFF8040C0, 0, 0}, true);
    gxtest::Emit({x + 1.2f, -0.6f, -2.6f, 0x40FF80FF, 3.2f, 0}, true);
    gxtest::Emit({x + 1.2f, 0.3f, -2.6f, 0x8040FF80, 3.2f, 2.1f}, true);
    gxtest::Emit({x, 0.3f, -2.0f, 0xFFFFFF40, 0, 2.1f}, true);
    GXEnd();
  }
  GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
  gxtest::Setup2DState();
  GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
  struct Flat {
    uint16_t w, h;
    GXTexFmt fmt;
    GXTexWrapMode wrap;
    GXTevMode op;
    bool blend;
    float x0, y0, x1, y1;
    uint32_t rgba;
  };
  const Flat flats[] = {
      {128, 64, GX_TF_RGB5A3, GX_CLAMP, GX_REPLACE, false, 0, 300, 320, 480, 0xFFFFFFFF},
      {64, 16, GX_TF_I8, GX_CLAMP, GX_MODULATE, true, 300, 250, 640, 470, 0xF0A060B0},
      {24, 12, GX_TF_RGBA8, GX_REPEAT, GX_MODULATE, false, 420, 10, 630, 120, 0xC0F0E0FF},
      {32, 32, GX_TF_RGB5A3, GX_REPEAT, GX_DECAL, true, 10, 10, 200, 200, 0x4080C0FF},
  };
  for (const Flat& f : flats) {
    GXInitTexObj(&t, g_bigTexels, f.w, f.h, f.fmt, f.wrap, f.wrap, GX_FALSE);
    gxtest::UseTexture(t, f.op);
    GXSetBlendMode(f.blend ? GX_BM_BLEND : GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    gxtest::Emit({f.x0, f.y0, 0, f.rgba, -0.2f, 0.1f}, true);
    gxtest::Emit({f.x1, f.y0, 0, f.rgba ^ 0x30405000u, 1.7f, 0.1f}, true);
    gxtest::Emit({f.x1, f.y1, 0, f.rgba, 1.7f, 1.3f}, true);
    gxtest::Emit({f.x0, f.y1, 0, f.rgba ^ 0x00503020u, -0.2f, 1.3f}, true);
    GXEnd();
  }
}

// Textured, translucent triangles over a textured, tilted floor under every kind of blend and logic
// op, into each EFB format: with the early depth test passing parts of rows (so that spans gather
// pixels of several runs), the late one after an alpha test, destination alpha, and the colour or
// alpha channel kept.
void Blends(uint32_t workers) {
  struct Mode {
    GXBlendMode mode;
    GXBlendFactor src, dst;
    GXLogicOp op;
  };
  const Mode modes[] = {
      {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY},
      {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY},
      {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_INVSRCALPHA, GX_LO_COPY},
      {GX_BM_BLEND, GX_BL_INVDSTALPHA, GX_BL_SRCCLR, GX_LO_COPY},
      {GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY},
      {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_XOR},
      {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_INVOR},
  };
  for (int i = 0; i < 16 * 16 * 4; ++i) g_texels[i] = static_cast<uint8_t>(i * 53 + (i >> 6) * 7);
  GXTexObj t;
  GXInitTexObj(&t, g_texels, 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
  for (const GXPixelFmt fmt : {GX_PF_RGBA6_Z24, GX_PF_RGB565_Z16, GX_PF_RGB8_Z24}) {
    gxtest::Setup2D({60, 30, 90, 128});
    GXHostSetWorkers(workers);
    GXSetPixelFmt(fmt, GX_ZC_LINEAR);
    gxtest::UseTexture(t, GX_MODULATE);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    gxtest::Emit({0, 0, -0.1f, 0xFFFFFFFF, 0, 0}, true);
    gxtest::Emit({640, 0, -0.9f, 0xFFC0A0FF, 7, 0}, true);
    gxtest::Emit({640, 480, -0.5f, 0xA0C0FF80, 7, 5}, true);
    gxtest::Emit({0, 480, -0.3f, 0xFFFFFF40, 0, 5}, true);
    GXEnd();
    for (int m = 0; m < 7; ++m) {
      const Mode& md = modes[m];
      GXSetBlendMode(md.mode, md.src, md.dst, md.op);
      // Early z, then late z after an alpha test, then the channel masks and destination alpha.
      const int variant = m % 4;
      GXSetZMode(GX_TRUE, GX_LEQUAL, variant != 3 ? GX_TRUE : GX_FALSE);
      GXSetZCompLoc(variant == 1 ? GX_FALSE : GX_TRUE);
      GXSetAlphaCompare(variant == 1 ? GX_GREATER : GX_ALWAYS, 70, GX_AOP_AND, GX_ALWAYS, 0);
      GXSetColorUpdate(variant != 2 || fmt != GX_PF_RGBA6_Z24);
      GXSetAlphaUpdate(variant != 3);
      GXSetDstAlpha(variant == 2 ? GX_TRUE : GX_FALSE, 0x33);
      GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 40);
      for (int i = 0; i < 40; ++i) {
        const float x = static_cast<float>((i * 67 + m * 131) % 560) + 0.4f;
        const float y = static_cast<float>((i * 43 + m * 71) % 400) + 0.3f;
        const float z = -static_cast<float>((i * 13 + m * 5) % 100) / 100.0f;
        const uint32_t c =
            0x9070B0A0u + static_cast<uint32_t>(i) * 0x0B050301u + static_cast<uint32_t>(m) * 0x11000017u;
        gxtest::Emit({x, y, z, c, 0, 0}, true);
        gxtest::Emit({x + 75, y + 12, -1.0f - z, c ^ 0x3C5A0000u, 2, 0}, true);
        gxtest::Emit({x + 20, y + 70, z * 0.5f, c ^ 0x00005AC3u, 0, 2}, true);
      }
      GXEnd();
    }
    GXSetZCompLoc(GX_TRUE);
    GXSetDstAlpha(GX_FALSE, 0);
    if (fmt != GX_PF_RGB8_Z24) g_earlierFrames = gxtest::Hash(&g_earlierFrames, 8, FrameHash());
  }
}

// Perspective walls under every early depth compare, with z updated and kept, over a textured floor
// they cut through and across each other, so that rows pass in part and their runs break where the
// surfaces cross; the floor drawn again, where EQUAL passes it exactly; one textured stage, a colour
// alone and two stages in turn; and a fan of slivers and specks, some of them past the viewport's
// edge, whose rows hold a pixel or two.
void DepthCompares(uint32_t workers) {
  gxtest::Setup2D({15, 25, 35, 255});
  GXHostSetWorkers(workers);
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  for (int i = 0; i < 16 * 16 * 4; ++i) g_texels[i] = static_cast<uint8_t>(i * 23 + (i >> 4) * 5);
  GXTexObj t;
  GXInitTexObj(&t, g_texels, 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
  SetScenePerspective();
  GXSetTevKColor(GX_KCOLOR0, {90, 200, 140, 230});
  auto useShading = [&](int kind) {
    GXSetNumTevStages(1);
    if (kind == 1) {
      GXSetVtxDesc(GX_VA_TEX0, GX_NONE);
      GXSetNumTexGens(0);
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
      GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
      return;
    }
    gxtest::UseTexture(t, GX_MODULATE);
    if (kind == 2) {
      GXSetNumTevStages(2);
      GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
      GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K0);
      GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_KONST, GX_CC_RASC);
      GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
      GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
      GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
  };
  auto floor = [](uint32_t tint) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    gxtest::Emit({-5.0f, -1.0f, -1.0f, 0xFFE0C0FF ^ tint, -0.4f, 0}, true);
    gxtest::Emit({5.0f, -1.0f, -1.0f, 0x80FF40C0 ^ tint, 4.6f, 0}, true);
    gxtest::Emit({5.0f, -1.6f, -28.0f, 0x4060FF80 ^ tint, 4.6f, 17.5f}, true);
    gxtest::Emit({-5.0f, -1.6f, -28.0f, 0xFF2080FF ^ tint, -0.4f, 17.5f}, true);
    GXEnd();
  };
  useShading(0);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  floor(0);
  const GXCompare funcs[] = {GX_LESS,   GX_EQUAL, GX_GREATER, GX_NEQUAL,
                             GX_GEQUAL, GX_NEVER, GX_ALWAYS,  GX_LEQUAL};
  for (int k = 0; k < 16; ++k) {
    const int kind = k % 3;
    useShading(kind);
    const bool textured = kind != 1;
    GXSetZMode(GX_TRUE, funcs[k / 2], k % 2 == 0 ? GX_TRUE : GX_FALSE);
    const float x0 = -4.2f + 0.55f * static_cast<float>(k), x1 = x0 + 1.9f;
    const float zn = -2.5f - 0.35f * static_cast<float>(k % 5), zf = -9.0f + 0.4f * static_cast<float>(k % 4);
    const uint32_t c = 0x907050E0u + static_cast<uint32_t>(k) * 0x0B131707u;
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    gxtest::Emit({x0, -1.9f, zn, c, 0, 0}, textured);
    gxtest::Emit({x1, -1.9f, zf, c ^ 0x5A3C0000u, 2.5f, 0}, textured);
    gxtest::Emit({x1, 0.9f, zf, c ^ 0x00A53C00u, 2.5f, 1.7f}, textured);
    gxtest::Emit({x0, 0.9f, zn, c ^ 0x0000C35Au, 0, 1.7f}, textured);
    GXEnd();
  }
  // The floor again where it still shows: EQUAL passes the depths it wrote itself.
  useShading(0);
  GXSetZMode(GX_TRUE, GX_EQUAL, GX_FALSE);
  floor(0x00FF00FF);
  // Slivers and specks fanned out to the viewport's edges, nearer than everything.
  useShading(1);
  GXSetZMode(GX_TRUE, GX_LESS, GX_TRUE);
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 48);
  for (int i = 0; i < 48; ++i) {
    const float a = static_cast<float>(i) * 0.131f, r = 0.2f + 0.06f * static_cast<float>(i % 7);
    const float cx = std::cos(a) * (0.3f + 0.03f * static_cast<float>(i)), cy = std::sin(a) * 1.1f;
    const uint32_t c = 0xF0A03080u + static_cast<uint32_t>(i) * 0x01050B11u;
    gxtest::Emit({cx, cy, -1.2f, c, 0, 0}, false);
    gxtest::Emit({cx + r * 0.05f, cy + r, -1.3f - 0.01f * static_cast<float>(i), c ^ 0x30303030u, 0, 0},
                 false);
    gxtest::Emit({cx + r * (i % 2 ? 0.02f : 1.4f), cy + 0.004f * static_cast<float>(i % 5), -1.25f, c, 0, 0},
                 false);
  }
  GXEnd();
}

// One textured stage whose other operand is a constant for the whole triangle: a konstant (whole,
// one channel broadcast, or a fraction), a register (in range or not, a colour or an alpha
// broadcast), one or a half, multiplied by the texel or passed, beside the rasterised colour; over
// textures of each format, with swap tables and without a rasterised colour, blended or not; in 2D,
// then in perspective.
void ConstantOperands(uint32_t workers) {
  gxtest::Setup2D({35, 25, 15, 255});
  GXHostSetWorkers(workers);
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  FillBigTexels(23, 7, 5);
  GXSetTevKColor(GX_KCOLOR0, {210, 90, 40, 170});
  GXSetTevKColor(GX_KCOLOR1, {60, 250, 130, 30});
  GXSetTevKColor(GX_KCOLOR2, {255, 0, 128, 77});
  GXSetTevKColor(GX_KCOLOR3, {17, 140, 201, 255});
  GXSetTevColorS10(GX_TEVPREV, {300, -20, 90, 140});
  GXSetTevColorS10(GX_TEVREG0, {120, 200, 255, -5});
  GXSetTevColorS10(GX_TEVREG1, {-100, 64, 1023, 220});
  GXSetTevColorS10(GX_TEVREG2, {40, 80, 160, 99});
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_RED, GX_CH_BLUE);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
  struct Stage {
    GXTevColorArg cb, cc, cd;
    GXTevAlphaArg ab, ac, ad;
    GXTevKColorSel kc;
    GXTevKAlphaSel ka;
    GXTexFmt fmt;
    uint16_t w, h;
    GXTexWrapMode wrap;
    GXTexFilter filter;
    bool ras, blend;
    GXTevSwapSel rasSwap, texSwap;
  };
  constexpr GXTevColorArg Z = GX_CC_ZERO;
  constexpr GXTevAlphaArg ZA = GX_CA_ZERO;
  const Stage stages[] = {
      {Z, Z, GX_CC_TEXC, GX_CA_TEXA, GX_CA_KONST, ZA, GX_TEV_KCSEL_8_8, GX_TEV_KASEL_8_8, GX_TF_RGB5A3, 128,
       64, GX_CLAMP, GX_LINEAR, false, false, GX_TEV_SWAP0, GX_TEV_SWAP0},
      {GX_CC_TEXC, GX_CC_KONST, Z, GX_CA_TEXA, GX_CA_KONST, ZA, GX_TEV_KCSEL_K1, GX_TEV_KASEL_K0_A, GX_TF_I8,
       64, 16, GX_CLAMP, GX_LINEAR, true, true, GX_TEV_SWAP0, GX_TEV_SWAP0},
      {GX_CC_TEXC, GX_CC_C0, Z, GX_CA_TEXA, GX_CA_A1, ZA, GX_TEV_KCSEL_8_8, GX_TEV_KASEL_8_8, GX_TF_IA8, 32,
       32, GX_REPEAT, GX_NEAR, true, false, GX_TEV_SWAP0, GX_TEV_SWAP1},
      {GX_CC_TEXC, GX_CC_RASC, Z, ZA, ZA, GX_CA_KONST, GX_TEV_KCSEL_8_8, GX_TEV_KASEL_K2_B, GX_TF_RGBA8, 16,
       16, GX_REPEAT, GX_LINEAR, true, true, GX_TEV_SWAP2, GX_TEV_SWAP1},
      {Z, Z, GX_CC_KONST, ZA, ZA, GX_CA_TEXA, GX_TEV_KCSEL_K3, GX_TEV_KASEL_8_8, GX_TF_I4, 32, 16, GX_MIRROR,
       GX_LINEAR, false, true, GX_TEV_SWAP0, GX_TEV_SWAP3},
      {GX_CC_TEXC, GX_CC_ONE, Z, GX_CA_TEXA, GX_CA_A0, ZA, GX_TEV_KCSEL_8_8, GX_TEV_KASEL_8_8, GX_TF_RGB565,
       32, 32, GX_CLAMP, GX_LINEAR, true, false, GX_TEV_SWAP0, GX_TEV_SWAP0},
      {GX_CC_TEXC, GX_CC_HALF, Z, GX_CA_TEXA, GX_CA_RASA, ZA, GX_TEV_KCSEL_8_8, GX_TEV_KASEL_8_8,
       GX_TF_RGB5A3, 32, 32, GX_REPEAT, GX_LINEAR, true, true, GX_TEV_SWAP3, GX_TEV_SWAP2},
      {GX_CC_TEXC, GX_CC_CPREV, Z, GX_CA_TEXA, GX_CA_APREV, ZA, GX_TEV_KCSEL_8_8, GX_TEV_KASEL_8_8, GX_TF_I8,
       64, 16, GX_REPEAT, GX_NEAR, false, true, GX_TEV_SWAP0, GX_TEV_SWAP0},
      {GX_CC_TEXC, GX_CC_A2, Z, ZA, ZA, GX_CA_KONST, GX_TEV_KCSEL_8_8, GX_TEV_KASEL_1_8, GX_TF_RGBA8, 24, 12,
       GX_REPEAT, GX_LINEAR, false, false, GX_TEV_SWAP0, GX_TEV_SWAP0},
      {Z, Z, GX_CC_C1, GX_CA_TEXA, GX_CA_KONST, ZA, GX_TEV_KCSEL_8_8, GX_TEV_KASEL_K2_G, GX_TF_IA8, 16, 16,
       GX_CLAMP, GX_LINEAR, true, true, GX_TEV_SWAP1, GX_TEV_SWAP2},
      {GX_CC_TEXC, GX_CC_KONST, Z, GX_CA_TEXA, GX_CA_KONST, ZA, GX_TEV_KCSEL_K3_B, GX_TEV_KASEL_1_8, GX_TF_I4,
       16, 16, GX_REPEAT, GX_LINEAR, true, false, GX_TEV_SWAP0, GX_TEV_SWAP0},
      {GX_CC_TEXC, GX_CC_KONST, Z, GX_CA_TEXA, GX_CA_RASA, ZA, GX_TEV_KCSEL_K0, GX_TEV_KASEL_8_8,
       GX_TF_RGB5A3, 32, 32, GX_CLAMP, GX_LINEAR, false, false, GX_TEV_SWAP0, GX_TEV_SWAP0},
      {GX_CC_TEXC, GX_CC_KONST, Z, GX_CA_TEXA, GX_CA_KONST, ZA, static_cast<GXTevKColorSel>(3),
       GX_TEV_KASEL_K1_R, GX_TF_RGBA8, 16, 16, GX_REPEAT, GX_LINEAR, true, true, GX_TEV_SWAP2, GX_TEV_SWAP3},
  };
  constexpr int kCount = sizeof stages / sizeof stages[0];
  GXTexObj t;
  for (int perspective = 0; perspective < 2; ++perspective) {
    if (perspective) {
      SetScenePerspective();
    }
    for (int i = 0; i < kCount; ++i) {
      const Stage& st = stages[i];
      GXInitTexObj(&t, g_bigTexels, st.w, st.h, st.fmt, st.wrap, st.wrap, GX_FALSE);
      GXInitTexObjLOD(&t, st.filter, st.filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
      gxtest::UseTexture(t, GX_MODULATE);
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, st.ras ? GX_COLOR0A0 : GX_COLOR_NULL);
      GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, st.cb, st.cc, st.cd);
      GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, st.ab, st.ac, st.ad);
      GXSetTevKColorSel(GX_TEVSTAGE0, st.kc);
      GXSetTevKAlphaSel(GX_TEVSTAGE0, st.ka);
      GXSetTevSwapMode(GX_TEVSTAGE0, st.rasSwap, st.texSwap);
      GXSetBlendMode(st.blend ? GX_BM_BLEND : GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
      const uint32_t c = 0x9060C0B0u + static_cast<uint32_t>(i) * 0x0D0B0705u;
      GXBegin(GX_QUADS, GX_VTXFMT0, 4);
      if (!perspective) {
        const float x = 8.0f + static_cast<float>(i % 4) * 158.0f,
                    y = 6.0f + static_cast<float>(i / 4) * 118.0f;
        gxtest::Emit({x, y, 0, c, -0.3f, -0.1f}, true);
        gxtest::Emit({x + 150.5f, y, 0, c ^ 0x50306000u, 1.6f, -0.1f}, true);
        gxtest::Emit({x + 150.5f, y + 110.25f, 0, c, 1.6f, 1.4f}, true);
        gxtest::Emit({x, y + 110.25f, 0, c ^ 0x00407050u, -0.3f, 1.4f}, true);
      } else {
        const float x = -4.0f + static_cast<float>(i % 5) * 1.7f,
                    y = -1.5f + static_cast<float>(i / 5) * 1.1f;
        gxtest::Emit({x, y, -3.0f, c, 0, 0}, true);
        gxtest::Emit({x + 1.4f, y, -4.5f, c ^ 0x50306000u, 2.5f, 0}, true);
        gxtest::Emit({x + 1.4f, y + 0.9f, -4.5f, c, 2.5f, 1.8f}, true);
        gxtest::Emit({x, y + 0.9f, -3.0f, c ^ 0x00407050u, 0, 1.8f}, true);
      }
      GXEnd();
    }
    if (!perspective) g_earlierFrames = gxtest::Hash(&g_earlierFrames, 8, FrameHash());
  }
  GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
}

// Flat quads and triangles under a depth test that always passes, as clears and masks drawn by quads
// are, over a shaded floor: depth and alpha, depth alone, alpha alone (z kept), colour and alpha, and
// an alpha test that fails; at the far plane (where the stored depth varies from pixel to pixel),
// tilted, past the far plane, and on runs that end inside a tile, at its edge or one column short.
void AlwaysPasses(uint32_t workers) {
  for (const GXPixelFmt fmt : {GX_PF_RGBA6_Z24, GX_PF_RGB8_Z24}) {
    gxtest::Setup2D({50, 60, 70, 255});
    GXHostSetWorkers(workers);
    GXSetPixelFmt(fmt, GX_ZC_LINEAR);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    gxtest::Emit({0, 0, -0.1f, 0xFF204080, 0, 0}, false);
    gxtest::Emit({640, 0, -0.7f, 0x20FF40C0, 0, 0}, false);
    gxtest::Emit({640, 480, -0.4f, 0x4020FF20, 0, 0}, false);
    gxtest::Emit({0, 480, -0.9f, 0xC0C0C0F0, 0, 0}, false);
    GXEnd();
    // Depth and alpha at the far plane, the scissor one column short, three times over.
    GXSetScissor(0, 0, 639, 448);
    GXSetColorUpdate(GX_FALSE);
    for (int i = 0; i < 3; ++i)
      gxtest::Quad(0, 0, 640, 448, 0x20204000u + static_cast<uint32_t>(0x5A + 40 * i), false, -1);
    GXSetScissor(0, 0, 640, 528);
    // Depth alone, tilted; then past the far plane.
    GXSetAlphaUpdate(GX_FALSE);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    gxtest::Emit({37.5f, 13.25f, -0.15f, 0x11223344, 0, 0}, false);
    gxtest::Emit({301.75f, 13.25f, -0.85f, 0x11223344, 0, 0}, false);
    gxtest::Emit({301.75f, 250.5f, -0.55f, 0x11223344, 0, 0}, false);
    gxtest::Emit({37.5f, 250.5f, -0.35f, 0x11223344, 0, 0}, false);
    GXEnd();
    gxtest::Quad(330, 20, 391, 75, 0x11223344, false, -1.25f);
    // Alpha alone, z kept: a triangle whose rows end anywhere in a tile.
    GXSetAlphaUpdate(GX_TRUE);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    gxtest::Emit({400.3f, 30.6f, -0.2f, 0x00000077, 0, 0}, false);
    gxtest::Emit({633.1f, 140.2f, -0.2f, 0x00000077, 0, 0}, false);
    gxtest::Emit({455.8f, 299.9f, -0.2f, 0x00000077, 0, 0}, false);
    GXEnd();
    // Colour and alpha with depth: slivers and a quad across tile edges.
    GXSetColorUpdate(GX_TRUE);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3 * 12);
    for (int i = 0; i < 12; ++i) {
      const float x = 20.7f + static_cast<float>(i) * 41.3f, y = 280.2f + static_cast<float>(i % 4) * 9.1f;
      const uint32_t c = 0x30507090u + static_cast<uint32_t>(i) * 0x0A0B0C0Du;
      gxtest::Emit({x, y, -0.3f - 0.05f * static_cast<float>(i), c, 0, 0}, false);
      gxtest::Emit({x + 1.3f + static_cast<float>(i % 5) * 7, y + 150.6f, -0.6f, c, 0, 0}, false);
      gxtest::Emit({x + 0.6f, y + 2.2f, -0.45f, c, 0, 0}, false);
    }
    GXEnd();
    gxtest::Quad(63, 31, 129, 97, 0xA0B0C0D0, false, -0.65f);
    // An alpha test that fails everywhere still writes depth.
    GXSetAlphaCompare(GX_GREATER, 250, GX_AOP_AND, GX_ALWAYS, 0);
    gxtest::Quad(500, 320, 620, 470, 0x40404040, false, -0.05f);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    if (fmt != GX_PF_RGB8_Z24) g_earlierFrames = gxtest::Hash(&g_earlierFrames, 8, FrameHash());
  }
}

// Bilinear fetches that take a texel's four words in one load: clamping (power-of-two sizes or not,
// square or not, through mip levels) and repeating, in a stage of its own and under a second stage,
// with swapped channels, the coordinates running past the texture on both sides.
void QuadFetches(uint32_t workers) {
  gxtest::Setup2D({20, 30, 40, 255});
  GXHostSetWorkers(workers);
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  FillBigTexels(31, 5, 13);
  SetScenePerspective();
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_RED, GX_CH_BLUE);
  GXSetTevKColor(GX_KCOLOR0, {90, 200, 140, 230});
  struct Strip {
    uint16_t w, h;
    GXTexWrapMode wrap;
    GXTexFilter min;
    GXBool mip;
    bool twoStages;
    GXTevSwapSel swap;
  };
  const Strip strips[] = {
      {16, 16, GX_CLAMP, GX_LINEAR, GX_FALSE, true, GX_TEV_SWAP1},
      {32, 16, GX_REPEAT, GX_LINEAR, GX_FALSE, true, GX_TEV_SWAP2},
      {24, 12, GX_CLAMP, GX_LINEAR, GX_FALSE, false, GX_TEV_SWAP0},
      {12, 20, GX_CLAMP, GX_LINEAR, GX_FALSE, false, GX_TEV_SWAP1},
      {64, 32, GX_CLAMP, GX_LIN_MIP_NEAR, GX_TRUE, false, GX_TEV_SWAP0},
      {8, 32, GX_REPEAT, GX_LINEAR, GX_FALSE, false, GX_TEV_SWAP2},
  };
  GXTexObj t;
  for (int i = 0; i < 6; ++i) {
    const Strip& f = strips[i];
    GXInitTexObj(&t, g_bigTexels, f.w, f.h, GX_TF_RGBA8, f.wrap, f.wrap, f.mip);
    GXInitTexObjLOD(&t, f.min, GX_LINEAR, 0, 6, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    gxtest::UseTexture(t, GX_MODULATE);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, f.swap);
    if (f.twoStages) {
      GXSetNumTevStages(2);
      GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
      GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K0);
      GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_CPREV, GX_CC_KONST, GX_CC_RASC);
      GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
      GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
      GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
    const float x0 = -6.0f + 2.0f * static_cast<float>(i), x1 = x0 + 2.0f;
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    gxtest::Emit({x0, -1.0f, -1.0f, 0xFFE0C0FF, -0.6f, -0.4f}, true);
    gxtest::Emit({x1, -1.0f, -1.0f, 0x80FF40C0, 1.7f, -0.4f}, true);
    gxtest::Emit({x1, -1.4f, -30.0f, 0x4060FF80, 1.7f, 6.5f}, true);
    gxtest::Emit({x0, -1.4f, -30.0f, 0xFF2080FF, -0.6f, 6.5f}, true);
    GXEnd();
    GXSetNumTevStages(1);
  }
  GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
  gxtest::Setup2DState();
}

// Flat triangles on whole-pixel corners under a depth test that always passes, with sloped depths,
// both windings, corners far off the screen, the same passes again and again over two frames (their
// depths at the far plane vary from pixel to pixel), under other scissors and with other depths
// between them; then the same under LEQUAL with the depth kept.
void FlatDepthSteps(uint32_t workers) {
  for (int frame = 0; frame < 2; ++frame) {
    gxtest::Setup2D({20, 30, 40, 255});
    GXHostSetWorkers(workers);
    GXSetPixelFmt(frame == 0 ? GX_PF_RGBA6_Z24 : GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    GXSetColorUpdate(frame == 0 ? GX_FALSE : GX_TRUE);
    struct T {
      float x[3], y[3], z[3];
    };
    const T tris[] = {
        {{13, 601, 250}, {7, 33, 470}, {-0.2f, -0.9f, -0.5f}},
        {{250, 601, 13}, {470, 33, 7}, {-0.45f, -0.05f, -0.75f}},
        {{-700, 1500, 320}, {-200, 100, 900}, {-0.3f, -0.6f, -0.99f}},
        {{-1000, 1010, 5}, {2, 6, 520}, {-0.1f, -0.1f, -0.8f}},
        {{64, 128, 64}, {32, 32, 95}, {-1.0f, -0.0f, -0.5f}},
    };
    for (int pass = 0; pass < 3; ++pass) {
      for (int i = 0; i < 5; ++i) {
        const T& t = tris[(i + pass) % 5];
        const uint32_t c = 0x30405000u + static_cast<uint32_t>(17 * i + 60 * pass);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
        for (int k = 0; k < 3; ++k) gxtest::Emit({t.x[k], t.y[k], t.z[k], c, 0, 0}, false);
        GXEnd();
      }
      for (int i = 0; i < 3; ++i)
        gxtest::Quad(0, 0, 640, 448, 0x20204000u + static_cast<uint32_t>(0x5A + 40 * i + pass), false, -1);
      GXSetScissor(pass * 37, pass * 11, 639 - pass * 50, 448);
      gxtest::Quad(0, 0, 640, 448, 0x11223344u, false, pass == 1 ? -0.5f : -1);
      GXSetScissor(0, 0, 640, 528);
    }
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    GXSetColorUpdate(GX_TRUE);
    for (int i = 0; i < 5; ++i) {
      const T& t = tris[i];
      GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
      for (int k = 0; k < 3; ++k)
        gxtest::Emit(
            {t.x[k], t.y[k], t.z[k] + 0.02f, 0x8090A0B0u ^ (0x01020304u * static_cast<uint32_t>(i)), 0, 0},
            false);
      GXEnd();
    }
    if (frame == 0) g_earlierFrames = gxtest::Hash(&g_earlierFrames, 8, FrameHash());
  }
}

TEST(GXHash, ScenesKeepTheirExactBitsOnOneAndEightWorkers) {
  struct Case {
    const char* name;
    void (*draw)(uint32_t workers);
    uint64_t hash;
  };
  const Case cases[] = {
      {"perspective", PerspectiveScene, 0xf1f0835e99596b0eull},
      {"triangle field", TriangleField, 0xbd616fa0de2c772dull},
      {"flat fills", FlatFills, 0x2ef67a380f956333ull},
      {"opaque masks", OpaqueMasks, 0xacd61f7754cc3eaeull},
      {"single stages", SingleStages, 0xd01d5a3c5d6151b2ull},
      {"blends", Blends, 0x8dee8281b852734cull},
      {"depth compares", DepthCompares, 0xcaf0811c296f412aull},
      {"constant operands", ConstantOperands, 0xe618d37cf136a57dull},
      {"always passes", AlwaysPasses, 0xe7e96758bafc9c94ull},
      {"flat depth steps", FlatDepthSteps, 0x04961a52248e6284ull},
      {"quad fetches", QuadFetches, 0x9a3d8affdb9a316cull},
  };
  for (const Case& c : cases) {
    for (const uint32_t workers : {1u, 8u}) {
      g_earlierFrames = 0;
      c.draw(workers);
      uint64_t h = FrameHash();
      if (g_earlierFrames != 0) h = gxtest::Hash(&g_earlierFrames, sizeof g_earlierFrames, h);
      GXHostSetWorkers(0);
      EXPECT_EQ(h, c.hash) << c.name << " on " << workers << " workers: 0x" << std::hex << h;
    }
  }
}

}  // namespace

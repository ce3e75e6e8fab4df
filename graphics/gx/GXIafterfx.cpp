/*
 * Draws full-screen effects by copying the embedded frame buffer (EFB) into textures and blending
 * them back over the screen as quads. GXI_AfterFX_Init must succeed first: it allocates one block,
 * and AfterFX_TextureInit carves it into textures and registers the effects as callbacks of
 * GDI_AfterEffects. GXI_PreBefore2D and GXI_PostBefore2D set up and close the screen-space pass in
 * which the callbacks are meant to draw. The textures overlap in memory and several effects reuse
 * texture 0, so what one effect leaves in a texture lasts only until another copies over it.
 * g_bUseMask is shared as well and decides where a textured draw takes its alpha from.
 */
#include "graphics/gx/GXIafterfx.h"

#include <cmath>
#include <cstring>

#include "framework/MEMdyn.h"
#include "graphics/display/COLOR.h"
#include "graphics/display/GDIafterfx.h"
#include "graphics/gx/GXIhwstates.h"
#include "graphics/gx/GXImaterial.h"
#include "graphics/gx/GXInterface.h"
#include "platform/os/os.h"

uint8_t* GXI_gp_AfterFXMemory = nullptr;
// Views into the one block, apart from 19. Several entries share an address, such as 2 with 18, 3
// with 6 and 7, and 8 with 17, so only one of each group can hold live data.
GXTexObj g_AfterFXTextures[24];
// Same address as texture 0: a depth copy destroys the last frame copy, and the reverse.
uint8_t* g_DepthMemory = nullptr;
GXTexObj g_DepthTexture;
uint8_t* g_DOFMemory[4] = {};
GXTexObj g_DOFTextures[4];
// Refers to the pixels handed to CreateTexture without copying them, so that buffer must outlive
// its use here.
GXTexObj TextureObject;
// At 117 a textured draw takes its alpha from the vertex colour alone; at any other value it is
// texture alpha times vertex alpha. Effects that set 117 have to put it back, or later draws would
// ignore their texture's alpha.
uint8_t g_bUseMask = 0;
uint32_t g_bAfxUseMul2X = 0;

namespace {

// The block is carved for the largest frame buffer so that a later video mode fits in it.
constexpr uint32_t kMaxW = 640, kMaxH = 528;
uint32_t g_BlockSize = 0;
uint8_t* g_I4Memory = nullptr;  // texture 19's own buffer
uint32_t* g_pEffectParams = nullptr;
uint32_t W = 640, H = 448;
// The kept frame of Remanence and Glow (RGB565) after the first W x H and W/2 x H/2 RGBA8 areas.
GXTexObj g_KeptFrame;
// Same address as g_DOFMemory[0], and the area also runs across textures 21 and 22. A kept frame
// therefore survives only within the effect that copied it.
uint8_t* g_KeptMemory = nullptr;
float g_SavedProjection[7];
// The constant-alpha setting of the 3D draw, set aside while the screen-space pass draws.
uint32_t g_SavedConstantAlphaFlag = 0;
// 128 of 255 is about half brightness, so two additive draws in this colour sum to roughly one
// full frame.
GXColor g_Grey = {128, 128, 128, 32};
const GXColor kWhite = {255, 255, 255, 255};

// Rounds up to a multiple of 32, so 100 becomes 128. GX texture data must start on a 32-byte
// boundary, and the carving adds these sizes to an aligned base.
uint32_t Align32(uint32_t v) { return (v + 31) & ~31u; }
uint32_t Bytes(uint32_t w, uint32_t h, GXTexFmt f) { return Align32(GXGetTexBufferSize(static_cast<uint16_t>(w), static_cast<uint16_t>(h), f, GX_FALSE, 0)); }

void InitTex(GXTexObj* t, uint8_t* at, uint32_t w, uint32_t h, GXTexFmt f, bool linear = true) {
  // Small frame sizes divided by 64 can reach 0, which is no valid texture size, so a side is at
  // least 1.
  GXInitTexObj(t, at, static_cast<uint16_t>(w ? w : 1), static_cast<uint16_t>(h ? h : 1), f, GX_CLAMP, GX_CLAMP,
               GX_FALSE);
  const GXTexFilter filter = linear ? GX_LINEAR : GX_NEAR;
  GXInitTexObjLOD(t, filter, filter, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

const GXRenderModeObj& Mode() { return *g_pst_mode; }
// Turns off the vertical copy filter and dithering so that a copy holds the exact pixels. With the
// filter on, neighbouring rows would mix, and repeated copies would soften the picture a little
// more each time. Pair it with FilterOn, which returns to the settings of the video mode.
void FilterOff() {
  GXSetCopyFilter(GX_FALSE, Mode().sample_pattern, GX_FALSE, Mode().vfilter);
  GXSetDither(GX_FALSE);
}
void FilterOn() {
  GXSetCopyFilter(Mode().aa, Mode().sample_pattern, GX_TRUE, Mode().vfilter);
  GXSetDither(GX_TRUE);
}

// Copies an EFB area into a texture's memory; `half` reduces it by half with the box filter.
void CopyArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h, GXTexObj* t, GXTexFmt format, bool half) {
  // The copied size and format come from the arguments, not from the texture object, so the
  // object's buffer must be large enough for them. The EFB itself is left uncleared.
  GXSetTexCopySrc(static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(w),
                  static_cast<uint16_t>(h));
  GXSetTexCopyDst(static_cast<uint16_t>(half ? w / 2 : w), static_cast<uint16_t>(half ? h / 2 : h), format,
                  half ? GX_TRUE : GX_FALSE);
  GXCopyTex(GXGetTexObjData(t), GX_FALSE);
  // The sync keeps later drawing behind the finished copy, and the invalidation drops cached
  // texels of the old contents. Without them the next draw could sample the previous picture.
  GXPixModeSync();
  GXInvalidateTexAll();
}

// Copying the frame: the whole EFB into texture 0 as RGBA8 without the copy filter.
void CopyFrame() {
  FilterOff();
  CopyArea(0, 0, W, H, &g_AfterFXTextures[0], GX_TF_RGBA8, false);
  FilterOn();
}

// Common state for a quad given in 0 to 1 screen coordinates: no depth test, no culling, and an
// alpha test that passes everything. It leaves the TEX0 descriptor alone, so the drawing code has
// to set it to match the vertices it sends.
void Quad2DState() {
  GXSetProjection(gs_st_Globals.st_Ortho2D, GX_ORTHOGRAPHIC);
  GXLoadPosMtxImm(gs_st_Globals.st_Identity, GX_PNMTX0);
  GX_GXSetCurrentMtx(GX_PNMTX0);
  GX_GXSetCullMode(GX_CULL_NONE);
  GX_GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GX_GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  GX_GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_NRM, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_CLR0, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_TEX1, GX_NONE);
  GX_GXSetNumChans(1);
}

void StageOut(GXTevStageID s, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevAlphaArg aa, GXTevAlphaArg ab,
              GXTevAlphaArg ac) {
  // A TEV stage computes d + (1 - c) * a + c * b. With its first input at zero, the result is the
  // first argument times the second, plus the third; the alpha arguments work the same way.
  GXSetTevColorIn(s, GX_CC_ZERO, a, b, c);
  GXSetTevAlphaIn(s, GX_CA_ZERO, aa, ab, ac);
  GXSetTevColorOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  g_bTevDirty = 1;
}

// A textured quad over the unit square from (x0, y0) to (x1, y1), coordinates (s0, t0) to (s1, t1).
void TexturedQuad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) {
  GX_GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  GXPosition3f32(x0, y0, 0.0f), GXTexCoord2f32(s0, t0);
  GXPosition3f32(x1, y0, 0.0f), GXTexCoord2f32(s1, t0);
  GXPosition3f32(x1, y1, 0.0f), GXTexCoord2f32(s1, t1);
  GXPosition3f32(x0, y1, 0.0f), GXTexCoord2f32(s0, t1);
  GXEnd();
}

void Send(GXTexObj* t, GXBlendFactor src, GXBlendFactor dst, GXColor colour, int32_t dx = 0, int32_t dy = 0,
          float u = 0.0f, float v = 0.0f, int32_t wrap = 0) {
  GXI_AE_SendTextureToFrameBuffer(t, src, dst, colour, colour, dx, dy, u, v, 0.0f, 1.0f, 1.0f, wrap);
}

// The result is colour * src + frame * dst, clamped to 0..255 by the blender. The factors alone
// turn this one quad into an add, a multiply or an inversion.
void ColourQuad(GXColor c, GXBlendFactor src, GXBlendFactor dst) {
  GXI_AE_SendColorQuadToFrameBuffer(c, GX_BM_BLEND, src, dst, GX_LO_NOOP);
}
// White times (1 - frame) with the old frame dropped: a channel of 200 becomes 55. Two calls in a
// row restore the picture.
void Invert() { ColourQuad(GXColor{255, 255, 255, 0}, GX_BL_INVDSTCLR, GX_BL_ZERO); }

uint8_t Byte(float v) {
  const float c = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
  return static_cast<uint8_t>(c);
}

// Four shifted draws of texture 0 per halving of f, while f is above 1/640.
void BlurIterations(float f) {
  // These are weights of 1, 1/2, 1/3 and 1/4. Each draw scales down what is already there, so
  // after the fourth all four shifted copies count for a quarter each.
  const uint8_t alphas[4] = {255, 128, 85, 64};
  // For f = 0.02 at 640 x 448 the shifts begin at 12 and 8 pixels, and f runs through 0.02, 0.01,
  // 0.005 and 0.0025, giving four passes. Each pass copies the frame again, so it blurs the result
  // of the one before. A zero or negative f draws nothing.
  while (f > 0.0015625f) {
    CopyFrame();
    const float fw = f * static_cast<float>(W), fh = f * static_cast<float>(H);
    const int32_t offsets[4][2] = {{static_cast<int32_t>(-fw), 0},
                                   {0, static_cast<int32_t>(fh)},
                                   {static_cast<int32_t>(fw), 0},
                                   {0, static_cast<int32_t>(-fh)}};
    for (int i = 0; i < 4; ++i)
      Send(&g_AfterFXTextures[0], GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GXColor{255, 255, 255, alphas[i]}, offsets[i][0],
           offsets[i][1]);
    f *= 0.5f;
  }
}

// The scissor follows the viewport so that a quad shifted by a few pixels cannot spill into a
// neighbouring work area.
void SetArea(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  GX_GXSetViewport(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), 0.0f,
                   1.0f);
  GXSetScissor(x, y, w, h);
}

}  // namespace

// Lays the textures out for the current frame size and allocates nothing, so it can run again
// after a change of video mode. The block and the buffer of texture 19 must exist already. Returns
// false without the block.
bool AfterFX_TextureInit() {
  W = static_cast<uint32_t>(FRAME_BUFFER_WIDTH), H = static_cast<uint32_t>(FRAME_BUFFER_HEIGHT);
  if (W > kMaxW) W = kMaxW;
  if (H > kMaxH) H = kMaxH;
  uint8_t* base = GXI_gp_AfterFXMemory;
  if (base == nullptr) return false;
  const uint32_t full = Bytes(W, H, GX_TF_RGBA8), quarter = Bytes(W / 2, H / 2, GX_TF_RGBA8);
  g_DepthMemory = base;
  // Sampled without interpolation: a depth value is spread over several bytes, and blending those
  // bytes separately would give meaningless depths.
  InitTex(&g_DepthTexture, base, W, H, GX_TF_RGBA8, false);
  // The kept frame and the depth-of-field chain start here, past texture 0 and texture 18. They
  // overlap the textures from 21 on, carved from the same address below.
  uint8_t* at = base + full + quarter;
  g_KeptMemory = at;
  InitTex(&g_KeptFrame, at, W, H, GX_TF_RGB565);
  float scale = 1.0f;
  // Each level has 0.74 times the sides of the one before: 1, 0.74, 0.5476 and about 0.405.
  // GXI_AE_DepthBlur repeats this factor when it draws the levels, so both places must change
  // together.
  for (int i = 0; i < 4; ++i, scale *= 0.74f) {
    const uint32_t w = static_cast<uint32_t>(static_cast<float>(W) * scale), h = static_cast<uint32_t>(static_cast<float>(H) * scale);
    g_DOFMemory[i] = at;
    InitTex(&g_DOFTextures[i], at, w, h, GX_TF_RGB565);
    at += Bytes(w, h, GX_TF_RGB565);
  }
  InitTex(&g_AfterFXTextures[0], base, W, H, GX_TF_RGBA8);
  InitTex(&g_AfterFXTextures[19], g_I4Memory, 256, 1024, GX_TF_I4);
  InitTex(&g_AfterFXTextures[20], base, W, H, GX_TF_I8);
  at = base + full;
  InitTex(&g_AfterFXTextures[18], at, W / 2, H / 2, GX_TF_RGBA8);
  InitTex(&g_AfterFXTextures[2], at, W / 2, H / 2, GX_TF_RGBA8);
  at += quarter;
  InitTex(&g_AfterFXTextures[21], at, W / 2, H / 2, GX_TF_RGBA8);
  at += quarter;
  InitTex(&g_AfterFXTextures[22], at, W, H, GX_TF_I8);
  at += Bytes(W, H, GX_TF_I8);
  InitTex(&g_AfterFXTextures[23], at, W / 2, H / 2, GX_TF_RGBA8);
  at += quarter;
  InitTex(&g_AfterFXTextures[7], at, W / 2, H / 2, GX_TF_IA8);
  InitTex(&g_AfterFXTextures[6], at, W / 4, H / 4, GX_TF_RGBA8);
  InitTex(&g_AfterFXTextures[3], at, W / 4, H / 4, GX_TF_RGBA8);
  at += Bytes(W / 2, H / 2, GX_TF_IA8);
  InitTex(&g_AfterFXTextures[17], at, W / 8, H / 8, GX_TF_RGBA8);
  InitTex(&g_AfterFXTextures[8], at, W / 8, H / 8, GX_TF_RGBA8);
  at += Bytes(W / 8, H / 8, GX_TF_RGBA8);
  InitTex(&g_AfterFXTextures[1], at, W / 16, H / 16, GX_TF_RGBA8);
  at += Bytes(W / 16, H / 16, GX_TF_RGBA8);
  InitTex(&g_AfterFXTextures[4], at, W / 32, H / 32, GX_TF_RGBA8);
  // Texture 4 needs at most 20 x 16 texels, which is 1280 bytes in RGBA8, so the fixed step of
  // 4096 clears it.
  InitTex(&g_AfterFXTextures[5], at + 4096, W / 64, H / 64, GX_TF_RGBA8);
  at += 4096 + Bytes(W / 64, H / 64, GX_TF_RGBA8);
  // Eight square textures with sides 128, 64 and so on down to 1.
  for (uint32_t i = 9, side = 128; i <= 16; ++i, side /= 2) {
    InitTex(&g_AfterFXTextures[i], at, side, side, GX_TF_I8);
    at += Bytes(side, side, GX_TF_I8);
  }
  GDI_AfterEffects::m_preBefore2D_CB = GXI_PreBefore2D;
  GDI_AfterEffects::m_postBefore2D_CB = GXI_PostBefore2D;
  GDI_AfterEffects::m_DepthBlur_CB = GXI_AE_DepthBlur;
  GDI_AfterEffects::m_MotionBlur_CB = GXI_AE_MotionBlur;
  GDI_AfterEffects::m_Blur_CB = GXI_AE_SmoothBlur;
  GDI_AfterEffects::m_MotionSmooth_CB = GXI_AE_MotionSmooth;
  GDI_AfterEffects::m_ZoomSmooth_CB = GXI_AE_ZoomSmooth;
  GDI_AfterEffects::m_Remanence_CB = GXI_AE_Remanence;
  GDI_AfterEffects::m_Brightness_CB = GXI_AE_Brightness;
  GDI_AfterEffects::m_Contrast_CB = GXI_AE_Contrast;
  GDI_AfterEffects::m_ColorBalance_CB = GXI_AE_ColorBalance;
  GDI_AfterEffects::m_Monochromatic_CB = GXI_AE_Monochromatic;
  GDI_AfterEffects::m_BigBlur_CB = GXI_AE_BigBlur;
  GDI_AfterEffects::m_GodRay_CB = GXI_AE_GodRay;
  GDI_AfterEffects::m_Glow_CB = GXI_AE_Glow;
  return true;
}

// Can be called again: existing allocations are kept and only the layout is redone. If either
// texture buffer cannot be had, both pointers go back to null, so a later call tries afresh.
bool GXI_AfterFX_Init() {
  if (g_pEffectParams == nullptr) {
    g_pEffectParams = static_cast<uint32_t*>(_MEM_p_Alloc2(64 * sizeof(uint32_t), "GXI_afx"));
    if (g_pEffectParams == nullptr) return false;
    std::memset(g_pEffectParams, 0, 64 * sizeof(uint32_t));
    g_pEffectParams[60] = 0xFFFFFFFFu;
    const float defaults[2] = {300.0f, 1000.0f};
    // Copies the float bit patterns into words 2 and 3; a plain assignment would convert the
    // values to integers.
    std::memcpy(&g_pEffectParams[2], defaults, sizeof defaults);
  }
  if (GXI_gp_AfterFXMemory == nullptr) {
    // The largest carving of either chain, for the largest frame buffer.
    const uint32_t full = Bytes(kMaxW, kMaxH, GX_TF_RGBA8), quarter = Bytes(kMaxW / 2, kMaxH / 2, GX_TF_RGBA8);
    // At 640 x 528 this is 4,433,920 bytes. The depth-of-field chain needs slightly more than two
    // RGB565 frames, since the squares of its scales add up to about 2.01, and the excess falls
    // into the space counted for the other textures.
    g_BlockSize = full + quarter + 2 * Bytes(kMaxW, kMaxH, GX_TF_RGB565) + quarter * 3 + Bytes(kMaxW, kMaxH, GX_TF_I8) +
                  8192 + 32768;
    GXI_gp_AfterFXMemory = static_cast<uint8_t*>(_MEM_p_AllocAlign2(g_BlockSize, 32, "GXI_afx"));
    g_I4Memory = static_cast<uint8_t*>(_MEM_p_AllocAlign2(Bytes(256, 1024, GX_TF_I4), 32, "GXI_afx"));
    if (GXI_gp_AfterFXMemory == nullptr || g_I4Memory == nullptr) {
      _MEM_Free(GXI_gp_AfterFXMemory);
      _MEM_Free(g_I4Memory);
      GXI_gp_AfterFXMemory = g_I4Memory = nullptr;
      return false;
    }
  }
  return AfterFX_TextureInit();
}

void GXI_AE_CopyFrameBufferToTexture(GXTexObj* texture) {
  // The copy is W x H in RGBA8 whatever size the texture was given, so its buffer must hold a full
  // frame.
  if (texture == nullptr || GXGetTexObjData(texture) == nullptr) return;
  FilterOff();
  CopyArea(0, 0, W, H, texture, GX_TF_RGBA8, false);
  FilterOn();
}

void GXI_AE_SendTextureToFrameBuffer(GXTexObj* texture, GXBlendFactor src, GXBlendFactor dst, GXColor ambient,
                                     GXColor material, int32_t dx, int32_t dy, float u, float v, float angle,
                                     float sx, float sy, int32_t wrap) {
  if (texture == nullptr) return;
  Quad2DState();
  GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GX_GXSetChanMatColor(GX_COLOR0A0, material);
  GX_GXSetChanAmbColor(GX_COLOR0A0, ambient);
  GX_GXSetNumTexGens(1);
  // Rotates the texture coordinates about the centre of the picture: move the centre to the
  // origin, turn, move back. The quad itself stays upright.
  if (angle != 0.0f) {
    Mtx rot, t0, t1;
    PSMTXTrans(t0, -0.5f, -0.5f, 0.0f);
    PSMTXRotRad(rot, 'z', angle);
    PSMTXTrans(t1, 0.5f, 0.5f, 0.0f);
    PSMTXConcat(rot, t0, rot);
    PSMTXConcat(t1, rot, rot);
    GXLoadTexMtxImm(rot, GX_TEXMTX0, GX_MTX2x4);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
  } else {
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  }
  GX_GXSetNumTevStages(1);
  GX_GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  // With 117 the colour is still texture times vertex colour, but the alpha is the vertex alpha
  // unchanged. Fixed blend weights rely on this, since the alpha in a frame copy would otherwise
  // scale them.
  if (g_bUseMask == 117) StageOut(GX_TEVSTAGE0, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  else StageOut(GX_TEVSTAGE0, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
  GX_GXSetBlendMode(GX_BM_BLEND, src, dst, GX_LO_NOOP);
  GXLoadTexObj(texture, GX_TEXMAP0);
  // Offsets count in pixels of the full frame but act as a fraction of the viewport. An offset of
  // 1 at W = 640 moves the quad by a quarter pixel in a viewport 160 wide.
  const float ox = static_cast<float>(dx) / static_cast<float>(W), oy = static_cast<float>(dy) / static_cast<float>(H);
  // Scales about the centre: sx = 0.5 gives a quad from 0.25 to 0.75 before the offset.
  const float x0 = (1.0f - sx) / 2.0f + ox, x1 = 1.0f - (1.0f - sx) / 2.0f + ox;
  const float y0 = (1.0f - sy) / 2.0f + oy, y1 = 1.0f - (1.0f - sy) / 2.0f + oy;
  // A nonzero wrap slides the sampled window by (u, v). Otherwise the window shrinks from both
  // sides, which enlarges the picture: u = 0.1 shows the middle 80 percent of its width.
  if (wrap != 0) TexturedQuad(x0, y0, x1, y1, u, v, 1.0f + u, 1.0f + v);
  else TexturedQuad(x0, y0, x1, y1, u, v, 1.0f - u, 1.0f - v);
}

void GXI_AE_SendColorQuadToFrameBuffer(GXColor colour, GXBlendMode mode, GXBlendFactor src, GXBlendFactor dst,
                                       GXLogicOp op) {
  Quad2DState();
  // The vertices below carry positions only, so TEX0 must be off or the command stream would be
  // misread. TexturedQuad turns it on again for its own draws.
  GX_GXSetVtxDesc(GX_VA_TEX0, GX_NONE);
  GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GX_GXSetChanMatColor(GX_COLOR0A0, colour);
  GX_GXSetNumTexGens(0);
  GX_GXSetNumTevStages(1);
  GX_GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  StageOut(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  GX_GXSetBlendMode(mode, src, dst, op);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  GXPosition3f32(0, 0, 0), GXPosition3f32(1, 0, 0), GXPosition3f32(1, 1, 0), GXPosition3f32(0, 1, 0);
  GXEnd();
}

// Width over height, about 1.43 for 640 x 448. A viewport without height gives 0 instead of a
// division by zero.
float GetViewportRatio() {
  float v[6];
  GXGetViewportv(v);
  return v[3] != 0.0f ? v[2] / v[3] : 0.0f;
}

void CreateTexture(uint32_t width, uint32_t height, void* pixels) {
  // Writes the CPU cache back to memory, because the graphics chip reads memory directly and would
  // otherwise see old pixels. The data must already be in the tiled RGBA8 layout.
  DCFlushRange(pixels, width * height * 4);
  InitTex(&TextureObject, static_cast<uint8_t*>(pixels), width, height, GX_TF_RGBA8);
}

void DisplayAlphaScreen(unsigned long) {
  if (GXGetTexObjData(&TextureObject) == nullptr) return;
  const uint8_t saved = g_bUseMask;
  // With a mask of 117 the texture's alpha would be ignored and the whole screen would turn black.
  g_bUseMask = 0;
  // Black with the texture's alpha: the texture's colour is multiplied by a black vertex colour.
  GXI_AE_SendTextureToFrameBuffer(&TextureObject, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GXColor{0, 0, 0, 255},
                                  GXColor{0, 0, 0, 255}, 0, 0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
  g_bUseMask = saved;
}

// RGBA8 texels are stored in 4 x 4 tiles of 64 bytes, alpha and red pairs in the first half and
// green and blue in the second. The result points at the alpha and red pair; green and blue lie 32
// bytes further on. For width 640, x = 5, y = 6: tile 1 * 160 + 1 = 161 and texel 2 * 4 + 1 = 9,
// so the offset is 161 * 64 + 18 = 10322.
uint8_t* GetPtrPixel(uint8_t* pixels, uint32_t width, uint32_t, uint32_t x, uint32_t y) {
  const uint32_t tilesPerRow = (width + 3) / 4;
  return pixels + (static_cast<size_t>(y / 4) * tilesPerRow + x / 4) * 64 + ((y % 4) * 4 + x % 4) * 2;
}

// Saves the projection and the constant-alpha flag in single variables, so calls cannot be nested:
// a second call before GXI_PostBefore2D would save the flag as 0 and the 2D projection as the one
// to restore.
void GXI_PreBefore2D() {
  GXI_Swap();
  g_SavedConstantAlphaFlag = GXI_gul_ConstantAlphaFlag;
  GXI_gul_ConstantAlphaFlag = 0;
  GXI_set_fog(false);
  for (uint32_t i = 0; i < 8; ++i) GX_GXSetTevSwapMode(i, GX_TEV_SWAP0, GX_TEV_SWAP0);
  GX_GXSetColorUpdate(GX_TRUE);
  GX_GXSetAlphaUpdate(GX_FALSE);
  GXGetProjectionv(g_SavedProjection);
  GXSetProjection(gs_st_Globals.st_Ortho2D, GX_ORTHOGRAPHIC);
  GXLoadPosMtxImm(gs_st_Globals.st_Identity, GX_PNMTX0);
  GXInvalidateTexAll();
  GX_GXSetZMode(GX_FALSE, GXI_ZMode_KeepFunc, GXI_ZMode_KeepFlag);
}

// Puts back the projection, the constant-alpha flag and the swap tables of the 3D draw. Fog, depth
// mode and position matrix are not restored here.
void GXI_PostBefore2D() {
  GX_GXSetAlphaUpdate(GX_FALSE);
  for (uint32_t i = 0; i < 8; ++i) GX_GXSetTevSwapMode(i, GX_TEV_SWAP2, GX_TEV_SWAP0);
  GXI_gul_ConstantAlphaFlag = g_SavedConstantAlphaFlag;
  GXSetProjectionv(g_SavedProjection);
}

// Texture 0 still holds the result of the previous call. It is blended over the new frame with
// weight f and the mix is copied back, so at f = 0.5 the share of an old frame halves with each
// call. An effect that copies into texture 0 in between replaces this history.
void GXI_AE_MotionBlur(float f) {
  const GXColor c = {255, 255, 255, Byte(255.0f * f)};
  g_bUseMask = 117;
  Send(&g_AfterFXTextures[0], GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, c);
  g_bUseMask = 0;
  CopyFrame();
}

void GXI_AE_BigBlur(float f, int32_t) {
  g_bUseMask = 117;
  BlurIterations(f);
  g_bUseMask = 0;
}

void GXI_AE_ZoomSmooth(float f, float, float, int32_t) {
  // Each pass averages the frame with an enlarged copy of itself, and the zoom halves each time.
  // For f = 0.8 the insets are 0.1, 0.05, 0.025 and 0.0125, which smears the picture outwards from
  // the centre.
  float a = f / 8.0f;
  for (int i = 0; i < 4; ++i, a *= 0.5f) {
    CopyFrame();
    Send(&g_AfterFXTextures[0], GX_BL_ONE, GX_BL_ZERO, g_Grey);
    GXI_AE_SendTextureToFrameBuffer(&g_AfterFXTextures[0], GX_BL_ONE, GX_BL_ONE, g_Grey, g_Grey, 0, 0, a, a, 0.0f,
                                    1.0f, 1.0f, 0);
  }
}

void GXI_AE_MotionSmooth(float fx, float fy) {
  fx = std::fabs(fx), fy = std::fabs(fy);
  // The limit is (1/640) squared, so the loop ends once the shift is shorter than one pixel of a
  // 640-wide frame. For fx = 0.01 and fy = 0 it makes three passes, shifted by 6, 3 and 1 pixels.
  // Two half-bright copies moved in opposite directions make up each pass.
  while (fx * fx + fy * fy > 2.4414064e-6f) {
    CopyFrame();
    const int32_t dx = static_cast<int32_t>(fx * static_cast<float>(W)), dy = static_cast<int32_t>(fy * static_cast<float>(H));
    Send(&g_AfterFXTextures[0], GX_BL_ONE, GX_BL_ZERO, GXColor{128, 128, 128, 128}, dx, -dy);
    Send(&g_AfterFXTextures[0], GX_BL_ONE, GX_BL_ONE, GXColor{128, 128, 128, 255}, -dx, dy);
    fx *= 0.5f, fy *= 0.5f;
  }
}

void GXI_AE_Remanence(float f) {
  if (std::fabs(f) <= 0.05f) return;
  const uint8_t colourUpdate = g_GXI_HW_States.uc_ColorUpdate, alphaUpdate = g_GXI_HW_States.uc_AlphaUpdate;
  FilterOff();
  // Goes to the kept frame because the blur below overwrites texture 0.
  CopyArea(0, 0, W, H, &g_KeptFrame, GX_TF_RGB565, false);
  FilterOn();
  const bool negative = f < 0.0f;
  if (negative) Invert(), f = -f;
  if (f > 1.0f) f = 1.0f;
  // Also leaves g_bUseMask at 0. RGB565 has no alpha and reads as opaque, so the later draw of the
  // kept frame gets exactly level as its alpha.
  GXI_AE_BigBlur(0.02f, 0);
  const uint8_t level = Byte(255.0f * f);
  // Multiplies the blurred frame by 1 + level / 255. The next draw scales that by level / 255 and
  // adds the kept frame. With f = 0.5, level is 127, and a blurred value of 100 becomes about 150,
  // then adds about 75 to the sharp pixel.
  ColourQuad(GXColor{level, level, level, 0}, GX_BL_DSTCLR, GX_BL_ONE);
  Send(&g_KeptFrame, GX_BL_ONE, GX_BL_SRCALPHA, GXColor{255, 255, 255, level});
  if (negative) Invert();
  GX_GXSetColorUpdate(colourUpdate);
  GX_GXSetAlphaUpdate(alphaUpdate);
}

void GXI_AE_Brightness(float f) {
  // Maps 0.5 to no change, 1 to fully brighter and 0 to fully darker.
  float a = 2.0f * (f - 0.5f);
  if (a > 1.0f) a = 1.0f;
  if (a < -1.0f) a = -1.0f;
  // Darkening is an addition on the inverted frame. For f = 0.25 the level is 127: a pixel of 200
  // inverts to 55, rises to 182 and inverts back to 73. Values that would fall below zero end at
  // 0, because the addition stops at 255.
  if (a < 0.0f) Invert();
  const uint8_t level = Byte(255.0f * std::fabs(a));
  ColourQuad(GXColor{level, level, level, 255}, GX_BL_ONE, GX_BL_ONE);
  if (a < 0.0f) Invert();
}

void GXI_AE_Contrast(float f) {
  float a = 2.0f * (f - 0.5f);
  if (a > 0.0f) {
    // Each pass multiplies the frame by 1 + a, with a capped at 1 by Byte. f = 0.75 gives one pass
    // of about 1.5; f = 1.5 gives a = 2, hence two doublings.
    for (; a > 0.0f; a -= 1.0f) {
      const uint8_t level = Byte(255.0f * a);
      ColourQuad(GXColor{level, level, level, 0}, GX_BL_DSTCLR, GX_BL_ONE);
    }
    return;
  }
  // Below the middle the frame is blended towards a grey that darkens with f. For f = 0.25 that is
  // grey 63 at about half weight, and for f = 0.5 the weight is 0, so nothing changes.
  const uint8_t grey = Byte(255.0f * f);
  ColourQuad(GXColor{grey, grey, grey, Byte(255.0f * (-a < 1.0f ? -a : 1.0f))}, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA);
}

void GXI_AE_ColorBalance(float intensity, float spectre) {
  if (intensity == 0.0f) return;
  float factor[3];
  for (int c = 0; c < 3; ++c) {
    // Distance, in turns of the colour circle, between spectre and this channel at 0, 1/3 or 2/3,
    // folded to at most 0.5. The channel is reduced fully within 1/6 and not at all beyond 1/3.
    // With spectre = 0 and intensity = 1 red drops to 0, while green and blue stay.
    float h = spectre - static_cast<float>(c) / 3.0f;
    h -= std::floor(h);
    if (h > 0.5f) h = 1.0f - h;
    const float w = h < 1.0f / 6 ? 1.0f : (h > 1.0f / 3 ? 0.0f : 1.0f - 6.0f * (h - 1.0f / 6));
    factor[c] = 1.0f - intensity * w;
  }
  FilterOff();
  // Copies the alpha of the frame into an I8 texture, which returns the same value for colour and
  // alpha when sampled.
  CopyArea(0, 0, W, H, &g_AfterFXTextures[22], static_cast<GXTexFmt>(GX_CTF_A8), false);
  FilterOn();
  Quad2DState();
  const GXColor m = {Byte(255 * factor[0]), Byte(255 * factor[1]), Byte(255 * factor[2]), 255};
  GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GX_GXSetChanMatColor(GX_COLOR0A0, m);
  GX_GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GX_GXSetNumTevStages(1);
  GX_GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  // colour = material x (1 - texture), alpha = texture.
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_RASC, GX_CC_ZERO, GX_CC_TEXC, GX_CC_ZERO);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  g_bTevDirty = 1;
  // The result is frame * (material * (1 - t) + t), where t is the copied alpha. Pixels with alpha
  // 0 take the full tint and pixels with alpha 1 keep their colour.
  GX_GXSetBlendMode(GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_SRCALPHA, GX_LO_NOOP);
  GXLoadTexObj(&g_AfterFXTextures[22], GX_TEXMAP0);
  TexturedQuad(0, 0, 1, 1, 0, 0, 1, 1);
}

void GXI_AE_Monochromatic(float amount, float hue, float saturation) {
  FilterOff();
  // Only the green channel is copied and serves as the brightness of the grey picture.
  CopyArea(0, 0, W, H, &g_AfterFXTextures[20], static_cast<GXTexFmt>(GX_CTF_G8), false);
  FilterOn();
  GXColor c = {0, 0, 0, 255};
  COLOR_HLS_to_RGB(hue, 225.0, saturation, &c.r, &c.g, &c.b);
  c.a = Byte(255.0f * amount);
  // An I8 texture also returns its intensity as alpha. Without the mask dark pixels would be
  // blended in more weakly, and amount would no longer be an even weight.
  g_bUseMask = 117;
  Send(&g_AfterFXTextures[20], GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, c);
  g_bUseMask = 0;
}

void GXI_AE_GodRay(const MATH_tdst_Vector_*) {}

void GXI_AE_DepthBlur(float zStart, float zEnd, float) {
  GXSetScissor(0, 0, W, H);
  GX_GXSetCullMode(GX_CULL_NONE);
  GX_GXSetZMode(GX_FALSE, GXI_ZMode_KeepFunc, GX_FALSE);
  FilterOff();
  // The depth goes into a texture object declared as RGBA8, which has the same 32-bit tile layout,
  // so its bytes can be sampled as colour channels. Both copies must precede the draws below,
  // which use the screen as a work area.
  CopyArea(0, 0, W, H, &g_DepthTexture, GX_TF_Z24X8, false);
  CopyArea(0, 0, W, H, &g_DOFTextures[0], GX_TF_RGB565, false);
  const uint8_t savedMask = g_bUseMask;
  g_bUseMask = 117;
  float s = 0.74f;
  // Builds each level from the one before by drawing it reduced and copying it back, so linear
  // filtering blurs it a little more each time.
  for (int i = 1; i <= 3; ++i, s *= 0.74f) {
    GXI_AE_SendTextureToFrameBuffer(&g_DOFTextures[i - 1], GX_BL_ONE, GX_BL_ZERO, kWhite, kWhite, 0, 0, 0.0f, 0.0f,
                                    0.0f, 1.0f, 1.0f, 0);
    // The draw above covers the screen; the level is the top-left s x s of it.
    GX_GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
    GXLoadTexObj(&g_DOFTextures[i - 1], GX_TEXMAP0);
    TexturedQuad(0, 0, s, s, 0, 0, 1, 1);
    CopyArea(0, 0, GXGetTexObjWidth(&g_DOFTextures[i]), GXGetTexObjHeight(&g_DOFTextures[i]), &g_DOFTextures[i],
             GX_TF_RGB565, false);
  }
  // The blurriest level covers the screen as the base, and sharper levels then replace it where
  // the scene is closer.
  GX_GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
  GXLoadTexObj(&g_DOFTextures[3], GX_TEXMAP0);
  TexturedQuad(0, 0, 1, 1, 0, 0, 1, 1);
  g_bUseMask = savedMask;

  const float n = gs_st_Globals.f_CameraNear, fa = gs_st_Globals.f_CameraFar;
  // Turns a camera distance into the 24-bit depth of a perspective projection: 0 at the near plane
  // and 16777215 at the far plane. With near 1 and far 1000, a distance of 2 already lands at
  // about half the range.
  auto threshold = [&](float z) {
    const float d = (fa - n) * z != 0.0f ? 16777215.0f * fa * (z - n) / ((fa - n) * z) : 0.0f;
    const uint32_t v = d <= 0.0f ? 0u : (d >= 16777215.0f ? 16777215u : static_cast<uint32_t>(d));
    // The lowest byte goes into red because the BGR24 comparison takes blue as the most
    // significant byte. The swap table chosen for stage 0 has to deliver the depth bytes in the
    // same order.
    return GXColor{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), 255};
  };
  const GXColor thresholds[3] = {threshold(zEnd), threshold((zStart + zEnd) / 2.0f), threshold(zStart)};
  GX_GXSetNumTexGens(2);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GX_GXSetNumTevStages(2);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
  GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP2, GX_TEV_SWAP3);
  StageOut(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
  GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
  GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K0);
  // The level's texel where konstant 0 is greater than the depth (as 24-bit values), else 0; alpha 1
  // where the test passes.
  GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_KONST, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
  GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_COMP_BGR24_GT, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  // Alpha: the same comparison (of the colour arguments) applied to the constant 1, so that where the
  // pixel lies beyond the threshold the level leaves the frame as it was, not black.
  GXSetTevKAlphaSel(GX_TEVSTAGE1, GX_TEV_KASEL_8_8);
  GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST, GX_CA_ZERO);
  GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_COMP_BGR24_GT, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GX_GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
  GXLoadTexObj(&g_DepthTexture, GX_TEXMAP0);
  const float px = 1.0f / static_cast<float>(W), py = 1.0f / static_cast<float>(H);
  // Goes from blurred to sharp: level 2 up to zEnd, level 1 up to the midpoint, level 0 up to
  // zStart. Nearer pixels pass several tests and the last draw wins, so the reverse order would
  // cover the sharp picture again. Beyond zEnd level 3 stays.
  for (int level = 2; level >= 0; --level) {
    GXSetTevKColor(GX_KCOLOR0, thresholds[2 - level]);
    GXLoadTexObj(&g_DOFTextures[level], GX_TEXMAP1);
    GX_GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    // The quad sits one pixel to the left and up, so the last column and row keep the base level.
    GXPosition3f32(-px, -py, 0), GXTexCoord2f32(0, 0);
    GXPosition3f32(1 - px, -py, 0), GXTexCoord2f32(1, 0);
    GXPosition3f32(1 - px, 1 - py, 0), GXTexCoord2f32(1, 1);
    GXPosition3f32(-px, 1 - py, 0), GXTexCoord2f32(0, 1);
    GXEnd();
  }
  GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
  // The raw GX call above does not go through GX_GXSetTevSwapMode, so the recorded state is
  // updated by hand to agree with the hardware.
  g_GXI_HW_States.aul_SwapRas[0] = GX_TEV_SWAP0, g_GXI_HW_States.aul_SwapTex[0] = GX_TEV_SWAP0;
  g_bTevDirty = 1;
  GX_GXSetNumTevStages(1);
  FilterOn();
}

// Brightens the frame, blurs it in place and lays it over the sharp frame kept in g_KeptFrame,
// which the blur does not touch. Alpha writing stays on afterwards, until GXI_PostBefore2D turns
// it off.
void GXI_AE_Glow(float spread, float intensity, float kernel) {
  float viewport[6];
  GXGetViewportv(viewport);
  FilterOff();
  GX_GXSetAlphaUpdate(GX_TRUE);
  CopyArea(0, 0, W, H, &g_KeptFrame, GX_TF_RGB565, false);
  CopyArea(0, 0, W, H, &g_AfterFXTextures[0], GX_TF_RGBA8, false);
  FilterOn();
  GX_GXSetViewport(viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]);
  GXSetScissor(0, 0, W, H);
  g_bUseMask = 0;
  // Intensity and spread are expected within 0 to 1, since the cast keeps only the low byte.
  const uint8_t i8 = static_cast<uint8_t>(static_cast<int32_t>(255.0f * intensity));
  const uint8_t s8 = static_cast<uint8_t>(static_cast<int32_t>(255.0f * spread));
  Send(&g_AfterFXTextures[0], GX_BL_SRCALPHA, GX_BL_ONE, GXColor{i8, i8, i8, i8});
  Send(&g_KeptFrame, GX_BL_DSTALPHA, GX_BL_ONE, GXColor{255, 255, 255, s8});
  // A kernel of 2 gives 0.02 and so four passes; 0.15 or less gives none.
  BlurIterations(kernel * 0.01f);
  CopyFrame();
  Send(&g_KeptFrame, GX_BL_ONE, GX_BL_ZERO, kWhite);
  // Adds the blurred picture at full strength, while the sharp frame is scaled by the alpha of
  // this draw, texture alpha times spread.
  Send(&g_AfterFXTextures[0], GX_BL_ONE, GX_BL_SRCALPHA, GXColor{255, 255, 255, s8});
  FilterOn();
}

void GXI_AE_SmoothBlur(float f) {
  float viewport[6];
  GXGetViewportv(viewport);
  GX_GXSetAlphaUpdate(GX_TRUE);
  GXInvalidateTexAll();
  FilterOff();
  CopyArea(0, 0, W, H, &g_AfterFXTextures[0], GX_TF_RGBA8, false);
  // Texture 0 keeps the sharp frame for the end, while the halved copy starts the reduction.
  // Textures 0, 18, 6 and 17 are all in use here and must not overlap.
  CopyArea(0, 0, W, H, &g_AfterFXTextures[18], GX_TF_RGBA8, true);
  const uint32_t w2 = W / 2, h2 = H / 2, w4 = W / 4, h4 = H / 4, w8 = W / 8, h8 = H / 8;
  SetArea(0, 0, w2, h2);
  Send(&g_AfterFXTextures[18], GX_BL_ONE, GX_BL_ZERO, kWhite);
  CopyArea(0, 0, w2, h2, &g_AfterFXTextures[6], GX_TF_RGBA8, true);
  // Work areas side by side in the EFB, with gaps of 32 and 16 pixels. At W = 640 they start at 0,
  // 352 and 528, and the last ends at 608. The layout takes 7/8 of W plus 48 pixels, so it fits
  // only from W = 384 up.
  const uint32_t x4 = w2 + 32, x8 = w2 + 32 + w4 + 16;
  SetArea(x4, 0, w4, h4);
  Send(&g_AfterFXTextures[6], GX_BL_ONE, GX_BL_ZERO, kWhite);
  CopyArea(x4, 0, w4, h4, &g_AfterFXTextures[17], GX_TF_RGBA8, true);
  g_bUseMask = 117;
  const GXColor half = {255, 255, 255, 128};
  SetArea(x8, 0, w8, h8);
  // Three slightly shifted draws, each later one at half weight, leave shares of about 1/4, 1/4
  // and 1/2.
  Send(&g_AfterFXTextures[17], GX_BL_ONE, GX_BL_ZERO, half, -1, -1);
  Send(&g_AfterFXTextures[17], GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, half, 1, 0);
  Send(&g_AfterFXTextures[17], GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, half, 0, 1);
  CopyArea(x8, 0, w8, h8, &g_AfterFXTextures[17], GX_TF_RGBA8, false);
  SetArea(x4, 0, w4, h4);
  // The quarter-size picture drawn earlier is still in this area, so it keeps about 1/8 under the
  // three enlarged copies.
  Send(&g_AfterFXTextures[17], GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, half, -1, -1);
  Send(&g_AfterFXTextures[17], GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, half, 1, 0);
  Send(&g_AfterFXTextures[17], GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, half, 0, 1);
  CopyArea(x4, 0, w4, h4, &g_AfterFXTextures[6], GX_TF_RGBA8, false);
  FilterOn();
  // The viewport goes back to the caller's, while the scissor is set to the whole frame and not to
  // its earlier value.
  GX_GXSetViewport(viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]);
  GXSetScissor(0, 0, W, H);
  GXInvalidateTexAll();
  g_bUseMask = 0;
  // Restores the sharp frame and with it covers the work areas; the blurred picture is then
  // blended over it with weight f.
  Send(&g_AfterFXTextures[0], GX_BL_ONE, GX_BL_ZERO, kWhite);
  g_bUseMask = 117;
  Send(&g_AfterFXTextures[6], GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GXColor{255, 255, 255, Byte(255.0f * f)});
  g_bUseMask = 0;
  (void)h2;
}

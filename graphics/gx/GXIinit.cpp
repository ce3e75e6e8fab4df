// VI and GX start-up: the render mode from the console's settings, the frame-buffer size, GX's own set-up,
// the post-retrace callback and its loading screen, and the neutral state for foreign renderers.
#include <cstring>

#include "graphics/gx/GXIafterfx.h"
#include "graphics/gx/GXImaterial.h"
#include "graphics/gx/GXInterface.h"
#include "platform/gx/mtx.h"
#include "platform/os/os.h"
#include "platform/sc/sc.h"
#include "platform/vi/vi.h"

GXRenderModeObj g_st_mode;
GXRenderModeObj* g_pst_mode = &GXNtsc480IntDf;
uint32_t GXI_MaxExternalFrameBufferSize = 0xFFFFFFFFu;
int32_t g_bLoadingScreenOn = 0;
int32_t g_bLoadingScreenIsActive = 0;
int32_t g_eLoadingScreenState = 0;
float g_fLoadingScreenFadeProgress = 0.0f;
int32_t g_bLoadingScreenFirstFrame = 1;
uint32_t g_ulTexObjLoadingScreenIndex = 1536;
uint8_t g_bHandleError = 0;
int32_t g_bLowerBrightness = 0;
GXI_tdst_Globals gs_st_Globals;

namespace {

constexpr uint32_t kDefaultFifoSize = 0x40000;
alignas(32) uint8_t DefaultFifo[kDefaultFifoSize];
GXFifoObj* DefaultFifoObj = nullptr;

uint32_t XfbSize(const GXRenderModeObj& m) {
  return (static_cast<uint32_t>(m.fbWidth) * m.xfbHeight * 2 + 64) & ~63u;
}

GXInterface* Device() { return static_cast<GXInterface*>(GDInterface::pst_Instance); }

}  // namespace

void GXI_ComputeXFBSize() {
  switch (VIGetTvFormat()) {
    case VI_NTSC: GXI_MaxExternalFrameBufferSize = XfbSize(GXNtsc480IntDf); break;
    case VI_PAL: GXI_MaxExternalFrameBufferSize = XfbSize(GXPal528IntDf); break;
    case VI_MPAL: GXI_MaxExternalFrameBufferSize = XfbSize(GXMpal480IntDf); break;
    case VI_EURGB60: GXI_MaxExternalFrameBufferSize = XfbSize(GXEurgb60Hz480IntDf); break;
    default: break;
  }
}

void GXI_Init() {
  VIInit();
  GXInterface* device = Device();
  const bool progressive = SCGetProgressiveMode() == 1 && VIGetDTVStatus() != 0;
  const bool switchToProgressive = progressive && VIGetScanMode() != VI_PROGRESSIVE;
  const GXRenderModeObj* mode;
  uint16_t overscan = 16;
  switch (VIGetTvFormat()) {
    case VI_MPAL: mode = progressive ? &GXMpal480ProgSoft : &GXMpal480IntDf; break;
    case VI_PAL:
    case VI_EURGB60:
      overscan = 0;
      if (SCGetEuRgb60Mode() != 0) mode = progressive ? &GXEurgb60Hz480ProgSoft : &GXEurgb60Hz480IntDf;
      else mode = &GXPal528IntDf;
      break;
    default: mode = progressive ? &GXNtsc480ProgSoft : &GXNtsc480IntDf; break;
  }
  GXAdjustForOverscan(mode, &g_st_mode, 0, overscan);
  g_pst_mode = &g_st_mode;
  const GXRenderModeObj& m = g_st_mode;
  FRAME_BUFFER_WIDTH = m.fbWidth;
  FRAME_BUFFER_HEIGHT = m.efbHeight;
  if (device != nullptr) device->p_CurrentXfb = device->p_XfbB;
  VIConfigure(&m);
  if (switchToProgressive) {
    for (int i = 0; i < 100; ++i) {
      VISetBlack(true);
      VIFlush();
      VIWaitForRetrace();
    }
  }

  DefaultFifoObj = GXInit(DefaultFifo, kDefaultFifoSize);
  const float yScale = GXGetYScaleFactor(m.efbHeight, m.xfbHeight);
  const uint16_t xfbLines = GXGetNumXfbLines(m.efbHeight, yScale);
  GXSetDispCopyYScale(yScale);
  GX_GXSetViewport(0.0f, 0.0f, m.fbWidth, m.xfbHeight, 0.0f, 1.0f);
  GXSetScissor(0, 0, m.fbWidth - 1u, m.efbHeight);
  GXSetDispCopySrc(0, 0, m.fbWidth, m.efbHeight);
  GXSetDispCopyDst(m.fbWidth, xfbLines);
  GXSetCopyFilter(m.aa, m.sample_pattern, GX_TRUE, m.vfilter);
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  GXSetDither(GX_TRUE);
  GXSetClipMode(GX_CLIP_ENABLE);

  if (device != nullptr && device->p_XfbB != nullptr) {
    GXSetDispCopyGamma(GX_GM_1_0);
    GXCopyDisp(device->p_XfbB, GX_TRUE);
    GXDrawDone();
    VISetNextFrameBuffer(device->p_XfbA);
    device->p_CurrentXfb = device->p_XfbB;
  }
  VISetBlack(true);
  VIFlush();
  VIWaitForRetrace();
  VIWaitForRetrace();
  VISetPostRetraceCallback(VIPostCallback);

  MTXOrtho(gs_st_Globals.st_Ortho2D, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
  MTXOrtho(gs_st_Globals.st_OrthoWide, -1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 16777215.0f);
  PSMTXIdentity(gs_st_Globals.st_Identity);
  PSMTXIdentity(gs_st_Globals.st_ViewMatrix);
  gs_st_Globals.ul_ViewStackCount = 0;
  gs_st_Globals.ul_ScreenHeight = 448;
  GXI_HW_States_Init();

  // Swap table 2 turns the engine's colour words (0xAABBGGRR) into GX colours.
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN);
  for (uint32_t i = 0; i < 16; ++i) GX_GXSetTevSwapMode(i, GX_TEV_SWAP2, GX_TEV_SWAP0);
  GXI_AfterFX_Init();
  GXSetCopyClamp(static_cast<GXFBClamp>(GX_CLAMP_TOP | GX_CLAMP_BOTTOM));
}

void GXI_Swap() {
  GXInterface* device = Device();
  if (g_bHandleError != 0) GXI_DrawRectangle(device, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0);
  GXSetScissor(0, 0, static_cast<uint32_t>(FRAME_BUFFER_WIDTH), static_cast<uint32_t>(FRAME_BUFFER_HEIGHT));
  GXI_set_fog(false);
}

void GXI_FreeFX(bool bright, bool) {
  const GXRenderModeObj& m = *g_pst_mode;
  if (!bright) {
    GXSetCopyFilter(m.aa, m.sample_pattern, GX_TRUE, m.vfilter);
    return;
  }
  const float factor = g_bLowerBrightness != 0 ? 0.7f : (m.viTVmode == VI_TVMODE_PAL_INT ? 1.1f : 1.2f);
  uint8_t filter[7];
  for (int i = 0; i < 7; ++i) filter[i] = static_cast<uint8_t>(static_cast<float>(m.vfilter[i]) * factor);
  GXSetCopyFilter(m.aa, m.sample_pattern, GX_TRUE, filter);
}

void GXI_LoadingScreenFade() {
  // Steps of 0.02 summed in floats fall just short of their targets; the small allowance keeps the
  // pulse at 40 retraces each way.
  constexpr float kSlack = 1e-4f;
  float& p = g_fLoadingScreenFadeProgress;
  switch (g_eLoadingScreenState) {
    case 1:
      p += 0.02f;
      if (p >= 1.0f - kSlack) p = 1.0f, g_eLoadingScreenState = 2;
      break;
    case 2:
      p -= 0.02f;
      if (p <= 0.2f + kSlack) p = 0.2f, g_eLoadingScreenState = 1;
      break;
    case 3:
      p -= 0.02f;
      if (p <= kSlack) p = 0.0f, g_eLoadingScreenState = 0;
      break;
    default: break;
  }
}

void VIPostCallback(uint32_t) {
  GXInterface* device = Device();
  if (device == nullptr) return;
  device->i_Retrace = 1;
  if (g_bLoadingScreenOn != 0 && device->p_XfbB != nullptr) {
    VISetNextFrameBuffer(device->p_XfbB);
    VIFlush();
  }
  if (g_bLoadingScreenIsActive != 0) GXI_LoadingScreenFade();
}

void GXI_ResetNeutralStatesForExternalPlugins() {
  const GXRenderModeObj& m = *g_pst_mode;
  for (uint32_t i = 0; i < 8; ++i)
    GXSetTexCoordGen(static_cast<GXTexCoordID>(i), GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + i),
                     GX_IDENTITY);
  GXSetNumTexGens(1);
  GXClearVtxDesc();
  GXInvalidateVtxCache();
  GXSetLineWidth(6, 0);
  GXSetPointSize(6, 0);
  for (uint32_t i = 0; i < 8; ++i) GXEnableTexOffsets(static_cast<GXTexCoordID>(i), GX_FALSE, GX_FALSE);
  Mtx identity;
  PSMTXIdentity(identity);
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  GXLoadNrmMtxImm(identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetViewport(0.0f, 0.0f, m.fbWidth, m.xfbHeight, 0.0f, 1.0f);
  GXSetCoPlanar(GX_FALSE);
  GXSetCullMode(GX_CULL_BACK);
  GXSetClipMode(GX_CLIP_ENABLE);
  GXSetScissor(0, 0, m.fbWidth, m.efbHeight);
  GXSetScissorBoxOffset(0, 0);
  GXSetNumChans(0);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  GXSetChanAmbColor(GX_COLOR1A1, GXColor{0, 0, 0, 0});
  GXSetChanMatColor(GX_COLOR1A1, GXColor{255, 255, 255, 255});
  GXInvalidateTexAll();
  for (uint32_t i = 0; i < 16; ++i) {
    const GXTevStageID stage = static_cast<GXTevStageID>(i);
    if (i < 8) GXSetTevOrder(stage, static_cast<GXTexCoordID>(i), i, GX_COLOR0A0);
    else GXSetTevOrder(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevKColorSel(stage, static_cast<GXTevKColorSel>(6));
    GXSetTevKAlphaSel(stage, GX_TEV_KASEL_8_8);
    GXSetTevSwapMode(stage, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevDirect(stage);
  }
  GXSetNumTevStages(1);
  GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z8, 0);
  GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
  GXSetNumIndStages(0);
  for (uint32_t i = 0; i < 4; ++i)
    GXSetIndTexCoordScale(static_cast<GXIndTexStageID>(i), GX_ITS_1, GX_ITS_1);
  GXSetFog(GX_FOG_NONE, 0.0f, 1.0f, 0.1f, 1.0f, GXColor{0, 0, 0, 0});
  GXSetFogRangeAdj(GX_FALSE, 0, nullptr);
  GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  GXSetColorUpdate(GX_TRUE);
  GXSetAlphaUpdate(GX_TRUE);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetZCompLoc(GX_TRUE);
  GXSetDither(GX_TRUE);
  GXSetDstAlpha(GX_FALSE, 0);
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  GXSetFieldMask(GX_TRUE, GX_TRUE);
  GXSetFieldMode(m.field_rendering, m.viHeight == 2 * m.xfbHeight ? GX_TRUE : GX_FALSE);
  GXSetDispCopySrc(0, 0, m.fbWidth, m.efbHeight);
  GXSetDispCopyDst(m.fbWidth, m.xfbHeight);
  GXSetDispCopyYScale(static_cast<float>(m.xfbHeight) / static_cast<float>(m.efbHeight));
  GXSetCopyClamp(static_cast<GXFBClamp>(GX_CLAMP_TOP | GX_CLAMP_BOTTOM));
  GXSetCopyFilter(m.aa, m.sample_pattern, GX_TRUE, m.vfilter);
  GXSetDispCopyGamma(GX_GM_1_0);
  GXSetDispCopyFrame2Field(GX_COPY_PROGRESSIVE);
  GXClearBoundingBox();
  GXPokeColorUpdate(GX_TRUE);
  GXPokeAlphaUpdate(GX_TRUE);
  GXPokeDither(GX_FALSE);
  GXPokeBlendMode(GX_BM_NONE, GX_BL_ZERO, GX_BL_ONE, GX_LO_SET);
  GXPokeAlphaMode(GX_ALWAYS, 0);
  GXPokeAlphaRead(1);
  GXPokeDstAlpha(GX_FALSE, 0);
  GXPokeZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  GXSetGPMetric(0x23, 0x16);
  GXClearGPMetric();

  GXI_HW_States_Init();
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN);
  for (uint32_t i = 0; i < 16; ++i) {
    g_GXI_HW_States.aul_SwapRas[i] = GX_TEV_SWAP2, g_GXI_HW_States.aul_SwapTex[i] = GX_TEV_SWAP0;
    GXSetTevSwapMode(static_cast<GXTevStageID>(i), GX_TEV_SWAP2, GX_TEV_SWAP0);
  }
}

// VI and GX start-up: the render mode from the console's settings, the frame-buffer size, GX's own set-up,
// the post-retrace callback and its loading screen, and the neutral state for foreign renderers.
#include <cstring>
#include "platform/host/hook_table.h"

#include "engine/base/Timer.h"
#include "framework/MEMdyn.h"
#include "graphics/gx/GXIafterfx.h"
#include "graphics/gx/GXImaterial.h"
#include "graphics/gx/GXInterface.h"
#include "platform/crt/crt.h"
#include "platform/gx/mtx.h"
#include "platform/os/os.h"
#include "platform/sc/sc.h"
#include "platform/vi/vi.h"

// The mode in force, with the overscan already taken off. GXI_Init fills it; until then g_pst_mode
// points at a library mode, so that code reading the mode through the pointer has a valid one from
// the start.
GXRenderModeObj g_st_mode;
GXRenderModeObj* g_pst_mode = &GXNtsc480IntDf;
// Stays at the largest 32-bit value until GXI_ComputeXFBSize meets a TV format it knows.
uint32_t GXI_MaxExternalFrameBufferSize = 0xFFFFFFFFu;
int32_t g_bLoadingScreenOn = 0;
int32_t g_bLoadingScreenIsActive = 0;
// 0 is still, 1 brightens, 2 dims to the pulse's low end, 3 fades out to black and falls back to
// 0. The retrace callback steps it, so the main thread changes it with interrupts disabled.
int32_t g_eLoadingScreenState = 0;
float g_fLoadingScreenFadeProgress = 0.0f;
// Keeps the video black for the first loading frame and is cleared by that frame.
int32_t g_bLoadingScreenFirstFrame = 1;
uint32_t g_ulTexObjLoadingScreenIndex = 1536;
uint8_t g_bHandleError = 0;
int32_t g_bLowerBrightness = 0;
GXI_tdst_Globals gs_st_Globals;
namespace {
host::HookTable<GXI_tdst_LoadingHooks> s_LoadingHooks("renderer loading");
}  // namespace
void GXI_SetLoadingHooks(const GXI_tdst_LoadingHooks* hooks) { s_LoadingHooks.Install(hooks); }
const GXI_tdst_LoadingHooks* GXI_pst_GetLoadingHooks() { return s_LoadingHooks.Get(); }
// The table in force, or one whose slots are all empty.
const GXI_tdst_LoadingHooks& GXI_LoadingHooks() { return s_LoadingHooks.InForce(); }
GXTexObj g_TexObjRamp1D;
GXTexObj g_TexObjNoise;
uint16_t* g_pusDataNoise = nullptr;

namespace {

constexpr uint32_t kDefaultFifoSize = 0x40000;
alignas(32) uint8_t DefaultFifo[kDefaultFifoSize];
GXFifoObj* DefaultFifoObj = nullptr;

// Two bytes a pixel, moved up to a multiple of 64. The result lies above the plain size even where
// that is a multiple already: 640 x 480 needs 614400 bytes and gives 614464.
uint32_t XfbSize(const GXRenderModeObj& m) {
  return (static_cast<uint32_t>(m.fbWidth) * m.xfbHeight * 2 + 64) & ~63u;
}

// May be null, so callers that dereference it test it first. The cast is unchecked: the instance
// has to be a GXInterface.
GXInterface* Device() { return static_cast<GXInterface*>(GDInterface::pst_Instance); }

// The 8 x 1 I4 ramp: intensities 0, 12, 10, 8, 6, 4, 4, 2 of 15.
alignas(32) uint8_t g_Ramp1D[32] = {0x0C, 0xA8, 0x64, 0x42};

// An I4 tile is 8 x 8 texels in 32 bytes, so the one row of the ramp is the tile's first four
// bytes and the rest is padding.
void GenerateRamp() {
  GXInitTexObj(&g_TexObjRamp1D, g_Ramp1D, 8, 1, GX_TF_I4, GX_CLAMP, GX_CLAMP, GX_FALSE);
}

// The buffer is made once and kept; a later call only sets up the texture object again. If the
// allocation fails, the object is left untouched.
void GenerateHeatShimmerTexture() {
  if (g_pusDataNoise == nullptr) {
    // The size includes mip levels. The 256 texels of the base level take the first 512 bytes, and
    // the texture object has mipmaps off, so the zeroed remainder is not sampled.
    const uint32_t size = GXGetTexBufferSize(16, 16, GX_TF_IA8, GX_TRUE, 4);
    g_pusDataNoise = static_cast<uint16_t*>(_MEM_p_AllocAlign2(size, 32, "GXI_noise"));
    if (g_pusDataNoise == nullptr) return;
    std::memset(g_pusDataNoise, 0, size);
    auto* bytes = reinterpret_cast<uint8_t*>(g_pusDataNoise);
    for (uint32_t i = 0; i < 256; ++i) {
      // Both channels stay within 0 to 89. The bytes are stored one by one, high byte first, so
      // the texel does not depend on the host's byte order: 5 and 89 give 0x0559, stored as 05 59.
      const uint32_t v = static_cast<uint32_t>(crt::rand() % 90) << 8 | static_cast<uint32_t>(crt::rand() % 90);
      bytes[2 * i] = static_cast<uint8_t>(v >> 8), bytes[2 * i + 1] = static_cast<uint8_t>(v);
    }
    // The graphics chip reads main memory, not the CPU's cache, so the texels must be written back
    // before they are drawn.
    DCFlushRange(g_pusDataNoise, size);
  }
  GXInitTexObj(&g_TexObjNoise, g_pusDataNoise, 16, 16, GX_TF_IA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
  GXInitTexObjLOD(&g_TexObjNoise, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

uint8_t* g_GradientData = nullptr;

// Builds a 256 x 256 lookup picture in which each texel holds its own position: the row in alpha,
// the column in intensity. At two bytes a texel that is 0x20000 bytes. Like the noise, it is
// filled once and only bound again on later calls.
void GenerateGradientTexture() {
  if (g_GradientData == nullptr) {
    g_GradientData = static_cast<uint8_t*>(_MEM_p_AllocAlign2(0x20000, 32, "GXI_gradient"));
    if (g_GradientData == nullptr) return;
    // IA8 tiles of 4 x 4: rows in groups of four, tiles left to right, each tile row by row.
    uint8_t* out = g_GradientData;
    // Texel x = 5, y = 2 lies in the second tile (32 bytes in), third row, second column: 32 + (2
    // * 4 + 1) * 2 = byte 50, which receives 2 and then 5.
    for (uint32_t ty = 0; ty < 256; ty += 4)
      for (uint32_t tx = 0; tx < 256; tx += 4)
        for (uint32_t y = ty; y < ty + 4; ++y)
          for (uint32_t x = tx; x < tx + 4; ++x) *out++ = static_cast<uint8_t>(y), *out++ = static_cast<uint8_t>(x);
    DCFlushRange(g_GradientData, 0x20000);
  }
  GXInitTexObj(&g_GradientTexture, g_GradientData, 256, 256, GX_TF_IA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  // Nearest filtering returns the stored positions as they are, without blending neighbours.
  GXInitTexObjLOD(&g_GradientTexture, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

}  // namespace

// Sizes the buffer from the interlaced mode of the TV format, before any overscan is removed. An
// unknown format leaves the previous value.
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
  // Progressive output needs both the console setting and a cable that can carry it.
  const bool progressive = SCGetProgressiveMode() == 1 && VIGetDTVStatus() != 0;
  // The scan mode has to be read before VIConfigure below, which changes it.
  const bool switchToProgressive = progressive && VIGetScanMode() != VI_PROGRESSIVE;
  const GXRenderModeObj* mode;
  uint16_t overscan = 16;
  switch (VIGetTvFormat()) {
    case VI_MPAL: mode = progressive ? &GXMpal480ProgSoft : &GXMpal480IntDf; break;
    case VI_PAL:
    case VI_EURGB60:
      overscan = 0;
      // The 60 Hz setting decides here: without it the 528-line interlaced mode is used, whatever
      // the progressive setting says.
      if (SCGetEuRgb60Mode() != 0) mode = progressive ? &GXEurgb60Hz480ProgSoft : &GXEurgb60Hz480IntDf;
      else mode = &GXPal528IntDf;
      break;
    default: mode = progressive ? &GXNtsc480ProgSoft : &GXNtsc480IntDf; break;
  }
  // The library's modes stay untouched; the adjusted one goes into our own copy. 16 lines come off
  // both top and bottom, so a 480-line picture becomes 448 lines, while the European modes keep
  // their full height.
  GXAdjustForOverscan(mode, &g_st_mode, 0, overscan);
  g_pst_mode = &g_st_mode;
  const GXRenderModeObj& m = g_st_mode;
  FRAME_BUFFER_WIDTH = m.fbWidth;
  FRAME_BUFFER_HEIGHT = m.efbHeight;
  if (device != nullptr) device->p_CurrentXfb = device->p_XfbB;
  VIConfigure(&m);
  if (switchToProgressive) {
    // Holds the picture black for 100 retraces, about 1.7 seconds at 60 Hz, while the display
    // follows the change of scan mode.
    for (int i = 0; i < 100; ++i) {
      VISetBlack(true);
      VIFlush();
      VIWaitForRetrace();
    }
  }

  // Has to come before the GX calls below, which write into this FIFO. The buffer is static
  // because GX goes on using it after the function returns.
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
    // Waits until the graphics chip has finished the copy before the video side is given its next
    // buffer.
    GXDrawDone();
    VISetNextFrameBuffer(device->p_XfbA);
    device->p_CurrentXfb = device->p_XfbB;
  }
  VISetBlack(true);
  VIFlush();
  VIWaitForRetrace();
  VIWaitForRetrace();
  // From here on VIPostCallback runs at each retrace, in interrupt context. It draws with the
  // matrices set below once a loading screen is active, so none may be started before this
  // function has finished.
  VISetPostRetraceCallback(VIPostCallback);

  // Screen space from 0 to 1 with the origin at the top left and y pointing down. The loading
  // screen and GXI_AE_PrepareBlending give their positions in it.
  MTXOrtho(gs_st_Globals.st_Ortho2D, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
  MTXOrtho(gs_st_Globals.st_OrthoWide, -1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 16777215.0f);
  PSMTXIdentity(gs_st_Globals.st_Identity);
  PSMTXIdentity(gs_st_Globals.st_ViewMatrix);
  gs_st_Globals.ul_ViewStackCount = 0;
  gs_st_Globals.ul_ScreenHeight = 448;
  // Comes after GXInit because it sends the defaults to GX, and before the swap modes below
  // because it overwrites the record they are cached in.
  GXI_HW_States_Init();

  // Swap table 2 turns the engine's colour words (0xAABBGGRR) into GX colours.
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED);
  // Table 3 exchanges red and blue and keeps green and alpha; table 1 below spreads green over all
  // four channels.
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN);
  // Vertex colours go through table 2, textures through table 0. The word 0x80FF4020 reaches GX as
  // red 80, green FF, blue 40, alpha 20; table 2 turns it into red 20, green 40, blue FF, alpha
  // 80.
  for (uint32_t i = 0; i < 16; ++i) GX_GXSetTevSwapMode(i, GX_TEV_SWAP2, GX_TEV_SWAP0);
  GXI_AfterFX_Init();
  GXSetCopyClamp(static_cast<GXFBClamp>(GX_CLAMP_TOP | GX_CLAMP_BOTTOM));
  GenerateRamp();
  GenerateHeatShimmerTexture();
  GenerateGradientTexture();
}

// Neither copies nor flips. It covers the screen with a rectangle while an error is being handled,
// then opens the scissor to the whole frame and turns fog off.
void GXI_Swap() {
  GXInterface* device = Device();
  if (g_bHandleError != 0) GXI_DrawRectangle(device, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0);
  GXSetScissor(0, 0, static_cast<uint32_t>(FRAME_BUFFER_WIDTH), static_cast<uint32_t>(FRAME_BUFFER_HEIGHT));
  GXI_set_fog(false);
}

// Changes brightness through the weights of the vertical copy filter, so it acts when the frame is
// copied out and costs no drawing. Without the flag the mode's own weights go back in.
void GXI_FreeFX(bool bright, bool) {
  const GXRenderModeObj& m = *g_pst_mode;
  if (!bright) {
    GXSetCopyFilter(m.aa, m.sample_pattern, GX_TRUE, m.vfilter);
    return;
  }
  const float factor = g_bLowerBrightness != 0 ? 0.7f : (m.viTVmode == VI_TVMODE_PAL_INT ? 1.1f : 1.2f);
  uint8_t filter[7];
  // The fraction is cut off: a weight of 8 becomes 9 at 1.2, 8 at 1.1 and 5 at 0.7.
  for (int i = 0; i < 7; ++i) filter[i] = static_cast<uint8_t>(static_cast<float>(m.vfilter[i]) * factor);
  GXSetCopyFilter(m.aa, m.sample_pattern, GX_TRUE, filter);
}

// Moves the fade by one step per call, and GXI_ExecuteLoadingScreen calls it once per retrace.
// States 1 and 2 hand over to each other and make the pulse.
void GXI_LoadingScreenFade() {
  // Steps of 0.02 summed in floats fall just short of their targets; the small allowance keeps the
  // pulse at 40 retraces each way.
  constexpr float kSlack = 1e-4f;
  float& p = g_fLoadingScreenFadeProgress;
  switch (g_eLoadingScreenState) {
    case 1:
      p += 0.02f;
      // Setting the exact end value keeps rounding errors from building up over many pulses.
      if (p >= 1.0f - kSlack) p = 1.0f, g_eLoadingScreenState = 2;
      break;
    case 2:
      p -= 0.02f;
      if (p <= 0.2f + kSlack) p = 0.2f, g_eLoadingScreenState = 1;
      break;
    case 3:
      p -= 0.02f;
      // Reaching state 0 is what GXI_StopLoadingScreen waits for.
      if (p <= kSlack) p = 0.0f, g_eLoadingScreenState = 0;
      break;
    default: break;
  }
}

// Runs in the retrace interrupt. It marks the retrace for the device, then serves the two loading
// flags separately; when both are set, the buffer chosen by GXI_ExecuteLoadingScreen is the later
// choice and wins.
void VIPostCallback(uint32_t) {
  GXInterface* device = Device();
  if (device == nullptr) return;
  device->i_Retrace = 1;
  if (g_bLoadingScreenOn != 0 && device->p_XfbB != nullptr) {
    VISetNextFrameBuffer(device->p_XfbB);
    VIFlush();
  }
  if (g_bLoadingScreenIsActive != 0) GXI_ExecuteLoadingScreen();
}

// Draws and copies out one loading frame from within the retrace interrupt. It sends GX commands
// itself, so the main thread must not be in the middle of its own while g_bLoadingScreenIsActive
// is set. The picture is expected in texture map 0, where GXI_StartLoadingScreen puts it.
void GXI_ExecuteLoadingScreen() {
  GXInterface* device = Device();
  if (device == nullptr) return;
  GXI_LoadingScreenFade();
  // Shows the buffer filled at the previous retrace; the copy further down refills the same one.
  if (device->p_CurrentXfb != nullptr) VISetNextFrameBuffer(device->p_CurrentXfb);
  GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
  float projection[7];
  // The caller's projection is put back after the quad. The other states are not, but most go
  // through the cached setters, so the shadow still tells the truth.
  GXGetProjectionv(projection);
  GXSetProjection(gs_st_Globals.st_Ortho2D, GX_ORTHOGRAPHIC);
  GX_GXSetCullMode(GX_CULL_NONE);
  GXLoadPosMtxImm(gs_st_Globals.st_Identity, GX_PNMTX0);
  GX_GXSetCurrentMtx(GX_PNMTX0);
  GX_GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  // Normals and the second texture coordinate must be off: the quad sends only position, colour
  // and one coordinate, and GX would take a left-over attribute's data from the following
  // vertices.
  GX_GXSetVtxDesc(GX_VA_NRM, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_TEX1, GX_NONE);
  GX_GXSetZMode(GX_FALSE, GXI_ZMode_KeepFunc, GX_FALSE);
  GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GX_GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  GX_GXSetZCompLoc(GX_FALSE);
  GX_GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
  GXI_set_fog(false);
  // Sent directly, since the shadow record has no field for texture coordinate generation.
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GX_GXSetNumChans(1);
  GX_GXSetNumTexGens(1);
  GX_GXSetNumTevStages(1);
  GX_GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GX_GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  // Half of 128 frame-buffer pixels, in the 0 to 1 units of the projection: at a width of 640, hw
  // is 0.1 and the picture spans 0.4 to 0.6.
  const float hw = 64.0f / FRAME_BUFFER_WIDTH, hh = 64.0f / FRAME_BUFFER_HEIGHT;
  // At the pulse's low end 0.2 gives 51, or 0x33, and the word 0x33333333. With four equal bytes,
  // the reversal by swap table 2 makes no difference. The modulating stage multiplies the picture
  // by this grey.
  const uint32_t g = static_cast<uint32_t>(255.0f * g_fLoadingScreenFadeProgress) & 255;
  const uint32_t grey = g << 24 | g << 16 | g << 8 | g;
  const float corners[4][4] = {{0.5f - hw, 0.5f - hh, 0, 0},
                               {0.5f - hw, 0.5f + hh, 0, 1},
                               {0.5f + hw, 0.5f + hh, 1, 1},
                               {0.5f + hw, 0.5f - hh, 1, 0}};
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (const auto& c : corners) {
    GXPosition3f32(c[0], c[1], 0.0f);
    GXColor1u32(grey);
    GXTexCoord2f32(c[2], c[3]);
  }
  GXEnd();
  GXSetProjectionv(projection);
  GXLoadPosMtxImm(gs_st_Globals.st_ViewMatrix, GX_PNMTX0);
  // Keeps the time manager moving while the main thread is busy loading.
  if (CTimeManager::GetInstance() != nullptr) CTimeManager::GetInstance()->Update();
  const GXI_tdst_LoadingHooks& hooks = GXI_LoadingHooks();
  if (hooks.pfn_HomeMenuSmallUpdate != nullptr) hooks.pfn_HomeMenuSmallUpdate();
  // The icon has to be drawn before the copy below to appear in this frame.
  if (hooks.pfn_HomeIconShown != nullptr && hooks.pfn_DrawHomeIcon != nullptr && hooks.pfn_HomeIconShown())
    hooks.pfn_DrawHomeIcon();
  // At the first call the buffer does not hold a loading picture yet, so the video stays black
  // until the second.
  VISetBlack(g_bLoadingScreenFirstFrame != 0 ? true : false);
  g_bLoadingScreenFirstFrame = 0;
  if (device->p_CurrentXfb != nullptr) GXCopyDisp(device->p_CurrentXfb, GX_TRUE);
  VIFlush();
  // While an error is being handled, the reset hook is not asked.
  if (g_bHandleError != 0) return;
  if (g_bLoadingScreenIsActive != 0 && hooks.pfn_WantReset != nullptr && hooks.pfn_WantReset()) {
    g_eLoadingScreenState = 3;
    // With the progress at 0 the next fade step falls below its limit at once and ends in state 0,
    // so the picture stays black.
    g_fLoadingScreenFadeProgress = 0.0f;
    VISetBlack(true);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    uint8_t* other = device->p_CurrentXfb == device->p_XfbA ? device->p_XfbB : device->p_XfbA;
    // The copy above has already cleared the embedded frame buffer, so this one fills the other
    // buffer with black.
    if (other != nullptr) GXCopyDisp(other, GX_TRUE);
    VIFlush();
  }
}

// Sets up a one-stage blended draw in 0 to 1 screen space. The caller's vertices must match: a
// position, then a colour only if source is GX_SRC_VTX, then a coordinate only if textured. With a
// register source, the colour comes from the channel's material register. Alpha compare and fog
// stay as they were.
void GXI_AE_PrepareBlending(uint32_t source, bool textured, bool depthTest, uint32_t tevMode, uint32_t src,
                            uint32_t dst) {
  GXSetProjection(gs_st_Globals.st_Ortho2D, GX_ORTHOGRAPHIC);
  GXLoadPosMtxImm(gs_st_Globals.st_Identity, GX_PNMTX0);
  GX_GXSetCurrentMtx(GX_PNMTX0);
  GX_GXSetCullMode(GX_CULL_NONE);
  GX_GXSetNumChans(1);
  GX_GXSetNumTexGens(textured ? 1 : 0);
  if (textured) GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GX_GXSetNumTevStages(1);
  GXSetNumIndStages(0);
  GX_GXSetTevOrder(GX_TEVSTAGE0, textured ? GX_TEXCOORD0 : GX_TEXCOORD_NULL, textured ? GX_TEXMAP0 : GX_TEXMAP_NULL,
                   GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, static_cast<GXTevMode>(tevMode));
  // The TEV operation above went past the cache, so the shadow still names the old one. Without
  // this flag the next GX_GXSetTevOp could take its request for already set and skip it.
  g_bTevDirty = 1;
  GX_GXSetBlendMode(GX_BM_BLEND, src, dst, GX_LO_NOOP);
  GX_GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_NRM, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_CLR0, source == GX_SRC_VTX ? GX_DIRECT : GX_NONE);
  GX_GXSetVtxDesc(GX_VA_TEX0, textured ? GX_DIRECT : GX_NONE);
  GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, source, source, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  // Tests against the depth already drawn but does not write any, so an effect leaves the scene's
  // depth intact.
  if (depthTest) GX_GXSetZMode(GX_TRUE, GX_GEQUAL, GX_FALSE);
  else
    GX_GXSetZMode(GX_FALSE, GXI_ZMode_KeepFunc, GX_FALSE);
}

// First sets a plain GX state with direct calls, then rebuilds the renderer's cache and its swap
// tables. It reads the mode through g_pst_mode.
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
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  GXSetChanAmbColor(GX_COLOR1A1, GXColor{0, 0, 0, 0});
  GXSetChanMatColor(GX_COLOR1A1, GXColor{255, 255, 255, 255});
  GXInvalidateTexAll();
  for (uint32_t i = 0; i < 16; ++i) {
    const GXTevStageID stage = static_cast<GXTevStageID>(i);
    // The first eight stages each get the coordinate and map of their own number, the rest get
    // none. Only stage 0 is switched on below.
    if (i < 8) GXSetTevOrder(stage, static_cast<GXTexCoordID>(i), i, GX_COLOR0A0);
    else GXSetTevOrder(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    GXSetTevKColorSel(stage, GX_TEV_KCSEL_1_4);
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
  // The second flag is set when the video shows twice as many lines as the frame buffer holds, as
  // with 480 over 240.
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

  // The direct calls above left the shadow out of date. This refills it and sends the defaults, so
  // that later cached setters compare with what GX really holds.
  GXI_HW_States_Init();
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED);
  // Table 3 as start-up has it, which the depth of field reads the depth texture through. (The console
  // left four alphas here, so the after-effect was wrong after the first HOME menu or media error.)
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_GREEN, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN);
  for (uint32_t i = 0; i < 16; ++i) {
    // Record and hardware are written together. Were only GX set, a cached setter could later skip
    // a change that is needed.
    g_GXI_HW_States.aul_SwapRas[i] = GX_TEV_SWAP2, g_GXI_HW_States.aul_SwapTex[i] = GX_TEV_SWAP0;
    GXSetTevSwapMode(static_cast<GXTevStageID>(i), GX_TEV_SWAP2, GX_TEV_SWAP0);
  }
}

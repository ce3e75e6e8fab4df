#include "graphics/gx/GXInterface.h"

#include <cmath>
#include <new>

#include "framework/MEMdyn.h"
#include "graphics/gx/GXImaterial.h"
#include "graphics/gx/GXIvertexspace.h"
#include "platform/gx/mtx.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

float FRAME_BUFFER_WIDTH = 640.0f;
float FRAME_BUFFER_HEIGHT = 448.0f;
volatile uint8_t gbDrawDoneOccured = 0;

namespace {

constexpr OSTime kOneMillisecond = OSMillisecondsToTicks(1);
// Sleeps of 1 ms without draw-done before the frame is given up.
constexpr int32_t kGpuHangSleeps = 100;

void DrawDoneCB() { gbDrawDoneOccured = 1; }

GXColor SplitColour(uint32_t c) {
  return GXColor{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
                 static_cast<uint8_t>(c >> 24)};
}

void Scissor(uint32_t w, uint32_t h, bool border) {
  if (border) GXSetScissor(2, 2, w - 4, h - 4);
  else GXSetScissor(0, 0, w, h);
}

// One full-screen quad in the 0..1 orthographic projection, position only or with a vertex colour.
void FullScreenQuad(float z, bool coloured, uint32_t colour) {
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& v : xy) {
    GXPosition3f32(v[0], v[1], z);
    if (coloured) GXColor1u32(colour);
  }
  GXEnd();
}

}  // namespace

GDInterface* GDInterface::Create() { return new (std::nothrow) GXInterface; }

GXInterface::GXInterface() {
  ul_FrameWidth = static_cast<uint32_t>(FRAME_BUFFER_WIDTH);
  ul_FrameHeight = static_cast<uint32_t>(FRAME_BUFFER_HEIGHT);
  if (GXI_MaxExternalFrameBufferSize == 0xFFFFFFFFu) GXI_ComputeXFBSize();
  const uint32_t size = GXI_MaxExternalFrameBufferSize;
  if (size != 0xFFFFFFFFu) {
    p_XfbA = static_cast<uint8_t*>(_MEM_p_AllocAlign2(2 * size, 64, "GXI_XFB"));
    if (p_XfbA != nullptr) p_XfbB = p_XfbA + size;
  }
  pst_Instance = this;
  GXI_Init();
  ul_FrameWidth = static_cast<uint32_t>(FRAME_BUFFER_WIDTH);
  ul_FrameHeight = static_cast<uint32_t>(FRAME_BUFFER_HEIGHT);
  GXSetDrawDoneCallback(DrawDoneCB);
}

GXInterface::~GXInterface() {
  // The retrace callback reads the device: stop it before the device goes.
  VISetPostRetraceCallback(nullptr);
  GXSetDrawDoneCallback(nullptr);
  if (VIGetNextFrameBuffer() != nullptr && p_XfbA != nullptr) {
    VISetNextFrameBuffer(nullptr);
    VISetBlack(true);
    VIFlush();
    VIWaitForRetrace();
  }
  _MEM_Free(p_XfbA);
  if (pst_Instance == this) pst_Instance = nullptr;
}

void GXInterface::BeforeDisplay() {
  gs_st_Globals.f_FrameTime = 1.0f / 30.0f;
  GXI_SwitchVertexSpace();
  GXI_DL_Cleanup();
  for (uint32_t& w : gs_st_Globals.aul_FrameWords) w = 0;
  GX_GXSetViewport(0.0f, 0.0f, FRAME_BUFFER_WIDTH, FRAME_BUFFER_HEIGHT, 0.0f, 1.0f);
  Scissor(ul_FrameWidth, ul_FrameHeight, false);
  GXInvalidateTexAll();
  GDInterface::BeforeDisplay();
}

void GXInterface::Clear(uint32_t flags, uint32_t colour) {
  GDInterface::Clear(flags, colour);
  const bool border = i_Border != 0;
  if (border) Scissor(ul_FrameWidth, ul_FrameHeight, false);
  const bool depth = (flags & 2) != 0;
  if ((flags & 4) != 0 || (flags & 1) == 0) {
    // Clear by drawing: a sub-viewport (flag 4) or the depth alone.
    const bool byViewport = (flags & 4) != 0;
    float projection[7], viewport[6];
    GXGetProjectionv(projection);
    GXGetViewportv(viewport);
    GXSetProjection(gs_st_Globals.st_Ortho2D, GX_ORTHOGRAPHIC);
    GX_GXSetCullMode(GX_CULL_NONE);
    GXLoadPosMtxImm(gs_st_Globals.st_Identity, GX_PNMTX0);
    GX_GXSetCurrentMtx(GX_PNMTX0);
    GX_GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GX_GXSetVtxDesc(GX_VA_CLR0, byViewport ? GX_DIRECT : GX_NONE);
    GX_GXSetVtxDesc(GX_VA_NRM, GX_NONE);
    GX_GXSetVtxDesc(GX_VA_TEX0, GX_NONE);
    GX_GXSetVtxDesc(GX_VA_TEX1, GX_NONE);
    if (depth) {
      GX_GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
      GX_GXSetViewport(0.0f, 0.0f, FRAME_BUFFER_WIDTH, FRAME_BUFFER_HEIGHT, 1.0f, 1.0f);
    } else {
      GX_GXSetZMode(GX_FALSE, 0xFFFFFFFFu, GX_FALSE);
    }
    if (!byViewport) GX_GXSetViewport(0.0f, 0.0f, FRAME_BUFFER_WIDTH, FRAME_BUFFER_HEIGHT, 1.0f, 1.0f);
    GX_GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
    if (byViewport) GX_GXSetZCompLoc(GX_TRUE);
    GX_GXSetColorUpdate((flags & 1) != 0 ? GX_TRUE : GX_FALSE);
    GX_GXSetAlphaUpdate(byViewport ? GX_TRUE : GX_FALSE);
    GX_GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
    GX_GXSetNumChans(1);
    GX_GXSetNumTexGens(0);
    GX_GXSetNumTevStages(1);
    GX_GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GX_GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    if (byViewport) {
      GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    } else {
      GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
      GX_GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
      GX_GXSetChanMatColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
    }
    // The vertex colour is the engine's word as stored, read back through swap table 2.
    const uint32_t swapped = __builtin_bswap32(colour);
    FullScreenQuad(byViewport ? 0.0f : -0.999f, byViewport, swapped);
    GXSetProjectionv(projection);
    GX_GXSetColorUpdate(GX_TRUE);
    GX_GXSetAlphaUpdate(GX_FALSE);
    if (byViewport) GX_GXSetViewport(viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]);
  } else {
    GXSetCopyClear(SplitColour(colour), 0xFFFFFF);
    GX_GXSetZMode(depth ? GX_TRUE : GX_FALSE, GX_ALWAYS, depth ? GX_TRUE : GX_FALSE);
    if (i_FirstFrame != 0) {
      // The first picture fills both frame buffers before the black level goes off.
      i_FirstFrame = 0;
      VIWaitForRetrace();
      Flip();
      VIWaitForRetrace();
      Flip();
      VIWaitForRetrace();
      VISetBlack(false);
      VIFlush();
    }
  }
  if (border) Scissor(ul_FrameWidth, ul_FrameHeight, true);
}

void GXInterface::SetMul2X(int32_t on) {
  GXI_RectangleBatcher::Get().Flush(this);
  i_Mul2X = on;
  GXI_gi_Mul2X = on;
  g_bTevDirty = 1;
}

void GXInterface::Flip() {
  GXI_RectangleBatcher::Get().Flush(this);
  if (i_UnblankCountdown != 0 && --i_UnblankCountdown == 0) {
    VISetBlack(false);
    VIFlush();
  }
  GX_GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
  GX_GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_NEVER, 0);
  GX_GXSetZCompLoc(GX_FALSE);
  Scissor(ul_FrameWidth, ul_FrameHeight, false);
  GX_GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GX_GXSetColorUpdate(GX_TRUE);
  GX_GXSetAlphaUpdate(GX_TRUE);
  GXI_FreeFX(false);

  while (i_Retrace == 0) OSSleepTicks(kOneMillisecond);
  i_Retrace = 0;

  if (p_CurrentXfb != nullptr) {
    GXSetDispCopyGamma(GX_GM_1_0);
    GXCopyDisp(p_CurrentXfb, GX_TRUE);
  }
  gbDrawDoneOccured = 0;
  GXSetDrawDone();
  const bool level = OSEnableInterrupts();
  for (int32_t sleeps = 0; gbDrawDoneOccured == 0;) {
    OSSleepTicks(kOneMillisecond);
    if (++sleeps > kGpuHangSleeps) {
      OSReport("\nGPU hang !!!!!!!!!!!!");
      AbortFrame();
      break;
    }
  }
  OSRestoreInterrupts(level);

  if (p_CurrentXfb != nullptr) {
    VISetNextFrameBuffer(p_CurrentXfb);
    VIFlush();
    p_CurrentXfb = p_CurrentXfb == p_XfbA ? p_XfbB : p_XfbA;
  }
  GXI_FreeFX(false);
  GX_GXSetAlphaUpdate(GX_FALSE);
  GXInvalidateTexAll();
}

void GXInterface::AbortFrame() {
  OSReport("Abort frame...\n");
  VISetBlack(true);
  VIFlush();
  GXSetDrawDoneCallback(nullptr);
  GXAbortFrame();
  VIWaitForRetrace();
  GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
  if (p_XfbA != nullptr) {
    GXCopyDisp(p_XfbA, GX_TRUE);
    GXCopyDisp(p_XfbB, GX_TRUE);
    GXCopyDisp(p_XfbA, GX_TRUE);
  }
  GXFlush();
  GXSetDrawDone();
  GXSetDrawDoneCallback(DrawDoneCB);
  if (p_CurrentXfb != nullptr) VISetNextFrameBuffer(p_CurrentXfb);
  VISetBlack(false);
  VIFlush();
  VIWaitForRetrace();
  GXI_ResetNeutralStatesForExternalPlugins();
  GXI_HW_States_Init();
}

uint32_t GXI_GetCmprTexel(const uint8_t* data, uint32_t size, uint32_t width, uint32_t height, float u, float v) {
  if (data == nullptr || width == 0 || height == 0) return 0;
  auto coordinate = [](float t, uint32_t extent) {
    const float f = t - std::floor(t);
    const uint32_t c = static_cast<uint32_t>(static_cast<float>(extent) * f);
    return c < extent ? c : extent - 1;
  };
  const uint32_t x = coordinate(u, width), y = coordinate(v, height);
  const size_t block = ((static_cast<size_t>(width / 8) * (y / 8) + x / 8) * 4 + ((x / 4) & 1) + ((y / 4) & 1) * 2) * 8;
  if (block + 8 > size) return 0;
  const uint8_t* b = data + block;
  const uint32_t c0 = static_cast<uint32_t>(b[0]) << 8 | b[1], c1 = static_cast<uint32_t>(b[2]) << 8 | b[3];
  const uint32_t index = (b[4 + (y & 3)] >> (6 - 2 * (x & 3))) & 3;
  struct Rgb {
    uint32_t r, g, b;
  };
  auto expand = [](uint32_t c) {
    const uint32_t r = c >> 11, g = (c >> 5) & 63, bl = c & 31;
    return Rgb{r << 3 | r >> 2, g << 2 | g >> 4, bl << 3 | bl >> 2};
  };
  const Rgb a = expand(c0), e = expand(c1);
  Rgb out;
  if (index == 0) {
    out = a;
  } else if (index == 1) {
    out = e;
  } else if (c1 >= c0) {
    if (index == 3) return 0;
    out = {(a.r + e.r) / 2, (a.g + e.g) / 2, (a.b + e.b) / 2};
  } else if (index == 2) {
    out = {(2 * a.r + e.r) / 3, (2 * a.g + e.g) / 3, (2 * a.b + e.b) / 3};
  } else {
    out = {(a.r + 2 * e.r) / 3, (a.g + 2 * e.g) / 3, (a.b + 2 * e.b) / 3};
  }
  return out.b << 24 | out.g << 16 | out.r << 8 | 0xFFu;
}


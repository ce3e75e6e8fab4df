/*
 * Implements the graphics device on GX: it owns the two external frame buffers, the per-frame
 * memory stack and the colour scratch arrays, and translates the engine's cameras, lights, meshes
 * and textures into the structures the GXI functions take. A frame runs from BeforeDisplay through
 * Clear and the draws to Flip, which copies the picture out, waits for the GPU and only then
 * rewinds the frame memory. Draw calls gather their streams from the bound buffers and the
 * constant colour and mask from pul_ComputeArea. Two signals arrive from outside the normal flow,
 * the draw-done callback and the retrace flag, and Flip polls both.
 */
#include "graphics/gx/GXInterface.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/base/FrameStages.h"
#include "engine/base/LOAread.h"
#include "framework/MEMdyn.h"
#include "framework/memallocdl283.h"
#include "graphics/display/GDIrectangle.h"
#include "graphics/display/GRO.h"
#include "graphics/gx/GXIhwstates.h"
#include "graphics/gx/GXImaterial.h"
#include "graphics/gx/GXIrequest.h"
#include "graphics/gx/GXItexture.h"
#include "graphics/gx/GXItransform.h"
#include "graphics/gx/GXIvertexspace.h"
#include "graphics/kit/GEO_SKIN.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOindexbuffer.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOvertexbuffer.h"
#include "graphics/kit/TEXfile.h"
#include "graphics/kit/TEXlist.h"
#include "platform/gx/mtx.h"
#include "platform/host/bytes.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

float FRAME_BUFFER_WIDTH = 640.0f;
float FRAME_BUFFER_HEIGHT = 448.0f;
// Volatile because the draw-done callback sets it while Flip polls it in a loop.
volatile uint8_t gbDrawDoneOccured = 0;

namespace {

constexpr OSTime kOneMillisecond = OSMillisecondsToTicks(1);
// Sleeps of 1 ms without draw-done before the frame is given up.
constexpr int32_t kGpuHangSleeps = 100;

void DrawDoneCB() { gbDrawDoneOccured = 1; }

// Red is the lowest byte: 0xFF102030 gives red 0x30, green 0x20, blue 0x10 and alpha 0xFF.
GXColor SplitColour(uint32_t c) {
  return GXColor{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
                 static_cast<uint8_t>(c >> 24)};
}

// The border keeps two pixels free on each side: 640 x 448 becomes 636 x 444 starting at (2, 2).
// The sizes are unsigned, so both must be at least 4.
void Scissor(uint32_t w, uint32_t h, bool border) {
  if (border)
    GXSetScissor(2, 2, w - 4, h - 4);
  else
    GXSetScissor(0, 0, w, h);
}

// One full-screen quad in the 0..1 orthographic projection, position only or with a vertex colour.
void FullScreenQuad(float z, bool coloured, uint32_t colour) {
  // The quad covers the viewport only under the 0..1 projection and the identity matrix, and the
  // vertex descriptor must carry a colour exactly when `coloured` is set. The caller arranges
  // both.
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& v : xy) {
    GXPosition3f32(v[0], v[1], z);
    if (coloured) GXColor1u32(colour);
  }
  GXEnd();
}

}  // namespace

// Gives null when there is no memory for the device.
GDInterface* GDInterface::Create() { return new (std::nothrow) GXInterface; }

// The lambdas capture nothing and so serve as plain function pointers; through them the geometry
// code can reset renderer state without knowing this class.
GXInterface::GXInterface() {
  GEO_SetReflectionOwnerClear([] { gs_st_Globals.ul_ReflectionValid = 0; });
  GEO_SetRendererVertexColorClear([](uint32_t bits) { gs_st_Globals.ul_VertexColorFlags &= ~bits; });
  GDI_gpfnl_FrameBufferWidth = [] { return static_cast<int32_t>(FRAME_BUFFER_WIDTH); };
  Quor::MemAllocDl283* mem2 = GetMEM2Allocator();
  // Without a second memory bank there is no frame stack. GetFrameMemory then gives null and
  // DrawColours turns to its scratch arrays.
  if (mem2 != nullptr && mem2->GetProvider() != nullptr) {
    p_FrameMemory = new (std::nothrow) Quor::MemAllocStack(mem2->GetProvider(), 0x2E0000, 8);
    // Taken while the stack is empty; this is the point to which Flip rewinds it.
    if (p_FrameMemory != nullptr) ul_FrameMarker = p_FrameMemory->GetMarker();
  }
  ul_FrameWidth = static_cast<uint32_t>(FRAME_BUFFER_WIDTH);
  ul_FrameHeight = static_cast<uint32_t>(FRAME_BUFFER_HEIGHT);
  // All ones means that the size has not been worked out. It is tested again afterwards, and no
  // buffers are made if it is still unknown.
  if (GXI_MaxExternalFrameBufferSize == 0xFFFFFFFFu) GXI_ComputeXFBSize();
  const uint32_t size = GXI_MaxExternalFrameBufferSize;
  if (size != 0xFFFFFFFFu) {
    // Both frame buffers are halves of one block, so p_XfbB is never freed by itself.
    p_XfbA = static_cast<uint8_t*>(_MEM_p_AllocAlign2(2 * size, 64, "GXI_XFB"));
    if (p_XfbA != nullptr) p_XfbB = p_XfbA + size;
  }
  pst_ScratchVertexBuffer = new (std::nothrow) GEO_VertexBuffer;
  // The instance is published before GXI_Init, so that the device can already be found during the
  // set-up.
  pst_Instance = this;
  GXI_Init();
  // Read a second time so that the device carries the sizes the globals hold after GXI_Init.
  ul_FrameWidth = static_cast<uint32_t>(FRAME_BUFFER_WIDTH);
  ul_FrameHeight = static_cast<uint32_t>(FRAME_BUFFER_HEIGHT);
  GXSetDrawDoneCallback(DrawDoneCB);
}

GXInterface::~GXInterface() {
  // The retrace callback reads the device: stop it before the device goes.
  VISetPostRetraceCallback(nullptr);
  GXSetDrawDoneCallback(nullptr);
  // The video hardware may still be showing one of the buffers. The switch to black takes effect
  // only at a retrace, so it is awaited before the memory goes.
  if (VIGetNextFrameBuffer() != nullptr && p_XfbA != nullptr) {
    VISetNextFrameBuffer(nullptr);
    VISetBlack(true);
    VIFlush();
    VIWaitForRetrace();
  }
  // The copies into the frame buffers are written before their memory goes.
  if (p_XfbA != nullptr) GXHostReleaseMemory(p_XfbA, 2 * GXI_MaxExternalFrameBufferSize);
  _MEM_Free(p_XfbA);
  delete p_FrameMemory;
  delete pst_ScratchVertexBuffer;
  pst_ScratchVertexBuffer = nullptr;
  for (ColourScratch& c : ast_ColourScratch) _MEM_Free(c.pul_Colours);
  // A device created later may have taken over the instance, and its pointer must survive this
  // one.
  if (pst_Instance == this) pst_Instance = nullptr;
}

// Puts the viewport and scissor back to the whole frame and clears the frame words, so nothing the
// last frame changed leaks into this one. The texture cache is emptied because texture memory may
// have been rewritten since.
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

// Clears in one of two ways: by drawing a quad, when asked to or when the colour must stay, or by
// setting the value that the next frame buffer copy clears to.
void GXInterface::Clear(uint32_t flags, uint32_t colour) {
  GDInterface::Clear(flags, colour);
  const bool border = i_Border != 0;
  // The scissor's border is lifted for the clear, so that the margin is cleared too, and set again
  // at the end.
  if (border) Scissor(ul_FrameWidth, ul_FrameHeight, false);
  const bool depth = (flags & GDI_Cul_Clear_Depth) != 0;
  if ((flags & GDI_Cul_Clear_ByDrawing) != 0 || (flags & GDI_Cul_Clear_Colour) == 0) {
    // Clear by drawing: a sub-viewport (GDI_Cul_Clear_ByDrawing) or the depth alone.
    const bool byViewport = (flags & GDI_Cul_Clear_ByDrawing) != 0;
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
      // The quad must win everywhere, so the function is always and writing is on. The viewport's
      // depth range of 1 to 1 then gives each pixel the farthest depth, whatever z the quad has.
      GX_GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
      GX_GXSetViewport(0.0f, 0.0f, FRAME_BUFFER_WIDTH, FRAME_BUFFER_HEIGHT, 1.0f, 1.0f);
    } else {
      GX_GXSetZMode(GX_FALSE, GXI_ZMode_KeepFunc, GX_FALSE);
    }
    if (!byViewport) GX_GXSetViewport(0.0f, 0.0f, FRAME_BUFFER_WIDTH, FRAME_BUFFER_HEIGHT, 1.0f, 1.0f);
    GX_GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
    if (byViewport) GX_GXSetZCompLoc(GX_TRUE);
    // When only the depth is cleared, colour and alpha writes are both off and the quad leaves the
    // picture as it is.
    GX_GXSetColorUpdate((flags & GDI_Cul_Clear_Colour) != 0 ? GX_TRUE : GX_FALSE);
    GX_GXSetAlphaUpdate(byViewport ? GX_TRUE : GX_FALSE);
    GX_GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
    GX_GXSetNumChans(1);
    GX_GXSetNumTexGens(0);
    GX_GXSetNumTevStages(1);
    GX_GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GX_GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    if (byViewport) {
      GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    } else {
      // The depth-only quad has no vertex colour, so the channel must read its registers.
      GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
      GX_GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
      GX_GXSetChanMatColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
    }
    // The vertex colour is the engine's word as stored, read back through swap table 2.
    const uint32_t swapped = host::Reversed(colour);
    FullScreenQuad(byViewport ? 0.0f : -0.999f, byViewport, swapped);
    GXSetProjectionv(projection);
    GX_GXSetColorUpdate(GX_TRUE);
    GX_GXSetAlphaUpdate(GX_FALSE);
    if (byViewport)
      GX_GXSetViewport(viewport[0], viewport[1], viewport[2], viewport[3], viewport[4], viewport[5]);
  } else {
    // Nothing is cleared at this point: the copy at the end of Flip clears to this colour and to
    // the farthest 24-bit depth, which the following frame then starts from.
    GXSetCopyClear(SplitColour(colour), 0xFFFFFF);
    GX_GXSetZMode(depth ? GX_TRUE : GX_FALSE, GX_ALWAYS, depth ? GX_TRUE : GX_FALSE);
    // Each Flip fills one buffer and changes to the other, so it takes two to cover both.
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
  // Rectangles queued so far belong to the old setting and have to be drawn before it changes.
  GXI_RectangleBatcher::Get().Flush(this);
  i_Mul2X = on;
  GXI_gi_Mul2X = on;
  g_bTevDirty = 1;
}

// Ends the frame: draws what is pending, waits for a retrace, copies the picture out, waits for
// the GPU, shows the buffer and releases what the frame used. The order matters, because memory
// may be reused only after the GPU has passed draw-done.
void GXInterface::Flip() {
  const GXI_tdst_LoadingHooks& hooks = GXI_LoadingHooks();
  if (hooks.pfn_HomeIconShown != nullptr && hooks.pfn_DrawHomeIcon != nullptr && hooks.pfn_HomeIconShown())
    hooks.pfn_DrawHomeIcon();
  // Comes after the icon hook, so that rectangles the hook may have queued still reach this
  // picture.
  GXI_RectangleBatcher::Get().Flush(this);
  // Zero means no countdown is running. Starting from 3, the screen is unblanked in the third
  // Flip.
  if (i_UnblankCountdown != 0 && --i_UnblankCountdown == 0) {
    VISetBlack(false);
    VIFlush();
  }
  GX_GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
  GX_GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_NEVER, 0);
  GX_GXSetZCompLoc(GX_FALSE);
  Scissor(ul_FrameWidth, ul_FrameHeight, false);
  if (LOA_gb_SpeedMode != 0 && hooks.pfn_WakeLoader != nullptr) hooks.pfn_WakeLoader();
  // The clear that goes with the frame buffer copy obeys the depth, colour and alpha write masks,
  // so all three are opened or parts of the old picture would stay.
  GX_GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GX_GXSetColorUpdate(GX_TRUE);
  GX_GXSetAlphaUpdate(GX_TRUE);
  GXI_FreeFX(false);

  {
    // Holds the loop to one picture per retrace at most. The flag is cleared after the wait, so a
    // retrace that falls into the work below already counts for the next frame.
    const BAS_FrameStageScope stage(BAS_FrameStage_Retrace);
    while (i_Retrace == 0) OSSleepTicks(kOneMillisecond);
    i_Retrace = 0;
  }

  const BAS_FrameStageScope drawDone(BAS_FrameStage_DrawDone);
  if (p_CurrentXfb != nullptr) {
    GXSetDispCopyGamma(GX_GM_1_0);
    // The copy also clears the embedded frame buffer, to the value last given to GXSetCopyClear.
    GXCopyDisp(p_CurrentXfb, GX_TRUE);
  }
  // Texture memory let go of before this draw done is not read by the GPU once it has passed.
  const uint32_t retired = GXI_Texture_RetiredMark();
  // Must be cleared before the request, since the callback can come at once and its mark would be
  // wiped out.
  gbDrawDoneOccured = 0;
  GXSetDrawDone();
  // Draw-done arrives as an interrupt, so with interrupts off the loop below could only end in the
  // hang branch. The caller's setting is restored afterwards.
  const bool level = OSEnableInterrupts();
  for (int32_t sleeps = 0; gbDrawDoneOccured == 0;) {
    OSSleepTicks(kOneMillisecond);
    // The 101st sleep without an answer ends the wait, and the frame is thrown away so that the
    // program can go on.
    if (++sleeps > kGpuHangSleeps) {
      OSReport("\nGPU hang !!!!!!!!!!!!");
      AbortFrame();
      break;
    }
  }
  OSRestoreInterrupts(level);
  GXI_Texture_FreeRetired(retired);

  // The buffer is shown only now that the copy into it is complete; drawing then moves on to the
  // other one.
  if (p_CurrentXfb != nullptr) {
    VISetNextFrameBuffer(p_CurrentXfb);
    VIFlush();
    p_CurrentXfb = p_CurrentXfb == p_XfbA ? p_XfbB : p_XfbA;
  }
  GXI_FreeFX(false);
  GX_GXSetAlphaUpdate(GX_FALSE);
  GXInvalidateTexAll();
  if (p_FrameMemory != nullptr) {
    // Releases everything GetFrameMemory gave out during this frame. It has to follow the
    // draw-done wait, because the GPU reads vertex arrays from this memory.
    p_FrameMemory->FreeMarker(ul_FrameMarker);
    ul_FrameMarker = p_FrameMemory->GetMarker();
  }
}

// The memory is not freed piece by piece and lasts until the next Flip, so no pointer to it may be
// kept across frames. Null means there is no frame stack, and callers need another way.
void* GXInterface::GetFrameMemory(uint32_t size, uint32_t alignment) {
  return p_FrameMemory != nullptr ? p_FrameMemory->AllocAligned(size, alignment) : nullptr;
}

// Leaves GX and the display usable after a hang: black screen, drop the queued commands, clean
// both frame buffers, then set the hardware states up anew.
void GXInterface::AbortFrame() {
  OSReport("Abort frame...\n");
  VISetBlack(true);
  VIFlush();
  // Taken off so that no draw-done raised during the abort reaches the flag; it is put back after
  // the clearing copies.
  GXSetDrawDoneCallback(nullptr);
  GXAbortFrame();
  VIWaitForRetrace();
  GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
  if (p_XfbA != nullptr) {
    // Buffer A is copied twice on purpose. The first copy still holds the broken picture but
    // clears the embedded buffer behind it, so B and then A again receive black.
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

// Decodes one texel on the CPU. A result of 0 stands for missing data, a place outside the data or
// a transparent texel; opaque texels have 0xFF in the low byte.
uint32_t GXI_GetCmprTexel(const uint8_t* data, uint32_t size, uint32_t width, uint32_t height, float u,
                          float v) {
  if (data == nullptr || width == 0 || height == 0) return 0;
  auto coordinate = [](float t, uint32_t extent) {
    // Keeps the fraction, so coordinates repeat: -0.25 becomes 0.75, which is texel 6 of 8. A tiny
    // negative value can round up to exactly 1, hence the limit to the last texel.
    const float f = t - std::floor(t);
    const uint32_t c = static_cast<uint32_t>(static_cast<float>(extent) * f);
    return c < extent ? c : extent - 1;
  };
  const uint32_t x = coordinate(u, width), y = coordinate(v, height);
  // CMPR stores tiles of 8 x 8 texels, each made of four 4 x 4 blocks of 8 bytes. At width 16,
  // texel (13, 5) lies in tile 1, right-hand and lower block: (4 + 1 + 2) x 8 = byte 56.
  const size_t block =
      ((static_cast<size_t>(width / 8) * (y / 8) + x / 8) * 4 + ((x / 4) & 1) + ((y / 4) & 1) * 2) * 8;
  if (block + 8 > size) return 0;
  const uint8_t* b = data + block;
  host::ByteReader colours(b, 4, host::Endian::kBig);
  const uint32_t c0 = colours.U16(), c1 = colours.U16();
  // Each row is one byte with its leftmost texel in the top two bits. Texel (13, 5) is column 1 of
  // row 1: byte 5 of the block, shifted right by 4.
  const uint32_t index = (b[4 + (y & 3)] >> (6 - 2 * (x & 3))) & 3;
  struct Rgb {
    uint32_t r, g, b;
  };
  auto expand = [](uint32_t c) {
    const uint32_t r = c >> 11, g = (c >> 5) & 63, bl = c & 31;
    // The top bits are repeated at the bottom so that the full range is reached: 31 becomes 248 |
    // 7 = 255, and 16 becomes 128 | 4 = 132.
    return Rgb{r << 3 | r >> 2, g << 2 | g >> 4, bl << 3 | bl >> 2};
  };
  const Rgb a = expand(c0), e = expand(c1);
  Rgb out;
  if (index == 0) {
    out = a;
  } else if (index == 1) {
    out = e;
  } else if (c1 >= c0) {
    // The order of the two colours selects the kind of block. When the first is not the larger,
    // index 2 is their average and index 3 is transparent; otherwise both are steps of a third
    // between them.
    if (index == 3) return 0;
    out = {(a.r + e.r) / 2, (a.g + e.g) / 2, (a.b + e.b) / 2};
  } else if (index == 2) {
    out = {(2 * a.r + e.r) / 3, (2 * a.g + e.g) / 3, (2 * a.b + e.b) / 3};
  } else {
    out = {(a.r + 2 * e.r) / 3, (a.g + 2 * e.g) / 3, (a.b + 2 * e.b) / 3};
  }
  // Blue goes in the top byte and alpha in the lowest, so pure red is 0x0000FFFF.
  return out.b << 24 | out.g << 16 | out.r << 8 | 0xFFu;
}

// ---- The base's operations on GX ----------------------------------------------------------------------

void GXInterface::SetViewMatrix(MATH_tdst_Matrix_* matrix) {
  GXI_SetViewMatrix(matrix, ul_DrawMask, ul_ObjectDrawFlags);
}

// Copies the camera and the screen format into one record, lets GXI_SetProjectionMatrix fill in
// the results, and carries the matrix and the real viewport origin back to the camera. It
// therefore changes the camera it is given.
void GXInterface::SetProjectionMatrix(CAM_tdst_Camera_* c) {
  if (c == nullptr) return;
  GXI_tdst_Projection p = {};
  p.ul_Perspective = (c->ul_Flags & CAM_Cul_Flags_Perspective) != 0 ? 1 : 0;
  p.f_FieldOfVision = c->f_FieldOfVision;
  p.f_Near = c->f_NearPlane, p.f_Far = c->f_FarPlane;
  p.f_YoverX = c->f_YoverX;
  p.f_ViewportLeft = c->f_ViewportLeft, p.f_ViewportTop = c->f_ViewportTop;
  p.f_ViewportWidth = c->f_ViewportWidth, p.f_ViewportHeight = c->f_ViewportHeight;
  p.f_ViewportRatio = c->f_ViewportRatio;
  p.f_IsoSize = c->f_IsoSize, p.f_IsoFactor = c->f_IsoFactor;
  p.ul_FitFlags = st_ScreenFormat.ul_Flags;
  p.f_PixelYoverX = st_ScreenFormat.f_PixelYoverX;
  p.f_ScreenYoverX = st_ScreenFormat.f_ScreenYoverX;
  p.ul_RatioMode = st_ScreenFormat.l_ScreenRatioConst;
  // A display size of zero stands for the whole frame buffer.
  p.l_DisplayWidth = l_Width != 0 ? l_Width : static_cast<int32_t>(FRAME_BUFFER_WIDTH);
  p.l_DisplayHeight = l_Height != 0 ? l_Height : static_cast<int32_t>(FRAME_BUFFER_HEIGHT);
  // A width of zero marks a viewport that has not been set; after the projection is made, the
  // camera gets the full screen.
  const bool reset = c->f_ViewportWidth == 0.0f;
  GXI_SetProjectionMatrix(this, &p);
  if (reset) {
    CAM_ResizeViewport(c, 1.0f, 1.0f);
    c->f_ViewportLeft = c->f_ViewportTop = 0.0f;
  }
  c->l_ViewportRealLeft = p.l_RealLeft, c->l_ViewportRealTop = p.l_RealTop;
  MATH_tdst_Matrix_& m = c->st_ProjectionMatrix;
  // The engine matrix holds the projection as rows I, J, K, T with the fourth components in the scale
  // words: the transpose of GX's 4 x 4.
  float* rows[4] = {&m.I.x, &m.J.x, &m.K.x, &m.T.x};
  // Rows and columns change places: st_Matrix[1][3] lands in rows[3][1], the y of T.
  for (int r = 0; r < 4; ++r) {
    rows[r][0] = p.st_Matrix[0][r], rows[r][1] = p.st_Matrix[1][r], rows[r][2] = p.st_Matrix[2][r];
    rows[r][3] = p.st_Matrix[3][r];
  }
  m.lType &= ~MATH_Ci_LinearMask;
}

void GXInterface::SetTexGen(GDI_TexGenSource source, MATH_tdst_Matrix_* matrix) {
  GXI_SetTexGen(this, static_cast<uint32_t>(source), matrix);
}

// The request sees the object's flags as they are now, or 0 when no object is being drawn.
uint32_t GXInterface::Request(uint32_t kind, uintptr_t data) {
  const GXI_tdst_RequestState state = {
      ul_DrawMask, pst_CurrentGraphicObject != nullptr ? pst_CurrentGraphicObject->ul_Flags : 0};
  return static_cast<uint32_t>(GXI_l_Request(this, kind, data, &state));
}

void GXInterface::SetTextureBlending(uint32_t texture, uint32_t flags, uint32_t extra, int32_t custom) {
  // The material's local alpha is the constant alpha of the levels that ask for it (flag 0x400).
  if ((flags & GXI_Cul_ConstantAlpha) != 0) GXI_guc_ConstantAlpha = uc_LocalAlpha;
  GXI_SetTextureBlending(this, texture, flags, extra, custom != 0);
}

// The pointers in apst_LightSent are left as they are; uc_LightCount bounds every search of them,
// so old ones are not found.
void GXInterface::ResetLights() {
  uc_LightCount = 0;
  ul_LightMask = 0;
}

void GXInterface::SetLight(LIGHT_tdst_Light_* light, GDI_LightType type) {
  if (light == nullptr) return;
  const int32_t n = GXI_SetLight(this, static_cast<uint32_t>(type), light->ul_Color, &LIGHT_gst_LP,
                                 &LIGHT_gst_NIM, light->f_Far);
  // A negative slot means the light was not taken. The pointer is stored under its slot so that
  // ChangeLightColorForCartoon can find the slot from the light again.
  if (n >= 0) apst_LightSent[n] = light;
}

void GXInterface::SetAmbientColor(uint32_t colour) { GXI_SetAmbientColor(this, colour); }

void GXInterface::ModulateLightsAndAmbientWithColor(uint32_t colour) {
  GXI_ModulateLightsAndAmbientWithColor(this, colour);
}

// Looks the light up among the first four slots, the last match counting, and does nothing for one
// that was not sent. The new constant colour goes into pul_ComputeArea[1], where the draw
// functions read it, and the draw is switched from vertex colours to that constant.
void GXInterface::ChangeLightColorForCartoon(LIGHT_tdst_Light_* light) {
  int32_t n = -1;
  for (int32_t i = 0; i < uc_LightCount && i < 4; ++i)
    if (apst_LightSent[i] == light) n = i;
  if (n < 0 || pul_ComputeArea == nullptr) return;
  pul_ComputeArea[1] = GXI_ChangeLightColorForCartoon(this, n, pul_ComputeArea[1]);
  ul_UseVertexColors = 0;
  ul_UseConstantColor = 1;
}

void GXInterface::DrawRectangle(float x, float y, float w, float h, uint32_t colour, uint32_t flags) {
  GXI_DrawRectangle(this, x, y, w, h, colour, flags);
}

void GXInterface::DrawLineStrips(MATH_tdst_Vector_* points, uint32_t count, uint32_t colour, uint32_t first,
                                 uint32_t number, float width) {
  GXI_DrawLineStrips(this, points, count, colour, first, number, width);
}

namespace {

GXI_tdst_Element ElementOf(const GEO_IndexBuffer& ib) {
  GXI_tdst_Element e = {};
  e.p_DisplayList = ib.GetBlock();
  e.ul_Size = ib.GetBlockSize();
  e.uc_Index16 = ib.IsWide() ? 1 : 0;
  e.uc_NormalSlot = ib.GetSlot(GEO_IB_Normal), e.uc_ColourSlot = ib.GetSlot(GEO_IB_Color);
  e.uc_UV0Slot = ib.GetSlot(GEO_IB_TexCoord0), e.uc_UV1Slot = ib.GetSlot(GEO_IB_TexCoord1);
  // 0xFFFF marks a slot without a blend matrix. Only the buckets of a skinned mesh replace it, in
  // DrawTriangles.
  for (uint16_t& m : e.auw_Matrices) m = 0xFFFF;
  return e;
}

// An array of `count` colour words for one draw: frame memory, or without it (a device made before the
// memory banks) the device's scratch array `which`, which the next draw may reuse (GX fetches the
// vertices when the draw command is called). Null when neither has room.
uint32_t* DrawColours(GXInterface* device, uint32_t count, uint32_t which) {
  // The limit keeps count x 4 within 32 bits: 0x3FFFFFFF entries are 0xFFFFFFFC bytes.
  if (count == 0 || count > 0x3FFFFFFFu) return nullptr;
  if (void* p = device->GetFrameMemory(count * 4u, 32)) return static_cast<uint32_t*>(p);
  GXInterface::ColourScratch& s = device->ast_ColourScratch[which];
  if (s.ul_Count < count) {
    // The old contents are not carried over, as each draw fills the array anew. On failure the
    // smaller array stays owned by the device.
    auto* grown = static_cast<uint32_t*>(_MEM_p_Alloc(count * 4u, "GXI_Colours"));
    if (grown == nullptr) return nullptr;
    _MEM_Free(s.pul_Colours);
    s = {grown, count};
  }
  return s.pul_Colours;
}

}  // namespace

// Collects the mesh's streams, makes the constant and masked colour arrays, and passes it all on
// as one of three kinds of draw: instanced, plain or skinned in buckets.
void GXInterface::DrawTriangles() {
  const bool stitched = pst_OverrideIndexBuffer != nullptr && uc_OverrideIndexBufferCount != 0;
  GEO_IndexBuffer* ib = stitched ? pst_OverrideIndexBuffer : pst_IndexBuffer;
  if (ib == nullptr || ib->GetBlock() == nullptr) return;
  GXI_tdst_MeshBuffers b = {};
  auto stream = [&](uint32_t s, GXI_tdst_Stream* out, uint32_t* count = nullptr) {
    // Searches from the last bound buffer to the first, so for each attribute a later buffer
    // overrides an earlier one; buffers without that attribute are passed over. At most eight are
    // looked at.
    for (uint32_t i = ul_BoundVertexBufferCount > 8 ? 8 : ul_BoundVertexBufferCount; i-- > 0;) {
      const GEO_VertexBuffer* vb = apst_BoundVertexBuffers[i];
      if (vb == nullptr || vb->GetCount(s) == 0 || vb->GetData(s) == nullptr) continue;
      *out = {vb->GetData(s), vb->GetCount(s) * vb->GetStride(s), vb->GetStride(s)};
      if (count != nullptr) *count = vb->GetCount(s);
      return true;
    }
    return false;
  };
  uint32_t positions = 0, colours = 0;
  // Positions are the one stream a draw cannot do without; the others only set their flags when
  // found.
  if (!stream(GEO_VB_Position, &b.st_Position, &positions)) return;
  stream(GEO_VB_Normal, &b.st_Normal);
  b.b_HasColourBuffer = stream(GEO_VB_Color, &b.st_Colour, &colours);
  b.b_HasUV0Buffer = stream(GEO_VB_TexCoord0, &b.st_UV0);
  b.b_HasUV1Buffer = ul_UVSet != 0 && stream(GEO_VB_TexCoord1, &b.st_UV1);
  // Without a compute area the constant is opaque white and the mask changes nothing.
  const uint32_t constant = pul_ComputeArea != nullptr ? pul_ComputeArea[1] : 0xFFFFFFFFu;
  const uint32_t mask = pul_ComputeArea != nullptr ? pul_ComputeArea[2] : 0;
  // The constant-colour stream: one colour word per entry, filled with the draw's constant colour, as
  // long as the colour indices reach (the positions when the mesh has no colours of its own).
  const uint32_t constantCount = colours > positions ? colours : positions;
  // Array 0 is for the constant and array 1 for the masked colours. Both can be needed in one
  // draw, so they must not share a number.
  if (uint32_t* c = DrawColours(this, constantCount, 0)) {
    for (uint32_t i = 0; i < constantCount; ++i) c[i] = constant;
    b.st_ConstantColour = {c, constantCount * 4u, 4};
  }
  // Host: the colour mask is applied to a frame copy of the colours, so the mesh's own colours stay as
  // they were loaded (the console XORed them in place, again at every draw).
  if (mask != 0 && b.b_HasColourBuffer) {
    // Copied entry by entry because the source stride may be larger than 4, while the copy is
    // packed. The mask is not applied here: it travels in the draw state, and pul_Colours marks
    // the colours that may be written to.
    if (uint32_t* c = DrawColours(this, colours, 1)) {
      const auto* src = static_cast<const uint8_t*>(b.st_Colour.p_Data);
      for (uint32_t i = 0; i < colours; ++i)
        std::memcpy(&c[i], src + static_cast<size_t>(i) * b.st_Colour.uc_Stride, 4);
      b.st_Colour = {c, colours * 4u, 4};
      b.pul_Colours = c;
      b.ul_ColourCount = colours;
    }
  }
  GXI_tdst_DrawState st = {ul_DrawMask,
                           pst_CurrentGraphicObject != nullptr ? pst_CurrentGraphicObject->ul_Flags : 0,
                           mask,
                           constant,
                           ul_UseVertexColors,
                           ul_UseConstantColor};
  if (!stitched && pv_DrawInstances != nullptr) {
    const GXI_tdst_Element e = ElementOf(*ib);
    GXI_DrawInstancedTriangles(this, &st, &b, &e, pv_DrawInstances, ul_DrawInstanceStride,
                               ul_DrawInstanceCount, pst_DrawInstanceLean);
  } else if (!stitched) {
    const GXI_tdst_Element e = ElementOf(*ib);
    GXI_DrawTriangles(this, &st, &b, &e, 1, false);
  } else {
    // The buckets of a skinned element, each with the blend matrices its vertices name.
    GXI_tdst_Element elements[255];
    // The override pointer is the first of an array of buckets, so it must be stepped through as
    // buckets, which carry their matrix list as well, and not as plain index buffers.
    const auto* buckets = static_cast<const GEO_tdst_StitchBucket_*>(pst_OverrideIndexBuffer);
    uint32_t n = 0;
    for (uint32_t i = 0; i < uc_OverrideIndexBufferCount; ++i) {
      // Buckets without draw commands take no place: five buckets with one empty give n = 4.
      if (buckets[i].GetBlock() == nullptr) continue;
      GXI_tdst_Element& e = elements[n++];
      e = ElementOf(buckets[i]);
      for (uint32_t j = 0; j < GEO_C_NbBucketMatrices; ++j) e.auw_Matrices[j] = buckets[i].auw_Blends[j];
    }
    GXI_DrawTriangles(this, &st, &b, elements, n, true);
  }
  // The draw receives its state by pointer, and this field is copied back so that the device
  // follows a change made to it.
  ul_UseConstantColor = st.ul_UseConstantColor;
}

// Draws triangles given as index records by building a temporary index buffer for them. `points`
// need not belong to the current object, but colours and coordinates are used only where the
// current geometry tells how long their arrays are.
void GXInterface::DrawIndexedTriangles(GEO_tdst_ElementIndexedTriangles_* element, MATH_tdst_Vector_* points,
                                       GEO_tdst_UV_* uvs, uint32_t count) {
  if (element == nullptr || element->dst_Triangle == nullptr || element->l_NbTriangles == 0 ||
      points == nullptr || count == 0 || count > 0xFFFFu)
    return;
  // The geometry being drawn tells how far its colour and coordinate arrays reach.
  const GRO_tdst_Struct_* current = pst_CurrentGraphicObject;
  const GEO_tdst_Object_* mesh = current != nullptr && GEO_TypeOf(current) == GEO_C_TypeGeometric
                                     ? reinterpret_cast<const GEO_tdst_Object_*>(current)
                                     : nullptr;
  // The length of `uvs` is known only if it is one of the mesh's own two arrays. Otherwise the
  // count stays 0 and the triangles are drawn without coordinates.
  uint32_t uvCount = 0;
  if (mesh != nullptr && uvs != nullptr) {
    if (uvs == mesh->dst_UV && mesh->l_NbUVs > 0)
      uvCount = static_cast<uint32_t>(mesh->l_NbUVs);
    else if (uvs == mesh->dst_UV1 && mesh->l_NbUVs1 > 0)
      uvCount = static_cast<uint32_t>(mesh->l_NbUVs1);
  }
  // Coordinate indices are 16 bits wide here, so a larger array is not used at all.
  if (uvCount > 0xFFFFu) uvCount = 0;
  // The per-point colours follow their count word; they serve only when there is one for every point.
  const uint32_t* pointColours =
      mesh != nullptr && mesh->dul_PointColors != nullptr && mesh->ul_NbPointColors >= count
          ? mesh->dul_PointColors + 1
          : nullptr;
  uint32_t kept = 0;
  // Counting and filling must use this same test, because the buffer is sized from the count. Of
  // ten triangles with one index out of range, nine are kept and 27 corners are written.
  auto valid = [&](const GEO_tdst_IndexedTriangle_& t) {
    for (uint32_t k = 0; k < 3; ++k)
      if (t.auw_Index[k] >= count || (uvCount != 0 && t.auw_UV[k] >= uvCount)) return false;
    return true;
  };
  for (uint32_t i = 0; i < element->l_NbTriangles; ++i) kept += valid(element->dst_Triangle[i]) ? 1u : 0u;
  if (kept == 0) return;

  // The draw command: per corner the point index (position and colour) and the coordinate index.
  const uint32_t mask = GEO_IB_Cul_Position | GEO_IB_Cul_Color | (uvCount != 0 ? GEO_IB_Cul_TexCoord0 : 0u);
  GEO_IndexBuffer ib;
  // Frame memory is tried first and the second bank only when that fails; if both do, the draw is
  // dropped.
  if (!ib.Create(GEO_IndexBuffer::Usage_FrameMemory, 3 * kept, 1, mask, 0) &&
      !ib.Create(GEO_IndexBuffer::Usage_Mem2, 3 * kept, 1, mask, 0))
    return;
  uint32_t v = 0;
  for (uint32_t i = 0; i < element->l_NbTriangles; ++i) {
    const GEO_tdst_IndexedTriangle_& t = element->dst_Triangle[i];
    if (!valid(t)) continue;
    // v runs on across triangles and moves only for valid ones, so the corners are packed without
    // gaps.
    for (uint32_t k = 0; k < 3; ++k, ++v) {
      ib.SetPositionIndex(v, t.auw_Index[k]);
      ib.SetColorIndex(v, t.auw_Index[k]);
      if (uvCount != 0) ib.SetTexCoord0Index(v, t.auw_UV[k]);
    }
  }
  // Must come before ElementOf reads the block and its size for the draw.
  ib.Unlock();

  GXI_tdst_MeshBuffers b = {};
  b.st_Position = {points, count * static_cast<uint32_t>(sizeof(MATH_tdst_Vector_)),
                   static_cast<uint8_t>(sizeof(MATH_tdst_Vector_))};
  if (uvCount != 0) {
    b.st_UV0 = {uvs, uvCount * static_cast<uint32_t>(sizeof(GEO_tdst_UV_)),
                static_cast<uint8_t>(sizeof(GEO_tdst_UV_))};
    b.b_HasUV0Buffer = true;
  }
  const uint32_t constant = pul_ComputeArea != nullptr ? pul_ComputeArea[1] : 0xFFFFFFFFu;
  const uint32_t colourMask = pul_ComputeArea != nullptr ? pul_ComputeArea[2] : 0;
  // One entry per point is enough, since the colour index of a corner is its point index.
  if (uint32_t* c = DrawColours(this, count, 0)) {
    for (uint32_t i = 0; i < count; ++i) c[i] = constant;
    b.st_ConstantColour = {c, count * 4u, 4};
  }
  if (pointColours != nullptr) {
    b.st_Colour = {pointColours, count * 4u, 4};
    b.b_HasColourBuffer = true;
    // The colour mask goes onto a frame copy, so the geometry's colours stay as the caller wrote them.
    if (colourMask != 0) {
      // The masked draw is given up when there is no room for the copy, so the caller's colours
      // are not written to.
      uint32_t* c = DrawColours(this, count, 1);
      if (c == nullptr) return;
      std::memcpy(c, pointColours, count * 4u);
      b.st_Colour = {c, count * 4u, 4};
      b.pul_Colours = c;
      b.ul_ColourCount = count;
    }
  }
  GXI_tdst_DrawState st = {
      ul_DrawMask,        pst_CurrentGraphicObject != nullptr ? pst_CurrentGraphicObject->ul_Flags : 0,
      colourMask,         constant,
      ul_UseVertexColors, ul_UseConstantColor};
  const GXI_tdst_Element e = ElementOf(ib);
  GXI_DrawTriangles(this, &st, &b, &e, 1, false);
  ul_UseConstantColor = st.ul_UseConstantColor;
}

void GXInterface::BeforeStitching(OBJ_tdst_GameObject_* object) {
  uint32_t count = 0;
  const MATH_tdst_Matrix_* blends = GEO_SKN_pst_GetBlendMatrices(object, &count);
  // An object without blend matrices leaves the stitching state as it was.
  if (blends != nullptr) GXI_BeforeStitching(this, blends, count);
}

void GXInterface::DrawRectangle(const GDI_tdst_RectExInfo_& r) {
  const float st[4] = {r.f_S0, r.f_T0, r.f_S1, r.f_T1};
  GXI_DrawRectangleEx(this, r.ast_Corners, r.f_Depth, st, r.aul_Colors, r.ul_BlendingFlags, r.ul_Texture,
                      r.ul_Options);
}

void GXInterface::LoadTexture(TEX_tdst_Data_*, TEX_tdst_File_Desc_* d, uint32_t index) {
  if (d == nullptr) return;
  GXI_tdst_TextureDesc t = {};
  t.w_Width = d->uw_Width;
  t.w_Height = d->uw_Height;
  t.uc_BitsPerPixel = d->uc_BPP;
  // Only the block-compressed format has a number of its own on this side; the others are passed
  // through unchanged.
  t.uc_SourceFormat = d->st_Tex.uc_Format == TEX_FF_Block8 ? GXI_Cuc_SourceDXT1 : d->st_Tex.uc_Format;
  t.uc_MipmapLevels = d->uc_NbMipmaps;
  t.f_LodBias = d->f_LodBias;
  t.p_Data = static_cast<const uint8_t*>(d->p_Bitmap);
  t.ul_DataSize = d->ul_BitmapSize;
  t.p_Mask = static_cast<const uint8_t*>(d->p_Bitmap2);
  t.ul_MaskSize = d->ul_Bitmap2Size;
  GXI_Texture_Load(this, &t, index);
}

void GXInterface::LoadPalette(TEX_tdst_Palette_* palette, uint32_t index) {
  if (palette == nullptr || palette->pul_Color == nullptr) return;
  // The record's flags: bit 0x1 sixteen colours (from 48 or 64 bytes), bit 0x2 colours with alpha.
  const bool sixteen = (palette->uc_Flags & TEX_Cuc_Pal_16From48) != 0;
  GXI_tdst_Palette p = {};
  p.ul_Flags = (sixteen ? 0x1u : 0u) | ((palette->uc_Flags & TEX_Cuc_Pal_32Bits) != 0 ? 0x2u : 0u);
  // The caller's array must hold this many words, 16 or 256, as the length is not checked.
  p.ul_ColourCount = sixteen ? 16 : 256;
  // The colours are 0xAARRGGBB words. The RGB565 conversion reads an entry's bytes as the console's
  // memory holds the word (alpha first), the RGB5A3 one in the opposite order: host words are handed
  // to each in the order it reads.
  uint8_t bytes[256 * 4];
  if ((p.ul_Flags & 0x2u) == 0) {
    for (uint32_t i = 0; i < p.ul_ColourCount; ++i) {
      // 0xFF102030 is laid out as the bytes FF 10 20 30, whatever the byte order of the host.
      const uint32_t c = palette->pul_Color[i];
      bytes[4 * i] = static_cast<uint8_t>(c >> 24), bytes[4 * i + 1] = static_cast<uint8_t>(c >> 16);
      bytes[4 * i + 2] = static_cast<uint8_t>(c >> 8), bytes[4 * i + 3] = static_cast<uint8_t>(c);
    }
    // The array lives only until this function returns, so GXI_Palette_Load must have finished
    // reading it by then.
    p.p_Colours = bytes;
  } else {
    p.p_Colours = reinterpret_cast<const uint8_t*>(palette->pul_Color);
  }
  GXI_Palette_Load(this, &p, index);
}

int32_t GXInterface::InitTexture(uint32_t textures, uint32_t palettes) {
  return GXI_l_Texture_Init(this, textures, palettes);
}

void GXInterface::SetTexturePalette(uint32_t texture, uint32_t source, uint32_t palette, uint32_t alternate) {
  GXI_Set_Texture_Palette(this, static_cast<int32_t>(texture), static_cast<int32_t>(source),
                          static_cast<int32_t>(palette), static_cast<int32_t>(alternate));
}

void GXInterface::UnloadAllTextures() { GXI_Texture_UnloadAll(this); }
void GXInterface::UnloadTexture(uint32_t index) { GXI_Texture_Unload(this, index); }
void GXInterface::UnloadPalette(uint32_t index) { GXI_Palette_Unload(this, index); }

// Reads the base level of a CMPR texture only. An index past the table, another format or missing
// data all give 0.
uint32_t GXInterface::GetTexel(uint32_t texture, const GEO_tdst_UV_& uv) {
  if (gs_st_Textures.dst_Textures == nullptr || texture >= gs_st_Textures.ul_TextureCount) return 0;
  const GXI_tdst_Texture& e = gs_st_Textures.dst_Textures[texture];
  if (e.ul_Format != GX_TF_CMPR || e.p_Data == nullptr) return 0;
  // Asks for the size without mipmaps, which bounds the lookup to the base level.
  const uint32_t size = GXGetTexBufferSize(e.w_Width, e.w_Height, GX_TF_CMPR, GX_FALSE, 0);
  return GXI_GetCmprTexel(e.p_Data, size, e.w_Width, e.w_Height, uv.fU, uv.fV);
}

void* GXInterface::CreateCustomTexture(uint32_t width, uint32_t height, void* data, uint8_t format,
                                       void* palette) {
  // The image's size follows from its format: 4 bits a texel for DXT1, 8 for the indexed one.
  const uint64_t texels = static_cast<uint64_t>(width) * height;
  // 256 x 128 is 32768 texels, so 16384 bytes for DXT1 and 32768 for the indexed format. The
  // product is made in 64 bits so that an oversized image is refused, not wrapped.
  const uint64_t size = format == GXITexture::Cul_FormatDXT1 ? texels / 2 : texels;
  if (size > 0xFFFFFFFFu) return nullptr;
  return new (std::nothrow)
      GXITexture(width, height, static_cast<const uint8_t*>(data), static_cast<uint32_t>(size), format,
                 static_cast<const uint8_t*>(palette));
}

void* GXInterface::CreateShadowTexture(uint32_t width, uint32_t height) {
  return new (std::nothrow) GXITexture(width, height);
}
void* GXInterface::CreateFlashTexture(uint32_t width, uint32_t height) {
  return new (std::nothrow) GXITexture(width, height, true);
}
void* GXInterface::CreateBinkTexture(uint32_t width, uint32_t height) {
  return new (std::nothrow) GXITexture(width, height, true);
}
// The pointer must come from one of the Create functions above, whose caller owns it. The cast
// gives the type back so that the destructor runs; null is allowed.
void GXInterface::FreeCustomTexture(void* texture) { delete static_cast<GXITexture*>(texture); }
void GXInterface::CopyToTexture(void* texture) {
  if (texture != nullptr) static_cast<GXITexture*>(texture)->CopyFromFB();
}

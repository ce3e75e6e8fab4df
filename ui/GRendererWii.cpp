// The GX renderer of the Flash kit: state, displays, blend modes, masks, draws and render synchronisation.
#include "ui/GRendererWii.h"

#include <bit>
#include <new>

#include "platform/gx/mtx.h"
#include "platform/host/bytes.h"
#include "platform/os/os.h"
#include "platform/vi/vi.h"

namespace {

// The arguments of GXSetBlendMode that change with the blend type.
struct BlendRow {
  GXBlendMode mode;
  GXBlendFactor src, dst;
};

// With source 200 at alpha 0.5 over destination 100, normal gives 100 + 50 = 150 and Add gives 100
// + 100 = 200. GX_BM_NONE writes the source unblended, and GX_BM_SUBTRACT ignores the factors.
BlendRow BlendFor(uint32_t type) {
  switch (type) {
    case GRenderer::Blend_Multiply:
      return {GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_INVSRCALPHA};
    case GRenderer::Blend_Screen:
    case GRenderer::Blend_Lighten:
    case GRenderer::Blend_Darken:
    case GRenderer::Blend_Difference:
    case 15:  // the first value past the kit's types
      return {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO};
    case GRenderer::Blend_Add:
      return {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE};
    case GRenderer::Blend_Subtract:
      return {GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE};
    default:  // none, normal, layer, invert to hard light, and 16 or more
      return {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA};
  }
}

// The kit's 32-bit vertex colours: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
void SendColour(uint32_t c) {
  // 0x80FF4020 goes out as red 0x20, green 0x40, blue 0xFF, alpha 0x80.
  GXColor4u8(static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
             static_cast<uint8_t>(c >> 24));
}

// The player's vertices are host structures, read through the bounded reader in the host's order.
static_assert(std::endian::native == std::endian::little, "vertex words are read little-endian");

// One vertex of the player's array: position, then the colour and the factor colour of the formats
// that have them.
struct KitVertex {
  int16_t sX, sY;
  uint32_t ulColour;
  uint32_t ulFactor;
};

// The fields must be read in stored order, since the reader moves on with each call. A colour the
// format lacks stays 0.
KitVertex ReadKitVertex(const uint8_t* v, int size) {
  host::ByteReader r(v, static_cast<size_t>(size));
  KitVertex k{};
  k.sX = r.S16();
  k.sY = r.S16();
  if (size >= 8) k.ulColour = r.U32();
  if (size >= 12) k.ulFactor = r.U32();
  return k;
}

// A position takes 4 bytes and each colour 4 more. For any other format the 0 makes
// DrawIndexedTriList draw nothing.
int VertexSize(GRenderer::VertexFormat f) {
  switch (f) {
    case GRenderer::Vertex_XY16i:
      return 4;
    case GRenderer::Vertex_XY16iC32:
      return 8;
    case GRenderer::Vertex_XY16iCF32:
      return 12;
    default:
      return 0;
  }
}

// ---- Draw synchronisation state, shared by every draw-sync object -----------------------------------------

struct DrawSyncState {
  bool initialised = false;
  uint32_t objects = 0;
  uint32_t awaited = 0;  // 0: nobody waits
  uint16_t last = 0;
  uint32_t wraps = 0;
  OSThreadQueue queue;
};
DrawSyncState g_Sync;

}  // namespace

// ---- Render synchronisation -----------------------------------------------------------------------------

void GRenderSyncWii_DrawDone::WaitFence(uint32_t) { GXDrawDone(); }

// The queue and the callback serve all objects, so only the first constructor sets them up. The
// queue comes first, because the callback may wake threads on it.
GRenderSyncWii_DrawSync::GRenderSyncWii_DrawSync() {
  g_Sync.wraps = 0;
  if (!g_Sync.initialised) {
    OSInitThreadQueue(&g_Sync.queue);
    GXSetDrawSyncCallback(&GRenderSyncWii_DrawSync::OnDrawSync);
    g_Sync.initialised = true;
  }
  ++g_Sync.objects;
}

GRenderSyncWii_DrawSync::~GRenderSyncWii_DrawSync() { --g_Sync.objects; }

uint32_t GRenderSyncWii_DrawSync::GetWrapCount() { return g_Sync.wraps; }

// Joins the 16-bit token with the wrap count to compare it with a 32-bit fence. With wraps 1 and
// last token 5, seen is 65541: fence 65541 is done, 65542 still pending.
bool GRenderSyncWii_DrawSync::FencePending(uint32_t fence) {
  const uint32_t seen = (g_Sync.wraps << 16) | g_Sync.last;
  return seen < fence || (g_Sync.wraps == 0 && (fence & ~0xFFFFu) != 0);
}

// A token lower than the last is taken as the 16 bits running over: 0 after 65535 raises wraps
// from 0 to 1 and the joined value from 65535 to 65536. The waiting thread is woken only once its
// fence is reached.
void GRenderSyncWii_DrawSync::OnDrawSync(uint16_t token) {
  if (token < g_Sync.last) ++g_Sync.wraps;
  g_Sync.last = token;
  if (g_Sync.awaited != 0 && !FencePending(g_Sync.awaited)) OSWakeupThread(&g_Sync.queue);
}

// GX carries only the low 16 bits while the caller gets the full count: fence 65541 is sent as
// token 5.
uint32_t GRenderSyncWii_DrawSync::SetFence() {
  GXSetDrawSync(static_cast<uint16_t>(m_ulFenceCounter));
  const uint32_t fence = m_ulFenceCounter;
  ++m_ulFenceCounter;
  return fence;
}

void GRenderSyncWii_DrawSync::WaitFence(uint32_t fence) {
  while (FencePending(fence)) {
    // A token still sitting in the command buffer would never reach the GPU, and the wait would
    // not end.
    GXFlush();
    const bool level = OSDisableInterrupts();
    // Tested again with interrupts off: the token may have arrived since the loop's test, and its
    // wake-up would then come before the sleep and be lost.
    if (FencePending(fence)) {
      g_Sync.awaited = fence == 0 ? 1 : fence;
      OSSleepThread(&g_Sync.queue);
      g_Sync.awaited = 0;
    }
    OSRestoreInterrupts(level);
  }
}

void GRenderSyncWii_DrawSync::BeginFrame() {
  if (g_Sync.wraps != 0) m_ulFenceCounter = 0;
  g_Sync.wraps = 0;
}

// ---- Renderer: state ------------------------------------------------------------------------------------

GRendererWiiImpl::GRendererWiiImpl() {
  m_Viewport = GViewport();
  m_Viewport.Width = 1;
  m_Viewport.Height = 1;
}

GRendererWiiImpl::~GRendererWiiImpl() { Clear(); }

// Both pointers are kept but not owned, so the caller must keep the objects alive. Draw, mask and
// blend calls return at once until the flag is set here.
int32_t GRendererWiiImpl::SetDependentVideoMode(GXRenderModeObj* mode, GRenderSyncWii* sync, int, int) {
  m_pMode = mode;
  m_pRenderSync = sync;
  m_bVideoModeSet = 1;
  return 1;
}

// The sync object stays attached, so BeginFrame and EndFrame still reach it.
int32_t GRendererWiiImpl::ResetVideoMode() {
  if (m_bVideoModeSet != 0) {
    m_pMode = nullptr;
    m_bVideoModeSet = 0;
  }
  return 1;
}

bool GRendererWiiImpl::GetRenderCaps(RenderCaps* caps) {
  if (m_bVideoModeSet == 0 || caps == nullptr) return false;
  caps->CapBits = m_pRenderSync != nullptr ? 0x330Du : 0x4330Du;
  caps->VertexFormats = 0x1B;
  caps->BlendModes = 0x30B;
  caps->MaxTextureSize = 1024;
  return true;
}

GTexture* GRendererWiiImpl::CreateTexture() { return new GTextureWiiImpl(this); }

GRenderSyncWii* GRendererWiiImpl::CreateRenderSync_DrawSync() { return new GRenderSyncWii_DrawSync(); }
GRenderSyncWii* GRendererWiiImpl::CreateRenderSync_DrawDone() { return new GRenderSyncWii_DrawDone(); }

void GRendererWiiImpl::LinkTexture(GTextureWiiImpl* t) {
  t->pPrev = nullptr;
  t->pNext = m_pTextures;
  if (m_pTextures != nullptr) m_pTextures->pPrev = t;
  m_pTextures = t;
}

// A texture that is not in the list has no neighbours and is not the head, so the list stays as it
// is. Clearing the links gives a second call the same result.
void GRendererWiiImpl::UnlinkTexture(GTextureWiiImpl* t) {
  if (t->pPrev != nullptr) t->pPrev->pNext = t->pNext;
  else if (m_pTextures == t) m_pTextures = t->pNext;
  if (t->pNext != nullptr) t->pNext->pPrev = t->pPrev;
  t->pPrev = t->pNext = nullptr;
}

uint32_t GRendererWiiImpl::GetTextureCount() const {
  uint32_t n = 0;
  for (const GTextureWiiImpl* t = m_pTextures; t != nullptr; t = t->pNext) ++n;
  return n;
}

// The loop ends only because RemoveFromRenderer takes the texture out of the list, so it must go
// on doing that. Handlers hear of the release last, with no texture linked and the mode reset.
void GRendererWiiImpl::Clear() {
  while (m_pTextures != nullptr) m_pTextures->RemoveFromRenderer();
  if (m_bVideoModeSet != 0) ResetVideoMode();
  CallEventHandlers(GRendererEventHandler::Event_ReleaseResources);
}

bool GRendererWiiImpl::AddEventHandler(GRendererEventHandler* handler) {
  // A handler can be added twice; it is then called twice, and RemoveEventHandler takes out one
  // entry per call.
  if (handler == nullptr || m_ulHandlerCount >= kMaxHandlers) return false;
  m_apHandlers[m_ulHandlerCount++] = handler;
  return true;
}

void GRendererWiiImpl::RemoveEventHandler(GRendererEventHandler* handler) {
  for (uint32_t i = 0; i < m_ulHandlerCount; ++i) {
    if (m_apHandlers[i] != handler) continue;
    // Later handlers move down one place, which keeps the order of the calls.
    for (uint32_t j = i + 1; j < m_ulHandlerCount; ++j) m_apHandlers[j - 1] = m_apHandlers[j];
    m_apHandlers[--m_ulHandlerCount] = nullptr;
    return;
  }
}

void GRendererWiiImpl::CallEventHandlers(GRendererEventHandler::EventType type) {
  for (uint32_t i = 0; i < m_ulHandlerCount; ++i) m_apHandlers[i]->OnEvent(this, type);
}

void GRendererWiiImpl::BeginFrame() {
  if (m_pRenderSync != nullptr) m_pRenderSync->BeginFrame();
}

void GRendererWiiImpl::EndFrame() {
  if (m_pRenderSync != nullptr) m_pRenderSync->EndFrame();
  CallEventHandlers(GRendererEventHandler::Event_EndFrame);
}

void GRendererWiiImpl::GetRenderStats(Stats* stats, bool reset) {
  if (stats != nullptr) *stats = m_Stats;
  if (reset) m_Stats = Stats();
}

// Only the pointer is kept, so the array must stay in place until the draws that use it. The draws
// check against the count; a negative one becomes 0 and lets no vertex through.
void GRendererWiiImpl::SetVertexData(const void* vertices, int count, VertexFormat format, CacheProvider*) {
  m_pVertexData = vertices;
  m_iVertexCount = count < 0 ? 0 : count;
  m_VertexFormat = format;
}

void GRendererWiiImpl::SetIndexData(const void* indices, int, IndexFormat format, CacheProvider*) {
  m_pIndexData = indices;
  m_IndexFormat = format;
}

// ---- Styles and blends ----------------------------------------------------------------------------------

void GRendererWiiImpl::FillStyleDisable() {
  m_FillStyle.ul_Mode = GFxFillStyle::eNone;
  m_FillStyle.ast_Texture[0].pTexture = nullptr;
}

void GRendererWiiImpl::LineStyleDisable() {
  m_LineStyle.ul_Mode = GFxFillStyle::eNone;
  m_LineStyle.ast_Texture[0].pTexture = nullptr;
}

// The colour transform is applied at the time of the call, so a later change of m_Cxform does not
// reach this colour.
void GRendererWiiImpl::FillStyleColor(GColor color) { m_FillStyle.SetColor(m_Cxform.Transform(color)); }

void GRendererWiiImpl::LineStyleColor(GColor color) { m_LineStyle.SetColor(m_Cxform.Transform(color)); }

void GRendererWiiImpl::FillStyleBitmap(const FillTexture* fill) { m_FillStyle.SetBitmap(fill, m_Cxform); }

// Slot 0 takes the first texture given. With t0 and t1 the slots hold those two, with t1 alone
// both hold t1, and with none slot 0 is emptied.
void GRendererWiiImpl::FillStyleGouraud(GouraudFillType type, const FillTexture* t0, const FillTexture* t1,
                                        const FillTexture* t2) {
  GFxFillStyle& s = m_FillStyle;
  if (t0 != nullptr || t1 != nullptr || t2 != nullptr) {
    const FillTexture* first = t0 != nullptr ? t0 : t1;
    // Given only its third texture, the fill uses that one.
    if (first == nullptr) first = t2;
    s.ast_Texture[0] = *first;
    if (t1 != nullptr) s.ast_Texture[1] = *t1;
  } else {
    s.ast_Texture[0].pTexture = nullptr;
  }
  s.SetCxform(m_Cxform);
  s.ul_Mode = GFxFillStyle::eGouraud;
  s.ul_GouraudType = type;
}

void GRendererWiiImpl::ApplyBlendMode(uint32_t type) {
  if (m_bVideoModeSet == 0) return;
  BlendRow row = BlendFor(type);
  // With alpha compositing the source counts in full: normal becomes ONE with INVSRCALPHA, so
  // source 100 at alpha 0.5 over 100 gives 100 + 50 = 150. Add leaves the target's alpha alone.
  // Alpha writes must stay off while a mask is submitted, hence the flag test.
  if (m_ulAlphaComposite != 0) {
    if (row.src == GX_BL_SRCALPHA) row.src = GX_BL_ONE;
    if (m_bMaskSubmitting == 0) GXSetAlphaUpdate(type != GRenderer::Blend_Add ? GX_TRUE : GX_FALSE);
  }
  GXSetBlendMode(row.mode, row.src, row.dst, GX_LO_COPY);
}

void GRendererWiiImpl::PushBlendMode(BlendType mode) {
  const uint32_t type = static_cast<uint32_t>(mode);
  // The stack holds 16 types; a deeper push keeps the current type unchanged.
  if (m_ulBlendDepth >= kBlendStackSize) return;
  // The current type is saved even when the new one is 0 to 2, so the matching pop has an entry.
  // Those low types switch nothing: normal content inside Multiply goes on multiplying.
  m_aulBlendStack[m_ulBlendDepth++] = m_ulCurrentBlend;
  if (type > 2 && type != m_ulCurrentBlend) {
    m_ulCurrentBlend = type;
    ApplyBlendMode(type);
  }
}

void GRendererWiiImpl::PopBlendMode() {
  if (m_ulBlendDepth == 0) return;
  // Looks down from the top, the entry being popped included, for a saved type above 2. Pushing
  // Multiply and then Normal saves 0 and Multiply: the first pop finds Multiply and changes
  // nothing, the second finds none and goes back to 0.
  uint32_t next = 0;
  for (uint32_t i = m_ulBlendDepth; i-- > 0;) {
    if (m_aulBlendStack[i] > 2) {
      next = m_aulBlendStack[i];
      break;
    }
  }
  --m_ulBlendDepth;
  if (next != m_ulCurrentBlend) {
    m_ulCurrentBlend = next;
    ApplyBlendMode(next);
  }
}

// ---- Displays and matrices ------------------------------------------------------------------------------

void GRendererWiiImpl::BeginDisplay(GColor background, const GViewport& vp, float x0, float x1, float y0,
                                    float y1) {
  if (m_bVideoModeSet == 0) return;
  m_Viewport = vp;
  m_ulAlphaComposite = (vp.Flags & GViewport::View_AlphaComposite) != 0 ? 1u : 0u;

  // Formats 0, 2 and 3 hold short positions with no, one and two colours; 1 serves the background
  // quad, 4 the bitmap quads, 6 the mask quad and line strips. What a draw sends must match its
  // format exactly, or GX misreads the command stream.
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_S16, 0);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XY, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XY, GX_S16, 0);
  GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_POS, GX_POS_XY, GX_S16, 0);
  GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT3, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_POS, GX_POS_XY, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT6, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
  GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_BLUE);

  float w = x1 - x0, h = y1 - y0;
  // An empty or reversed range counts as 1, which keeps the divisions below away from zero.
  if (w < 1.0f) w = 1.0f;
  if (h < 1.0f) h = 1.0f;
  GMatrix2D& m = m_ViewportMatrix;
  m.SetIdentity();
  // Maps x0 .. x1 to -1 .. 1. With x0 = 100 and x1 = 300 the scale is 0.01 and the offset -2, so
  // 100 lands on -1 and 300 on 1.
  m.M_[0][0] = 2.0f / w;
  m.M_[0][2] = -(2.0f * x0 / w + 1.0f);
  m.M_[1][1] = 2.0f / h;
  m.M_[1][2] = -(2.0f * y0 / h + 1.0f);
  // Negating the whole second row turns the picture upside down for a render texture.
  if ((vp.Flags & GViewport::View_IsRenderTexture) != 0) {
    m.M_[1][0] = -m.M_[1][0];
    m.M_[1][1] = -m.M_[1][1];
    m.M_[1][2] = -m.M_[1][2];
  }
  m.Prepend(m_UserMatrix);

  // The rectangle on even pixels.
  const int left = vp.Left & ~1, top = vp.Top & ~1;
  // The width gains what the left edge lost and is then rounded up: left 5 and width 10 become
  // left 4 and width 12, which still covers pixels 5 to 14.
  m_Viewport.Width = (vp.Width + (vp.Left - left) + 1) & ~1;
  m_Viewport.Height = (vp.Height + (vp.Top - top) + 1) & ~1;
  m_Viewport.Left = left;
  m_Viewport.Top = top;

  Mtx44 projection;
  // Top is -1 and bottom 1, so y0 ends up on the upper edge. The depth of 255 has room for mask
  // levels 10 apart and for the clearing quad at -254.
  C_MTXOrtho(projection, -1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 255.0f);
  GXSetProjection(projection, GX_ORTHOGRAPHIC);
  const float fl = static_cast<float>(m_Viewport.Left), ft = static_cast<float>(m_Viewport.Top);
  const float fw = static_cast<float>(m_Viewport.Width), fh = static_cast<float>(m_Viewport.Height);
  if (m_pMode != nullptr && m_pMode->field_rendering != 0 && (vp.Flags & GViewport::View_IsRenderTexture) == 0)
    GXSetViewportJitter(fl, ft, fw, fh, 0.0f, 1.0f, VIGetNextField());
  else
    GXSetViewport(fl, ft, fw, fh, 0.0f, 1.0f);

  // The background quad's corners are already in -1 .. 1, so it is drawn with this identity;
  // ApplyMatrix switches to GX_PNMTX0 for the draws.
  Mtx identity;
  PSMTXIdentity(identity);
  GXLoadPosMtxImm(identity, GX_PNMTX2);
  GXSetCurrentMtx(GX_PNMTX2);

  // Pushes left over from an earlier display are dropped. The state is sent directly, because push
  // and pop skip a type that is already current.
  m_ulBlendDepth = 0;
  m_ulCurrentBlend = 0;
  ApplyBlendMode(0);

  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, GXColor{0, 0, 0, 0});
  GXSetClipMode(GX_CLIP_DISABLE);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetCullMode(GX_CULL_NONE);
  // The scissor's origin is unsigned, so a negative viewport edge becomes 0.
  GXSetScissor(static_cast<uint32_t>(m_Viewport.Left < 0 ? 0 : m_Viewport.Left),
               static_cast<uint32_t>(m_Viewport.Top < 0 ? 0 : m_Viewport.Top),
               static_cast<uint32_t>(m_Viewport.Width), static_cast<uint32_t>(m_Viewport.Height));
  m_iMaskLevel = 0;
  m_bMaskSubmitting = 0;

  const GXColor white{255, 255, 255, 255};
  GXSetNumChans(1);
  // With lighting off the colour comes from the material register: white until ApplyColor changes
  // it.
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetChanAmbColor(GX_COLOR0A0, white);
  GXSetChanMatColor(GX_COLOR0A0, white);
  GXSetChanAmbColor(GX_COLOR1A1, white);
  GXSetChanMatColor(GX_COLOR1A1, white);

  GXSetNumTexGens(0);
  GXSetNumIndStages(0);
  for (uint32_t i = 0; i < 8; ++i) {
    const auto stage = static_cast<GXTevStageID>(i);
    GXSetTevDirect(stage);
    GXSetTevSwapMode(stage, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXEnableTexOffsets(static_cast<GXTexCoordID>(i), GX_FALSE, GX_FALSE);
    GXSetTexCoordGen2(static_cast<GXTexCoordID>(i), GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
  }

  // A fully transparent background draws nothing and leaves the target's picture in place. Any
  // other is blended over the whole viewport with type 0.
  if (background.GetAlpha() != 0) {
    ApplyColor(background);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    GXPosition2f32(1.0f, 1.0f);
    GXPosition2f32(1.0f, -1.0f);
    GXPosition2f32(-1.0f, -1.0f);
    GXPosition2f32(-1.0f, 1.0f);
    GXEnd();
  }
}

// The third row sets the depth, since 2D points carry none: level 0 lies at 0, level 1 at -10,
// level 2 at -20. The mask tests rely on a mask and its content getting the same value here.
void GRendererWiiImpl::BuildPositionMatrix(const GMatrix2D& viewport, const GMatrix2D& m, int32_t maskLevel,
                                           float out[3][4]) {
  GMatrix2D r = viewport;
  r.Prepend(m);
  const float rows[3][4] = {{r.M_[0][0], r.M_[0][1], 0.0f, r.M_[0][2]},
                            {r.M_[1][0], r.M_[1][1], 0.0f, r.M_[1][2]},
                            {0.0f, 0.0f, 1.0f, -10.0f * static_cast<float>(maskLevel)}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) out[i][j] = rows[i][j];
}

void GRendererWiiImpl::ApplyMatrix(const GMatrix2D& m) {
  Mtx g;
  BuildPositionMatrix(m_ViewportMatrix, m, m_iMaskLevel, g);
  GXLoadPosMtxImm(g, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
}

void GRendererWiiImpl::ApplyColor(GColor c) {
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetChanMatColor(GX_COLOR0A0, GXColor{c.GetRed(), c.GetGreen(), c.GetBlue(), c.GetAlpha()});
}

// ---- Masks ----------------------------------------------------------------------------------------------

void GRendererWiiImpl::BeginSubmitMask(SubmitMaskMode mode) {
  if (m_bVideoModeSet == 0) return;
  // A mask goes into the depth buffer only, so the picture must not change while it is drawn.
  GXSetColorUpdate(GX_FALSE);
  GXSetAlphaUpdate(GX_FALSE);
  switch (mode) {
    case Mask_Clear: {
      // Fills the viewport with depth -254, behind levels up to 25, then opens level 1. The mask
      // shapes that follow are drawn at -10 and so mark their pixels.
      GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
      GXSetCurrentMtx(GX_IDENTITY);
      GXSetNumTevStages(1);
      GXSetNumTexGens(0);
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
      GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_8_8);
      GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ONE);
      GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
      GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
      GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
      GXClearVtxDesc();
      GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
      GXBegin(GX_QUADS, GX_VTXFMT6, 4);
      GXPosition3s16(-1, -1, -254);
      GXPosition3s16(1, -1, -254);
      GXPosition3s16(1, 1, -254);
      GXPosition3s16(-1, 1, -254);
      GXEnd();
      GXSetDstAlpha(GX_FALSE, 0);
      // No kit type has this value, so pushing a type above 2 during the mask is seen as a change
      // and applied.
      m_ulCurrentBlend = 15;
      m_iMaskLevel = 1;
      break;
    }
    case Mask_Increment:
      // Greater means farther away. Level 2 at distance 20 passes where level 1 left 10 and fails
      // where the clear left 254, so a nested mask stays inside the outer one.
      GXSetZMode(GX_TRUE, GX_GREATER, GX_TRUE);
      ++m_iMaskLevel;
      break;
    case Mask_Decrement:
      // Going back from level 2 to 1 writes 10 over 20, which a greater test would reject.
      GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
      --m_iMaskLevel;
      break;
  }
  m_bMaskSubmitting = 1;
}

void GRendererWiiImpl::EndSubmitMask() {
  if (m_bVideoModeSet == 0) return;
  m_bMaskSubmitting = 0;
  m_ulCurrentBlend = 0;
  ApplyBlendMode(0);
  // Content lies at its mask's level, so the equal test passes inside the mask, 10 against 10, and
  // fails outside, 10 against 254. Depth is not written, which keeps the mask for further draws.
  GXSetZMode(GX_TRUE, GX_EQUAL, GX_FALSE);
  GXSetColorUpdate(GX_TRUE);
  GXSetAlphaUpdate(m_ulAlphaComposite != 0 ? GX_TRUE : GX_FALSE);
}

void GRendererWiiImpl::DisableMask() {
  if (m_bVideoModeSet == 0) return;
  // Draws return to depth 0, and with the test off the mask still in the buffer has no effect.
  m_iMaskLevel = 0;
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetColorUpdate(GX_TRUE);
  GXSetAlphaUpdate(m_ulAlphaComposite != 0 ? GX_TRUE : GX_FALSE);
}

// ---- Draws ----------------------------------------------------------------------------------------------

void GRendererWiiImpl::DrawIndexedTriList(int baseVertex, int, int vertexCount, int startIndex,
                                          int triangleCount) {
  if (m_bVideoModeSet == 0 || m_pVertexData == nullptr || m_pIndexData == nullptr) return;
  if (m_IndexFormat != Index_16 || triangleCount <= 0 || startIndex < 0 || baseVertex < 0) return;
  const int size = VertexSize(m_VertexFormat);
  if (size == 0) return;
  const auto* vertices = static_cast<const uint8_t*>(m_pVertexData);
  const auto* indices = static_cast<const uint16_t*>(m_pIndexData) + startIndex;
  // Counted in 64 bits, because the indices of 800 million triangles would pass the range of int.
  const int64_t indexCount = int64_t(triangleCount) * 3;
  // Every index must name a vertex that was given: a bad index list draws nothing.
  for (int64_t i = 0; i < indexCount; ++i)
    if (int64_t(indices[i]) + baseVertex >= m_iVertexCount) return;

  if (m_iMaskLevel != 0 && m_bMaskSubmitting == 0) GXInvalidateTexAll();
  m_FillStyle.Apply(this, m_CurrentMatrix);
  ApplyMatrix(m_CurrentMatrix);
  if (vertexCount > 0 && baseVertex + vertexCount <= m_iVertexCount)
    DCFlushRange(const_cast<uint8_t*>(vertices) + size_t(baseVertex) * size, uint32_t(vertexCount * size));
  GXInvalidateVtxCache();

  // This Gouraud type sends just the factor colour, in the first colour slot. The vertex loop
  // tests the same flag, so the data agrees with the descriptor chosen here.
  const bool factorOnly = m_VertexFormat == Vertex_XY16iCF32 && m_FillStyle.ul_Mode == GFxFillStyle::eGouraud &&
                          m_FillStyle.ul_GouraudType == 1;
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXVtxFmt fmt = GX_VTXFMT0;
  if (m_VertexFormat == Vertex_XY16iC32 || factorOnly) {
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    fmt = GX_VTXFMT2;
  } else if (m_VertexFormat == Vertex_XY16iCF32) {
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR1, GX_DIRECT);
    fmt = GX_VTXFMT3;
  }
  // One GX primitive counts its vertices in 16 bits: larger lists go out in several.
  int64_t sent = 0;
  while (sent < indexCount) {
    // The limit is a number of triangles times 3, so no triangle is split between two GXBegin
    // calls.
    const int64_t n = indexCount - sent > kMaxTrianglesPerBegin * 3 ? kMaxTrianglesPerBegin * 3 : indexCount - sent;
    GXBegin(GX_TRIANGLES, fmt, static_cast<uint16_t>(n));
    for (int64_t i = sent; i < sent + n; ++i) {
      const uint8_t* v = vertices + (size_t(indices[i]) + size_t(baseVertex)) * size;
      const KitVertex k = ReadKitVertex(v, size);
      GXPosition2s16(k.sX, k.sY);
      if (m_VertexFormat == Vertex_XY16iC32) {
        SendColour(k.ulColour);
      } else if (m_VertexFormat == Vertex_XY16iCF32) {
        if (!factorOnly) SendColour(k.ulColour);
        SendColour(k.ulFactor);
      }
    }
    GXEnd();
    sent += n;
  }
  // Back to the test that passes everything, as in BeginDisplay, in case the fill style set
  // another.
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  m_Stats.Triangles += static_cast<unsigned>(triangleCount);
  m_Stats.Primitives += 1;
}

void GRendererWiiImpl::DrawLineStrip(int baseVertex, int lineCount) {
  if (m_bVideoModeSet == 0 || m_pVertexData == nullptr || m_VertexFormat != Vertex_XY16i) return;
  // A strip of n lines needs n + 1 vertices: baseVertex 2 with 3 lines reads vertices 2 to 5, so
  // at least 6 must be given. The limit on lineCount keeps n + 1 within GXBegin's 16 bits.
  if (baseVertex < 0 || lineCount <= 0 || lineCount >= 65535 || baseVertex + lineCount + 1 > m_iVertexCount) return;
  if (m_iMaskLevel != 0 && m_bMaskSubmitting == 0) GXInvalidateTexAll();
  m_LineStyle.Apply(this, m_CurrentMatrix);
  ApplyMatrix(m_CurrentMatrix);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  const auto* v = static_cast<const uint8_t*>(m_pVertexData) + size_t(baseVertex) * 4;
  // Format 6 takes three shorts per point; a z of 0 leaves the depth to the mask level in the
  // matrix.
  GXBegin(GX_LINESTRIP, GX_VTXFMT6, static_cast<uint16_t>(lineCount + 1));
  for (int i = 0; i <= lineCount; ++i) {
    const KitVertex k = ReadKitVertex(v + i * 4, 4);
    GXPosition3s16(k.sX, k.sY, 0);
  }
  GXEnd();
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  m_Stats.Lines += static_cast<unsigned>(lineCount);
  m_Stats.Primitives += 1;
}

void GRendererWiiImpl::DrawBitmaps(BitmapDesc* list, int listSize, int startIndex, int count,
                                   const GTexture* texture, const GMatrix2D& m, CacheProvider*) {
  if (m_bVideoModeSet == 0 || list == nullptr || texture == nullptr) return;
  // All quads go out in one GXBegin: 16383 make 65532 vertices, and one more would make 65536,
  // which wraps to 0 in 16 bits.
  if (startIndex < 0 || count <= 0 || startIndex + count > listSize || count > 65535 / 4) return;
  if (m_iMaskLevel != 0 && m_bMaskSubmitting == 0) GXInvalidateTexAll();
  // A style of its own, so the fill style set for shapes survives. It is white because each quad's
  // colour goes out with its vertices.
  GFxFillStyle& s = m_BitmapStyle;
  s.ul_Mode = GFxFillStyle::eGlyph;
  s.ast_Texture[0].pTexture = const_cast<GTexture*>(texture);
  s.ast_Texture[0].WrapMode = Wrap_Clamp;
  s.ast_Texture[0].TextureMatrix.SetIdentity();
  s.st_Color = GColor(255, 255, 255, 255);
  s.SetCxform(m_Cxform);
  s.Apply(this, m);
  ApplyMatrix(m);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXBegin(GX_QUADS, GX_VTXFMT4, static_cast<uint16_t>(count * 4));
  for (int i = startIndex; i < startIndex + count; ++i) {
    const BitmapDesc& b = list[i];
    const GColor c = b.Color;
    // Corners run top left, top right, bottom right, bottom left, and the texture coordinates must
    // keep the same order.
    const float xs[4] = {b.Coords.Left, b.Coords.Right, b.Coords.Right, b.Coords.Left};
    const float ys[4] = {b.Coords.Top, b.Coords.Top, b.Coords.Bottom, b.Coords.Bottom};
    const float us[4] = {b.TextureCoords.Left, b.TextureCoords.Right, b.TextureCoords.Right, b.TextureCoords.Left};
    const float vs[4] = {b.TextureCoords.Top, b.TextureCoords.Top, b.TextureCoords.Bottom, b.TextureCoords.Bottom};
    for (int k = 0; k < 4; ++k) {
      // GX expects the attributes in this order: position, colour, texture coordinate.
      GXPosition2f32(xs[k], ys[k]);
      GXColor4u8(c.GetRed(), c.GetGreen(), c.GetBlue(), c.GetAlpha());
      GXTexCoord2f32(us[k], vs[k]);
    }
  }
  GXEnd();
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  m_Stats.Triangles += static_cast<unsigned>(2 * count);
  m_Stats.Primitives += 1;
  auto* wii = static_cast<GTextureWiiImpl*>(const_cast<GTexture*>(texture));
  // Set after the quads, so once this fence has passed the GPU has finished reading the texture
  // for them.
  if (m_pRenderSync != nullptr && wii->HasStorage()) wii->SetFence(m_pRenderSync->SetFence());
}

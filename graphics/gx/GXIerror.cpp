// The full-screen error page: a black screen and lines of text from a left margin of 5 % of the width,
// 24 pixels apart, long lines cut at 60 characters, centred lines; guarded by the GP mutex so that two
// threads never build a page at the same time.
#include <cstring>

#include "framework/MEMdyn.h"
#include "graphics/gx/GXImaterial.h"
#include "graphics/gx/GXInterface.h"
#include "platform/os/os_font.h"
#include "platform/os/os_mutex.h"
#include "platform/os/os_thread.h"
#include "platform/vi/vi.h"

// Scales the glyph quads, the advance and the measured width alike, so centred text stays centred
// at another size.
float g_FontScale = 1.0f;
int32_t gi_crash = 0;
int32_t gi_crashX = 0;
int32_t gi_crashY = 0;
int32_t gi_crashH = 24;

namespace {

constexpr size_t kLineChars = 60;
OSMutex gGXI_GPMutex;
bool g_MutexReady = false;
// The ROM font: header, width table and sheets, as the OS fills them.
OSFontHeader* FontData = nullptr;
GXTexObj g_TexObj;
uint32_t packed_color = 0xFF;
// Divisors that turn pixels into screen fractions; GXI_ErrBegin replaces these defaults with the
// frame buffer's size.
uint32_t g_ScreenWidth = 640, g_ScreenHeight = 448;

OSMutex* GPMutex() {
  if (!g_MutexReady) {
    OSInitMutex(&gGXI_GPMutex);
    g_MutexReady = true;
  }
  return &gGXI_GPMutex;
}

// Adds up fractional widths, while GXI_DrawText cuts each advance to whole pixels: a width of 20
// at scale 1 counts as 18.4 here and moves the pen by 18 there. Null gives 0.
float TextWidth(const char* text) {
  float w = 0.0f;
  for (const char* p = text; p != nullptr && *p != 0;) {
    int32_t width = 0;
    p = OSGetFontWidth(p, &width);
    w += static_cast<float>(width) * g_FontScale * 0.92f;
  }
  return w;
}

// The quad is 0.8 of the cell's width but maps the whole cell, which narrows the glyph: a cell 24
// wide at scale 1 ends at x + 19, cut from 19.2. Dividing by the screen size gives positions from
// 0 to 1.
void DrawCell(int32_t x, int32_t y, int32_t cellX, int32_t cellY) {
  if (FontData == nullptr) return;
  const OSFontHeader& f = *FontData;
  const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
  const float x1 = static_cast<float>(static_cast<int32_t>(x0 + 0.8f * f.cellWidth * g_FontScale));
  const float y1 = static_cast<float>(static_cast<int32_t>(y0 + f.cellHeight * g_FontScale));
  const float sw = static_cast<float>(g_ScreenWidth), sh = static_cast<float>(g_ScreenHeight);
  const float s0 = static_cast<float>(cellX) / f.sheetWidth, t0 = static_cast<float>(cellY) / f.sheetHeight;
  const float s1 = static_cast<float>(cellX + f.cellWidth) / f.sheetWidth;
  const float t1 = static_cast<float>(cellY + f.cellHeight) / f.sheetHeight;
  GXBegin(GX_QUADS, GX_VTXFMT7, 4);
  // Position, colour and texture coordinate must come in this order, as GX reads direct attributes
  // in its own fixed sequence.
  GXPosition2f32(x0 / sw, y0 / sh), GXColor1u32(packed_color), GXTexCoord2f32(s0, t0);
  GXPosition2f32(x1 / sw, y0 / sh), GXColor1u32(packed_color), GXTexCoord2f32(s1, t0);
  GXPosition2f32(x1 / sw, y1 / sh), GXColor1u32(packed_color), GXTexCoord2f32(s1, t1);
  GXPosition2f32(x0 / sw, y1 / sh), GXColor1u32(packed_color), GXTexCoord2f32(s0, t1);
  GXEnd();
}

}  // namespace

void GXI_alloc_font() {
  if (FontData != nullptr) return;
  FontData = static_cast<OSFontHeader*>(_MEM_p_AllocAlign(OS_FONT_SIZE_ANSI, 32, "GXI_font"));
  // A font that fails to initialise is released and the pointer cleared, so GXI_DrawText draws
  // nothing and a later call can try again.
  if (FontData != nullptr && OSInitFont(FontData) == 0) {
    _MEM_Free(FontData);
    FontData = nullptr;
  }
}

void GXI_init_font() {}

// An active loading screen is ended first, even when the text is empty or no font is loaded. The
// projection is put back afterwards, but depth, cull, blend and most TEV settings stay as set
// here, recorded in the state cache.
void GXI_DrawText(int32_t x, int32_t y, const char* text, int32_t, uint32_t colour, int32_t selector, int32_t kind) {
  if (g_bLoadingScreenOn != 0) {
    g_bLoadingScreenOn = 0;
    VISetBlack(false);
  }
  if (text == nullptr || text[0] == 0 || FontData == nullptr) return;
  // Forces full alpha: colour 0 becomes 0x000000FF, opaque black.
  packed_color = colour | 0xFFu;
  if (g_GXI_HW_States.aul_SwapRas[0] != GX_TEV_SWAP0 || g_GXI_HW_States.aul_SwapTex[0] != GX_TEV_SWAP0)
    GX_GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
  GXLoadPosMtxImm(gs_st_Globals.st_Identity, GX_PNMTX0);
  GX_GXSetCurrentMtx(GX_PNMTX0);
  float projection[7];
  // Read before the 2D projection replaces it, because GXSetProjectionv below needs the old
  // values.
  GXGetProjectionv(projection);
  GXSetProjection(gs_st_Globals.st_Ortho2D, GX_ORTHOGRAPHIC);
  GX_GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  GX_GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  GX_GXSetZCompLoc(GX_FALSE);
  GX_GXSetCullMode(GX_CULL_NONE);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XY, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  // An unlisted kind keeps the blend mode already in force.
  switch (kind) {
    case 0: GX_GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP); break;
    case 1: GX_GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP); break;
    case 4: GX_GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_NOOP); break;
    case 5: GX_GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_INV); break;
    default: break;
  }
  GXI_set_fog(false);
  GX_GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_NRM, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_TEX1, GX_NONE);
  GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GX_GXSetNumChans(1);
  GX_GXSetNumTexGens(1);
  GX_GXSetNumTevStages(1);
  GX_GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  // The blend operation lights the glyph's texels: a black vertex colour gives white glyphs.
  GX_GXSetTevOp(GX_TEVSTAGE0, selector == 0 || selector == 1 || selector == 4 || selector == 5 ? GX_BLEND : GX_MODULATE);
  const OSFontHeader& f = *FontData;
  int32_t advance = 0;
  for (const char* p = text; *p != 0;) {
    void* image = nullptr;
    int32_t cellX = 0, cellY = 0, width = 0;
    // Each character may lie on a different sheet, so the texture object is rebuilt and loaded per
    // glyph.
    p = OSGetFontTexture(p, &image, &cellX, &cellY, &width);
    GXInitTexObj(&g_TexObj, image, f.sheetWidth, f.sheetHeight, static_cast<GXTexFmt>(f.sheetFormat), GX_CLAMP,
                 GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&g_TexObj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&g_TexObj, GX_TEXMAP0);
    DrawCell(x + advance, y, cellX, cellY);
    advance += static_cast<int32_t>(static_cast<float>(width) * g_FontScale * 0.92f);
  }
  GXSetProjectionv(projection);
  // Leaves stage 0 on GX_TEV_SWAP2 for raster colours; the test near the top notices this on the
  // next call and selects GX_TEV_SWAP0 again.
  GX_GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP2, GX_TEV_SWAP0);
}

// Pair it with GXI_ErrEnd, which releases the mutex taken here. Without a current thread no lock
// is taken. On a 640 wide frame buffer the margin is 32 pixels.
void GXI_ErrBegin() {
  if (OSGetCurrentThread() != nullptr) OSLockMutex(GPMutex());
  GDInterface* device = GDInterface::pst_Instance;
  if (device != nullptr) device->BeforeDisplay();
  g_ScreenWidth = static_cast<uint32_t>(FRAME_BUFFER_WIDTH);
  g_ScreenHeight = static_cast<uint32_t>(FRAME_BUFFER_HEIGHT);
  gi_crash = 1;
  gi_crashX = static_cast<int32_t>(static_cast<float>(g_ScreenWidth) * 0.05f);
  gi_crashY = 0;
  gi_crashH = 24;
  gs_st_Globals.ul_ScreenHeight = g_ScreenHeight;
  VISetBlack(false);
  VIFlush();
  GXI_DrawRectangle(static_cast<GXInterface*>(device), 0.0f, 0.0f, 1.0f, 1.0f, 0, 0);
}

// 130 characters become lines of 60, 60 and 10. An empty string draws nothing but still moves the
// cursor down a line.
void GXI_ErrPrint(const char* text) {
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  char piece[kLineChars + 1];
  for (size_t start = 0; start < length || start == 0; start += kLineChars) {
    const size_t n = length - start < kLineChars ? length - start : kLineChars;
    std::memcpy(piece, text + start, n);
    piece[n] = 0;
    GXI_DrawText(gi_crashX, gi_crashY, piece, 0, 0, 0, 0);
    gi_crashY += gi_crashH;
    if (length == 0) break;
  }
}

// Null moves the cursor back up a line, so the next text lands on the previous row. A text 184
// pixels wide on a 640 wide screen starts at x 228. Text is not cut here.
void GXI_ErrPrintVC(const char* text) {
  if (text == nullptr) {
    gi_crashY -= gi_crashH;
    return;
  }
  gi_crashX = static_cast<int32_t>((static_cast<float>(g_ScreenWidth) - TextWidth(text)) / 2.0f);
  GXI_DrawText(gi_crashX, gi_crashY, text, 0, 0, 4, 4);
  gi_crashY += gi_crashH;
}

// Unlocks last, after the flip, so a waiting thread cannot start its page before this one is
// finished.
void GXI_ErrEnd() {
  GDInterface* device = GDInterface::pst_Instance;
  if (device != nullptr) device->Flip();
  gi_crash = 0;
  if (OSGetCurrentThread() != nullptr) OSUnlockMutex(GPMutex());
}

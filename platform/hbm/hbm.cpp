#include "platform/hbm/hbm.h"

#include <zlib.h>

#include <cstring>

#include "platform/gx/gx.h"
#include "platform/hbm/hbm_testing.h"
#include "platform/host/bytes.h"
#include "platform/pad/wpad.h"

namespace {

bool g_Created = false;
bool g_SoundCreated = false;
int32_t g_Calcs = 0;
int32_t g_Creates = 0;
HBMDataInfo g_Info{};
bool g_Scripted = false;
HBMSelectBtnNum g_ScriptedChoice = HBM_SELECT_NULL;
int32_t g_ScriptedAfter = 0;

// ---- The layout archive ---------------------------------------------------------------------------------

enum Text : int32_t { kTitle = 0, kButton0 = 1, kHint = 4, kTextCount = 5 };
constexpr uint32_t kMaxTextBytes = 160, kMaxGlyphs = 512, kMaxSide = 512;

struct Glyph16 {
  uint32_t code;
  uint16_t x, y;
  uint8_t width, height;
  int8_t left, top;
  uint16_t advance16;
};

struct Layout {
  bool valid = false;
  char texts[kTextCount][kMaxTextBytes] = {};
  uint32_t pixelHeight = 0, ascent = 0, descent = 0, width = 0, height = 0;
  Glyph16 glyphs[kMaxGlyphs] = {};
  uint32_t glyphCount = 0;
};
Layout g_Layout;
// The font's picture, linear while it is read, then in the graphics chip's 8-bit intensity tiles.
uint8_t g_Linear[kMaxSide * kMaxSide];
alignas(32) uint8_t g_Tiles[kMaxSide * kMaxSide];
GXTexObj g_FontTexture;

bool ReadLayout(const void* data, uint32_t size, Layout* out) {
  *out = Layout();
  host::ByteReader r(data, size);
  if (r.U8() != 'H' || r.U8() != 'B' || r.U8() != 'M' || r.U8() != 'L' || r.U32() != 1) return false;
  const uint32_t texts = r.U16();
  if (texts < kTextCount) return false;
  for (uint32_t i = 0; i < texts; ++i) {
    const uint32_t length = r.U16();
    if (r.failed() || length > r.remaining()) return false;
    if (i < kTextCount) {
      if (length >= kMaxTextBytes) return false;
      std::memcpy(out->texts[i], r.cursor(), length);
      out->texts[i][length] = 0;
    }
    r.Skip(length);
  }
  out->pixelHeight = r.U16(), out->ascent = r.U16(), out->descent = r.U16();
  out->width = r.U16(), out->height = r.U16(), out->glyphCount = r.U16();
  if (r.failed() || out->pixelHeight == 0 || out->width == 0 || out->height == 0 || out->width > kMaxSide ||
      out->height > kMaxSide || out->width % 8 != 0 || out->height % 4 != 0 || out->glyphCount > kMaxGlyphs)
    return false;
  for (uint32_t i = 0; i < out->glyphCount; ++i) {
    Glyph16& g = out->glyphs[i];
    g.code = r.U32();
    g.x = r.U16(), g.y = r.U16();
    g.width = r.U8(), g.height = r.U8();
    g.left = static_cast<int8_t>(r.U8()), g.top = static_cast<int8_t>(r.U8());
    g.advance16 = r.U16();
    if (r.failed() || g.x + g.width > out->width || g.y + g.height > out->height ||
        (i > 0 && g.code <= out->glyphs[i - 1].code))
      return false;
  }
  const uint32_t packed = r.U32();
  if (r.failed() || packed > r.remaining()) return false;
  uLongf unpacked = out->width * out->height;
  if (uncompress(g_Linear, &unpacked, r.cursor(), packed) != Z_OK || unpacked != out->width * out->height)
    return false;
  // Intensity tiles of 8 x 4 texels, the tiles by rows.
  for (uint32_t y = 0; y < out->height; ++y)
    for (uint32_t x = 0; x < out->width; ++x)
      g_Tiles[((y / 4) * (out->width / 8) + x / 8) * 32 + (y % 4) * 8 + x % 8] = g_Linear[y * out->width + x];
  GXInitTexObj(&g_FontTexture, g_Tiles, static_cast<uint16_t>(out->width), static_cast<uint16_t>(out->height),
               GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXInitTexObjLOD(&g_FontTexture, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  out->valid = true;
  return true;
}

const Glyph16* FindGlyph(uint32_t code) {
  uint32_t lo = 0, hi = g_Layout.glyphCount;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (g_Layout.glyphs[mid].code < code)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < g_Layout.glyphCount && g_Layout.glyphs[lo].code == code ? &g_Layout.glyphs[lo] : nullptr;
}

// The code points of UTF-8 text; a damaged sequence is one U+FFFD.
uint32_t NextCode(const char** text) {
  const auto c = static_cast<uint8_t>(*(*text)++);
  if (c < 0x80) return c;
  const uint32_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  uint32_t code = extra == 3 ? c & 0x07u : extra == 2 ? c & 0x0Fu : c & 0x1Fu, got = 0;
  while (got < extra && (static_cast<uint8_t>(**text) & 0xC0) == 0x80)
    code = code << 6 | (static_cast<uint8_t>(*(*text)++) & 0x3Fu), ++got;
  return extra == 0 || got != extra ? 0xFFFDu : code;
}

HBMSelectBtnNum FromButtons(uint32_t trig) {
  if ((trig & (WPAD_BUTTON_HOME | WPAD_BUTTON_B)) != 0) return HBM_SELECT_HOMEBTN;
  if ((trig & WPAD_BUTTON_1) != 0) return HBM_SELECT_BTN1;
  if ((trig & WPAD_BUTTON_2) != 0) return HBM_SELECT_BTN2;
  return HBM_SELECT_NULL;
}

// ---- The menu's picture ---------------------------------------------------------------------------------
// Drawn with GX into the frame the game prepares (its frozen picture, under the orthographic projection
// the game sets: y up, 228 units from the centre to the top, 304 to the right edge on a 4:3 set): a veil
// that darkens the game, a title, the three choices as buttons with their keys, and the pointer.

// 5x7 letters, a row a byte, the high of the five bits on the left.
struct Glyph {
  char c;
  uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x06, 0x04, 0x08}},
};

const uint8_t* GlyphRows(char c) {
  for (const Glyph& g : kFont)
    if (g.c == c) return g.rows;
  return nullptr;  // a space, or a letter the menu does not use
}

struct Button {
  const char* label;
  HBMSelectBtnNum choice;
};
constexpr Button kButtons[] = {
    {"BACK TO THE GAME  (HOME, B)", HBM_SELECT_HOMEBTN},
    {"SYSTEM MENU  (1)", HBM_SELECT_BTN1},
    {"RESET  (2)", HBM_SELECT_BTN2},
};
constexpr int32_t kButtonCount = 3;

// The menu's units: 304 to the right edge of a 4:3 picture, 228 to its top.
constexpr float kHalfWidth = 304.0f, kHalfHeight = 228.0f;
constexpr float kButtonHalfWidth = 190.0f, kButtonHalfHeight = 28.0f;
float ButtonCentreY(int32_t i) { return 85.0f - 85.0f * static_cast<float>(i); }

bool g_Wide = false;
float g_PointerX = 0.0f, g_PointerY = 0.0f;  // -1..1, the first remote's
bool g_PointerValid = false;
// The button the cross lit, and whether the cross was used since the pointer last moved (then A chooses
// the lit button, and the lit button is the one drawn lit).
int32_t g_Lit = 0;
bool g_CrossActive = false;

// The button under a pointer position (-1..1 across the screen, y down), or -1.
int32_t ButtonAt(float x, float y) {
  const float ux = x * kHalfWidth, uy = -y * kHalfHeight;
  for (int32_t i = 0; i < kButtonCount; ++i) {
    const float cy = ButtonCentreY(i);
    if (ux >= -kButtonHalfWidth && ux < kButtonHalfWidth && uy > cy - kButtonHalfHeight &&
        uy <= cy + kButtonHalfHeight)
      return i;
  }
  return -1;
}

void Quad(float x0, float y0, float x1, float y1, GXColor c) {
  GXBegin(GX_QUADS, GX_VTXFMT7, 4);
  GXPosition2f32(x0, y0), GXColor4u8(c.r, c.g, c.b, c.a);
  GXPosition2f32(x1, y0), GXColor4u8(c.r, c.g, c.b, c.a);
  GXPosition2f32(x1, y1), GXColor4u8(c.r, c.g, c.b, c.a);
  GXPosition2f32(x0, y1), GXColor4u8(c.r, c.g, c.b, c.a);
  GXEnd();
}

// White text centred on x, its top at `top`, each font dot `dot` units square.
void Text(const char* text, float cx, float top, float dot) {
  const float advance = 6.0f * dot;
  const float width = static_cast<float>(std::strlen(text)) * advance - dot;
  float x = cx - width / 2.0f;
  for (const char* c = text; *c != 0; ++c, x += advance) {
    const uint8_t* rows = GlyphRows(*c);
    if (rows == nullptr) continue;
    for (int32_t row = 0; row < 7; ++row)
      for (int32_t col = 0; col < 5; ++col)
        if ((rows[row] >> (4 - col) & 1) != 0) {
          const float x0 = x + static_cast<float>(col) * dot, y0 = top - static_cast<float>(row) * dot;
          Quad(x0, y0 - dot, x0 + dot, y0, GXColor{255, 255, 255, 255});
        }
  }
}
// The state the glyphs draw with: the vertex colour, its alpha times the glyph's coverage, blended.
void BeginGlyphs() {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXInvalidateTexAll();
  GXLoadTexObj(&g_FontTexture, GX_TEXMAP0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

void EndGlyphs() {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetNumTexGens(0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
}

// White text centred on x with its baseline at y, `scale` menu units a font pixel.
void GlyphText(const char* text, float cx, float baseline, float scale) {
  float width = 0.0f;
  uint32_t count = 0;
  for (const char* c = text; *c != 0;)
    if (const Glyph16* g = FindGlyph(NextCode(&c)))
      width += static_cast<float>(g->advance16) / 16.0f * scale, ++count;
  if (count == 0) return;
  float x = cx - width / 2.0f;
  const float w = static_cast<float>(g_Layout.width), h = static_cast<float>(g_Layout.height);
  for (const char* c = text; *c != 0;) {
    const Glyph16* g = FindGlyph(NextCode(&c));
    if (g == nullptr) continue;
    if (g->width != 0 && g->height != 0) {
      const float x0 = x + static_cast<float>(g->left) * scale,
                  x1 = x0 + static_cast<float>(g->width) * scale;
      const float y0 = baseline + static_cast<float>(g->top) * scale,
                  y1 = y0 - static_cast<float>(g->height) * scale;
      const float s0 = static_cast<float>(g->x) / w, s1 = static_cast<float>(g->x + g->width) / w;
      const float t0 = static_cast<float>(g->y) / h, t1 = static_cast<float>(g->y + g->height) / h;
      GXBegin(GX_QUADS, GX_VTXFMT7, 4);
      GXPosition2f32(x0, y0), GXColor4u8(255, 255, 255, 255), GXTexCoord2f32(s0, t0);
      GXPosition2f32(x1, y0), GXColor4u8(255, 255, 255, 255), GXTexCoord2f32(s1, t0);
      GXPosition2f32(x1, y1), GXColor4u8(255, 255, 255, 255), GXTexCoord2f32(s1, t1);
      GXPosition2f32(x0, y1), GXColor4u8(255, 255, 255, 255), GXTexCoord2f32(s0, t1);
      GXEnd();
    }
    x += static_cast<float>(g->advance16) / 16.0f * scale;
  }
}

}  // namespace

void HBMCreate(const HBMDataInfo* info) {
  g_Info = info != nullptr ? *info : HBMDataInfo{};
  g_Created = true;
  g_PointerValid = false;
  g_Lit = 0;
  g_CrossActive = false;
  g_Calcs = 0;
  ++g_Creates;
  if (g_Info.layoutBuf == nullptr || !ReadLayout(g_Info.layoutBuf, g_Info.layoutBufSize, &g_Layout))
    g_Layout.valid = false;
}

void HBMDelete() { g_Created = false; }
void HBMInit() {}

HBMSelectBtnNum HBMCalc(const HBMControllerData* controllers) {
  if (!g_Created) return HBM_SELECT_NULL;
  ++g_Calcs;
  if (g_Scripted) {
    if (g_Calcs <= g_ScriptedAfter) return HBM_SELECT_NULL;
    g_Scripted = false;
    return g_ScriptedChoice;
  }
  if (controllers == nullptr) return HBM_SELECT_NULL;
  const bool wasValid = g_PointerValid;
  const float oldX = g_PointerX, oldY = g_PointerY;
  g_PointerValid = false;
  for (const HBMKPadData& c : controllers->wiiCon) {
    if (c.kpad == nullptr) continue;
    g_PointerX = c.x, g_PointerY = c.y, g_PointerValid = true;
    break;
  }
  if (g_PointerValid && (!wasValid || g_PointerX != oldX || g_PointerY != oldY)) g_CrossActive = false;
  // The press that opened the menu is not a choice in it.
  if (g_Calcs == 1) return HBM_SELECT_NULL;
  for (const HBMKPadData& c : controllers->wiiCon) {
    if (c.kpad == nullptr) continue;
    const HBMSelectBtnNum choice = FromButtons(c.kpad->trig);
    if (choice != HBM_SELECT_NULL) return choice;
    if ((c.kpad->trig & (WPAD_BUTTON_UP | WPAD_BUTTON_DOWN)) != 0) {
      g_Lit = (g_Lit + ((c.kpad->trig & WPAD_BUTTON_UP) != 0 ? kButtonCount - 1 : 1)) % kButtonCount;
      g_CrossActive = true;
    }
    // A chooses the button the cross lit, or the one under the pointer.
    if ((c.kpad->trig & WPAD_BUTTON_A) != 0) {
      if (g_CrossActive) return kButtons[g_Lit].choice;
      const int32_t b = ButtonAt(c.x, c.y);
      if (b >= 0) return kButtons[b].choice;
    }
  }
  return HBM_SELECT_NULL;
}

void HBMDraw() {
  if (!g_Created) return;
  // The state the menu draws with: coloured quads blended over the frame, position matrix 0, no depth.
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_POS, GX_POS_XY, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT7, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  // Whatever the game's frame left: no channel swaps, indirect stages, depth texture or fog.
  GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
  GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
  GXSetNumIndStages(0);
  GXSetTevDirect(GX_TEVSTAGE0);
  GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z8, 0);
  GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, GXColor{0, 0, 0, 0});
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetCullMode(GX_CULL_NONE);
  GXSetColorUpdate(GX_TRUE);
  // On a 16:9 set the projection is wider: the veil covers it all, the menu keeps its 4:3 shape.
  const float veil = g_Wide ? kHalfWidth * 416.0f / 304.0f : kHalfWidth;
  Quad(-veil, -kHalfHeight, veil, kHalfHeight, GXColor{0, 0, 0, 150});
  const bool glyphs = g_Layout.valid;
  if (!glyphs) Text("HOME MENU", 0.0f, 190.0f, 5.0f);
  const int32_t hover = g_CrossActive ? g_Lit : g_PointerValid ? ButtonAt(g_PointerX, g_PointerY) : -1;
  for (int32_t i = 0; i < kButtonCount; ++i) {
    const float cy = ButtonCentreY(i);
    const GXColor colour = i == hover ? GXColor{110, 150, 200, 255} : GXColor{40, 50, 100, 255};
    Quad(-kButtonHalfWidth, cy - kButtonHalfHeight, kButtonHalfWidth, cy + kButtonHalfHeight, colour);
    if (!glyphs) Text(kButtons[i].label, 0.0f, cy + 7.0f, 2.0f);
  }
  if (!glyphs) Text("POINT AND PRESS A", 0.0f, -185.0f, 2.0f);
  if (glyphs) {
    // The layout's texts, as textured glyphs: the title, each button's label and the hint.
    BeginGlyphs();
    GlyphText(g_Layout.texts[kTitle], 0.0f, 176.0f, 1.3f);
    for (int32_t i = 0; i < kButtonCount; ++i)
      GlyphText(g_Layout.texts[kButton0 + i], 0.0f, ButtonCentreY(i) - 8.0f, 0.7f);
    GlyphText(g_Layout.texts[kHint], 0.0f, -196.0f, 0.6f);
    EndGlyphs();
  }
  if (g_PointerValid) {
    const float px = g_PointerX * kHalfWidth, py = -g_PointerY * kHalfHeight;
    Quad(px - 4.0f, py - 4.0f, px + 4.0f, py + 4.0f, GXColor{255, 255, 255, 255});
  }
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
}
void HBMSetAdjustFlag(bool wide) { g_Wide = wide; }

bool HBMCreateSound(void*, void*, uint32_t) {
  g_SoundCreated = true;
  return true;
}
void HBMDeleteSound() { g_SoundCreated = false; }
void HBMUpdateSound() {}

namespace hbm_testing {

void ScriptChoice(HBMSelectBtnNum choice, int32_t afterFrames) {
  g_Scripted = true;
  g_ScriptedChoice = choice;
  g_ScriptedAfter = afterFrames;
}

void Reset() {
  g_Scripted = false;
  g_Calcs = 0;
  g_Creates = 0;
}

bool IsCreated() { return g_Created; }
bool IsSoundCreated() { return g_SoundCreated; }
int32_t CalcCount() { return g_Calcs; }
int32_t CreateCount() { return g_Creates; }
HBMDataInfo LastInfo() { return g_Info; }

}  // namespace hbm_testing

#include "platform/hbm/hbm.h"

#include <cstring>

#include "platform/gx/gx.h"
#include "platform/hbm/hbm_testing.h"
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
}  // namespace

void HBMCreate(const HBMDataInfo* info) {
  g_Info = info != nullptr ? *info : HBMDataInfo{};
  g_Created = true;
  g_PointerValid = false;
  g_Calcs = 0;
  ++g_Creates;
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
  g_PointerValid = false;
  for (const HBMKPadData& c : controllers->wiiCon) {
    if (c.kpad == nullptr) continue;
    g_PointerX = c.x, g_PointerY = c.y, g_PointerValid = true;
    break;
  }
  // The press that opened the menu is not a choice in it.
  if (g_Calcs == 1) return HBM_SELECT_NULL;
  for (const HBMKPadData& c : controllers->wiiCon) {
    if (c.kpad == nullptr) continue;
    const HBMSelectBtnNum choice = FromButtons(c.kpad->trig);
    if (choice != HBM_SELECT_NULL) return choice;
    // A pressed with the pointer on a button chooses it.
    if ((c.kpad->trig & WPAD_BUTTON_A) != 0) {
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
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetCullMode(GX_CULL_NONE);
  GXSetColorUpdate(GX_TRUE);
  // On a 16:9 set the projection is wider: the veil covers it all, the menu keeps its 4:3 shape.
  const float veil = g_Wide ? kHalfWidth * 416.0f / 304.0f : kHalfWidth;
  Quad(-veil, -kHalfHeight, veil, kHalfHeight, GXColor{0, 0, 0, 150});
  Text("HOME MENU", 0.0f, 190.0f, 5.0f);
  const int32_t hover = g_PointerValid ? ButtonAt(g_PointerX, g_PointerY) : -1;
  for (int32_t i = 0; i < kButtonCount; ++i) {
    const float cy = ButtonCentreY(i);
    const GXColor colour = i == hover ? GXColor{110, 150, 200, 255} : GXColor{40, 50, 100, 255};
    Quad(-kButtonHalfWidth, cy - kButtonHalfHeight, kButtonHalfWidth, cy + kButtonHalfHeight, colour);
    Text(kButtons[i].label, 0.0f, cy + 7.0f, 2.0f);
  }
  Text("POINT AND PRESS A", 0.0f, -185.0f, 2.0f);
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

#include "platform/hbm/hbm.h"

#include <cstdlib>
#include <cstring>

#include "platform/hbm/hbm_testing.h"
#include "platform/pad/wpad.h"
#include "platform/vi/vi.h"
#include "platform/vi/vi_host.h"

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
// Drawn in software into a frame buffer of its own (YUYV, as the video interface shows it) over a dimmed
// copy of the game's last frame: a title, the three choices as buttons with their keys, and the pointer.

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

// Largest frame buffer drawn (PAL's 720 x 576); the buffers are made once and kept, since the video
// interface may still read the last one after the menu is gone, until the game's next frame.
constexpr uint32_t kMaxWidth = 720, kMaxHeight = 576;
constexpr size_t kBufferBytes = size_t{kMaxWidth} * kMaxHeight * 2;

struct Picture {
  uint8_t* background = nullptr;  // the dimmed game frame
  uint8_t* frames[2] = {nullptr, nullptr};
  uint32_t width = 0, height = 0;
  int32_t nextFrame = 0;
  bool haveBackground = false;
  float pointerX = 0.0f, pointerY = 0.0f;  // -1..1, the first remote's
  bool pointerValid = false;
};
Picture g_Picture;

struct Rect {
  int32_t x0, y0, x1, y1;
};

Rect ButtonRect(int32_t i, uint32_t width, uint32_t height) {
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  const int32_t top = h * 150 / 480, step = h * 90 / 480, bh = h * 60 / 480;
  return {w * 3 / 16, top + i * step, w * 13 / 16, top + i * step + bh};
}

int32_t ButtonAt(float x, float y, uint32_t width, uint32_t height) {
  const int32_t px = static_cast<int32_t>((x + 1.0f) * 0.5f * static_cast<float>(width));
  const int32_t py = static_cast<int32_t>((y + 1.0f) * 0.5f * static_cast<float>(height));
  for (int32_t i = 0; i < kButtonCount; ++i) {
    const Rect r = ButtonRect(i, width, height);
    if (px >= r.x0 && px < r.x1 && py >= r.y0 && py < r.y1) return i;
  }
  return -1;
}

void FillRect(uint8_t* fb, uint32_t width, uint32_t height, Rect r, uint8_t y, uint8_t u, uint8_t v) {
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  r.x0 = r.x0 < 0 ? 0 : r.x0 & ~1, r.y0 = r.y0 < 0 ? 0 : r.y0;
  r.x1 = r.x1 > w ? w : r.x1, r.y1 = r.y1 > h ? h : r.y1;
  for (int32_t py = r.y0; py < r.y1; ++py) {
    uint8_t* line = fb + static_cast<size_t>(py) * width * 2;
    for (int32_t px = r.x0; px < r.x1; px += 2) {
      uint8_t* pair = line + static_cast<size_t>(px) * 2;
      pair[0] = y, pair[1] = u, pair[2] = y, pair[3] = v;
    }
  }
}

// White text, each font dot `scale` pixels square, centred on x.
void DrawText(uint8_t* fb, uint32_t width, uint32_t height, const char* text, int32_t cx, int32_t top,
              int32_t scale) {
  const int32_t advance = 6 * scale;
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  int32_t x = cx - (n * advance - scale) / 2;
  for (const char* c = text; *c != 0; ++c, x += advance) {
    const uint8_t* rows = GlyphRows(*c);
    if (rows == nullptr) continue;
    for (int32_t row = 0; row < 7; ++row)
      for (int32_t col = 0; col < 5; ++col)
        if ((rows[row] >> (4 - col) & 1) != 0)
          FillRect(fb, width, height, {x + col * scale, top + row * scale, x + (col + 1) * scale,
                                       top + (row + 1) * scale}, 235, 128, 128);
  }
}

// A copy of the game's frame on screen, darkened, behind the menu.
void TakeBackground(Picture& p) {
  const uint8_t* game = static_cast<const uint8_t*>(VIGetCurrentFrameBuffer());
  const size_t bytes = size_t{p.width} * p.height * 2;
  if (game == nullptr || game == p.frames[0] || game == p.frames[1]) {
    for (size_t i = 0; i < bytes; i += 2) p.background[i] = 16, p.background[i + 1] = 128;
    return;
  }
  for (size_t i = 0; i < bytes; i += 2) {
    p.background[i] = static_cast<uint8_t>(16 + (game[i] > 16 ? game[i] - 16 : 0) * 2 / 5);
    p.background[i + 1] = static_cast<uint8_t>(128 + (static_cast<int32_t>(game[i + 1]) - 128) * 2 / 5);
  }
}

}  // namespace

void HBMCreate(const HBMDataInfo* info) {
  g_Info = info != nullptr ? *info : HBMDataInfo{};
  g_Created = true;
  g_Picture.haveBackground = false;
  g_Picture.pointerValid = false;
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
  g_Picture.pointerValid = false;
  for (const HBMKPadData& c : controllers->wiiCon) {
    if (c.kpad == nullptr) continue;
    g_Picture.pointerX = c.x, g_Picture.pointerY = c.y, g_Picture.pointerValid = true;
    break;
  }
  // The press that opened the menu is not a choice in it.
  if (g_Calcs == 1) return HBM_SELECT_NULL;
  uint32_t width = 0, height = 0;
  VIHostCurrentFrameSize(&width, &height);
  for (const HBMKPadData& c : controllers->wiiCon) {
    if (c.kpad == nullptr) continue;
    const HBMSelectBtnNum choice = FromButtons(c.kpad->trig);
    if (choice != HBM_SELECT_NULL) return choice;
    // A pressed with the pointer on a button chooses it.
    if ((c.kpad->trig & WPAD_BUTTON_A) != 0) {
      const int32_t b = ButtonAt(c.x, c.y, width, height);
      if (b >= 0) return kButtons[b].choice;
    }
  }
  return HBM_SELECT_NULL;
}

void HBMDraw() {
  if (!g_Created) return;
  Picture& p = g_Picture;
  uint32_t width = 0, height = 0;
  VIHostCurrentFrameSize(&width, &height);
  if (width == 0 || height == 0 || width > kMaxWidth || height > kMaxHeight || (width & 1) != 0) return;
  if (p.background == nullptr) {
    p.background = static_cast<uint8_t*>(std::malloc(kBufferBytes));
    p.frames[0] = static_cast<uint8_t*>(std::malloc(kBufferBytes));
    p.frames[1] = static_cast<uint8_t*>(std::malloc(kBufferBytes));
    if (p.background == nullptr || p.frames[0] == nullptr || p.frames[1] == nullptr) {
      std::free(p.background), std::free(p.frames[0]), std::free(p.frames[1]);
      p = Picture{};
      return;
    }
  }
  if (!p.haveBackground || p.width != width || p.height != height) {
    p.width = width, p.height = height;
    TakeBackground(p);
    p.haveBackground = true;
  }
  uint8_t* fb = p.frames[p.nextFrame];
  p.nextFrame ^= 1;
  std::memcpy(fb, p.background, size_t{width} * height * 2);
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  const int32_t scale = h >= 400 ? 2 : 1;
  DrawText(fb, width, height, "HOME MENU", w / 2, h * 60 / 480, scale + 1);
  const int32_t hover = p.pointerValid ? ButtonAt(p.pointerX, p.pointerY, width, height) : -1;
  for (int32_t i = 0; i < kButtonCount; ++i) {
    const Rect r = ButtonRect(i, width, height);
    if (i == hover)
      FillRect(fb, width, height, r, 120, 150, 110);
    else
      FillRect(fb, width, height, r, 60, 150, 120);
    DrawText(fb, width, height, kButtons[i].label, w / 2, (r.y0 + r.y1) / 2 - 7 * scale / 2, scale);
  }
  DrawText(fb, width, height, "POINT AND PRESS A", w / 2, h * 420 / 480, scale);
  if (p.pointerValid) {
    const int32_t px = static_cast<int32_t>((p.pointerX + 1.0f) * 0.5f * static_cast<float>(w));
    const int32_t py = static_cast<int32_t>((p.pointerY + 1.0f) * 0.5f * static_cast<float>(h));
    FillRect(fb, width, height, {px - 4, py - 4, px + 4, py + 4}, 235, 128, 128);
  }
  VISetNextFrameBuffer(fb);
  VIFlush();
}
void HBMSetAdjustFlag(bool) {}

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

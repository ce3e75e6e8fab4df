/*
 * Shows a full-screen notice picture, fading from and to black, until a button is pressed or two
 * timed passes run out. DisplayWiiStrap loads the picture, switches drawing on for the length of
 * WiiStrap_Run and then stops the strap's thread. The run draws each frame's picture right after
 * the previous flip, so that an iteration only lays the fade over it. The video output is
 * unblanked at the first frame and blanked again at the end.
 */
#include "engine/shell/WiiStrap.h"

#include "engine/base/INO.h"
#include "engine/base/Timer.h"
#include "engine/shell/ResetManager.h"
#include "engine/shell/WiiHomeButton.h"
#include "graphics/display/GDInterface.h"
#include "graphics/gx/GXIhwstates.h"
#include "graphics/gx/GXInterface.h"
#include "platform/gx/gx.h"
#include "platform/vi/vi.h"

namespace {

// In seconds, as are the two below: the length of one pass, the wait before a press counts, and
// the length of a fade.
constexpr float kPeriod = 10.25f;
constexpr float kButtonDelay = 1.5f;
constexpr float kFadeLength = 0.5f;
constexpr float kAlphaScale = 255.0f;

constexpr INO_tden_ButtonId_ kButtons[] = {
    INO_e_Button3, INO_e_Button4, INO_e_Start,  INO_e_Select,  INO_e_Button1,         INO_e_Button2,
    INO_e_PadUp,   INO_e_PadRight, INO_e_PadDown, INO_e_PadLeft, INO_e_ShoulderLeft2, INO_e_ShoulderLeft1,
};

int32_t g_FadeAlpha = 255;
// True while the strap's picture is loaded: the renderer draws it and the fades. Without it (the tests'
// runs of the timing alone) a frame only records the fade level and waits for the next retrace.
bool g_bDrawing = false;
bool g_bBound = false;

void RenderPicture() {
  if (!g_bDrawing) return;
  GXI_SplashScreenRender(true, g_bBound);
  g_bBound = true;
}

// One full-screen black quad blended with the alpha over the frame.
void RenderFade(int32_t alpha) {
  g_FadeAlpha = alpha;
  if (!g_bDrawing) return;
  GXI_HW_States_Init();
  GXClearVtxDesc();
  GXI_AE_PrepareBlending(GX_SRC_REG, false, false, GX_PASSCLR, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA);
  // Clamped before the cast to 8 bits, where 256 would wrap round to 0 and turn full black into no
  // fade.
  const GXColor colour{0, 0, 0, static_cast<uint8_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha)};
  GXSetChanMatColor(GX_COLOR0A0, colour);
  GXSetChanAmbColor(GX_COLOR0A0, colour);
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  GXPosition3f32(-1, -1, 0);
  GXPosition3f32(1, -1, 0);
  GXPosition3f32(1, 1, 0);
  GXPosition3f32(-1, 1, 0);
  GXEnd();
}

void FlipFrame() {
  if (g_bDrawing && GDInterface::pst_Instance != nullptr)
    GDInterface::pst_Instance->Flip();
  else
    VIWaitForRetrace();
}

bool HavePicture() { return GXI_InitStrapTextures() != 0; }

// Not limited at the top: 0.25 s gives 127, 0.5 s gives 255 and 1 s gives 510. Callers take 255 or
// more as a finished fade.
int32_t Ramp(float elapsed) { return static_cast<int32_t>(kAlphaScale * elapsed / kFadeLength); }

}  // namespace

// Seconds without the paused time: 2500000 us with 500000 us paused gives 2.0. It also updates the
// clock, which is what makes the loops below advance.
float GetTime() {
  CTimeManager* tm = CTimeManager::GetInstance();
  if (tm == nullptr) return 0.0f;
  tm->Update();
  return static_cast<float>(static_cast<double>(tm->GetTime_s64() - tm->m_PausedUs) * 0.000001);
}

bool AnyJoystick_ButtonDown() {
  for (int pad = 0; pad < 4; ++pad)
    for (INO_tden_ButtonId_ b : kButtons)
      if (INO_b_Pad_IsButtonJustDown(pad, b)) return true;
  return false;
}

int32_t WiiStrap_GetFadeAlpha() { return g_FadeAlpha; }

void DisplayWiiStrap() {
  HBM_HideIcon(0);
  // Without the notice's picture on the disc there is no strap screen: the video stays as it was.
  if (!HavePicture()) return;
  g_bDrawing = true;
  g_bBound = false;
  WiiStrap_Run();
  g_bDrawing = false;
  GXI_WiiStrapThread_stop();
}

void WiiStrap_Run() {
  bool pressed = false;
  bool done = false;
  bool shown = false;
  int32_t alpha = 255;
  float buttonRef = 0.0f;
  g_FadeAlpha = 255;

  for (int pass = 0; pass < 2 && !done; ++pass) {
    RenderPicture();
    const float start = GetTime();
    float fadeRef = start;
    // Set in the first pass only, so the wait for the button is not repeated in the second.
    if (pass == 0) buttonRef = start;
    // Once a button is pressed the pass may outlast its period, so a fade begun at 10.2 s still
    // runs to its end.
    for (float now = start; now - start < kPeriod || pressed; now = GetTime()) {
      INO_Update();
      if (!pressed && now - buttonRef > kButtonDelay && AnyJoystick_ButtonDown()) {
        pressed = true;
        // Restarts the ramp at the press: the same value that timed the fade-in now times the
        // fade-out.
        fadeRef = now;
      }
      const int32_t a = Ramp(now - fadeRef);
      if (pressed) {
        if (a >= 255) {
          RenderFade(255);
          FlipFrame();
          RenderPicture();
          done = true;
          break;
        }
        alpha = a;
      } else if (pass == 0) {
        // The ramp reversed, black first: after 0.25 s the alpha is 255 - 127 = 128. The second
        // pass does not fade in again and keeps the last alpha.
        alpha = a < 255 ? 255 - a : 0;
      }
      g_FadeAlpha = 0;
      if (a < 255) RenderFade(alpha);
      // The first frame is drawn under full black before the output is unblanked, so the picture
      // does not flash up ahead of its fade.
      if (!shown) {
        shown = true;
        VISetBlack(false);
        VIFlush();
      }
      FlipFrame();
      RenderPicture();
      RESET_CheckForConsoleReset();
    }
    // Two passes without a press end in a fade-out of their own. A press has already faded to
    // black inside the loop.
    if (pass == 1 && !done) {
      const float end = GetTime();
      for (float now = end; now - end < kFadeLength; now = GetTime()) {
        RenderPicture();
        const int32_t a = Ramp(now - end);
        RenderFade(a < 255 ? a : 255);
        FlipFrame();
      }
      RenderFade(255);
    }
  }
  VISetBlack(true);
  VIFlush();
}

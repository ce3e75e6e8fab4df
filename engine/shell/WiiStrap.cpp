#include "engine/shell/WiiStrap.h"

#include "engine/base/INO.h"
#include "engine/base/Timer.h"
#include "engine/shell/ResetManager.h"
#include "engine/shell/WiiHomeButton.h"
#include "platform/vi/vi.h"

namespace {

constexpr float kPeriod = 10.25f;
constexpr float kButtonDelay = 1.5f;
constexpr float kFadeLength = 0.5f;
constexpr float kAlphaScale = 255.0f;

constexpr INO_tden_ButtonId_ kButtons[] = {
    INO_e_Button3, INO_e_Button4, INO_e_Start,  INO_e_Select,  INO_e_Button1,         INO_e_Button2,
    INO_e_PadUp,   INO_e_PadRight, INO_e_PadDown, INO_e_PadLeft, INO_e_ShoulderLeft2, INO_e_ShoulderLeft1,
};

int32_t g_FadeAlpha = 255;

// The picture and the fade quad are drawn by the renderer once it has the notice's textures; until then a
// frame only shows the fade level and waits for the next retrace.
void RenderPicture() {}
void RenderFade(int32_t alpha) { g_FadeAlpha = alpha; }
void FlipFrame() { VIWaitForRetrace(); }
bool HavePicture() { return false; }

int32_t Ramp(float elapsed) { return static_cast<int32_t>(kAlphaScale * elapsed / kFadeLength); }

}  // namespace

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
  // The notice's picture is not on the host's disc yet: no strap screen, the video stays as it was.
  if (!HavePicture()) return;
  WiiStrap_Run();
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
    if (pass == 0) buttonRef = start;
    for (float now = start; now - start < kPeriod || pressed; now = GetTime()) {
      INO_Update();
      if (!pressed && now - buttonRef > kButtonDelay && AnyJoystick_ButtonDown()) {
        pressed = true;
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
        alpha = a < 255 ? 255 - a : 0;
      }
      g_FadeAlpha = 0;
      if (a < 255) RenderFade(alpha);
      if (!shown) {
        shown = true;
        VISetBlack(false);
        VIFlush();
      }
      FlipFrame();
      RenderPicture();
      RESET_CheckForConsoleReset();
    }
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

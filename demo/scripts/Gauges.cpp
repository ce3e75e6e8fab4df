// The score gauges (DemoGauges.h): for each player a panel with its frame and number, a bar filled from the
// left with the score, and the score in digits, all bars of the screen's sorted effect list in the gauges'
// object's textures. The list draws its higher numbers first: the panel, then the digits and the bar on it.
#include <cstdint>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoGauges.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions_object.h"
#include "engine/script/AIfunctions_particle.h"
#include "engine/shell/WORinit.h"

namespace demo {

namespace {

constexpr int32_t kBarType = 23;
// The bars' numbers: the filling's, the digits' and the panel's, each plus the player (the digits five a
// player).
constexpr int32_t kFillId = 10, kDigitId = 60, kPanelId = 90;
// The bar's parameters: its rectangle (four from 0), its fill, and its two material indices.
constexpr int32_t kRect = kBarType * 1000, kFill = kRect + 4, kBackground = kBarType * 1000 + 100,
                  kForeground = kBackground + 1;

// The gauges' object: the visible object at its place under the floor.
OBJ_tdst_GameObject_* FindGauges() {
  return DEMO_pst_FindVisibleAt(MAI_gst_MainHandles.pst_World, kGaugesAt[0], kGaugesAt[1], kGaugesAt[2]);
}

// A bar over the rectangle in the gauges' sub-materials `background` and `foreground`, drawn.
void AddBar(OBJ_tdst_GameObject_* owner, int32_t id, const float rect[4], int32_t background,
            int32_t foreground) {
  if (AI_EvalFunc_GFXAddSorted_C(owner, kBarType, id) != id) return;
  for (int32_t k = 0; k < 4; ++k) AI_EvalFunc_GFXSetf_C(nullptr, id, kRect + k, rect[k]);
  AI_EvalFunc_GFXSetf_C(nullptr, id, kFill, 0.0f);
  AI_EvalFunc_GFXSeti_C(nullptr, id, kBackground, background);
  AI_EvalFunc_GFXSeti_C(nullptr, id, kForeground, foreground);
  AI_EvalFunc_GFXFlagSet_C(nullptr, id, 0, 1);  // drawn
}

float Top(int32_t player) { return kGaugeY + kGaugeStep * static_cast<float>(player); }

}  // namespace

void OpenPlayerGauge(int32_t player) {
  OBJ_tdst_GameObject_* owner = FindGauges();
  const float top = Top(player);
  // The panel, a fixed quad of its own texture.
  const float panel[4] = {kGaugeX, top, kGaugeWidth, kGaugeHeight};
  AddBar(owner, kPanelId + player, panel, kGaugePanelMaterial + player, -1);
  // The filling over the panel's slot: a gauge that grows from the left.
  const float inset = kGaugeHeight * 0.25f;
  const float bar[4] = {kGaugeX + kGaugeBarFrom * kGaugeWidth, top + inset,
                        (kGaugeBarTo - kGaugeBarFrom) * kGaugeWidth, kGaugeHeight - 2 * inset};
  AddBar(owner, kFillId + player, bar, -1, kGaugeFillMaterial + player);
  // The digits right of the bar, blank but the last until the score needs them.
  for (int32_t k = 0; k < kGaugeDigits; ++k) {
    const float digit[4] = {
        kGaugeX + kGaugeDigitsFrom * kGaugeWidth + kGaugeDigitWidth * static_cast<float>(k),
        top + kGaugeHeight * 0.1f, kGaugeDigitWidth, kGaugeHeight * 0.8f};
    AddBar(owner, kDigitId + kGaugeDigits * player + k, digit,
           k == kGaugeDigits - 1 ? kGaugeDigitMaterial : kGaugeBlankMaterial, -1);
  }
}

void FillPlayerGauge(int32_t player, int32_t score, int32_t full) {
  const float share = full > 0 ? static_cast<float>(score) / static_cast<float>(full) : 0.0f;
  AI_EvalFunc_GFXSetf_C(nullptr, kFillId + player, kFill, share < 0.0f ? 0.0f : share > 1.0f ? 1.0f : share);
  // The score in digits, right-aligned, its leading zeros blank.
  int32_t rest = score < 0 ? 0 : score;
  for (int32_t k = kGaugeDigits - 1; k >= 0; --k) {
    const bool shown = k == kGaugeDigits - 1 || rest > 0;
    AI_EvalFunc_GFXSeti_C(nullptr, kDigitId + kGaugeDigits * player + k, kBackground,
                          shown ? kGaugeDigitMaterial + rest % 10 : kGaugeBlankMaterial);
    rest /= 10;
  }
}

}  // namespace demo

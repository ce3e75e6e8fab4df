// The score gauges, shared by the disc maker and the dance script: one per player at the top left, each a
// framed panel with the player's number, a bar that fills with the score and the score in digits. They are
// bars of the screen's effect list that borrow their textures from the gauges' object, a hidden object of
// the stage whose material lists them.
#pragma once

#include <cstdint>

namespace demo {

// Where the gauges' object stands: far under the floor, out of every view; the script finds it there.
constexpr float kGaugesAt[3] = {0.0f, 0.0f, -60.0f};

// The sub-materials of its multi-material: each player's panel, each player's filling, the ten digits and
// a blank.
constexpr int32_t kGaugePanelMaterial = 0, kGaugeFillMaterial = 4, kGaugeDigitMaterial = 8,
                  kGaugeBlankMaterial = 18;
constexpr int32_t kGaugeMaterialCount = 19;
constexpr int32_t kGaugeDigits = 5;

// A player's gauge in fractions of the viewport: the panel, and in it the bar and the digits.
constexpr float kGaugeX = 0.03f, kGaugeY = 0.035f, kGaugeStep = 0.055f, kGaugeWidth = 0.36f,
                kGaugeHeight = 0.045f;
constexpr float kGaugeBarFrom = 0.25f, kGaugeBarTo = 0.72f;            // of the panel's width
constexpr float kGaugeDigitsFrom = 0.75f, kGaugeDigitWidth = 0.0175f;  // of the panel; of the viewport

// The panel's texture: 64 x 16 texels.
constexpr int32_t kGaugePanelWidth = 64, kGaugePanelHeight = 16;

}  // namespace demo

// Test controls of the system-configuration stand-in.
#pragma once

#include <cstdint>

void SCSetLanguageForTesting(uint8_t language);
void SCSetAspectRatioForTesting(uint8_t ratio);
void SCSetSoundModeForTesting(uint8_t mode);
void SCSetEuRgb60ModeForTesting(uint8_t on);
void SCSetProgressiveModeForTesting(uint8_t on);
// Back to English, 4:3, stereo, 50 Hz, interlaced.
void SCResetForTesting();

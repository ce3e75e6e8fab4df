// Test controls of the system-configuration stand-in.
#pragma once

#include <cstdint>

void SCSetLanguageForTesting(uint8_t language);
void SCSetAspectRatioForTesting(uint8_t ratio);
void SCSetSoundModeForTesting(uint8_t mode);
// Back to English, 4:3, stereo.
void SCResetForTesting();

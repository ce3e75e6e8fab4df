/*
 * Keeps the settings in file-level variables that the getters return and the test setters
 * overwrite, with no range check and no locking; a change shows at the next read.
 */
#include "platform/sc/sc.h"

#include "platform/sc/sc_testing.h"

namespace {
uint8_t g_language = SC_LANG_ENGLISH;
uint8_t g_aspectRatio = SC_ASPECT_RATIO_4x3;
uint8_t g_soundMode = SC_SOUND_MODE_STEREO;
uint8_t g_euRgb60 = 0;
uint8_t g_progressive = 0;
}  // namespace

uint8_t SCGetLanguage() { return g_language; }
uint8_t SCGetAspectRatio() { return g_aspectRatio; }
uint8_t SCGetSoundMode() { return g_soundMode; }
uint8_t SCGetEuRgb60Mode() { return g_euRgb60; }
uint8_t SCGetProgressiveMode() { return g_progressive; }

void SCSetLanguageForTesting(uint8_t language) { g_language = language; }
void SCSetAspectRatioForTesting(uint8_t ratio) { g_aspectRatio = ratio; }
void SCSetSoundModeForTesting(uint8_t mode) { g_soundMode = mode; }
void SCSetEuRgb60ModeForTesting(uint8_t on) { g_euRgb60 = on; }
void SCSetProgressiveModeForTesting(uint8_t on) { g_progressive = on; }
// Repeats the initial values given above; the two lists must stay alike, or a reset would differ
// from a fresh start.
void SCResetForTesting() {
  g_euRgb60 = 0;
  g_progressive = 0;
  g_language = SC_LANG_ENGLISH;
  g_aspectRatio = SC_ASPECT_RATIO_4x3;
  g_soundMode = SC_SOUND_MODE_STEREO;
}

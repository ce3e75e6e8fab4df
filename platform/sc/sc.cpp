#include "platform/sc/sc.h"

#include "platform/sc/sc_testing.h"

namespace {
uint8_t g_language = SC_LANG_ENGLISH;
uint8_t g_aspectRatio = SC_ASPECT_RATIO_4x3;
uint8_t g_soundMode = SC_SOUND_MODE_STEREO;
}  // namespace

uint8_t SCGetLanguage() { return g_language; }
uint8_t SCGetAspectRatio() { return g_aspectRatio; }
uint8_t SCGetSoundMode() { return g_soundMode; }

void SCSetLanguageForTesting(uint8_t language) { g_language = language; }
void SCSetAspectRatioForTesting(uint8_t ratio) { g_aspectRatio = ratio; }
void SCSetSoundModeForTesting(uint8_t mode) { g_soundMode = mode; }
void SCResetForTesting() {
  g_language = SC_LANG_ENGLISH;
  g_aspectRatio = SC_ASPECT_RATIO_4x3;
  g_soundMode = SC_SOUND_MODE_STEREO;
}

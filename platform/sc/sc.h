// The console's system configuration, as the engine reads it: the menu language, the television's aspect
// ratio, the sound mode and the video settings. Host: fixed values (English, 4:3, stereo, 50 Hz,
// interlaced) that tests may change.
#pragma once

#include <cstdint>

// Console languages.
constexpr uint8_t SC_LANG_JAPANESE = 0;
constexpr uint8_t SC_LANG_ENGLISH = 1;
constexpr uint8_t SC_LANG_GERMAN = 2;
constexpr uint8_t SC_LANG_FRENCH = 3;
constexpr uint8_t SC_LANG_SPANISH = 4;
constexpr uint8_t SC_LANG_ITALIAN = 5;
constexpr uint8_t SC_LANG_DUTCH = 6;
constexpr uint8_t SC_LANG_SIMP_CHINESE = 7;
constexpr uint8_t SC_LANG_TRAD_CHINESE = 8;
constexpr uint8_t SC_LANG_KOREAN = 9;

// Aspect ratios.
constexpr uint8_t SC_ASPECT_RATIO_4x3 = 0;
constexpr uint8_t SC_ASPECT_RATIO_16x9 = 1;

// Sound modes.
constexpr uint8_t SC_SOUND_MODE_MONO = 0;
constexpr uint8_t SC_SOUND_MODE_STEREO = 1;
constexpr uint8_t SC_SOUND_MODE_SURROUND = 2;

uint8_t SCGetLanguage();
uint8_t SCGetAspectRatio();
uint8_t SCGetSoundMode();
// The PAL console's 60 Hz (EURGB60) setting and the progressive-scan setting: 1 on, 0 off.
uint8_t SCGetEuRgb60Mode();
uint8_t SCGetProgressiveMode();

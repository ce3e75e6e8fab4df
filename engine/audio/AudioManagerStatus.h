// What the parts below the audio manager (the sound-engine interface, the sound data, the special
// properties) read of it: whether it has started, the clock of its pending events and its additional
// features. The manager is one (AudioManager.h) and defines them (AudioManager.cpp).
#pragma once

#include <cstdint>

struct CAudioManagerStatus {
  static uint8_t ms_bIsInitialized;
  static float Now();
  static bool IsAdditionalFeatureEnabled(int32_t) { return false; }
};

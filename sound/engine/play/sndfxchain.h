// What a play request carries besides its parameters: the effect chain description (the effects
// library's, RuloFx.h) and the wave-marker query that the voices answer with the markers they passed.
#pragma once

#include <cstdint>

#include "sound/engine/effects/RuloFx.h"

// A wave-marker query: the subject the occurrences go to (the sound's object type; -1 asks for no
// marker), then the two words copied into every occurrence (the game object and the user data).
struct CWaveMarkerParams {
  void* pvSubjectKey = reinterpret_cast<void*>(~static_cast<uintptr_t>(0));
  void* pvGameObject = nullptr;
  void* pvUserData = nullptr;
};

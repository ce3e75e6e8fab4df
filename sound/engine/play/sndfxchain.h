// The least forms the play layer passes along for later parts of the engine: the effect chain of a
// play request and the wave-marker query. No effect is applied and no marker is reported yet.
#pragma once

#include <cstdint>

// An effect chain description: the effect and parameter vectors are not built yet, so a chain is empty.
struct RULOFXCHAININFO {
  uint32_t ulNbEffects = 0;
  uint32_t aulWords[3] = {0, 0, 0};
};

// A wave-marker query; a first word of -1 asks for no marker list.
struct CWaveMarkerParams {
  uint32_t ulFirstWord = 0xFFFFFFFFu;
  void* pvObjectType = nullptr;
  void* pvGameObject = nullptr;
  void* pvUserData = nullptr;
};

// What AX's files share: the frame's buses, the frame render and the render clock. Not for engine code.
#pragma once

#include <cstdint>

#include "platform/ax/ax.h"

struct AXHostBuses {
  int32_t mainL[AX_IN_SAMPLES_PER_FRAME];
  int32_t mainR[AX_IN_SAMPLES_PER_FRAME];
  int32_t auxAL[AX_IN_SAMPLES_PER_FRAME];
  int32_t auxAR[AX_IN_SAMPLES_PER_FRAME];
  int32_t auxAS[AX_IN_SAMPLES_PER_FRAME];
  int32_t auxBL[AX_IN_SAMPLES_PER_FRAME];  // aux B has no effect of its own: it returns to the front
  int32_t auxBR[AX_IN_SAMPLES_PER_FRAME];
  int32_t rearL[AX_IN_SAMPLES_PER_FRAME];
  int32_t rearR[AX_IN_SAMPLES_PER_FRAME];
  int32_t rmt[AX_MAX_REMOTES][AX_IN_SAMPLES_PER_FRAME];
};

// Renders one frame (96 stereo samples) at interrupt level; silence before AXInit.
void AXHostRenderFrame(int16_t* out);
// Decodes one DSP-ADPCM nibble with the decoder state, which moves on.
int32_t AXHostDecodeAdpcmNibble(AXPBADPCM* state, int32_t nibble);
// The render clock: started by AXInit, stopped by AXQuit (ai.cpp).
void AXHostStartClock();
void AXHostStopClock();

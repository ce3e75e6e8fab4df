// Test controls of AX: a manual sink in place of the render clock, captured output, a smaller voice
// pool. Not for engine code.
#pragma once

#include <cstdint>
#include <vector>

// Before AXInit: with `manual`, AX renders only when the test asks (AXHostRunFrames), and nothing goes to
// a device or a file.
void AXHostUseManualSink(bool manual);
// Renders `frames` frames, each at interrupt level, appending their output to the capture.
void AXHostRunFrames(uint32_t frames);
// The captured output (interleaved stereo at 32 kHz, left first) since the last take; clears it.
std::vector<int16_t> AXHostTakeCapture();
// The mixdown's limiter, on by default; tests that check the mix sample for sample through full scale turn
// it off.
void AXHostSetLimiter(bool on);
// Before AXInit: the number of voices in the pool (1 to AX_MAX_VOICES); 0 restores the full pool.
void AXHostSetVoiceCount(uint32_t count);
// Frames rendered since AXInit.
uint64_t AXHostGetFrameCount();
// The library takes a voice away from its owner, as when a voice of higher priority needs it: the
// destroyed callback runs at interrupt level and the voice is free.
void AXHostTakeVoiceAway(AXVPB* vpb);
// Voice `index` of the pool (null out of range), to look at its state.
const AXVPB* AXHostGetVoice(uint32_t index);

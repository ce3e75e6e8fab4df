// The console's aux-bus effects (AXFX): memory hooks and the high-quality reverb, run as an aux
// callback on 96-sample frames at 32 kHz. The reverb here is our own: a pre-delay, eight damped comb
// filters and two all-pass filters per channel, the channels' tails crossed by the crosstalk amount.
#pragma once

#include <cstdint>

typedef void* (*AXFXAllocFunc)(uint32_t size);
typedef void (*AXFXFreeFunc)(void* ptr);

// The allocator the effects take their delay lines from (until set, the host's).
void AXFXSetHooks(AXFXAllocFunc alloc, AXFXFreeFunc free);
void AXFXGetHooks(AXFXAllocFunc* alloc, AXFXFreeFunc* free);

struct AXFXReverbHiState;

// The six user parameters, in this order.
struct AXFX_REVERBHI {
  AXFXReverbHiState* state;
  float coloration;  // 0..1: how much the all-pass filters colour the tail
  float mix;         // 0..1: wet share of the output
  float time;        // 0.01..10 s: the tail's time to fall by 60 dB
  float damping;     // 0..1: high frequencies lost in the tail
  float preDelay;    // 0..0.1 s
  float crosstalk;   // 0..1 (values above 1 are taken as per cent): left and right tails mixed
};

// Allocates the delay lines and takes the parameters; false when memory runs out or a value is out of
// range.
bool AXFXReverbHiInit(AXFX_REVERBHI* reverb);
// Takes new parameters, keeping the delay lines (their contents are cleared).
bool AXFXReverbHiSettings(AXFX_REVERBHI* reverb);
bool AXFXReverbHiShutdown(AXFX_REVERBHI* reverb);
// The aux callback: `data` is the bus (three arrays of 96 samples), `context` the record.
void AXFXReverbHiCallback(void* data, void* context);

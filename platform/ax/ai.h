// The console's audio interface (AI): the DMA that takes AX's mixed frames to the output. Here it is
// the sink that paces AX's render clock: the audio device, the host clock when there is none, and a
// WAV recording of the whole mix when TAVELIN_WAV names a file.
#pragma once

#include <cstdint>

typedef void (*AIDCallback)();

// Starts the interface; the stack argument is the console's and is not used.
void AIInit(uint8_t* stack);
// Stops the interface; AX stops rendering until the next AIInit and AXInit.
void AIReset();
bool AIIsInit();
// Stops and restarts the output: while stopped, AX mixes nothing (its voices and callbacks stand still)
// and the output, with its recording, is silence.
void AIStopDMA();
void AIStartDMA();
// Host: ends the WAV recording (TAVELIN_WAV) where the frame loop stops. Under the virtual clock of a
// replay it then holds every frame due by the console's time now, mixed in full, and nothing after.
void AIHostEndRecording();
// The output rate in Hz: always 32,000 (the device, when its own rate differs, is resampled to).
uint32_t AIGetDSPSampleRate();

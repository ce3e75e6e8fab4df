// The console's sample layer under the renderer: it starts and stops AX and AI, owns the 32 voices that
// sample voices and hardware stream tools use and the two output stream voices that play the software
// mix from two rings, and runs the tool thread, which once per video retrace pulls the tool graph in
// blocks of 512 stereo frames into those rings. It counts AX frames, feeds the remote speakers from a
// periodic alarm, sets the global reverb, and stops and restarts the speaker output for the HOME Button
// Menu.
#pragma once

#include <cstdint>

#include "sound/engine/output/SndOutputTypes.h"

class NVoice;

constexpr uint32_t SND_C_NB_SAMPLE_VOICES = 32;
constexpr uint32_t SND_C_OUTPUT_RING_BYTES = 6144;  // 96 ms of 16-bit samples at 32 kHz
constexpr uint32_t SND_C_OUTPUT_BLOCK_FRAMES = 512;

int32_t SND_fn_eInitSample(_SND_tdstInitStruct* init);
void SND_fn_vDesInitSample();

int32_t SND_fn_lPlaySample(_tdstSampleResourceMem* resource, const SND_tdstHwVoiceParam* param,
                           _tdePositionFormat format, int32_t priority);
bool SND_fn_bSetParamSample(int32_t i, const SND_tdstHwVoiceParam* param, _tdePositionFormat format);
bool SND_fn_bTestIsPlayingSample(int32_t i);
void SND_fn_vStopSample(int32_t i);
void SND_fn_vPauseSample(int32_t i);
void SND_fn_vResumeSample(int32_t i);
float SND_fn_fGetPosSample(int32_t i);
int32_t lGetNextAvailableVoiceIndex();
// Gives voice i a ring of `channels` x 8,192 bytes in the second memory bank; false without memory.
bool AllocHWStreamToolBuffer(int32_t i, uint32_t channels);

int32_t SND_fn_lGetNbVoiceWishedSample();
bool SND_IsOutputStereo();
uint32_t SND_GetAudioFrameCount();
void SND_fn_vSetEffectSample(uint32_t effectId);
void SND_fn_vSynchroSample();

// The HOME Button Menu: the remote speakers stop and start again.
void SND_fn_vSuspendSample();
void SND_fn_vResumeSample();

// Voice i of the array, null out of range or before the layer starts.
NVoice* SND_GetSampleVoice(int32_t i);
// The AX voice-destroyed callback of the 32 voices.
void cbVoiceDestroyed(void* axVoice);

// Test controls of the sample layer: the tool thread's pass and the speaker alarm's handler run by
// hand, and the write position of the output rings. Not for engine code.
#pragma once

#include <cstdint>

// Before the layer starts: with `manual`, no tool thread is made and no speaker alarm is set; the test
// runs passes and speaker updates itself.
void SND_HostUseManualToolThread(bool manual);
// One pass of the tool thread: rebuilds lost output stream voices and refills the output rings.
void SND_HostRunToolPass();
// One run of the speaker alarm's handler.
void SND_HostRunSpeakerUpdate();
// The byte offset of the next block in the output rings.
uint32_t SND_HostGetWriteOffset();
// The byte offset of the left output stream voice in its ring.
uint32_t SND_HostGetPlayerOffset();
// The output stream voices' AX voices (0 left, 1 right), null while lost.
struct AXVPB;
AXVPB* SND_HostGetStreamAxVoice(uint32_t side);
// How many times the speaker alarm was started (by hand too, where no alarm is set).
uint32_t SND_HostGetSpeakerAlarmStarts();

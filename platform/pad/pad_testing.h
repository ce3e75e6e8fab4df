// Test controls of the remote stand-ins: scripted remotes, the motor, the speaker and the battery.
// Engine code never includes this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pad/pad_backend.h"
#include "platform/pad/wpad.h"

namespace pad_testing {

// From now on the remotes are the script's (none connected); forgets every callback, motor, speaker and
// pending request. Call it before the framework starts; KPADInit keeps a scripted source.
void UseScriptedInput();
// Back to the source the host settings choose (the next KPADInit picks it).
void UseHostInput();

// Sets what a channel shows, now: the library reports connections and type changes to its callbacks at
// once, in the caller's context, and the next KPADRead returns the new sample.
void SetRemote(int32_t chan, const padhost::RemoteState& state);
void Disconnect(int32_t chan);

// Whether the channel's motor runs; how many times it was switched on.
bool IsMotorOn(int32_t chan);
uint32_t GetMotorStarts(int32_t chan);
// The speaker's state: 0 off, 1 on, 4 playing.
uint32_t GetSpeakerState(int32_t chan);
// The next `count` speaker commands of the channel answer WPAD_ERR_BUSY.
void SetSpeakerBusy(int32_t chan, int32_t count);
uint32_t GetSpeakerCommands(int32_t chan);
// Whether the pointer is enabled (KPADEnableDPD / KPADDisableDPD) on the channel.
bool IsPointerEnabled(int32_t chan);
// Delivers the callbacks of pending asynchronous requests (information records) now.
void DeliverPending();
// The memory functions registered with WPADRegisterAllocator.
WPADAlloc GetRegisteredAlloc();

// ---- Speaker streams ----
// The remotes' recordings go to files named after `base` ("" for none) in place of TAVELIN_WAV's; the
// open recordings are closed first.
void SetSpeakerWavBase(const std::string& base);
// Back to TAVELIN_WAV's recordings.
void UseSettingsSpeakerWav();
// The samples (6,000 Hz) decoded from the channel's stream since the last take; clears them.
std::vector<int16_t> TakeSpeakerSamples(int32_t chan);
// A muted speaker reads as not enabled.
void SetSpeakerMuted(int32_t chan, bool muted);
// The channel takes no stream data for the next `count` asks.
void SetSpeakerStreamBusy(int32_t chan, int32_t count);
// Decoders, captures, mutes and busy counts as at start; the recordings are closed.
void ResetSpeakers();

}  // namespace pad_testing

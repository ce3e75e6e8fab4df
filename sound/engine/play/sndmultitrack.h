// The multitrack resource type's face towards the play layer: its row of the play dispatch (each entry
// forwards to the sound manager, which plays multitracks through tool voices and the multitrack paths),
// its play, load and track-volume entries, and its start and stop, which have nothing to do.
#pragma once

#include <cstdint>

#include "sound/engine/graph/sndmath.h"
#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparam.h"

void SND_fn_vPauseMultiTrack(void* voice);
void SND_fn_vResumeMultiTrack(void* voice);
bool SND_fn_bSetParamMultiTrack(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain);
void SND_fn_vStopMultiTrack(void* voice);
float SND_fn_fGetPosMultiTrack(void* voice);
bool SND_fn_bTestIsPlayingMultiTrack(void* voice, const CWaveMarkerParams& params);
bool MTT_SetDynamicVoice(void* voice, int32_t dynamic);
bool MTT_IsAtomicObjectReferenced(void* voice, uint32_t id, SND_AtomicRULOObjectType kind);

// The voice of a multitrack resource, or -1 (SND_C_NO_HANDLE) when none plays.
void* SND_fn_lPlayMultiTrackSxd(_tduRefRes res, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
                                const RULOFXCHAININFO& chain);
// The multitrack extension's track fade of a channel (see MultitrackExt::ChangeTrackVolume).
void SND_fn_vChangeTrackVolumeSxd(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                  uint32_t channel);
// The file-to-memory conversion of a multitrack resource, through the multitrack extension.
bool SND_fn_bLoadMultiTrackResource(const uint8_t* diskHead, uint8_t* memory, char* extra, uint8_t* data,
                                    uint32_t dataSize);
void SND_fn_vInitMultiTrackSxd();
void SND_fn_vDesInitMultiTrackSxd();

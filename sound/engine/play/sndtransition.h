// The play layer's theme-transition entries: a transition is a sample, multitrack or silence that a
// theme voice plays; these entries give it a voice slot (transition flag set) and steer it through the
// sound manager's theme extension. The theme layer calls them only with slots it plays. Also the
// indexed track fade the theme changes use.
#pragma once

#include <cstdint>

#include "sound/engine/graph/sndmath.h"
#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparam.h"

// The slot, or SND_C_NO_HANDLE (no resource, no free slot, a type other than sample, multitrack or
// silence, or the theme voice could not be made).
void* SND_fn_lPlayTransitionSnd(_tduRefRes theme, _tduRefRes transition, _tduRefRes next, _SoundParam* param,
                                int32_t priority, int32_t dropWhenQuiet, void* user, const RULOFXCHAININFO& chain);
bool SND_fn_bSetParamTransitionSnd(void* slot, _SoundParam* param, const RULOFXCHAININFO& chain);
bool SND_fn_bSetNextTransitionSnd(void* slot, _tduRefRes next);
void SND_EffectiveTransition(void* slot, _tduRefRes res);
void SND_fn_vStopTransitionSnd(void* slot);
void SND_fn_vPauseTransitionSnd(void* slot);
void SND_fn_vResumeTransitionSnd(void* slot);
float SND_fn_fGetPosTransitionSnd(void* slot);
// Whether the slot's theme voice still sounds: a voice on hardware stream tools plays out what their
// buffers hold after its path has ended. A voice that has ended frees its slot.
bool SND_fn_bTestIsPlayingTransitionSnd(void* slot);
bool SND_fn_bGetWaveMarkerOccurenceListTransitionSnd(void* slot, const CWaveMarkerParams& params);
void SND_fn_vSetImminentCallbackTransitionSnd(void (*fn)(void*));
void SND_fn_vSetEffectiveCallbackTransitionSnd(void (*fn)(void*));
// Every tool voice whose path plays multitrack channel `channel` fades track `track` to `volume` (16.16
// dB) over `duration` (16.16 s).
void SND_fn_vStartIndexFadeSnd(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                               uint32_t channel);

// The multitrack sound type (see sndmultitrack.h).
#include "sound/engine/play/sndmultitrack.h"

#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/SndManagerHooks.h"

namespace {
// Each voice entry below fetches the hook table again on every call and tests its slot before
// calling through it. An empty slot becomes a fixed answer: pause, resume and stop do nothing, the
// yes/no entries say false.
const Rulo::Private::SndManagerHooks& Hooks() { return Rulo::Private::GetSndManagerHooks(); }
}  // namespace

void SND_fn_vPauseMultiTrack(void* voice) {
  if (Hooks().pause != nullptr) Hooks().pause(voice);
}
void SND_fn_vResumeMultiTrack(void* voice) {
  if (Hooks().resume != nullptr) Hooks().resume(voice);
}
bool SND_fn_bSetParamMultiTrack(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain) {
  return Hooks().setParam != nullptr && Hooks().setParam(voice, param, chain);
}
void SND_fn_vStopMultiTrack(void* voice) {
  if (Hooks().stop != nullptr) Hooks().stop(voice);
}
// Without a hook the position is -1, which cannot be mistaken for a voice at its start, 0.
float SND_fn_fGetPosMultiTrack(void* voice) { return Hooks().getPos != nullptr ? Hooks().getPos(voice) : -1.0f; }
bool SND_fn_bTestIsPlayingMultiTrack(void* voice, const CWaveMarkerParams& params) {
  return Hooks().testIsPlaying != nullptr && Hooks().testIsPlaying(voice, params);
}
bool MTT_SetDynamicVoice(void* voice, int32_t dynamic) {
  return Hooks().setDynamicVoice != nullptr && Hooks().setDynamicVoice(voice, dynamic);
}
bool MTT_IsAtomicObjectReferenced(void* voice, uint32_t id, SND_AtomicRULOObjectType kind) {
  return Hooks().isAtomicObjectReferencedByVoice != nullptr && Hooks().isAtomicObjectReferencedByVoice(voice, id, kind);
}

void* SND_fn_lPlayMultiTrackSxd(_tduRefRes res, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
                                const RULOFXCHAININFO& chain) {
  // The failure value is SND_C_NO_HANDLE, that is -1 and not null, so callers must compare with it
  // instead of testing the pointer.
  if (Hooks().play == nullptr) return SND_C_NO_HANDLE;
  return Hooks().play(res, param, priority, dropWhenQuiet, chain);
}

void SND_fn_vChangeTrackVolumeSxd(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                  uint32_t channel) {
  // A fade asked for while no extension is present is dropped, not kept for later.
  if (const MultitrackExt* ext = SND_GetMultitrackExt()) ext->ChangeTrackVolume(volume, duration, fade, track, channel);
}

bool SND_fn_bLoadMultiTrackResource(const uint8_t* diskHead, uint8_t* memory, char* extra, uint8_t* data,
                                    uint32_t dataSize) {
  // Without a sound manager the conversion is the extension's all the same: it holds no state for it.
  const MultitrackExt* ext = SND_GetMultitrackExt();
  // The extension takes precedence and also receives extra; the direct image conversion below
  // works without it.
  if (ext != nullptr) return ext->LoadMultiTrackResource(diskHead, memory, extra, data, dataSize);
  return SND_fn_bLoadMultiTrackResourceImage(diskHead, memory, data, dataSize);
}

// Start and stop hold no state here, so their order relative to the other entries does not matter.
void SND_fn_vInitMultiTrackSxd() {}
void SND_fn_vDesInitMultiTrackSxd() {}

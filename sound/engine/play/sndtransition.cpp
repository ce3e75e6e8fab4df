// The theme-transition entries (see sndtransition.h).
#include "sound/engine/play/sndtransition.h"

#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/play/ManagerVoice.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/ThemeExt.h"
#include "sound/engine/play/sndslots.h"

namespace {

// Does the work of the play dispatch's own lookup through the two exported functions, since that
// one is not declared in the header.
SND_tdstVoiceSlot* SlotOf(void* handle) {
  const int32_t index = Rulo::Private::SND_GetVoiceSlotIndex(handle);
  return index < 0 ? nullptr : &Rulo::Private::GetVoiceSlots()[index];
}

// The types a transition may have; sequences, switches, randoms, themes and multilayers are
// refused.
bool IsTransitionType(uint32_t type) {
  return type == SND_C_RES_SAMPLE || type == SND_C_RES_MULTITRACK || type == SND_C_RES_SILENCE;
}

// Existence, type and offset are read under one lock, so they describe the same resource. A
// missing resource gives SND_C_RES_NONE and an offset of 0, so callers can use the offset without
// a test.
uint32_t TypeOf(_tduRefRes ref, bool& exists, int32_t* offset = nullptr) {
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* res = ref.GetNativePtr();
  exists = res != nullptr;
  if (offset != nullptr) *offset = exists ? SndRes::VolumeOffset(res) : 0;
  return exists ? SndRes::Type(res) : SND_C_RES_NONE;
}

}  // namespace

void* SND_fn_lPlayTransitionSnd(_tduRefRes theme, _tduRefRes transition, _tduRefRes next, _SoundParam* param,
                                int32_t priority, int32_t dropWhenQuiet, void* user, const RULOFXCHAININFO& chain) {
  bool exists;
  int32_t offset = 0;
  const uint32_t type = TypeOf(transition, exists, &offset);
  // Checked before a slot is reserved, so there is nothing to undo on this path.
  if (!exists) return SND_C_NO_HANDLE;
  void* slot = pre_associe_snd();
  if (slot == SND_C_NO_HANDLE) return SND_C_NO_HANDLE;
  ThemeExt* ext = SND_GetThemeExt();
  // The slot is already reserved here, so the refusal goes through associe_snd with no voice,
  // which frees it and returns SND_C_NO_HANDLE.
  if (!IsTransitionType(type) || ext == nullptr) return associe_snd(slot, SND_C_NO_HANDLE, transition, 0);
  bool themeExists;
  int32_t themeOffset = 0;
  // Two offsets are applied, the theme's and then the transition's own. A theme that yields no
  // resource counts as 0 and does not stop the play.
  TypeOf(theme, themeExists, &themeOffset);
  UpdateDynVolume(param, themeOffset);
  UpdateDynVolume(param, offset);
  void* voice = ext->PlayTransition(theme, transition, next, param, priority, dropWhenQuiet, user, chain);
  // The 1 marks the slot as a transition. If the extension made no voice, the slot is freed
  // instead.
  return associe_snd(slot, voice, transition, 1);
}

bool SND_fn_bSetParamTransitionSnd(void* handle, _SoundParam* param, const RULOFXCHAININFO& chain) {
  SND_tdstVoiceSlot* slot = SlotOf(handle);
  if (slot == nullptr || slot->bFree != 0) return false;
  bool result = false;
  ThemeExt* ext = SND_GetThemeExt();
  if (slot->bUsed != 0 && ext != nullptr) {
    bool exists;
    int32_t offset = 0;
    // The offset comes from the resource now in the slot, which after SND_EffectiveTransition is
    // the one that took over.
    TypeOf(slot->hResource, exists, &offset);
    UpdateDynVolume(param, offset);
    result = ext->SetParamTransition(slot->hVoice, param, chain);
  }
  // As in the plain dispatch, a failure frees the slot; a missing theme extension counts as one.
  if (!result) desassocie_snd(handle);
  return result;
}

// Refuses when the next resource does not exist or when the slot's current resource is not of a
// transition type; the type of next is not tested here. A refusal leaves the slot and its voice as
// they were.
bool SND_fn_bSetNextTransitionSnd(void* handle, _tduRefRes next) {
  SND_tdstVoiceSlot* slot = SlotOf(handle);
  ThemeExt* ext = SND_GetThemeExt();
  if (slot == nullptr || slot->bFree != 0 || ext == nullptr) return false;
  bool exists;
  TypeOf(next, exists);
  if (!exists) return false;
  bool slotExists;
  if (!IsTransitionType(TypeOf(slot->hResource, slotExists))) return false;
  return ext->SetNextTransition(slot->hVoice, next);
}

void SND_EffectiveTransition(void* handle, _tduRefRes res) {
  SND_tdstVoiceSlot* slot = SlotOf(handle);
  if (slot == nullptr || slot->bFree != 0) return;
  // The slot keeps its voice and changes only its resource, before the extension is told. From
  // here on, type and volume offset lookups on this slot use the new resource.
  slot->hResource = res;
  if (ThemeExt* ext = SND_GetThemeExt()) ext->EffectiveTransition(slot->hVoice, res);
}

void SND_fn_vStopTransitionSnd(void* handle) {
  SND_tdstVoiceSlot* slot = SlotOf(handle);
  if (slot == nullptr || slot->bFree != 0) return;
  ThemeExt* ext = SND_GetThemeExt();
  if (slot->bUsed != 0 && ext != nullptr) ext->StopTransition(slot->hVoice);
  // Released even without an extension, so the handle is finished after this call either way.
  desassocie_snd(handle);
}

void SND_fn_vPauseTransitionSnd(void* handle) {
  SND_tdstVoiceSlot* slot = SlotOf(handle);
  if (slot == nullptr || slot->bFree != 0 || slot->bUsed == 0) return;
  // The flag is set even when there is no extension to pass the pause to; the slot stays taken.
  slot->bPaused = 1;
  if (ThemeExt* ext = SND_GetThemeExt()) ext->PauseTransition(slot->hVoice);
}

void SND_fn_vResumeTransitionSnd(void* handle) {
  SND_tdstVoiceSlot* slot = SlotOf(handle);
  if (slot == nullptr || slot->bFree != 0 || slot->bUsed == 0) return;
  slot->bPaused = 0;
  if (ThemeExt* ext = SND_GetThemeExt()) ext->ResumeTransition(slot->hVoice);
}

float SND_fn_fGetPosTransitionSnd(void* handle) {
  SND_tdstVoiceSlot* slot = SlotOf(handle);
  ThemeExt* ext = SND_GetThemeExt();
  if (slot == nullptr || slot->bFree != 0 || slot->bUsed == 0 || ext == nullptr) return -1.0f;
  return ext->GetPosTransition(slot->hVoice);
}

bool SND_fn_bTestIsPlayingTransitionSnd(void* handle) {
  SND_tdstVoiceSlot* slot = SlotOf(handle);
  if (slot == nullptr || slot->bFree != 0) return false;
  ThemeExt* ext = SND_GetThemeExt();
  const bool playing = slot->bUsed != 0 && ext != nullptr && ext->TestIsPlayingTransition(slot->hVoice);
  // Polling is what returns the slot of a transition that ended by itself. Without an extension
  // the answer is also false, and the slot is released too.
  if (!playing) desassocie_snd(handle);
  return playing;
}

bool SND_fn_bGetWaveMarkerOccurenceListTransitionSnd(void* handle, const CWaveMarkerParams& params) {
  SND_tdstVoiceSlot* slot = SlotOf(handle);
  ThemeExt* ext = SND_GetThemeExt();
  if (slot == nullptr || slot->bFree != 0 || slot->bUsed == 0 || ext == nullptr) return false;
  return ext->GetWaveMarkerOccurenceListTransition(slot->hVoice, params);
}

// Both setters call static functions of ThemeExt, so they need neither a slot nor an existing
// extension and are not tied to one transition.
void SND_fn_vSetImminentCallbackTransitionSnd(void (*fn)(void*)) { ThemeExt::SetImminentCallbackTransition(fn); }
void SND_fn_vSetEffectiveCallbackTransitionSnd(void (*fn)(void*)) { ThemeExt::SetEffectiveCallbackTransition(fn); }

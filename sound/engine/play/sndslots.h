// The play dispatch and its 1,024 voice slots: SND_fn_lPlaySnd plays any resource and returns the slot
// that holds it; every operation on a slot dispatches by the type of the slot's resource through a
// fixed table with one row per type. Samples and silences go to the sound manager; the containers,
// themes, multitracks and multilayers have no players yet, so their rows are empty.
#pragma once

#include <cstdint>

#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparam.h"

constexpr uint32_t SND_C_NB_VOICE_SLOTS = 1024;
constexpr uint32_t SND_C_SLOT_TAG = 0x04902385u;

struct SND_tdstVoiceSlot {
  uint32_t bFree;
  uint32_t bUsed;  // set when first claimed, never cleared
  uint32_t bPending;
  uint32_t bTransition;
  uint32_t ulTag;
  void* hVoice;  // the type's handle; -1 none
  _tduRefRes hResource;
  uint32_t bPaused;
};

struct SND_tdstPlayRow {
  void (*pause)(void* voice);
  void (*resume)(void* voice);
  bool (*setParam)(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain);
  void (*stop)(void* voice);
  float (*getPos)(void* voice);
  bool (*testIsPlaying)(void* voice, const CWaveMarkerParams& params);
  bool (*getWaveMarkerOccurenceList)(void* voice, const CWaveMarkerParams& params);
  bool (*setDynamicVoice)(void* voice, int32_t dynamic);
  bool (*isAtomicObjectReferenced)(void* voice, uint32_t id, SND_AtomicRULOObjectType kind);
};

namespace Rulo {
namespace Private {
// The slot table and the dispatch table (11 rows by resource type).
SND_tdstVoiceSlot* GetVoiceSlots();
extern const SND_tdstPlayRow a_fnFunc[11];
// A slot's index (the api's voice number), or -1 for a handle that is no slot.
int32_t SND_GetVoiceSlotIndex(void* handle);
void* SND_GetVoiceSlot(int32_t index);
}  // namespace Private
}  // namespace Rulo

void pre_initSnd();
void* pre_associe_snd();
void* associe_snd(void* slot, void* voice, _tduRefRes res, int32_t transition);
void desassocie_snd(void* slot);

// The slot, or -1 (SND_C_NO_HANDLE) when nothing plays.
void* SND_fn_lPlaySnd(_tduRefRes res, int32_t canalVoice, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
                      const RULOFXCHAININFO& chain);
bool SND_fn_bSetParamSnd(void* handle, _SoundParam* param, const RULOFXCHAININFO& chain);
bool SNDPLAY_SetDynamicVoice(void* handle, int32_t dynamic);
bool SND_fn_bTestIsPlayingSnd(void* handle, const CWaveMarkerParams& params);
bool SND_fn_vGetWaveMarkerOccurenceListSnd(void* handle, const CWaveMarkerParams& params);
void SND_fn_vStopSnd(void* handle);
void SND_fn_vPauseSnd(void* handle);
void SND_fn_vResumeSnd(void* handle);
float SND_fn_fGetPosSnd(void* handle);
bool SND_IsAtomicObjectReferencedByVoice(void* handle, uint32_t id, SND_AtomicRULOObjectType kind);

// The sample row: the sound manager's operations on its voices.
void SND_fn_vPauseSxd(void* voice);
void SND_fn_vResumeSxd(void* voice);
bool SND_fn_bSetParamSxd(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain);
void SND_fn_vStopSxd(void* voice);
float SND_fn_fGetPosSxd(void* voice);
bool SND_fn_bTestIsPlayingSxd(void* voice, const CWaveMarkerParams& params);
bool SND_fn_vGetWaveMarkerOccurenceListSxd(void* voice, const CWaveMarkerParams& params);
bool SND_fn_bGetWaveMarkerOccurenceListDoNothing(void* voice, const CWaveMarkerParams& params);
bool SMP_IsAtomicObjectReferencedSxd(void* voice, uint32_t id, SND_AtomicRULOObjectType kind);

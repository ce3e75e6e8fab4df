// The play dispatch and its voice slots (see sndslots.h).
#include "sound/engine/play/sndslots.h"

#include "platform/host/hook_table.h"
#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/play/Containers.h"
#include "sound/engine/play/ManagerVoice.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/ThemeManager.h"
#include "sound/engine/play/sndmultitrack.h"
#include "sound/engine/play/sndnotifyhooks.h"
#include "sound/engine/play/sndresource.h"

namespace Rulo {
namespace Private {

namespace {

// Filled piece by piece by the output layer when it starts.
host::SlotHookTable<SndManagerHooks> g_managerTable("sound manager");
// The calls below go through this reference, so they rely on the table keeping its hooks in one
// object that SetSndManagerHooks changes in place. An entry may be null until the output layer
// fills it, which is why each use tests it first.
SndManagerHooks& g_managerHooks = g_managerTable.Slots();
// The handles given out are the addresses of these elements, so the array must stay where it is
// and keep its element size while a handle is held.
SND_tdstVoiceSlot g_slots[SND_C_NB_VOICE_SLOTS];

// Turns a handle from outside into a slot, or null when it is none. It says nothing about whether
// the slot is taken; the callers test bFree themselves.
SND_tdstVoiceSlot* Slot(void* handle) {
  const int32_t index = SND_GetVoiceSlotIndex(handle);
  return index < 0 ? nullptr : &g_slots[index];
}

// The slot's resource type, read under the data lock each time.
uint32_t SlotType(const SND_tdstVoiceSlot* slot) {
  DataLockGuard guard;
  return SndRes::Type(slot->hResource.GetNativePtr());
}

// Picks the functions for a slot by its resource's type. A type of 11 or more falls back to row 0,
// the empty one, so the table is not read past its end. The type is looked up anew for each
// operation because SND_EffectiveTransition can put another resource in a slot that is playing.
const SND_tdstPlayRow& RowOf(const SND_tdstVoiceSlot* slot) {
  const uint32_t type = SlotType(slot);
  return a_fnFunc[type < 11 ? type : 0];
}

// Reads the offset from the resource under its own lock, so SND_fn_bSetParamSnd takes the data
// lock twice, once here and once for the row, and holds it during neither UpdateDynVolume nor the
// player's call.
int32_t SlotVolumeOffset(const SND_tdstVoiceSlot* slot) {
  DataLockGuard guard;
  return SndRes::VolumeOffset(slot->hResource.GetNativePtr());
}

// A sample or multitrack that started is told to the game under the sound's object type when the
// resource asks for it (its notify flag) or when the game asked to hear of every resource.
void PushResourceNotification(_tduRefRes res, const _SoundParam* param) {
  const SndPlayNotifyHooks& hooks = GetSndPlayNotifyHooks();
  // The object type, event, game object, user data and request number told to the game come from
  // param, so without it there is nothing to send.
  if (hooks.pushResourcePlay == nullptr || param == nullptr) return;
  uint32_t notify = 0;
  uint32_t value = 0;
  {
    // The two words are copied out inside this block so that the lock is released before the
    // game's hooks are called below.
    DataLockGuard guard;
    const _tdstBlockResourceMem* r = res.GetNativePtr();
    switch (SndRes::Type(r)) {
      case SND_C_RES_SAMPLE:
        notify = SndRes::Word(r, SndRes::Sample::kNotify);
        value = SndRes::Word(r, SndRes::Sample::kNotifyValue);
        break;
      case SND_C_RES_MULTITRACK:
        notify = SndRes::Word(r, SndRes::Multitrack::kNotify);
        value = SndRes::Word(r, SndRes::Multitrack::kNotifyValue);
        break;
      // Other types leave here, before the game is asked whether it wants every resource, so a
      // silence or a container is not reported by this function even then.
      default: return;
    }
  }
  const bool all = hooks.allSampleResourceCallbacks != nullptr && hooks.allSampleResourceCallbacks();
  // Either condition is enough: with notify 0 and the hook answering true the call still goes out,
  // carrying whatever value the resource holds; with notify 0 and no such hook it stops here.
  if (notify == 0 && !all) return;
  hooks.pushResourcePlay(param->pvObjectType, res.GetObjectId(), 0xFFFFFFFFu, param->pvEvent, param->pvGameObject,
                         param->pvUserData, param->lSoundRequestId, value);
}

}  // namespace

// Null installs a default-constructed set of hooks instead of leaving the old ones in place.
SndManagerHooks SetSndManagerHooks(const SndManagerHooks* hooks) {
  return g_managerTable.Replace(hooks != nullptr ? *hooks : SndManagerHooks());
}

const SndManagerHooks& GetSndManagerHooks() { return g_managerHooks; }

SND_tdstVoiceSlot* GetVoiceSlots() { return g_slots; }

// A handle counts only when it lies inside the table and exactly on an element. The address of the
// fourth element gives 3, the same address plus one byte gives -1, and both null and the -1 handle
// fall outside the range. The lower bound is tested before the subtraction, which is unsigned and
// would wrap for a smaller address.
int32_t SND_GetVoiceSlotIndex(void* handle) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(handle);
  const uintptr_t first = reinterpret_cast<uintptr_t>(&g_slots[0]);
  if (at < first || at >= first + sizeof g_slots || (at - first) % sizeof(SND_tdstVoiceSlot) != 0) return -1;
  return static_cast<int32_t>((at - first) / sizeof(SND_tdstVoiceSlot));
}

// The reverse of SND_GetVoiceSlotIndex: 0 to 1023 give a slot, while -1 and 1024 give
// SND_C_NO_HANDLE. The sign is tested before the cast, and a free slot is returned like a taken
// one.
void* SND_GetVoiceSlot(int32_t index) {
  return index >= 0 && static_cast<uint32_t>(index) < SND_C_NB_VOICE_SLOTS ? &g_slots[index] : SND_C_NO_HANDLE;
}

// The entries are positional and must follow the field order of SND_tdstPlayRow. The null is
// setDynamicVoice, which SNDPLAY_SetDynamicVoice takes as success.
constexpr SND_tdstPlayRow kSampleRow = {SND_fn_vPauseSxd,  SND_fn_vResumeSxd,        SND_fn_bSetParamSxd,
                                        SND_fn_vStopSxd,   SND_fn_fGetPosSxd,        SND_fn_bTestIsPlayingSxd,
                                        SND_fn_vGetWaveMarkerOccurenceListSxd, nullptr, SMP_IsAtomicObjectReferencedSxd};
// The sound manager plays silences too, so the row differs from the sample's only in the marker
// query, which answers true without looking at the voice.
constexpr SND_tdstPlayRow kSilenceRow = {SND_fn_vPauseSxd, SND_fn_vResumeSxd, SND_fn_bSetParamSxd,
                                         SND_fn_vStopSxd,  SND_fn_fGetPosSxd, SND_fn_bTestIsPlayingSxd,
                                         SND_fn_bGetWaveMarkerOccurenceListDoNothing, nullptr,
                                         SMP_IsAtomicObjectReferencedSxd};
// Multitracks share the sample's marker query, which casts the handle to ManagerVoice, so the
// handle a multitrack play returns must be one as well.
constexpr SND_tdstPlayRow kMultitrackRow = {SND_fn_vPauseMultiTrack,   SND_fn_vResumeMultiTrack,
                                            SND_fn_bSetParamMultiTrack, SND_fn_vStopMultiTrack,
                                            SND_fn_fGetPosMultiTrack,   SND_fn_bTestIsPlayingMultiTrack,
                                            SND_fn_vGetWaveMarkerOccurenceListSxd, MTT_SetDynamicVoice,
                                            MTT_IsAtomicObjectReferenced};
// Used for type 0 and for types out of range. With every entry null, a set-parameter or is-playing
// call fails and releases the slot, a stop just releases it, and a position query gives -1.
constexpr SND_tdstPlayRow kEmptyRow = {};
// This row and the switch, random, theme and multilayer rows fill all nine entries, each with
// functions of its own type.
constexpr SND_tdstPlayRow kSequenceRow = {SND_fn_vPauseSeq,       SND_fn_vResumeSeq,
                                          SND_fn_bSetParamSeq,    SND_fn_vStopSeq,
                                          SND_fn_fGetPosSeq,      SND_fn_bTestIsPlayingSeq,
                                          SND_fn_vGetWaveMarkerOccurenceListSeq, SEQ_SetDynamicVoice,
                                          SEQ_IsAtomicObjectReferenced};
constexpr SND_tdstPlayRow kSwitchRow = {SND_fn_vPauseSwitch,    SND_fn_vResumeSwitch,
                                        SND_fn_bSetParamSwitch, SND_fn_vStopSwitch,
                                        SND_fn_fGetPosSwitch,   SND_fn_bTestIsPlayingSwitch,
                                        SND_fn_vGetWaveMarkerOccurenceListSwitch, SW_SetDynamicVoice,
                                        SW_IsAtomicObjectReferenced};
constexpr SND_tdstPlayRow kRandomRow = {SND_fn_vPauseRandom,    SND_fn_vResumeRandom,
                                        SND_fn_bSetParamRandom, SND_fn_vStopRandom,
                                        SND_fn_fGetPosRandom,   SND_fn_bTestIsPlayingRandom,
                                        SND_fn_vGetWaveMarkerOccurenceListRandom, RND_SetDynamicVoice,
                                        RND_IsAtomicObjectReferenced};
constexpr SND_tdstPlayRow kThemeRow = {SND_fn_vPauseTheme,    SND_fn_vResumeTheme,
                                       SND_fn_bSetParamTheme, SND_fn_vStopTheme,
                                       SND_fn_fGetPosTheme,   SND_fn_bTestIsPlayingTheme,
                                       SND_fn_vGetWaveMarkerOccurenceListTheme, THM_SetDynamicVoice,
                                       THM_IsAtomicObjectReferenced};
constexpr SND_tdstPlayRow kMultiLayerRow = {SND_fn_vPauseMultiLayer,    SND_fn_vResumeMultiLayer,
                                            SND_fn_bSetParamMultiLayer, SND_fn_vStopMultiLayer,
                                            SND_fn_fGetPosMultiLayer,   SND_fn_bTestIsPlayingMultiLayer,
                                            SND_fn_vGetWaveMarkerOccurenceListMultiLayer, ML_SetDynamicVoice,
                                            ML_IsAtomicObjectReferenced};

// Indexed directly by resource type, so the order must match the SND_C_RES values and the size
// must match the bound in RowOf. Indices 8, 9 and 10 share the silence row. The extern declaration
// in the header gives this const array external linkage and lets RowOf use it before its
// definition.
const SND_tdstPlayRow a_fnFunc[11] = {kEmptyRow,      kSampleRow,     kSequenceRow, kSwitchRow,  kRandomRow, kThemeRow,
                                      kMultitrackRow, kMultiLayerRow, kSilenceRow,  kSilenceRow, kSilenceRow};

}  // namespace Private
}  // namespace Rulo

using Rulo::Private::g_managerHooks;
using Rulo::Private::Slot;

// ---- Slots -----------------------------------------------------------------------------------------

void pre_initSnd() {
  // This must run before the first play: the table starts zeroed, and a bFree of 0 means taken, so
  // pre_associe_snd would find no slot. Running it later frees slots without stopping their
  // voices.
  for (SND_tdstVoiceSlot& slot : Rulo::Private::g_slots) {
    slot.bFree = 1;
    slot.ulTag = 0;
  }
}

// Reserves the lowest free slot before a player is called, so a play started inside that call gets
// a different one. Each reservation must be closed by associe_snd, with or without a voice, or by
// desassocie_snd; otherwise the slot stays taken. hResource keeps its old value until associe_snd
// sets it.
void* pre_associe_snd() {
  for (SND_tdstVoiceSlot& slot : Rulo::Private::g_slots) {
    if (slot.bFree == 0) continue;
    slot.ulTag = SND_C_SLOT_TAG;
    slot.bUsed = 1;
    slot.bFree = 0;
    slot.bPending = 1;
    slot.hVoice = SND_C_NO_HANDLE;
    return &slot;
  }
  return SND_C_NO_HANDLE;
}

void* associe_snd(void* handle, void* voice, _tduRefRes res, int32_t transition) {
  SND_tdstVoiceSlot* slot = Slot(handle);
  if (slot == nullptr) return SND_C_NO_HANDLE;
  // A player that failed ends here: the reservation is undone and the caller gets SND_C_NO_HANDLE,
  // so the play functions can pass on the result without a test of their own.
  if (voice == SND_C_NO_HANDLE) {
    slot->ulTag = 0;
    slot->bFree = 1;
    return SND_C_NO_HANDLE;
  }
  slot->hVoice = voice;
  slot->hResource = res;
  slot->bUsed = 1;
  slot->bFree = 0;
  slot->bPending = 0;
  // 0 from SND_fn_lPlaySnd and 1 from SND_fn_lPlayTransitionSnd.
  slot->bTransition = static_cast<uint32_t>(transition);
  slot->bPaused = 0;
  return slot;
}

// Only marks the slot free; the voice is not stopped, and hVoice, hResource and bUsed keep their
// values, so callers must test bFree before using them. A second release does no harm as long as
// the slot has not been claimed again; after that, an old handle names the new sound.
void desassocie_snd(void* handle) {
  SND_tdstVoiceSlot* slot = Slot(handle);
  if (slot == nullptr) return;
  slot->ulTag = 0;
  slot->bFree = 1;
}

// ---- Playing -----------------------------------------------------------------------------------------

void* SND_fn_lPlaySnd(_tduRefRes res, int32_t canalVoice, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
                      const RULOFXCHAININFO& chain) {
  uint32_t type;
  int32_t offset;
  {
    // Type and offset are read together under one lock, which is released before the slot is
    // reserved and the player runs. A reference without a resource leaves before a slot is taken.
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* r = res.GetNativePtr();
    if (r == nullptr) return SND_C_NO_HANDLE;
    type = SndRes::Type(r);
    offset = SndRes::VolumeOffset(r);
  }
  // Reserving first means that with all 1,024 slots taken no voice is started that could not be
  // returned to the caller.
  void* slot = pre_associe_snd();
  if (slot == SND_C_NO_HANDLE) return SND_C_NO_HANDLE;
  UpdateDynVolume(param, offset);
  void* voice = SND_C_NO_HANDLE;
  // Samples and silences are handled here and fall to the default case of the switch below, which
  // leaves their voice as it is.
  if ((type == SND_C_RES_SAMPLE || type == SND_C_RES_SILENCE) && g_managerHooks.play != nullptr)
    voice = g_managerHooks.play(res, param, priority, dropWhenQuiet, chain);
  // Only a sample that really started is reported; a silence goes through the same hook but is
  // not.
  if (type == SND_C_RES_SAMPLE && voice != SND_C_NO_HANDLE) Rulo::Private::PushResourceNotification(res, param);
  // canalVoice goes only to the switch, random and theme players. An unlisted type keeps
  // SND_C_NO_HANDLE, so associe_snd below frees the slot again.
  switch (type) {
    case SND_C_RES_SEQUENCE: voice = SND_fn_lPlaySeq(res, param, priority, dropWhenQuiet, chain); break;
    case SND_C_RES_SWITCH: voice = SND_fn_lPlaySwitch(canalVoice, res, param, priority, dropWhenQuiet, chain); break;
    case SND_C_RES_RANDOM: voice = SND_fn_lPlayRandom(canalVoice, res, param, priority, dropWhenQuiet, chain); break;
    case SND_C_RES_THEME: voice = SND_fn_lPlayTheme(canalVoice, res, param, priority, dropWhenQuiet, chain); break;
    case SND_C_RES_MULTITRACK:
      voice = SND_fn_lPlayMultiTrackSxd(res, param, priority, dropWhenQuiet, chain);
      if (voice != SND_C_NO_HANDLE) Rulo::Private::PushResourceNotification(res, param);
      break;
    case SND_C_RES_MULTILAYER: voice = SND_fn_lPlayMultiLayer(res, param, priority, dropWhenQuiet, chain); break;
    default: break;
  }
  return associe_snd(slot, voice, res, 0);
}

bool SND_fn_bSetParamSnd(void* handle, _SoundParam* param, const RULOFXCHAININFO& chain) {
  SND_tdstVoiceSlot* slot = Slot(handle);
  if (slot == nullptr || slot->bFree != 0) return false;
  bool result = false;
  if (slot->bUsed != 0) {
    // The resource's own offset is applied to the new parameters as it was at play, before the
    // row's function receives them.
    UpdateDynVolume(param, Rulo::Private::SlotVolumeOffset(slot));
    const SND_tdstPlayRow& row = Rulo::Private::RowOf(slot);
    result = row.setParam != nullptr && row.setParam(slot->hVoice, param, chain);
  }
  // False means the voice no longer accepts parameters or has no function for them; the slot is
  // given up at once, so the caller must drop the handle.
  if (!result) desassocie_snd(handle);
  return result;
}

bool SNDPLAY_SetDynamicVoice(void* handle, int32_t dynamic) {
  SND_tdstVoiceSlot* slot = Slot(handle);
  if (slot == nullptr || slot->bFree != 0) return false;
  bool result = false;
  if (slot->bUsed != 0) {
    const SND_tdstPlayRow& row = Rulo::Private::RowOf(slot);
    // Here a missing function counts as success, unlike in the other calls. Samples and silences
    // have none, and treating that as failure would release the slot of a sound that is still
    // playing.
    result = row.setDynamicVoice == nullptr || row.setDynamicVoice(slot->hVoice, dynamic);
  }
  if (!result) desassocie_snd(handle);
  return result;
}

bool SND_fn_bTestIsPlayingSnd(void* handle, const CWaveMarkerParams& params) {
  SND_tdstVoiceSlot* slot = Slot(handle);
  if (slot == nullptr || slot->bFree != 0) return false;
  bool result = false;
  if (slot->bUsed != 0) {
    const SND_tdstPlayRow& row = Rulo::Private::RowOf(slot);
    result = row.testIsPlaying != nullptr && row.testIsPlaying(slot->hVoice, params);
  }
  // A sound that ends by itself gives its slot back through this query, so a caller that neither
  // polls nor stops its sounds keeps slots taken.
  if (!result) desassocie_snd(handle);
  return result;
}

void SND_fn_vStopSnd(void* handle) {
  SND_tdstVoiceSlot* slot = Slot(handle);
  if (slot == nullptr || slot->bFree != 0) return;
  if (slot->bUsed != 0) {
    const SND_tdstPlayRow& row = Rulo::Private::RowOf(slot);
    if (row.stop != nullptr) row.stop(slot->hVoice);
  }
  // The slot is freed even when the row has no stop function.
  desassocie_snd(handle);
}

void SND_fn_vPauseSnd(void* handle) {
  SND_tdstVoiceSlot* slot = Slot(handle);
  if (slot == nullptr || slot->bFree != 0 || slot->bUsed == 0) return;
  // The flag is kept in the slot besides the player's own state; associe_snd clears it for each
  // new sound. Neither pausing nor resuming releases the slot.
  slot->bPaused = 1;
  const SND_tdstPlayRow& row = Rulo::Private::RowOf(slot);
  if (row.pause != nullptr) row.pause(slot->hVoice);
}

void SND_fn_vResumeSnd(void* handle) {
  SND_tdstVoiceSlot* slot = Slot(handle);
  if (slot == nullptr || slot->bFree != 0 || slot->bUsed == 0) return;
  slot->bPaused = 0;
  const SND_tdstPlayRow& row = Rulo::Private::RowOf(slot);
  if (row.resume != nullptr) row.resume(slot->hVoice);
}

float SND_fn_fGetPosSnd(void* handle) {
  SND_tdstVoiceSlot* slot = Slot(handle);
  // -1 stands for no position: a bad or free handle, a row without the function, or a sample with
  // no manager hook. Unlike the is-playing query, this leaves the slot as it is.
  if (slot == nullptr || slot->bFree != 0 || slot->bUsed == 0) return -1.0f;
  const SND_tdstPlayRow& row = Rulo::Private::RowOf(slot);
  return row.getPos != nullptr ? row.getPos(slot->hVoice) : -1.0f;
}

bool SND_fn_vGetWaveMarkerOccurenceListSnd(void* handle, const CWaveMarkerParams& params) {
  SND_tdstVoiceSlot* slot = Slot(handle);
  // A free slot answers false, while a silence that is still held answers true through its row.
  if (slot == nullptr || slot->bFree != 0 || slot->bUsed == 0) return false;
  const SND_tdstPlayRow& row = Rulo::Private::RowOf(slot);
  return row.getWaveMarkerOccurenceList != nullptr && row.getWaveMarkerOccurenceList(slot->hVoice, params);
}

bool SND_IsAtomicObjectReferencedByVoice(void* handle, uint32_t id, SND_AtomicRULOObjectType kind) {
  SND_tdstVoiceSlot* slot = Slot(handle);
  if (slot == nullptr || slot->bFree != 0 || slot->bUsed == 0) return false;
  const SND_tdstPlayRow& row = Rulo::Private::RowOf(slot);
  return row.isAtomicObjectReferenced != nullptr && row.isAtomicObjectReferenced(slot->hVoice, id, kind);
}

// ---- The sample row ------------------------------------------------------------------------------------

void SND_fn_vPauseSxd(void* voice) {
  if (g_managerHooks.pause != nullptr) g_managerHooks.pause(voice);
}
void SND_fn_vResumeSxd(void* voice) {
  if (g_managerHooks.resume != nullptr) g_managerHooks.resume(voice);
}
bool SND_fn_bSetParamSxd(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain) {
  // Without the hook this is false, which makes SND_fn_bSetParamSnd release the slot; the same
  // holds for the is-playing function below and its caller.
  return g_managerHooks.setParam != nullptr && g_managerHooks.setParam(voice, param, chain);
}
void SND_fn_vStopSxd(void* voice) {
  if (g_managerHooks.stop != nullptr) g_managerHooks.stop(voice);
}
float SND_fn_fGetPosSxd(void* voice) {
  return g_managerHooks.getPos != nullptr ? g_managerHooks.getPos(voice) : -1.0f;
}
bool SND_fn_bTestIsPlayingSxd(void* voice, const CWaveMarkerParams& params) {
  return g_managerHooks.testIsPlaying != nullptr && g_managerHooks.testIsPlaying(voice, params);
}
// The markers a sample's or multitrack's position passed since the last query; a query without a
// subject key uses no list, so it answers true and leaves the last position where it was.
bool SND_fn_vGetWaveMarkerOccurenceListSxd(void* voice, const CWaveMarkerParams& params) {
  // No voice means no markers to report, which counts as success.
  if (voice == nullptr || voice == SND_C_NO_HANDLE) return true;
  // Held to the end of the function, so the position, the marker list and the query over them
  // belong together.
  SndToolAutoLock lock;
  auto* v = static_cast<ManagerVoice*>(voice);
  // The key is compared with that of default-built params, so whatever the default is means no
  // key. The null list then spares fetching the markers from the resource.
  if (params.pvSubjectKey == CWaveMarkerParams().pvSubjectKey)
    return v->GetWaveMarkerOccurenceList(v->GetPos(), params, nullptr) != 0;
  const _tdstWaveMarkerList list = v->RetrieveWaveMarkerListFromResource();
  return v->GetWaveMarkerOccurenceList(v->GetPos(), params, &list) != 0;
}
bool SND_fn_bGetWaveMarkerOccurenceListDoNothing(void*, const CWaveMarkerParams&) { return true; }
bool SMP_IsAtomicObjectReferencedSxd(void* voice, uint32_t id, SND_AtomicRULOObjectType kind) {
  return g_managerHooks.isAtomicObjectReferencedByVoice != nullptr &&
         g_managerHooks.isAtomicObjectReferencedByVoice(voice, id, kind);
}

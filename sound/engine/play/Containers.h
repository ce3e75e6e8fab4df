// The containers of the play layer: resources that play other resources, each child through the play
// dispatch in a voice slot of its own. A sequence plays its elements one after the other (with a
// looped range), a random picks one (weighted or shuffled), a switch plays the child of the game's
// switch value (and follows it while dynamic), a multilayer plays all its layers at once, shaped by the
// game's parameters and activation flags. Each is a row of the dispatch table; the handle is its voice.
#pragma once

#include <cstdint>

#include "sound/engine/CallbackClasses.h"
#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparam.h"

// ---- Sequence -------------------------------------------------------------------------------------
// Element count at 0x2C, loop enabled/start/end/count at 0x1C..0x28, length (float) at 0x30.
namespace SeqRes {
uint32_t ElementCount(const _tdstBlockResourceMem* res);
_tduRefRes Element(const _tdstBlockResourceMem* res, uint32_t index);
float Length(const _tdstBlockResourceMem* res);
}  // namespace SeqRes

void* SND_fn_lPlaySeq(_tduRefRes seq, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
                      const RULOFXCHAININFO& chain);
bool SND_fn_bSetParamSeq(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain);
bool SND_fn_bTestIsPlayingSeq(void* voice, const CWaveMarkerParams& params);
bool SEQ_SetDynamicVoice(void* voice, int32_t dynamic);
void SND_fn_vStopSeq(void* voice);
void SND_fn_vPauseSeq(void* voice);
void SND_fn_vResumeSeq(void* voice);
float SND_fn_fGetPosSeq(void* voice);
bool SND_fn_vGetWaveMarkerOccurenceListSeq(void* voice, const CWaveMarkerParams& params);
bool SEQ_IsAtomicObjectReferenced(void* voice, uint32_t id, SND_AtomicRULOObjectType kind);
void SND_fn_vInitSeq();
void SND_fn_vDesInitSeq();
// The sequences playing now.
uint32_t SND_GetSeqVoiceCount();

// ---- Random ---------------------------------------------------------------------------------------

// The child chosen for one play (the null reference for a silence); advances the choice state that the
// resource keeps for every play of it.
_tduRefRes SND_fn_tdGetEffectiveResourceRandom(_tduRefRes random);
void* SND_fn_lPlayRandom(int32_t canalVoice, _tduRefRes random, _SoundParam* param, int32_t priority,
                         int32_t dropWhenQuiet, const RULOFXCHAININFO& chain);
bool SND_fn_bSetParamRandom(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain);
bool SND_fn_bTestIsPlayingRandom(void* voice, const CWaveMarkerParams& params);
bool RND_SetDynamicVoice(void* voice, int32_t dynamic);
void SND_fn_vStopRandom(void* voice);
void SND_fn_vPauseRandom(void* voice);
void SND_fn_vResumeRandom(void* voice);
float SND_fn_fGetPosRandom(void* voice);
bool SND_fn_vGetWaveMarkerOccurenceListRandom(void* voice, const CWaveMarkerParams& params);
bool RND_IsAtomicObjectReferenced(void* voice, uint32_t id, SND_AtomicRULOObjectType kind);

// ---- Switch ---------------------------------------------------------------------------------------

// The switch word of the object type's callback table becomes the type's switch callback.
void SW_SetCallbacks(void* objectType, const SND_tdstAllRetSoundObject& callbacks);
void* SND_fn_lPlaySwitch(int32_t canalVoice, _tduRefRes sw, _SoundParam* param, int32_t priority,
                         int32_t dropWhenQuiet, const RULOFXCHAININFO& chain);
bool SND_fn_bSetParamSwitch(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain);
bool SND_fn_bTestIsPlayingSwitch(void* voice, const CWaveMarkerParams& params);
bool SW_SetDynamicVoice(void* voice, int32_t dynamic);
void SND_fn_vStopSwitch(void* voice);
void SND_fn_vPauseSwitch(void* voice);
void SND_fn_vResumeSwitch(void* voice);
float SND_fn_fGetPosSwitch(void* voice);
bool SND_fn_vGetWaveMarkerOccurenceListSwitch(void* voice, const CWaveMarkerParams& params);
bool SW_IsAtomicObjectReferenced(void* voice, uint32_t id, SND_AtomicRULOObjectType kind);

// ---- Multilayer -----------------------------------------------------------------------------------

void ML_SetCallbacks(void* objectType, Rulo::ParameterFunction parameter, Rulo::ActivationFlagFunction flag);
void* SND_fn_lPlayMultiLayer(_tduRefRes ml, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
                             const RULOFXCHAININFO& chain);
bool SND_fn_bSetParamMultiLayer(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain);
bool SND_fn_bTestIsPlayingMultiLayer(void* voice, const CWaveMarkerParams& params);
bool ML_SetDynamicVoice(void* voice, int32_t dynamic);
void SND_fn_vStopMultiLayer(void* voice);
void SND_fn_vPauseMultiLayer(void* voice);
void SND_fn_vResumeMultiLayer(void* voice);
float SND_fn_fGetPosMultiLayer(void* voice);
bool SND_fn_vGetWaveMarkerOccurenceListMultiLayer(void* voice, const CWaveMarkerParams& params);
bool ML_IsAtomicObjectReferenced(void* voice, uint32_t id, SND_AtomicRULOObjectType kind);
// A multilayer's layer count and the child of its layer `index`.
uint32_t SND_GetMultiLayerCount(const _tdstBlockResourceMem* res);
_tduRefRes SND_GetMultiLayerChild(const _tdstBlockResourceMem* res, uint32_t index);

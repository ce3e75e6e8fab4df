/*
 * Turns script calls into messages to the CAudioManager singleton, or into direct calls on the
 * mixer, the microphone and the audio settings. Calls that need the manager test it first, some
 * for existence only and others for being active too, and answer 0, -1 or null when it is not
 * there. Sound-bank calls take a longer path: an object leads to a bank through a replaceable
 * function pointer, an index picks an event in it, and the event's id and audio type go out as a
 * play message.
 */
#include "engine/script/AIfunctions_audio.h"

#include "engine/audio/AudioData.h"
#include "engine/audio/AudioInfo.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioObject.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/SpecialAudioProperties.h"
#include "engine/modifiers/MDFsoundbank.h"
#include "engine/objects/OBJstruct.h"

namespace {

// The bank of the object's first sound-bank modifier.
const CAudioBank* FirstModifierBank(const OBJ_tdst_GameObject_* object) {
  // The object must not be null; BankEvent checks that before it calls through the pointer.
  if (object->pst_Extended == nullptr) return nullptr;
  // The search stops at the first modifier of the type, even if its bank pointer is null; later
  // ones are not tried.
  for (const MDF_Modifier* m = object->pst_Extended->pst_Modifiers; m != nullptr; m = m->pst_Next)
    if (m->ul_Type == MDF_Cul_Type_SoundBank) return static_cast<const MDF_SoundBank*>(m)->pst_Bank;
  return nullptr;
}

// Serves two ends: it marks a bank entry that holds no sound, and it fills the sound id of
// messages that concern no single sound.
constexpr uint32_t kNoSound = 0xFFFFFFFFu;
// Message classes as GetMessageType reports them; they decide which parameter struct goes with a
// message.
constexpr int32_t kClassEvent = 1;
constexpr int32_t kClassGlobal = 4;

CAudioManager* Manager() { return CAudioManager::ms_pInstance; }
// Stricter than testing Manager() alone: functions that use only the latter also go through while
// the manager is inactive.
bool Active() { return Manager() != nullptr && Manager()->IsActive() != 0; }

// Null covers every failure: no object, negative index, no lookup function, no bank, no event at
// the index, or an entry whose id is kNoSound. Callers need a single test.
const SSoundEvent* BankEvent(const OBJ_tdst_GameObject_* object, int32_t index) {
  if (object == nullptr || index < 0 || AI_gpfn_GetObjectSoundBank == nullptr) return nullptr;
  const CAudioBank* bank = AI_gpfn_GetObjectSoundBank(object);
  if (bank == nullptr) return nullptr;
  const SSoundEvent* event = bank->pst_GetSoundEventFromIndex(static_cast<uint32_t>(index));
  if (event == nullptr || static_cast<uint32_t>(event->EventId()) == kNoSound) return nullptr;
  return event;
}

}  // namespace

// Replaceable lookup that starts out as the modifier search. Set to null, it makes every bank
// lookup fail, so the send functions return -1.
const CAudioBank* (*AI_gpfn_GetObjectSoundBank)(const OBJ_tdst_GameObject_* object) = &FirstModifierBank;

// Sends without a parameter block. It answers -1 when audio is not active, where AUDIO_SendMessage
// answers 0 without a manager.
int32_t AI_EvalFunc_AUDIO_AnimSendMessage_C(OBJ_tdst_GameObject_* object, int32_t message, uint32_t audioType,
                                            uint32_t soundId) {
  if (!Active()) return -1;
  return Manager()->SendMessage(static_cast<uint32_t>(message), soundId, object, audioType, nullptr);
}

int32_t AI_EvalFunc_AUDIO_SendMessage_C(int32_t message, uint32_t audioType, uint32_t soundId,
                                        OBJ_tdst_GameObject_* object, int32_t value, float fade) {
  if (Manager() == nullptr) return 0;
  // The message's class selects the struct, because SendMessage receives only a pointer to it.
  // Event messages carry value as the global id plus the fade, global ones carry the fade and drop
  // value, and any other class returns 0 unsent.
  const int32_t kind = CAudioInfo::GetMessageType(message);
  if (kind == kClassEvent) {
    SParams_Event params;
    params.iGlobalId = value;
    params.fFade = fade;
    return Manager()->SendMessage(static_cast<uint32_t>(message), soundId, object, audioType, &params);
  }
  if (kind == kClassGlobal) {
    SParams_Global params;
    params.fFade = fade;
    return Manager()->SendMessage(static_cast<uint32_t>(message), soundId, object, audioType, &params);
  }
  return 0;
}

int32_t AI_EvalFunc_AUDIO_SendGlobalMessage_C(int32_t message, float fade) {
  if (!Active()) return 0;
  // Only the three messages that apply to all sounds may pass, since this call supplies neither a
  // sound id nor an object.
  if (message != CAudioManager::eMsg_PauseAll && message != CAudioManager::eMsg_ResumeAll &&
      message != CAudioManager::eMsg_StopAll)
    return 0;
  SParams_Global params;
  params.fFade = fade;
  return Manager()->SendMessage(static_cast<uint32_t>(message), kNoSound, nullptr, 0, &params);
}

int32_t AI_EvalFunc_AUDIO_IsPlaying_C(int32_t globalId) {
  return Manager() != nullptr && Manager()->IsAudioObjectPlaying(globalId) ? 1 : 0;
}

// The 1 says the volume was handed to the mixer, not that the master type was a known one.
int32_t AI_EvalFunc_AUDIO_SetAudioTypeVolume_C(int32_t masterType, float volume) {
  if (!Active()) return 0;
  CAudioMixer::SetAIVolume(masterType, volume);
  return 1;
}

int32_t AI_EvalFunc_AUDIO_ChangeVolumeOfEvent_C(int32_t globalId, float volume, float fade) {
  if (!Active()) return 0;
  // The id has to belong to an audio object that exists at this moment; otherwise 0 is returned
  // and no volume changes.
  CAudioObject* event = CAudioObjectManager::FindObjectWithGlobalId(globalId);
  if (event == nullptr) return 0;
  CAudioMixer::ChangeVolumeOfEvent(event, volume, fade);
  return 1;
}

void AI_EvalFunc_AUDIO_CreateVolumePresets_C(int32_t count) {
  if (!Active()) return;
  if (CAudioMixer* mixer = CAudioMixer::GetInstance()) mixer->CreatePresets(count);
}

void AI_EvalFunc_AUDIO_SetVolumePresetValue_C(int32_t preset, int32_t line, float value) {
  if (!Active()) return;
  if (CAudioMixer* mixer = CAudioMixer::GetInstance())
    mixer->SetVolumePresetValue(static_cast<uint32_t>(preset), line, value);
}

int32_t AI_EvalFunc_AUDIO_LoadVolumePreset_C(int32_t preset) {
  if (!Active()) return 0;
  CAudioMixer* mixer = CAudioMixer::GetInstance();
  if (mixer == nullptr) return 0;
  // Nothing comes back from the mixer, so the 1 below does not confirm that the preset exists.
  mixer->LoadPreset(static_cast<uint32_t>(preset));
  return 1;
}

int32_t AI_EvalFunc_AUDIO_SetMicrophoneMode_C(int32_t mode, OBJ_tdst_GameObject_* object1,
                                              OBJ_tdst_GameObject_* object2, float value) {
  CMicrophone* micro = CMicrophone::m_Instance;
  if (!Active() || micro == nullptr) return 0;
  micro->SetMicrophoneMode(static_cast<eMicrophoneMode>(mode));
  // Between and Midpoint need both objects and the value, while OnObject uses the first object
  // alone. Other modes leave the position as it was.
  if (mode == eMicro_Between || mode == eMicro_Midpoint)
    micro->SetPosition(object1, object2, value);
  else if (mode == eMicro_OnObject)
    micro->SetPosition(object1, nullptr, 0.0f);
  return 1;
}

int32_t AI_EvalFunc_AUDIO_SetMicroOrientation_C(OBJ_tdst_GameObject_* object) {
  CMicrophone* micro = CMicrophone::m_Instance;
  if (!Active() || micro == nullptr) return 0;
  micro->SetOrientation(object);
  return 1;
}

// Needs the manager but not an active one; any non-zero value switches the mode on.
void AI_EvalFunc_AUDIO_SetMicroGameCutMode_C(int32_t on) {
  if (Manager() != nullptr) Manager()->SetMicroGameCutMode(on != 0);
}

// Writes static settings in CAudioInfo, so it works before a manager exists and returns 1 in every
// case.
int32_t AI_EvalFunc_AUDIO_SetMasterTypeFadeDurations_C(int32_t masterType, float pauseFadeOut, float resumeFadeIn) {
  CAudioInfo::SetMasterType_PauseFadeOutTime(masterType, pauseFadeOut);
  CAudioInfo::SetMasterType_ResumeFadeInTime(masterType, resumeFadeIn);
  return 1;
}

const char* AI_EvalFunc_AUDIO_GetReachedMarker_C(OBJ_tdst_GameObject_* object) {
  return Manager() != nullptr ? Manager()->GetNextReachedMarkerNameForObject(object) : nullptr;
}

// The 0.0 given without a manager looks the same to the script as a real delay of zero.
float AI_EvalFunc_AUDIO_GetNextMarkerOccurrenceTime_C(OBJ_tdst_GameObject_* object) {
  return Manager() != nullptr ? Manager()->GetNextReachedMarkerDelayToFollowingMarkerForObject(object) : 0.0f;
}

// The bank comes from bankObject but the message is sent for object, so one object can play an
// entry of another's bank. Returns -1 when the entry or the manager is missing.
int32_t AI_EvalFunc_AUDIO_SendSoundBankEventEx_C(OBJ_tdst_GameObject_* object, int32_t index,
                                                 OBJ_tdst_GameObject_* bankObject) {
  const SSoundEvent* event = BankEvent(bankObject, index);
  if (event == nullptr || Manager() == nullptr) return -1;
  return Manager()->SendMessage(CAudioManager::eMsg_PlayEvent, static_cast<uint32_t>(event->EventId()), object,
                                static_cast<uint32_t>(event->AudioType()), nullptr);
}

int32_t AI_EvalFunc_AUDIO_SendSoundBankEvent_C(OBJ_tdst_GameObject_* object, int32_t index) {
  return AI_EvalFunc_AUDIO_SendSoundBankEventEx_C(object, index, object);
}

// Reads only the bank, so it answers even without a manager; -1 means no such event.
int32_t AI_EvalFunc_AUDIO_GetSoundBankEventId_C(OBJ_tdst_GameObject_* object, int32_t index) {
  const SSoundEvent* event = BankEvent(object, index);
  return event != nullptr ? event->EventId() : -1;
}

void AI_EvalFunc_AUDIO_SendSoundToWiimoteSpeaker_C(OBJ_tdst_GameObject_* object, uint32_t value1, uint32_t value2) {
  CSpecialAudioProperties::GetInstance().SendSoundToWiimoteSpeaker(object, value1, value2);
}

// Host: the console returned the handle itself as its 32-bit word; a host handle is a pointer, so the
// script gets 1 for a loaded package and -1 as before for a failure.
int32_t AI_EvalFunc_AUDIO_LoadMusicPackage_C(uint32_t key) {
  const void* failed = reinterpret_cast<void*>(static_cast<intptr_t>(-1));
  if (Manager() == nullptr) return -1;
  const void* package = Manager()->LoadMusicPackage(key);
  // Both the all-ones handle and null count as failure.
  return package == failed || package == nullptr ? -1 : 1;
}

// These conversions keep the bits: sound 0xFFFFFFFF reads as -1 in a script, and IntToSound turns
// -1 back into 0xFFFFFFFF.
int32_t AI_EvalFunc_AUDIO_SoundToInt_C(uint32_t sound) { return static_cast<int32_t>(sound); }
uint32_t AI_EvalFunc_AUDIO_IntToSound_C(int32_t value) { return static_cast<uint32_t>(value); }
int32_t AI_EvalFunc_AUDIO_SoundTypeToInt_C(uint32_t audioType) { return static_cast<int32_t>(audioType); }

void AI_EvalFunc_MSGSendSoundAndMessage_C(OBJ_tdst_GameObject_*, uint32_t, uint32_t, int32_t, int32_t) {}
void AI_EvalFunc_RULO_EventSoundMessage_C(OBJ_tdst_GameObject_*, int32_t, uint32_t) {}

// The script library's audio functions: they build the audio manager's message parameters and forward
// them, set master-type volumes and mixer presets, place the listener, read music markers, play the
// events of an object's sound bank and send sounds to the remote speakers. The audio manager decides
// what plays; most functions do nothing while it is not active.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;
class CAudioBank;

// Where the script library finds the sound bank of an object's first sound-bank modifier: the object's
// modifier chain by default. Null, or a null answer: the object has none.
extern const CAudioBank* (*AI_gpfn_GetObjectSoundBank)(const OBJ_tdst_GameObject_* object);

int32_t AI_EvalFunc_AUDIO_AnimSendMessage_C(OBJ_tdst_GameObject_* object, int32_t message, uint32_t audioType,
                                            uint32_t soundId);
int32_t AI_EvalFunc_AUDIO_SendMessage_C(int32_t message, uint32_t audioType, uint32_t soundId,
                                        OBJ_tdst_GameObject_* object, int32_t value, float fade);
int32_t AI_EvalFunc_AUDIO_SendGlobalMessage_C(int32_t message, float fade);
int32_t AI_EvalFunc_AUDIO_IsPlaying_C(int32_t globalId);
int32_t AI_EvalFunc_AUDIO_SetAudioTypeVolume_C(int32_t masterType, float volume);
int32_t AI_EvalFunc_AUDIO_ChangeVolumeOfEvent_C(int32_t globalId, float volume, float fade);
void AI_EvalFunc_AUDIO_CreateVolumePresets_C(int32_t count);
void AI_EvalFunc_AUDIO_SetVolumePresetValue_C(int32_t preset, int32_t line, float value);
int32_t AI_EvalFunc_AUDIO_LoadVolumePreset_C(int32_t preset);
int32_t AI_EvalFunc_AUDIO_SetMicrophoneMode_C(int32_t mode, OBJ_tdst_GameObject_* object1,
                                              OBJ_tdst_GameObject_* object2, float value);
int32_t AI_EvalFunc_AUDIO_SetMicroOrientation_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_AUDIO_SetMicroGameCutMode_C(int32_t on);
int32_t AI_EvalFunc_AUDIO_SetMasterTypeFadeDurations_C(int32_t masterType, float pauseFadeOut, float resumeFadeIn);
// The name of the object's next reached marker (null for none): the scripts keep it as a string.
const char* AI_EvalFunc_AUDIO_GetReachedMarker_C(OBJ_tdst_GameObject_* object);
float AI_EvalFunc_AUDIO_GetNextMarkerOccurrenceTime_C(OBJ_tdst_GameObject_* object);
int32_t AI_EvalFunc_AUDIO_SendSoundBankEventEx_C(OBJ_tdst_GameObject_* object, int32_t index,
                                                 OBJ_tdst_GameObject_* bankObject);
int32_t AI_EvalFunc_AUDIO_SendSoundBankEvent_C(OBJ_tdst_GameObject_* object, int32_t index);
int32_t AI_EvalFunc_AUDIO_GetSoundBankEventId_C(OBJ_tdst_GameObject_* object, int32_t index);
void AI_EvalFunc_AUDIO_SendSoundToWiimoteSpeaker_C(OBJ_tdst_GameObject_* object, uint32_t value1, uint32_t value2);
// 1 when the music package loaded, -1 when not (the handle itself does not fit the script's integer).
int32_t AI_EvalFunc_AUDIO_LoadMusicPackage_C(uint32_t key);
int32_t AI_EvalFunc_AUDIO_SoundToInt_C(uint32_t sound);
uint32_t AI_EvalFunc_AUDIO_IntToSound_C(int32_t value);
int32_t AI_EvalFunc_AUDIO_SoundTypeToInt_C(uint32_t audioType);
// Kept for the scripts that still call them; they do nothing.
void AI_EvalFunc_MSGSendSoundAndMessage_C(OBJ_tdst_GameObject_* object, uint32_t audioType, uint32_t soundId,
                                          int32_t value1, int32_t value2);
void AI_EvalFunc_RULO_EventSoundMessage_C(OBJ_tdst_GameObject_* object, int32_t message, uint32_t soundId);

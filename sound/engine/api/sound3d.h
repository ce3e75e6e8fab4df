// The sound engine's public interface. Every function but the version and the sample-callback query
// runs in one call frame: the API lock when the scheduler asks for it (synchronous mode), a command built
// on the caller's stack (synchronous) or taken from its class's pool (asynchronous), pushed, unlocked.
// Handles of game objects, object types and volume lines are void*; request ids are long words
// (int32_t); volumes are dB in [-96, 0]; fade durations seconds.
#pragma once

#include <cstdint>

#include "sound/engine/MicroManager.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/play/sndplay.h"

struct _SND_tdstInitStruct {
  int32_t executionMode;             // 0 synchronous, 1 asynchronous
  int32_t stackingViolationWarning;  // handed to the package loading
  int32_t useAsyncLoadingThread;     // handed to the package loading
};

enum _SND_tdeVolumeValueType : int32_t {
  SND_eCurrentVolume = 0,
  SND_eTargetVolume = 1,
};

// The game's callbacks of an object type (SND_tdstAllRetSoundObject) are declared with the callback
// objects they feed (CallbackClasses.h).

struct SND_tdstWaveMarkerOccurence {
  char* name;  // a copy owned by the record, or null
  void* gameObject;
  void* userPointer;
  float position;
  float elapsed;
  float toNext;
  uint32_t index;
};

struct SND_tdstResourcePlayInfoOccurence {
  uint32_t resourceId;
  uint32_t themeResourceId;
  uint32_t eventId;
  void* gameObject;
  void* userPointer;
  int32_t requestId;
  uint32_t notificationValue;
};

struct SND_tdstDeadSoundRequestInfoOccurence {
  void* gameObject;
  void* userPointer;
  uint32_t eventId;
  int32_t requestId;
};

using SND_tdfnWaveMarkerCallback = void (*)(uint32_t count, const SND_tdstWaveMarkerOccurence* records);
// Which remotes' speakers a sample of the type plays on (game object, user pointer, sample, mask out).
using SND_tdfnWiimoteSpeakerCallback = void (*)(void* object, void* user, int32_t sample, uint32_t& mask);

// The game object that has no position.
inline void* const SND_C_UNLOCALISED_OBJECT = reinterpret_cast<void*>(~uintptr_t{0});
// A start position that takes the one the event carries.
constexpr int32_t SND_C_EVENT_START_POSITION = static_cast<int32_t>(0x80000001u);

// ---- Start, stop, frame ----------------------------------------------------------------------------

// The play layer's start-up result: 1 started.
int32_t SND_fn_eInitSound(_SND_tdstInitStruct* init);
void SND_fn_vDesInitSound();
void SND_fn_vSynchroSound();
// 34, 0, 10; takes no lock and needs no start-up.
void SND_fn_vGetSoundEngineVersion(int32_t* major, int32_t* minor, int32_t* patch);
bool SND_AreAllSampleResourceCallbacksReceived();

// ---- Requests --------------------------------------------------------------------------------------

// The request id, or -1 when refused while the caller waited (synchronous mode).
int32_t SND_fn_lSendSoundRequest(void* gameObject, void* objectType, const SNDObjectHandle& event,
                                 float fadeDuration, _SND_tdeFadeType fadeType, uint32_t startPart,
                                 void* userPointer, int32_t startPosition, uint32_t flags);
void SND_fn_vPauseSoundRequest(int32_t id, float fadeDuration, _SND_tdeFadeType fadeType);
void SND_fn_vResumeSoundRequest(int32_t id, float fadeDuration, _SND_tdeFadeType fadeType);
void SND_fn_vStopSoundRequestWithFade(int32_t id, float fadeDuration, _SND_tdeFadeType fadeType);
void SND_fn_vChangeVolumeSoundRequest(int32_t id, float volume, float fadeDuration, _SND_tdeFadeType fadeType);
// Seconds, or -1.0 never issued (and for -1), -2.0 finished.
float SND_fn_fGetPosSoundRequest(int32_t id);
int32_t SND_fn_bIsSoundRequestPlaying(int32_t id);
void SND_fn_vSetSoundEffect(uint32_t effectId);
uint32_t SND_fn_vGetSoundEffect();

// ---- Objects and object types ----------------------------------------------------------------------

void SND_fn_vKillSoundObject(void* gameObject, void* objectType, int32_t* sparedIds, uint32_t sparedCount);
void SND_fn_vKillAllSoundObjectsWithFade(void* objectType, float fadeDuration, _SND_tdeFadeType fadeType,
                                         int32_t* sparedIds, uint32_t sparedCount);
void SND_fn_vKillAllSoundObjectTypesWithFade(float fadeDuration, _SND_tdeFadeType fadeType, int32_t* sparedIds,
                                             uint32_t sparedCount);
void SND_fn_vPauseSoundObject(void* gameObject, void* objectType);
void SND_fn_vResumeSoundObject(void* gameObject, void* objectType);
void SND_fn_vPauseSoundObjectTypeWithFade(void* objectType, float fadeDuration, _SND_tdeFadeType fadeType);
void SND_fn_vResumeSoundObjectTypeWithFade(void* objectType, float fadeDuration, _SND_tdeFadeType fadeType);
void SND_fn_vChangeVolumeSoundObjectType(void* objectType, float volume);
// A new object type handle, or -1 for a null table.
void* SND_fn_hAddSoundObjectType(SND_tdstAllRetSoundObject* callbacks, void* volumeLine);
// A listener function is called every frame: a table with a null one is refused.
void SND_fn_vSetRetSoundMicros(SND_tdstAllRetSoundMicro* callbacks);
// These take the function only for a type that exists and a function that is not null.
void SND_fn_vSetRetInfoSoundObjectType(void* objectType, void (*callback)(void* object, char* text, int32_t size));
void SND_fn_vSetRetRolloffSoundObjectType(void* objectType, Rulo::RolloffFunction callback);
void SND_fn_vSetRetSoundWiimoteSpeaker(void* objectType, SND_tdfnWiimoteSpeakerCallback callback);
// A null function unregisters the type's wave-marker function.
void SND_fn_vRegisterWaveMarkerCallback(void* objectType, SND_tdfnWaveMarkerCallback callback);

// ---- Volume lines ----------------------------------------------------------------------------------

void* SND_fn_hAddSoundVolumeLine();
// Outside [-96, 0] dB the call changes nothing.
void SND_fn_vSetSoundVolumeLine(void* volumeLine, float volume);
// Clamps into [-96, 0] dB; false when the volume had to be clamped.
bool SND_fn_vValidateVolumedB(float& volume);

// What the audio manager needs of the layers above it (game objects, scripts, the disc check), as a table
// the engine fills at start. Null entries answer "none": no position, no dynamics, no world, no actor.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;

struct SAudioHooks {
  // Sets the object's "has sounds" status bit, so that its deletion stops them.
  void (*pfn_MarkObjectHasSounds)(const OBJ_tdst_GameObject_* object);
  // Posts the script message of an accepted master-type request (value 210 for music, the event id).
  void (*pfn_NotifyMasterTypeRequest)(int32_t value, uint32_t eventId);
  // The engine's disc-error check, run after the sound engine asked for a media check.
  void (*pfn_CheckMediaError)();
  // The clock of the pending events, seconds (null: the time manager's).
  double (*pfn_NowSeconds)();
  // The engine log ("SOUND IS OFF").
  void (*pfn_Log)(const char* text);

  // The object is active (bit 0x40000 of its control flags).
  bool (*pfn_IsObjectActive)(const OBJ_tdst_GameObject_* object);
  // The rows of the object's global matrix: translation, X axis, Y axis; false without a matrix.
  bool (*pfn_GetObjectMatrix)(const OBJ_tdst_GameObject_* object, float translation[3], float xAxis[3],
                              float yAxis[3]);
  // The velocity of the object's dynamics; false without dynamics.
  bool (*pfn_GetObjectVelocity)(const OBJ_tdst_GameObject_* object, float out[3]);
  // One of the two main actors (index 0 or 1), null for none.
  OBJ_tdst_GameObject_* (*pfn_GetMainActor)(int32_t index);
  // The key of the object's world, 0xFFFFFFFF for none.
  uint32_t (*pfn_GetObjectWorldKey)(const OBJ_tdst_GameObject_* object);
  // Runs the object's script callback; 0 when no script handled it.
  int32_t (*pfn_ExecCallback)(const OBJ_tdst_GameObject_* object, int32_t callback);
  // The object's sound rolloff record (an SSoundRolloff), null for none.
  const void* (*pfn_GetSoundRolloff)(const OBJ_tdst_GameObject_* object);
  // The console's remote-speaker volume setting.
  uint8_t (*pfn_GetSpeakerVolume)();
  // The position of a particle generator (the extra data of its sounds).
  bool (*pfn_GetGeneratorPosition)(const void* generator, float out[3]);
  // The inaudible-sector list (an SInaudibleSector, or null) of the world of the object that the first
  // sector-choosing collision report of the current world pairs with the actor; false when no report does.
  bool (*pfn_FindActorSector)(const OBJ_tdst_GameObject_* actor, void** sector);
  // The video players' audio synchronisation, run after every sound-engine update.
  void (*pfn_UpdateAudioSync)();
  // The sound language of the current territory's current locale, -1 while there is none.
  int32_t (*pfn_GetSoundLanguage)();
  // The name the sound data gives a language ("ENGLISH", "FRENCH", ...).
  const char* (*pfn_GetLanguageName)(int32_t language);
};

void SetAudioHooks(const SAudioHooks* hooks);
// The table in force, or null.
const SAudioHooks* GetInstalledAudioHooks();
// The table in force, or one whose slots are all empty.
const SAudioHooks& AudioHooks();

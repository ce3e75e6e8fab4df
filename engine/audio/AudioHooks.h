// What the audio manager needs of the layers above it (game objects, scripts, the disc check, the clock),
// as a table the engine fills at start. Null entries do nothing.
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
  // The listener's position source: fills the object's world position; false when it has none.
  bool (*pfn_GetObjectPosition)(const OBJ_tdst_GameObject_* object, float out[3]);
  // The engine log ("SOUND IS OFF", refused messages).
  void (*pfn_Log)(const char* text);
};

extern SAudioHooks g_AudioHooks;

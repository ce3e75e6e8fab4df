/*
 * Answers play requests with refused or play now. The base manager looks at nothing but its
 * enabled flag; the music manager also weighs the request against the music already playing, and
 * may stop that to make room.
 */
#include "engine/audio/MasterTypeManager.h"

#include "engine/audio/AudioHooks.h"
#include "engine/audio/AudioInfo.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioObject.h"

int32_t CMasterTypeManager::EvaluatePlayRequest(uint32_t, int32_t, const OBJ_tdst_GameObject_*, int32_t) {
  return IsEnabled() ? eRequest_PlayNow : eRequest_Refused;
}

void CMasterTypeManager::AI_Message_NotifyMasterTypeRequest(int32_t value, uint32_t eventId) {
  if (AudioHooks().pfn_NotifyMasterTypeRequest != nullptr)
    AudioHooks().pfn_NotifyMasterTypeRequest(value, eventId);
}

int32_t CMusicManager::EvaluatePlayRequest(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_*,
                                           int32_t) {
  if (!IsEnabled()) return eRequest_Refused;
  // Paused or pending music is not looked for, so it neither blocks nor is stopped.
  if (CAudioObject* playing = CAudioObjectManager::FindObjectOfMasterType(0, eAudioObject_Playing, -1)) {
    if (playing->GetSoundEditorId() == eventId) return eRequest_Refused;
    // Equal priority lets the newcomer in: 5 playing against a new 5 is replaced, 6 against 5
    // refuses.
    if (CAudioInfo::GetAudioType_Priority(playing->GetAudioType()) > CAudioInfo::GetAudioType_Priority(type))
      return eRequest_Refused;
    CAudioManager::StopEvent(playing, 2.0f);
  }
  AI_Message_NotifyMasterTypeRequest(210, eventId);
  return eRequest_PlayNow;
}

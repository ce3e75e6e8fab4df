// Recorder keys: an AI key restores the current object's script state from a record, a field-of-view key
// drives a view's focal towards the next key. Recorder keys have no loader, so a loaded track's keys
// carry no record and do nothing; their kind is then 0.
#include <cstring>

#include "engine/anim/EVEplay.h"
#include "engine/anim/EVEplay_keys.h"

namespace {

const char* Record(const EVE_tdst_Event_* event) {
  return event->p_Data != 0 && (event->p_Data & 1u) == 0 ? reinterpret_cast<const char*>(event->p_Data)
                                                         : nullptr;
}

// The field of view of a field-of-view key, false for any other event.
bool FieldOfView(const EVE_tdst_Event_* event, float* fov) {
  const char* r = Record(event);
  if (!EVE_b_Event_IsOfType(event, EVE_C_EventFlag_VCRKey) || r == nullptr ||
      EVE_uw_Event_VCRKey_GetType(event) != EVE_C_VCRKey_FOVKey)
    return false;
  std::memcpy(fov, r + 8, 4);
  return true;
}

}  // namespace

uint16_t EVE_uw_Event_VCRKey_GetType(const EVE_tdst_Event_* event) {
  if (event->p_Data == 0) return 0;
  if ((event->p_Data & 1u) != 0) return static_cast<uint16_t>((event->p_Data >> 16) & 0xFFFF);
  uint16_t kind;
  std::memcpy(&kind, Record(event) + 2, 2);
  return kind;
}

void EVE_Event_VCRKey_Play(EVE_tdst_Event_* event, EVE_tdst_Params_* params) {
  switch (EVE_uw_Event_VCRKey_GetType(event)) {
    case EVE_C_VCRKey_AIKey:
      if (params == nullptr || params->f_Time <= 0.001f) EVE_Event_AIKey_Play(event);
      break;
    case EVE_C_VCRKey_FOVKey:
      EVE_Event_FOVKey_Play(event);
      if (params != nullptr) params->uw_Flags |= EVE_C_Params_EventPlayed;
      break;
    default:
      break;
  }
}

void EVE_Event_AIKey_Play(EVE_tdst_Event_* event) {
  const char* r = Record(event);
  const EVE_tdst_KeyHooks_* hooks = EVE_GetKeyHooks();
  if (r == nullptr || EVE_gpst_CurrentGAO == nullptr || hooks == nullptr ||
      hooks->pfn_RestoreInstance == nullptr)
    return;
  hooks->pfn_RestoreInstance(EVE_gpst_CurrentGAO, r);
}

void EVE_Event_FOVKey_Play(EVE_tdst_Event_* event) {
  const char* r = Record(event);
  if (r == nullptr) return;
  uint32_t view;
  float value;
  std::memcpy(&view, r + 4, 4);
  std::memcpy(&value, r + 8, 4);
  if (view == EVE_C_FOVKey_NoView) return;

  const EVE_tdst_Event_* next = event;
  const EVE_tdst_Track_* track = EVE_gpst_CurrentTrack;
  if (track != nullptr && track->pst_AllEvents != nullptr && event >= track->pst_AllEvents &&
      event < track->pst_AllEvents + track->uw_NumEvents) {
    const uint32_t index = static_cast<uint32_t>(event - track->pst_AllEvents);
    if (index + 1u < track->uw_NumEvents)
      next = event + 1;
    else if ((track->uw_Flags & EVE_C_Track_Loop) != 0)
      next = track->pst_AllEvents;
  }
  // Host: a following event that is no field-of-view key gives this key's own value.
  float nextValue = value;
  if (!FieldOfView(next, &nextValue)) nextValue = value;
  const float spent = EVE_gpst_CurrentParam != nullptr ? EVE_gpst_CurrentParam->f_Time : 0.0f;
  const float b = event->uw_NumFrames == 0 ? 1.0f : spent / (static_cast<float>(event->uw_NumFrames) / 60.0f);
  const float d = nextValue - value;
  if (d < 0.1f && d > -0.1f) value = value * (1.0f - b) + nextValue * b;

  const EVE_tdst_KeyHooks_* hooks = EVE_GetKeyHooks();
  if (EVE_gpst_CurrentGAO != nullptr && hooks != nullptr && hooks->pfn_SetViewFocal != nullptr)
    hooks->pfn_SetViewFocal(EVE_gpst_CurrentGAO, view, value);
}

// The event-track player's context and positioning. Least form of the pass: every running track's time
// walks by the step through its events, looping, holding or stopping at its end (with the owner stop of
// animation tracks), and no event fires yet; the event kinds come with the player's own walk.
#include "engine/anim/EVEplay.h"

#include <cmath>

#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"

OBJ_tdst_GameObject_* EVE_gpst_OwnerGAO = nullptr;
OBJ_tdst_GameObject_* EVE_gpst_CurrentGAO = nullptr;
EVE_tdst_Data_* EVE_gpst_CurrentData = nullptr;
EVE_tdst_ListTracks_* EVE_gpst_CurrentListTracks = nullptr;
EVE_tdst_Track_* EVE_gpst_CurrentTrack = nullptr;
EVE_tdst_Params_* EVE_gpst_CurrentParam = nullptr;
EVE_tdst_Event_* EVE_gpst_CurrentEvent = nullptr;
MATH_tdst_Matrix_* EVE_gpst_CurrentRefMatrix = nullptr;
int32_t EVE_gb_NeedToReparse = 0;
int32_t EVE_gb_CanFlash = 1;
int32_t EVE_gb_PlayMirrored = 0;
int32_t EVE_gb_CurrentAnimixSlotNotMAX = 0;
MATH_tdst_Quaternion_* EVE_gpst_CurrentAnimixMagicBoxRotation = nullptr;
MATH_tdst_Vector_* EVE_gpst_CurrentAnimixMagicBoxTranslation = nullptr;
uint32_t* EVE_gpul_CurrentAnimaskMask = nullptr;

namespace {

float Length(const EVE_tdst_Event_& e) { return static_cast<float>(e.uw_NumFrames) / 60.0f; }

float FrameStep() {
  const CTimeManager* clock = CTimeManager::GetInstance();
  return clock != nullptr ? clock->GetDT() : 0.0f;
}

// One track's time walk; 1 when the owner stop applies (the owner's animation track reached its end).
int32_t RunOneTrack(EVE_tdst_Track_* track, EVE_tdst_Params_* p, float* left) {
  *left = 0.0f;
  const uint32_t n = track->uw_NumEvents;
  if (n == 0 || track->pst_AllEvents == nullptr) return 0;
  const bool ownerStop = track->pst_GO == nullptr && EVE_gpst_OwnerGAO != nullptr &&
                         (EVE_gpst_OwnerGAO->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0;
  if (p->uw_CurrentEvent >= n) p->uw_CurrentEvent = static_cast<uint16_t>(n - 1);
  float dt = FrameStep();
  // A lap through every event that uses up no time ends the walk (events of zero length).
  uint32_t idle = 0;
  while (true) {
    const EVE_tdst_Event_& e = track->pst_AllEvents[p->uw_CurrentEvent];
    const float len = Length(e);
    const float before = dt;
    if (p->f_Time + dt > len) {
      dt -= len - p->f_Time;
      p->f_Time = len;
    } else if (p->f_Time + dt < 0.0f) {
      dt += p->f_Time;
      p->f_Time = 0.0f;
    } else {
      p->f_Time += dt;
      dt = 0.0f;
    }
    if (std::fabs(dt) < 1e-6f) dt = 0.0f;
    p->uw_Flags |= EVE_C_Params_EventPlayed;
    if (dt == 0.0f) return 0;
    idle = dt == before ? idle + 1 : 0;
    if (idle > n) {
      *left = dt;
      return 0;
    }
    const bool key = EVE_b_Event_IsOfType(&e, EVE_C_EventFlag_InterpolationKey);
    if (dt < 0.0f) {
      if (p->uw_CurrentEvent == 0) {
        if ((track->uw_Flags & EVE_C_Track_Loop) == 0) {
          *left = dt;
          return 0;
        }
        if (ownerStop && key) {
          *left = dt;
          return 1;
        }
        p->uw_CurrentEvent = static_cast<uint16_t>(n - 1);
      } else {
        --p->uw_CurrentEvent;
      }
      p->f_Time = Length(track->pst_AllEvents[p->uw_CurrentEvent]);
    } else if (p->uw_CurrentEvent + 1u >= n) {
      if ((track->uw_Flags & EVE_C_Track_Hold) != 0 || (track->uw_Flags & EVE_C_Track_Loop) == 0) {
        p->uw_Flags &= ~EVE_C_Params_Running;
        *left = dt;
        return 0;
      }
      if (ownerStop && key) {
        *left = dt;
        return 1;
      }
      p->uw_CurrentEvent = 0;
      p->f_Time = 0.0f;
    } else {
      ++p->uw_CurrentEvent;
      p->f_Time = 0.0f;
    }
    p->uw_Flags &= ~EVE_C_Params_EventPlayed;
  }
}

}  // namespace

int32_t EVE_b_RunAllTracks(EVE_tdst_Data_* data, float* remaining) {
  if (remaining != nullptr) *remaining = 0.0f;
  if (data == nullptr || data->pst_ListTracks == nullptr || data->pst_ListParam == nullptr) return 0;
  EVE_tdst_ListTracks_* list = data->pst_ListTracks;
  int32_t ended = 0;
  for (uint32_t k = 0; k < list->uw_NumTracks && k < data->uw_NumParams; ++k) {
    EVE_tdst_Track_* t = &list->pst_AllTracks[k];
    EVE_tdst_Params_* p = &data->pst_ListParam[k];
    if (t->uw_NumEvents == 0) continue;
    if ((p->uw_Flags & EVE_C_Params_Running) == 0 || (p->uw_Flags & EVE_C_Params_Pause) != 0) continue;
    float left = 0.0f;
    if (RunOneTrack(t, p, &left) != 0) ended = 1;
    if (k == 0 && remaining != nullptr) *remaining = left;
  }
  return ended;
}

void EVE_ReinitTrack(EVE_tdst_Data_* data, int32_t index) {
  if (data == nullptr || data->pst_ListTracks == nullptr || data->pst_ListParam == nullptr || index < 0 ||
      index >= data->uw_NumParams || index >= data->pst_ListTracks->uw_NumTracks)
    return;
  EVE_tdst_Params_* p = &data->pst_ListParam[index];
  p->f_Time = 0.0f;
  p->uw_CurrentEvent = 0;
  const bool running = (data->pst_ListTracks->pst_AllTracks[index].uw_Flags & EVE_C_Track_RunningInit) != 0;
  p->uw_Flags = static_cast<uint16_t>(
      (p->uw_Flags & ~(EVE_C_Params_Running | EVE_C_Params_Pause | EVE_C_Params_EventPlayed)) |
      (running ? EVE_C_Params_Running : 0));
}

void EVE_ReinitData(EVE_tdst_Data_* data) {
  if (data == nullptr || data->pst_ListTracks == nullptr) return;
  for (int32_t k = 0; k < data->pst_ListTracks->uw_NumTracks; ++k) EVE_ReinitTrack(data, k);
}

void EVE_SetTrackTime(EVE_tdst_Track_* track, EVE_tdst_Params_* p, float t) {
  if (track == nullptr || p == nullptr || track->pst_AllEvents == nullptr || track->uw_NumEvents == 0) return;
  uint32_t i = 0;
  while (i < track->uw_NumEvents && t >= Length(track->pst_AllEvents[i])) {
    t -= Length(track->pst_AllEvents[i]);
    ++i;
  }
  if (i >= track->uw_NumEvents) {
    p->uw_CurrentEvent = static_cast<uint16_t>(track->uw_NumEvents - 1);
    p->f_Time = 0.0f;
  } else {
    p->uw_CurrentEvent = static_cast<uint16_t>(i);
    p->f_Time = t;
  }
  p->uw_Flags |= EVE_C_Params_EventPlayed;
}

void EVE_SetTracksTime(EVE_tdst_Data_* data, float t) {
  if (data == nullptr || data->pst_ListTracks == nullptr || data->pst_ListParam == nullptr) return;
  for (uint32_t k = 0; k < data->pst_ListTracks->uw_NumTracks && k < data->uw_NumParams; ++k)
    EVE_SetTrackTime(&data->pst_ListTracks->pst_AllTracks[k], &data->pst_ListParam[k], t);
}

void EVE_GoToEndOfTrack(EVE_tdst_Track_* track, EVE_tdst_Params_* p) {
  if (track == nullptr || p == nullptr || track->pst_AllEvents == nullptr || track->uw_NumEvents == 0) return;
  p->uw_CurrentEvent = static_cast<uint16_t>(track->uw_NumEvents - 1);
  p->f_Time = Length(track->pst_AllEvents[p->uw_CurrentEvent]);
}

void EVE_SetEndOfTracks(EVE_tdst_Data_* data) {
  if (data == nullptr || data->pst_ListTracks == nullptr || data->pst_ListParam == nullptr) return;
  for (uint32_t k = 0; k < data->pst_ListTracks->uw_NumTracks && k < data->uw_NumParams; ++k)
    EVE_GoToEndOfTrack(&data->pst_ListTracks->pst_AllTracks[k], &data->pst_ListParam[k]);
}

void EVE_GetTracksTime(EVE_tdst_Data_* data, int32_t index, float* current, float* total) {
  if (current != nullptr) *current = 0.0f;
  if (total != nullptr) *total = 0.0f;
  if (data == nullptr || data->pst_ListTracks == nullptr || data->pst_ListParam == nullptr || index < 0 ||
      index >= data->pst_ListTracks->uw_NumTracks || index >= data->uw_NumParams)
    return;
  const EVE_tdst_Track_* t = &data->pst_ListTracks->pst_AllTracks[index];
  if (t->pst_AllEvents == nullptr) return;
  const EVE_tdst_Params_* p = &data->pst_ListParam[index];
  float before = 0.0f, all = 0.0f;
  for (uint32_t i = 0; i < t->uw_NumEvents; ++i) {
    if (i < p->uw_CurrentEvent) before += Length(t->pst_AllEvents[i]);
    all += Length(t->pst_AllEvents[i]);
  }
  if (current != nullptr) *current = before + p->f_Time;
  if (total != nullptr) *total = all;
}

uint16_t EVE_GetTrackNumFrames(const EVE_tdst_ListTracks_* list, int32_t index) {
  if (list == nullptr || list->pst_AllTracks == nullptr || index < 0 || index >= list->uw_NumTracks) return 0;
  const EVE_tdst_Track_* t = &list->pst_AllTracks[index];
  if (t->pst_AllEvents == nullptr) return 0;
  uint32_t frames = 0;
  for (uint32_t i = 0; i < t->uw_NumEvents; ++i) frames += t->pst_AllEvents[i].uw_NumFrames;
  return static_cast<uint16_t>(frames);
}

/*
 * Plays event tracks: moves a track's position through its events by the frame step and fires the
 * events it meets. EVE_MainCall picks the world's objects, sets the EVE_gpst_ globals for each and
 * calls EVE_b_RunAllTracks, which scales the step, skips tracks by level of detail and hands the
 * others to the general walk or the fast interpolation walk. A walk reads its step from the time
 * manager, not from an argument, and the ratio helpers read the globals the walk has just set. The
 * globals are shared state, so a pass saves the ones it changes per track and puts them back. The
 * remaining functions place tracks at a time, a label or their end.
 */
#include "engine/anim/EVEplay.h"
#include "platform/host/hook_table.h"

#include <cmath>

#include "engine/anim/ANI.h"
#include "engine/anim/EVEplay_interpolationkey.h"
#include "engine/anim/EVEplay_keys.h"
#include "engine/anim/EVEplay_testing.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"

// The object whose list is being played. It must be set before EVE_b_RunAllTracks, which takes the
// time factor, the level of detail and the default target from it.
OBJ_tdst_GameObject_* EVE_gpst_OwnerGAO = nullptr;
// The object the current track drives: the track's own object if it names one, else the owner.
// Owner stops apply only while the two are the same.
OBJ_tdst_GameObject_* EVE_gpst_CurrentGAO = nullptr;
EVE_tdst_Data_* EVE_gpst_CurrentData = nullptr;
EVE_tdst_ListTracks_* EVE_gpst_CurrentListTracks = nullptr;
EVE_tdst_Track_* EVE_gpst_CurrentTrack = nullptr;
EVE_tdst_Params_* EVE_gpst_CurrentParam = nullptr;
EVE_tdst_Event_* EVE_gpst_CurrentEvent = nullptr;
// Where EVE_FlashMatrix writes. When null, the flash goes through the shell's hook instead.
MATH_tdst_Matrix_* EVE_gpst_CurrentRefMatrix = nullptr;
// Time spent in the current event by the latest walk step, not the whole frame step; negative when
// playing backwards.
float EVE_gf_DT = 0.0f;
// Raised by a set-all-times event to tell the list pass that the position of every track may have
// moved and the pass has to start again.
int32_t EVE_gb_NeedToReparse = 0;
int32_t EVE_gb_CanFlash = 1;
int32_t EVE_gb_PlayMirrored = 0;
int32_t EVE_gb_CurrentAnimixSlotNotMAX = 0;
MATH_tdst_Quaternion_* EVE_gpst_CurrentAnimixMagicBoxRotation = nullptr;
MATH_tdst_Vector_* EVE_gpst_CurrentAnimixMagicBoxTranslation = nullptr;
// One bit per bone, 32 bones to a word; a set bit silences that bone's track. Null masks nothing.
uint32_t* EVE_gpul_CurrentAnimaskMask = nullptr;

namespace {

// Get() gives null while no table is installed, so each use here tests the table and then the
// entry it needs.
host::HookTable<EVE_tdst_PlayHooks_> g_HooksTable("event track player");
EVE_tdst_FireObserver g_FireObserver = nullptr;

constexpr float kSixtieth = 1.0f / 60.0f;

// Event lengths are stored in frames of 1/60 s and played in seconds: 30 frames give 0.5. A length
// of 0 is possible, and the ratios and walks guard against it.
float Length(const EVE_tdst_Event_* e) { return static_cast<float>(e->uw_NumFrames) / 60.0f; }

// True also when no hook table or no running flag is there, so without a shell a pass counts as
// the world's: no detail levels are worked out and no lap end is recorded.
bool WorldPass() {
  return g_HooksTable.Get() == nullptr || g_HooksTable.Get()->pb_EventTracksRunning == nullptr ||
         *g_HooksTable.Get()->pb_EventTracksRunning != 0;
}

// The frame step the walks read: the time manager's, which the list pass scales for its owner.
float* Step() {
  // Gives the address and not the value, because the list pass overwrites the step for its owner
  // and restores it later. Without a time manager the walks use a step of 0.
  CTimeManager* tm = CTimeManager::GetInstance();
  return tm != nullptr ? &tm->m_DT : nullptr;
}

// The identity flag has to be tested before the cast: pst_Visu is taken as animation data only for
// objects that carry it.
ANI_st_GameObjectAnim_* AnimPart(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Anim) == 0 || o->pst_Base == nullptr) return nullptr;
  return static_cast<ANI_st_GameObjectAnim_*>(o->pst_Base->pst_Visu);
}

MATH_tdst_Matrix_* FlashMatrixOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_FlashMatrix) == 0 || o->pst_GlobalMatrix == nullptr)
    return nullptr;
  // The flash matrix lies behind the global matrix in the same array: at index 1, or at index 2
  // when the object also has an initial matrix.
  return o->pst_GlobalMatrix + ((o->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) != 0 ? 2 : 1);
}

OBJ_tdst_HierarchyLink_* Link(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return o->pst_Base->pst_Hierarchy;
}

bool Masked(const EVE_tdst_Track_* track) {
  if (EVE_gpul_CurrentAnimaskMask == nullptr) return false;
  const int32_t bone = track->GetGizmo();
  if (bone < 0 || bone >= static_cast<int32_t>(ANI_C_MaxBones)) return false;
  // Bone 37, for example, is bit 5 of word 1 (37 >> 5 = 1, 37 & 31 = 5). The range test above
  // keeps tracks without a valid bone unmasked and the index inside the mask.
  return (EVE_gpul_CurrentAnimaskMask[bone >> 5] & (1u << (bone & 31))) != 0;
}

void Fire(EVE_tdst_Event_* event) {
  // The observer runs before the event is played and also sees types that have no case below.
  if (g_FireObserver != nullptr) g_FireObserver(event);
  switch (EVE_uw_Event_GetType(event)) {
    case EVE_C_EventFlag_InterpolationKey:
      EVE_Event_InterpolationKey_Play(event);
      break;
    case EVE_C_EventFlag_AIFunction:
      EVE_Event_AIFunction_Play(event);
      break;
    case EVE_C_EventFlag_VCRKey:
      EVE_Event_VCRKey_Play(event, EVE_gpst_CurrentParam);
      break;
    case EVE_C_EventFlag_MorphKey:
      EVE_Event_MorphKey_Play(event);
      break;
    case EVE_C_EventFlag_MagicKey:
      EVE_Event_MagicKey_Play(event);
      break;
    default:
      break;
  }
}

// For these types a long step plays just the event it ends in. With 2-frame keys and a step of
// 0.05 from time 0, the first key uses about 0.033 and is passed silently; the second takes the
// rest and is played. The other types fire even when the step runs straight through them.
bool IsPlayedOnlyAtStepEnd(uint16_t type) {
  return type == EVE_C_EventFlag_InterpolationKey || type == EVE_C_EventFlag_MorphKey ||
         type == EVE_C_EventFlag_MagicKey;
}

// The owner stop: at an interpolation key of the owner's own animation the walk ends at its last event.
bool OwnerStopApplies(int32_t ownerStop, const EVE_tdst_Event_* e) {
  return ownerStop != 0 && EVE_gpst_CurrentGAO == EVE_gpst_OwnerGAO && EVE_gpst_OwnerGAO != nullptr &&
         (EVE_gpst_OwnerGAO->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0 &&
         EVE_b_Event_IsOfType(e, EVE_C_EventFlag_InterpolationKey);
}

// Parks the track at the end of its last event, whichever direction it ran, and hands the unspent
// time back. The result 1 tells the caller that the animation reached its end; the Running flag
// stays set so the track can go on later.
int32_t OwnerStop(EVE_tdst_Track_* track, EVE_tdst_Params_* params, float dt, float* remaining) {
  params->uw_CurrentEvent = static_cast<uint16_t>(track->uw_NumEvents - 1);
  params->f_Time = Length(&track->pst_AllEvents[track->uw_NumEvents - 1]);
  if (remaining != nullptr) *remaining = dt;
  return 1;
}

// Set inside the mixer's pass once an owner track has stopped at its end: the animation's lap is over and
// the mixer starts the next one with the step left over, so the pass's later tracks stop at their ends too
// instead of looping on their own (a looping script track would otherwise fire its first events here and
// again once the lap has started over).
bool g_LapEnded = false;

// Holds back just the owner's own tracks; a track that drives another object keeps looping by
// itself.
bool LapEndApplies(int32_t ownerStop) {
  return ownerStop != 0 && g_LapEnded && EVE_gpst_CurrentGAO == EVE_gpst_OwnerGAO;
}

// The ordinary way out of a walk: 0 means no owner stop, and the unspent time is given if the
// caller wants it.
int32_t Leave(float dt, float* remaining) {
  if (remaining != nullptr) *remaining = dt;
  return 0;
}

// Enters an event at a time, unplayed.
void Enter(EVE_tdst_Params_* params, uint32_t index, float time) {
  params->uw_CurrentEvent = static_cast<uint16_t>(index);
  params->f_Time = time;
  // Clearing the mark lets flashes and play-once events act again on this new visit.
  params->uw_Flags &= static_cast<uint16_t>(~EVE_C_Params_EventPlayed);
}

// Time advance of one walk step: the part of dt spent in the current event goes to EVE_gf_DT.
void Advance(EVE_tdst_Params_* params, float length, float* dt) {
  // Forward past the end: at time 0.4 of a 0.5 event, a step of 0.2 puts 0.1 into EVE_gf_DT and
  // leaves 0.1 for the next event. A step that ends exactly on the boundary takes the last branch
  // and leaves nothing.
  if (params->f_Time + *dt > length) {
    EVE_gf_DT = length - params->f_Time;
    *dt -= EVE_gf_DT;
    params->f_Time = length;
  } else if (params->f_Time + *dt < 0.0f) {
    // Backwards past the start: at time 0.1 a step of -0.3 gives EVE_gf_DT -0.1 and leaves -0.2
    // for the event before.
    EVE_gf_DT = -params->f_Time;
    *dt += params->f_Time;
    params->f_Time = 0.0f;
  } else {
    EVE_gf_DT = *dt;
    params->f_Time += *dt;
    *dt = 0.0f;
  }
  // Rounding can leave a tiny rest. The walks compare the rest with exactly 0 to know the step is
  // spent, so without this they would enter one more event for nothing.
  if (std::fabs(*dt) < 1e-6f) *dt = 0.0f;
}

}  // namespace

void EVE_SetPlayHooks(const EVE_tdst_PlayHooks_* hooks) { g_HooksTable.Install(hooks); }
const EVE_tdst_PlayHooks_* EVE_GetPlayHooks() { return g_HooksTable.Get(); }
void EVE_SetFireObserverForTesting(EVE_tdst_FireObserver observer) { g_FireObserver = observer; }

// ---- Helpers ---------------------------------------------------------------------------------------------

bool ANI_b_IsObjectCulled(const OBJ_tdst_GameObject_* object) {
  const uint32_t f = object->ul_StatusAndControlFlags;
  // One condition is enough: made invisible by control, not marked visible, or hidden.
  return (f & OBJ_CtlFlag_Invisible) != 0 || (f & OBJ_StFlag_Visible) == 0 || (f & OBJ_StFlag_Hidden) != 0;
}

int32_t ANI_i_GetBonesLOD(const OBJ_tdst_GameObject_* object) {
  // Turns the in-view value into a level from 1 to 15: 40 gives 25 and then 23 / 4 = 5; 0 gives 1;
  // 106 gives 66 and so 15.
  const int32_t s = (static_cast<int32_t>(object->uc_InView) * 5) / 8;
  if (s >= 66) return 15;
  const int32_t l = (s - 2) / 4;
  return l > 1 ? l : 1;
}

// ---- Ratios ----------------------------------------------------------------------------------------------

float EVE_f_GetCurrentRatio() {
  // The share of the event covered by this walk step: 0.05 s of a 30-frame event is 0.1. With no
  // current event it is 1, and an event of 0 frames gives 0 instead of a division by zero.
  if (EVE_gpst_CurrentEvent == nullptr) return 1.0f;
  if (EVE_gpst_CurrentEvent->uw_NumFrames == 0) return 0.0f;
  return EVE_gf_DT / Length(EVE_gpst_CurrentEvent);
}

// How far into the event the track stands, not how much the step covered: time 0.25 in a 30-frame
// event is 0.5.
float EVE_f_GetCurrentEventRatio() {
  if (EVE_gpst_CurrentEvent == nullptr) return 1.0f;
  if (EVE_gpst_CurrentEvent->uw_NumFrames == 0) return 0.0f;
  const float time = EVE_gpst_CurrentParam != nullptr ? EVE_gpst_CurrentParam->f_Time : 0.0f;
  return time / Length(EVE_gpst_CurrentEvent);
}

// ---- Placing tracks in time ------------------------------------------------------------------------------

void EVE_ReinitTrack(EVE_tdst_Data_* data, int32_t index) {
  // The parameter array and the list have their own counts, so the index is checked against both.
  if (data == nullptr || data->pst_ListTracks == nullptr || data->pst_ListParam == nullptr || index < 0 ||
      index >= data->uw_NumParams || index >= data->pst_ListTracks->uw_NumTracks)
    return;
  EVE_tdst_Params_* p = &data->pst_ListParam[index];
  p->f_Time = 0.0f;
  p->uw_CurrentEvent = 0;
  // Only these three bits are cleared. Running then comes back solely for tracks marked to run
  // from the start.
  p->uw_Flags &=
      static_cast<uint16_t>(~(EVE_C_Params_Running | EVE_C_Params_Pause | EVE_C_Params_EventPlayed));
  if ((data->pst_ListTracks->pst_AllTracks[index].uw_Flags & EVE_C_Track_RunningInit) != 0)
    p->uw_Flags |= EVE_C_Params_Running;
}

void EVE_ReinitData(EVE_tdst_Data_* data) {
  if (data == nullptr || data->pst_ListTracks == nullptr) return;
  for (int32_t k = 0; k < data->pst_ListTracks->uw_NumTracks; ++k) EVE_ReinitTrack(data, k);
}

void EVE_SetTrackTime(EVE_tdst_Track_* track, EVE_tdst_Params_* params, float t) {
  if (track == nullptr || params == nullptr || track->pst_AllEvents == nullptr || track->uw_NumEvents == 0)
    return;
  uint32_t i = 0;
  // Takes whole events off t until the rest fits. With two 30-frame events, 0.7 lands in event 1
  // at 0.2, and exactly 0.5 lands at the start of event 1 because the test is strict.
  for (; i < track->uw_NumEvents; ++i) {
    const float length = Length(&track->pst_AllEvents[i]);
    if (t < length) break;
    params->f_Time = 0.0f;
    params->uw_Flags |= EVE_C_Params_EventPlayed;
    t -= length;
  }
  if (i >= track->uw_NumEvents) {
    params->uw_CurrentEvent = static_cast<uint16_t>(track->uw_NumEvents - 1);
    params->f_Time = 0.0f;
    return;
  }
  params->uw_CurrentEvent = static_cast<uint16_t>(i);
  params->f_Time = t;
  // Marks the event as already played, so placing a track inside it triggers neither its flash nor
  // its play-once action. Enter does the opposite.
  params->uw_Flags |= EVE_C_Params_EventPlayed;
}

void EVE_SetTracksTime(EVE_tdst_Data_* data, float t) {
  if (data == nullptr || data->pst_ListTracks == nullptr || data->pst_ListParam == nullptr) return;
  EVE_tdst_ListTracks_* list = data->pst_ListTracks;
  for (uint32_t k = 0; k < list->uw_NumTracks && k < data->uw_NumParams; ++k)
    EVE_SetTrackTime(&list->pst_AllTracks[k], &data->pst_ListParam[k], t);
}

void EVE_GoToEndOfTrack(EVE_tdst_Track_* track, EVE_tdst_Params_* params) {
  if (track == nullptr || params == nullptr || track->pst_AllEvents == nullptr || track->uw_NumEvents == 0)
    return;
  params->uw_CurrentEvent = static_cast<uint16_t>(track->uw_NumEvents - 1);
  params->f_Time = Length(&track->pst_AllEvents[track->uw_NumEvents - 1]);
}

void EVE_SetEndOfTracks(EVE_tdst_Data_* data) {
  if (data == nullptr || data->pst_ListTracks == nullptr || data->pst_ListParam == nullptr) return;
  EVE_tdst_ListTracks_* list = data->pst_ListTracks;
  for (uint32_t k = 0; k < list->uw_NumTracks && k < data->uw_NumParams; ++k)
    EVE_GoToEndOfTrack(&list->pst_AllTracks[k], &data->pst_ListParam[k]);
}

void EVE_GetTracksTime(EVE_tdst_Data_* data, int32_t index, float* current, float* total) {
  // Both results are cleared first, so a bad index or missing list leaves defined zeros.
  if (current != nullptr) *current = 0.0f;
  if (total != nullptr) *total = 0.0f;
  if (data == nullptr || data->pst_ListTracks == nullptr || data->pst_ListTracks->pst_AllTracks == nullptr ||
      index < 0 || index >= data->pst_ListTracks->uw_NumTracks)
    return;
  const EVE_tdst_Track_* track = &data->pst_ListTracks->pst_AllTracks[index];
  if (track->pst_AllEvents == nullptr) return;
  const EVE_tdst_Params_* p =
      data->pst_ListParam != nullptr && index < data->uw_NumParams ? &data->pst_ListParam[index] : nullptr;
  float sum = 0.0f;
  for (uint32_t i = 0; i < track->uw_NumEvents; ++i) {
    // Sums the events before the current one and adds the time inside it: 0.2 into the second of
    // two 30-frame events gives 0.7. Without parameters the current time stays 0.
    if (current != nullptr && p != nullptr && i == p->uw_CurrentEvent) *current = sum + p->f_Time;
    sum += Length(&track->pst_AllEvents[i]);
  }
  if (total != nullptr) *total = sum;
}

uint16_t EVE_GetTrackNumFrames(const EVE_tdst_ListTracks_* list, int32_t index) {
  if (list == nullptr || list->pst_AllTracks == nullptr || index < 0 || index >= list->uw_NumTracks) return 0;
  const EVE_tdst_Track_* track = &list->pst_AllTracks[index];
  uint32_t frames = 0;
  for (uint32_t i = 0; track->pst_AllEvents != nullptr && i < track->uw_NumEvents; ++i)
    frames += track->pst_AllEvents[i].uw_NumFrames;
  return static_cast<uint16_t>(frames);
}

// Gives the index of the first event with the label and its start time, or -1 with time left
// untouched. Label 0 matches the first event without a label, since its bits are 0 too.
int32_t EVE_i_SearchLabel(EVE_tdst_Track_* track, int32_t label, float* time) {
  float sum = 0.0f;
  for (uint32_t i = 0; track != nullptr && track->pst_AllEvents != nullptr && i < track->uw_NumEvents; ++i) {
    const EVE_tdst_Event_* e = &track->pst_AllEvents[i];
    // Jump and set-time events keep their target in the same bits, so they are passed over;
    // otherwise a jump could find itself. The & 0xF lets callers pass w_Flags >> 12 directly.
    if ((e->w_Flags & (EVE_C_EventFlag_GotoLabel | EVE_C_EventFlag_SetTimeToLabel)) == 0 &&
        ((e->w_Flags & EVE_C_EventFlag_Label) >> 12) == (label & 0xF)) {
      if (time != nullptr) *time = sum;
      return static_cast<int32_t>(i);
    }
    sum += Length(e);
  }
  return -1;
}

// Turns a time from the track's start into an event index and, through time, the position inside
// that event. time must not be null; it is both input and result.
int32_t EVE_i_SearchTime(EVE_tdst_Track_* track, float* time) {
  if (track == nullptr || track->pst_AllEvents == nullptr || track->uw_NumEvents == 0) return -1;
  const uint32_t last = track->uw_NumEvents - 1u;
  float t = *time;
  for (uint32_t i = 0; i <= last; ++i) {
    const float length = Length(&track->pst_AllEvents[i]);
    if (length < t) {
      t -= length;
      continue;
    }
    // A time less than one frame before the end of an event moves to the start of the next one.
    // With 30-frame events, 0.49 becomes event 1 at 0, while 0.4 stays in event 0. The last event
    // has no successor and keeps its time.
    if (length - t < kSixtieth && i != last) {
      *time = 0.0f;
      return static_cast<int32_t>(i + 1);
    }
    *time = t;
    return static_cast<int32_t>(i);
  }
  *time = Length(&track->pst_AllEvents[last]);
  return static_cast<int32_t>(last);
}

// Works on the list and data of the running pass through the globals, and does nothing without
// them.
void EVE_SetAllTimesTo(float t) {
  EVE_tdst_ListTracks_* list = EVE_gpst_CurrentListTracks;
  EVE_tdst_Data_* data = EVE_gpst_CurrentData;
  if (list == nullptr || data == nullptr || data->pst_ListParam == nullptr) return;
  for (uint32_t k = 0; k < list->uw_NumTracks && k < data->uw_NumParams; ++k) {
    // A fresh copy for each track, because EVE_i_SearchTime replaces the time with the rest inside
    // the event.
    float left = t;
    const int32_t i = EVE_i_SearchTime(&list->pst_AllTracks[k], &left);
    if (i < 0) continue;
    Enter(&data->pst_ListParam[k], static_cast<uint32_t>(i), left);
  }
}

void EVE_FlashMatrix() {
  OBJ_tdst_GameObject_* o = EVE_gpst_CurrentGAO;
  if (EVE_gb_CanFlash == 0 || EVE_gpst_CurrentListTracks == nullptr || o == nullptr) return;
  OBJ_tdst_HierarchyLink_* l = Link(o);
  // An object in a hierarchy is flashed with its matrix relative to its parent, others with their
  // global matrix.
  const MATH_tdst_Matrix_* m = l != nullptr ? &l->st_LocalMatrix : o->pst_GlobalMatrix;
  if (m == nullptr) return;
  if (EVE_gpst_CurrentRefMatrix != nullptr) {
    *EVE_gpst_CurrentRefMatrix = *m;
  } else if (g_HooksTable.Get() != nullptr && g_HooksTable.Get()->pfn_SetFlashMatrix != nullptr) {
    // The hook is given a copy on the stack, so its input does not change if it writes to the
    // object's matrices.
    const MATH_tdst_Matrix_ copy = *m;
    g_HooksTable.Get()->pfn_SetFlashMatrix(o, &copy);
  }
}

// ---- The walks -------------------------------------------------------------------------------------------

int32_t EVE_RunOneTrack(EVE_tdst_Track_* track, EVE_tdst_Params_* params, int32_t ownerStop,
                        float* remaining) {
  // Set before any early return, so a caller can read the rest whatever happens.
  if (remaining != nullptr) *remaining = 0.0f;
  if (track == nullptr || params == nullptr || track->pst_AllEvents == nullptr || track->uw_NumEvents == 0)
    return 0;
  const uint32_t last = track->uw_NumEvents - 1u;
  float* stepSlot = Step();
  const float step = stepSlot != nullptr ? *stepSlot : 0.0f;
  float dt = step;
  // Events entered since time was last spent: more than a lap of them means a walk without progress.
  uint32_t idle = 0;
  for (;;) {
    // Parameters may hold an index beyond this track's events; it is pulled back before it is used
    // on the array.
    if (params->uw_CurrentEvent > last) params->uw_CurrentEvent = static_cast<uint16_t>(last);
    const uint32_t index = params->uw_CurrentEvent;
    EVE_tdst_Event_* e = &track->pst_AllEvents[index];
    EVE_gpst_CurrentEvent = e;
    const float length = Length(e);
    Advance(params, length, &dt);
    idle = EVE_gf_DT != 0.0f ? 0 : idle + 1;
    // Ends walks that never spend time, such as a loop of 0-frame events or jumps that lead to
    // each other. A track of 3 events is left at the fifth step in a row without progress.
    if (idle > track->uw_NumEvents + 1u) return Leave(dt, remaining);

    // A flash happens once per visit, on the first step in the event, and not when playing
    // backwards or when the list forbids it.
    if ((e->w_Flags & EVE_C_EventFlag_Flash) != 0 && (params->uw_Flags & EVE_C_Params_EventPlayed) == 0 &&
        (EVE_gpst_CurrentListTracks == nullptr ||
         (EVE_gpst_CurrentListTracks->uw_Flags & EVE_C_ListTracks_NoFlash) == 0) &&
        step >= 0.0f)
      EVE_FlashMatrix();

    const bool once =
        (e->w_Flags & EVE_C_EventFlag_PlayOnce) != 0 && (params->uw_Flags & EVE_C_Params_EventPlayed) != 0;
    // A masked track still advances and is still marked as played; it just has no effect, so it
    // keeps its place when the mask is lifted.
    if (!once && !Masked(track)) {
      // Jumps and set-all-times events carry their label in bits 0xF000, whose lowest bit is also the
      // recorder-key bit of the type mask: they are told by the type bits below the label.
      const uint16_t low =
          static_cast<uint16_t>(e->w_Flags & (EVE_C_EventFlag_Type & ~EVE_C_EventFlag_Label));
      const uint16_t type = low == EVE_C_EventFlag_GotoLabel || low == EVE_C_EventFlag_SetTimeToLabel
                                ? low
                                : EVE_uw_Event_GetType(e);
      if (type == EVE_C_EventFlag_GotoLabel) {
        // The rest of the step is carried on from the label. If the label does not exist the event
        // has no effect and the walk moves past it.
        const int32_t to = EVE_i_SearchLabel(track, e->w_Flags >> 12, nullptr);
        if (to >= 0) {
          params->uw_CurrentEvent = static_cast<uint16_t>(to);
          params->f_Time = 0.0f;
          continue;
        }
      } else if (type == EVE_C_EventFlag_SetTimeToLabel) {
        float at = 0.0f;
        if (EVE_i_SearchLabel(track, e->w_Flags >> 12, &at) >= 0) {
          // This moves the current track as well, so the walk stops at once and leaves the rest to
          // the restarted pass.
          EVE_SetAllTimesTo(at);
          EVE_gb_NeedToReparse = 1;
          return 0;
        }
      } else if (!IsPlayedOnlyAtStepEnd(type) || dt == 0.0f || index == last) {
        Fire(e);
      }
    }
    params->uw_Flags |= EVE_C_Params_EventPlayed;

    // With a step of 0 the current event has been handled once above, and the walk must not move
    // on.
    if (dt == 0.0f || step == 0.0f) return Leave(dt, remaining);
    if (dt < 0.0f) {
      if (index == 0) {
        if ((track->uw_Flags & EVE_C_Track_Loop) == 0) return Leave(dt, remaining);
        if (OwnerStopApplies(ownerStop, e)) return OwnerStop(track, params, dt, remaining);
        if (LapEndApplies(ownerStop)) return Leave(dt, remaining);
        // Going backwards enters an event at its end, so the negative rest can be taken off its
        // length.
        Enter(params, last, Length(&track->pst_AllEvents[last]));
      } else {
        Enter(params, index - 1, Length(&track->pst_AllEvents[index - 1]));
      }
      continue;
    }
    if (index == last) {
      // Hold wins over Loop. With Running cleared the list pass passes this track by until
      // something sets the flag again.
      if ((track->uw_Flags & EVE_C_Track_Hold) != 0 || (track->uw_Flags & EVE_C_Track_Loop) == 0) {
        params->uw_Flags &= static_cast<uint16_t>(~EVE_C_Params_Running);
        params->f_Time = length;
        return Leave(dt, remaining);
      }
      // Tested before the loop restarts: the owner's animation must stop here and report its
      // leftover time instead of starting the next lap itself.
      if (OwnerStopApplies(ownerStop, e)) return OwnerStop(track, params, dt, remaining);
      if (LapEndApplies(ownerStop)) {
        params->f_Time = length;
        return Leave(dt, remaining);
      }
      Enter(params, 0, 0.0f);
    } else {
      Enter(params, index + 1, 0.0f);
    }
  }
}

// The shorter walk for tracks marked as fast: it knows no labels, jumps or play-once events and
// treats each event as an interpolation key. Owner stops need no argument here; they follow from
// the current object.
int32_t EVE_FastInterpolationKey_RunOneTrack(EVE_tdst_Track_* track, EVE_tdst_Params_* params,
                                             float* remaining) {
  if (remaining != nullptr) *remaining = 0.0f;
  if (track == nullptr || params == nullptr || track->pst_AllEvents == nullptr || track->uw_NumEvents == 0)
    return 0;
  const uint32_t last = track->uw_NumEvents - 1u;
  float* stepSlot = Step();
  const float step = stepSlot != nullptr ? *stepSlot : 0.0f;
  float dt = step;
  const bool loop = (track->uw_Flags & EVE_C_Track_Loop) != 0;
  const bool masked = Masked(track);
  if (loop && params->uw_CurrentEvent == last && params->f_Time == Length(&track->pst_AllEvents[last]) &&
      step > 0.0f) {
    params->uw_CurrentEvent = 0;
    params->uw_Flags &= static_cast<uint16_t>(~EVE_C_Params_EventPlayed);
  }
  const bool ownerAnim = EVE_gpst_CurrentGAO == EVE_gpst_OwnerGAO && EVE_gpst_OwnerGAO != nullptr &&
                         (EVE_gpst_OwnerGAO->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0;
  uint32_t idle = 0;
  for (;;) {
    if (params->uw_CurrentEvent > last) params->uw_CurrentEvent = static_cast<uint16_t>(last);
    const uint32_t index = params->uw_CurrentEvent;
    EVE_tdst_Event_* e = &track->pst_AllEvents[index];
    EVE_gpst_CurrentEvent = e;
    const float length = Length(e);
    // Forward only.
    if (params->f_Time + dt > length) {
      EVE_gf_DT = length - params->f_Time;
      dt -= EVE_gf_DT;
      params->f_Time = length;
    } else {
      EVE_gf_DT = dt;
      params->f_Time += dt;
      dt = 0.0f;
    }
    if (std::fabs(dt) < 1e-6f) dt = 0.0f;
    idle = EVE_gf_DT != 0.0f ? 0 : idle + 1;
    if (idle > track->uw_NumEvents + 1u) return Leave(dt, remaining);

    if ((e->w_Flags & EVE_C_EventFlag_Flash) != 0 && (params->uw_Flags & EVE_C_Params_EventPlayed) == 0 &&
        (EVE_gpst_CurrentListTracks == nullptr ||
         (EVE_gpst_CurrentListTracks->uw_Flags & EVE_C_ListTracks_NoFlash) == 0))
      EVE_FlashMatrix();
    if (!masked) {
      if (dt == 0.0f || index == last) {
        // These keys bypass Fire, so the observer has to be called here as well.
        if (g_FireObserver != nullptr) g_FireObserver(e);
        EVE_Event_FastInterpolationKey_Play(e);
      }
      params->uw_Flags |= EVE_C_Params_EventPlayed;
    }
    if (dt == 0.0f || step == 0.0f) return Leave(dt, remaining);

    if (index != last) {
      Enter(params, index + 1, 0.0f);
      continue;
    }
    if ((track->uw_Flags & EVE_C_Track_Hold) != 0) {
      params->uw_Flags &= static_cast<uint16_t>(~EVE_C_Params_Running);
      params->f_Time = length;
      return Leave(dt, remaining);
    }
    if (loop) {
      // Enter clears the played mark; for the owner's animation OwnerStop then moves the position
      // back to the end of the last event.
      Enter(params, 0, 0.0f);
      if (ownerAnim) return OwnerStop(track, params, dt, remaining);
      continue;
    }
    // A masked track of the owner's animation reports the end and keeps running, where an unmasked
    // one that does not loop is switched off below.
    if (masked && ownerAnim) return OwnerStop(track, params, dt, remaining);
    params->uw_Flags &= static_cast<uint16_t>(~EVE_C_Params_Running);
    params->f_Time = length;
    return Leave(dt, remaining);
  }
}

// ---- The list pass ---------------------------------------------------------------------------------------

int32_t EVE_b_RunAllTracks(EVE_tdst_Data_* data, float* remaining) {
  if (remaining != nullptr) *remaining = 0.0f;
  if (data == nullptr || data->pst_ListTracks == nullptr || data->pst_ListParam == nullptr) return 0;
  EVE_tdst_ListTracks_* list = data->pst_ListTracks;
  // Tracks may drive other objects, so the caller's object, track and parameters are kept and
  // restored at the end.
  OBJ_tdst_GameObject_* const keptObject = EVE_gpst_CurrentGAO;
  EVE_tdst_Track_* const keptTrack = EVE_gpst_CurrentTrack;
  EVE_tdst_Params_* const keptParam = EVE_gpst_CurrentParam;
  OBJ_tdst_GameObject_* const owner = EVE_gpst_OwnerGAO;

  float* stepSlot = Step();
  const float keptStep = stepSlot != nullptr ? *stepSlot : 0.0f;
  const float factor =
      owner != nullptr && owner->pst_Extended != nullptr ? owner->pst_Extended->f_TimeFactor : 1.0f;
  // The walks read the manager's step, so the owner's time factor is applied there: factor 0.5
  // turns 1/30 into 1/60. Every way out from here on must restore it.
  if (stepSlot != nullptr) *stepSlot = keptStep * factor;

  const bool worldPass = WorldPass();
  ANI_st_GameObjectAnim_* part = AnimPart(owner);
  // 255 means no limit. A lower limit is worked out only outside the world pass, for an animated
  // owner with more than two tracks, and not while a restart is pending.
  uint32_t lod = 255;
  if (!worldPass && list->uw_NumTracks > 2 && part != nullptr) {
    if (part->uc_Restart == 0) {
      if (ANI_b_IsObjectCulled(owner))
        lod = 0;
      else if ((part->uc_Flags & ANI_C_Flag_Restart) != 0)
        lod = 15;
      else
        lod = static_cast<uint32_t>(ANI_i_GetBonesLOD(owner));
    }
    part->uc_CurrentLOD = static_cast<uint8_t>(lod);
  }

  int32_t result = 0;
  float leftover = 0.0f;
  bool haveTrack0Time = false;
  float track0Time = 0.0f;
  // Fixed: a set-all-times event that lands on itself restarted the pass without end; a pass restarts at
  // most once per track.
  uint32_t restarts = 0;
  // Kept and restored so that a pass run from inside another one does not change the outer pass's
  // lap state.
  const bool keptLapEnded = g_LapEnded;
  g_LapEnded = false;
  const uint32_t count = list->uw_NumTracks < data->uw_NumParams ? list->uw_NumTracks : data->uw_NumParams;
  for (uint32_t k = 0; k < count; ++k) {
    EVE_tdst_Track_* track = &list->pst_AllTracks[k];
    EVE_tdst_Params_* params = &data->pst_ListParam[k];
    if (track->pst_AllEvents == nullptr || track->uw_NumEvents == 0) continue;
    if (!track->IsMagicBoxGizmo() &&
        EVE_b_Event_IsOfType(&track->pst_AllEvents[0], EVE_C_EventFlag_InterpolationKey)) {
      // Level 0 means not yet known. It is looked up from the skeleton once, raised to at least 1
      // and stored in the track for later passes.
      int32_t level = track->GetLOD();
      if (level == 0 && part != nullptr && part->pst_SkeletonInfo != nullptr && track->GetGizmo() >= 0) {
        level = part->pst_SkeletonInfo->GetBoneLOD(static_cast<uint32_t>(track->GetGizmo()));
        if (level < 1) level = 1;
        track->SetLOD(level);
      }
      if (static_cast<uint32_t>(level) > lod) {
        // A skipped track stands still; the mark makes it catch up when it is next allowed to run.
        params->uw_Flags |= EVE_C_Params_SkippedByLOD;
        continue;
      }
    }
    if ((params->uw_Flags & EVE_C_Params_Running) == 0 || (params->uw_Flags & EVE_C_Params_Pause) != 0)
      continue;

    EVE_gpst_CurrentTrack = track;
    EVE_gpst_CurrentParam = params;
    MATH_tdst_Matrix_* const keptRef = EVE_gpst_CurrentRefMatrix;
    if (track->pst_GO != nullptr) {
      EVE_gpst_CurrentGAO = track->pst_GO;
      // Null if that object has no flash matrix; its flashes then go through the hook and not into
      // the owner's matrix.
      EVE_gpst_CurrentRefMatrix = FlashMatrixOf(track->pst_GO);
    } else {
      EVE_gpst_CurrentGAO = owner;
    }
    if ((params->uw_Flags & EVE_C_Params_SkippedByLOD) != 0) {
      if (!haveTrack0Time) {
        // A track coming back from being skipped takes its time from track 0 instead of resuming
        // where it froze. The time is read once and shared by all such tracks in this pass.
        EVE_GetTracksTime(data, 0, &track0Time, nullptr);
        haveTrack0Time = true;
      }
      EVE_SetTrackTime(track, params, track0Time);
      params->uw_Flags &= static_cast<uint16_t>(~EVE_C_Params_SkippedByLOD);
    }

    EVE_gb_NeedToReparse = 0;
    float left = 0.0f;
    const int32_t r = (track->w_Type & EVE_C_KeyFormat_Fast) != 0
                          ? EVE_FastInterpolationKey_RunOneTrack(track, params, &left)
                          : EVE_RunOneTrack(track, params, 1, &left);
    if (r != 0) {
      result = 1;
      if (!worldPass) g_LapEnded = true;
    }
    // The mixer-side leftover comes from the first track alone; what later tracks leave is
    // dropped.
    if (k == 0) leftover = left;

    if (EVE_gb_NeedToReparse != 0) {
      // The restart jumps past the end of the loop body, so the matrix is put back here too.
      EVE_gpst_CurrentRefMatrix = keptRef;
      if (++restarts > count) break;
      // The loop's ++k wraps this to 0, which starts again at the first track.
      k = static_cast<uint32_t>(-1);
      continue;
    }
    if (worldPass) {
      OBJ_tdst_GameObject_* o = EVE_gpst_CurrentGAO;
      if (o != nullptr && (o->ul_IdentityFlags & OBJ_IdFlag_FlashMatrix) != 0) {
        int32_t* running = g_HooksTable.Get() != nullptr ? g_HooksTable.Get()->pb_EventTracksRunning : nullptr;
        const int32_t was = running != nullptr ? *running : 0;
        // While the flash is updated the running flag is down, so a list pass started inside that
        // call would not count as the world's. The former value is put back afterwards.
        if (running != nullptr) *running = 0;
        ANI_UpdateFlash(o, 3);
        if (running != nullptr) *running = was;
      }
      if (o != nullptr && (o->ul_IdentityFlags & OBJ_IdFlag_Dyna) != 0 && o->pst_Base != nullptr &&
          o->pst_Base->pst_Dyna != nullptr)
        o->pst_Base->pst_Dyna->ul_DynFlags |= DYN_C_HadWallOrForced;
    }
    EVE_gpst_CurrentRefMatrix = keptRef;
  }

  g_LapEnded = keptLapEnded;
  EVE_gpst_CurrentGAO = keptObject;
  EVE_gpst_CurrentTrack = keptTrack;
  EVE_gpst_CurrentParam = keptParam;
  if (stepSlot != nullptr) *stepSlot = keptStep;
  // The leftover is given back in unscaled time: 0.005 at factor 0.5 is 0.01. A factor of
  // practically 0 gives 0 instead of a division by zero.
  if (remaining != nullptr) *remaining = std::fabs(factor) < 1e-7f ? 0.0f : leftover / factor;
  return result;
}

void EVE_MainCall(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(&world->st_EOT.st_Events, [](OBJ_tdst_GameObject_* o) {
    // Only objects being processed, with event data and not inactive, are played; those with extra
    // flag 0x04 also have to be in view.
    if ((o->ul_StatusAndControlFlags & OBJ_CtlFlag_Process) == 0) return;
    OBJ_tdst_ExtraParts_* x = o->pst_Extended;
    if (x == nullptr || x->pst_Events == nullptr) return;
    if ((o->ul_StatusAndControlFlags & OBJ_CtlFlag_Inactive) != 0) return;
    if ((x->uw_ExtraFlags & 0x04) != 0 && o->uc_InView == 0) return;
    auto* data = static_cast<EVE_tdst_Data_*>(x->pst_Events);
    // All of these must be set before the pass, which takes its owner and flash target from them.
    // A null list is accepted: the pass then returns at once.
    EVE_gpst_OwnerGAO = o;
    EVE_gpst_CurrentData = data;
    EVE_gpst_CurrentListTracks = data->pst_ListTracks;
    EVE_gpst_CurrentRefMatrix = FlashMatrixOf(o);
    EVE_gb_PlayMirrored = ANI_b_IsLeadAnimMirrored(o);
    EVE_b_RunAllTracks(data, nullptr);
  });
  EVE_gpst_CurrentTrack = nullptr;
  EVE_gpst_CurrentGAO = nullptr;
}

// The event track player: advances the tracks of one player's event data by a frame step and fires the
// events the step reaches (loops, holds, labels, jumps, backward play), the world's event-track pass with
// its level-of-detail culling, and the operations that put tracks at a time. Its context is process-wide:
// whoever plays a list inside another play saves and restores what it changes.
#pragma once

#include <cstdint>

#include "engine/anim/EVEstruct.h"
#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;
struct ANI_tdst_Anim_;

// ---- What the player needs of the later modules ------------------------------------------------------
// The game fills this table at start-up; until then object matrices are not re-derived (no local matrix
// from a global one, no flash matrix made), the pass counts as the world pass when the engine flag is
// unknown, and detached limbs are not solved.
struct EVE_tdst_PlayHooks_ {
  int32_t* pb_EventTracksRunning;  // the engine's flag, set around the world's event-track pass
  void (*pfn_ComputeLocalWhenHie)(OBJ_tdst_GameObject_* object);
  void (*pfn_ComputeGlobalWithLocal)(OBJ_tdst_GameObject_* object, MATH_tdst_Matrix_* out, bool withTop);
  // Sets the flash matrix, adding it to the object first when it has none.
  void (*pfn_SetFlashMatrix)(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* m);
  // The two-segment limb solver of the procedural bones.
  void (*pfn_LegLinkCompute)(MATH_tdst_Matrix_* hip, MATH_tdst_Matrix_* knee, MATH_tdst_Matrix_* foot,
                             float upperLength, float lowerLength);
};
void EVE_SetPlayHooks(const EVE_tdst_PlayHooks_* hooks);
const EVE_tdst_PlayHooks_* EVE_GetPlayHooks();

// ---- The player's context ----------------------------------------------------------------------------
extern OBJ_tdst_GameObject_* EVE_gpst_OwnerGAO;    // the object that plays the list
extern OBJ_tdst_GameObject_* EVE_gpst_CurrentGAO;  // the track's object, else the owner
extern EVE_tdst_Data_* EVE_gpst_CurrentData;
extern EVE_tdst_ListTracks_* EVE_gpst_CurrentListTracks;
extern EVE_tdst_Track_* EVE_gpst_CurrentTrack;
extern EVE_tdst_Params_* EVE_gpst_CurrentParam;
extern EVE_tdst_Event_* EVE_gpst_CurrentEvent;
extern MATH_tdst_Matrix_* EVE_gpst_CurrentRefMatrix;  // the current object's reference (flash) matrix
extern float EVE_gf_DT;                               // the part of the step spent in the current event
extern int32_t EVE_gb_NeedToReparse;                  // a set-all-times event restarts the pass
extern int32_t EVE_gb_CanFlash;                       // reference-matrix snapshots allowed
extern int32_t EVE_gb_PlayMirrored;
extern int32_t EVE_gb_CurrentAnimixSlotNotMAX;
// Receive the magic-box rotation and translation when set.
extern MATH_tdst_Quaternion_* EVE_gpst_CurrentAnimixMagicBoxRotation;
extern MATH_tdst_Vector_* EVE_gpst_CurrentAnimixMagicBoxTranslation;
extern uint32_t* EVE_gpul_CurrentAnimaskMask;  // bones whose tracks fire nothing, or null

// ---- Passes and walks --------------------------------------------------------------------------------
// The world's event-track pass: every object of the world's event table that runs its tracks.
void EVE_MainCall(WOR_tdst_World_* world);
// Runs every track of the data once for the current step (the time manager's, scaled by the owner's
// time factor). 1 when an animation track of the owner reached the end of its last key and stopped there;
// *remaining (when given) receives the step track 0 had left, in unscaled seconds.
int32_t EVE_b_RunAllTracks(EVE_tdst_Data_* data, float* remaining);
// The per-track walks; 1 when the owner stop took the walk. Fixed: zero-length events used up no time, so
// a loop, a jump or a lap of them never ended; a walk that passes every event of its track once more
// without spending any time stops there, with the step left over.
int32_t EVE_RunOneTrack(EVE_tdst_Track_* track, EVE_tdst_Params_* params, int32_t ownerStop,
                        float* remaining);
int32_t EVE_FastInterpolationKey_RunOneTrack(EVE_tdst_Track_* track, EVE_tdst_Params_* params,
                                             float* remaining);

// ---- Placing tracks in time --------------------------------------------------------------------------
void EVE_ReinitTrack(EVE_tdst_Data_* data, int32_t index);
void EVE_ReinitData(EVE_tdst_Data_* data);
void EVE_SetTrackTime(EVE_tdst_Track_* track, EVE_tdst_Params_* params, float t);
void EVE_SetTracksTime(EVE_tdst_Data_* data, float t);
void EVE_GoToEndOfTrack(EVE_tdst_Track_* track, EVE_tdst_Params_* params);
void EVE_SetEndOfTracks(EVE_tdst_Data_* data);
// Both outputs (each may be null) start at 0: the time reached in the track and its whole length.
void EVE_GetTracksTime(EVE_tdst_Data_* data, int32_t index, float* current, float* total);
uint16_t EVE_GetTrackNumFrames(const EVE_tdst_ListTracks_* list, int32_t index);
// The first event carrying the label (and none of 0x0600), with the length of the events before it in
// *time; -1 when none.
int32_t EVE_i_SearchLabel(EVE_tdst_Track_* track, int32_t label, float* time);
// The event that contains *time, which becomes the time left inside it; -1 for a track without events.
int32_t EVE_i_SearchTime(EVE_tdst_Track_* track, float* time);
// Every track of the list being played moves to the event containing t.
void EVE_SetAllTimesTo(float t);
// Snapshot of the current object's matrix into the reference matrix (or its flash matrix).
void EVE_FlashMatrix();
// The share of the current event that the step covers, and how far the current event has progressed.
// 1.0 while no event is current. Fixed: an event of zero duration has no share; both give 0 for it.
float EVE_f_GetCurrentRatio();
float EVE_f_GetCurrentEventRatio();

// ---- Helpers kept with the player --------------------------------------------------------------------
bool ANI_b_IsObjectCulled(const OBJ_tdst_GameObject_* object);
int32_t ANI_i_GetBonesLOD(const OBJ_tdst_GameObject_* object);

// The event-track player's context and the calls the mixer makes into it: running every track of an
// event data for the frame step, and putting tracks at a time, at their end or back to their start.
// The player's global context is process-wide; whoever plays a list inside another play saves and
// restores what it changes.
#pragma once

#include <cstdint>

#include "engine/anim/EVEstruct.h"
#include "engine/base/MATHstruct.h"

extern OBJ_tdst_GameObject_* EVE_gpst_OwnerGAO;
extern OBJ_tdst_GameObject_* EVE_gpst_CurrentGAO;
extern EVE_tdst_Data_* EVE_gpst_CurrentData;
extern EVE_tdst_ListTracks_* EVE_gpst_CurrentListTracks;
extern EVE_tdst_Track_* EVE_gpst_CurrentTrack;
extern EVE_tdst_Params_* EVE_gpst_CurrentParam;
extern EVE_tdst_Event_* EVE_gpst_CurrentEvent;
extern MATH_tdst_Matrix_* EVE_gpst_CurrentRefMatrix;
extern int32_t EVE_gb_NeedToReparse;
extern int32_t EVE_gb_CanFlash;
extern int32_t EVE_gb_PlayMirrored;
extern int32_t EVE_gb_CurrentAnimixSlotNotMAX;
extern MATH_tdst_Quaternion_* EVE_gpst_CurrentAnimixMagicBoxRotation;
extern MATH_tdst_Vector_* EVE_gpst_CurrentAnimixMagicBoxTranslation;
extern uint32_t* EVE_gpul_CurrentAnimaskMask;

// Runs every track of the data once for the frame clock's step; 1 when an animation track of the owner
// stopped at the end of its last key (its left-over step, in seconds, goes to remaining when given).
int32_t EVE_b_RunAllTracks(EVE_tdst_Data_* data, float* remaining);
void EVE_ReinitTrack(EVE_tdst_Data_* data, int32_t index);
void EVE_ReinitData(EVE_tdst_Data_* data);
void EVE_SetTrackTime(EVE_tdst_Track_* track, EVE_tdst_Params_* params, float time);
void EVE_SetTracksTime(EVE_tdst_Data_* data, float time);
void EVE_GoToEndOfTrack(EVE_tdst_Track_* track, EVE_tdst_Params_* params);
void EVE_SetEndOfTracks(EVE_tdst_Data_* data);
// Time reached in a track and its whole length, in seconds (0 for what is missing).
void EVE_GetTracksTime(EVE_tdst_Data_* data, int32_t index, float* current, float* total);
// A track's length in sixtieths of a second.
uint16_t EVE_GetTrackNumFrames(const EVE_tdst_ListTracks_* list, int32_t index);

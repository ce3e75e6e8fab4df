// Interpolation key playback: when the track walk reaches the event in which the step ends, the key writes
// its value into the matrix of the object the track drives (a bone of the owner's skeleton chosen by the
// track's gizmo, or the object itself for the magic-box track): positions, scales and rotations
// interpolated towards the next key, mirrored for mirrored play, re-expressed against the reference
// matrix; detached bones re-parented to the object and placed by a two-segment limb solve. Fast tracks
// (bare compressed rotations or vector arrays) have their own, shorter player.
#pragma once

#include <cstdint>

#include "engine/anim/EVEstruct.h"
#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;

// Apply one key of the current track (the player's context).
void EVE_Event_InterpolationKey_Play(EVE_tdst_Event_* event);
void EVE_Event_FastInterpolationKey_Play(EVE_tdst_Event_* event);

// The rotation of the key at time t towards next (null: no next key to interpolate towards).
void EVE_Event_ComputeInterpoledMatrix(OBJ_tdst_GameObject_* object, MATH_tdst_Matrix_* out,
                                       EVE_tdst_Event_* key, EVE_tdst_Event_* next, float t);
// The fast twin: the rotation of a fast track's key at time t towards next (null: none); the rotation also
// goes to the mixer's magic-box buffer.
void EVE_Event_FastInterpolationKey_ComputeInterpoledMatrix(OBJ_tdst_GameObject_* object,
                                                            MATH_tdst_Matrix_* out, EVE_tdst_Event_* key,
                                                            EVE_tdst_Event_* next, float t);
// The rotation of one key without interpolation.
void EVE_Event_InterpolationKey_CopyMatrix(MATH_tdst_Matrix_* out, EVE_tdst_Event_* key, int32_t useEndValue);

// A fast track's event: its data word as a compressed quaternion; the vector at the event's index of the
// track's data block (null when the block does not hold it).
void EVE_Event_FastInterpolationKey_GetQuaternion(MATH_tdst_Quaternion_* q, const EVE_tdst_Event_* event);
MATH_tdst_Vector_* EVE_Event_FastInterpolationKey_GetVector(const EVE_tdst_Event_* event);

// True when a track of the list, from the first up to this one, drives the same object and starts with
// a key that snapshots the reference matrix. Null arguments take the current ones.
bool EVE_b_Track_UseFlash(EVE_tdst_Track_* track, OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* owner,
                          EVE_tdst_ListTracks_* list);
bool EVE_b_FastInterpolationKey_UseFlash();

// Mirroring for the current track's gizmo.
void ApplyMirroringToQuaternion(MATH_tdst_Quaternion_* q);
void ApplyMirroringToVector(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in);

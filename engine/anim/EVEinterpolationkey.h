// Interpolation keys: the keyframes of bone and object tracks. A key is an unpacked record in the track's
// data block (size, type, value), a packed value in a block of fixed-size keys (the data word holds the
// type and size), or an inline compressed quaternion held by the data word itself.
#pragma once

#include <cstdint>

#include "engine/anim/EVEstruct.h"
#include "engine/base/MATHstruct.h"

// Key type word.
constexpr uint16_t EVE_C_Key_Pos = 0x0001;
constexpr uint16_t EVE_C_Key_Scale = 0x0002;
constexpr uint16_t EVE_C_Key_Matrix = 0x0004;
constexpr uint16_t EVE_C_Key_TimeWarp = 0x0008;
constexpr uint16_t EVE_C_Key_Quaternion = 0x0010;
constexpr uint16_t EVE_C_Key_Detached = 0x0020;
constexpr uint16_t EVE_C_Key_NextValue = 0x0040;
constexpr uint16_t EVE_C_Key_AbsoluteCQ = 0x0080;  // file form only
constexpr uint16_t EVE_C_Key_DeltaX = 0x0100;      // file form only
constexpr uint16_t EVE_C_Key_DeltaY = 0x0200;      // file form only
constexpr uint16_t EVE_C_Key_DeltaZ = 0x0400;      // file form only
constexpr uint16_t EVE_C_Key_BezierPos = 0x0800;
constexpr uint16_t EVE_C_Key_Compression = 0xF000;

// Load flags of one key.
constexpr uint32_t EVE_C_KeyLoad_PackedNext = 0x2000;  // a packed key after the first
constexpr uint32_t EVE_C_KeyLoad_SharedType = 0x1000;  // the type is the first key's
constexpr uint32_t EVE_C_KeyLoad_PackedFirst = 0x0100;

// Reads one key at the cursor (after its event's duration and flags) into the track's data block at
// `block`, which has `room` bytes left; an inline track's key goes into the event's data word. The first
// key of the track is the track's event 0, the previous key `previous` (null for the first). Returns the
// bytes read with the bytes the key takes in the block in *stored, or -1 for a key that is refused: a
// size below its own header or below the value it holds, a time warp without segments, a change key
// without a quaternion key before it, a key that does not fit the block or the file.
int32_t EVE_Event_InterpolationKey_Load(EVE_tdst_Event_* event, const EVE_tdst_Event_* previous,
                                        char** cursor, const char* end, char* block, uint32_t room,
                                        EVE_tdst_Track_* track, uint32_t loadFlags, uint32_t* stored);

// The key's type: the track's when it is inline, the packed word's high half, or the record's; 0 without
// a record. Host: the track is passed where the player took it from its current-track context.
uint16_t EVE_w_Event_InterpolationKey_GetType(const EVE_tdst_Event_* event, const EVE_tdst_Track_* track);
// The start of the key's value, null without one.
void* EVE_p_GetPdata(const EVE_tdst_Event_* event, const EVE_tdst_Track_* track);

// The value of each kind when the key's type names it (and the key is large enough to hold it), else null.
MATH_tdst_Vector_* EVE_pst_Event_InterpolationKey_GetPos(const EVE_tdst_Event_* event,
                                                         const EVE_tdst_Track_* track);
MATH_tdst_Vector_* EVE_pst_Event_InterpolationKey_GetScale(const EVE_tdst_Event_* event,
                                                           const EVE_tdst_Track_* track);
MATH_tdst_Matrix_* EVE_pst_Event_InterpolationKey_GetRotation(const EVE_tdst_Event_* event,
                                                              const EVE_tdst_Track_* track);
MATH_tdst_CompressedQuaternion10_* EVE_pst_Event_InterpolationKey_GetQuaternionPtr(
    const EVE_tdst_Event_* event, const EVE_tdst_Track_* track, uint16_t type);
// The time-warp table (the count, then 2n - 1 floats) right after the value, null without one.
float* EVE_pf_Event_InterpolationKey_GetTime(const EVE_tdst_Event_* event, const EVE_tdst_Track_* track);
// The key's own end value. The loader keeps none, so this is null.
MATH_tdst_Vector_* EVE_pst_Event_InterpolationKey_GetNextValue(const EVE_tdst_Event_* event,
                                                               const EVE_tdst_Track_* track);
// Decodes the key's quaternion by its stored format; the identity for a key without one.
void EVE_Event_InterpolationKey_GetQuaternion(MATH_tdst_Quaternion_* q, const EVE_tdst_Event_* event,
                                              const EVE_tdst_Track_* track);
// The time t warped by a time-warp table (a count n of at least 1, then 2n - 1 floats).
float EVE_f_TimeWarp(const float* table, float t);
// The warped time of a key with a time-warp table; t for any other event.
float EVE_f_Event_InterpolationKey_InterpolateTime(const EVE_tdst_Event_* event, const EVE_tdst_Track_* track,
                                                   float t);

// Event track lists: the in-memory model shared by their loader, their player and the animation mixer.
// A list holds timed tracks; a track holds events and the data block of the events that carry records.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;

// An event: its duration in sixtieths of a second, its flags and its data word (a record in the track's
// data block, a packed key word, or an inline compressed quaternion).
// Host: the data word is pointer-sized, as it may hold a record's address.
struct EVE_tdst_Event_ {
  uint16_t uw_NumFrames;
  uint16_t w_Flags;
  uintptr_t p_Data;
};

// Event types: the flags masked with EVE_C_EventFlag_Type.
constexpr uint16_t EVE_C_EventFlag_Type = 0x17C0;
constexpr uint16_t EVE_C_EventFlag_AIFunction = 0x0040;
constexpr uint16_t EVE_C_EventFlag_InterpolationKey = 0x0080;
constexpr uint16_t EVE_C_EventFlag_GotoLabel = 0x0200;
constexpr uint16_t EVE_C_EventFlag_MagicKey = 0x0300;
constexpr uint16_t EVE_C_EventFlag_SetTimeToLabel = 0x0400;
constexpr uint16_t EVE_C_EventFlag_MorphKey = 0x0600;
constexpr uint16_t EVE_C_EventFlag_VCRKey = 0x1000;
// Other event bits.
constexpr uint16_t EVE_C_EventFlag_PlayOnce = 0x0001;
constexpr uint16_t EVE_C_EventFlag_ClearedAtLoad = 0x0002;
constexpr uint16_t EVE_C_EventFlag_Flash = 0x0004;
constexpr uint16_t EVE_C_EventFlag_Symetric = 0x0020;
constexpr uint16_t EVE_C_EventFlag_NoInterpolation = 0x0800;
constexpr uint16_t EVE_C_EventFlag_Label = 0xF000;

// Track flags.
constexpr uint16_t EVE_C_Track_RunningInit = 0x0001;
constexpr uint16_t EVE_C_Track_Loop = 0x0002;
constexpr uint16_t EVE_C_Track_Hold = 0x0004;
constexpr uint16_t EVE_C_Track_AIInSecondarySlots = 0x0008;
constexpr uint16_t EVE_C_Track_NeedResolve = 0x0010;
// Key-format word bits.
constexpr uint16_t EVE_C_KeyFormat_Fast = 0x0080;
constexpr uint16_t EVE_C_KeyFormat_Inline = 0x4000;

struct EVE_tdst_Track_ {
  OBJ_tdst_GameObject_* pst_GO;  // null: the object that plays the list
  EVE_tdst_Event_* pst_AllEvents;
  char* pst_DataBlock;  // the records of the events that carry data, in event order
  uint16_t uw_NumEvents;
  uint16_t uw_Flags;
  uint16_t uw_Gizmo;  // bits 0-11 the bone, 12-15 the level of detail; 0xFFFF the magic-box track
  uint16_t w_Type;    // 0 or the key type shared by all keys; 0x0080 a fast interpolation track
  // Host: the data block's size, kept so that a copy knows what to copy; and the object key the file
  // gives, made a reference once the whole list is read (so a refused list leaves no reference behind).
  uint32_t ul_DataBlockSize;
  uint32_t ul_GOKey;

  int32_t GetGizmo() const {
    const int32_t g = uw_Gizmo & 0x0FFF;
    return (g & 0x0800) != 0 ? g - 0x1000 : g;
  }
  bool IsMagicBoxGizmo() const { return uw_Gizmo == 0xFFFF; }
  int32_t GetLOD() const { return uw_Gizmo >> 12; }
  void SetLOD(int32_t lod) {
    uw_Gizmo = static_cast<uint16_t>((uw_Gizmo & 0x0FFF) | ((static_cast<uint32_t>(lod) & 0xF) << 12));
  }
};

// List flags.
constexpr uint16_t EVE_C_ListTracks_NoFlash = 0x0001;
constexpr uint16_t EVE_C_ListTracks_Resolved = 0x0002;

struct EVE_tdst_ListTracks_ {
  EVE_tdst_Track_* pst_AllTracks;
  uint16_t uw_NumTracks;
  uint16_t uw_Flags;
  uint32_t ul_NbOfInstances;  // users
};

// Play flags of a track's parameters.
constexpr uint16_t EVE_C_Params_Running = 0x0001;
constexpr uint16_t EVE_C_Params_Pause = 0x0002;
constexpr uint16_t EVE_C_Params_EventPlayed = 0x0004;
constexpr uint16_t EVE_C_Params_SkippedByLOD = 0x0008;

// One player's state of one track.
struct EVE_tdst_Params_ {
  float f_Time;
  uint16_t uw_CurrentEvent;
  uint16_t uw_Flags;
};

// One player's view of a list: the list (one user of it) and one parameter record per track.
struct EVE_tdst_Data_ {
  EVE_tdst_ListTracks_* pst_ListTracks;
  EVE_tdst_Params_* pst_ListParam;
  uint16_t uw_NumParams;
};

inline uint16_t EVE_uw_Event_GetType(const EVE_tdst_Event_* event) {
  return static_cast<uint16_t>(event->w_Flags & EVE_C_EventFlag_Type);
}
inline bool EVE_b_Event_IsOfType(const EVE_tdst_Event_* event, uint16_t type) {
  return EVE_uw_Event_GetType(event) == type;
}

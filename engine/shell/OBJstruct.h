// The game object record. Least form: the leading fields, up to the second status half-word that the load
// handles mark; the object module completes the record behind them.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct AI_tdst_Instance_;
struct MDF_Modifier;
struct WAY_tdst_Struct_;
struct OBJ_tdst_BoundingVolume_;

// Identity flag bits.
constexpr uint32_t OBJ_IdFlag_Anim = 0x2;
constexpr uint32_t OBJ_IdFlag_Dyna = 0x4;
constexpr uint32_t OBJ_IdFlag_Script = 0x20;
constexpr uint32_t OBJ_IdFlag_Waypoint = 0x80;
constexpr uint32_t OBJ_IdFlag_ColMap = 0x100;
constexpr uint32_t OBJ_IdFlag_ColInstance1 = 0x200;
constexpr uint32_t OBJ_IdFlag_ColInstance2 = 0x400;
constexpr uint32_t OBJ_IdFlag_Extended = 0x2000;
constexpr uint32_t OBJ_IdFlag_WaypointLinks = 0x40000;
constexpr uint32_t OBJ_IdFlag_Hierarchy = 0x400000;
constexpr uint32_t OBJ_IdFlag_Events = 0x2000000;

// Second status half-word bits.
constexpr uint16_t OBJ_Status2_Referenced = 0x20;
constexpr uint16_t OBJ_Status2_DestroyQueued = 0x40;
constexpr uint16_t OBJ_Status2_Audio = 0x80;
constexpr uint16_t OBJ_Status2_Handle = 0x400;  // a load handle refers to the object
constexpr uint16_t OBJ_Status2_InSector = 0x800;
constexpr uint16_t OBJ_Status2_Timers = 0x4000;
constexpr uint16_t OBJ_Status2_Layers = 0x8000;

struct OBJ_tdst_GameObject_ {
  uint32_t ul_IdentityFlags;
  uint32_t ul_StatusAndControlFlags;
  uint8_t uc_MiscFlags;
  uint8_t uc_Visibility;
  uint16_t uw_BroadPhaseIndex;
  int16_t w_WorldCount;
  uint16_t uw_Status2;
  uint8_t uc_InView;
  uint8_t uc_LoadedB;
  uint8_t uc_TestByte;
  uint8_t uc_ProcessMarks;
  MATH_tdst_Matrix_* pst_GlobalMatrix;  // the matrix block: the global matrix first
  OBJ_tdst_BoundingVolume_* pst_BV;
  void* pst_Base;
  struct OBJ_tdst_ExtraParts_* pst_Extended;
};

// The extended part. Least form: the fields up to the script priority, in their order in the record.
struct OBJ_tdst_ExtraParts_ {
  void* pst_Col;
  AI_tdst_Instance_* pst_Ai;
  void* pst_ValueRecord;
  void* pst_Group;
  void* pst_Light;
  void* pst_LinkedObjects;
  void* pst_MessageBox;
  WAY_tdst_Struct_* pst_Links;
  MDF_Modifier* pst_Modifiers;
  void* pst_Events;
  void* pst_SoundRolloff;
  uint16_t uw_FlagsA;
  uint16_t uw_FlagsAInit;
  uint8_t uc_AiPrio;  // script priority: lower runs first
};

constexpr uint8_t OBJ_Cuc_DefaultAiPrio = 127;

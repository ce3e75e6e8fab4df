// The game object record. Least form: the leading fields, up to the second status half-word that the load
// handles mark; the object module completes the record behind them.
#pragma once

#include <cstdint>

// Identity flag bits.
constexpr uint32_t OBJ_IdFlag_Script = 0x20;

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
};

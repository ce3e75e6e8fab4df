// The texture list: the process-wide registry of every texture and palette the engine knows, two fixed
// tables of records addressed by a short index (-1 for none). Records are added by archive key (shared
// unless private), counted by references, marked as loaded and as in the display, and queued by key in
// the lists of records still to be loaded that the world texture loader walks.
#pragma once

#include <cstdint>

#include "engine/base/TAB.h"

constexpr int32_t TEX_Cl_MaxTextures = 1536;
constexpr int32_t TEX_Cl_MaxPalettes = 1024;

// Record state bits; the reference count sits above them (a reference adds 8).
constexpr uint32_t TEX_Cul_State_InDisplay = 0x1;
constexpr uint32_t TEX_Cul_State_Loaded = 0x2;
constexpr uint32_t TEX_Cul_State_Used = 0x4;
constexpr uint32_t TEX_Cul_State_OneRef = 0x8;

// Texture record flags.
constexpr uint16_t TEX_Cuw_DF_SpriteGen = 0x20;
constexpr uint16_t TEX_Cuw_DF_Palettised = 0x40;
constexpr uint16_t TEX_Cuw_DF_Animated = 0x80;
constexpr uint16_t TEX_Cuw_DF_NeverUnload = 0x100;

struct TEX_tdst_Data_ {
  uint32_t ul_Key;
  // A palettised pair: its palette index and the index of the record that holds its pixels (its own
  // when it holds them). Any other texture: its width and height once it is in the display.
  int16_t w_Palette;
  int16_t w_Raw;
  // Host: the console kept a 32-bit pointer across the two fields above (a sprite generator, or the
  // pixels a pointer-only load hands over); here it has a field of its own.
  void* p_Data;
  uint16_t uw_Flags;
  int16_t w_Index;
  uint32_t ul_State;
};

// Palette flags.
constexpr uint8_t TEX_Cuc_Pal_16From48 = 0x1;
constexpr uint8_t TEX_Cuc_Pal_32Bits = 0x2;
constexpr uint8_t TEX_Cuc_Pal_16Colours = 0x3;
constexpr uint8_t TEX_Cuc_Pal_BadSize = 0x4;
constexpr uint8_t TEX_Cuc_Pal_Kept = 0x8;
constexpr uint8_t TEX_Cuc_Pal_OwnsData = 0x10;

struct TEX_tdst_Palette_ {
  uint32_t ul_Key;
  uint32_t* pul_Color;
  uint8_t uc_Flags;
  int16_t w_Index;
  uint32_t ul_State;
};

struct TEX_tdst_List_ {
  int32_t l_NumberMaxOfTextures;
  int32_t l_NumberOfTextures;
  TEX_tdst_Data_* dst_Texture;
  uint8_t b_NewTextures;
  int32_t l_FirstFreeTexture;
  int32_t l_FirstFreePalette;
  int32_t l_NumberMaxOfPalettes;
  int32_t l_NumberOfPalettes;
  TEX_tdst_Palette_* dst_Palette;
  TAB_tdst_LList_ st_NonLoadedTextures;
  TAB_tdst_LList_ st_NonLoadedPalettes;
};

extern TEX_tdst_List_ TEX_gst_GlobalTexList;

struct TEX_tdst_Iterator_ {
  int16_t w_Position;
  TAB_tdst_LListElem_* pst_Element;
};

// Starts the list empty and gives the display its texture hooks (new textures, the world loader, procedural
// resets, references), which are the world loader's (TEXworld.cpp).
void TEX_List_Init();
void TEX_InstallDisplayHooks();
void TEX_List_Free();

// -1 for key 0xFFFFFFFF and when every record is in use. The second argument is not read.
int16_t TEX_w_List_AddTexture(uint32_t key, int32_t flag, int32_t isPrivate);
int16_t TEX_w_List_AddPalette(uint32_t key, int32_t isPrivate);
void TEX_List_AddRefTexture(int32_t index);
void TEX_List_AddRefPalette(int32_t index);
void TEX_List_DestroyTexture(int32_t index);
void TEX_List_DestroyPalette(int32_t index);
void TEX_List_UnloadFromHardware(int32_t index);
void TEX_List_SetPaletteUsed(int32_t texture, int32_t palette);
void TEX_List_SetRawUsed(int32_t texture, int32_t raw);
void TEX_List_SetTextureLoaded(int32_t index);
void TEX_List_SetPaletteLoaded(int32_t index);
void TEX_List_SetTextureHWLoaded(int32_t index);
void TEX_List_SetPaletteHWLoaded(int32_t index);

TEX_tdst_Data_* TEX_pst_List_FindTexture(uint32_t key);
TEX_tdst_Data_* TEX_List_GetTexture(int32_t index);
TEX_tdst_Palette_* TEX_List_GetPalette(int32_t index);
bool TEX_List_IsTextureIndexValid(int32_t index);
bool TEX_List_IsPaletteIndexValid(int32_t index);
inline int32_t TEX_List_GetMaxNbTextures() { return TEX_Cl_MaxTextures; }
inline int32_t TEX_List_GetMaxNbPalettes() { return TEX_Cl_MaxPalettes; }
inline uint32_t TEX_List_GetRefCount(uint32_t state) { return state >> 3; }

void TEX_List_StartEnumeratingTextures(TEX_tdst_Iterator_* iterator);
TEX_tdst_Data_* TEX_List_GetNextTexture(TEX_tdst_Iterator_* iterator);
void TEX_List_StartEnumeratingNonLoadedTextures(TEX_tdst_Iterator_* iterator);
TEX_tdst_Data_* TEX_List_GetNextNonLoadedTexture(TEX_tdst_Iterator_* iterator);
void TEX_List_StartEnumeratingNonLoadedPalettes(TEX_tdst_Iterator_* iterator);
TEX_tdst_Palette_* TEX_List_GetNextNonLoadedPalette(TEX_tdst_Iterator_* iterator);

bool TEX_List_HasNewTextures();
void TEX_List_ResetNewTextureStatus();

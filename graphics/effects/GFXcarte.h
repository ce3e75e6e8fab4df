// The map effect (type 16): an on-screen map panel that opens and closes. It draws only through a
// multi-texture material on its effect-list node, which nothing gives it, so it keeps its open and close
// state, answers its parameters and stays alive without drawing.
#pragma once

#include <cstdint>

#include "graphics/effects/GFX.h"

constexpr uint32_t GFX_Cul_Carte_Closed = 0x4;
constexpr uint32_t GFX_Cul_Carte_Opening = 0x8;
constexpr uint32_t GFX_Cul_Carte_Closing = 0x10;
constexpr uint32_t GFX_Cul_Carte_ColorMode = 0x20;
constexpr uint32_t GFX_Cul_Carte_HeldOpen = 0x40;

struct GFX_tdst_Carte_ {
  float af_Place[2];
  float f_Duration;  // of opening and closing; 0.2 after create
  float f_Timer;
  uint8_t uc_BlinkRow;  // 255 after create
  uint8_t uc_Value;
  int32_t l_Palette;      // current palette state, -1 after create
  int32_t l_LastPalette;  // last applied, -1: apply again
  uint32_t ul_Flags;      // 0x24 after create
  float f_BlinkTimer;     // 2 after create
};

void* GFX_Carte_Create(OBJ_tdst_GameObject_* owner);
// 16100 opens (1) or closes (0); 16101 colour mode (1 clears it, 0 sets it); 16102 held open (0) or
// closed at once (1).
void GFX_Carte_Seti(void* data, int32_t number, void* field, int32_t value);
// Draws nothing without a multi-texture material on the node; true.
int32_t GFX_i_Carte_Render(GFX_tdst_List_* node);
// The world was attached: the palette is applied again.
void GFX_Carte_Attached(void* data);

void GFX_Carte_FillType(GFX_tdst_Type_* row);

// Screen fades: the fade (type 11), a full-screen colour through five timed phases; the border fade
// (type 14), a frame closing from the screen edges onto an inner rectangle, with optional corner
// brackets; the diaphragm (type 15), eight blades turning in like an iris; and the transition fade
// (type 25), a full-screen colour faded in, held and faded out, which the scripts' screen transition
// makes under the sorted id 1023.
#pragma once

#include <cstdint>

#include "graphics/effects/GFX.h"

struct GFX_tdst_Fade_ {
  uint32_t ul_Color1;
  uint32_t ul_Color2;
  float af_Phase[5];  // delay, rise, hold, fall, tail
  float f_Time;
  float f_Spare;  // drawing ignores it
};

// Border-fade flags.
constexpr uint32_t GFX_Cul_BorderFade_Centred = 0x1;
constexpr uint32_t GFX_Cul_BorderFade_Fractions = 0x2;
constexpr uint32_t GFX_Cul_BorderFade_Brackets = 0x10;
constexpr uint32_t GFX_Cul_BorderFade_DelayedIn = 0x100;
constexpr uint32_t GFX_Cul_BorderFade_FadeOut = 0x200;

struct GFX_tdst_BorderFade_ {
  uint32_t ul_Flags;
  uint32_t ul_Color;
  uint32_t ul_BracketColor;
  float f_Left, f_Top, f_Right, f_Bottom;
  float f_Delay, f_FadeIn, f_FadeOut;
  float f_Time;
  float f_InsetX, f_InsetY, f_ArmX, f_ArmY, f_Thickness;
};

struct GFX_tdst_Diaphragm_ {
  uint32_t ul_Color;
  float af_Phase[4];  // open delay, closing, closed, opening
  float f_Time;
};

struct GFX_tdst_TransitionFade_ {
  uint32_t ul_Color;  // its alpha byte is rewritten every frame
  float f_FadeIn;
  float f_Hold;
  float f_FadeOut;
  float f_Time;  // elapsed real time
};

// Zeroed records (the fade's spare float 0.055); null when they cannot be allocated.
void* GFX_Fade_Create(OBJ_tdst_GameObject_* owner);
void* GFX_BorderFade_Create(OBJ_tdst_GameObject_* owner);
void* GFX_Diaphragm_Create(OBJ_tdst_GameObject_* owner);
void* GFX_TransitionFade_Create(OBJ_tdst_GameObject_* owner);
// Each draws its phase and returns false once its last phase has run (the border fade: its fade-out).
int32_t GFX_i_Fade_Render(GFX_tdst_List_* node);
int32_t GFX_i_BorderFade_Render(GFX_tdst_List_* node);
int32_t GFX_i_Diaphragm_Render(GFX_tdst_List_* node);
int32_t GFX_i_TransitionFade_Render(GFX_tdst_List_* node);

// The rows of the type table.
void GFX_Fade_FillType(GFX_tdst_Type_* row);
void GFX_BorderFade_FillType(GFX_tdst_Type_* row);
void GFX_Diaphragm_FillType(GFX_tdst_Type_* row);
void GFX_TransitionFade_FillType(GFX_tdst_Type_* row);

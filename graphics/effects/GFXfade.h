// Screen fades. Built so far: the transition fade (type 25), a full-screen colour faded in, held and
// faded out, which the scripts' screen transition makes under the sorted id 1023.
#pragma once

#include <cstdint>

#include "graphics/effects/GFX.h"

struct GFX_tdst_TransitionFade_ {
  uint32_t ul_Color;  // its alpha byte is rewritten every frame
  float f_FadeIn;
  float f_Hold;
  float f_FadeOut;
  float f_Time;  // elapsed real time
};

// A zeroed record; null when it cannot be allocated.
void* GFX_TransitionFade_Create(OBJ_tdst_GameObject_* owner);
// Draws the colour over the screen with the alpha of the phase; false once the last phase has run.
int32_t GFX_i_TransitionFade_Render(GFX_tdst_List_* node);
// Parameters 25000 to 25002 (fade-in, hold, fade-out) and 25100 (colour).
extern const GFX_tdst_Param_ GFX_gast_TransitionFadeFloats[3];
extern const GFX_tdst_Param_ GFX_gast_TransitionFadeInts[1];

// The time effects (type 26): no geometry; each frame they drive the display's screen after-effects to
// give the picture the look of a rewind (pinch, colour diffusion, spiral blur), a slow motion (motion
// blur, grey overlay) or a haste (zoom blur, red overlay, zoom pulse, colour flash). A request sent by
// integer parameter is consumed by the next render. An after-effect the effect drives is held (its bit
// set in the ambiance-frozen word) so that the ambiance modifiers leave it alone, and released after.
#pragma once

#include <cstdint>

#include "graphics/effects/GFX.h"

struct GFX_tdst_VelmoraEffect_ {
  float f_Strength;  // shifts the rewind's pinch and colour scale
  int32_t l_Request;
  int32_t l_Effect;  // GFX_Cl_VMR_*
  float f_PinchAmount;
  float f_ColorScale;
  float f_SpiralOffset;
  uint32_t ul_SavedOverlay1;  // red << 16 | green << 8 | blue, plus 0x1000000 when the overlay was on
  uint32_t ul_SavedOverlay2;
  float f_Time;  // seconds in the current state
  int32_t l_State;  // GFX_Cl_VMRState_*
  uint32_t ul_HasteFlags;
  float f_PulseTime;
  float f_FlashTime;
};

constexpr int32_t GFX_Cl_VMR_Rewind = 0;
constexpr int32_t GFX_Cl_VMR_SlowMotion = 1;
constexpr int32_t GFX_Cl_VMR_Haste = 2;
constexpr int32_t GFX_Cl_VMRState_RampIn = 0;
constexpr int32_t GFX_Cl_VMRState_Hold = 1;
constexpr int32_t GFX_Cl_VMRState_RampOut = 2;
constexpr int32_t GFX_Cl_VMRState_Pulse = 3;
constexpr int32_t GFX_Cl_VMRRequest_Start = 1;
constexpr int32_t GFX_Cl_VMRRequest_Stop = 2;
constexpr int32_t GFX_Cl_VMRRequest_ZoomPulse = 3;
constexpr int32_t GFX_Cl_VMRRequest_Flash = 4;
constexpr int32_t GFX_Cl_VMRRequest_Pulse = 5;
constexpr uint32_t GFX_Cul_VMRHaste_ZoomPulse = 0x1;
constexpr uint32_t GFX_Cul_VMRHaste_Flash = 0x2;
constexpr uint32_t GFX_Cul_VMRSaved_On = 0x1000000;

// How the time effects reach the after-effects; the default goes to the display's after-effects.
struct GFX_tdst_AfterFxOps_ {
  void (*pfn_SetState)(uint32_t bits, bool on);
  void (*pfn_SetParameter)(uint32_t effect, uint32_t index, float value);
  float (*pfnf_GetParameter)(uint32_t effect, uint32_t index);
  bool (*pfnb_IsOn)(uint32_t bit);
  // Sets (hold) or clears (release) the bits in the ambiance-frozen word.
  void (*pfn_Hold)(uint32_t bits, bool hold);
};
extern const GFX_tdst_AfterFxOps_ GFX_gst_DisplayAfterFx;
// Null restores the display's.
void GFX_VMR_SetAfterFx(const GFX_tdst_AfterFxOps_* ops);

void* GFX_VelmoraEffects_Create(OBJ_tdst_GameObject_* owner);
int32_t GFX_i_VelmoraEffects_Render(GFX_tdst_List_* node);
int32_t GFX_VMR_DoRewindEffect(GFX_tdst_VelmoraEffect_* v);
int32_t GFX_VMR_DoSlowMotionEffect(GFX_tdst_VelmoraEffect_* v);
int32_t GFX_VMR_DoHasteEffect(GFX_tdst_VelmoraEffect_* v);
void GFX_VelmoraEffects_Destroy(GFX_tdst_List_* node);

void GFX_VelmoraEffects_FillType(GFX_tdst_Type_* row);

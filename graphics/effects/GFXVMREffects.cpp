/*
 * Drives the display's after-effects as a state machine for three time effects. A parameter leaves
 * a request in the node's data; the next render turns it into a state through HandleRequest, then
 * calls the Do function of the chosen effect, which computes after-effect parameters from the
 * seconds spent in that state. Those functions return 1 to go on and 0 when finished, after
 * putting the after-effects back. Everything reaches the display through the table s_pOps, which
 * all nodes share. The overlay's colours must be saved before a slow motion or haste ramp, because
 * the ramps blend from the saved words.
 */
#include "graphics/effects/GFXVMREffects.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "engine/base/Timer.h"
#include "graphics/display/GDIafterfx.h"
#include "graphics/effects/GFXdraw.h"

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// Seconds of a ramp in or out. The rewind's ramp out uses the inverse as a literal 2.5, and its
// ramp in has slopes that reach the Hold values at exactly 0.4, so they must change together.
constexpr float kRamp = 0.4f;
constexpr float kPulse = 0.3f;
constexpr float kOverlayTarget = 170.0f;

constexpr uint32_t kMotionBlur = GDI_AE_MotionBlur, kZoom = GDI_AE_ZoomSmooth, kPinch = GDI_AE_Pinch,
                   kDiffusion = GDI_AE_ColorDiffusion, kSpiral = GDI_AE_SpiralBlur, kOverlay = GDI_AE_Overlay;
// Parameter indices.
constexpr uint32_t kPinchAmount = 5, kPinchOpacity = 9;
constexpr uint32_t kDiffAlphaMask = 0, kDiffScale = 5, kDiffBoost = 7;
constexpr uint32_t kSpiralAngleMax = 3, kSpiralPersistence = 5, kSpiralOffset = 7;
constexpr float kSpiralAngle = 351.8592f;

// Never null, since GFX_VMR_SetAfterFx maps null to the display's table; the helpers below call
// through it unchecked. Only the pointer is kept, so a replacement table must live as long as it
// is installed.
const GFX_tdst_AfterFxOps_* s_pOps = &GFX_gst_DisplayAfterFx;

#define FIELD(field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(GFX_tdst_VelmoraEffect_, field)), kind }
const GFX_tdst_Param_ kFloats[1] = {FIELD(f_Strength, GFX_Param_Float)};
const GFX_tdst_Param_ kInts[2] = {FIELD(l_Request, GFX_Param_Int32), FIELD(l_Effect, GFX_Param_Own)};
#undef FIELD

// Without a time manager the step is 0, so the effects stay at their current point in time.
float DT() { return CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f; }

void On(uint32_t bits, bool on) { s_pOps->pfn_SetState(bits, on); }
void Hold(uint32_t bits) { s_pOps->pfn_Hold(bits, true); }
void Release(uint32_t bits) { s_pOps->pfn_Hold(bits, false); }
void Set(uint32_t effect, uint32_t index, float value) { s_pOps->pfn_SetParameter(effect, index, value); }
// The integer part of a parameter, with a negative or not-a-number value read as 0.
int32_t Whole(uint32_t effect, uint32_t index) {
  const float f = s_pOps->pfnf_GetParameter(effect, index);
  if (!(f > 0.0f)) return 0;
  // The cap keeps the cast in range, as converting a float too large for int32_t is undefined.
  return f < 1e6f ? static_cast<int32_t>(f) : 1000000;
}

// Switches the pinch on, holds it and puts its parameters at a known start. The amount (index 5)
// ends at 0, so callers must write theirs after this call, not before.
void PinchReset() {
  On(kPinch, true);
  Hold(kPinch);
  Set(kPinch, 0, 10.0f);
  for (uint32_t i = 1; i <= 5; ++i) Set(kPinch, i, 0.0f);
  Set(kPinch, 6, 0.5f);
  Set(kPinch, 7, 1.0f);
  Set(kPinch, kPinchOpacity, 255.0f);
}

// Clamps to one byte so that a channel cannot spill into its neighbour in the packed word;
// not-a-number gives 0 and fractions are cut off.
uint32_t Channel(float f) {
  if (!(f > 0.0f)) return 0;
  return f < 255.0f ? static_cast<uint32_t>(f) : 255u;
}
// Packs three overlay parameters, starting at `first`, into one word. An overlay that is on with
// 170, 0, 0 gives 0x1AA0000.
uint32_t SaveColour(uint32_t first, bool on) {
  return (on ? GFX_Cul_VMRSaved_On : 0u) | Channel(s_pOps->pfnf_GetParameter(kOverlay, first)) << 16 |
         Channel(s_pOps->pfnf_GetParameter(kOverlay, first + 1)) << 8 |
         Channel(s_pOps->pfnf_GetParameter(kOverlay, first + 2));
}
void SaveOverlay(GFX_tdst_VelmoraEffect_* v) {
  // The state must be read before the overlay is switched on below, or it would be saved as on
  // every time.
  const bool on = s_pOps->pfnb_IsOn(kOverlay);
  v->ul_SavedOverlay1 = SaveColour(0, on);
  v->ul_SavedOverlay2 = SaveColour(3, on);
  On(kOverlay, true);
}
void RestoreOverlayState(const GFX_tdst_VelmoraEffect_* v) {
  On(kOverlay, ((v->ul_SavedOverlay1 | v->ul_SavedOverlay2) & GFX_Cul_VMRSaved_On) != 0);
}
// The saved channel c (0 red, 1 green, 2 blue) of a saved word.
float Saved(uint32_t word, uint32_t c) { return static_cast<float>((word >> (16 - 8 * c)) & 0xFFu); }
// Every channel towards 170 by s (slow motion).
void OverlayTowardsGrey(const GFX_tdst_VelmoraEffect_* v, float s) {
  // Parameters 0 to 2 are the first colour and 3 to 5 the second. A saved 100 at s = 0.5 gives 100
  // + 70 * 0.5 = 135.
  for (uint32_t c = 0; c < 3; ++c) {
    const float a = Saved(v->ul_SavedOverlay1, c), b = Saved(v->ul_SavedOverlay2, c);
    Set(kOverlay, c, a + (kOverlayTarget - a) * s);
    Set(kOverlay, 3 + c, b + (kOverlayTarget - b) * s);
  }
}
// Red towards 170 and green and blue towards 0 by s (haste).
void OverlayTowardsRed(const GFX_tdst_VelmoraEffect_* v, float s) {
  const uint32_t words[2] = {v->ul_SavedOverlay1, v->ul_SavedOverlay2};
  for (uint32_t k = 0; k < 2; ++k) {
    const float r = Saved(words[k], 0);
    Set(kOverlay, 3 * k, r + (kOverlayTarget - r) * s);
    Set(kOverlay, 3 * k + 1, Saved(words[k], 1) * (1.0f - s));
    Set(kOverlay, 3 * k + 2, Saved(words[k], 2) * (1.0f - s));
  }
}
void OverlayRed() {
  for (uint32_t k = 0; k < 2; ++k) {
    Set(kOverlay, 3 * k, kOverlayTarget);
    Set(kOverlay, 3 * k + 1, 0.0f);
    Set(kOverlay, 3 * k + 2, 0.0f);
  }
}

// A raised cosine: 0 at t = 0, 0.5 at 0.075, 1 at 0.15 and 0 again at 0.3. It repeats after that,
// so callers must check t against kPulse themselves.
float PulseShape(float t) {
  const float a = (1.0f - std::cos(kTwoPi * t / kPulse)) / 2.0f;
  return a > 0.0f ? a : 0.0f;
}

// A refused value leaves the former effect in place, so l_Effect stays within 0 to 2, starting
// from the zeroed block.
void SetEffect(void* data, int32_t number, void*, int32_t value) {
  if (value < GFX_Cl_VMR_Rewind || value > GFX_Cl_VMR_Haste) {
    GFX_RefuseParameter(number, "no such time effect");
    return;
  }
  static_cast<GFX_tdst_VelmoraEffect_*>(data)->l_Effect = value;
}

// The time restarts with the state because the ramps and pulses measure from their own beginning.
void Enter(GFX_tdst_VelmoraEffect_* v, int32_t state) {
  v->l_State = state;
  v->f_Time = 0.0f;
}

void HandleRequest(GFX_tdst_VelmoraEffect_* v) {
  const int32_t r = v->l_Request;
  // Cleared before it is acted on, so a request works once, and a number the current effect does
  // not know is dropped.
  v->l_Request = 0;
  switch (v->l_Effect) {
    case GFX_Cl_VMR_Rewind:
      if (r == GFX_Cl_VMRRequest_Start) {
        PinchReset();
        Hold(kSpiral);
        Set(kSpiral, kSpiralPersistence, 0.0f);
        Enter(v, GFX_Cl_VMRState_RampIn);
      } else if (r == GFX_Cl_VMRRequest_Stop) {
        Enter(v, GFX_Cl_VMRState_RampOut);
      } else if (r == GFX_Cl_VMRRequest_Pulse) {
        PinchReset();
        Enter(v, GFX_Cl_VMRState_Pulse);
      }
      break;
    case GFX_Cl_VMR_SlowMotion:
      if (r == GFX_Cl_VMRRequest_Start) {
        Enter(v, GFX_Cl_VMRState_RampIn);
        SaveOverlay(v);
        On(kMotionBlur, true);
      } else if (r == GFX_Cl_VMRRequest_Stop) {
        Enter(v, GFX_Cl_VMRState_RampOut);
      } else if (r == GFX_Cl_VMRRequest_Pulse) {
        PinchReset();
        // The slow motion function has no pulse case and would keep the node alive without end, so
        // the pulse is handed to the rewind, which plays it and finishes.
        v->l_Effect = GFX_Cl_VMR_Rewind;
        Enter(v, GFX_Cl_VMRState_Pulse);
      }
      break;
    case GFX_Cl_VMR_Haste:
      if (r == GFX_Cl_VMRRequest_Start) {
        Enter(v, GFX_Cl_VMRState_RampIn);
        On(kZoom, true);
        SaveOverlay(v);
      } else if (r == GFX_Cl_VMRRequest_Stop) {
        Enter(v, GFX_Cl_VMRState_RampOut);
      } else if (r == GFX_Cl_VMRRequest_ZoomPulse) {
        // A request during a running pulse is ignored rather than restarting it;
        // GFX_VMR_DoHasteEffect clears the flag once the pulse is over.
        if ((v->ul_HasteFlags & GFX_Cul_VMRHaste_ZoomPulse) == 0) {
          v->ul_HasteFlags |= GFX_Cul_VMRHaste_ZoomPulse;
          v->f_PulseTime = 0.0f;
        }
      } else if (r == GFX_Cl_VMRRequest_Flash) {
        if ((v->ul_HasteFlags & GFX_Cul_VMRHaste_Flash) == 0) {
          v->ul_HasteFlags |= GFX_Cul_VMRHaste_Flash;
          v->f_FlashTime = 0.0f;
        }
      } else if (r == GFX_Cl_VMRRequest_Pulse) {
        On(kZoom, true);
        Enter(v, GFX_Cl_VMRState_Pulse);
      }
      break;
    default:
      break;
  }
}

}  // namespace

const GFX_tdst_AfterFxOps_ GFX_gst_DisplayAfterFx = {
    &GDI_AfterEffects::SetState,
    &GDI_AfterEffects::SetParameter,
    &GDI_AfterEffects::GetParameter,
    [](uint32_t bit) { return (GDI_AfterEffects::m_status & bit) != 0; },
    [](uint32_t bits, bool hold) {
      // Holds are bits, not counts: one release frees an after-effect however many times it was
      // held.
      if (hold) {
        GDI_AfterEffects::m_ambianceFrozen |= bits;
      } else {
        GDI_AfterEffects::m_ambianceFrozen &= ~bits;
      }
    },
};

void GFX_VMR_SetAfterFx(const GFX_tdst_AfterFxOps_* ops) { s_pOps = ops != nullptr ? ops : &GFX_gst_DisplayAfterFx; }

// The zeroed block already reads as a rewind in its ramp in with no request waiting.
void* GFX_VelmoraEffects_Create(OBJ_tdst_GameObject_*) {
  return GFX_p_AllocZero(sizeof(GFX_tdst_VelmoraEffect_), "GFX_VelmoraEffects");
}

int32_t GFX_VMR_DoRewindEffect(GFX_tdst_VelmoraEffect_* v) {
  // A strength of 0.5 is neutral. At 1, d is 0.5 and adds 0.015 to the pinch and 7.5 to the colour
  // scale.
  const float d = v->f_Strength - 0.5f, t = v->f_Time;
  switch (v->l_State) {
    case GFX_Cl_VMRState_Pulse: {
      const float a = PulseShape(t);
      if (t <= kPulse) {
        Hold(kPinch);
        Set(kPinch, kPinchAmount, 0.3f * a);
        Set(kPinch, kPinchOpacity, 200.0f * a);
        return 1;
      }
      Release(kPinch);
      On(kPinch, false);
      return 0;
    }
    case GFX_Cl_VMRState_RampIn: {
      Hold(kDiffusion | kPinch | kSpiral);
      On(kDiffusion, true);
      // Host: a negative boost counts as 0, so the ramp starts rather than waiting forever.
      const int32_t n = Whole(kDiffusion, kDiffBoost);
      // The boost first steps down by one each render, so 4 takes four renders to reach 0. The
      // render that writes 0 also restarts the time, so the wait does not eat into the 0.4 second
      // ramp.
      if (n > 0) {
        Set(kDiffusion, kDiffBoost, static_cast<float>(n - 1));
        if (n == 1) v->f_Time = 0.0f;
      } else if (t < kRamp) {
        PinchReset();
        Set(kDiffusion, kDiffAlphaMask, 0.0f);
        // At t = 0.4 these slopes give 0.3 and 45, and the persistence below gives 180, which are
        // the values Hold starts from, so the change of state shows no jump.
        v->f_PinchAmount = 0.75f * t + 0.03f * d;
        v->f_ColorScale = 112.5f * t + 15.0f * d;
        Set(kPinch, kPinchAmount, v->f_PinchAmount);
        Set(kDiffusion, kDiffScale, v->f_ColorScale);
        Set(kSpiral, kSpiralAngleMax, kSpiralAngle);
        Set(kSpiral, kSpiralPersistence, 450.0f * t);
      } else {
        Enter(v, GFX_Cl_VMRState_Hold);
        Set(kSpiral, kSpiralAngleMax, kSpiralAngle);
        Set(kSpiral, kSpiralPersistence, 180.0f);
      }
      return 1;
    }
    case GFX_Cl_VMRState_Hold:
      PinchReset();
      Hold(kDiffusion | kPinch | kSpiral);
      // At neutral strength the pinch swings between 0.15 and 0.45 and the colour scale between 35
      // and 55. Both are stored because the ramp out fades from wherever they stood.
      v->f_PinchAmount = 0.3f + 0.15f * std::sin(5.0f * t) + 0.03f * d;
      v->f_ColorScale = 45.0f + 10.0f * std::sin(3.0f * t) + 15.0f * d;
      v->f_SpiralOffset = 6.2832f * std::sin(0.25f * t);
      Set(kPinch, kPinchAmount, v->f_PinchAmount);
      Set(kDiffusion, kDiffScale, v->f_ColorScale);
      Set(kSpiral, kSpiralOffset, v->f_SpiralOffset);
      return 1;
    case GFX_Cl_VMRState_RampOut: {
      PinchReset();
      Hold(kDiffusion | kPinch | kSpiral);
      const float k = 1.0f - 2.5f * t;
      // k falls from 1 to 0 over 0.4 seconds. A stored colour scale of 0 fails the test at once,
      // so there is no fade and the closing steps begin directly.
      if (k * v->f_ColorScale > 0.0f && t <= kRamp) {
        Set(kPinch, kPinchAmount, k * v->f_PinchAmount);
        Set(kDiffusion, kDiffScale, k * v->f_ColorScale);
        Set(kSpiral, kSpiralPersistence, 180.0f * k);
        return 1;
      }
      // These steps repeat on each closing render because PinchReset and Hold above have just
      // switched the pinch on and held the bits again. The boost then climbs by one per render:
      // from 0, four renders write 1 to 4 and the fifth returns 0.
      Release(kDiffusion | kPinch | kSpiral);
      Set(kDiffusion, kDiffAlphaMask, 1.0f);
      Set(kDiffusion, kDiffScale, 128.0f);
      On(kPinch | kSpiral, false);
      // Host: a boost already past 4 finishes too, rather than counting up for ever.
      const int32_t n = Whole(kDiffusion, kDiffBoost);
      if (n >= 4) return 0;
      Set(kDiffusion, kDiffBoost, static_cast<float>(n + 1));
      return 1;
    }
    default:
      return 1;
  }
}

int32_t GFX_VMR_DoSlowMotionEffect(GFX_tdst_VelmoraEffect_* v) {
  const float t = v->f_Time;
  switch (v->l_State) {
    case GFX_Cl_VMRState_RampIn: {
      Hold(kMotionBlur | kOverlay);
      const float s = t / kRamp;
      if (s < 1.0f) {
        Set(kMotionBlur, 0, 0.7f * s);
        OverlayTowardsGrey(v, s);
      } else {
        Set(kMotionBlur, 0, 0.7f);
        OverlayTowardsGrey(v, 1.0f);
        // Set directly, without Enter: Hold does not read the time here, and a later stop restarts
        // it.
        v->l_State = GFX_Cl_VMRState_Hold;
      }
      return 1;
    }
    case GFX_Cl_VMRState_RampOut: {
      const float s = 1.0f - t / kRamp;
      if (s > 0.0f) {
        Hold(kMotionBlur | kOverlay);
        Set(kMotionBlur, 0, 0.7f * s);
        OverlayTowardsGrey(v, s);
        return 1;
      }
      On(kMotionBlur, false);
      Release(kMotionBlur | kOverlay);
      RestoreOverlayState(v);
      return 0;
    }
    // Hold lands here: nothing is written, so the blur of 0.7, the grey overlay and their hold
    // bits stay as the ramp left them.
    default:
      return 1;
  }
}

int32_t GFX_VMR_DoHasteEffect(GFX_tdst_VelmoraEffect_* v) {
  float p = 0.0f;
  if ((v->ul_HasteFlags & GFX_Cul_VMRHaste_ZoomPulse) != 0) {
    const float pt = v->f_PulseTime;
    // p is a triangle added to the base zoom: 0.6 at 0.15 seconds and back to 0 at 0.3, so 0.2
    // gives 0.6 * (2 - 1.333) = 0.4. It has its own clock because it can overlap any ramp.
    if (pt < 0.15f) {
      p = 0.6f * pt / 0.15f;
    } else if (pt <= 0.3f) {
      p = 0.6f * (2.0f - pt / 0.15f);
    } else {
      v->ul_HasteFlags &= ~GFX_Cul_VMRHaste_ZoomPulse;
    }
    v->f_PulseTime += DT();
  }
  // A flash lasts one render: the flag is cleared here, so the next render takes the other branch,
  // which puts the mask and boost back to 1 and 4.
  if ((v->ul_HasteFlags & GFX_Cul_VMRHaste_Flash) != 0) {
    Hold(kDiffusion);
    Set(kDiffusion, kDiffAlphaMask, 0.0f);
    Set(kDiffusion, kDiffBoost, 2.0f);
    v->ul_HasteFlags &= ~GFX_Cul_VMRHaste_Flash;
  } else {
    Release(kDiffusion);
    Set(kDiffusion, kDiffAlphaMask, 1.0f);
    Set(kDiffusion, kDiffBoost, 4.0f);
  }
  const float t = v->f_Time;
  switch (v->l_State) {
    case GFX_Cl_VMRState_Pulse:
      if (t <= kPulse) {
        Hold(kZoom);
        Set(kZoom, 0, 0.1f * PulseShape(t));
        return 1;
      }
      Release(kZoom);
      On(kZoom, false);
      return 0;
    case GFX_Cl_VMRState_RampIn: {
      Hold(kZoom | kOverlay);
      const float s = t / kRamp;
      if (s < 1.0f) {
        Set(kZoom, 0, 0.1f * s + p);
        OverlayTowardsRed(v, s);
      } else {
        Set(kZoom, 0, 0.1f + p);
        OverlayRed();
        v->l_State = GFX_Cl_VMRState_Hold;
      }
      return 1;
    }
    // Unlike the slow motion, the hold is rewritten each render because p may be changing the
    // zoom.
    case GFX_Cl_VMRState_Hold:
      Hold(kZoom);
      Set(kZoom, 0, 0.1f + p);
      Hold(kOverlay);
      OverlayRed();
      return 1;
    case GFX_Cl_VMRState_RampOut: {
      const float s = 1.0f - t / kRamp;
      if (s > 0.0f) {
        Hold(kZoom);
        Set(kZoom, 0, 0.1f * s + p);
        OverlayTowardsRed(v, s);
        return 1;
      }
      On(kZoom, false);
      Release(kZoom | kOverlay);
      RestoreOverlayState(v);
      return 0;
    }
    default:
      return 1;
  }
}

int32_t GFX_i_VelmoraEffects_Render(GFX_tdst_List_* node) {
  auto* v = static_cast<GFX_tdst_VelmoraEffect_*>(node->data);
  // Handled before the effect runs, so a request shows in the same render.
  if (v->l_Request != 0) HandleRequest(v);
  int32_t alive = 1;
  switch (v->l_Effect) {
    case GFX_Cl_VMR_Rewind:
      alive = GFX_VMR_DoRewindEffect(v);
      break;
    case GFX_Cl_VMR_SlowMotion:
      alive = GFX_VMR_DoSlowMotionEffect(v);
      break;
    case GFX_Cl_VMR_Haste:
      alive = GFX_VMR_DoHasteEffect(v);
      break;
    default:
      break;
  }
  // Advanced after the effect has run, so the first render of a state entered by a request sees t
  // = 0.
  v->f_Time += DT();
  return alive;
}

// Undoes the chosen effect in one step, whatever its state, for a node that goes before its ramp
// out ends. The rewind's boost goes straight to 4 instead of climbing.
void GFX_VelmoraEffects_Destroy(GFX_tdst_List_* node) {
  auto* v = static_cast<GFX_tdst_VelmoraEffect_*>(node->data);
  switch (v->l_Effect) {
    case GFX_Cl_VMR_Rewind:
      Release(kPinch | kDiffusion | kSpiral);
      On(kPinch | kDiffusion | kSpiral, false);
      Set(kDiffusion, kDiffAlphaMask, 1.0f);
      Set(kDiffusion, kDiffScale, 128.0f);
      Set(kDiffusion, kDiffBoost, 4.0f);
      break;
    case GFX_Cl_VMR_SlowMotion:
      On(kMotionBlur, false);
      Release(kMotionBlur | kOverlay);
      RestoreOverlayState(v);
      break;
    case GFX_Cl_VMR_Haste:
      On(kZoom, false);
      Release(kZoom | kOverlay);
      RestoreOverlayState(v);
      // The colours come back from the saved bytes, so as whole numbers from 0 to 255.
      for (uint32_t c = 0; c < 3; ++c) {
        Set(kOverlay, c, Saved(v->ul_SavedOverlay1, c));
        Set(kOverlay, 3 + c, Saved(v->ul_SavedOverlay2, c));
      }
      break;
    default:
      break;
  }
}

void GFX_VelmoraEffects_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_VelmoraEffects_Create;
  row->pfni_Render = &GFX_i_VelmoraEffects_Render;
  row->pfn_Destroy = &GFX_VelmoraEffects_Destroy;
  row->pfn_Seti = &SetEffect;
  row->pst_Floats = kFloats;
  row->pst_Ints = kInts;
}

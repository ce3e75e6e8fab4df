/*
 * Stores an on/off bit and up to eleven parameters for each screen effect and calls the effects'
 * callbacks around the 2D pass. An effect is named by a single bit, whose position selects its row
 * in both the description table and the parameter array. SetState and SetParameter write this
 * static state, and Before2D reads it and runs the enabled effects in a fixed order. An effect
 * whose callback is null is skipped.
 */
#include "graphics/display/GDIafterfx.h"

#include <bit>

#include "graphics/display/DrawList.h"

// One bit per effect. Turning an effect off leaves its parameters as they were.
uint32_t GDI_AfterEffects::m_status = 0;
uint32_t GDI_AfterEffects::m_ambianceFrozen = 0;
uint32_t GDI_AfterEffects::m_ambianceInGameEdit = 0;
GDI_AfterEffects::Hook GDI_AfterEffects::m_preBefore2D_CB = nullptr;
GDI_AfterEffects::Hook GDI_AfterEffects::m_postBefore2D_CB = nullptr;
GDI_AfterEffects::Hook GDI_AfterEffects::m_preAfter2D_CB = nullptr;
GDI_AfterEffects::Hook GDI_AfterEffects::m_postAfter2D_CB = nullptr;
GDI_AfterEffects::Callback3 GDI_AfterEffects::m_DepthBlur_CB = nullptr;
GDI_AfterEffects::Callback1 GDI_AfterEffects::m_MotionBlur_CB = nullptr;
GDI_AfterEffects::Callback1 GDI_AfterEffects::m_Blur_CB = nullptr;
GDI_AfterEffects::Callback2 GDI_AfterEffects::m_MotionSmooth_CB = nullptr;
void (*GDI_AfterEffects::m_ZoomSmooth_CB)(float, float, float, int32_t) = nullptr;
GDI_AfterEffects::Callback1 GDI_AfterEffects::m_RotateSmooth_CB = nullptr;
GDI_AfterEffects::Callback1 GDI_AfterEffects::m_Remanence_CB = nullptr;
GDI_AfterEffects::Callback1 GDI_AfterEffects::m_Brightness_CB = nullptr;
GDI_AfterEffects::Callback1 GDI_AfterEffects::m_Contrast_CB = nullptr;
GDI_AfterEffects::Callback2 GDI_AfterEffects::m_ColorBalance_CB = nullptr;
void (*GDI_AfterEffects::m_Pinch_CB)(const float*) = nullptr;
GDI_AfterEffects::Callback3 GDI_AfterEffects::m_Monochromatic_CB = nullptr;
void (*GDI_AfterEffects::m_BigBlur_CB)(float, int32_t) = nullptr;
void (*GDI_AfterEffects::m_GodRay_CB)(const MATH_tdst_Vector_*) = nullptr;
GDI_AfterEffects::Callback3 GDI_AfterEffects::m_Glow_CB = nullptr;

void (*GDI_gpfn_DrawTorchLight)() = nullptr;

namespace {

// The widest effect, GDI_AE_Pinch, uses all eleven. Indices are checked against this before they
// are used as shift counts or array positions.
constexpr uint32_t kMaxParams = 11;

// Per effect bit position: how many parameter indices it has, which of them exist, which are integers
// and which can be read back.
struct EffectInfo {
  // In all three masks bit n stands for parameter index n.
  uint32_t validMask;
  uint32_t integerMask;
  uint32_t readableMask;
};

// The lowest n bits set: 3 gives 0x7. A shift by 32 is undefined, so that case is answered
// separately.
constexpr uint32_t Lower(uint32_t n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u; }

// Built at compile time. Rows not filled here keep zero masks, so setting their parameters does
// nothing and reading them gives 0.
struct Table {
  EffectInfo info[32] = {};
  constexpr Table() {
    auto all = [this](uint32_t bit, uint32_t n) {
      const int i = std::countr_zero(bit);
      info[i] = {Lower(n), 0, Lower(n)};
    };
    all(GDI_AE_DepthBlur, 3);
    all(GDI_AE_MotionBlur, 1);
    all(GDI_AE_Blur, 1);
    all(GDI_AE_MotionSmooth, 2);
    // Indices 0, 2, 3 and 7 exist, 7 is an integer, and only 0 can be read back.
    info[std::countr_zero(static_cast<uint32_t>(GDI_AE_ZoomSmooth))] = {0x1 | 0x4 | 0x8 | 0x80, 0x80, 0x1};
    all(GDI_AE_RotateSmooth, 1);
    all(GDI_AE_Remanence, 1);
    all(GDI_AE_Brightness, 1);
    all(GDI_AE_Contrast, 1);
    info[std::countr_zero(static_cast<uint32_t>(GDI_AE_Blur44))] = {0x1, 0x1, 0x1};
    all(GDI_AE_ColorBalance, 2);
    all(GDI_AE_DepthBlurNear, 1);
    all(GDI_AE_Pinch, 11);
    all(GDI_AE_RadialBlur, 4);
    all(GDI_AE_ColorDiffusion, 8);
    all(GDI_AE_SmartBlur, 1);
    all(GDI_AE_SpiralBlur, 9);
    all(GDI_AE_ColorBurn, 3);
    all(GDI_AE_Highlight, 4);
    all(GDI_AE_Monochromatic, 3);
    all(GDI_AE_Colorize, 3);
    all(GDI_AE_Overlay, 6);
    // Index 1 is an integer that can be set but not read back.
    info[std::countr_zero(static_cast<uint32_t>(GDI_AE_BigBlur))] = {0x3, 0x2, 0x1};
    all(GDI_AE_GodRay, 4);
    all(GDI_AE_Glow, 3);
  }
};
constexpr Table kTable;

float s_af_Params[32][kMaxParams];

// Expects a nonzero bit: zero would count 32 trailing zeros, one past the last row. It skips the
// mask checks that SetParameter and GetParameter make.
float& P(uint32_t bit, uint32_t index) { return s_af_Params[std::countr_zero(bit)][index]; }

int32_t Single(uint32_t effect) {
  // Clearing the lowest set bit leaves something when several are set: 0x8 gives row 3, while 0xC
  // is refused with -1.
  if (effect == 0 || (effect & (effect - 1)) != 0) return -1;
  return std::countr_zero(effect);
}

bool On(uint32_t bit) { return (GDI_AfterEffects::m_status & bit) != 0; }

// Its constructor fills in the defaults during static initialisation, before any explicit reset.
struct Defaults {
  Defaults() { GDI_AfterEffects::ResetParameters(); }
} s_Defaults;

}  // namespace

// Clears each row first and then writes the nonzero defaults. The on/off bits in m_status are not
// touched.
void GDI_AfterEffects::ResetParameters() {
  for (auto& row : s_af_Params)
    for (float& f : row) f = 0.0f;
  P(GDI_AE_Brightness, 0) = 0.5f;
  P(GDI_AE_Contrast, 0) = 0.5f;
  P(GDI_AE_BigBlur, 1) = 1.0f;
  P(GDI_AE_Glow, 0) = 16.0f;
  P(GDI_AE_Glow, 1) = 32.0f;
  P(GDI_AE_Glow, 2) = 1.0f;
}

// Accepts several effects at once, unlike the parameter functions, which need exactly one bit.
void GDI_AfterEffects::SetState(uint32_t bits, bool on) {
  m_status &= ~bits;
  if (on) m_status |= bits;
}

// A call with several effect bits, or with an index the effect does not have, is ignored without
// notice.
void GDI_AfterEffects::SetParameter(uint32_t effect, uint32_t index, float value) {
  const int32_t e = Single(effect);
  if (e < 0 || index >= kMaxParams) return;
  const EffectInfo& info = kTable.info[e];
  if ((info.validMask & (1u << index)) == 0) return;
  if ((info.integerMask & (1u << index)) != 0) {
    // Truncated as the integer member stores it; the byte-sized mode keeps its low eight bits.
    const float clamped = value != value ? 0.0f : (value > 2147483520.0f ? 2147483520.0f : (value < -2147483520.0f ? -2147483520.0f : value));
    // The limit 2147483520 is the largest float below 2^31, so the cast is defined for every
    // input, with NaN taken as 0. For GDI_AE_Blur44, 300.7 becomes 300 and then 44.
    int32_t i = static_cast<int32_t>(clamped);
    if (effect == GDI_AE_Blur44) i &= 0xFF;
    value = static_cast<float>(i);
  }
  s_af_Params[e][index] = value;
}

// Parameters that can be set but not read back also return 0, so a zero does not show that zero
// was stored.
float GDI_AfterEffects::GetParameter(uint32_t effect, uint32_t index) {
  const int32_t e = Single(effect);
  if (e < 0 || index >= kMaxParams) return 0.0f;
  if ((kTable.info[e].readableMask & (1u << index)) == 0) return 0.0f;
  return s_af_Params[e][index];
}

void GDI_AfterEffects::Before2D() {
  DrawListManager* dl = DrawListManager::sm_pInstance;
  // Runs first and whether or not GDI_AE_Glow is on, so the queued objects are drawn in either
  // case. The result is kept because the glow callback further down needs it.
  const bool glowed = dl != nullptr && dl->FlushGlow() != 0;
  if (m_preBefore2D_CB != nullptr) m_preBefore2D_CB();
  if (GDI_gpfn_DrawTorchLight != nullptr) GDI_gpfn_DrawTorchLight();
  // Many effects treat parameter 0 as a strength and are skipped at zero even when switched on.
  if (On(GDI_AE_MotionBlur) && P(GDI_AE_MotionBlur, 0) != 0.0f && m_MotionBlur_CB) m_MotionBlur_CB(P(GDI_AE_MotionBlur, 0));
  // There is no test for zero here: colour balance, like brightness, contrast and depth blur, runs
  // whenever it is on.
  if (On(GDI_AE_ColorBalance) && m_ColorBalance_CB) m_ColorBalance_CB(P(GDI_AE_ColorBalance, 0), P(GDI_AE_ColorBalance, 1));
  if (On(GDI_AE_MotionSmooth) && (P(GDI_AE_MotionSmooth, 0) != 0.0f || P(GDI_AE_MotionSmooth, 1) != 0.0f) &&
      m_MotionSmooth_CB)
    m_MotionSmooth_CB(P(GDI_AE_MotionSmooth, 0), P(GDI_AE_MotionSmooth, 1));
  // Parameter 0 only decides whether the effect runs and is not passed on; 1 to 3 form the vector.
  // That vector is a local, so the callback must not keep its address.
  if (On(GDI_AE_GodRay) && P(GDI_AE_GodRay, 0) != 0.0f && m_GodRay_CB) {
    const MATH_tdst_Vector_ dir = {P(GDI_AE_GodRay, 1), P(GDI_AE_GodRay, 2), P(GDI_AE_GodRay, 3)};
    m_GodRay_CB(&dir);
  }
  if (On(GDI_AE_Monochromatic) && P(GDI_AE_Monochromatic, 0) != 0.0f && m_Monochromatic_CB)
    m_Monochromatic_CB(P(GDI_AE_Monochromatic, 0), P(GDI_AE_Monochromatic, 1), P(GDI_AE_Monochromatic, 2));
  // Needs both the switch and glowing objects flushed in this same call.
  if (On(GDI_AE_Glow) && glowed && m_Glow_CB) m_Glow_CB(P(GDI_AE_Glow, 0), P(GDI_AE_Glow, 1), P(GDI_AE_Glow, 2));
  if (On(GDI_AE_Blur) && P(GDI_AE_Blur, 0) != 0.0f && m_Blur_CB) m_Blur_CB(P(GDI_AE_Blur, 0));
  if (On(GDI_AE_Brightness) && m_Brightness_CB) m_Brightness_CB(P(GDI_AE_Brightness, 0));
  if (On(GDI_AE_Contrast) && m_Contrast_CB) m_Contrast_CB(P(GDI_AE_Contrast, 0));
  if (On(GDI_AE_Remanence) && P(GDI_AE_Remanence, 0) != 0.0f && m_Remanence_CB) m_Remanence_CB(P(GDI_AE_Remanence, 0));
  if (On(GDI_AE_BigBlur) && P(GDI_AE_BigBlur, 0) != 0.0f && m_BigBlur_CB)
    m_BigBlur_CB(P(GDI_AE_BigBlur, 0), static_cast<int32_t>(P(GDI_AE_BigBlur, 1)));
  // Parameter 5 is the one tested here, and the callback receives a pointer to the whole row of
  // eleven floats, which is the live storage and not a copy.
  if (On(GDI_AE_Pinch) && P(GDI_AE_Pinch, 5) != 0.0f && m_Pinch_CB) m_Pinch_CB(&P(GDI_AE_Pinch, 0));
  // The callback's four arguments come from indices 0, 2, 3 and 7, the ones the table marks as
  // existing.
  if (On(GDI_AE_ZoomSmooth) && P(GDI_AE_ZoomSmooth, 0) != 0.0f && m_ZoomSmooth_CB)
    m_ZoomSmooth_CB(P(GDI_AE_ZoomSmooth, 0), P(GDI_AE_ZoomSmooth, 2), P(GDI_AE_ZoomSmooth, 3),
                    static_cast<int32_t>(P(GDI_AE_ZoomSmooth, 7)));
  if (On(GDI_AE_DepthBlur) && m_DepthBlur_CB) m_DepthBlur_CB(P(GDI_AE_DepthBlur, 0), P(GDI_AE_DepthBlur, 1), P(GDI_AE_DepthBlur, 2));
  if (On(GDI_AE_RotateSmooth) && P(GDI_AE_RotateSmooth, 0) != 0.0f && m_RotateSmooth_CB)
    m_RotateSmooth_CB(P(GDI_AE_RotateSmooth, 0));
  // Runs after all the effects, so this hook sees their combined result.
  if (m_postBefore2D_CB != nullptr) m_postBefore2D_CB();
}

// Runs the two hooks in order; no effect parameters are read at this stage.
void GDI_AfterEffects::After2D() {
  if (m_preAfter2D_CB != nullptr) m_preAfter2D_CB();
  if (m_postAfter2D_CB != nullptr) m_postAfter2D_CB();
}

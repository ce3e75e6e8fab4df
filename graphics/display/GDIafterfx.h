// Full-screen after-effects, the platform-independent half: which effects are on, every effect's
// parameters, and one callback per drawn effect that the renderer installs. The ambiance modifiers and
// the effect module switch effects and animate their parameters; the world render runs Before2D after
// the 3D scene and After2D at the end of the 2D pass.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

// Effect bits (one per effect; the parameter tables are indexed by the bit's position).
enum GDI_AfterEffect : uint32_t {
  GDI_AE_DepthBlur = 0x1,
  GDI_AE_MotionBlur = 0x2,
  GDI_AE_Blur = 0x4,
  GDI_AE_MotionSmooth = 0x8,
  GDI_AE_ZoomSmooth = 0x10,
  GDI_AE_RotateSmooth = 0x20,
  GDI_AE_Remanence = 0x40,
  GDI_AE_Brightness = 0x80,
  GDI_AE_Contrast = 0x100,
  GDI_AE_Blur44 = 0x200,
  GDI_AE_ColorBalance = 0x400,
  GDI_AE_DepthBlurNear = 0x800,
  GDI_AE_Pinch = 0x2000,
  GDI_AE_RadialBlur = 0x4000,
  GDI_AE_ColorDiffusion = 0x8000,
  GDI_AE_SmartBlur = 0x10000,
  GDI_AE_SpiralBlur = 0x40000,
  GDI_AE_ColorBurn = 0x80000,
  GDI_AE_Highlight = 0x100000,
  GDI_AE_Monochromatic = 0x200000,
  GDI_AE_Colorize = 0x400000,
  GDI_AE_Overlay = 0x800000,
  GDI_AE_BigBlur = 0x4000000,
  GDI_AE_GodRay = 0x8000000,
  GDI_AE_Glow = 0x10000000,
};

class GDI_AfterEffects {
 public:
  using Hook = void (*)();
  using Callback1 = void (*)(float);
  using Callback2 = void (*)(float, float);
  using Callback3 = void (*)(float, float, float);

  static uint32_t m_status;
  static uint32_t m_ambianceFrozen;
  static uint32_t m_ambianceInGameEdit;
  static Hook m_preBefore2D_CB, m_postBefore2D_CB, m_preAfter2D_CB, m_postAfter2D_CB;
  static Callback3 m_DepthBlur_CB;  // z start, z end, factor
  static Callback1 m_MotionBlur_CB;
  static Callback1 m_Blur_CB;
  static Callback2 m_MotionSmooth_CB;
  static void (*m_ZoomSmooth_CB)(float factor, float x, float y, int32_t rotMode);
  static Callback1 m_RotateSmooth_CB;
  static Callback1 m_Remanence_CB;
  static Callback1 m_Brightness_CB;
  static Callback1 m_Contrast_CB;
  static Callback2 m_ColorBalance_CB;
  static void (*m_Pinch_CB)(const float* values);  // the 11 parameters in index order
  static Callback3 m_Monochromatic_CB;
  static void (*m_BigBlur_CB)(float factor, int32_t highQuality);
  static void (*m_GodRay_CB)(const MATH_tdst_Vector_* lightDirection);
  static Callback3 m_Glow_CB;  // spread, additive intensity, blur kernel

  // Clears the bits, then sets them when `on`.
  static void SetState(uint32_t bits, bool on);
  // Stores the value (truncated for the integer parameters); another effect or index is ignored.
  static void SetParameter(uint32_t effect, uint32_t index, float value);
  // The parameter as a float; 0 for a pair that cannot be read.
  static float GetParameter(uint32_t effect, uint32_t index);
  // Restores every parameter's default (start-up and tests).
  static void ResetParameters();
  static void Before2D();
  static void After2D();
};

// Draws the effect module's torch light inside Before2D; null: none.
extern void (*GDI_gpfn_DrawTorchLight)();

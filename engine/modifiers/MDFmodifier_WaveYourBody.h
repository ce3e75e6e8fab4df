// The wave deformer (type 1): while its geometry is drawn, each vertex moves along one axis by sines of
// its other coordinates, or circles around an axis, with a travelling phase, optional noise on amplitude,
// frequency and speed, weighting by vertex-colour alpha, attenuation with the camera distance and the
// owner's speed, and an expanding ripple. The moved positions go into the display's deformed-vertex
// buffer, which the geometry draw takes instead of the mesh's own; the stored mesh is never touched.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

constexpr uint32_t MDF_Cul_Type_WaveYourBody = 1;

// Flags of the wave.
constexpr uint32_t MDF_Cul_Wave_X = 0x1;
constexpr uint32_t MDF_Cul_Wave_Y = 0x2;
constexpr uint32_t MDF_Cul_Wave_Z = 0x4;
constexpr uint32_t MDF_Cul_Wave_TwoSines = 0x8;
constexpr uint32_t MDF_Cul_Wave_ColorAlpha = 0x10;
constexpr uint32_t MDF_Cul_Wave_InvertAlpha = 0x20;
constexpr uint32_t MDF_Cul_Wave_Noise = 0x40;
constexpr uint32_t MDF_Cul_Wave_Ripple = 0x80;
constexpr uint32_t MDF_Cul_Wave_RandomPhase = 0x100;
constexpr uint32_t MDF_Cul_Wave_Distance = 0x400;

struct MDF_WaveYourBody : MDF_Modifier {
  MDF_WaveYourBody(OBJ_tdst_GameObject_* owner, MDF_WaveYourBody* source);

  void Apply(GEO_tdst_Object_* geometry) override;
  void Unapply(GEO_tdst_Object_*) override {}
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  // A value that may follow noise between itself and its maximum.
  struct Noisy {
    float f_Value, f_Max, f_NoiseFactor, f_NoiseFrequency;
  };
  struct Ripple {
    uint32_t ul_Unused;
    float f_Amplitude, f_Duration, f_CenterX, f_CenterY, f_MaxRadius, f_RingWidth, f_WaveNumber;
  };
  // Every field after the base, copied whole by the duplicate form.
  struct Params {
    uint32_t ul_Flags = MDF_Cul_Wave_Distance;
    float f_Phase = 0.0f;
    Noisy st_Amplitude{1.0f, 1.0f, 1.0f, 1.0f};
    Noisy st_Frequency{1.0f, 1.0f, 1.0f, 1.0f};
    Noisy st_Speed{0.1f, 0.1f, 0.1f, 0.1f};
    int32_t l_ElementFilter = -1;  // sub-material id of the one element to deform; -1 all vertices
    float f_CurAmplitude = 1.0f, f_CurFrequency = 1.0f, f_CurSpeed = 0.1f;
    float f_SpeedLimit = 0.0f;  // 0: no speed rule
    MATH_tdst_Vector_ st_LastPosition{0.0f, 0.0f, 0.0f};
    float f_PrevAmplitude = 1.0f;
    float f_Smoothing = 1.0f;
    float f_StartTime = 0.0f;
    Ripple st_Ripple{0, 0.1f, 2.0f, 0.0f, 0.0f, 5.0f, 1.0f, 5.0f};
    bool b_Restart = true;
    float f_RippleProgress = 0.0f;
    float f_FilePhase = 0.0f;
    float f_RandomPhase = 0.0f;
  };
  Params st;
};

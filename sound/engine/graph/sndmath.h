// The sound engine's fixed-point, decibel and fade-curve maths. Sound reals are 16.16 fixed point;
// volumes are 16.16 dB from 0 (full) down to -96 dB, the silence floor, which every conversion maps to
// a zero gain and back. The conversions avoid logarithms and powers, as on the console.
#pragma once

#include <cstdint>

#include "sound/engine/sndreal.h"

// The curve of a volume fade; any other value stays at -96 dB.
enum _SND_tdeFadeType : int32_t {
  SND_eFadeLinear = 0,     // the progress taken as a linear gain
  SND_eFadeLog = 1,        // linear in decibels
  SND_eFadePow9 = 2,       // 9 dB per halving
  SND_eFadePow12 = 3,
  SND_eFadePow18 = 4,
  SND_eFadePow3 = 5,
  SND_eFadePow4 = 6,
  SND_eFadePow5 = 7,
  SND_eFadeSCurveSoft = 8,
  SND_eFadeSCurveSteep = 9,
  SND_eFadeInvSCurve3 = 10,
  SND_eFadeInvSCurve5 = 11,
};

constexpr int32_t SND_C_VOLUME_SILENCE = -6291456;  // -96 dB
constexpr int32_t SND_C_TIME_NONE = -65536;         // -1.0: no time
constexpr int32_t SND_C_TIME_FINISHED = -131072;    // -2.0: the sound has finished

// ---- Fixed point --------------------------------------------------------------------------------
// (a >> 8) * (b >> 8): the low 8 bits of each are lost.
int32_t SND_fn_rMulRealRealQuickSnd(int32_t a, int32_t b);
// Integer division chosen by magnitude; 0 when a divisor is 0.
int32_t SND_fn_rDivRealRealQuickSnd(int32_t a, int32_t b);
int32_t SND_fn_rAbsRealSnd(int32_t a);
// The integer part shifted left by 8, and the low half read as signed times 256.
void SND_fn_vSndRealTwinToSndReal(int32_t a, int32_t* integer, int32_t* fraction);
int32_t SND_fn_rConvertFloatTimeToRealTime(float time);
float SND_fn_fConvertRealTimeToFloatTime(int32_t time);

// ---- Decibels and gains -------------------------------------------------------------------------
// 16.16 dB to a linear gain with 0 dB = 1 << (bits - 1); 17 bits is a 16.16 gain.
int32_t SND_fn_lConvertDb2LinearVolume(int32_t dB, int32_t bits);
// 16.16 dB to a 16.16 gain.
int32_t SND_fn_rConvertdB2LinearFractionnal(int32_t dB);
// A linear volume in percent (16.16, 100.0 full) to 16.16 dB.
int32_t SND_fn_rConvertLinearVolume2dB(int32_t percent);
// A 16.16 gain in (0, 1) to 16.16 dB.
int32_t ConvertUnitLinearVolumeToDecibelsWithOptimizedLimitCases(int32_t gain);

// ---- Fade curves --------------------------------------------------------------------------------
// The curve's volume (16.16 dB) at progress (16.16, 0..1), in 128 steps.
int32_t fn_rGetVolFadeAttenuation(int32_t progress, _SND_tdeFadeType type);
// Entry i (0..127) of a curve's table; -96 dB for type 0 and unknown types.
int32_t SND_fn_rGetFadeTableEntry(_SND_tdeFadeType type, uint32_t i);

// ---- Other helpers ------------------------------------------------------------------------------
// The arctangent as a fraction of a full turn, in whole degrees by a table.
float SND_fn_fFastAtan(float x);
bool SND_SndFloatEqual(float a, float b, float tolerance);
float calcul_pseudo_d(float a, float b);

// ---- The exact forms ----------------------------------------------------------------------------
// The float quotient times 65536, truncated; 0 when b is 0 (the console divided by zero).
int32_t SND_fn_rDivRealRealSnd(int32_t a, int32_t b);
// The volume of a fade from `from` to `to` (16.16 dB) at progress; a falling fade runs the curve
// backwards in time.
int32_t fn_rGetVolFadeAttenuationFromTo(int32_t progress, _SND_tdeFadeType type, int32_t from, int32_t to);

// The swing curve of pendulums: a value that oscillates as amplitude x sin(phase), with an optional
// fade-in of the amplitude, or that decays linearly to zero; it tells when the value has just turned.
#pragma once

#include <cstdint>

class CRope2D {
 public:
  // Value, previous value and phase 0, not turned, ratio and ratio time 1, finished.
  void Init();
  // Starts a swing: direction < 0 starts at phase pi; ratioTime > 0 fades the amplitude in from ratioInit
  // (a ratioInit outside [0, 1] is reported and used all the same); period is a quarter turn's time.
  void Start(float direction, float ratioTime, float ratioInit, float period);
  // Advances by dt; dt <= 0 takes the phase from the game time, shifted by -dt.
  void Apply(float dt);
  // Works the phase back from the current and previous values, so a restart goes on from where it is.
  void ReInit();

  float f_Value = 0.0f;
  float f_PrevValue = 0.0f;
  uint32_t ul_Turned = 0;
  float f_Ratio = 1.0f;
  float f_Amplitude = 0.0f;
  float f_AmplitudeDeg = 0.0f;  // kept beside the amplitude by the animated-object loader
  float f_Period = 1.0f;
  float f_RatioTime = 1.0f;  // < 0: the decay mode's time scale
  uint32_t ul_Unused = 0;
  uint32_t ul_Finished = 1;
  float f_Phase = 0.0f;
};

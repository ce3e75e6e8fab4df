// Fader: a float decibel volume moved along a fade curve by a sound timer, outside the signal graph.
// The hardware multitrack path keeps one per track volume; the volume is computed when it is read.
#pragma once

#include <cstdint>

#include "sound/engine/graph/sndmath.h"

class Fader {
 public:
  Fader() = default;
  ~Fader();
  Fader(const Fader&) = delete;
  Fader& operator=(const Fader&) = delete;

  bool IsFading() const { return m_hTimer != kNoTimer; }
  // The volume reached now (dB, -96 at the lowest); a fade whose duration has run out ends here, at
  // its target.
  float GetCurrentVolume();
  // Starts from the volume reached now; a duration of 0 or less jumps to the target.
  void SetTargetVolume(float target, float duration, _SND_tdeFadeType type);

 private:
  static constexpr int32_t kNoTimer = -2;
  int32_t m_hTimer = kNoTimer;
  float m_fTargetVolume = 0.0f;
  float m_fStartVolume = 0.0f;
  float m_fCurrentVolume = 0.0f;
  float m_fDuration = 0.0f;
  _SND_tdeFadeType m_eFadeType = SND_eFadeLinear;
};

// The timed fader (see Fader.h).
#include "sound/engine/play/Fader.h"

#include "sound/engine/play/sndplay.h"

// A timer exists only while a fade is running, so a fader at rest has nothing to give back.
Fader::~Fader() {
  if (IsFading()) SND_fn_vDestroyTimer(m_hTimer);
}

float Fader::GetCurrentVolume() {
  if (!IsFading()) return m_fCurrentVolume;
  const float t = static_cast<float>(SND_fn_rGetCurrentTime(m_hTimer)) / 65536.0f;
  if (m_fDuration > t) {
    // Progress is passed as a 16.16 fraction: 1 s into a 4 s fade gives 16384.
    const int32_t volume = fn_rGetVolFadeAttenuationFromTo(
        static_cast<int32_t>(t / m_fDuration * 65536.0f), m_eFadeType,
        static_cast<int32_t>(m_fStartVolume * 65536.0f), static_cast<int32_t>(m_fTargetVolume * 65536.0f));
    m_fCurrentVolume = static_cast<float>(volume) / 65536.0f;
    if (m_fCurrentVolume < -96.0f) m_fCurrentVolume = -96.0f;
  } else {
    m_fCurrentVolume = m_fTargetVolume;
    // Dropping the timer ends the fade, so later reads return the stored target.
    SND_fn_vDestroyTimer(m_hTimer);
    m_hTimer = kNoTimer;
  }
  return m_fCurrentVolume;
}

void Fader::SetTargetVolume(float target, float duration, _SND_tdeFadeType type) {
  // This is read first because it needs the old fade's target, duration and curve, and it may also
  // destroy the timer tested below.
  m_fStartVolume = GetCurrentVolume();
  m_fTargetVolume = target;
  m_fDuration = duration;
  m_eFadeType = type;
  if (duration > 0.0f) {
    if (IsFading()) {
      SND_fn_vResetTimer(m_hTimer);
    } else {
      m_hTimer = SND_fn_hCreateTimer();
    }
    // With no timer left the fade cannot run: the volume jumps.
    if (!IsFading()) m_fCurrentVolume = target;
  } else {
    m_fCurrentVolume = target;
  }
}

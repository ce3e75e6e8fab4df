// The fader tool (see TFader.h).
#include "sound/engine/graph/TFader.h"


// Runs a timed volume change over the samples pulled through it, without touching the samples:
// each pull works out one volume, hands it to the child with SetVolFade and then pulls the child.
// StartFade sets the ends of the fade and a countdown in output frames, so the output format must
// be set before it. GetFadeInfos and SetFadeInfos turn that countdown into a fraction and back.
int32_t TFader::Create_TFader(TFader** out, const _SND_tdstToolFormat& format) {
  return SndTool::Create(out, format, [](TFader*) { return true; });
}

void TFader::Destroy_TFader(TFader** p) { SndTool::Destroy(p); }

void TFader::SetPos(int32_t time) {
  if (m_pChild != nullptr) m_pChild->SetPos(time);
}

float TFader::GetPos() const { return m_pChild != nullptr ? m_pChild->GetPos() : -1.0f; }

void TFader::StartFade(int32_t duration, _SND_tdeFadeType type, int32_t target) {
  if (duration != 0) {
    m_rDuration = duration;
    m_eFadeType = type;
    // At rest the volume is the old target, so this must run before the target is replaced. A
    // running fade instead restarts from the volume it last reached, which avoids a jump.
    if (!m_bFading) m_rCurrentVolume = m_rTargetVolume;
    m_rStartVolume = m_rCurrentVolume;
    // Half a second (32768) at 48000 Hz gives 24000 frames.
    m_lFramesLeft = SND_fn_rMulRealRealSnd(duration, static_cast<int32_t>(m_stOutputFormat.ulFrequency));
    m_rTargetVolume = target;
    m_bFading = 1;
  } else {
    m_bFading = 0;
    m_rTargetVolume = target;
    m_rDuration = 0;
  }
}

void TFader::InitFadeVolume(int32_t volume) {
  m_rTargetVolume = volume;
  m_bFading = 0;
}

bool SND_tdstFadeInfo_::AppendTrack(const SND_tdstFadeInfo_& fade, uint32_t channel) {
  if (ulNbTracks >= SND_C_FADE_INFO_MAX_TRACKS) return false;
  astTracks[ulNbTracks++] = {fade.rProgress,     fade.eFadeType, fade.rDuration,      fade.rStartVolume,
                             fade.rTargetVolume, fade.bFading,   fade.rCurrentVolume, channel};
  return true;
}

SND_tdstFadeInfo_ SND_tdstFadeInfo_::Track(uint32_t i) const {
  const SND_tdstTrackFadeInfo& t = astTracks[i];
  // The braces follow the declaration order of the seven words; the entry count and table keep
  // their defaults. The index is not checked, so it must be below the table size.
  return {t.rProgress, t.eFadeType, t.rDuration, t.rStartVolume, t.rTargetVolume, t.bFading, t.rCurrentVolume};
}

void SND_tdstFadeInfo_::CopyWords(const SND_tdstFadeInfo_& fade) {
  rProgress = fade.rProgress;
  eFadeType = fade.eFadeType;
  rDuration = fade.rDuration;
  rStartVolume = fade.rStartVolume;
  rTargetVolume = fade.rTargetVolume;
  bFading = fade.bFading;
  rCurrentVolume = fade.rCurrentVolume;
}

void TFader::GetFadeInfos(SND_tdstFadeInfo_* info) const {
  const int32_t total = SND_fn_rMulRealRealSnd(static_cast<int32_t>(m_stOutputFormat.ulFrequency), m_rDuration);
  // With 6000 of 24000 frames left the progress is 65536 - 16384 = 49152. The division is skipped
  // when no fade runs, as the total may then be 0.
  info->rProgress = m_bFading ? 65536 - SND_fn_rDivRealRealSnd(m_lFramesLeft, total) : 0;
  info->eFadeType = m_eFadeType;
  info->rDuration = m_rDuration;
  info->rStartVolume = m_rStartVolume;
  info->rTargetVolume = m_rTargetVolume;
  info->bFading = m_bFading;
  info->rCurrentVolume = m_rCurrentVolume;
}

void TFader::SetFadeInfos(const SND_tdstFadeInfo_* info) {
  m_eFadeType = info->eFadeType;
  m_rDuration = info->rDuration;
  m_rStartVolume = info->rStartVolume;
  m_rTargetVolume = info->rTargetVolume;
  m_bFading = info->bFading;
  m_rCurrentVolume = info->rCurrentVolume;
  // Frames are recounted at this tool's own rate, so a fade can continue at another one: 0.5 s at
  // progress 49152 and 44100 Hz leaves 5512 frames.
  m_lFramesLeft = static_cast<int32_t>(static_cast<float>(info->rDuration) / 65536.0f *
                                       (1.0f - static_cast<float>(info->rProgress) / 65536.0f) *
                                       static_cast<float>(m_stOutputFormat.ulFrequency));
}

int32_t TFader::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  *produced = 0;
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  if (m_pChild == nullptr) return SND_TOOL_FAILED;
  int32_t volume = m_rTargetVolume;
  if (m_bFading) {
    const int32_t total = SND_fn_rMulRealRealSnd(static_cast<int32_t>(m_stOutputFormat.ulFrequency), m_rDuration);
    const int32_t left = SND_fn_rDivRealRealSnd(m_lFramesLeft, total);
    volume = fn_rGetVolFadeAttenuationFromTo(65536 - left, m_eFadeType, m_rStartVolume, m_rTargetVolume);
    m_rCurrentVolume = volume;
    // Counts the frames asked for, after the volume was taken, so the volume is that of the
    // buffer's start. With 24000 frames and pulls of 12000, the progress is 0, 0.5, then 1, and
    // the fade ends as the count drops below 0.
    m_lFramesLeft -= static_cast<int32_t>(buffer->ulNbSamples);
    if (m_lFramesLeft < 0) m_bFading = 0;
  }
  // Must come before the pull for the volume to apply to these samples. The offset given by the
  // parent adds in dB.
  m_pChild->SetVolFade(volume + m_rVolumeOffset);
  const int32_t code = m_pChild->GetDataSample(buffer, produced, this);
  if (code == SND_TOOL_END || code == SND_TOOL_DONE) m_eState = eDone;
  return code;
}

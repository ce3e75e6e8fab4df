// Volume and pan (see TVolPan.h).
#include "sound/engine/graph/TVolPan.h"

#include <algorithm>
#include <cstring>

#include "sound/engine/graph/sndmath.h"


namespace {
// The console stored the low 16 bits of each product; gains above 1.0 then wrapped, so the host
// saturates instead.
int16_t Gain14(int16_t x, int32_t g14) {
  // The product needs 64 bits, since a large gain would overflow 32. Unity is 16384: a sample of
  // 20000 at gain 32768 (2.0) gives 40000 and is held at 32767.
  return static_cast<int16_t>(std::clamp<int64_t>((int64_t{x} * g14) >> 14, -32768, 32767));
}
}  // namespace

int32_t TVolPan::Create_TVolPan(TVolPan** out, const _SND_tdstToolFormat& format) {
  return SndTool::Create(out, format, [](TVolPan*) { return true; });
}

void TVolPan::Destroy_TVolPan(TVolPan** p) { SndTool::Destroy(p); }

TVolPan::~TVolPan() {
  if (m_stWork.pData != nullptr) SndTool::Free(m_stWork.pData);
}

bool TVolPan::SetOutputFormat(const _SND_tdstToolFormat& format) {
  if (!CTool::SetOutputFormat(format)) return false;
  m_ulOutFrameBytes = 2 * format.ulNbChannels;
  return true;
}

bool TVolPan::IsInputFormatValid(const _SND_tdstToolFormat& f) const {
  // The channel count may differ from the output's because GetDataSample converts between mono and
  // stereo. The rate must match, as nothing here resamples.
  return f.eSampleType == m_stOutputFormat.eSampleType && f.ulFrequency == m_stOutputFormat.ulFrequency &&
         (f.ulNbChannels == 1 || f.ulNbChannels == 2);
}

bool TVolPan::OnChildAttached(const _SND_tdstToolFormat& format) {
  m_ulInChannels = format.ulNbChannels;
  m_ulInFrameBytes = 2 * format.ulNbChannels;
  return true;
}

// The decibel conversion is done once here, leaving one multiplication per side for each pull. 0
// dB gives exactly 65536, the value GetDataSample tests for to skip even that.
void TVolPan::SetVolFade(int32_t dB) { m_rFadeGain = SND_fn_rConvertdB2LinearFractionnal(dB); }
void TVolPan::SetPos(int32_t time) {
  if (m_pChild != nullptr) m_pChild->SetPos(time);
}
float TVolPan::GetPos() const { return m_pChild != nullptr ? m_pChild->GetPos() : -1.0f; }

void TVolPan::SetVolPan(int32_t left, int32_t right) {
  m_rLeft = left;
  m_rRight = right;
}

void TVolPan::GetVolPan(int32_t& left, int32_t& right) {
  left = m_rLeft;
  right = m_rRight;
}

// These are the gains of the last pull that delivered frames, so a new SetVolPan or SetVolFade
// shows here only after the next such pull.
void TVolPan::GetEffectiveVolPan(int32_t& left, int32_t& right) {
  left = m_rEffectiveLeft;
  right = m_rEffectiveRight;
}

int32_t TVolPan::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  *produced = 0;
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  if (m_pChild == nullptr) return SND_TOOL_FAILED;
  const uint32_t req = buffer->ulNbSamples;
  const uint32_t bytes = req * m_ulInFrameBytes;
  // The work buffer only grows. Its old contents need no copying, because the child refills it on
  // each pull.
  if (bytes > m_ulWorkSize || m_stWork.pData == nullptr) {
    if (m_stWork.pData != nullptr) SndTool::Free(m_stWork.pData);
    m_stWork.pData = SndTool::Alloc(bytes);
    // A failed allocation records size 0, so a later pull tries again.
    m_ulWorkSize = m_stWork.pData != nullptr ? bytes : 0;
    if (m_stWork.pData == nullptr) return SND_TOOL_FAILED;
  }
  m_stWork.ulNbSamples = req;
  uint32_t got = 0;
  const int32_t code = m_pChild->GetDataSample(&m_stWork, &got, this);
  // The output buffer is left unwritten here; the caller must go by the code, not by the frame
  // count.
  if (code == SND_TOOL_SILENCE) {
    *produced = req;
    return SND_TOOL_SILENCE;
  }
  // Frames that arrive with the ending code are still scaled and returned below; the next pull
  // then stops at the state test without reaching the child.
  if (code == SND_TOOL_DONE || code == SND_TOOL_END) m_eState = eDone;
  got = std::min(got, req);
  if (got == 0) return code;
  // Gains are read once per pull, so a change takes effect at a buffer boundary and holds for the
  // whole buffer.
  if (m_rFadeGain == 65536) {
    m_rEffectiveLeft = m_rLeft;
    m_rEffectiveRight = m_rRight;
  } else {
    m_rEffectiveLeft = SND_fn_rMulRealRealSnd(m_rFadeGain, m_rLeft);
    m_rEffectiveRight = SND_fn_rMulRealRealSnd(m_rFadeGain, m_rRight);
  }
  // From 16.16 to the 14-bit fraction Gain14 expects: 65536 >> 2 = 16384.
  m_lLeft14 = m_rEffectiveLeft >> 2;
  m_lRight14 = m_rEffectiveRight >> 2;
  const int16_t* in = static_cast<const int16_t*>(m_stWork.pData);
  int16_t* out = static_cast<int16_t*>(buffer->pData);
  const uint32_t outChannels = m_stOutputFormat.ulNbChannels;
  if (m_ulInChannels == 2) {
    // Stereo input keeps its channels; a mono output takes the left.
    for (uint32_t i = 0; i < got; ++i) {
      if (outChannels == 2) {
        out[i * 2] = Gain14(in[i * 2], m_lLeft14);
        out[i * 2 + 1] = Gain14(in[i * 2 + 1], m_lRight14);
      } else {
        out[i] = Gain14(in[i * 2], m_lLeft14);
      }
    }
  } else if (outChannels == 1) {
    // A mono output applies only the left gain, but the plain copy is taken only when both gains
    // are unity.
    if (m_lLeft14 == 16384 && m_lRight14 == 16384) {
      std::memcpy(out, in, got * 2);
    } else {
      for (uint32_t i = 0; i < got; ++i) out[i] = Gain14(in[i], m_lLeft14);
    }
  } else {
    for (uint32_t i = 0; i < got; ++i) {
      out[i * 2] = Gain14(in[i], m_lLeft14);
      out[i * 2 + 1] = Gain14(in[i], m_lRight14);
    }
  }
  *produced = got;
  return code;
}

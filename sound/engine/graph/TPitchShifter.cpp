// The pitch shifter (see TPitchShifter.h).
#include "sound/engine/graph/TPitchShifter.h"

#include <algorithm>
#include <cstring>

#include "sound/engine/graph/sndmath.h"


int32_t TPitchShifter::Create_TPitchShifter(TPitchShifter** out, const _SND_tdstToolFormat& format) {
  // Nothing is set up here; the work buffer is made by the first pull whose step is not 4096.
  return SndTool::Create(out, format, [](TPitchShifter*) { return true; });
}

void TPitchShifter::Destroy_TPitchShifter(TPitchShifter** p) { SndTool::Destroy(p); }

TPitchShifter::~TPitchShifter() {
  if (m_stWork.pData != nullptr) SndTool::Free(m_stWork.pData);
}

bool TPitchShifter::SetOutputFormat(const _SND_tdstToolFormat& format) {
  // When the base class refuses the format, the channel count and frame size stay as they were.
  if (!CTool::SetOutputFormat(format)) return false;
  m_ulNbChannels = format.ulNbChannels;
  m_ulFrameBytes = 2 * format.ulNbChannels;
  return true;
}

// The channel count must match because input and output frames are walked with one count. The
// frequency may differ, since the step absorbs the ratio.
bool TPitchShifter::IsInputFormatValid(const _SND_tdstToolFormat& f) const {
  return f.eSampleType == m_stOutputFormat.eSampleType && f.ulNbChannels == m_stOutputFormat.ulNbChannels &&
         f.ulFrequency != 0;
}

namespace {

// The step in 4.12 input frames per output frame, held between 1/4096 and 128: a rate word read from a
// damaged resource must not make a step that overflows the work buffer's size or stands still.
// The product is the 16.16 product of pitch and rate ratio, taken whole so that it cannot wrap.
uint32_t StepOf(uint32_t pitch, int32_t ratio) {
  // For example, pitch 4096 (1.0) and ratio 32768 (0.5) give 2048, half an input frame per output
  // frame.
  const int64_t product = (static_cast<int64_t>(pitch) * ratio) >> 16;
  if (product < 1) return 1;
  return product > (128 << 12) ? (128u << 12) : static_cast<uint32_t>(product);
}

}  // namespace

bool TPitchShifter::OnChildAttached(const _SND_tdstToolFormat& format) {
  m_rRateRatio = SND_fn_rDivRealRealSnd(static_cast<int32_t>(format.ulFrequency),
                                        static_cast<int32_t>(m_stOutputFormat.ulFrequency));
  m_ePitchChangeMode = (m_rRateRatio == 16384 || m_rRateRatio == 32768 || (m_rRateRatio & 0xFFFF) == 0)
                           ? eSpecialAllowed
                           : eFree;
  m_ulStep = StepOf(m_ulPitch, m_rRateRatio);
  return true;
}

void TPitchShifter::SetPitch(int32_t pitch) {
  // The pitch arrives as 16.16 and is kept as 4.12, rounded: 98304 (1.5) becomes 6144, and the
  // lower limit 0.008 becomes 33.
  const float x = std::clamp(static_cast<float>(pitch) / 65536.0f, 0.008f, 128.0f);
  m_ulPitch = static_cast<uint32_t>(x * 4096.0f + 0.5f);
  m_ulStep = StepOf(m_ulPitch, m_rRateRatio);
  // The special mode has to be requested after the pitch is set, as any step but 4096 drops it
  // here. Going back to 4096 does not restore it.
  if (m_ulStep != 4096) m_ePitchChangeMode = eFree;
}

bool TPitchShifter::SetPitchChangingMode(e_PitchChangeMode mode) {
  if (mode != eSpecialAllowed) {
    m_ePitchChangeMode = mode;
    return true;
  }
  const uint32_t v = (m_ulStep * static_cast<uint32_t>(m_rRateRatio)) >> 16;
  if (v == 1024 || v == 2048 || (v % 4096) == 0) {
    m_ePitchChangeMode = eSpecialAllowed;
    return true;
  }
  // A refused request does not keep the earlier mode.
  m_ePitchChangeMode = eFree;
  return false;
}

void TPitchShifter::SetPos(int32_t time) {
  if (m_pChild != nullptr) m_pChild->SetPos(time);
}

float TPitchShifter::GetPos() const { return m_pChild != nullptr ? m_pChild->GetPos() : -1.0f; }

// Resamples from the work buffer, starting at the kept fraction, and returns the fraction for the
// next call. The linear path reads frame k + 1 even when the fraction is 0, so the buffer must
// hold one frame past the last position.
uint32_t TPitchShifter::Process(int16_t* out, uint32_t count) {
  const int16_t* s = static_cast<const int16_t*>(m_stWork.pData);
  const uint32_t c = m_ulNbChannels;
  const uint32_t S = m_ulStep;
  uint32_t P = m_ulFraction;
  // From a zero fraction, a whole step lands on input frames only, so they are copied: step 8192
  // takes frames 0, 2, 4.
  if (P == 0 && (S & 4095) == 0 && m_ePitchChangeMode == eSpecialAllowed) {
    const uint32_t k = S >> 12;
    for (uint32_t i = 0; i < count; ++i)
      for (uint32_t ch = 0; ch < c; ++ch) out[i * c + ch] = s[i * k * c + ch];
    return 0;
  }
  const bool fixed = (S == 2048 || S == 1024) && m_ePitchChangeMode == eSpecialAllowed &&
                     m_eInterpolationMode == eFixedFraction;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t k = P >> 12;
    const int32_t f = static_cast<int32_t>(P & 4095);
    for (uint32_t ch = 0; ch < c; ++ch) {
      const int32_t a = s[k * c + ch];
      // The difference is at most 65535 and f at most 4095, so their product fits 32 bits. For d =
      // -1 and f = 2048 the division gives 0, the shift -1.
      const int32_t d = s[(k + 1) * c + ch] - a;
      // The fixed-fraction form divides toward zero; the linear form shifts.
      out[i * c + ch] = static_cast<int16_t>(fixed ? a + (d * f) / 4096 : a + ((d * f) >> 12));
    }
    P += S;
  }
  // Whole frames are dropped because the next work buffer begins at the frame this position falls
  // in.
  return P & 4095;
}

int32_t TPitchShifter::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  *produced = 0;
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  if (m_pChild == nullptr) return SND_TOOL_FAILED;
  const uint32_t N = buffer->ulNbSamples;
  const uint32_t S = m_ulStep;
  if (S == 4096) {
    // The source fills the caller's buffer directly, so the kept history goes stale and must not
    // be joined to later input.
    m_bFresh = 1;
    return m_pChild->GetDataSample(buffer, produced, this);
  }
  const uint32_t F = m_ulFraction;
  // 64 bits are needed: at the largest step, 524288, a request of 8192 frames already reaches
  // 2^32.
  const uint64_t T = F + uint64_t{S} * N;
  const uint32_t I = static_cast<uint32_t>((T >> 12) + 1 + ((T & 4095) != 0 ? 1 : 0));
  if (I * m_ulFrameBytes > m_ulWorkSize || m_stWork.pData == nullptr) {
    // The old contents can go, since the history is held outside this buffer. After a failed
    // allocation the size is 0 and the next pull tries again.
    if (m_stWork.pData != nullptr) SndTool::Free(m_stWork.pData);
    m_stWork.pData = SndTool::Alloc(I * m_ulFrameBytes);
    m_ulWorkSize = m_stWork.pData != nullptr ? I * m_ulFrameBytes : 0;
    if (m_stWork.pData == nullptr) return SND_TOOL_FAILED;
  }
  m_stWork.ulNbSamples = I;
  int16_t* w = static_cast<int16_t*>(m_stWork.pData);
  const uint32_t c = m_ulNbChannels;
  uint32_t history = 0;
  if (!m_bFresh) {
    // A fractional start needs both kept frames; a whole one starts on the last frame alone.
    if (F != 0) {
      for (uint32_t ch = 0; ch < c; ++ch) w[ch] = m_asHistory[0][ch];
      history = 1;
    }
    for (uint32_t ch = 0; ch < c; ++ch) w[history * c + ch] = m_asHistory[1][ch];
    ++history;
  }
  uint32_t E = I > history ? I - history : 0;
  uint32_t got = 0;
  int32_t code = SND_TOOL_OK;
  if (m_bFresh || I > 1) {
    _SND_tdstToolBufferSample request{E, w + history * c};
    code = m_pChild->GetDataSample(&request, &got, this);
    got = std::min(got, E);
  } else {
    E = 0;
  }
  if (code == SND_TOOL_SILENCE) {
    *produced = N;
    // The buffer is not written, and fraction and history do not advance.
    return SND_TOOL_SILENCE;
  }
  if (code == SND_TOOL_NOT_READY || code == SND_TOOL_DONE) return code;
  const uint32_t available = history + got;
  auto keepHistory = [&]() {
    if (available >= 2) {
      for (uint32_t ch = 0; ch < c; ++ch) {
        m_asHistory[0][ch] = w[(available - 2) * c + ch];
        m_asHistory[1][ch] = w[(available - 1) * c + ch];
      }
    } else if (available == 1) {
      for (uint32_t ch = 0; ch < c; ++ch) {
        m_asHistory[0][ch] = m_asHistory[1][ch];
        m_asHistory[1][ch] = w[ch];
      }
    }
    m_bFresh = 0;
  };
  int16_t* out = static_cast<int16_t*>(buffer->pData);
  if (code == SND_TOOL_OK || code == SND_TOOL_END_NEAR || (code == SND_TOOL_END && got == E)) {
    keepHistory();
    m_ulFraction = Process(out, N);
    *produced = N;
    return code;
  }
  if (code == SND_TOOL_PAUSED || code == SND_TOOL_END) {
    // The output stops where the input does; frames past it read silence, never past the buffer.
    std::memset(w + available * c, 0, (I - available) * m_ulFrameBytes);
    // With F = 2048, S = 6144 and 2 frames got after 2 of history, this is 14336 / 6144 + 0.5 =
    // 2.83, so 2 frames come out, at positions 0.5 and 2.
    const float limit = (static_cast<float>(got + 2) * 4096.0f - static_cast<float>(F)) / static_cast<float>(S) + 0.5f;
    const uint32_t count = std::min<uint32_t>(N, limit > 0.0f ? static_cast<uint32_t>(limit) : 0u);
    keepHistory();
    m_ulFraction = Process(out, count);
    *produced = count;
    return code;
  }
  return code;
}

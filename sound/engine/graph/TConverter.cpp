// The converter and the virtual sample (see TConverter.h).
#include "sound/engine/graph/TConverter.h"

#include <cstring>


namespace {
// Converts pulled blocks between 16-bit and float samples and between interleaved and planar
// layout, and stands in for a sample that lasts a set time but has no data. TConverter lets its
// child fill the caller's buffer, converts into its own buffer or one saved by its partner, and
// points buffer->pData at the result, so a caller must read pData again after the pull.
// TVirtualSample only moves a position, a fade countdown and an end warning, and answers with
// codes. Its times are 16.16 seconds, 65536 for one second.
uint32_t SampleBytes(uint32_t type) { return type == 1 ? 2 : type == 2 ? 1 : type == 3 ? 4 : 0; }
}  // namespace

int32_t TConverter::Create_TConverter(TConverter** out, const _SND_tdstToolFormat& format) {
  return SndTool::Create(out, format, [](TConverter*) { return true; });
}

void TConverter::Destroy_TConverter(TConverter** p) { SndTool::Destroy(p); }

TConverter::~TConverter() {
  if (m_pBuffer != nullptr) SndTool::Free(m_pBuffer);
}

bool TConverter::IsOutputFormatValid(const _SND_tdstToolFormat& f) const {
  return (f.eSampleType == 1 || f.eSampleType == 3) && (f.ulNbChannels == 1 || f.ulNbChannels == 2);
}

bool TConverter::IsInputFormatValid(const _SND_tdstToolFormat& f) const {
  // The input's own channel count and rate are the output's; the type and layout may differ.
  if ((f.eSampleType != 1 && f.eSampleType != 3) || f.ulNbChannels != m_stOutputFormat.ulNbChannels ||
      f.ulFrequency != m_stOutputFormat.ulFrequency) {
    return false;
  }
  // Accepting a format also picks the conversion that later pulls use, so a check is not free of
  // effects: the last accepted format decides the mode.
  if (f.eSampleType == m_stOutputFormat.eSampleType) {
    m_eMode = f.ulInterleaved == m_stOutputFormat.ulInterleaved ? eCopy : (f.ulInterleaved ? eToPlanar : eToInterleaved);
  } else {
    m_eMode = f.eSampleType == 3 ? eToInt16 : eToFloatPlanar;
  }
  return true;
}

int32_t TConverter::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  *produced = 0;
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  if (m_pChild == nullptr) return SND_TOOL_FAILED;
  const uint32_t req = buffer->ulNbSamples;
  uint32_t got = 0;
  const int32_t code = m_pChild->GetDataSample(buffer, &got, this);
  // Silence carries no samples, so nothing is converted and pData still points at the caller's
  // buffer.
  if (code == SND_TOOL_SILENCE) {
    *produced = req;
    return code;
  }
  if (code == SND_TOOL_NOT_READY) return code;
  if (code < SND_TOOL_FAILED || code > SND_TOOL_END_NEAR_NO_DATA || code == SND_TOOL_FAILED) return SND_TOOL_FAILED;
  // The last block is still converted below; from the next pull on, DONE is returned without
  // asking the child.
  if (code == SND_TOOL_DONE || code == SND_TOOL_END) m_eState = eDone;
  if (got > req) got = req;
  const uint32_t c = m_stOutputFormat.ulNbChannels;
  const uint32_t samples = req * c;
  // Capacity counts samples over both channels, not frames: 512 stereo frames are 1024 samples, or
  // 4096 bytes as float.
  if (m_pPartner == nullptr && samples > m_ulCapacity) {
    const uint32_t bytes = samples * SampleBytes(m_stOutputFormat.eSampleType);
    uint32_t size = m_ulCapacity * SampleBytes(m_stOutputFormat.eSampleType);
    if (!SndTool::Grow(&m_pBuffer, &size, bytes)) return SND_TOOL_FAILED;
    m_ulCapacity = samples;
  }
  void* dst;
  if (m_pPartner == nullptr) {
    m_pSavedRequestData = buffer->pData;
    dst = m_pBuffer;
  } else {
    // The partner must have saved a request pointer in its own pull before this line; a null one
    // fails the block.
    dst = m_pPartner->m_pSavedRequestData;
  }
  if (dst == nullptr) return SND_TOOL_FAILED;
  const void* src = buffer->pData;
  switch (m_eMode) {
    case eCopy:
      if (src == dst) {
        *produced = got;
        return code;
      }
      std::memmove(dst, src, samples * SampleBytes(m_stOutputFormat.eSampleType));
      break;
    case eToFloatPlanar: {
      const int16_t* in = static_cast<const int16_t*>(src);
      float* out = static_cast<float*>(dst);
      // Planar channels are packed by the frames received, not those requested: with 3 stereo
      // frames, the first channel takes 0 to 2 and the second 3 to 5. The factor is 1 / 32767, so
      // 32767 becomes 1.0.
      for (uint32_t ch = 0; ch < c; ++ch)
        for (uint32_t k = 0; k < got; ++k) out[ch * got + k] = static_cast<float>(in[k * c + ch]) * 3.0518509e-05f;
      break;
    }
    case eToInt16: {
      const float* in = static_cast<const float*>(src);
      int16_t* out = static_cast<int16_t*>(dst);
      // The low 16 bits of the truncated product, as the console kept them (no clamping).
      for (uint32_t ch = 0; ch < c; ++ch)
        for (uint32_t k = 0; k < got; ++k) {
          // Values beyond full scale wrap: 1.5 gives 49150, which is stored as -16386.
          const float v = in[ch * got + k] * 32767.0f;
          // NaN and values outside the 64-bit range become 0, because casting them to an integer
          // is undefined.
          const int64_t t = (v > 9.2e18f || v < -9.2e18f || v != v) ? 0 : static_cast<int64_t>(v);
          out[k * c + ch] = static_cast<int16_t>(static_cast<uint16_t>(t & 0xFFFF));
        }
      break;
    }
    case eToPlanar: {
      const uint32_t* in = static_cast<const uint32_t*>(src);
      uint32_t* out = static_cast<uint32_t*>(dst);
      for (uint32_t ch = 0; ch < c; ++ch)
        for (uint32_t k = 0; k < got; ++k) out[ch * got + k] = in[k * c + ch];
      break;
    }
    case eToInterleaved: {
      const uint32_t* in = static_cast<const uint32_t*>(src);
      uint32_t* out = static_cast<uint32_t*>(dst);
      for (uint32_t ch = 0; ch < c; ++ch)
        for (uint32_t k = 0; k < got; ++k) out[k * c + ch] = in[ch * got + k];
      break;
    }
    default:
      *produced = got;
      return code;
  }
  buffer->pData = dst;
  *produced = got;
  return code;
}

int32_t TVirtualSample::Create_TVirtualSample(TVirtualSample** out, const _SND_tdstToolFormat& format,
                                              const _SND_tdstLoopSampleInfo& loop, uint32_t inputFrequency) {
  return SndTool::Create(out, format, [&](TVirtualSample* t) {
    // The rate has to be set first, as SetLoopSampleInfo divides by it and refuses a rate of 0.
    t->SetInputFrequency(inputFrequency);
    return t->SetLoopSampleInfo(loop);
  });
}

void TVirtualSample::Destroy_TVirtualSample(TVirtualSample** p) { SndTool::Destroy(p); }

bool TVirtualSample::SetLoopSampleInfo(const _SND_tdstLoopSampleInfo& loop) {
  // A length without a rate has no duration: refused like a length of 0.
  if (loop.ulLength == 0 || m_ulInputFrequency == 0) return false;
  m_ulLength = loop.ulLength;
  // The length is kept as time because it is counted at the input rate while pulls count frames at
  // the output rate. 96000 samples at 48000 Hz give 2 seconds, 131072.
  m_rLength = SND_fn_rDivRealRealSnd(static_cast<int32_t>(m_ulLength), static_cast<int32_t>(m_ulInputFrequency));
  return true;
}

float TVirtualSample::GetPos() const {
  // Once done, m_rPosition holds a marker and not a time, so it must not be converted.
  if (m_eState == eDone) return -2.0f;
  return SND_fn_fConvertRealTimeToFloatTime(m_rPosition);
}

void TVirtualSample::StartFade(int32_t duration, _SND_tdeFadeType type, int32_t target) {
  m_bFading = 1;
  m_rFadeLeft = duration;
  m_rDuration = duration;
  m_eFadeType = type;
  m_rTargetVolume = target;
}

void TVirtualSample::GetFadeInfos(SND_tdstFadeInfo_* info) const {
  info->bFading = m_bFading;
  info->eFadeType = m_eFadeType;
  // The progress field carries the time left, not the time elapsed; SetFadeInfos reads it back the
  // same way, so a running fade can move to another sample.
  info->rProgress = m_rFadeLeft;
  info->rDuration = m_rDuration;
  info->rStartVolume = m_rStartVolume;
  info->rTargetVolume = m_rTargetVolume;
  // The fade position runs from 0 to 65536: with a quarter of the duration left it is 65536 -
  // 16384 = 49152. A zero duration skips the division, and without a fade the volume reads 0.
  info->rCurrentVolume = (m_bFading && m_rDuration != 0)
                             ? fn_rGetVolFadeAttenuationFromTo(65536 - SND_fn_rDivRealRealSnd(m_rFadeLeft, m_rDuration),
                                                               m_eFadeType, m_rStartVolume, m_rTargetVolume)
                             : 0;
}

void TVirtualSample::SetFadeInfos(const SND_tdstFadeInfo_* info) {
  m_bFading = info->bFading;
  m_eFadeType = info->eFadeType;
  m_rFadeLeft = info->rProgress;
  m_rDuration = info->rDuration;
  m_rTargetVolume = info->rTargetVolume;
  m_rStartVolume = info->rStartVolume;
}

int32_t TVirtualSample::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  *produced = 0;
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  const int32_t freq = static_cast<int32_t>(m_stOutputFormat.ulFrequency);
  const int32_t t = SND_fn_rDivRealRealSnd(static_cast<int32_t>(buffer->ulNbSamples), freq);
  // A block that ends exactly at the length still counts as full, and the end comes on the next
  // pull. With length 65536, position 49152 and a block of 32768, 16384 is left, which is 12000
  // frames at 48000 Hz.
  if (m_rLength < m_rPosition + t) {
    const int32_t left = SND_fn_rMulRealRealSnd(m_rLength - m_rPosition, freq);
    *produced = left > 0 ? static_cast<uint32_t>(left) : 0;
    m_eState = eDone;
    m_rPosition = SND_C_TIME_FINISHED;
    m_bEndWarned = 0;
    return SND_TOOL_END_NO_DATA;
  }
  m_rPosition += t;
  if (m_bFading) {
    // The fade runs on played time, so it stands still while the sample is paused.
    m_rFadeLeft -= t;
    if (m_rFadeLeft <= 0) m_bFading = 0;
  }
  *produced = buffer->ulNbSamples;
  // The near-end code is given once, on the first block that leaves less than m_rEndWarningTime;
  // the flag makes later blocks plain silence.
  if (m_rLength - m_rPosition >= m_rEndWarningTime || m_bEndWarned) return SND_TOOL_SILENCE;
  m_bEndWarned = 1;
  return SND_TOOL_END_NEAR_NO_DATA;
}

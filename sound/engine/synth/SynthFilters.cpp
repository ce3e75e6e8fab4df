// The synthesis filters (see SynthFilters.h).
#include "sound/engine/synth/SynthFilters.h"

#include <cmath>
#include <cstring>
#include <new>

// Clamps to the 16-bit range and otherwise drops the fraction toward zero: 1.9 gives 1, -1.9 gives
// -1 and 40000 gives 32767. The test for no number has to come first, because such a value fails
// both range tests and would reach the cast, whose result is then undefined.
int16_t SND_SynthFloatToShort(float v) {
  // A filter driven past float range by its data gives no number: it is written as silence.
  if (v != v) return 0;
  if (v >= 32767.0f) return 32767;
  if (v < -32768.0f) return -32768;
  return static_cast<int16_t>(v);
}

// ---- Shared part ----------------------------------------------------------------------------------

TSynthFilterBase::~TSynthFilterBase() {
  if (m_stInput.pData != nullptr) SndTool::Free(m_stInput.pData);
}

bool TSynthFilterBase::IsInputFormatValid(const _SND_tdstToolFormat& f) const {
  // The channel count is left out on purpose of the comparison; OnChildAttached derives the input
  // frame size from it instead.
  return f.eSampleType == m_stOutputFormat.eSampleType && f.ulFrequency == m_stOutputFormat.ulFrequency;
}

bool TSynthFilterBase::IsOutputFormatValid(const _SND_tdstToolFormat& f) const {
  return f.eSampleType == 1 && f.ulNbChannels == 1 && f.ulFrequency != 0;
}

bool TSynthFilterBase::OnChildAttached(const _SND_tdstToolFormat& format) {
  // Two bytes per 16-bit sample, so a stereo child gives 4. PrepareBuffers depends on this value,
  // so a child must be attached before the first pull.
  m_ulInFrameBytes = 2 * format.ulNbChannels;
  return true;
}

float TSynthFilterBase::GetPos() const { return m_pChild != nullptr ? m_pChild->GetPos() : -1.0f; }

bool TSynthFilterBase::PrepareBuffers(uint32_t count) {
  // Multiplied in 64 bits: 0x40000000 frames of 4 bytes would wrap to 0 in 32 bits, but are
  // refused here.
  const uint64_t bytes = uint64_t{count} * m_ulInFrameBytes;
  if (bytes > 0xFFFFFFFFu) return false;
  return SndTool::Grow(&m_stInput.pData, &m_ulInputSize, static_cast<uint32_t>(bytes));
}

int32_t TSynthFilterBase::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  if (m_eState != eRunning) {
    *produced = 0;
    return m_eState == eDone ? SND_TOOL_DONE : m_eState == ePaused ? SND_TOOL_PAUSED : SND_TOOL_FAILED;
  }
  const uint32_t count = buffer->ulNbSamples;
  // Without a child or room for its frames there is nothing to filter.
  if (m_pChild == nullptr || !PrepareBuffers(count)) {
    *produced = 0;
    return SND_TOOL_FAILED;
  }
  m_stInput.ulNbSamples = count;
  uint32_t got = 0;
  const int32_t code = m_pChild->GetDataSample(&m_stInput, &got, this);
  // DSP runs only on this answer, over the full count. For any other code the filter's history
  // stays as the last good block left it.
  if (code == SND_TOOL_OK) {
    DSP(static_cast<const int16_t*>(m_stInput.pData), static_cast<int16_t*>(buffer->pData), count);
    *produced = count;
    return SND_TOOL_OK;
  }
  // Silence and failure pass through and leave the state where it was.
  if (code == SND_TOOL_SILENCE || code == SND_TOOL_FAILED) {
    *produced = got;
    return code;
  }
  *produced = 0;
  return code;
}

// ---- IIR ----------------------------------------------------------------------------------------

int32_t TIIRFilter::Create_TIIRFilter(TIIRFilter*& out, const _SND_tdstToolFormat& format) {
  TIIRFilter* tool = nullptr;
  if (SndTool::Create(&tool, format, [](TIIRFilter*) { return true; }) != 0) return -1;
  out = tool;
  return 0;
}

void TIIRFilter::Destroy_TIIRFilter(TIIRFilter*& p) { SndTool::Destroy(&p); }

TIIRFilter::~TIIRFilter() {
  FreeInfo();
  if (m_pfOutput != nullptr) SndTool::Free(m_pfOutput);
}

void TIIRFilter::FreeInfo() {
  if (m_pInfo == nullptr) return;
  // The four arrays share one block.
  if (m_pInfo->a != nullptr) SndTool::Free(m_pInfo->a);
  SndTool::Free(m_pInfo);
  m_pInfo = nullptr;
}

// The old coefficients go first, so null coefs, which count as success, and every failure leave
// the filter without any, and DSP then writes silence. A new set starts with cleared histories.
bool TIIRFilter::SetParam(const _tdstSynthFilterCoefList* coefs) {
  FreeInfo();
  if (coefs == nullptr) return true;
  void* memory = SndTool::Alloc(sizeof(CFilterInfo));
  if (memory == nullptr) return false;
  CFilterInfo* info = new (memory) CFilterInfo{coefs->ulNbCoefs, nullptr, nullptr, nullptr, nullptr};
  const uint32_t n = coefs->ulNbCoefs;
  if (n > 0) {
    // Sixteen bytes per coefficient: four arrays of 4-byte floats.
    if (uint64_t{n} * 16 > 0xFFFFFFFFu || coefs->pCoefs == nullptr) {
      SndTool::Free(info);
      return false;
    }
    float* block = static_cast<float*>(SndTool::Alloc(n * 16));
    if (block == nullptr) {
      SndTool::Free(info);
      return false;
    }
    // One block laid out as a, b, x, y. With n = 3 they start at floats 0, 3, 6 and 9; a is the
    // block's start, which is why FreeInfo frees only a.
    info->a = block;
    info->b = block + n;
    info->x = block + 2 * n;
    info->y = block + 3 * n;
    for (uint32_t k = 0; k < n; ++k) {
      info->a[k] = coefs->pCoefs[k];
      // b is 1 followed by zeros, so only the current input counts and the filter is y[i] = x[i] -
      // a[1]*y[i-1] - a[2]*y[i-2] and so on. a[0] is stored but not used by DSP.
      info->b[k] = k == 0 ? 1.0f : 0.0f;
      info->x[k] = 0.0f;
      info->y[k] = 0.0f;
    }
  }
  m_pInfo = info;
  return true;
}

bool TIIRFilter::PrepareBuffers(uint32_t count) {
  if (!TSynthFilterBase::PrepareBuffers(count)) return false;
  if (uint64_t{count} * 4 > 0xFFFFFFFFu) return false;
  return SndTool::Grow(reinterpret_cast<void**>(&m_pfOutput), &m_ulOutputSize, count * 4);
}

void TIIRFilter::DSP(const int16_t* in, int16_t* out, uint32_t count) {
  const CFilterInfo* info = m_pInfo;
  if (info == nullptr || info->ulN == 0) {
    std::memset(out, 0, size_t{count} * 2);
    return;
  }
  const uint32_t n = info->ulN;
  float* y = m_pfOutput;
  for (uint32_t i = 0; i < count; ++i) {
    float acc = 0.0f;
    // Inputs x[i-k]: from this pull, then from the history (most recent first).
    for (uint32_t k = 0; k < n; ++k) {
      // With i = 1 and k = 3 the input wanted lies two before this pull, which is x[1] in the
      // history.
      const float x = k <= i ? static_cast<float>(in[i - k]) : info->x[k - i - 1];
      acc += info->b[k] * x;
    }
    for (uint32_t k = 1; k < n; ++k) {
      const float prev = k <= i ? y[i - k] : info->y[k - i - 1];
      acc -= info->a[k] * prev;
    }
    // Kept as an unclamped float, so that feedback does not pick up the rounding of the 16-bit
    // output. With n = 2 and a[1] = -0.5, inputs 100 and 0 give 100 and 50.
    y[i] = acc;
  }
  // The newest n inputs and outputs become the histories, older ones kept from before.
  if (count >= n) {
    for (uint32_t k = 0; k < n; ++k) {
      info->x[k] = static_cast<float>(in[count - 1 - k]);
      info->y[k] = y[count - 1 - k];
    }
  } else {
    // The ranges overlap, hence memmove. With n = 4 and count = 1, entries 0 to 2 move to 1 to 3
    // and the newest sample takes entry 0.
    std::memmove(info->x + count, info->x, size_t{n - count} * 4);
    std::memmove(info->y + count, info->y, size_t{n - count} * 4);
    for (uint32_t k = 0; k < count; ++k) {
      info->x[k] = static_cast<float>(in[count - 1 - k]);
      info->y[k] = y[count - 1 - k];
    }
  }
  for (uint32_t i = 0; i < count; ++i) out[i] = SND_SynthFloatToShort(y[i]);
}

// ---- Butterworth low-pass -------------------------------------------------------------------------

int32_t TBW2LowPassFilter::Create_TBW2LowPassFilter(TBW2LowPassFilter*& out, const _SND_tdstToolFormat& format) {
  TBW2LowPassFilter* tool = nullptr;
  if (SndTool::Create(&tool, format, [](TBW2LowPassFilter*) { return true; }) != 0) return -1;
  out = tool;
  return 0;
}

void TBW2LowPassFilter::Destroy_TBW2LowPassFilter(TBW2LowPassFilter*& p) { SndTool::Destroy(&p); }

void TBW2LowPassFilter::SetParam(float cutOff) {
  // Skips the tangent when nothing changed. A new cut-off replaces the coefficients but keeps the
  // past samples, so the signal carries on.
  if (cutOff == m_fCutOff) return;
  m_fCutOff = cutOff;
  ComputeFilter();
}

// Second-order Butterworth by the bilinear transform, meant for cut-offs below half the rate. At a
// quarter of the rate k = 1 and s = 1.414, so norm and B0 are 0.293, B1 is 0.586, A1 is about 0
// and A2 is 0.172; a constant input then passes with gain 1.
void TBW2LowPassFilter::ComputeFilter() {
  const float fs = static_cast<float>(m_stOutputFormat.ulFrequency);
  const float k = static_cast<float>(std::tan(static_cast<double>(3.14159265f * m_fCutOff / fs)));
  const float s = static_cast<float>(2.0 * std::cos(static_cast<double>(0.785398163f)));
  const float norm = 1.0f / (1.0f + s * k + k * k);
  m_fB0 = k * k * norm;
  m_fB1 = 2.0f * m_fB0;
  m_fB2 = m_fB0;
  m_fA1 = 2.0f * (k * k - 1.0f) * norm;
  m_fA2 = (1.0f - s * k + k * k) * norm;
}

void TBW2LowPassFilter::DSP(const int16_t* in, int16_t* out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const float x = static_cast<float>(in[i]);
    const float y = m_fB2 * m_fX2 + (m_fB0 * x + m_fB1 * m_fX1) - m_fA1 * m_fY1 - m_fA2 * m_fY2;
    // The older value moves first; the other way round both output memories would hold the new y.
    m_fY2 = m_fY1;
    m_fY1 = y;
    m_fX2 = m_fX1;
    m_fX1 = x;
    out[i] = SND_SynthFloatToShort(y);
  }
}

// The modal resonators (see SynthResonators.h).
#include "sound/engine/synth/SynthResonators.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "sound/engine/synth/SynthFilters.h"

namespace {

// The 16-bit level below which a bank neither hears its input nor rings.
constexpr int32_t kAudible = 32;
constexpr double kPi = 3.14159265358979323846;

// ComputeFilter divides by the rate, so a format with a zero frequency is refused here before any
// mode is worked out from it.
bool IsMonoPcm(const _SND_tdstToolFormat& f) { return f.eSampleType == 1 && f.ulNbChannels == 1 && f.ulFrequency != 0; }

}  // namespace

// ---- One bank ----------------------------------------------------------------------------------------

int32_t TModalResonator::Create_TModalResonator(TModalResonator*& out, const _SND_tdstToolFormat& format) {
  TModalResonator* tool = nullptr;
  if (SndTool::Create(&tool, format, [](TModalResonator*) { return true; }) != 0) return -1;
  out = tool;
  return 0;
}

void TModalResonator::Destroy_TModalResonator(TModalResonator*& p) { SndTool::Destroy(&p); }

TModalResonator::~TModalResonator() {
  if (m_stInput.pData != nullptr) SndTool::Free(m_stInput.pData);
  if (m_pfAccumulator != nullptr) SndTool::Free(m_pfAccumulator);
  if (m_pModes != nullptr) SndTool::Free(m_pModes);
}

bool TModalResonator::IsInputFormatValid(const _SND_tdstToolFormat& f) const {
  return f.eSampleType == m_stOutputFormat.eSampleType && f.ulFrequency == m_stOutputFormat.ulFrequency;
}

bool TModalResonator::IsOutputFormatValid(const _SND_tdstToolFormat& f) const { return IsMonoPcm(f); }

// Samples are two bytes, so a one-channel child gives 2 bytes a frame and a two-channel child 4.
// GetDataSample sizes its input buffer from this value.
bool TModalResonator::OnChildAttached(const _SND_tdstToolFormat& format) {
  m_ulInFrameBytes = 2 * format.ulNbChannels;
  return true;
}

float TModalResonator::GetPos() const { return m_pChild != nullptr ? m_pChild->GetPos() : -1.0f; }

// The gain takes effect at once, but the modes are recomputed only when the list's address
// changes. Editing the contents of the current list in place therefore has no effect on the modes.
bool TModalResonator::SetParam(float gain, const _tdstSynthHarmonicList* list) {
  m_fGain = gain;
  if (list == m_pHarmonics) return true;
  m_pHarmonics = list;
  return ComputeFilter();
}

bool TModalResonator::ComputeFilter() {
  if (m_pHarmonics == nullptr) return true;
  const uint32_t n = m_pHarmonics->ulNbHarmonics;
  // The mode array only grows. The old one is freed before the new one is requested because its
  // ringing state would be cleared anyway, and capacity and count drop to zero first so that a
  // failure below leaves no modes pointing at freed memory.
  if (n > m_ulModeCapacity) {
    if (m_pModes != nullptr) SndTool::Free(m_pModes);
    m_pModes = nullptr;
    m_ulModeCapacity = 0;
    m_ulNbModes = 0;
    if (uint64_t{n} * sizeof(ResonFilterInfo) > 0xFFFFFFFFu) return false;
    m_pModes = static_cast<ResonFilterInfo*>(SndTool::Alloc(n * static_cast<uint32_t>(sizeof(ResonFilterInfo))));
    // Without room the bank has no modes: it passes nothing rather than writing past its array.
    if (m_pModes == nullptr) return false;
    m_ulModeCapacity = n;
  }
  // A changed count clears the ringing state, while an equal count keeps y1 and y2, so a new list
  // with as many modes carries on from the current ringing without a jump to zero. After a
  // reallocation the count is 0, so the fresh memory is always cleared here.
  if (n != m_ulNbModes && n != 0)
    for (uint32_t i = 0; i < n; ++i) m_pModes[i].y1 = m_pModes[i].y2 = 0.0f;
  m_ulNbModes = n;
  const float fs = static_cast<float>(m_stOutputFormat.ulFrequency);
  for (uint32_t i = 0; i < n; ++i) {
    const _tdstSynthHarmonic& h = m_pHarmonics->pHarmonics[i];
    // The decay rate is per second and must be negative for the mode to die away: r is the factor
    // by which the ringing shrinks with each sample.
    const float r = static_cast<float>(std::exp(static_cast<double>(h.fDecayRate / fs)));
    const float w = static_cast<float>(2.0 * kPi) * h.fFrequency / fs;
    ResonFilterInfo& m = m_pModes[i];
    m.c0 = r * r;
    m.c1 = 2.0f * static_cast<float>(std::cos(static_cast<double>(w))) * r;
    // The factor r * sin(w) cancels the two-pole filter's own gain, so a unit impulse rings as
    // amplitude * r^n * sin(n * w), with n counted from 1. A mode at or above half the sample rate
    // would alias, so it gets no input; its coefficients are still set, so state kept from before
    // decays as usual.
    m.g = h.fFrequency < fs / 2.0f ? h.fAmplitude * r * static_cast<float>(std::sin(static_cast<double>(w))) : 0.0f;
  }
  return true;
}

// Decides whether a block is worth computing. One input sample at 32 or more is enough, and so is
// one mode whose last two outputs reach that level. Both outputs are tested because a ringing mode
// can be near zero in one sample and well away from it in the next. The mode levels are taken
// before m_fGain is applied.
bool TModalResonator::IsProcessingNecessary(const int16_t* in, uint32_t count, bool silent) const {
  if (!silent)
    for (uint32_t i = 0; i < count; ++i)
      if (std::abs(static_cast<int32_t>(in[i])) >= kAudible) return true;
  for (uint32_t i = 0; i < m_ulNbModes; ++i)
    if (std::fabs(m_pModes[i].y1) >= kAudible || std::fabs(m_pModes[i].y2) >= kAudible) return true;
  return false;
}

// Runs the modes one after the other over the whole block and sums them in floats, so that only
// the total is scaled and converted to 16 bits. The accumulator must already hold count floats,
// which GetDataSample ensures.
void TModalResonator::DSP(const int16_t* in, int16_t* out, uint32_t count) {
  float* acc = m_pfAccumulator;
  std::memset(acc, 0, size_t{count} * 4);
  for (uint32_t m = 0; m < m_ulNbModes; ++m) {
    ResonFilterInfo& f = m_pModes[m];
    float y1 = f.y1, y2 = f.y2;
    for (uint32_t i = 0; i < count; ++i) {
      // With r = 0.9, amplitude 1 and a frequency of a quarter of the sample rate, c0 is 0.81, c1
      // is 0 and g is 0.9. An input of 1000 followed by zeros then gives 900, 0, -729: one
      // half-turn of the wave, shrunk by 0.81 over two samples.
      const float h = f.g * static_cast<float>(in[i]) + (f.c1 * y1 - f.c0 * y2);
      acc[i] += h;
      y2 = y1;
      y1 = h;
    }
    // The locals go back into the mode so that the next block continues the same wave; without
    // this, each block would restart from the old state.
    f.y1 = y1;
    f.y2 = y2;
  }
  for (uint32_t i = 0; i < count; ++i) out[i] = SND_SynthFloatToShort(acc[i] * m_fGain);
}

// Pulls one block from the child and filters it. The output buffer is written only when
// SND_TOOL_OK is returned, so on SND_TOOL_SILENCE the caller must not read samples from it.
int32_t TModalResonator::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  if (m_eState != eRunning) {
    *produced = 0;
    return m_eState == eDone ? SND_TOOL_DONE : m_eState == ePaused ? SND_TOOL_PAUSED : SND_TOOL_FAILED;
  }
  const uint32_t count = buffer->ulNbSamples;
  const uint64_t inBytes = (uint64_t{count} + 1) * m_ulInFrameBytes;
  // The order matters: a missing child or a byte size beyond 32 bits stops the test before Grow is
  // called, and ready then also guards the use of m_pChild further down.
  bool ready = m_pChild != nullptr && inBytes <= 0xFFFFFFFFu &&
               SndTool::Grow(&m_stInput.pData, &m_ulInputSize, static_cast<uint32_t>(inBytes));
  // m_ulLastCount is the accumulator's capacity in samples, not the size of the last request. The
  // new array is obtained before the old one is freed, so a failed allocation leaves the pointer
  // and the capacity in agreement.
  if (ready && count > m_ulLastCount) {
    void* grown = SndTool::Alloc(count * 4);
    if (grown == nullptr) {
      ready = false;
    } else {
      if (m_pfAccumulator != nullptr) SndTool::Free(m_pfAccumulator);
      m_pfAccumulator = static_cast<float*>(grown);
      m_ulLastCount = count;
    }
  }
  if (!ready) {
    *produced = 0;
    return SND_TOOL_FAILED;
  }
  m_stInput.ulNbSamples = count;
  uint32_t got = 0;
  const int32_t code = m_pChild->GetDataSample(&m_stInput, &got, this);
  int16_t* in = static_cast<int16_t*>(m_stInput.pData);
  if (code == SND_TOOL_OK || code == SND_TOOL_SILENCE) {
    const bool silent = code == SND_TOOL_SILENCE;
    // A silent child need not have written its buffer, yet the modes may still be ringing and DSP
    // would read it, so it is zeroed first.
    if (silent) std::memset(in, 0, size_t{count} * 2);
    const bool necessary = IsProcessingNecessary(in, count, silent);
    // Done is decided anew with each block: a bank that has fallen quiet reports done, and audible
    // input on a later pull makes it active again. While a block is skipped the modes keep their
    // small leftover values.
    m_bDone = necessary ? 0 : 1;
    *produced = count;
    if (!necessary) return SND_TOOL_SILENCE;
    DSP(in, static_cast<int16_t*>(buffer->pData), count);
    return SND_TOOL_OK;
  }
  if (code == SND_TOOL_FAILED) {
    *produced = got;
    return code;
  }
  *produced = 0;
  return code;
}

// ---- Shared banks ------------------------------------------------------------------------------------

TMultiModalResonator::CSharedResonator::CSharedResonator(const _tdstSynthHarmonicList* list,
                                                         const _SND_tdstToolFormat& format)
    : m_stFormat(format), m_pHarmonics(list) {
  // The bank either has both tools joined or neither, which is why HasTools looks at the resonator
  // alone. The list is only recorded here; the resonator gets its modes from the first SetParam.
  if (TModalResonator::Create_TModalResonator(m_pResonator, format) != 0) m_pResonator = nullptr;
  if (TAdder::Create_TAdder(&m_pInputMixer, format) != 0) m_pInputMixer = nullptr;
  if (m_pResonator == nullptr || m_pInputMixer == nullptr || m_pResonator->AddChild(m_pInputMixer) != 0) {
    TModalResonator::Destroy_TModalResonator(m_pResonator);
    TAdder::Destroy_TAdder(&m_pInputMixer);
  }
}

TMultiModalResonator::CSharedResonator::~CSharedResonator() {
  TModalResonator::Destroy_TModalResonator(m_pResonator);
  TAdder::Destroy_TAdder(&m_pInputMixer);
  // Only the child records belong to the bank. The excitation tools they point to are not
  // destroyed here.
  for (uint32_t i = 0; i < m_children.Size(); ++i) SndTool::Free(m_children[i]);
}

// Registers the tool in the input mixer and keeps a record that ties the caller's id to the
// mixer's index. The record's memory is taken first and an empty slot is pushed before it is
// filled, so each failure can be undone and leaves the bank as it was.
int32_t TMultiModalResonator::CSharedResonator::AddChild(CTool* tool, int32_t id) {
  if (!HasTools()) return -1;
  void* memory = SndTool::Alloc(sizeof(CMMRChild));
  if (memory == nullptr) return -1;
  const int32_t index = m_pInputMixer->AddChild(tool);
  if (index == -1 || !m_children.PushBack(nullptr)) {
    if (index != -1) m_pInputMixer->RemoveChild(index);
    SndTool::Free(memory);
    return -1;
  }
  m_children[m_children.Size() - 1] = new (memory) CMMRChild{tool, id, index};
  return index;
}

TMultiModalResonator::CMMRChild* TMultiModalResonator::CSharedResonator::GetChild(int32_t id) {
  for (uint32_t i = 0; i < m_children.Size(); ++i)
    if (m_children[i]->lId == id) return m_children[i];
  return nullptr;
}

bool TMultiModalResonator::CSharedResonator::RemoveChild(int32_t id) {
  for (uint32_t i = 0; i < m_children.Size(); ++i) {
    CMMRChild* child = m_children[i];
    if (child->lId != id) continue;
    // The index is copied out because the record is freed before the mixer is told to drop the
    // input.
    const int32_t index = child->lInputIndex;
    m_children.Erase(i);
    SndTool::Free(child);
    // A null list marks the bank as free, so GetSharedResonator can hand it to another list. The
    // resonator itself stays attached to the output, so its tail can still ring out.
    if (m_children.Size() == 0) m_pHarmonics = nullptr;
    m_pInputMixer->RemoveChild(index);
    return true;
  }
  return false;
}

bool TMultiModalResonator::CSharedResonator::SetParam(float gain, const _tdstSynthHarmonicList* list) {
  return m_pResonator != nullptr && m_pResonator->SetParam(gain, list);
}

// ---- The multimodal resonator ----------------------------------------------------------------------------

int32_t TMultiModalResonator::Create_TMultiModalResonator(TMultiModalResonator*& out,
                                                          const _SND_tdstToolFormat& format) {
  TMultiModalResonator* tool = nullptr;
  if (SndTool::Create(&tool, format, [](TMultiModalResonator* t) { return t->CreateTools(); }) != 0) return -1;
  out = tool;
  return 0;
}

void TMultiModalResonator::Destroy_TMultiModalResonator(TMultiModalResonator*& p) { SndTool::Destroy(&p); }

bool TMultiModalResonator::CreateTools() { return TAdder::Create_TAdder(&m_pOutputMixer, m_stOutputFormat) == 0; }

TMultiModalResonator::~TMultiModalResonator() {
  // The output mixer goes first, as it has the banks' resonators as children. The banks were built
  // by placement new in SndTool memory, hence the explicit destructor call before Free.
  TAdder::Destroy_TAdder(&m_pOutputMixer);
  for (uint32_t i = 0; i < m_shared.Size(); ++i) {
    m_shared[i]->~CSharedResonator();
    SndTool::Free(m_shared[i]);
  }
}

bool TMultiModalResonator::IsInputFormatValid(const _SND_tdstToolFormat& f) const {
  return f.eSampleType == m_stOutputFormat.eSampleType && f.ulFrequency == m_stOutputFormat.ulFrequency;
}

bool TMultiModalResonator::IsOutputFormatValid(const _SND_tdstToolFormat& f) const { return IsMonoPcm(f); }

// Not a pure lookup: when no bank has the list, the first free one is bound to it. The full search
// for a match comes first so that a list never gets a second bank while it has one. With banks
// holding A, nothing and B, asking for B returns the third and asking for C binds the second.
TMultiModalResonator::CSharedResonator* TMultiModalResonator::GetSharedResonator(const _tdstSynthHarmonicList* list) {
  for (uint32_t i = 0; i < m_shared.Size(); ++i)
    if (list != nullptr && m_shared[i]->m_pHarmonics == list) return m_shared[i];
  for (uint32_t i = 0; i < m_shared.Size(); ++i)
    if (m_shared[i]->m_pHarmonics == nullptr) {
      m_shared[i]->m_pHarmonics = list;
      return m_shared[i];
    }
  return nullptr;
}

TMultiModalResonator::CSharedResonator* TMultiModalResonator::TakeSharedResonator(
    const _tdstSynthHarmonicList* list) {
  CSharedResonator* shared = GetSharedResonator(list);
  if (shared != nullptr) return shared;
  if (m_pOutputMixer == nullptr) return nullptr;
  void* memory = SndTool::Alloc(sizeof(CSharedResonator));
  if (memory == nullptr) return nullptr;
  shared = new (memory) CSharedResonator(list, m_stOutputFormat);
  // PushBack is the last step of the test that follows, so a bank that fails has never entered
  // m_shared and only its output connection has to be undone.
  if (shared->HasTools()) shared->m_lOutputIndex = m_pOutputMixer->AddChild(shared->m_pResonator);
  // A bank that cannot reach the output is of no use: it is not kept.
  if (!shared->HasTools() || shared->m_lOutputIndex == -1 || !m_shared.PushBack(shared)) {
    if (shared->m_lOutputIndex != -1) m_pOutputMixer->RemoveChild(shared->m_lOutputIndex);
    shared->~CSharedResonator();
    SndTool::Free(memory);
    return nullptr;
  }
  return shared;
}

// The id belongs to this resonator and differs from the mixer index, so it stays valid when
// SetParam moves the child. It advances only on success. The caller must follow with SetParam,
// since joining a bank does not load the list into its modes.
int32_t TMultiModalResonator::AddChild(CTool* tool, const _tdstSynthHarmonicList* list) {
  if (tool == nullptr) return -1;
  _SND_tdstToolFormat format;
  tool->GetOutputFormat(format);
  if (!IsInputFormatValid(format)) return -1;
  CSharedResonator* shared = TakeSharedResonator(list);
  if (shared == nullptr) return -1;
  if (shared->AddChild(tool, m_lNextChildId) == -1) {
    // A bank just bound for this child and left empty is free again.
    if (shared->m_children.Size() == 0) shared->m_pHarmonics = nullptr;
    return -1;
  }
  ++m_ulNbChildren;
  return m_lNextChildId++;
}

bool TMultiModalResonator::SetParam(int32_t id, float gain, const _tdstSynthHarmonicList* list) {
  CSharedResonator* owner = nullptr;
  CMMRChild* child = nullptr;
  for (uint32_t i = 0; i < m_shared.Size() && owner == nullptr; ++i)
    if ((child = m_shared[i]->GetChild(id)) != nullptr) owner = m_shared[i];
  if (owner == nullptr) return true;
  if (owner->m_pHarmonics != list) {
    // The tool and the old list are saved because RemoveChild frees the record and, for a bank's
    // last child, clears its list. That bank is then free, so the search below may rebind the very
    // same one to the new list.
    CTool* tool = child->pTool;
    const _tdstSynthHarmonicList* old = owner->m_pHarmonics;
    owner->RemoveChild(id);
    CSharedResonator* target = TakeSharedResonator(list);
    if (target == nullptr || target->AddChild(tool, id) == -1) {
      // No bank can take it: it goes back where it was, with its old list.
      if (target != nullptr && target->m_children.Size() == 0) target->m_pHarmonics = nullptr;
      owner->m_pHarmonics = old;
      owner->AddChild(tool, id);
      return false;
    }
    owner = target;
  }
  return owner->SetParam(gain, list);
}

// A single bank still ringing keeps the whole resonator alive; with no banks it counts as done.
bool TMultiModalResonator::IsDone() const {
  for (uint32_t i = 0; i < m_shared.Size(); ++i)
    if (!m_shared[i]->IsDone()) return false;
  return true;
}

int32_t TMultiModalResonator::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) {
  if (m_pOutputMixer == nullptr) {
    *produced = 0;
    return SND_TOOL_FAILED;
  }
  return m_pOutputMixer->GetDataSample(buffer, produced, requester);
}

// The effect-chain tool, its effect path and effect tools (see TEffectChain.h).
#include "sound/engine/effects/TEffectChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/host/bytes.h"
#include "platform/os/os.h"
#include "sound/engine/data/RuloProjectSettings.h"

// Reads nine four-byte fields, big-endian, in the order they are stored. Going through the reader
// instead of copying the block keeps the result independent of the host's byte order, and the
// order of the reads is the record's layout, so it must not be rearranged.
_tdstOcclusionPreset ReadOcclusionPreset(const uint8_t* record) {
  static_assert(sizeof(_tdstOcclusionPreset) == Rulo::kOcclusionPresetSize, "the record's layout");
  host::ByteReader r(record, Rulo::kOcclusionPresetSize, host::Endian::kBig);
  _tdstOcclusionPreset p{};
  p.ulWord0 = r.U32();
  p.bSoftwareFilter = r.U32();
  p.ulWord2 = r.U32();
  p.fVolume = r.F32();
  p.fCutoff = r.F32();
  p.fCentre = r.F32();
  p.fBandwidth = r.F32();
  p.fGain = r.F32();
  p.ulFlags = r.U32();
  return p;
}

namespace {

bool IsPlanarFloat(const _SND_tdstToolFormat& f) { return f.eSampleType == 3 && f.ulInterleaved == 0; }

// Maps a pull result as the effect tools pass it on; false for a value outside the codes.
bool KnownCode(int32_t code) { return code >= SND_TOOL_FAILED && code <= SND_TOOL_END_NEAR_NO_DATA; }

}  // namespace

// ---- TEffect ------------------------------------------------------------------------------------

int32_t TEffect::Create_TEffect(TEffect** out, const _SND_tdstToolFormat& format) {
  return SndTool::Create(out, format, [](TEffect*) { return true; });
}

void TEffect::Destroy_TEffect(TEffect** p) { SndTool::Destroy(p); }

// The effect goes back through the manager with the same record it was created from, because the
// type's destroy function is found by that id and receives that init data. InstanceIfCreated keeps
// a late teardown from bringing a new manager to life.
TEffect::~TEffect() {
  if (m_pEffect == nullptr) return;
  if (CEffectManager* m = CEffectManager::InstanceIfCreated()) m->DestroyRegisteredEffect(m_stInit, m_pEffect);
  m_pEffect = nullptr;
}

// The record is copied, not referenced, because the destructor needs it again later. On failure
// m_pEffect is null, which SetParam answers with an error and GetDataSample treats as
// pass-through.
int32_t TEffect::SetRuloEffect(const RULOFXINIT& init) {
  m_stInit = init;
  CEffectManager* m = CEffectManager::GetInstance();
  if (m == nullptr || m->CreateRegisteredEffect(init, m_pEffect) < 0 || m_pEffect == nullptr) {
    m_pEffect = nullptr;
    return RULOFX_E_FAIL;
  }
  return 0;
}

int32_t TEffect::SetParam(uint8_t index, const RULOFXPARAMINFO& info) {
  if (m_pEffect == nullptr) return RULOFX_E_FAIL;
  return m_pEffect->SetParam(index, info.ucKind, info.stValue);
}

// The effect works in place on the child's samples, so there is no room for a change of layout,
// channel count or rate; the converters at the ends of CEffectPath do that work.
bool TEffect::IsInputFormatValid(const _SND_tdstToolFormat& f) const {
  return IsPlanarFloat(f) && f.ulNbChannels == m_stOutputFormat.ulNbChannels && f.ulFrequency == m_stOutputFormat.ulFrequency;
}

bool TEffect::IsOutputFormatValid(const _SND_tdstToolFormat& f) const {
  return IsPlanarFloat(f) && (f.ulNbChannels == 1 || f.ulNbChannels == 2);
}

bool TEffect::RemoveChild(int32_t) {
  m_pChild = nullptr;
  m_ulNbChildren = 0;
  return true;
}

// Pulls the child straight into the caller's buffer and runs the effect over it there. A silent
// pull reports a full buffer but skips the effect.
int32_t TEffect::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  *produced = 0;
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  if (m_pChild == nullptr) return SND_TOOL_FAILED;
  const int32_t code = m_pChild->GetDataSample(buffer, produced, this);
  if (code == SND_TOOL_SILENCE) {
    *produced = buffer->ulNbSamples;
    return code;
  }
  if (code == SND_TOOL_NOT_READY) {
    *produced = 0;
    return code;
  }
  if (code == SND_TOOL_FAILED || !KnownCode(code)) {
    *produced = 0;
    return SND_TOOL_FAILED;
  }
  *produced = std::min(*produced, buffer->ulNbSamples);
  // The samples that came with an end code are still processed and returned by this call; only the
  // next pull sees eDone and answers SND_TOOL_DONE.
  if (code == SND_TOOL_DONE || code == SND_TOOL_END) m_eState = eDone;
  if (m_ucState == 1 && m_pEffect != nullptr && *produced != 0) {
    const RULOFRAMEBUFDATA frame{0, static_cast<uint8_t>(m_stOutputFormat.ulNbChannels), m_stOutputFormat.ulFrequency,
                                 *produced, static_cast<float*>(buffer->pData)};
    m_pEffect->Process(frame);
  }
  return code;
}

// ---- CEffectPath --------------------------------------------------------------------------------

CEffectPath::~CEffectPath() { RemoveAllEffects(); }

bool CEffectPath::SetOutputFormat(const _SND_tdstToolFormat& format) {
  if (!IsFormatValid(format)) return false;
  m_stOutputFormat = format;
  return true;
}

void CEffectPath::RemoveAllEffects() {
  TConverter::Destroy_TConverter(&m_pInputConverter);
  TConverter::Destroy_TConverter(&m_pOutputConverter);
  for (uint32_t i = 0; i < m_ulNbEffects; ++i) TEffect::Destroy_TEffect(&m_ppEffects[i]);
  SndTool::Free(m_ppEffects);
  m_ppEffects = nullptr;
  m_ulNbEffects = 0;
  m_pSource = nullptr;
  m_lSourceChildId = -1;
}

int32_t CEffectPath::Fail() {
  RemoveAllEffects();
  return RULOFX_E_FAIL;
}

// Builds the pull chain source, input converter, effect 0 to effect n-1, output converter, where
// each tool has the one before it as its child. The old path is torn down first, and a failure
// during the build goes through Fail, so a half-linked path is never left behind.
int32_t CEffectPath::SetFXChain(const RuloVector<RULOFXINIT*>& effects, CTool* source) {
  RemoveAllEffects();
  if (source == nullptr) return RULOFX_E_FAIL;
  CEffectManager* manager = CEffectManager::GetInstance();
  if (manager == nullptr) return RULOFX_E_FAIL;
  _SND_tdstToolFormat in;
  source->GetOutputFormat(in);
  const bool known = in.eSampleType == 1 || in.eSampleType == 3;
  // The effects run in planar float with the source's channel count and rate. Only sample types 1
  // and 3 are taken as describing a usable source; for others both values become 0.
  const _SND_tdstToolFormat fx{3, 0, known ? in.ulNbChannels : 0, known ? in.ulFrequency : 0};
  const uint32_t n = effects.Size();
  if (n != 0) {
    m_ppEffects = static_cast<TEffect**>(SndTool::Alloc(n * sizeof(TEffect*)));
    if (m_ppEffects == nullptr) return Fail();
    // The slots are cleared and the count set before any tool is created, so that a failure
    // halfway lets RemoveAllEffects walk the whole array without meeting uninitialised pointers.
    std::memset(m_ppEffects, 0, n * sizeof(TEffect*));
    m_ulNbEffects = n;
  }
  if (!IsPlanarFloat(in) && TConverter::Create_TConverter(&m_pInputConverter, fx) != 0) return Fail();
  for (uint32_t i = 0; i < n; ++i) {
    const RULOFXINIT* record = effects[i];
    if (record == nullptr || manager->IsEffectRegistered(record->ulEffectId) == 0) return Fail();
    if (TEffect::Create_TEffect(&m_ppEffects[i], fx) != 0) return Fail();
    if (m_ppEffects[i]->SetRuloEffect(*record) < 0) return Fail();
  }
  // An input converter always brings an output converter with it, even when the output format is
  // planar float already; the two are joined as partners below.
  if ((!IsPlanarFloat(m_stOutputFormat) || m_pInputConverter != nullptr) &&
      TConverter::Create_TConverter(&m_pOutputConverter, m_stOutputFormat) != 0) {
    return Fail();
  }
  // Links each effect to its predecessor, last one first. With n = 3 the loop visits 2 and then 1;
  // with n = 0 or 1 it does not run. Effect 0 gets its child further down, either the input
  // converter or the source.
  for (uint32_t i = n; i-- > 1;) {
    m_ppEffects[i]->RemoveChild(0);
    if (m_ppEffects[i]->AddChild(m_ppEffects[i - 1]) < 0) return Fail();
  }
  if (m_pInputConverter != nullptr && n != 0 && m_ppEffects[0]->AddChild(m_pInputConverter) < 0) return Fail();
  if (m_pOutputConverter != nullptr) {
    // Without effects the output converter pulls directly from the input converter; if that is
    // missing too, there is nothing to pull from and the build fails.
    CTool* last = n != 0 ? static_cast<CTool*>(m_ppEffects[n - 1]) : m_pInputConverter;
    if (last == nullptr || m_pOutputConverter->AddChild(last) < 0) return Fail();
    m_pOutputConverter->m_pPartner = m_pInputConverter;
  }
  // The source is attached to the earliest tool of the path. With no effects and no converters
  // there is no such tool, and GetLastTool then returns the source itself.
  CTool* first = m_pInputConverter != nullptr ? static_cast<CTool*>(m_pInputConverter)
                                              : (n != 0 ? static_cast<CTool*>(m_ppEffects[0]) : nullptr);
  m_pSource = source;
  if (first != nullptr) {
    if (m_lSourceChildId != -1) first->RemoveChild(m_lSourceChildId);
    m_lSourceChildId = first->AddChild(source);
    if (m_lSourceChildId < 0) return Fail();
  }
  return 0;
}

// Hands the stored parameters and states to the live effects. The smaller count is used because
// the path may hold fewer effects than the description, for instance none after a failed build.
// The first refused parameter ends the pass, leaving the effects after it as they were.
int32_t CEffectPath::SetFXInfos(const RULOFXCHAININFO& chain) {
  const uint32_t n = std::min(chain.NbEffects(), m_ulNbEffects);
  for (uint32_t i = 0; i < n; ++i) {
    const RULOFXINFO& info = chain.Info(i);
    TEffect* e = m_ppEffects[i];
    for (uint32_t k = 0; k < info.stParams.Size(); ++k) {
      const RuloFxParamMap::Entry& entry = info.stParams.At(k);
      if (e->SetParam(entry.ucIndex, entry.stInfo) < 0) return RULOFX_E_FAIL;
    }
    // The tool's own copy of the state decides whether GetDataSample runs the effect and whether
    // IsDisabled lets the path be bypassed; the effect object is told only when the state changes.
    if (info.ucState != e->m_ucState) {
      e->m_ucState = info.ucState;
      if (e->m_pEffect != nullptr) e->m_pEffect->SetState(info.ucState);
    }
  }
  return 0;
}

bool CEffectPath::IsDisabled() const {
  for (uint32_t i = 0; i < m_ulNbEffects; ++i)
    if (m_ppEffects[i] != nullptr && m_ppEffects[i]->m_ucState != 0) return false;
  return true;
}

// Searches from the output end backwards, so the caller gets the tool whose samples have passed
// through everything in the path.
CTool* CEffectPath::GetLastTool(uint32_t) const {
  if (m_pOutputConverter != nullptr) return m_pOutputConverter;
  if (m_ulNbEffects != 0) return m_ppEffects[m_ulNbEffects - 1];
  if (m_pInputConverter != nullptr) return m_pInputConverter;
  return m_pSource;
}

void CEffectPath::Reset() {
  if (m_pInputConverter != nullptr) m_pInputConverter->Reset();
  if (m_pOutputConverter != nullptr) m_pOutputConverter->Reset();
  for (uint32_t i = 0; i < m_ulNbEffects; ++i) m_ppEffects[i]->Reset();
}

// ---- TEffectChain -------------------------------------------------------------------------------

void* TEffectChain::m_hEffectChain = nullptr;

int32_t TEffectChain::Create_TEffectChain(TEffectChain** out, const _SND_tdstToolFormat& format) {
  return SndTool::Create(out, format, [](TEffectChain*) { return true; });
}

void TEffectChain::Destroy_TEffectChain(TEffectChain** p) { SndTool::Destroy(p); }

// Creates the private chain shared by all TEffectChain objects; a second call finds the handle and
// returns 0. The private types are registered here if either is missing.
int32_t TEffectChain::CreateEffectChain() {
  CEffectManager* m = CEffectManager::GetInstance();
  if (m == nullptr) return RULOFX_E_FAIL;
  if (m_hEffectChain != nullptr) return 0;
  if (m->IsEffectRegistered(CRULOPrivateEffects::m_ulOcclusionId) == 0 ||
      m->IsEffectRegistered(CRULOPrivateEffects::m_ulLowPassId) == 0) {
    const int32_t r = CRULOPrivateEffects::RegisterEffects();
    if (r < 0) return r;
  }
  RULOFXINIT occlusion{CRULOPrivateEffects::m_ulOcclusionId, nullptr};
  RULOFXINIT lowPass{CRULOPrivateEffects::m_ulLowPassId, nullptr};
  // SetRULOPrivateEffectParam and ApplyOccObstPropreties reach these effects by position after the
  // user effects, so this order must agree with eOcclusion and eLowPass. The records may be locals
  // because the handle keeps its own copies.
  RULOFXINIT* records[] = {&occlusion, &lowPass};
  return m->CreateEffectChain(2, records, m_hEffectChain);
}

void TEffectChain::DestroyEffectChain() {
  if (m_hEffectChain == nullptr) return;
  if (CEffectManager* m = CEffectManager::InstanceIfCreated()) m->DestroyEffectChain(m_hEffectChain);
  m_hEffectChain = nullptr;
}

bool TEffectChain::RemoveChild(int32_t) {
  if (m_pChild == nullptr) return false;
  m_pChild = nullptr;
  m_ulNbChildren = 0;
  return true;
}

// Input and output formats must match in type, channels and rate, because GetDataSample hands out
// the child's samples unconverted when every effect is off.
bool TEffectChain::IsInputFormatValid(const _SND_tdstToolFormat& f) const {
  return (f.eSampleType == 1 || f.eSampleType == 3) && f.eSampleType == m_stOutputFormat.eSampleType &&
         f.ulNbChannels == m_stOutputFormat.ulNbChannels && f.ulFrequency == m_stOutputFormat.ulFrequency;
}

bool TEffectChain::IsOutputFormatValid(const _SND_tdstToolFormat& f) const { return CEffectPath::IsFormatValid(f); }

// Copies the request's chain and appends the private effects. The user count is taken before
// appending, as it is the base of the private indexes: with 3 user effects the private ones sit at
// 3 and 4. They start enabled and without parameters, so earlier occlusion values are gone until
// ApplyOccObstPropreties writes them again. The appended records still belong to the shared
// handle, which must outlive their use here.
void TEffectChain::SetRULOPrivateFXChain(const RULOFXCHAININFO& chain) {
  m_stChain = chain;
  m_ulNbUserEffects = m_stChain.NbEffects();
  auto* privateChain = static_cast<RuloVector<RULOFXINIT*>*>(m_hEffectChain);
  if (privateChain == nullptr) return;
  for (uint32_t i = 0; i < privateChain->Size(); ++i) m_stChain.Append((*privateChain)[i], 1);
}

// The order matters: SetFXChain picks the output converter from the path's output format, and
// SetFXInfos needs the effects that SetFXChain creates.
bool TEffectChain::SetRuloFXChainInfos(const RULOFXCHAININFO& chain) {
  SetRULOPrivateFXChain(chain);
  if (!m_stPath.SetOutputFormat(m_stOutputFormat)) return false;
  if (m_stPath.SetFXChain(m_stChain.Effects(), m_pChild) != 0) return false;
  return m_stPath.SetFXInfos(m_stChain) == 0;
}

bool TEffectChain::UpdateRuloFXChainInfos(const RULOFXCHAININFO& chain) {
  if (chain.m_bChainChanged != 0 || m_bRebuild != 0) {
    SetRuloFXChainInfos(chain);
    m_bRebuild = 0;
  }
  if (chain.m_abUpdate[0] == 0 && chain.m_abUpdate[1] == 0) return true;
  // Only the user part is overwritten, so the private effects behind it keep their occlusion and
  // obstruction values.
  const uint32_t n = std::min(chain.NbEffects(), m_ulNbUserEffects);
  for (uint32_t i = 0; i < n; ++i) {
    m_stChain.Info(i).ucState = chain.Info(i).ucState;
    m_stChain.Info(i).stParams.Assign(chain.Info(i).stParams);
  }
  m_stPath.SetFXInfos(m_stChain);
  return true;
}

// Writes into the description only; the live effect gets the value at the next SetFXInfos.
void TEffectChain::SetRULOPrivateEffectParam(RULOPCPrivateEffectIndexes which, uint8_t index, uint8_t kind,
                                             const RULOFXPARAM& value) {
  const uint32_t at = m_ulNbUserEffects + which;
  if (at >= m_stChain.NbEffects()) return;  // no private chain
  m_stChain.Info(at).stParams.Set(index, {kind, value});
}

namespace {

struct Band {
  float lo, hi;
};
Band BandOf(const _tdstOcclusionPreset& p) { return {p.fCentre - p.fBandwidth / 2.0f, p.fCentre + p.fBandwidth / 2.0f}; }
// Turns band edges back into centre and width within the filter's limits. Edges 300 and 700 give
// centre 500 and width 400; edges 500 and 510 give centre 505 and a width raised to 40.
void SetBand(_tdstOcclusionPreset& p, float lo, float hi) {
  p.fCentre = std::clamp((lo + hi) / 2.0f, 20.0f, 20000.0f);
  p.fBandwidth = std::clamp(hi - lo, 40.0f, 20000.0f);
}
float Lerp(float a, float b, float t) { return a * (1.0f - t) + b * t; }

}  // namespace

// Reduces the game's occlusion block to one band, gain and flag set, then moves m_stCurrent there
// at once or over a timed transition. Nothing reaches the effects until ApplyOccObstPropreties. A
// null block is ignored.
void TEffectChain::SaveOccObstPropreties(const SND_tdstOccObstParam* p) {
  if (p == nullptr) return;
  Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::InstanceIfCreated();
  _tdstOcclusionPreset target = _tdstOcclusionPreset::Open();
  uint32_t items = 0;
  float amounts = 0.0f;
  // The block holds 2 groups of 5 items: larger counts from the game are held to that.
  const uint32_t groups = std::min<uint32_t>(p->occlusionCount, 2);
  for (uint32_t g = 0; g < groups; ++g) {
    const SND_tdstOccObstParam::Occlusion& group = p->occlusions[g];
    _tdstOcclusionPreset mix = _tdstOcclusionPreset::Open();
    bool first = true;
    const uint32_t count = std::min<uint32_t>(group.pairCount, 5);
    for (uint32_t k = 0; k < count; ++k) {
      const float a = std::clamp(group.pairs[k].amount, 0.0f, 1.0f);
      amounts += a;
      const uint8_t* record = settings != nullptr ? settings->GetOcclusionPreset(group.pairs[k].presetId) : nullptr;
      // Leaving here is harmless to the state because members are written only after both groups
      // have been mixed.
      if (record == nullptr) return;  // an unknown preset changes nothing
      const _tdstOcclusionPreset preset = ReadOcclusionPreset(record);
      // A skipped preset has no effect on the mix, yet its amount and its place in the count still
      // enter the transition test below.
      if (Rulo::Private::UsingSoftwareFilterOcclusion(static_cast<int32_t>(preset.bSoftwareFilter)) == 0) continue;
      if (first) {
        mix = preset;
        // The amount opens the band: at 1 the preset's width stays, at 0 it becomes 20000. A width
        // of 1000 at amount 0.5 gives 1000 + 19000 * (1 - 0.933), about 2270, so even small
        // amounts filter strongly.
        mix.fBandwidth += (20000.0f - mix.fBandwidth) * (1.0f - std::pow(a, 0.1f));
        mix.fGain *= a;
        first = false;
        continue;
      }
      if (preset.ulFlags & 1) {
        _tdstOcclusionPreset widened = preset;
        widened.fBandwidth += (20000.0f - widened.fBandwidth) * (1.0f - std::pow(a, 0.3f));
        const Band x = BandOf(mix), y = BandOf(widened);
        const float lo = std::max(x.lo, y.lo), hi = std::min(x.hi, y.hi);
        // Later presets narrow the mix to the overlap of the bands. When there is none, the
        // narrowest band at the bottom is used and the gain drops by 96, which the final clamp
        // holds at -96 or above.
        if (lo >= hi) {
          mix.fCentre = 20.0f;
          mix.fBandwidth = 40.0f;
          mix.fGain -= 96.0f;
        } else {
          SetBand(mix, lo, hi);
        }
      }
      if (preset.ulFlags & 2) mix.fGain += preset.fGain * a;
      mix.ulFlags |= preset.ulFlags;
    }
    items += count;
    // The first group is taken as it is; only the second is blended in, weighted by its own gain.
    if (g == 0) {
      target = mix;
      continue;
    }
    const float w = std::clamp(group.gain, 0.0f, 1.0f);
    if (mix.ulFlags & 1) {
      const Band x = BandOf(target), y = BandOf(mix);
      // Bands that do not overlap are not interpolated, since the result would lie between them
      // and match neither. The lower one is taken whole, whatever the weight.
      if (std::max(x.lo, y.lo) >= std::min(x.hi, y.hi)) {
        if (y.lo < x.lo) SetBand(target, y.lo, y.hi);  // the lower band stays
      } else {
        SetBand(target, Lerp(x.lo, y.lo, w), Lerp(x.hi, y.hi, w));
      }
    }
    if (mix.ulFlags & 2) target.fGain = Lerp(target.fGain, mix.fGain, w);
    target.ulFlags |= mix.ulFlags;
  }
  target.fCentre = std::clamp(target.fCentre, 20.0f, 20000.0f);
  target.fBandwidth = std::clamp(target.fBandwidth, 40.0f, 20000.0f);
  target.fGain = std::clamp(target.fGain, -96.0f, 6.0f);

  // With full width and zero gain on both sides, a different centre or flag set does not count as
  // a change.
  const bool bothOpen = target.fBandwidth == 20000.0f && target.fGain == 0.0f && m_stCurrent.fBandwidth == 20000.0f &&
                        m_stCurrent.fGain == 0.0f;
  bool changed = !bothOpen && (target.fCentre != m_stCurrent.fCentre || target.fBandwidth != m_stCurrent.fBandwidth ||
                               target.fGain != m_stCurrent.fGain || target.ulFlags != m_stCurrent.ulFlags);
  if (settings != nullptr && Rulo::Private::UsingSoftwareFilterObstruction() != 0) {
    const float obstruction = std::clamp(p->obstruction, 0.0f, 1.0f);
    m_bObstructionChanged = obstruction != m_fObstruction ? 1 : 0;
    m_fObstruction = obstruction;
  }
  // The first block sets the private effects' states, so that a sound without occlusion or obstruction
  // starts with both off and is pulled without conversion.
  if (m_bOccInitialised == 0) {
    changed = true;
    m_bObstructionChanged = 1;
  }
  // The average change of amount per item. Two items going from a sum of 0.2 to 1.0 give 0.8 / 2 =
  // 0.4, above the 0.3 that starts a transition; smaller steps with the same item count are
  // applied directly.
  float measure = std::fabs(amounts - m_fLastAmounts);
  if (items != 0) measure /= static_cast<float>(items);
  // The initialised flag is tested before it is set below, so the first block jumps to its target.
  // A new transition starts from the current values, so one that interrupts another continues
  // without a step.
  if (m_bOccInitialised != 0 && (items != m_ulLastItems || measure > 0.3f) && changed) {
    m_bTransition = 1;
    m_tTransitionStart = OSGetTime();
    m_stTransitionStart = m_stCurrent;
  }
  m_bOccInitialised = 1;
  // The target is the one computed in this call, so a running transition follows a moving target.
  // Centre, width and gain are interpolated, the flags switch at once, and the last step uses t =
  // 1 to land exactly on the target.
  if (m_bTransition != 0) {
    float t = static_cast<float>(OSTicksToMicroseconds(OSGetTime() - m_tTransitionStart)) / 1e6f / kTransitionSeconds;
    if (t >= 1.0f) {
      m_bTransition = 0;
      t = 1.0f;
    }
    m_stCurrent.fCentre = Lerp(m_stTransitionStart.fCentre, target.fCentre, t);
    m_stCurrent.fBandwidth = Lerp(m_stTransitionStart.fBandwidth, target.fBandwidth, t);
    m_stCurrent.fGain = Lerp(m_stTransitionStart.fGain, target.fGain, t);
    m_stCurrent.ulFlags = target.ulFlags;
    changed = true;
  } else if (changed) {
    m_stCurrent = target;
  }
  m_stCurrent.fCentre = std::clamp(m_stCurrent.fCentre, 20.0f, 20000.0f);
  m_stCurrent.fBandwidth = std::clamp(m_stCurrent.fBandwidth, 40.0f, 20000.0f);
  m_stCurrent.fGain = std::clamp(m_stCurrent.fGain, -96.0f, 6.0f);
  m_ulLastItems = items;
  m_fLastAmounts = amounts;
  // Only ever set here and cleared by ApplyOccObstPropreties, so a change survives several blocks
  // arriving before the next apply.
  if (changed) m_bOccChanged = 1;
}

// Writes the saved values into the private effects' infos and passes them to the path. Without
// force it does nothing when neither value changed; force is for when the infos have to be written
// regardless.
int32_t TEffectChain::ApplyOccObstPropreties(int32_t force) {
  if (force == 0 && m_bOccChanged == 0 && m_bObstructionChanged == 0) return 1;
  Rulo::_tdstObstructionPreset obstruction;
  if (Rulo::RuloProjectSettings* s = Rulo::RuloProjectSettings::InstanceIfCreated()) obstruction = s->GetObstructionPreset();
  // Obstruction 0 gives cutOffNone and 1 gives cutOffFull. The small exponent makes the curve
  // steep near 0: at 0.5 the cutoff is already about 93 percent of the way to cutOffFull.
  const float cutoff = obstruction.cutOffFull +
                       (obstruction.cutOffNone - obstruction.cutOffFull) * (1.0f - std::pow(m_fObstruction, 0.1f));
  SetRULOPrivateEffectParam(eLowPass, 0, 1, RULOFXPARAM::FromFloat(std::clamp(cutoff, 20.0f, 20000.0f)));
  SetRULOPrivateEffectParam(eOcclusion, 3, 2, RULOFXPARAM::FromInt(m_stCurrent.ulFlags & 3));
  SetRULOPrivateEffectParam(eOcclusion, 0, 1, RULOFXPARAM::FromFloat(m_stCurrent.fCentre));
  SetRULOPrivateEffectParam(eOcclusion, 1, 1, RULOFXPARAM::FromFloat(m_stCurrent.fBandwidth));
  SetRULOPrivateEffectParam(eOcclusion, 2, 1, RULOFXPARAM::FromFloat(m_stCurrent.fGain));
  m_bOccChanged = 0;
  m_bObstructionChanged = 0;
  const uint32_t lowPass = m_ulNbUserEffects + eLowPass;
  const uint32_t occlusion = m_ulNbUserEffects + eOcclusion;
  // Switching both private effects off when they have nothing to do lets IsDisabled report true if
  // the user effects are off as well, so that sounds skip the path. The index checks cover a chain
  // built without the private effects.
  if (lowPass < m_stChain.NbEffects()) m_stChain.Info(lowPass).ucState = m_fObstruction > 0.0f ? 1 : 0;
  if (occlusion < m_stChain.NbEffects()) m_stChain.Info(occlusion).ucState = m_stCurrent.ulFlags != 0 ? 1 : 0;
  m_stPath.SetFXInfos(m_stChain);
  return 1;
}

// Makes a chain that has reached its end pullable again and resets the path's tools; the child is
// not reset here.
void TEffectChain::Reset() {
  m_eState = eRunning;
  m_stPath.Reset();
}

int32_t TEffectChain::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  *produced = 0;
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  // With all effects off the child is pulled directly, which also avoids both converters. The
  // choice is made on each pull, so a state change takes effect with the next buffer.
  CTool* from = m_stPath.IsDisabled() ? m_pChild : m_stPath.GetLastTool(0);
  if (from == nullptr) return SND_TOOL_FAILED;
  const int32_t code = from->GetDataSample(buffer, produced, this);
  switch (code) {
    case SND_TOOL_DONE:
    case SND_TOOL_END:
      m_eState = eDone;
      return code;
    case SND_TOOL_SILENCE:
      *produced = buffer->ulNbSamples;
      return code;
    case SND_TOOL_NOT_READY:
      *produced = 0;
      return code;
    case SND_TOOL_FAILED:
      return code;
    case SND_TOOL_OK:
    case SND_TOOL_PAUSED:
    case SND_TOOL_END_NEAR:
    case SND_TOOL_END_NO_DATA:
    case SND_TOOL_END_NEAR_NO_DATA:
      return code;
    default:
      *produced = 0;
      return SND_TOOL_FAILED;
  }
}

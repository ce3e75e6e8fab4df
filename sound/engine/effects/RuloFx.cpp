// Effect descriptions, the effect manager and the built-in effects (see RuloFx.h).
#include "sound/engine/effects/RuloFx.h"

#include <cmath>
#include <cstring>
#include <new>

// Stores effect parameters and chain descriptions, keeps a registry of create and destroy function
// pairs under numeric ids, and runs the built-in filters on sample buffers. A parameter change is
// range-checked, stored and marked dirty; the coefficients are worked out at the next
// GetProcessParams or Process, when the sample rate is known. The filter then works channel by
// channel, carrying its history from one buffer to the next. The manager and the four built-in ids
// are shared by the whole program, and no lock is taken here, so callers must keep their calls
// from overlapping.
inline namespace rulofx {

namespace {

// Blocks from here must go back through FxFree, which passes the memory service the same second
// argument.
void* FxAlloc(uint32_t bytes) { return RuloExt::Memory::Alloc(bytes, 8); }
void FxFree(void* block) { RuloExt::Memory::Free(block, 8); }

// Made by the first GetInstance and null again after DestroyInstance, so a later GetInstance
// starts a new manager with its own registry.
CEffectManager* g_pManager = nullptr;

// Builds the effect in place in a block from FxAlloc. out is null whenever the result is a
// failure.
template <typename T>
int32_t CreateEffect(const void* initData, IRuloEffect*& out) {
  out = nullptr;
  void* memory = FxAlloc(sizeof(T));
  // Out of memory is a failure: no caller is left holding a null effect it was told is there.
  if (memory == nullptr) return RULOFX_E_FAIL;
  out = new (memory) T(initData);
  return 0;
}

template <typename T>
int32_t DestroyEffect(IRuloEffect* effect) {
  if (effect != nullptr) {
    // The object was built by placement new, so its destructor is called by hand and the block
    // goes to FxFree; delete would hand it to another allocator.
    effect->~IRuloEffect();
    FxFree(effect);
  }
  return 0;
}

// Only the value 1 enables; every other state disables. kActive, which the coefficient code sets,
// is left alone.
void SetEnabled(RuloEffectParams& p, uint8_t state) {
  if (state == 1) {
    p.ulFlags |= RuloEffectParams::kEnabled;
  } else {
    p.ulFlags &= ~RuloEffectParams::kEnabled;
  }
}

// Both ends are included, and a NaN fails both comparisons, so it is refused.
bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }

}  // namespace

// ---- Descriptions --------------------------------------------------------------------------------

RULOFXPARAM RULOFXPARAM::FromFloat(float f) {
  // The float's bits go unchanged into the first word and the second stays 0: 1.0f is stored as
  // 0x3F800000. memcpy does this without breaking the aliasing rules.
  RULOFXPARAM p{{0, 0}};
  std::memcpy(&p.aulWords[0], &f, sizeof f);
  return p;
}

float RULOFXPARAM::AsFloat() const {
  float f;
  std::memcpy(&f, &aulWords[0], sizeof f);
  return f;
}

RuloFxParamMap::~RuloFxParamMap() { Clear(); }

void RuloFxParamMap::Clear() {
  FxFree(m_pEntries);
  m_pEntries = nullptr;
  m_ulSize = m_ulCapacity = 0;
}

// Keeps the entries sorted by index with no duplicates; an index already there gets its info
// replaced. With indices 1 and 3 stored, setting 2 stops at slot 1 and moves entry 3 to slot 2.
// False means the growth failed and the map is as it was.
bool RuloFxParamMap::Set(uint8_t index, const RULOFXPARAMINFO& info) {
  uint32_t at = 0;
  while (at < m_ulSize && m_pEntries[at].ucIndex < index) ++at;
  if (at < m_ulSize && m_pEntries[at].ucIndex == index) {
    m_pEntries[at].stInfo = info;
    return true;
  }
  if (m_ulSize == m_ulCapacity) {
    // Capacity goes 4, 8, 16 and so on. Entries move by memcpy, so they must stay plain data.
    const uint32_t capacity = m_ulCapacity == 0 ? 4 : m_ulCapacity * 2;
    Entry* grown = static_cast<Entry*>(FxAlloc(capacity * sizeof(Entry)));
    if (grown == nullptr) return false;
    if (m_ulSize != 0) std::memcpy(grown, m_pEntries, m_ulSize * sizeof(Entry));
    FxFree(m_pEntries);
    m_pEntries = grown;
    m_ulCapacity = capacity;
  }
  // Source and target overlap, hence memmove. When the new index is the largest, it moves 0 bytes.
  std::memmove(m_pEntries + at + 1, m_pEntries + at, (m_ulSize - at) * sizeof(Entry));
  m_pEntries[at] = {index, info};
  ++m_ulSize;
  return true;
}

const RULOFXPARAMINFO* RuloFxParamMap::Find(uint8_t index) const {
  for (uint32_t i = 0; i < m_ulSize; ++i)
    if (m_pEntries[i].ucIndex == index) return &m_pEntries[i].stInfo;
  return nullptr;
}

bool RuloFxParamMap::Assign(const RuloFxParamMap& other) {
  if (this == &other) return true;
  // A block that is large enough is reused. When a larger one cannot be had, the map ends up empty
  // rather than keeping its old entries.
  if (m_ulCapacity < other.m_ulSize) {
    Entry* grown = static_cast<Entry*>(FxAlloc(other.m_ulSize * sizeof(Entry)));
    if (grown == nullptr) {
      Clear();
      return false;
    }
    FxFree(m_pEntries);
    m_pEntries = grown;
    m_ulCapacity = other.m_ulSize;
  }
  if (other.m_ulSize != 0) std::memcpy(m_pEntries, other.m_pEntries, other.m_ulSize * sizeof(Entry));
  m_ulSize = other.m_ulSize;
  return true;
}

RULOFXCHAININFO::~RULOFXCHAININFO() { Clear(); }

void RULOFXCHAININFO::Clear() {
  // Only the first m_ulNbInfos slots hold built objects; the rest of the block is raw memory and
  // must not be destroyed.
  for (uint32_t i = 0; i < m_ulNbInfos; ++i) m_pInfos[i].~RULOFXINFO();
  FxFree(m_pInfos);
  m_pInfos = nullptr;
  m_ulNbInfos = m_ulInfoCapacity = 0;
  // Drops the pointers only: the effect records they point to are not freed here.
  m_effects.Resize(0);
}

bool RULOFXCHAININFO::ReserveInfos(uint32_t count) {
  if (m_ulInfoCapacity >= count) return true;
  // Multiplied in 64 bits, so a large count is refused instead of wrapping to a small block.
  const uint64_t bytes = uint64_t{count} * sizeof(RULOFXINFO);
  if (bytes > 0xFFFFFFFFu) return false;
  RULOFXINFO* grown = static_cast<RULOFXINFO*>(FxAlloc(static_cast<uint32_t>(bytes)));
  if (grown == nullptr) return false;
  // The infos move by a node-by-node copy; a map that cannot be copied fails the whole move.
  for (uint32_t i = 0; i < m_ulNbInfos; ++i) {
    new (&grown[i]) RULOFXINFO();
    grown[i].ucState = m_pInfos[i].ucState;
    if (!grown[i].stParams.Assign(m_pInfos[i].stParams)) {
      // Includes i itself, which was already built when its map failed to copy. The old array has
      // not been touched, so the chain stays as it was.
      for (uint32_t j = 0; j <= i; ++j) grown[j].~RULOFXINFO();
      FxFree(grown);
      return false;
    }
  }
  for (uint32_t i = 0; i < m_ulNbInfos; ++i) m_pInfos[i].~RULOFXINFO();
  FxFree(m_pInfos);
  m_pInfos = grown;
  m_ulInfoCapacity = count;
  return true;
}

// Clears this chain before reading other, so the two must be different objects. The effect
// pointers are copied as pointers, so both chains then refer to the same records, while the
// parameter maps are copied in full.
bool RULOFXCHAININFO::Assign(const RULOFXCHAININFO& other) {
  Clear();
  m_bChainChanged = other.m_bChainChanged;
  m_abUpdate[0] = other.m_abUpdate[0];
  m_abUpdate[1] = other.m_abUpdate[1];
  const uint32_t n = other.NbEffects();
  if (n == 0) return true;
  if (!m_effects.Resize(n) || !ReserveInfos(n)) {
    Clear();
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) m_effects[i] = other.m_effects[i];
  for (uint32_t i = 0; i < n; ++i) {
    new (&m_pInfos[i]) RULOFXINFO();
    // Counted before its map is copied, so that Clear also destroys this info if the copy fails.
    ++m_ulNbInfos;
    m_pInfos[i].ucState = other.m_pInfos[i].ucState;
    if (!m_pInfos[i].stParams.Assign(other.m_pInfos[i].stParams)) {
      Clear();
      return false;
    }
  }
  return true;
}

bool RULOFXCHAININFO::Append(RULOFXINIT* effect, uint8_t state) {
  // The new info goes in slot n and its effect at the end of m_effects, so the same index must
  // lead to both.
  const uint32_t n = m_ulNbInfos;
  // With 4 infos in a block for 4, 5 exceeds the capacity and 8 are reserved; while there is room
  // the request is n + 1, which ReserveInfos grants at once.
  if (!ReserveInfos(n + 1 > m_ulInfoCapacity ? (m_ulInfoCapacity == 0 ? 4 : m_ulInfoCapacity * 2) : n + 1)) return false;
  // Comes after the reservation and before the info is built, so a failure in either leaves both
  // lists at their old length.
  if (!m_effects.PushBack(effect)) return false;
  new (&m_pInfos[n]) RULOFXINFO();
  m_pInfos[n].ucState = state;
  ++m_ulNbInfos;
  return true;
}

// ---- Manager -------------------------------------------------------------------------------------

CEffectManager* CEffectManager::GetInstance() {
  // Returns null when memory runs out, and the next call tries again.
  if (g_pManager == nullptr) {
    void* memory = FxAlloc(sizeof(CEffectManager));
    if (memory != nullptr) g_pManager = new (memory) CEffectManager();
  }
  return g_pManager;
}

// Never creates the manager, so it suits callers that only want to know whether there is one.
CEffectManager* CEffectManager::InstanceIfCreated() { return g_pManager; }

void CEffectManager::DestroyInstance() {
  if (g_pManager == nullptr) return;
  g_pManager->~CEffectManager();
  FxFree(g_pManager);
  g_pManager = nullptr;
}

// The pointer leads into m_registry and holds only until the registry next changes.
const CEffectManager::Registration* CEffectManager::Lookup(uint32_t id) const {
  for (uint32_t i = 0; i < m_registry.Size(); ++i)
    if (m_registry[i].ulId == id) return &m_registry[i];
  return nullptr;
}

int32_t CEffectManager::RegisterEffect(const RULOFXREGISTER& reg, uint32_t& id) {
  if (reg.pfnCreate == nullptr || reg.pfnDestroy == nullptr) return RULOFX_E_FAIL;
  for (uint32_t i = 0; i < m_registry.Size(); ++i) {
    const RULOFXREGISTER& r = m_registry[i].stReg;
    // Refuses a pair that is already registered; sharing just one of the two functions is allowed.
    if (r.pfnCreate == reg.pfnCreate && r.pfnDestroy == reg.pfnDestroy) return RULOFX_E_FAIL;
  }
  // Ids only count up and stop at this value instead of wrapping, so an id given back by
  // UnregisterEffect is not handed out again by this manager.
  if (m_ulNextId == 0xFFFFFFFFu) return RULOFX_E_FAIL;
  if (!m_registry.PushBack({m_ulNextId, reg})) return RULOFX_E_FAIL;
  // Taken only once the entry is stored, so a failed registration uses up no id and leaves the
  // caller's variable as it was.
  id = m_ulNextId++;
  return 0;
}

// Destroy an id's effects first: afterwards DestroyRegisteredEffect no longer finds their destroy
// function and fails.
int32_t CEffectManager::UnregisterEffect(uint32_t id) {
  for (uint32_t i = 0; i < m_registry.Size(); ++i) {
    if (m_registry[i].ulId == id) {
      m_registry.Erase(i);
      return 0;
    }
  }
  return RULOFX_E_FAIL;
}

int32_t CEffectManager::IsEffectRegistered(uint32_t id) const { return Lookup(id) != nullptr ? 1 : 0; }

int32_t CEffectManager::CreateRegisteredEffect(const RULOFXINIT& init, IRuloEffect*& out) const {
  const Registration* r = Lookup(init.ulEffectId);
  if (r == nullptr) return RULOFX_E_FAIL;
  return r->stReg.pfnCreate(init.pInitData, out);
}

int32_t CEffectManager::DestroyRegisteredEffect(const RULOFXINIT& init, IRuloEffect*& effect) const {
  const Registration* r = Lookup(init.ulEffectId);
  if (effect == nullptr || r == nullptr) return RULOFX_E_FAIL;
  // The caller's pointer is not set to null here and must not be used after a successful destroy.
  return r->stReg.pfnDestroy(init.pInitData, effect);
}

// Makes a chain of the manager's own copies of the records. It is all or nothing: a null record or
// a failed allocation frees everything built so far and leaves chain null.
int32_t CEffectManager::CreateEffectChain(uint8_t count, RULOFXINIT** records, void*& chain) const {
  chain = nullptr;
  if (records == nullptr || count == 0) return RULOFX_E_FAIL;
  void* memory = FxAlloc(sizeof(RuloVector<RULOFXINIT*>));
  if (memory == nullptr) return RULOFX_E_FAIL;
  auto* vector = new (memory) RuloVector<RULOFXINIT*>();
  for (uint32_t i = 0; i < count; ++i) {
    RULOFXINIT* copy = records[i] == nullptr ? nullptr : static_cast<RULOFXINIT*>(FxAlloc(sizeof(RULOFXINIT)));
    if (copy == nullptr || !vector->PushBack(copy)) {
      // This copy did not get into the vector, so the loop below would miss it.
      FxFree(copy);
      for (uint32_t j = 0; j < vector->Size(); ++j) FxFree((*vector)[j]);
      vector->~RuloVector();
      FxFree(memory);
      return RULOFX_E_FAIL;
    }
    *copy = *records[i];
  }
  chain = vector;
  return 0;
}

int32_t CEffectManager::DestroyEffectChain(void*& chain) const {
  auto* vector = static_cast<RuloVector<RULOFXINIT*>*>(chain);
  if (vector == nullptr || vector->Size() == 0) return RULOFX_E_FAIL;
  for (uint32_t j = 0; j < vector->Size(); ++j) FxFree((*vector)[j]);
  vector->~RuloVector();
  FxFree(vector);
  // Makes a second call with the same variable fail instead of freeing the chain twice.
  chain = nullptr;
  return 0;
}

// ---- Butterworth ---------------------------------------------------------------------------------

int32_t ProcessButterworthFilter(float* input, float* output, uint32_t frames, eProcessMode mode,
                                 CButterworthParams* p, int32_t channel) {
  if (p == nullptr || channel < 0 || channel >= static_cast<int32_t>(kRuloFxMaxChannels)) return RULOFX_E_FAIL;
  // Any other mode is accepted but touches no samples.
  if (mode != eProcessInPlace && mode != eProcessToOutput) return 0;
  float* out = mode == eProcessInPlace ? input : output;
  // kActive says the coefficients do something, kEnabled that the effect is switched on; the
  // filter runs only with both. Otherwise the output mode still copies the signal across, and the
  // history stays as it was.
  const uint32_t on = RuloEffectParams::kActive | RuloEffectParams::kEnabled;
  if ((p->ulFlags & on) != on) {
    if (mode == eProcessToOutput && out != input) std::memmove(out, input, frames * sizeof(float));
    return 0;
  }
  // The last two inputs and outputs of this channel. They are written back after the loop, so the
  // next buffer continues without a break.
  float x1 = p->afInput[channel][0], x2 = p->afInput[channel][1];
  float y1 = p->afOutput[channel][0], y2 = p->afOutput[channel][1];
  for (uint32_t n = 0; n < frames; ++n) {
    const float x = input[n] * p->fInputGain;
    // The b terms are added, so UpdateCoeff stores them with their sign already turned.
    const float y = p->a0 * x + p->a1 * x1 + p->a2 * x2 + p->b1 * y1 + p->b2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    // Only the written sample is limited; the history keeps the full value. For y = 1.3 the output
    // is 1.0 while y1 stays 1.3, so the clipping does not feed back into the filter.
    out[n] = y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
  }
  p->afInput[channel][0] = x1;
  p->afInput[channel][1] = x2;
  p->afOutput[channel][0] = y1;
  p->afOutput[channel][1] = y2;
  return 0;
}

int32_t Butterworth::Process(uint32_t channels, uint32_t frames, float* samples) {
  // The history holds 8 channels: wider buffers are refused, not run over another channel's state.
  if (channels > kRuloFxMaxChannels) return RULOFX_E_FAIL;
  // Channels lie one after the other, not interleaved: with 512 frames, channel 1 starts at sample
  // 512.
  for (uint32_t k = 0; k < channels; ++k)
    ProcessButterworthFilter(samples + static_cast<size_t>(k) * frames, nullptr, frames, eProcessInPlace, &m_stParams,
                             static_cast<int32_t>(k));
  return 0;
}

void ButterworthLowPass::UpdateCoeff(uint32_t fs, float fc, float gainDb) {
  CButterworthParams& p = m_stParams;
  // A zero rate gives ratio 1, which the test below turns into a bypass.
  const float r = fs == 0 ? 1.0f : fc / static_cast<float>(fs);
  const double g = std::pow(10.0, gainDb / 20.0);
  // The filter is bypassed when the cutoff comes within a hair of half the sample rate, where the
  // tangent below grows without bound, or when 0 dB meets a cutoff of 20000 or more. 0 dB gives a
  // gain of exactly 1, so the equality test is reliable.
  if (r >= 0.4999375f || (g == 1.0 && fc >= 20000.0f)) {
    p.ulFlags &= ~RuloEffectParams::kActive;
    return;
  }
  p.ulFlags |= RuloEffectParams::kActive;
  // For a cutoff of 12000 at 48000, r is 0.25 and c is 1: a0 and a2 are 0.2929, a1 is 0.5858, b1
  // is 0 and b2 is -0.1716. A constant signal then passes at 1.1716 / 1.1716 = 1, before the input
  // gain.
  const double c = 1.0 / std::tan(M_PI * r);
  const double a0 = 1.0 / (c * c + (1.0 + M_SQRT2 * c));
  p.a0 = static_cast<float>(a0);
  p.a1 = static_cast<float>(2.0 * a0);
  p.a2 = static_cast<float>(a0);
  p.b1 = static_cast<float>(-2.0 * (1.0 - c * c) * a0);
  p.b2 = static_cast<float>(-a0 * (c * c + (1.0 - M_SQRT2 * c)));
  p.fInputGain = static_cast<float>(g);
}

void ButterworthBandPass::UpdateCoeff(uint32_t fs, float bw, float fc, float gainDb) {
  CButterworthParams& p = m_stParams;
  const double g = std::pow(10.0, gainDb / 20.0);
  // A zero rate has no filter to design: the signal passes.
  if (fs == 0 || (g == 1.0 && bw >= 20000.0f)) {
    p.ulFlags &= ~RuloEffectParams::kActive;
    return;
  }
  p.ulFlags |= RuloEffectParams::kActive;
  // c follows from the bandwidth alone and d from the centre alone. With both at 12000 and a rate
  // of 48000, c is 1 and d is 0, so a0 is 0.5, a2 is -0.5 and both b terms are 0; the centre
  // frequency then passes at gain 1.
  const double c = 1.0 / std::tan(M_PI * bw / fs);
  const double d = 2.0 * std::cos(2.0 * M_PI * fc / fs);
  const double a0 = 1.0 / (1.0 + c);
  p.a0 = static_cast<float>(a0);
  p.a1 = 0.0f;
  p.a2 = static_cast<float>(-a0);
  p.b1 = static_cast<float>(c * d * a0);
  p.b2 = static_cast<float>(-a0 * (c - 1.0));
  p.fInputGain = static_cast<float>(g);
}

// Index 0 is the centre, 1 the bandwidth and 2 the gain in decibels. A refused value or index
// changes nothing and does not mark the filter dirty.
int32_t BandPassEffect::SetParam(uint8_t index, const RULOFXPARAM& value) {
  const float v = value.AsFloat();
  switch (index) {
    case 0:
      if (!InRange(v, 20.0f, 20000.0f)) return RULOFX_E_FAIL;
      fCentre = v;
      break;
    case 1:
      if (!InRange(v, 40.0f, 20000.0f)) return RULOFX_E_FAIL;
      fBandwidth = v;
      break;
    case 2:
      if (!InRange(v, -96.0f, 6.0f)) return RULOFX_E_FAIL;
      fGainDb = v;
      break;
    default:
      return RULOFX_E_FAIL;
  }
  bDirty = 1;
  return 0;
}

void BandPassEffect::Update(uint32_t sampleRate) {
  // Several parameter changes in a row cost one calculation, at the next use. While nothing is
  // dirty, sampleRate is not looked at.
  if (bDirty == 0) return;
  filter.UpdateCoeff(sampleRate, fBandwidth, fCentre, fGainDb);
  bDirty = 0;
}

// ---- Built-in effects ----------------------------------------------------------------------------

int32_t CRULOLowPassEffect::Create(const void* d, IRuloEffect*& out) { return CreateEffect<CRULOLowPassEffect>(d, out); }
int32_t CRULOLowPassEffect::Destroy(const void*, IRuloEffect* e) { return DestroyEffect<CRULOLowPassEffect>(e); }

// Index 0 is the cutoff and 1 the gain in decibels; the unnamed second argument is ignored.
int32_t CRULOLowPassEffect::SetParam(uint8_t index, uint8_t, const RULOFXPARAM& value) {
  const float v = value.AsFloat();
  if (index == 0) {
    if (!InRange(v, 20.0f, 20000.0f)) return RULOFX_E_FAIL;
    m_stEffect.fCutoff = v;
  } else if (index == 1) {
    if (!InRange(v, -96.0f, 6.0f)) return RULOFX_E_FAIL;
    m_stEffect.fGainDb = v;
  } else {
    return RULOFX_E_FAIL;
  }
  m_stEffect.bDirty = 1;
  return 0;
}

void CRULOLowPassEffect::SetState(uint8_t state) { SetEnabled(m_stEffect.filter.m_stParams, state); }

RuloEffectParams* CRULOLowPassEffect::GetProcessParams(uint32_t sampleRate) {
  if (m_stEffect.bDirty != 0) {
    m_stEffect.filter.UpdateCoeff(sampleRate, m_stEffect.fCutoff, m_stEffect.fGainDb);
    m_stEffect.bDirty = 0;
  }
  // Points at the effect's live parameters, history included, so it is valid only as long as the
  // effect.
  return &m_stEffect.filter.m_stParams;
}

int32_t CRULOLowPassEffect::Process(const RULOFRAMEBUFDATA& b) {
  // Called only to bring the coefficients up to date; the returned pointer is not needed.
  GetProcessParams(b.ulSampleRate);
  return m_stEffect.filter.Process(b.ucNbChannels, b.ulNbFrames, b.pSamples);
}

int32_t CRULOBandPassEffect::Create(const void* d, IRuloEffect*& out) { return CreateEffect<CRULOBandPassEffect>(d, out); }
int32_t CRULOBandPassEffect::Destroy(const void*, IRuloEffect* e) { return DestroyEffect<CRULOBandPassEffect>(e); }
int32_t CRULOBandPassEffect::SetParam(uint8_t index, uint8_t, const RULOFXPARAM& value) {
  return m_stEffect.SetParam(index, value);
}
void CRULOBandPassEffect::SetState(uint8_t state) { SetEnabled(m_stEffect.filter.m_stParams, state); }
RuloEffectParams* CRULOBandPassEffect::GetProcessParams(uint32_t sampleRate) {
  m_stEffect.Update(sampleRate);
  return &m_stEffect.filter.m_stParams;
}
int32_t CRULOBandPassEffect::Process(const RULOFRAMEBUFDATA& b) {
  m_stEffect.Update(b.ulSampleRate);
  return m_stEffect.filter.Process(b.ucNbChannels, b.ulNbFrames, b.pSamples);
}

int32_t CRULOOcclusionEffect::Create(const void* d, IRuloEffect*& out) { return CreateEffect<CRULOOcclusionEffect>(d, out); }
int32_t CRULOOcclusionEffect::Destroy(const void*, IRuloEffect* e) { return DestroyEffect<CRULOOcclusionEffect>(e); }

int32_t CRULOOcclusionEffect::SetParam(uint8_t index, uint8_t, const RULOFXPARAM& value) {
  // Index 3 is the mode, read as an integer; the others are the band-pass parameters.
  if (index != 3) return m_stEffect.SetParam(index, value);
  const uint32_t mode = value.AsInt();
  if (mode > 3) return RULOFX_E_FAIL;
  m_ulMode = mode;
  // Bit 1 keeps the gain and bit 0 the bandwidth; a clear bit resets its value. Mode 0 therefore
  // gives 0 dB and 20000, which UpdateCoeff turns into a bypass. The resets happen once, when the
  // mode is set.
  if ((mode & 2) == 0) m_stEffect.SetParam(2, RULOFXPARAM::FromFloat(0.0f));
  if ((mode & 1) != 0) return 0;
  return m_stEffect.SetParam(1, RULOFXPARAM::FromFloat(20000.0f));
}

void CRULOOcclusionEffect::SetState(uint8_t state) { SetEnabled(m_stEffect.filter.m_stParams, state); }
RuloEffectParams* CRULOOcclusionEffect::GetProcessParams(uint32_t sampleRate) {
  m_stEffect.Update(sampleRate);
  return &m_stEffect.filter.m_stParams;
}
int32_t CRULOOcclusionEffect::Process(const RULOFRAMEBUFDATA& b) {
  // With bit 0 clear the samples stay as they are, and pending parameter changes wait for a later
  // call.
  if ((m_ulMode & 1) == 0) return 0;
  m_stEffect.Update(b.ulSampleRate);
  return m_stEffect.filter.Process(b.ucNbChannels, b.ulNbFrames, b.pSamples);
}

int32_t CRULOSnifferEffect::Create(const void* d, IRuloEffect*& out) { return CreateEffect<CRULOSnifferEffect>(d, out); }
int32_t CRULOSnifferEffect::Destroy(const void*, IRuloEffect* e) { return DestroyEffect<CRULOSnifferEffect>(e); }
void CRULOSnifferEffect::SetState(uint8_t state) { SetEnabled(m_stParams, state); }

// RegisterEffects fills these four ids and UnregisterEffects sets them back to 0.
uint32_t CRULOPrivateEffects::m_ulLowPassId = 0;
uint32_t CRULOPrivateEffects::m_ulBandPassId = 0;
uint32_t CRULOPrivateEffects::m_ulOcclusionId = 0;
uint32_t CRULOPrivateEffects::m_ulSnifferId = 0;

int32_t CRULOPrivateEffects::RegisterEffects() {
  CEffectManager* m = CEffectManager::GetInstance();
  if (m == nullptr) return RULOFX_E_FAIL;
  const struct {
    RULOFXREGISTER reg;
    uint32_t* id;
  } types[] = {{{&CRULOLowPassEffect::Create, &CRULOLowPassEffect::Destroy}, &m_ulLowPassId},
               {{&CRULOBandPassEffect::Create, &CRULOBandPassEffect::Destroy}, &m_ulBandPassId},
               {{&CRULOOcclusionEffect::Create, &CRULOOcclusionEffect::Destroy}, &m_ulOcclusionId},
               {{&CRULOSnifferEffect::Create, &CRULOSnifferEffect::Destroy}, &m_ulSnifferId}};
  int32_t result = 0;
  for (const auto& t : types) {
    result = m->RegisterEffect(t.reg, *t.id);
    // Stops at the first failure; the types registered before it stay registered.
    if (result < 0) return result;
  }
  return result;
}

int32_t CRULOPrivateEffects::UnregisterEffects() {
  CEffectManager* m = CEffectManager::GetInstance();
  if (m == nullptr) return RULOFX_E_FAIL;
  int32_t result = 0;
  for (uint32_t* id : {&m_ulLowPassId, &m_ulBandPassId, &m_ulOcclusionId, &m_ulSnifferId}) {
    // Every id is tried even after a failure, so the result returned is that of the last one
    // alone.
    result = m->UnregisterEffect(*id);
    *id = 0;
  }
  return result;
}

}  // namespace rulofx

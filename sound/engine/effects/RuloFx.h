// Effects of the sound engine: the effect-chain description a play request carries (which effects, in
// which order, with which states and parameters), the effect interface, the effect manager that
// registers effect types under numeric ids and creates their objects, and the four built-in effects:
// low-pass and band-pass second-order Butterworth filters (bilinear transform), the occlusion filter
// and a sniffer that processes nothing. Effects work in place on planar float buffers.
#pragma once

#include <cstdint>

#include "sound/engine/RuloContainers.h"

// Kept under its own inline namespace so that no other definition of these names can be merged with
// these by the linker; code names them unqualified.
inline namespace rulofx {

// The failure answer of every effect operation.
constexpr int32_t RULOFX_E_FAIL = static_cast<int32_t>(0x80004005u);

class IRuloEffect;

// One effect of a chain: the id its type was registered under and the data handed to its create and
// destroy functions.
struct RULOFXINIT {
  uint32_t ulEffectId;
  const void* pInitData;
};

// A parameter value: the built-in effects read the first word as a float, or as an integer for modes.
struct RULOFXPARAM {
  uint32_t aulWords[2];
  static RULOFXPARAM FromFloat(float f);
  static RULOFXPARAM FromInt(uint32_t v) { return {{v, 0}}; }
  float AsFloat() const;
  uint32_t AsInt() const { return aulWords[0]; }
};

struct RULOFXPARAMINFO {
  uint8_t ucKind;
  RULOFXPARAM stValue;
};

// The parameters of one effect, by index in ascending order (an ordered map with at most 256 keys).
class RuloFxParamMap {
 public:
  struct Entry {
    uint8_t ucIndex;
    RULOFXPARAMINFO stInfo;
  };
  RuloFxParamMap() = default;
  ~RuloFxParamMap();
  RuloFxParamMap(const RuloFxParamMap&) = delete;
  RuloFxParamMap& operator=(const RuloFxParamMap&) = delete;

  // Inserts or replaces; false when the storage cannot grow (the map is unchanged).
  bool Set(uint8_t index, const RULOFXPARAMINFO& info);
  const RULOFXPARAMINFO* Find(uint8_t index) const;
  // Copies another map node by node; false (and left empty) when the storage cannot be allocated.
  bool Assign(const RuloFxParamMap& other);
  void Clear();
  uint32_t Size() const { return m_ulSize; }
  const Entry& At(uint32_t i) const { return m_pEntries[i]; }

 private:
  Entry* m_pEntries = nullptr;
  uint32_t m_ulSize = 0;
  uint32_t m_ulCapacity = 0;
};

// The state of one effect of a chain: 1 enabled, any other value disabled.
struct RULOFXINFO {
  uint8_t ucState = 1;
  RuloFxParamMap stParams;
};

// The effect chain of a play request. The effect records are not owned by the description.
class RULOFXCHAININFO {
 public:
  RULOFXCHAININFO() = default;
  ~RULOFXCHAININFO();
  RULOFXCHAININFO(const RULOFXCHAININFO& other) { Assign(other); }
  RULOFXCHAININFO& operator=(const RULOFXCHAININFO& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  // A full copy (effects, infos with their maps, flags); false when memory ran out, leaving the
  // description without effects.
  bool Assign(const RULOFXCHAININFO& other);
  // Appends an effect with its info (state, no parameters); false when memory ran out (unchanged).
  bool Append(RULOFXINIT* effect, uint8_t state = 1);
  void Clear();

  uint32_t NbEffects() const { return m_effects.Size(); }
  RULOFXINIT* Effect(uint32_t i) const { return m_effects[i]; }
  RULOFXINFO& Info(uint32_t i) { return m_pInfos[i]; }
  const RULOFXINFO& Info(uint32_t i) const { return m_pInfos[i]; }
  const RuloVector<RULOFXINIT*>& Effects() const { return m_effects; }

  uint32_t m_bChainChanged = 0;
  uint32_t m_abUpdate[2] = {0, 0};

 private:
  bool ReserveInfos(uint32_t count);

  RuloVector<RULOFXINIT*> m_effects;
  RULOFXINFO* m_pInfos = nullptr;
  uint32_t m_ulNbInfos = 0;
  uint32_t m_ulInfoCapacity = 0;
};

// One buffer handed to an effect: planar floats, all frames of channel 0, then channel 1, ...
struct RULOFRAMEBUFDATA {
  uint8_t ucFirst;
  uint8_t ucNbChannels;
  uint32_t ulSampleRate;
  uint32_t ulNbFrames;
  float* pSamples;
};

// The head of every effect's parameter block.
struct RuloEffectParams {
  enum : uint32_t { kActive = 0x01, kEnabled = 0x10 };
  uint32_t ulFlags = kActive | kEnabled;
  uint32_t ulTag;
  void* pSelf;
  explicit RuloEffectParams(uint32_t tag) : ulTag(tag), pSelf(this) {}
};

class IRuloEffect {
 public:
  virtual int32_t SetParam(uint8_t index, uint8_t kind, const RULOFXPARAM& value) = 0;
  virtual void SetState(uint8_t state) = 0;
  virtual RuloEffectParams* GetProcessParams(uint32_t sampleRate) = 0;
  virtual int32_t Process(const RULOFRAMEBUFDATA& buffer) = 0;
  virtual ~IRuloEffect() = default;
};

struct RULOFXREGISTER {
  int32_t (*pfnCreate)(const void* initData, IRuloEffect*& out);
  int32_t (*pfnDestroy)(const void* initData, IRuloEffect* effect);
};

// The registry of effect types. One instance, created on first use and destroyed at engine shutdown.
class CEffectManager {
 public:
  // The instance, created on first use; null when it cannot be allocated.
  static CEffectManager* GetInstance();
  // The instance when it exists; never creates it (for teardown paths).
  static CEffectManager* InstanceIfCreated();
  static void DestroyInstance();

  int32_t RegisterEffect(const RULOFXREGISTER& reg, uint32_t& id);
  int32_t UnregisterEffect(uint32_t id);
  int32_t IsEffectRegistered(uint32_t id) const;
  int32_t CreateRegisteredEffect(const RULOFXINIT& init, IRuloEffect*& out) const;
  int32_t DestroyRegisteredEffect(const RULOFXINIT& init, IRuloEffect*& effect) const;
  // A chain handle: a vector of owned copies of the records.
  int32_t CreateEffectChain(uint8_t count, RULOFXINIT** records, void*& chain) const;
  int32_t DestroyEffectChain(void*& chain) const;

 private:
  struct Registration {
    uint32_t ulId;
    RULOFXREGISTER stReg;
  };
  const Registration* Lookup(uint32_t id) const;

  RuloVector<Registration> m_registry;  // ascending ids
  uint32_t m_ulNextId = 0;
};

// ---- Butterworth filters ------------------------------------------------------------------------

constexpr uint32_t kRuloFxMaxChannels = 8;

struct CButterworthParams : RuloEffectParams {
  CButterworthParams() : RuloEffectParams(0x00010001) {}
  float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, b1 = 0.0f, b2 = 0.0f;
  float fInputGain = 1.0f;
  float afInput[kRuloFxMaxChannels][2] = {};   // x[n-1], x[n-2]
  float afOutput[kRuloFxMaxChannels][2] = {};  // y[n-1], y[n-2], unclamped
};

struct CSnifferParams : RuloEffectParams {
  CSnifferParams() : RuloEffectParams(0x00010002) {}
};

enum eProcessMode : uint32_t { eProcessInPlace = 0, eProcessToOutput = 2 };

// One channel through the filter; in place (mode 0) or to `output` (mode 2). Outputs are clamped to
// [-1, 1]. A channel index outside the history answers RULOFX_E_FAIL and touches nothing.
int32_t ProcessButterworthFilter(float* input, float* output, uint32_t frames, eProcessMode mode,
                                 CButterworthParams* params, int32_t channel);

class Butterworth {
 public:
  explicit Butterworth(const void* initData) : m_pInitData(initData) {}
  virtual ~Butterworth() = default;
  // Every channel in place; more than 8 channels are refused.
  int32_t Process(uint32_t channels, uint32_t frames, float* samples);
  CButterworthParams m_stParams;
  const void* m_pInitData;
};

class ButterworthLowPass : public Butterworth {
 public:
  using Butterworth::Butterworth;
  void UpdateCoeff(uint32_t sampleRate, float cutoff, float gainDb);
};

class ButterworthBandPass : public Butterworth {
 public:
  using Butterworth::Butterworth;
  void UpdateCoeff(uint32_t sampleRate, float bandwidth, float centre, float gainDb);
};

struct LowPassEffect {
  explicit LowPassEffect(const void* init) : filter(init) {}
  uint32_t bDirty = 1;
  float fGainDb = 0.0f;
  float fCutoff = 20000.0f;
  ButterworthLowPass filter;
};

struct BandPassEffect {
  explicit BandPassEffect(const void* init) : filter(init) {}
  uint32_t bDirty = 1;
  float fGainDb = 0.0f;
  float fCentre = 20000.0f;
  float fBandwidth = 20000.0f;
  ButterworthBandPass filter;
  int32_t SetParam(uint8_t index, const RULOFXPARAM& value);
  void Update(uint32_t sampleRate);
};

// ---- Built-in effects ---------------------------------------------------------------------------

class CRULOLowPassEffect : public IRuloEffect {
 public:
  explicit CRULOLowPassEffect(const void* init) : m_stEffect(init) {}
  static int32_t Create(const void* initData, IRuloEffect*& out);
  static int32_t Destroy(const void* initData, IRuloEffect* effect);
  int32_t SetParam(uint8_t index, uint8_t kind, const RULOFXPARAM& value) override;
  void SetState(uint8_t state) override;
  RuloEffectParams* GetProcessParams(uint32_t sampleRate) override;
  int32_t Process(const RULOFRAMEBUFDATA& buffer) override;
  LowPassEffect m_stEffect;
};

class CRULOBandPassEffect : public IRuloEffect {
 public:
  explicit CRULOBandPassEffect(const void* init) : m_stEffect(init) {}
  static int32_t Create(const void* initData, IRuloEffect*& out);
  static int32_t Destroy(const void* initData, IRuloEffect* effect);
  int32_t SetParam(uint8_t index, uint8_t kind, const RULOFXPARAM& value) override;
  void SetState(uint8_t state) override;
  RuloEffectParams* GetProcessParams(uint32_t sampleRate) override;
  int32_t Process(const RULOFRAMEBUFDATA& buffer) override;
  BandPassEffect m_stEffect;
};

// Band-pass with a mode (parameter 3): bit 0 filters, bit 1 keeps the gain.
class CRULOOcclusionEffect : public IRuloEffect {
 public:
  explicit CRULOOcclusionEffect(const void* init) : m_stEffect(init) {}
  static int32_t Create(const void* initData, IRuloEffect*& out);
  static int32_t Destroy(const void* initData, IRuloEffect* effect);
  int32_t SetParam(uint8_t index, uint8_t kind, const RULOFXPARAM& value) override;
  void SetState(uint8_t state) override;
  RuloEffectParams* GetProcessParams(uint32_t sampleRate) override;
  int32_t Process(const RULOFRAMEBUFDATA& buffer) override;
  BandPassEffect m_stEffect;
  uint32_t m_ulMode = 0;
};

class CRULOSnifferEffect : public IRuloEffect {
 public:
  explicit CRULOSnifferEffect(const void*) {}
  static int32_t Create(const void* initData, IRuloEffect*& out);
  static int32_t Destroy(const void* initData, IRuloEffect* effect);
  int32_t SetParam(uint8_t, uint8_t, const RULOFXPARAM&) override { return 0; }
  void SetState(uint8_t state) override;
  RuloEffectParams* GetProcessParams(uint32_t) override { return &m_stParams; }
  int32_t Process(const RULOFRAMEBUFDATA&) override { return 0; }
  CSnifferParams m_stParams;
};

// The ids the built-in effects were registered under (0 when not registered).
class CRULOPrivateEffects {
 public:
  static int32_t RegisterEffects();
  static int32_t UnregisterEffects();
  static uint32_t m_ulLowPassId, m_ulBandPassId, m_ulOcclusionId, m_ulSnifferId;
};

}  // namespace rulofx

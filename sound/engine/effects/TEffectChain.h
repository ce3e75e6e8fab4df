// The effect-chain tool: runs a sound through the user effects its play request names, then through two
// private effects that render occlusion (a band-pass) and obstruction (a low-pass) in software. Effects
// process planar floats while the graph carries interleaved 16-bit samples, so an effect path puts
// converters in front of and behind its effect tools. With every effect off the child is pulled
// directly.
#pragma once

#include <cstdint>

#include "sound/engine/CallbackClasses.h"
#include "sound/engine/effects/RuloFx.h"
#include "sound/engine/graph/CTool.h"
#include "sound/engine/graph/TConverter.h"

// One effect as a tool: pulls its child and processes the result in place while its state is 1.
class TEffect : public CSingleChildTool {
 public:
  static int32_t Create_TEffect(TEffect** out, const _SND_tdstToolFormat& format);
  static void Destroy_TEffect(TEffect** p);
  ~TEffect() override;

  int32_t SetRuloEffect(const RULOFXINIT& init);
  int32_t SetParam(uint8_t index, const RULOFXPARAMINFO& info);
  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override;
  bool IsOutputFormatValid(const _SND_tdstToolFormat& format) const override;
  bool RemoveChild(int32_t) override;
  float GetPos() const override { return -1.0f; }
  void SetVolFade(int32_t) override {}
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  IRuloEffect* m_pEffect = nullptr;
  RULOFXINIT m_stInit{0, nullptr};
  uint8_t m_ucState = 1;
};

// The tools of one effect chain: input converter, effect tools, output converter, over a source tool
// that the path does not own.
class CEffectPath {
 public:
  explicit CEffectPath(CTool* source) : m_pSource(source) {}
  ~CEffectPath();
  CEffectPath(const CEffectPath&) = delete;
  CEffectPath& operator=(const CEffectPath&) = delete;

  bool SetOutputFormat(const _SND_tdstToolFormat& format);
  int32_t SetFXChain(const RuloVector<RULOFXINIT*>& effects, CTool* source);
  int32_t SetFXInfos(const RULOFXCHAININFO& chain);
  void RemoveAllEffects();
  bool IsDisabled() const;
  CTool* GetLastTool(uint32_t output) const;
  TEffect* GetFirstEffect() const { return m_ulNbEffects == 0 ? nullptr : m_ppEffects[0]; }
  TEffect* GetLastEffect() const { return m_ulNbEffects == 0 ? nullptr : m_ppEffects[m_ulNbEffects - 1]; }
  uint32_t NbEffects() const { return m_ulNbEffects; }
  TEffect* Effect(uint32_t i) const { return m_ppEffects[i]; }
  void Reset();
  static bool IsFormatValid(const _SND_tdstToolFormat& f) {
    return (f.eSampleType == 1 || f.eSampleType == 3) && (f.ulNbChannels == 1 || f.ulNbChannels == 2);
  }

  CTool* m_pSource;
  int32_t m_lSourceChildId = -1;
  TConverter* m_pInputConverter = nullptr;
  TConverter* m_pOutputConverter = nullptr;
  _SND_tdstToolFormat m_stOutputFormat{0, 0, 0, 0};

 private:
  int32_t Fail();
  TEffect** m_ppEffects = nullptr;
  uint32_t m_ulNbEffects = 0;
};

// The occlusion preset words the mixing reads (a 36-byte record of the project settings).
struct _tdstOcclusionPreset {
  uint32_t ulWord0;
  uint32_t bSoftwareFilter;
  uint32_t ulWord2;
  float fVolume;
  float fCutoff;
  float fCentre;
  float fBandwidth;
  float fGain;
  uint32_t ulFlags;  // bit 0 band-pass, bit 1 gain
  static _tdstOcclusionPreset Open() { return {0, 0, 0, 0.0f, 0.0f, 20000.0f, 20000.0f, 0.0f, 0}; }
};
// Reads the project's occlusion record (big-endian words in the field order above).
_tdstOcclusionPreset ReadOcclusionPreset(const uint8_t* record);

class TEffectChain : public CSingleChildTool {
 public:
  enum RULOPCPrivateEffectIndexes : uint32_t { eOcclusion = 0, eLowPass = 1 };
  static constexpr float kTransitionSeconds = 0.25f;

  static int32_t Create_TEffectChain(TEffectChain** out, const _SND_tdstToolFormat& format);
  static void Destroy_TEffectChain(TEffectChain** p);
  // The private chain (occlusion, then low-pass), built once for the engine.
  static int32_t CreateEffectChain();
  static void DestroyEffectChain();
  static void* m_hEffectChain;

  TEffectChain() : m_stPath(nullptr) {}
  ~TEffectChain() override = default;

  bool SetRuloFXChainInfos(const RULOFXCHAININFO& chain);
  bool UpdateRuloFXChainInfos(const RULOFXCHAININFO& chain);
  void SetRULOPrivateFXChain(const RULOFXCHAININFO& chain);
  void SaveOccObstPropreties(const SND_tdstOccObstParam* p);
  int32_t ApplyOccObstPropreties(int32_t force);
  void SetRULOPrivateEffectParam(RULOPCPrivateEffectIndexes which, uint8_t index, uint8_t kind, const RULOFXPARAM& value);

  bool RemoveChild(int32_t id) override;
  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override;
  bool IsOutputFormatValid(const _SND_tdstToolFormat& format) const override;
  float GetPos() const override { return -1.0f; }
  void SetVolFade(int32_t) override {}
  void Reset() override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  CEffectPath m_stPath;
  uint32_t m_bRebuild = 1;
  RULOFXCHAININFO m_stChain;
  uint32_t m_ulNbUserEffects = 0;
  // Occlusion state.
  uint32_t m_bOccInitialised = 0;
  uint32_t m_bOccChanged = 0;
  uint32_t m_bObstructionChanged = 0;
  float m_fObstruction = 0.0f;
  _tdstOcclusionPreset m_stCurrent = _tdstOcclusionPreset::Open();
  uint32_t m_bTransition = 0;
  int64_t m_tTransitionStart = 0;
  uint32_t m_ulLastItems = 0;
  float m_fLastAmounts = 0.0f;
  _tdstOcclusionPreset m_stTransitionStart = _tdstOcclusionPreset::Open();
};

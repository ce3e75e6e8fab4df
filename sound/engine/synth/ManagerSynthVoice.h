// The voice of a synthesis resource and the sound manager's synthesis service. ManagerSynthVoice is a
// tool voice whose path is a synthesis path; it starts, stops and updates the path's impact, rolling
// and scraping excitations, and connects to the output once, on the first start that sounds.
// SynthesisExt offers the synthesis manager the operations on such voices, each inside the tool
// critical section, and converts synthesis resources to their memory form.
#pragma once

#include <cstdint>

#include "sound/engine/play/ManagerVoice.h"
#include "sound/engine/synth/SynthPath.h"

enum _tdeSynthType : uint32_t { SND_eSynthTypeImpact = 0, SND_eSynthTypeRolling = 1, SND_eSynthTypeScraping = 2 };

// An excitation's type and its parameter record.
struct _tdstSynthParam {
  _tdeSynthType eType;
  union {
    SND_tdstSynthImpactParam stImpact;
    SND_tdstSynthRollingParam stRolling;
    SND_tdstSynthScrapingParam stScraping;
  } u;
};

class ManagerSynthVoice : public ManagerToolVoice {
 public:
  ManagerSynthVoice(const SndResourceHandle& res, const _SoundParam& param, int32_t priority, int32_t dropWhenQuiet);
  ~ManagerSynthVoice() override = default;

  // Installs the maker of these voices in the play layer's voice factory.
  static void Register();

  void SetSynthChannelId(void* channel) { m_pSynthChannel = channel; }
  // No path, or moved to virtual by the virtual player.
  bool IsVoiceVirtual() const;
  bool CreatePath(const _SoundParam& param, const RULOFXCHAININFO& chain) override;
  int32_t PlaySynth(_SoundParam& param, const RULOFXCHAININFO& chain, const _tdstSynthParam& synth);
  // 1 while the path still sounds; 0 once it was silent and the voice stopped.
  int32_t StopSynth(_tdeSynthType type);
  bool IsSynthImpacting() const;
  bool IsSynthRolling() const;
  bool IsSynthScraping() const;
  bool SetParamSynthRolling(const SND_tdstSynthRollingParam& rolling);
  bool SetParamSynthScraping(const SND_tdstSynthScrapingParam& scraping);
  // Argument 0 (moved to virtual) stops the impact generators first.
  void InternalStop(int32_t mode) override;
  // While the synthesis channel lists a rolling or a scraping.
  int32_t InternalIsVirtualisable() const override;

  SynthPath* Path() const { return static_cast<SynthPath*>(m_pPath); }
  bool FirstOutputIsSoftware() const { return m_pOutputs != nullptr && m_ulNbOutputs > 0 && m_pOutputs[0].bSoftware != 0; }

  uint32_t m_bConnected = 0;
  void* m_pSynthChannel = reinterpret_cast<void*>(static_cast<intptr_t>(-2));
};

class SynthesisExt {
 public:
  virtual ~SynthesisExt() = default;

  // Fills mem from the file head and the data part; 1, or 0 for a resource that does not hold together.
  int32_t LoadSynthResource(const uint8_t* head, const uint8_t* data, uint32_t dataSize, _tdstSynthResourceMem* mem);
  // The voice that plays the excitation (a new one when voice is SND_C_NO_HANDLE), or SND_C_NO_HANDLE.
  void* StartSynth(void* voice, const _tduRefRes& res, int32_t a, _SoundParam& param, const _tdstSynthParam& synth,
                   void* channel, int32_t b, const RULOFXCHAININFO& chain);
  int32_t StopSynth(void* voice, _tdeSynthType type);
  float GetPosSynth(void*, _tdeSynthType) const { return -1.0f; }
  bool IsVoiceVirtual(void* voice) const;
  bool IsSynthImpacting(void* voice) const;
  bool IsSynthRolling(void* voice) const;
  bool IsSynthScraping(void* voice) const;
  bool SetParamSynthRolling(void* voice, const SND_tdstSynthRollingParam& rolling);
  bool SetParamSynthScraping(void* voice, const SND_tdstSynthScrapingParam& scraping);
};

// The sound manager's synthesis service.
SynthesisExt* SND_GetSynthesisExt();

// The channel count and rate a resource produces: a sample's own, a synthesis resource's output format,
// for a theme the largest channel count and the largest rate among its parts' resources; 0 and 0 for
// the other kinds. The caller holds the data lock.
_tdstToolFormatPCM SND_GetResourceOutputFormat(const _tdstBlockResourceMem* res);

// The synthesis path: the graph that turns the impact, rolling and scraping excitations of one
// synthesis resource into a signal. Tic and contact generators ring through a multimodal resonator
// (the rolling contact through a Butterworth low-pass when the resource asks for it), the impact noise
// bypasses it, and the synthesis mixer feeds the pitch shifter, the volume and pan tool and the fader,
// which is the path's last tool. Excitation tools are made by the first start of their kind and stay.
#pragma once

#include <cstdint>

#include "sound/engine/graph/TAdder.h"
#include "sound/engine/graph/TFader.h"
#include "sound/engine/graph/TPitchShifter.h"
#include "sound/engine/graph/TVolPan.h"
#include "sound/engine/play/CPath.h"
#include "sound/engine/play/sndparconv.h"
#include "sound/engine/synth/SynthFilters.h"
#include "sound/engine/synth/SynthGenerators.h"
#include "sound/engine/synth/SynthResonators.h"
#include "sound/engine/synth/SynthResource.h"

class SynthPath : public CPath {
 public:
  SynthPath() : CPath(1) {}
  ~SynthPath() override;

  void Pause() const override;
  void Resume() const override;
  void SetPos(int32_t) override {}
  void StartFade(int32_t duration, _SND_tdeFadeType type, int32_t volume, void (*)(void*), void*) override;
  void InitFadeVolume(int32_t volume) override;
  float GetPos() override { return -1.0f; }
  void GetFinalVolume(int32_t& left, int32_t& right, uint32_t output) const override;
  CTool* GetLastTool(uint32_t) const override { return m_pFader; }
  bool IsDone() const override;
  void SetPublicSndParam(_SoundParam* param, uint32_t output) override;
  void SetUserEffectParams(const RULOFXCHAININFO&, uint32_t) override {}
  void SetOccObstParams(const SND_tdstOccObstParam*) override {}
  void GetFadeInfos(SND_tdstFadeInfo_* info) override;
  void SetFadeInfos(SND_tdstFadeInfo_* info) override;

  // 1 on success, 0 when a tool cannot be made or connected (what was made stays for the next start).
  int32_t StartImpacting(const SND_tdstSynthImpactParam& impact);
  int32_t StartRolling(const SND_tdstSynthRollingParam& rolling);
  int32_t StartScraping(const SND_tdstSynthScrapingParam& scraping);
  int32_t SetParam(const SND_tdstSynthRollingParam& rolling);
  int32_t SetParam(const SND_tdstSynthScrapingParam& scraping);
  void StopImpact();
  void StopRolling();
  void StopScraping();
  bool IsImpacting() const;
  bool IsRolling() const;
  bool IsScraping() const;
  float GetCutOffFreq(float speed) const;
  static float GetContactDurationFromSoundTextureId(uint32_t id);
  void SetPrivateSndParam(_PrivateSoundParam* param);

  bool CreatePath(const SndResourceHandle& res);
  void DestroyPath();

  // The resource's memory form, converted when the path was built.
  _tdstSynthResourceMem m_stResource = {};
  uint32_t m_bImpactNoise = 0;
  uint32_t m_bRollingLowPass = 0;
  _SND_tdstToolFormat m_stSynthFormat = {0, 1, 0, 0};
  TPitchShifter* m_pPitch = nullptr;
  TVolPan* m_pVolPan = nullptr;
  TFader* m_pFader = nullptr;
  TTicGenerator* m_pTic = nullptr;
  TImpactNoiseGenerator* m_pImpactNoise = nullptr;
  TContactGenerator* m_pRolling = nullptr;
  TContactGenerator* m_pScraping = nullptr;
  TMultiModalResonator* m_pResonator = nullptr;
  TAdder* m_pMixer = nullptr;
  TBW2LowPassFilter* m_pLowPass = nullptr;
  int32_t m_lLastDolbyAngle = 0;
  int32_t m_lLowPassId = -1;
  int32_t m_lRollingInLowPass = -1;
  int32_t m_lRollingId = -1;
  int32_t m_lScrapingId = -1;
  int32_t m_lTicId = -1;
  int32_t m_lImpactNoiseIndex = -1;
};

// 0 with the path in out, or -1 with nothing left.
int32_t Create_SynthPath(SynthPath*& out, const _SND_tdstToolFormat* format, const SndResourceHandle& res,
                         _SoundParam* param, const RULOFXCHAININFO* chain);

// The surround coefficients of an angle 0 to 719 (half degrees) and the angle a sound's angle moves
// the previous one to.
float SND_SynthDolbyLtCoef(int32_t angle);
float SND_SynthDolbyRtCoef(int32_t angle);
int32_t SND_SynthSoundAngleToDolbyAngle(int32_t previous, int32_t angle);

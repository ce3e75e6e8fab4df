// The looping path: a looping resource played as an attack part followed by a loop part that repeats
// until the sound is stopped. One one-shot path reads the current part; a latency-free transition tool
// at the end of the chain switches its source from the attack to the loop data, and back to the loop's
// start each time it ends, inside the pull, so that the loop's first frames follow the last ones in the
// same buffer. A sample's loop part of data in memory is a sound-data object of its own over the loop's
// bytes; a multitrack has no attack: its whole stream loops.
#pragma once

#include <cstdint>

#include "sound/engine/play/CPath.h"
#include "sound/engine/play/TTransition.h"

class LoopingPath : public CPath {
 public:
  // status < 0 when the resource's loop data cannot be had.
  LoopingPath(const SndResourceHandle& resource, int32_t& status);
  ~LoopingPath() override;

  bool CreatePath(_SoundParam* params, const RULOFXCHAININFO* effects);
  void DestroyPath();

  void Pause() const override;
  void Resume() const override;
  void SetPos(int32_t time) override;
  void StartFade(int32_t, _SND_tdeFadeType, int32_t, void (*)(void*), void*) override {}
  void InitFadeVolume(int32_t) override {}
  float GetPos() override;
  void GetFinalVolume(int32_t& left, int32_t& right, uint32_t output) const override;
  CTool* GetLastTool(uint32_t) const override { return m_pTransition; }
  // Done when the transition is, or when the loop could not be switched to (the voice then ends).
  bool IsDone() const override;
  void SetPublicSndParam(_SoundParam* param, uint32_t output) override;
  void SetUserEffectParams(const RULOFXCHAININFO& chain, uint32_t output) override;
  void SetOccObstParams(const SND_tdstOccObstParam* param) override;
  void SetTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                      uint32_t channel) override;
  void IndexedFadeTrack(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                        uint32_t channel) override;
  void GetFadeInfos(SND_tdstFadeInfo_*) override {}
  void SetFadeInfos(SND_tdstFadeInfo_*) override {}

  static void ImminentEndOfStreamingCallback(void* user);
  static void TransitionCallback(void* user);
  static void EndOfFadeCallback(void*) {}

  _SND_tdstToolSourceFormat m_stAttackFormat = {};
  _SND_tdstToolSourceFormat m_stLoopFormat = {};
  OneShotPath* m_pCurrentPath = nullptr;
  TTransition* m_pTransition = nullptr;
  int32_t m_lChildIndex = -1;
  uint32_t m_bInLoop = 0;
  float m_fAttackDuration = 0.0f;
  uint32_t m_bImminentHandled = 0;
  _SoundParam m_stParam = {};
  Rulo::ObjectHandle<SndData> m_hWholeSampleData;
  uint32_t m_ulType = 0;
  uint32_t m_bLoopReferences = 0;  // the loop format's references are held
  uint32_t m_bSwitchFailed = 0;
};

// 0 with the path in *out, or -1 with nothing left.
int32_t Create_LoopingPath(LoopingPath** out, const _SND_tdstToolFormat& format, const SndResourceHandle& resource,
                           _SoundParam* params, const RULOFXCHAININFO* effects);

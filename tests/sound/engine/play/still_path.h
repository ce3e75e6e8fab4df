// A path of a test's own: its outputs are the tools a test gives, and it does nothing else asked of it.
#pragma once

#include <cstdint>

#include "sound/engine/play/CPath.h"

class StillPath : public CPath {
 public:
  explicit StillPath(uint32_t outputs) : CPath(outputs) {}
  void Pause() const override {}
  void Resume() const override {}
  void SetPos(int32_t) override {}
  void StartFade(int32_t, _SND_tdeFadeType, int32_t, void (*)(void*), void*) override {}
  void InitFadeVolume(int32_t) override {}
  float GetPos() override { return -1.0f; }
  void GetFinalVolume(int32_t&, int32_t&, uint32_t) const override {}
  void SetPublicSndParam(_SoundParam*, uint32_t) override {}
  void SetUserEffectParams(const RULOFXCHAININFO&, uint32_t) override {}
  void SetOccObstParams(const SND_tdstOccObstParam*) override {}
  void GetFadeInfos(SND_tdstFadeInfo_*) override {}
  void SetFadeInfos(SND_tdstFadeInfo_*) override {}
};

// The hardware multitrack path: prepares a multitrack for hardware stream voices of the renderer instead
// of a tool graph. It builds only the byte side (source, demultiplexer and, for a looping resource, a
// byte-stream transition), describes each track to the renderer, and lets each track's voice pull its
// bytes from the path's last tool; the renderer decodes, mixes and positions the tracks. Track volumes
// live in level faders that are added to the parameters each voice is given.
#pragma once

#include <cstdint>

#include "sound/engine/graph/TMultiTrack.h"
#include "sound/engine/graph/TTransitionByte.h"
#include "sound/engine/play/CPath.h"
#include "sound/engine/play/Fader.h"
#include "sound/engine/play/MultitrackExt.h"

// The description of one track for its hardware voice; the constant words and the element's words
// passed through belong to the renderer that reads them.
struct _sHardwareVoiceInitParam {
  uint32_t ulCodec;
  uint32_t ulWord1;  // 1
  uint32_t bLooping;
  uint32_t bHwStream;
  uint32_t ulWord4;  // 0
  uint32_t ulNbSamples;
  uint32_t ulElementWord20;
  uint32_t ulNbChannels;
  uint32_t ulFrequency;
  uint32_t ulWord9;  // 0
  uint32_t ulElementWord32;
  uint32_t ulElementWord24;
  uint32_t ulWord12;  // 1
  uint32_t ulWord13;  // 0
  const _SND_tdstToolSourceFormat* pSourceFormat;
  const SndResourceHandle* pResource;
  uint32_t ulWord16;  // 0
  CTool* pLastTool;   // the tool the voice pulls bytes from
};

class MultitrackHardwarePath : public CPath {
 public:
  explicit MultitrackHardwarePath(const SndResourceHandle& res);
  ~MultitrackHardwarePath() override;

  bool CreateMultitrackHardwarePath();
  void RemovePath();
  void AssociateTracksToHardwareVoices(void* voice, uint32_t track) const;
  void GetTrackHardwareVoiceInitParam(_sHardwareVoiceInitParam& out, uint32_t track) const;

  void Pause() const override {}
  void Resume() const override {}
  void SetPos(int32_t) override {}
  void StartFade(int32_t, _SND_tdeFadeType, int32_t, void (*)(void*), void*) override {}
  void InitFadeVolume(int32_t) override {}
  float GetPos() override { return 0.0f; }
  void GetFinalVolume(int32_t&, int32_t&, uint32_t) const override {}
  CTool* GetLastTool(uint32_t) const override { return m_pLastTool; }
  // Adds the track's static volume and its fader's volume to the caller's parameters, floored at -96 dB.
  void SetPublicSndParam(_SoundParam* param, uint32_t track) override;
  void SetUserEffectParams(const RULOFXCHAININFO&, uint32_t) override {}
  void SetOccObstParams(const SND_tdstOccObstParam*) override {}
  void SetTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType type, int32_t track, uint32_t channel) override;
  void GetFadeInfos(SND_tdstFadeInfo_*) override {}
  void SetFadeInfos(SND_tdstFadeInfo_*) override {}

  static void NotifyImminentEndOfStream(void* path);
  static void NotifyEndOfStream(void* path);

  uint32_t m_bLooping;
  CSource* m_pSource = nullptr;
  TMultiTrack* m_pDemux = nullptr;
  TTransitionByte* m_pTransition = nullptr;
  CTool* m_pLastTool = nullptr;
  uint32_t m_ulChannel;
  Fader* m_pFaders = nullptr;
  _SND_tdstToolSourceFormat m_stSourceFormat = {};
};

// 1 with the path in *out, 0 with nothing left (also when memory runs out).
int32_t Create_HardwareMultitrackPath(CPath** out, const SndResourceHandle& res);

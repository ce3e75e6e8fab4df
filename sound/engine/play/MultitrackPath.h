// The multitrack paths. OneShotMULTITRACKPath plays a multitrack whose tracks are all unpositioned: the
// stream is read once through a source and split by the demultiplexer; each track plays through its own
// branch (decoder, pitch, volume and pan, fader carrying the channel's track volume) and its own path
// fader (indexed fades); a mixer at the highest track rate sums them, then a final pitch shifter (to the
// output rate, with the sound's pitch), a final volume and pan and a final effect chain, the path's last
// tool. Track volumes thus act at three
// places: the branch's volume and pan holds the track's static volume, the branch fader the channel's
// track volume and its changes, the path fader the indexed fades.
#pragma once

#include <cstdint>

#include "sound/engine/effects/TEffectChain.h"
#include "sound/engine/graph/TAdder.h"
#include "sound/engine/graph/TMultiTrack.h"
#include "sound/engine/graph/TPitchShifter.h"
#include "sound/engine/graph/TVolPan.h"
#include "sound/engine/play/CPath.h"
#include "sound/engine/play/MultitrackExt.h"

// Pitch 1.0 and pan 64 in format 0, at the volume.
inline _PrivateSoundParam SND_MttNeutralPrivateParam(int32_t volume) {
  _PrivateSoundParam p{};
  p.rPitch = 65536;
  p.rVol = volume;
  p.ePositionFormat = SND_ePositionPan;
  p.uPosition.ucPan = 64;
  return p;
}

class OneShotMULTITRACKPath : public OneShotPath {
 public:
  OneShotMULTITRACKPath() : OneShotPath(1) {}
  ~OneShotMULTITRACKPath() override;

  void Pause() const override;
  void Resume() const override;
  void SetPos(int32_t) override {}
  void StartFade(int32_t, _SND_tdeFadeType, int32_t, void (*)(void*), void*) override {}
  void InitFadeVolume(int32_t) override {}
  float GetPos() override;
  void GetFinalVolume(int32_t& left, int32_t& right, uint32_t output) const override;
  CTool* GetLastTool(uint32_t) const override { return m_pFinalEffectChain; }
  void SetPublicSndParam(_SoundParam* param, uint32_t output) override;
  void SetUserEffectParams(const RULOFXCHAININFO& chain, uint32_t) override;
  void SetOccObstParams(const SND_tdstOccObstParam* param) override;
  void SetTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType type, int32_t track, uint32_t channel) override;
  void IndexedFadeTrack(int32_t volume, int32_t duration, _SND_tdeFadeType type, int32_t track,
                        uint32_t channel) override;
  // The fade record holds one fade: track 0's. A path made again starts every track at its channel's
  // stored volume, which is what the saved fades of the other tracks would give back.
  void GetFadeInfos(SND_tdstFadeInfo_* info) override;
  void SetFadeInfos(SND_tdstFadeInfo_* info) override;
  bool PreSetResource(const _SND_tdstToolSourceFormat& source, const SndResourceHandle& res) override;
  bool SetResource(const _SND_tdstToolSourceFormat& source, const SndResourceHandle& res) override;

  bool CreateMultiTrackPath();
  void RemovePath();
  bool AllocateBuffers();
  void SetVolPan();
  int32_t GetFadeVolumeTrack(uint32_t track) const;
  void SetTrackStaticVolumes();
  void InitPublicSndParam(_SoundParam* param, const RULOFXCHAININFO* chain);
  void TakeDataReferences();
  void ReleaseDataReferences();

  _SND_tdstToolSourceFormat m_stSourceFormat = {};
  int32_t m_lSurroundAngle = 0;
  CSource* m_pSource = nullptr;
  CSource* m_pNextSource = nullptr;
  TMultiTrack* m_pDemux = nullptr;
  TPitchShifter* m_pFinalPitch = nullptr;
  TAdder* m_pMixer = nullptr;
  TVolPan* m_pFinalVolPan = nullptr;
  TEffectChain* m_pFinalEffectChain = nullptr;
  TFader** m_ppFaders = nullptr;
  BranchPath** m_ppBranches = nullptr;
  int32_t m_lSourceInDemuxId = -1;
  int32_t m_lMixerInPitchId = -1;
  int32_t m_lPitchInVolPanId = -1;
  int32_t m_lVolPanInEffectId = -1;
  int32_t* m_plFaderInMixerId = nullptr;
  int32_t* m_plBranchInFaderId = nullptr;
  int32_t* m_plDemuxInDecoderId = nullptr;
  uint32_t m_ulNbTracks = 0;
  uint32_t m_ulArrayTracks = 0;  // the tracks the per-track arrays hold
  uint32_t m_ulFrequency = 0;
  uint32_t* m_pbInitFadePending = nullptr;
  uint32_t m_ulChannel = 0;
  _PrivateSoundParam m_stPrivate = SND_MttNeutralPrivateParam(0);
  RULOFXCHAININFO m_stChain;
};

int32_t Create_OneShotMULTITRACKPath(OneShotPath** out, const _SND_tdstToolSourceFormat& source,
                                     const _SND_tdstToolFormat& format, const SndResourceHandle& res,
                                     _SoundParam* param, const RULOFXCHAININFO* chain);

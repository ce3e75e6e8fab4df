// The 3D multitrack paths: a multitrack with a 3D track keeps every track apart so that each can sit at
// its own place around the listener. OneShotMULTITRACK3DPath has one output per track (the track's
// branch, then its path fader), each with its own parameters, effect chain and output format given by
// the tool voice. CMultitrack3DLoopingPath owns one and puts a transition tool after each output: when a
// track's data ends, that track is rebuilt from the start of the stream and joined to what was playing.
#pragma once

#include <cstdint>

#include "sound/engine/play/MultitrackPath.h"
#include "sound/engine/play/TTransition.h"

class OneShotMULTITRACK3DPath : public OneShotPath {
 public:
  explicit OneShotMULTITRACK3DPath(uint32_t tracks) : OneShotPath(tracks) {}
  ~OneShotMULTITRACK3DPath() override;

  void Pause() const override;
  void Resume() const override;
  void SetPos(int32_t) override {}
  void StartFade(int32_t, _SND_tdeFadeType, int32_t, void (*)(void*), void*) override {}
  void InitFadeVolume(int32_t) override {}
  // The least advanced playing track; -2.0 when every track is done, -1.0 when any playing one is unknown.
  float GetPos() override;
  void GetFinalVolume(int32_t& left, int32_t& right, uint32_t track) const override;
  CTool* GetLastTool(uint32_t track) const override;
  bool Prepare() override;
  void SetPublicSndParam(_SoundParam* param, uint32_t track) override;
  void SetUserEffectParams(const RULOFXCHAININFO& chain, uint32_t track) override;
  void SetOccObstParams(const SND_tdstOccObstParam*) override {}
  void SetTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType type, int32_t track, uint32_t channel) override;
  void IndexedFadeTrack(int32_t volume, int32_t duration, _SND_tdeFadeType type, int32_t track,
                        uint32_t channel) override;
  // As the one-shot multitrack path: the record holds track 0's fade.
  void GetFadeInfos(SND_tdstFadeInfo_* info) override;
  void SetFadeInfos(SND_tdstFadeInfo_* info) override;
  bool PreSetResource(const _SND_tdstToolSourceFormat& source, const SndResourceHandle& res) override;
  // This path cannot switch to another resource.
  bool SetResource(const _SND_tdstToolSourceFormat&, const SndResourceHandle&) override { return false; }

  // Prepare, and start, another pass over the same stream.
  bool PreSetResource();
  bool SetResource();
  // Rebuilds one track for a new pass; false (with the graph released) when it cannot.
  bool ResetOneTrack(uint32_t track);
  bool AssociateTrack(uint32_t track);

  bool CreateMultiTrack3DPath();
  void RemovePath();
  bool AllocateBuffers();
  void SetVolPan(uint32_t track);
  void SetTrackStaticVolumes();
  void TakeDataReferences();
  void ReleaseDataReferences();
  bool TrackFormats(uint32_t track, _SND_tdstToolFormat& in) const;

  _SND_tdstToolSourceFormat m_stSourceFormat = {};
  CSource* m_pSource = nullptr;
  CSource* m_pNextSource = nullptr;
  TMultiTrack* m_pDemux = nullptr;
  TFader** m_ppFaders = nullptr;
  BranchPath** m_ppBranches = nullptr;
  int32_t m_lSourceInDemuxId = -1;
  int32_t* m_plBranchInFaderId = nullptr;
  int32_t* m_plDemuxInDecoderId = nullptr;
  uint32_t m_ulNbTracks = 0;
  uint32_t* m_pbInitFadePending = nullptr;
  uint32_t m_ulChannel = 0;
  _PrivateSoundParam* m_pPrivate = nullptr;
  RULOFXCHAININFO* m_pChains = nullptr;
  int32_t* m_plCurrentVolume = nullptr;
  int32_t* m_plStaticVolume = nullptr;
  _SND_tdstToolFormat* m_pFormats = nullptr;
};

int32_t Create_OneShotMULTITRACK3DPath(OneShotMULTITRACK3DPath** out, const _SND_tdstToolSourceFormat& source,
                                       const _SND_tdstToolFormat* formats, const SndResourceHandle& res,
                                       _SoundParam* params, const RULOFXCHAININFO* chains);

class CMultitrack3DLoopingPath : public CPath {
 public:
  struct CallbackContext {
    uint32_t ulTrack;
    CMultitrack3DLoopingPath* pPath;
  };

  explicit CMultitrack3DLoopingPath(uint32_t tracks) : CPath(tracks) {}
  ~CMultitrack3DLoopingPath() override;

  void Pause() const override;
  void Resume() const override;
  void SetPos(int32_t) override {}
  void StartFade(int32_t, _SND_tdeFadeType, int32_t, void (*)(void*), void*) override {}
  void InitFadeVolume(int32_t) override {}
  float GetPos() override;
  void GetFinalVolume(int32_t& left, int32_t& right, uint32_t track) const override;
  CTool* GetLastTool(uint32_t track) const override;
  // Also done once a track could not be rebuilt for its next pass, where the console let the voice
  // play on with that track silent for ever.
  bool IsDone() const override { return m_bRebuildFailed != 0 || CPath::IsDone(); }
  bool Prepare() override;
  void SetPublicSndParam(_SoundParam* param, uint32_t track) override;
  void SetUserEffectParams(const RULOFXCHAININFO& chain, uint32_t track) override;
  void SetOccObstParams(const SND_tdstOccObstParam* param) override;
  void SetTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType type, int32_t track, uint32_t channel) override;
  void IndexedFadeTrack(int32_t volume, int32_t duration, _SND_tdeFadeType type, int32_t track,
                        uint32_t channel) override;
  void GetFadeInfos(SND_tdstFadeInfo_*) override {}
  void SetFadeInfos(SND_tdstFadeInfo_*) override {}

  bool CreatePath(_SoundParam* params, const RULOFXCHAININFO* chains);
  void DestroyPath();
  static void ImminentEndOfStreamingCallback(void* context);
  static void TransitionCallback(void* context);

  _SND_tdstToolSourceFormat m_stAttackSourceFormat = {};
  _SND_tdstToolSourceFormat m_stLoopSourceFormat = {};
  OneShotMULTITRACK3DPath* m_pInner = nullptr;
  TTransition** m_ppTransitions = nullptr;
  int32_t m_lLastTransitionId = -1;
  uint32_t* m_pbLooped = nullptr;
  float m_fAttackDuration = 0.0f;
  CallbackContext* m_pContexts = nullptr;
  uint32_t m_ulNbTracks = 0;
  _SND_tdstToolFormat* m_pFormats = nullptr;
  uint32_t* m_pbEndImminent = nullptr;
  uint32_t m_bLoopPrepared = 0;
  uint32_t m_bRebuildFailed = 0;
};

int32_t Create_Multitrack3DLoopingPath(CMultitrack3DLoopingPath** out, const _SND_tdstToolFormat* formats,
                                       const SndResourceHandle& res, _SoundParam* params,
                                       const RULOFXCHAININFO* chains);

// A branch path: the chain of tools that plays one track (or one sample) inside a path: decoder, effect
// chain (the request's user effects and the software occlusion and obstruction), pitch shifter (the
// track's pitch and its rate to the path's rate), volume and pan (the track's channels to the path's),
// and fader, the last tool, which the path pulls. The branch is owned by its path.
#pragma once

#include <cstdint>

#include "sound/engine/effects/TEffectChain.h"
#include "sound/engine/graph/CTool.h"
#include "sound/engine/graph/TDecoder.h"
#include "sound/engine/graph/TFader.h"
#include "sound/engine/graph/TPitchShifter.h"
#include "sound/engine/graph/TVolPan.h"
#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparconv.h"

class BranchPath {
 public:
  BranchPath();
  ~BranchPath();

  static bool IsFormatValid(const _SND_tdstToolFormat& format);
  bool SetInputFormat(const _SND_tdstToolFormat& format);
  bool SetOutputFormat(const _SND_tdstToolFormat& format);

  // `res` is the resource's memory form, read under the caller's data lock; `reference` is its counted
  // reference, which every tool of the branch holds with the track index.
  bool UpdateBranchPath(const _SND_tdstToolFormat& in, const _SND_tdstToolFormat& out, uint32_t track,
                        const _tdstBlockResourceMem* res, uint32_t reference);
  bool CreateBranch(const _tdstBlockResourceMem* res, uint32_t track, uint32_t reference);
  bool CreateBranch_Failure();
  bool SetBranch(const _SND_tdstToolFormat& in, const _SND_tdstToolFormat& out, uint32_t track,
                 const _tdstBlockResourceMem* res, uint32_t reference);
  void ResetTools(uint32_t reference, uint32_t track);
  void DestroyPath();

  int32_t AddChild(CTool* child);
  bool RemoveChild(int32_t id);
  CTool* GetFirstTool() const { return m_pDecoder; }
  CTool* GetLastTool() const;

  void SetPrivateSndParam(const _PrivateSoundParam* param);
  void SetUserEffectParams(const RULOFXCHAININFO& chain);
  void SetOccObstParams(const SND_tdstOccObstParam* param);
  void GetFinalVolume(int32_t& left, int32_t& right) const;
  void StartFade(int32_t duration, _SND_tdeFadeType type, int32_t volume);
  void InitFadeVolume(int32_t volume);
  void GetFadeInfos(SND_tdstFadeInfo_* info) const;
  void SetFadeInfos(SND_tdstFadeInfo_* info);
  void Pause() const;
  void Resume() const;
  void SetPos(int32_t time);
  float GetPos();

  // The track's codec: a sample's or a multitrack track's, else 0.
  static uint32_t CodecOf(const _tdstBlockResourceMem* res, uint32_t track);

  _SND_tdstToolFormat m_stInputFormat;
  _SND_tdstToolFormat m_stOutputFormat;
  uint32_t m_ulCodec;
  uint32_t m_ulTrack;
  TDecoder* m_pDecoder;
  TPitchShifter* m_pPitchShifter;
  TVolPan* m_pVolPan;
  TFader* m_pFader;
  TEffectChain* m_pEffectChain;
  int32_t m_lDecoderInEffectId;
  int32_t m_lVolPanInFaderId;
  int32_t m_lEffectInPitchId;
  int32_t m_lPitchInVolPanId;
  int32_t m_lSurroundAngle;
  float m_fLatency;
  float m_fPreviousLatency;
  float m_fLastPosition;
};

// 0 with the branch in *out (made when *out is null), -1 with a new branch freed again.
int32_t Create_BranchPath(BranchPath** out, const _SND_tdstToolFormat& in,
                          const _SND_tdstToolFormat& outFormat, uint32_t track,
                          const _tdstBlockResourceMem* res, uint32_t reference);
void Destroy_BranchPath(BranchPath** p);

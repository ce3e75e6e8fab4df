// Paths: the chain of tools that turns one playing resource into audio for the mixer. CPath fixes what
// a tool voice drives; OneShotPath is the base of the paths that play a resource once from its start.
// OneShotSAMPLEPath plays a sample through a source and a branch path; OneShotSILENCEPath counts a
// silence's duration on a virtual sample, so that it ends, reports positions and follows fades.
#pragma once

#include <cstdint>

#include "sound/engine/graph/CSource.h"
#include "sound/engine/graph/CTool.h"
#include "sound/engine/graph/TConverter.h"
#include "sound/engine/graph/TFader.h"
#include "sound/engine/play/BranchPath.h"
#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparam.h"

using SndResourceHandle = Rulo::ObjectHandle<_tdstBlockResourceMem>;

// The sound-data references a source format holds: its stream (and the prefetch, when memory data goes
// with it), or its memory data. Release gives them back and clears the format.
void SND_TakeSourceDataReferences(const _SND_tdstToolSourceFormat& format);
void SND_ReleaseSourceDataReferences(_SND_tdstToolSourceFormat& format);

class CPath {
 public:
  explicit CPath(uint32_t nbOutputs);
  virtual ~CPath();
  // Sample type 1 with 1 or 2 channels.
  virtual bool IsFormatValid(const _SND_tdstToolFormat& format) const;
  virtual bool SetOutputFormat(const _SND_tdstToolFormat& format);
  virtual void Pause() const = 0;
  virtual void Resume() const = 0;
  virtual void SetPos(int32_t time) = 0;
  virtual void StartFade(int32_t duration, _SND_tdeFadeType type, int32_t volume, void (*callback)(void*),
                         void* user) = 0;
  virtual void InitFadeVolume(int32_t volume) = 0;
  virtual float GetPos() = 0;
  virtual void GetFinalVolume(int32_t& left, int32_t& right, uint32_t output) const = 0;
  virtual CTool* GetLastTool(uint32_t output) const = 0;
  // Done as soon as one output's last tool is done.
  virtual bool IsDone() const;
  virtual bool Prepare();
  virtual void SetPublicSndParam(_SoundParam* param, uint32_t output) = 0;
  virtual void SetUserEffectParams(const RULOFXCHAININFO& chain, uint32_t output) = 0;
  virtual void SetOccObstParams(const SND_tdstOccObstParam* param) = 0;
  virtual void SetTrackVolume(int32_t, int32_t, _SND_tdeFadeType, int32_t, uint32_t) {}
  virtual void IndexedFadeTrack(int32_t, int32_t, _SND_tdeFadeType, int32_t, uint32_t) {}
  virtual void GetFadeInfos(SND_tdstFadeInfo_* info) = 0;
  virtual void SetFadeInfos(SND_tdstFadeInfo_* info) = 0;

  SndResourceHandle m_hResource;
  _SND_tdstToolFormat m_stOutputFormat;
  uint32_t m_ulNbOutputs;
};

class OneShotPath : public CPath {
 public:
  explicit OneShotPath(uint32_t nbOutputs) : CPath(nbOutputs) {}
  virtual bool PreSetResource(const _SND_tdstToolSourceFormat& source, const SndResourceHandle& res) = 0;
  virtual bool SetResource(const _SND_tdstToolSourceFormat& source, const SndResourceHandle& res) = 0;

  void* m_pDerived = nullptr;
};

// The one-shot path for the resource's type (sample, silence); 0 with it in *out, -1 with nothing.
int32_t Create_OneShotPath(OneShotPath** out, const _SND_tdstToolSourceFormat& source, _SND_tdstToolFormat* format,
                           const SndResourceHandle& res, _SoundParam* param, const RULOFXCHAININFO* chain);
// Runs the path's destructor and frees it; the pointer is cleared.
void Destroy_Path(CPath** p);

class OneShotSAMPLEPath : public OneShotPath {
 public:
  OneShotSAMPLEPath() : OneShotPath(1) {}
  ~OneShotSAMPLEPath() override;

  void Pause() const override;
  void Resume() const override;
  void SetPos(int32_t time) override;
  void StartFade(int32_t duration, _SND_tdeFadeType type, int32_t volume, void (*)(void*), void*) override;
  void InitFadeVolume(int32_t volume) override;
  float GetPos() override;
  void GetFinalVolume(int32_t& left, int32_t& right, uint32_t output) const override;
  CTool* GetLastTool(uint32_t output) const override;
  void SetPublicSndParam(_SoundParam* param, uint32_t output) override;
  void SetUserEffectParams(const RULOFXCHAININFO& chain, uint32_t output) override;
  void SetOccObstParams(const SND_tdstOccObstParam* param) override;
  void GetFadeInfos(SND_tdstFadeInfo_* info) override;
  void SetFadeInfos(SND_tdstFadeInfo_* info) override;
  bool PreSetResource(const _SND_tdstToolSourceFormat& source, const SndResourceHandle& res) override;
  bool SetResource(const _SND_tdstToolSourceFormat& source, const SndResourceHandle& res) override;

  bool CreatePathAudible();
  void DestroyPath();
  // The private record last given to the branch (what the path plays).
  const _PrivateSoundParam& LastPrivateParam() const { return m_stLastPrivate; }

  _SND_tdstToolSourceFormat m_stSourceFormat = {};
  int32_t m_lSourceChildId = -1;
  CSource* m_pSource = nullptr;
  CSource* m_pNextSource = nullptr;
  BranchPath* m_pBranch = nullptr;
  _PrivateSoundParam m_stLastPrivate = {};

  void TakeDataReferences();
  void ReleaseDataReferences();
  bool BranchInput(_SND_tdstToolFormat& in) const;
};

class OneShotSILENCEPath : public OneShotPath {
 public:
  OneShotSILENCEPath() : OneShotPath(1) {}
  ~OneShotSILENCEPath() override;

  void Pause() const override;
  void Resume() const override;
  void SetPos(int32_t time) override;
  void StartFade(int32_t duration, _SND_tdeFadeType type, int32_t volume, void (*)(void*), void*) override;
  void InitFadeVolume(int32_t volume) override;
  float GetPos() override;
  void GetFinalVolume(int32_t& left, int32_t& right, uint32_t) const override;
  CTool* GetLastTool(uint32_t) const override { return m_pVirtualSample; }
  void SetPublicSndParam(_SoundParam*, uint32_t) override {}
  void SetUserEffectParams(const RULOFXCHAININFO&, uint32_t) override {}
  void SetOccObstParams(const SND_tdstOccObstParam*) override {}
  void GetFadeInfos(SND_tdstFadeInfo_* info) override;
  void SetFadeInfos(SND_tdstFadeInfo_* info) override;
  bool PreSetResource(const _SND_tdstToolSourceFormat&, const SndResourceHandle&) override { return true; }
  bool SetResource(const _SND_tdstToolSourceFormat& source, const SndResourceHandle& res) override;

  bool CreatePath();
  void DestroyPath();

  TVirtualSample* m_pVirtualSample = nullptr;
};

int32_t Create_OneShotSAMPLEPath(OneShotPath** out, const _SND_tdstToolSourceFormat& source,
                                 const _SND_tdstToolFormat& output, const SndResourceHandle& res, _SoundParam* param,
                                 const RULOFXCHAININFO* chain);
int32_t Create_OneShotSILENCEPath(OneShotPath** out, const _SND_tdstToolFormat& output, const SndResourceHandle& res,
                                  _SoundParam* param, const RULOFXCHAININFO* chain);

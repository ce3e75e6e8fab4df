// The theme path and the theme voice. A theme plays through one manager voice of its own kind whose
// path is a theme path: the one-shot path of the part being played, the one of the next part prepared
// ahead, and a transition tool at the end of every output. From the transition tools' callbacks the path
// swaps the next part in at the exact sample where the current part's data ends, and it queues two
// notifications for the theme layer on the theme extension: the imminent transition (the theme layer
// must name the next part, with SetNextTransition) and the effective one (the switch is heard on every
// output).
#pragma once

#include <cstdint>

#include "sound/engine/play/CPath.h"
#include "sound/engine/play/ManagerVoice.h"
#include "sound/engine/play/TTransition.h"

class ThemePath;

struct ThemePathOutput {
  uint32_t output;
  ThemePath* path;
};

class ThemePath : public CPath {
 public:
  explicit ThemePath(uint32_t outputs) : CPath(outputs) {}
  ~ThemePath() override;

  bool SetOutputFormats(const _SND_tdstToolFormat* formats);
  bool CreatePath(_SoundParam* params, const RULOFXCHAININFO* chains);
  void RemovePath();
  bool SetNextTransition(const SndResourceHandle& resource);
  void SetCallbackParameter(void* user) { m_pCallbackParameter = user; }
  void* GetCallbackParameter() const { return m_pCallbackParameter; }
  static void SetImminentTransitionCallback(void (*fn)(void*));
  static void SetEffectiveTransitionCallback(void (*fn)(void*));
  bool IsAllTrackTransited() const;
  bool IsFirstTrackToTransit() const;
  uint32_t GetNumberOfTrackToTransit() const;
  void RefreshPublicParam(uint32_t output);

  void Pause() const override;
  void Resume() const override;
  void SetPos(int32_t time) override;
  void StartFade(int32_t duration, _SND_tdeFadeType type, int32_t volume, void (*fn)(void*), void* user) override;
  void InitFadeVolume(int32_t) override {}
  float GetPos() override;
  void GetFinalVolume(int32_t& left, int32_t& right, uint32_t output) const override;
  CTool* GetLastTool(uint32_t output) const override;
  bool Prepare() override;
  void SetPublicSndParam(_SoundParam* param, uint32_t output) override;
  void SetUserEffectParams(const RULOFXCHAININFO& chain, uint32_t output) override;
  void SetOccObstParams(const SND_tdstOccObstParam*) override {}
  void SetTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                      uint32_t channel) override;
  void IndexedFadeTrack(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                        uint32_t channel) override;
  void GetFadeInfos(SND_tdstFadeInfo_*) override {}
  void SetFadeInfos(SND_tdstFadeInfo_*) override {}

  // The transition tools' callbacks (user datum: a ThemePathOutput, or the path for the audible one).
  static void ImminentTransitionCallback(void* user);
  static void PrepareNextPathCallback(void* user);
  static void EffectiveTransitionCallback(void* user);
  static void EndOfFadeCallback(void* user);
  static void AudibleTransitionCallback(void* user);

  void* m_pCallbackParameter = nullptr;
  TTransition** m_ppTransitions = nullptr;
  ThemePathOutput* m_pCallbackRecords = nullptr;
  int32_t* m_plChildIndices = nullptr;
  OneShotPath* m_pCurrentPath = nullptr;
  OneShotPath* m_pNextPath = nullptr;
  SndResourceHandle m_hCurrentTransition;
  SndResourceHandle m_hNextTransition;
  SndResourceHandle m_hQueuedTransition;
  SndResourceHandle m_hPreviousTransition;
  uint32_t m_bImminentAnnounced = 0;
  uint32_t m_bTransitionNotAudible = 0;
  uint32_t m_bFading = 0;
  void (*m_pfnEndOfFade)(void*) = nullptr;
  void* m_pEndOfFadeUser = nullptr;
  _SoundParam* m_pParams = nullptr;
  _SND_tdstToolFormat* m_pFormats = nullptr;
  uint32_t* m_pTransited = nullptr;
  uint32_t m_bSwitchInProgress = 0;
  uint32_t m_ulAudibleCount = 0;
  RULOFXCHAININFO* m_pChains = nullptr;

 private:
  bool MakeOneShot(OneShotPath** out, const SndResourceHandle& resource);
  bool AttachCurrentPath();
  void OnEffectiveTransition(uint32_t output);
  void OnEndOfFade(uint32_t output);
};

// 0 with the path in *out, or -1 with nothing left.
int32_t Create_ThemePath(ThemePath** out, const _SND_tdstToolFormat* formats, const SndResourceHandle& current,
                         const SndResourceHandle& next, _SoundParam* params, const RULOFXCHAININFO* chains,
                         uint32_t outputs);

// The source format a sample or multitrack stores; all zero for any other type.
_SND_tdstToolSourceFormat fnGetSourceFormat(const _tdstBlockResourceMem* res);
// A multitrack with a 3D track, or a theme whose first part is one (looked through nested themes).
bool SND_IsMultitrack3DResource(const _tdstBlockResourceMem* res);

class ManagerThemeVoice : public ManagerToolVoice {
 public:
  // The voice of the theme playing `transition` (with `next` prepared), registered in the voice list;
  // null when it cannot play.
  static ManagerThemeVoice* Create(const _tduRefRes& theme, const _tduRefRes& transition, const _tduRefRes& next,
                                   _SoundParam* param, int32_t priority, int32_t dropWhenQuiet, void* user,
                                   const RULOFXCHAININFO& chain);
  // The theme voice behind a sound manager handle, or null.
  static ManagerThemeVoice* FromHandle(void* voice);

  ManagerThemeVoice(const SndResourceHandle& res, const _SoundParam& param, int32_t priority, int32_t dropWhenQuiet);
  ~ManagerThemeVoice() override;

  bool PlayTransition(const _tduRefRes& transition, const _tduRefRes& next, _SoundParam* param, void* user,
                      const RULOFXCHAININFO& chain);
  using ManagerToolVoice::CreatePath;  // the one-resource form stays the voice's own
  bool CreatePath(const SndResourceHandle& transition, const SndResourceHandle& next, const _SoundParam& param,
                  const RULOFXCHAININFO& chain);
  bool SetNextTransition(const _tduRefRes& next) const;
  void EffectiveTransition(const _tduRefRes& part);
  bool SetParam(_SoundParam* param, const RULOFXCHAININFO& chain) override;
  bool IsAtomicObjectReferenced(uint32_t id, SND_AtomicRULOObjectType kind) override;
  bool GetWaveMarkerOccurenceListTransition(const CWaveMarkerParams& params);
  // The markers of the part heard (a sample or multitrack); none for any other kind.
  _tdstWaveMarkerList RetrieveWaveMarkerListFromResource() const override;
  void DestroyToolPath() override;
  _tduRefRes HardwareStreamResource() const override;
  ThemePath* Path() const { return static_cast<ThemePath*>(m_pPath); }

  SndResourceHandle m_hHeardTransition;
};

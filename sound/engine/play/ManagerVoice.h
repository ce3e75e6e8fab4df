// Manager voices: the object that plays one resource for the sound manager and owns what makes the
// sound. ManagerVoice is the common base; CreateManagerVoice chooses the kind from the resource and
// registers the voice in the process-wide list, and DeleteManagerVoice is the only way a voice ends.
// ManagerToolVoice plays in software through a path of tools connected to the master mixer. The
// handle the sound manager gives out is the ManagerVoice pointer.
//
// Built so far: the tool voice with outputs mixed in software. The hardware kinds (a sample decoded by
// the audio processor, the hardware stream outputs through the virtual player), themes and synthesis
// are not built: such a resource makes no voice.
#pragma once

#include <cstdint>

#include "sound/engine/RuloContainers.h"
#include "sound/engine/play/CPath.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparam.h"

class ManagerVoice {
 public:
  static ManagerVoice* CreateManagerVoice(const SndResourceHandle& res, const _SoundParam& param,
                                          const RULOFXCHAININFO& chain, int32_t priority, int32_t dropWhenQuiet);
  static void DeleteManagerVoice(ManagerVoice* voice);
  // The live voices, oldest first.
  static RuloVector<ManagerVoice*>& List();

  ManagerVoice(int32_t isToolVoice, const SndResourceHandle& res, int32_t priority, int32_t dropWhenQuiet);
  virtual ~ManagerVoice();

  virtual bool Play(_SoundParam* param, const RULOFXCHAININFO& chain) = 0;
  virtual void Stop() = 0;
  virtual bool SetParam(_SoundParam* param, const RULOFXCHAININFO& chain) = 0;
  virtual void Pause() const = 0;
  virtual void Resume() const = 0;
  virtual bool TestIsPlaying() = 0;
  virtual float GetPos() const = 0;
  virtual void SetPos(int32_t time) const = 0;
  virtual void SetDynamic(int32_t dynamic) = 0;
  virtual bool IsAtomicObjectReferenced(uint32_t id, SND_AtomicRULOObjectType kind);

  // The virtual player's view of the voice.
  int32_t m_lVirtualHandle = -1;
  int32_t m_lVirtualState = 0;
  // The wave-marker state.
  uint32_t m_ulNbWaveMarkers = 0;
  uint32_t m_ulWaveMarkerWord = 0;
  SndResourceHandle m_hMarkerResource;

  SndResourceHandle m_hResource;
  int32_t bIsToolVoice;
  uint32_t m_ulNbOutputs = 1;
  uint32_t m_ulNbHwStreamOutputs = 0;
  int32_t m_lPriority;
  int32_t m_lDropWhenQuiet;
  void* m_pRendererVoice = SND_C_NO_HANDLE;
};

struct ToolVoiceOutput {
  uint32_t bSoftware;  // 1 a child of the master mixer, 0 a hardware stream tool
  int32_t lConnection;  // the mixer's child id (-1 none) or the renderer's handle (-2 none)
};

class ManagerToolVoice : public ManagerVoice {
 public:
  enum : int32_t { ePathOneShot = 0, ePathLooping = 1, ePathTheme = 2, ePathSynth = 3, ePathNone = 4 };

  ManagerToolVoice(const SndResourceHandle& res, const _SoundParam& param, int32_t priority, int32_t dropWhenQuiet);
  ~ManagerToolVoice() override;

  bool Play(_SoundParam* param, const RULOFXCHAININFO& chain) override;
  void Stop() override;
  bool SetParam(_SoundParam* param, const RULOFXCHAININFO& chain) override;
  void Pause() const override;
  void Resume() const override;
  bool TestIsPlaying() override;
  float GetPos() const override;
  void SetPos(int32_t time) const override;
  void SetDynamic(int32_t) override {}

  virtual void DestroyToolPath();
  virtual bool CreatePath(const _SoundParam& param, const RULOFXCHAININFO& chain);

  bool IsPureTool() const { return m_ulNbHwStreamOutputs == 0; }
  bool TestIsPathPlaying();
  bool ConnectToolVoice(const RULOFXCHAININFO& chain);
  bool ConnectChild();
  void DisConnectChild();
  bool IsChildConnected() const;
  void ConvertPublicToPrivateSoundParam(const _SoundParam& in, uint32_t output, _SoundParam& out) const;
  void UpdateMultitrack3DSoundParam(uint32_t output, _SoundParam& param) const;
  bool CreateMultitrack3DPath(const _SND_tdstToolSourceFormat& source, const _SND_tdstToolFormat& mixer,
                              const _SoundParam& param, const RULOFXCHAININFO& chain);
  static void ChangeTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                uint32_t channel);
  static void ChangeTrackIndexedFade(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                     uint32_t channel);

  int32_t m_ePathKind = ePathNone;
  CPath* m_pPath = nullptr;
  ToolVoiceOutput* m_pOutputs = nullptr;
  uint32_t bHwStreamCompatible = 0;
  uint32_t bMultitrack3D = 0;
  uint32_t bHwMultitrack = 0;
};

// Manager voices: the object that plays one resource for the sound manager and owns what makes the
// sound. ManagerVoice is the common base; CreateManagerVoice chooses the kind from the resource and
// registers the voice in the process-wide list, and DeleteManagerVoice is the only way a voice ends.
// ManagerToolVoice plays in software through a path of tools connected to the master mixer. The
// handle the sound manager gives out is the ManagerVoice pointer.
//
// Every voice is made wrapped in ManagerVoiceForVirtualPlayer<T>, which routes the internal play, stop,
// parameter, pause, resume, playing and position operations through the virtual player, while the
// player's switches to audible and to virtual reach T's own. The tool voice mixes its outputs in
// software (needing no hardware voice, it does not register with the player) or streams some of them
// to the renderer's hardware stream tools (it then plays through the player); the hardware voice
// (ManagerHardwareVoice.h) plays a sample straight on a renderer voice. Synthesis voices come from the
// maker the synthesis library installs.
#pragma once

#include <cstdint>

#include "sound/engine/CallbackClient.h"
#include "sound/engine/MTTPosCallbackObject.h"
#include "sound/engine/RuloContainers.h"
#include "sound/engine/play/CPath.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/VirtualPlayer.h"
#include "sound/engine/play/WaveMarkers.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/sndfxchain.h"
#include "sound/engine/play/sndparam.h"
#include "sound/engine/play/sndparconv.h"

class ManagerVoice;

// Makes the voice of a resource kind built outside the play layer (synthesis); the voice or null.
using ManagerVoiceMaker = ManagerVoice* (*)(const SndResourceHandle& res, const _SoundParam& param,
                                            const RULOFXCHAININFO& chain, int32_t priority, int32_t dropWhenQuiet);

class ManagerVoice : public VirtualVoiceExt, public WaveMarkerVoice {
 public:
  // The maker of synthesis voices, installed by the synthesis library (null: such a resource makes no
  // voice); returns the old one.
  static ManagerVoiceMaker SetSynthVoiceMaker(ManagerVoiceMaker maker);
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
  // What the kinds do for the virtual player; the defaults hold no real voice.
  virtual bool InternalPlay(_SoundParam*, const RULOFXCHAININFO&) { return false; }
  virtual void InternalStop(int32_t) {}
  virtual bool InternalSetParam(_SoundParam*, const RULOFXCHAININFO&) { return false; }
  virtual void InternalPause() const {}
  virtual void InternalResume() const {}
  virtual bool InternalTestIsPlaying() { return false; }
  virtual float InternalGetPos() const { return -1.0f; }

  // The markers passed up to `position` (-2 once stopped), reported for the parameters' object type,
  // game object and user data.
  void RetrieveWaveMarkers(float position, const _SoundParam& param);

  SndResourceHandle m_hResource;
  int32_t bIsToolVoice;
  uint32_t m_ulNbOutputs = 1;
  uint32_t m_ulNbHwStreamOutputs = 0;
  int32_t m_lPriority;
  int32_t m_lDropWhenQuiet;
  void* m_pRendererVoice = SND_C_NO_HANDLE;

 protected:
  const _tdstBlockResourceMem* VirtualResource() const override { return m_hResource.GetNativePtr(); }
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
  // A 3D multitrack's callback object follows the game (shared and registered) or stays as it is now.
  void SetDynamic(int32_t dynamic) override;

  virtual void DestroyToolPath();
  virtual bool CreatePath(const _SoundParam& param, const RULOFXCHAININFO& chain);
  // Reached through the virtual player (only outputs on hardware stream tools register with it).
  bool InternalPlay(_SoundParam* params, const RULOFXCHAININFO& chain) override;
  void InternalStop(int32_t kill) override;
  bool InternalSetParam(_SoundParam* params, const RULOFXCHAININFO& chain) override;
  void InternalPause() const override;
  void InternalResume() const override;
  bool InternalTestIsPlaying() override;
  float InternalGetPos() const override;
  uint32_t InternalGetHwModuleId() const override;

  bool IsPureTool() const { return m_ulNbHwStreamOutputs == 0; }
  bool TestIsPathPlaying();
  bool ConnectToolVoice(const RULOFXCHAININFO& chain);
  bool ConnectChild();
  // The parameters of the hardware outputs while they connect (one per hardware output, in order).
  _SoundParam* m_pConnectParams = nullptr;
  // The converted parameters of every hardware output, in output order; null without memory.
  _SoundParam* HardwareParams(const _SoundParam& param) const;
  // The resource a hardware stream tool of this voice describes itself with.
  virtual _tduRefRes HardwareStreamResource() const { return _tduRefRes{m_hResource.GetInternalIndex()}; }
  void DisConnectChild();
  bool IsChildConnected() const;
  void ConvertPublicToPrivateSoundParam(const _SoundParam& in, uint32_t output, _SoundParam& out) const;
  void UpdateMultitrack3DSoundParam(uint32_t output, _SoundParam& param) const;
  // A sample (or a theme of one) routed to a speaker plays at that speaker's place.
  void UpdateSpeakerSoundParam(_SoundParam& param) const;
  void SetMtt3dParam(_SoundParam& param, uint32_t output) const;
  // A speaker track's place: the speaker's position (at the sound's own distance when keepDistance), or
  // the listener's with speaker buses in hardware.
  static void PlaceAtSpeaker(_SoundParam& param, uint32_t speaker, bool keepDistance);
  void UpdateMttRolloffInSoundParam(_SoundParam& param, uint32_t output, const _tdstMultiTrackElement& track) const;
  bool CreateMultitrack3DPath(const _SND_tdstToolSourceFormat& source, const _SND_tdstToolFormat& mixer,
                              const _SoundParam& param, const RULOFXCHAININFO& chain);
  static void ChangeTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                uint32_t channel);
  static void ChangeTrackIndexedFade(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                     uint32_t channel);

  int32_t m_ePathKind = ePathNone;
  CPath* m_pPath = nullptr;
  ToolVoiceOutput* m_pOutputs = nullptr;
  _tdstSWOccObst* m_pSWOccObst = nullptr;  // per output, zeroed
  uint32_t bHwStreamCompatible = 0;
  uint32_t bMultitrack3D = 0;
  uint32_t bHwMultitrack = 0;
  // A 3D multitrack's per-track positions, occlusion and rolloff, from the game's multitrack callbacks.
  Rulo::SingleCallbackClient<Rulo::MTT3DCallbackObject> m_stMtt3D;
};

// The manager voice kind T as the virtual player drives it: the internal operations go through the
// player, which calls T's own when the voice becomes audible, is made virtual or changes while audible.
template <class T>
class ManagerVoiceForVirtualPlayer : public T {
 public:
  using T::T;
  // A voice still registered leaves the player (its real voice stopped for good) before it goes.
  ~ManagerVoiceForVirtualPlayer() override { ManagerVoiceForVirtualPlayer::InternalStop(1); }

  bool InternalPlay(_SoundParam* params, const RULOFXCHAININFO& chain) override {
    CVirtualPlayer* player = SND_GetVirtualPlayer();
    uint32_t needed = 0;
    {
      Rulo::DataLockGuard guard;
      const Rulo::Private::SndManagerHooks& hooks = Rulo::Private::GetSndManagerHooks();
      if (hooks.getResourceNbHardwareVoice != nullptr)
        needed = hooks.getResourceNbHardwareVoice(this->m_hResource.GetNativePtr());
    }
    this->m_pVirtualVoice =
        player != nullptr ? player->Add(needed, static_cast<VirtualVoiceExt*>(this), this->m_ulNbHwStreamOutputs, params,
                                        this->m_lPriority, this->m_lDropWhenQuiet, chain)
                          : SND_C_VIRTUAL_NONE;
    this->m_lVirtualState = 1;
    // Only registered: the player's next update starts the real voice.
    return this->m_pVirtualVoice != SND_C_VIRTUAL_NONE;
  }
  void InternalStop(int32_t) override {
    if (CVirtualPlayer* player = SND_GetVirtualPlayer(); player != nullptr && this->m_pVirtualVoice != SND_C_VIRTUAL_NONE)
      player->Remove(this->m_pVirtualVoice);
    this->m_pVirtualVoice = SND_C_VIRTUAL_NONE;
  }
  bool InternalSetParam(_SoundParam* params, const RULOFXCHAININFO& chain) override {
    CVirtualPlayer* player = SND_GetVirtualPlayer();
    if (player == nullptr || this->m_pVirtualVoice == SND_C_VIRTUAL_NONE) return false;
    if (player->SetParam(this->m_pVirtualVoice, params, chain) != 0) return true;
    this->m_pVirtualVoice = SND_C_VIRTUAL_NONE;  // the player deleted its record
    return false;
  }
  void InternalPause() const override {
    if (CVirtualPlayer* player = SND_GetVirtualPlayer(); player != nullptr && this->m_pVirtualVoice != SND_C_VIRTUAL_NONE)
      player->Pause(this->m_pVirtualVoice);
  }
  void InternalResume() const override {
    if (CVirtualPlayer* player = SND_GetVirtualPlayer(); player != nullptr && this->m_pVirtualVoice != SND_C_VIRTUAL_NONE)
      player->Resume(this->m_pVirtualVoice);
  }
  bool InternalTestIsPlaying() override {
    CVirtualPlayer* player = SND_GetVirtualPlayer();
    if (player == nullptr || this->m_pVirtualVoice == SND_C_VIRTUAL_NONE) return false;
    if (player->TestIsPlaying(this->m_pVirtualVoice) != 0) return true;
    this->m_pVirtualVoice = SND_C_VIRTUAL_NONE;
    return false;
  }
  float InternalGetPos() const override {
    CVirtualPlayer* player = SND_GetVirtualPlayer();
    return player != nullptr && this->m_pVirtualVoice != SND_C_VIRTUAL_NONE ? player->GetPos(this->m_pVirtualVoice) : -1.0f;
  }

  int32_t VirtSwitchToAudible(_SoundParam* params, const RULOFXCHAININFO& chain) override {
    const bool started = T::InternalPlay(params, chain);
    if (started) this->m_lVirtualState = 2;
    return started ? 1 : 0;
  }
  void VirtSwitchToVirtual(int32_t kill) override {
    if (this->m_lVirtualState == 2) T::InternalStop(kill);
    if (kill == 0) this->m_lVirtualState = 3;
  }
  int32_t VirtSetParam(_SoundParam* params, const RULOFXCHAININFO& chain) override {
    return T::InternalSetParam(params, chain) ? 1 : 0;
  }
  void VirtPause() override { T::InternalPause(); }
  void VirtResume() override { T::InternalResume(); }
  float VirtGetPos() const override { return T::InternalGetPos(); }
  int32_t VirtTestIsPlaying() override { return T::InternalTestIsPlaying() ? 1 : 0; }
  int32_t VirtIsVirtualisable() const override { return T::InternalIsVirtualisable(); }
  uint32_t VirtGetHwModuleId() const override { return T::InternalGetHwModuleId(); }
};

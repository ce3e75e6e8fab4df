// The sound manager: the one process-wide owner of what sounds. It owns the renderer, is the play
// layer's tool extension (the master mixer that the software voices feed, the renderer's child), makes
// a manager voice for every sample, silence and multitrack that the play layer starts, and carries out
// every operation on such a voice inside the tool critical section, so that the tool thread never sees
// a half-changed graph. The play layer reaches it through the hooks that InstallHooks fills, and theme
// voices through its theme extension.
#pragma once

#include <cstdint>

#include "sound/engine/output/CAudioRenderer.h"
#include "sound/engine/play/ManagerVoice.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/ThemeExt.h"
#include "sound/engine/play/ToolExt.h"
#include "sound/engine/play/VirtualPlayer.h"

class SndManager : public VirtualPlayerExt, public ToolExt, public ClientBufferExt, public MultitrackExt,
                   public ThemeExt {
 public:
  // Created on first use; destroyed only by DestroyInstance.
  static SndManager* Instance();
  static SndManager* InstanceIfCreated();
  static void DestroyInstance();
  // Gives the play layer this manager (made on first use) through its hooks.
  static void InstallHooks();

  ~SndManager() override;
  virtual void Stop(void* voice);
  virtual bool SetParam(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain);
  virtual void Pause(void* voice) const;
  virtual void Resume(void* voice) const;
  virtual bool TestIsPlaying(void* voice, const CWaveMarkerParams& params);
  virtual float GetPos(void* voice) const;

  // Makes the renderer (which starts the sample layer and the tool thread) and the master mixer.
  bool Init(const _SND_tdstToolFormat& format, _SND_tdstInitStruct* init);
  // Detaches the master mixer and destroys the renderer.
  void Desinit();
  CAudioRenderer* GetRenderer() const { return m_pRenderer; }
  bool IsAudioModeSupported(_SND_tdeAudioMode mode) const;
  // A voice for the resource, or SND_C_NO_HANDLE when none could be made or it refused to play.
  void* Play(const _tduRefRes& res, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
             const RULOFXCHAININFO& chain);
  uint32_t GetMaxAudibleVoices() const;
  void Synchro();
  bool SetDynamicVoice(void* voice, int32_t dynamic);
  bool IsAtomicObjectReferencedByVoice(void* voice, uint32_t id, SND_AtomicRULOObjectType kind);
  // Listeners are handled in software: the renderer is told, and the handle given is the one returned.
  void* CreateMicro(_MicroParam* param, void* micro) const;
  void SetMicroParam(void* micro, _MicroParam* param) const;
  void DestroyMicro(void* micro) const;
  void SetEffect(uint32_t effect) const;
  uint32_t GetResourceNbHardwareVoice(const _tdstSampleResourceMem& resource) const;
  uint32_t GetResourceNbHardwareVoice(const _tdstBlockResourceMem* resource) const;
  // A hardware voice's sample on a renderer sample voice: the voice index, or -1. The sample's
  // renderer form is made from the loaded image and kept with the voice until the voice is reused.
  int32_t PlayHardware(const _tduRefRes& res, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
                       const RULOFXCHAININFO& chain);
  bool SetParamHardware(int32_t handle, _SoundParam* param, const RULOFXCHAININFO& chain);
  // A hardware stream tool playing `tool`'s output, its sample's renderer form kept with its voice: the
  // voice index, or a negative value.
  int32_t NewHardwareStream(CTool* tool, const _tduRefRes& res, int32_t priority, uint32_t output, _SoundParam* param);
  bool SetParamHardwareStream(int32_t handle, _SoundParam* param);
  // The stream tool describes itself with `res` from now on; false (the old form kept) when `res` is no
  // sample.
  bool SetResourceHardwareStream(int32_t handle, const _tduRefRes& res);
  // The parameters a sample voice takes, converted through the listener in the renderer's format.
  void ToHardwareParam(_SoundParam* param, SND_tdstHwVoiceParam& out) const;
  bool LoadSampleResource(const _tdstBlockResourceDisk* disk, _tdstSampleResourceMem* mem, char* extra, char* data,
                          uint32_t dataSize) const;
  void UnloadResource(_tdstSampleResourceMem* mem) const;
  void UnloadSndData(SndData* data) const;
  float GetRendererLatency() const;
  int32_t PostInitEngineConf();
  void PostDesInitEngineConf() const;

 private:
  void FreeHardwareForm(uint32_t i);
  uint32_t ThemeNbHardwareVoice(const _tdstBlockResourceMem* theme, uint32_t depth) const;
  CAudioRenderer* m_pRenderer = nullptr;
  _tdstSampleResourceMem* m_apHardwareForms[32] = {};
};

// The renderer form of a sample resource made from its loaded image: the sound data and stream
// references are the image's own (not counted again). False for a resource that is not a sample or
// whose words the renderer refuses.
bool SND_MakeSampleForm(const _tdstBlockResourceMem* image, _tdstSampleResourceMem* out);

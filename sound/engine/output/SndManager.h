// The sound manager: the one process-wide owner of what sounds. It owns the renderer and the master
// mixer that the software voices feed, makes a manager voice for every sample, silence and multitrack
// that the play layer starts, and carries out every operation on such a voice inside the tool critical
// section, so that the tool thread never sees a half-changed graph. The manager voices themselves
// belong to the play layer, which installs their operations as hooks; until then every play is
// refused.
#pragma once

#include <cstdint>

#include "sound/engine/graph/TAdder.h"
#include "sound/engine/output/CAudioRenderer.h"

struct _SoundParam;

namespace Rulo {
namespace Private {

// The play layer's manager voices. A voice is the pointer that create returns (null: none made).
struct ManagerVoiceHooks {
  void* (*create)(uint32_t resourceIndex, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet) = nullptr;
  bool (*play)(void* voice, _SoundParam* param) = nullptr;
  void (*stop)(void* voice) = nullptr;
  void (*pause)(void* voice) = nullptr;
  void (*resume)(void* voice) = nullptr;
  bool (*testIsPlaying)(void* voice) = nullptr;
  bool (*setParam)(void* voice, _SoundParam* param) = nullptr;
  float (*getPos)(void* voice) = nullptr;
  void (*setDynamic)(void* voice, int32_t dynamic) = nullptr;
  void (*deleteVoice)(void* voice) = nullptr;
};

}  // namespace Private
}  // namespace Rulo

class SndManager {
 public:
  // Created on first use; destroyed only by DestroyInstance.
  static SndManager* Instance();
  static SndManager* InstanceIfCreated();
  static void DestroyInstance();

  virtual ~SndManager();
  virtual void Stop(void* voice);
  virtual bool SetParam(void* voice, _SoundParam* param);
  virtual void Pause(void* voice) const;
  virtual void Resume(void* voice) const;
  virtual bool TestIsPlaying(void* voice);
  virtual float GetPos(void* voice) const;

  // Makes the renderer (which starts the sample layer and the tool thread) and the master mixer.
  bool Init(const _SND_tdstToolFormat& format, _SND_tdstInitStruct* init);
  // Detaches the master mixer and destroys the renderer.
  void Desinit();
  CAudioRenderer* GetRenderer() const { return m_pRenderer; }
  // The mixer every software voice's output joins; the renderer's child.
  TAdder* GetMasterMixer() const { return m_pMasterMixer; }
  bool IsAudioModeSupported(_SND_tdeAudioMode mode) const;
  // A voice for the resource, or null (the console's -1) when none could be made or it refused to play.
  void* Play(uint32_t resourceIndex, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet);
  uint32_t GetMaxAudibleVoices() const;
  void Synchro();
  bool SetDynamicVoice(void* voice, int32_t dynamic);
  void SetEffect(uint32_t effect) const;
  uint32_t GetResourceNbHardwareVoice(const _tdstSampleResourceMem& resource) const;
  bool LoadSampleResource(const _tdstBlockResourceDisk* disk, _tdstSampleResourceMem* mem, char* extra, char* data,
                          uint32_t dataSize) const;
  void UnloadResource(_tdstSampleResourceMem* mem) const;
  float GetRendererLatency() const;
  int32_t PostInitEngineConf();
  void PostDesInitEngineConf() const;

  static void SetManagerVoiceHooks(const Rulo::Private::ManagerVoiceHooks& hooks);

 private:
  CAudioRenderer* m_pRenderer = nullptr;
  TAdder* m_pMasterMixer = nullptr;
};

// The console renderer. It makes sound three ways, all on AX voices: the software mix (the tool graph's
// master output, pulled by the tool thread in blocks of 512 stereo frames into the two output stream
// voices), sample voices (DSP-ADPCM samples played straight from memory, one AX voice per channel), and
// hardware stream tools (one tool's output produced into a ring and played by a sample voice). It also
// converts sample resources to their memory form, reports the platform's capabilities and forwards the
// global reverb to the sample layer.
#pragma once

#include <cstdint>

#include "sound/engine/output/AudioRingBuffer.h"
#include "sound/engine/output/CAudioRenderer.h"

class RWii : public CAudioRenderer {
 public:
  RWii();
  ~RWii() override;

  bool SetHardwareAudioMode(_SND_tdeAudioMode mode) override;
  bool IsHardwareAudioModeSupported(_SND_tdeAudioMode mode) const override;
  uint32_t GetHardwareModuleId(const _tdstSampleResourceMem&) const override { return 0; }
  float GetLatency() const override;
  float GetMaxLatency() const override { return 0.096f; }
  uint32_t GetMaxAudibleVoices() const override;
  bool IsSpeakerBusSupportedByHardware() const override { return false; }
  _SND_tdeAngle GetSpeakerBusAngle(_tdeSpeaker speaker) const override;
  uint32_t GetNbRequiredHardwareVoices(uint32_t channels, _SND_tdeTypeZip codec) const override;
  bool IsUserEffectsSupportedByHardware() const override { return false; }
  bool IsOccObstSupportedByHardware() const override { return true; }
  bool IsHardwareStreamToolSupported() const override { return true; }
  uint32_t GetHardwareModuleIdForHardwareStreamTool(const _tdstSampleResourceMem&) const override { return 0; }
  int32_t GetNewHardwareStreamTool(CTool* source, _tdstSampleResourceMem* resource, int32_t, int32_t,
                                   const SND_tdstHwVoiceParam& param) override;
  bool RemoveHardwareStreamTool(void*) override { return true; }
  bool SetParamHardwareStreamTool(void* handle, const SND_tdstHwVoiceParam* param) override;
  bool UpdateResHardwareStreamTool(void* handle, _tdstSampleResourceMem* resource) override;
  void CreateMicro(_MicroParam*) override {}
  void SetMicroParam(_MicroParam*) override {}
  void DestroyMicro() override {}
  void Synchro() override;
  void SetDopplerFactor(float) override {}
  void SetEffect(uint32_t effectId) override;
  bool PostInitEngineConf() override;
  bool LoadSampleResource(const _tdstBlockResourceDisk* disk, _tdstSampleResourceMem* mem, char* extra, char* data,
                          uint32_t dataSize) override;
  void UnLoadSampleResource(_tdstSampleResourceMem* mem) override;
  bool CreateHardwareVoice(const _sHardwareVoiceParam*, void**) override { return false; }
  bool Play(void**, const _sHardwareVoiceAudioParam*) override { return false; }
  bool MultiplePlay(int32_t n, void** handles, const _sHardwareVoiceAudioParam* params) override;
  void Stop(void** handle) override;
  void MultipleStop(int32_t n, void** handles) override;
  bool SetParam(void**, const _sHardwareVoiceAudioParam*) override { return false; }
  bool MultipleSetParam(int32_t n, void** handles, const _sHardwareVoiceAudioParam* params) override;
  void Pause(void* handle) override;
  void MultiplePause(int32_t n, void** handles) override;
  void Resume(void* handle) override;
  void MultipleResume(int32_t n, void** handles) override;
  bool TestIsPlaying(void** handle) override;
  float GetPos(void* handle) override;
  int32_t Play(_tdstSampleResourceMem* resource, const SND_tdstHwVoiceParam* param, int32_t priority,
               int32_t) override;
  bool SetParam(void* handle, const SND_tdstHwVoiceParam* param) override;
  int32_t GetChildID() const override { return 0; }
  _tdePositionFormat GetPositionFormatForRenderer() const override;

  // The tool thread's pull: `frames` planar frames (left, then right) into `out`, then the hardware
  // stream voices, inside the tool critical section.
  void GetDataRenderer(int16_t* out, uint32_t frames);
  void GetData(int16_t* out, uint32_t frames);
  void ProcessVoices();
  const uint8_t* GetZeroMemoryLoopBuffer() const { return m_pZeroLoop; }
  uint32_t GetNbHardwareStreamVoices() const { return m_StreamVoices.Size(); }
  // Destroys every hardware stream tool's Voice.
  void ReleaseStreamVoices();

  // The one renderer, null while none exists.
  static RWii* Instance();

 private:
  uint8_t* m_pZeroLoop = nullptr;
  int16_t* m_pMixBuffer = nullptr;
  RingArray<Voice*> m_StreamVoices;
};

// 1 with the renderer in *out; 0 with nothing left allocated when the format is refused or the sample
// layer does not start.
int32_t Create_RWii(CAudioRenderer** out, const _SND_tdstToolFormat& format, _SND_tdstInitStruct* init);
void Destroy_RWii(CAudioRenderer** p);

// The renderer's zero-memory loop buffer (1,280 zero bytes), null without a renderer.
const uint8_t* SND_GetZeroMemoryLoopBuffer();
// The one silence provider of the rings, made on first use when `create` is set.
const SilenceProvider* SND_GetSilenceProvider(bool create);

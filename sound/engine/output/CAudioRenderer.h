// The renderer: the one object at the end of the tool graph. It takes the mixed signal of its single
// input tool to the platform and answers what the engine asks of the platform's audio (modes, latency,
// voice budget, speakers, hardware effects, hardware voices and stream tools, sample conversion). The
// base keeps the input tool, the output format and the audio modes, and loops the Multiple forms of the
// hardware-voice operations over their single forms; the platform's renderer does the rest.
#pragma once

#include <cstdint>

#include "sound/engine/graph/CTool.h"
#include "sound/engine/output/SndOutputTypes.h"

struct _tdstBlockResourceDisk;
struct _tdstMidiBankMem;
struct tdstMidiBankDisk;

class CAudioRenderer {
 public:
  CAudioRenderer();
  virtual ~CAudioRenderer();

  // The one input tool: -1 when one is attached already or its format is refused.
  virtual int32_t AddChild(CTool* tool);
  virtual bool RemoveChild(int32_t id);
  // Puts the old child back when the new one is refused.
  virtual bool ChangeChild(CTool* tool, int32_t id);
  virtual bool IsInputFormatValid(const _SND_tdstToolFormat& format) const;
  virtual void GetOutputFormat(_SND_tdstToolFormat& out) const;
  virtual bool SetHardwareAudioMode(_SND_tdeAudioMode mode);
  virtual _SND_tdeAudioMode GetHardwareAudioMode() const;
  virtual _SND_tdeAudioMode GetSoftwareAudioMode() const;
  virtual bool IsHardwareAudioModeSupported(_SND_tdeAudioMode mode) const = 0;
  virtual void GetHardwareModuleInfo(const _tdstHwModuleInfo** out, uint32_t* count) const;
  virtual uint32_t GetHardwareModuleId(const _tdstSampleResourceMem& resource) const = 0;
  virtual float GetLatency() const;
  virtual float GetMaxLatency() const = 0;
  virtual uint32_t GetMaxAudibleVoices() const = 0;
  virtual void SetMaxAudibleVoices(uint32_t count);
  virtual bool IsSpeakerBusSupportedByHardware() const = 0;
  virtual _SND_tdeAngle GetSpeakerBusAngle(_tdeSpeaker speaker) const = 0;
  virtual uint32_t GetNbRequiredHardwareVoices(uint32_t channels, _SND_tdeTypeZip codec) const = 0;
  virtual bool IsUserEffectsSupportedByHardware() const = 0;
  virtual bool IsOccObstSupportedByHardware() const = 0;
  virtual bool IsHardwareStreamToolSupported() const = 0;
  virtual uint32_t GetHardwareModuleIdForHardwareStreamTool(const _tdstSampleResourceMem& resource) const = 0;
  // A hardware voice that plays the source tool's output: its handle, or a negative value.
  virtual int32_t GetNewHardwareStreamTool(CTool* source, _tdstSampleResourceMem* resource, int32_t, int32_t,
                                           const SND_tdstHwVoiceParam& param) = 0;
  virtual bool RemoveHardwareStreamTool(void* handle) = 0;
  virtual bool SetParamHardwareStreamTool(void* handle, const SND_tdstHwVoiceParam* param) = 0;
  virtual bool UpdateResHardwareStreamTool(void* handle, _tdstSampleResourceMem* resource) = 0;
  // 16-bit samples in one or two channels.
  virtual bool IsInputFormatValidHardwareStreamTool(const _SND_tdstToolFormat& format) const;
  virtual void CreateMicro(_MicroParam* param) = 0;
  virtual void SetMicroParam(_MicroParam* param) = 0;
  virtual void DestroyMicro() = 0;
  virtual void Synchro() = 0;
  virtual void SetDopplerFactor(float factor) = 0;
  virtual void SetEffect(uint32_t effectId) = 0;
  virtual bool PostInitEngineConf();
  virtual void PostDesInitEngineConf();
  // Converts a sample's file head (`disk`, 128 bytes) into its memory form; `data` is the data part.
  virtual bool LoadSampleResource(const _tdstBlockResourceDisk* disk, _tdstSampleResourceMem* mem, char* extra,
                                  char* data, uint32_t dataSize) = 0;
  virtual void UnLoadSampleResource(_tdstSampleResourceMem* mem);
  virtual void UnloadSndData(SndData* data);
  // MIDI banks: this renderer holds none, so an unload does nothing and a conversion is refused.
  virtual void UnLoadMidiBank(_tdstMidiBankMem* bank);
  virtual bool ConvertMidiBank(tdstMidiBankDisk* disk, _tdstMidiBankMem* bank, uint32_t size);
  virtual bool CreateHardwareVoice(const _sHardwareVoiceParam* param, void** handle) = 0;
  virtual bool MultipleCreateHardwareVoice(int32_t n, const _sHardwareVoiceParam* params, void** handles);
  virtual bool Play(void** handle, const _sHardwareVoiceAudioParam* param) = 0;
  virtual bool MultiplePlay(int32_t n, void** handles, const _sHardwareVoiceAudioParam* params);
  virtual void Stop(void** handle) = 0;
  virtual void MultipleStop(int32_t n, void** handles);
  virtual bool SetParam(void** handle, const _sHardwareVoiceAudioParam* param) = 0;
  virtual bool MultipleSetParam(int32_t n, void** handles, const _sHardwareVoiceAudioParam* params);
  virtual void Pause(void* handle) = 0;
  virtual void MultiplePause(int32_t n, void** handles);
  virtual void Resume(void* handle) = 0;
  virtual void MultipleResume(int32_t n, void** handles);
  virtual bool TestIsPlaying(void** handle) = 0;
  virtual float GetPos(void* handle) = 0;
  // A sample resource started on a hardware voice: its handle or -1.
  virtual int32_t Play(_tdstSampleResourceMem* resource, const SND_tdstHwVoiceParam* param, int32_t priority,
                       int32_t) = 0;
  virtual bool SetParam(void* handle, const SND_tdstHwVoiceParam* param) = 0;
  virtual int32_t GetChildID() const = 0;
  virtual bool SetOutputFormat(const _SND_tdstToolFormat& format);
  virtual bool SetSoftwareAudioMode(_SND_tdeAudioMode mode);
  // 16-bit or float samples in one or two channels.
  virtual bool IsOutputFormatValid(const _SND_tdstToolFormat& format) const;
  virtual _tdePositionFormat GetPositionFormatForRenderer() const = 0;

  CTool* GetChild() const { return m_pChild; }
  uint32_t GetBytesPerFrame() const { return m_ulBytesPerFrame; }

 protected:
  CTool* m_pChild = nullptr;
  uint32_t m_ulNbChildren = 0;
  _SND_tdeAudioMode m_eSoftwareAudioMode = SND_eAudioModeStereo;
  _SND_tdeAudioMode m_eHardwareAudioMode = SND_eAudioModeStereo;
  _SND_tdstToolFormat m_stOutputFormat = {0, 1, 0, 0};
  uint32_t m_ulBytesPerFrame = 0;
  _tdstHwModuleInfo m_stHwModuleInfo = {0};
};

// One sound voice of the console's output stage over one AX voice (two for a two-channel sound). It
// serves three roles: a sample voice (a DSP-ADPCM sample played from memory), a ring voice (a hardware
// stream tool's 16-bit ring, which it consumes as an AudioConsumer) and an output stream voice (one side
// of the software mix). Every AX call and every field the AX callbacks share is used with interrupts
// disabled; callers hold the tool critical section.
#pragma once

#include <cstdint>

#include "platform/ax/ax.h"
#include "sound/engine/output/AudioRingBuffer.h"
#include "sound/engine/output/SndOutputTypes.h"

// One channel's 64-byte DSP-ADPCM header, big-endian, in its order.
struct DspAdpcmHeader {
  uint32_t ulLoopNibble;  // from the channel's start
  uint32_t ulEndNibble;
  uint16_t ausCoef[8][2];
  uint16_t usGain;
  uint16_t usPredScale;
  uint16_t usYn1;
  uint16_t usYn2;
  uint16_t usLoopPredScale;
  uint16_t usLoopYn1;
  uint16_t usLoopYn2;
};
constexpr uint32_t kDspAdpcmHeaderSize = 64;
// Reads the header at bytes, which hold at least kDspAdpcmHeaderSize bytes.
DspAdpcmHeader ReadDspAdpcmHeader(const uint8_t* bytes);

class NVoice : public AudioConsumer {
 public:
  // The ring of a ring voice: n channels (1 or 2) of 4,096 16-bit samples each; with two channels the
  // left channel fills the first 8,192 bytes and the right the next, while ring positions count
  // interleaved stereo bytes.
  class AudioBufferSpecWii : public AudioBufferSpec {
   public:
    ~AudioBufferSpecWii() override { Destroy(); }
    bool GetBuffer(uint32_t filled, uint32_t writePosition, _SND_tdstToolBufferByte& out) override;
    void ReleaseBuffer(uint32_t writePosition, const _SND_tdstToolBufferByte& block) override;
    void ClearRing() override;
    bool SetNbChannels(uint32_t channels);
    void SetStartAddress(uint32_t start) { m_ulStartAddress = start; }
    void Destroy();

    uint8_t* m_pStaging = nullptr;
    uint32_t m_ulNbChannels = 0;
    uint32_t m_ulStartAddress = 0;
  };

  NVoice();
  ~NVoice() override;

  // AudioConsumer.
  uint64_t GetConsumedSize() override;
  uint32_t GetCurrentPosInBuffer() const override;
  float ConvertPosToTime(uint32_t) const override { return 0.0f; }
  void GetLoopInfo(int32_t& looping, uint32_t& loopStart, uint32_t& loopLength) const override;
  void StartUnderlying() override { StartVoice(); }
  void StopUnderlying() override { StopVoice(); }
  void PauseUnderlying() override { Pause(); }
  void ResumeUnderlying() override { Resume(); }
  bool IsPlayingUnderlying() override { return TestIsPlaying(); }

  // Claims the AX voice(s): two when `channels` (or, when 0, the resource's channel count) is 2.
  bool Create(AXVoiceCallback destroyed, _tdstSampleResourceMem* resource, uint32_t channels = 0);
  bool InitSpec(uint32_t channels);
  // Ring and stream voices: the ring's physical byte range and the block that holds it.
  void SetAddress(uint32_t start, uint32_t end, void* memory);
  uint32_t GetStartAddress() const { return m_ulStartAddress; }
  uint32_t GetCurrentAddress() const;
  void SetSrcType(uint32_t type);
  void SetFreq(uint32_t frequency) { m_ulFrequency = frequency; }
  uint32_t GetFreq() const { return m_ulFrequency; }
  void SetPriority(uint32_t priority);
  void SetResource(_tdstSampleResourceMem* resource) { m_pResource = resource; }
  void SetEffectSend(bool on) { m_bRingEffectSend = on; }
  void SetUsedFlag(int32_t used) { m_bInUse = used != 0; }
  bool IsInUsedByManager() const { return m_bInUse; }
  void SetHWVoiceValid(int32_t valid) { m_bHwValid = valid != 0; }
  bool IsHWVoiceValid() const;

  bool StartVoice();
  // A sample voice: claims, sets up and starts the AX voice(s) for the sample.
  bool Play(_tdstSampleResourceMem* resource, const SND_tdstHwVoiceParam* param, _tdePositionFormat format, int32_t);
  bool SetParam(const SND_tdstHwVoiceParam* param, _tdePositionFormat format, uint32_t frequency);
  // Output stream voices: the side of the mix the voice plays.
  bool SetParam(_tdeChannel channel);
  void StopVoice();
  void Pause();
  void Resume();
  bool TestIsPlaying();
  float GetPosHW() const;
  float GetOcclusionVolume() const { return m_fOccVolume; }
  float GetOcclusionCutoff() const { return m_fOccCutoff; }
  // The AX library took `v` away; true when it was this voice's.
  bool InvalidateVoice(AXVPB* v);
  void Destroy();
  void SaveOccObstPropreties(const SND_tdstOccObstParam* p);
  void ApplyOccObstPropreties(bool force);

  AXVPB* GetAxVoice(uint32_t i) const { return i == 0 ? m_pAx : m_pAx2; }
  bool IsHeld() const { return m_bHeld; }
  bool IsWiimoteSpeakerOn() const { return m_bWiimoteSpeaker; }
  _tdstSampleResourceMem* GetResource() const { return m_pResource; }
  void* GetRingMemory() const { return m_pRingMemory; }

 private:
  void SetAXVoiceParams();
  void SetSampleAddresses(AXVPB* v, uint32_t channel);
  bool TestAndModifyPlayingState();
  bool HasReachedItsEnd() const;
  uint32_t GetWiimoteSpeakerFlags(const SND_tdstHwVoiceParam* param);
  void SetVolPanPitch(const SND_tdstHwVoiceParam* param, _tdePositionFormat format, uint32_t frequency,
                      AXPBMIX* mix, AXPBRMTMIX* rmt, AXPBSRC* src, uint32_t flags);
  void SendMix(const AXPBMIX& mix);
  void FreeAxVoices();
  bool IsRingVoice() const { return m_ulEndAddress != 0; }
  void ApplyOcclusionVolume(int32_t* rVol) const;

  bool m_bInUse = false;
  bool m_bHwValid = false;
  bool m_bHeld = false;
  AXVPB* m_pAx = nullptr;
  AXVPB* m_pAx2 = nullptr;
  _tdstSampleResourceMem* m_pResource = nullptr;
  uint32_t m_ulStartFrame = 0;
  uint32_t m_ulStartAddress = 0;
  uint32_t m_ulEndAddress = 0;
  void* m_pRingMemory = nullptr;
  bool m_bWiimoteSpeaker = false;
  bool m_bTwoChannels = false;
  bool m_bRingEffectSend = false;
  uint32_t m_ulLastPlayerPos = 0;
  uint32_t m_ulConsumedTotal = 0;
  AudioBufferSpecWii m_Layout;
  uint32_t m_ulFrequency = 0;
  // Occlusion on hardware acts through the volume and the low-pass filter's cut-off.
  float m_fOccVolume = 0.0f;
  float m_fOccCutoff = 16000.0f;
  float m_fObstruction = 0.0f;
  bool m_bOcclusionChanged = false;
  bool m_bObstructionChanged = false;
  bool m_bLpfOn = false;
  bool m_bOccInitialised = false;
  bool m_bSampleReady = false;  // the sample voice's AX voices have the sample's frames
  bool m_bTransition = false;  // the current values move toward the target over 0.25 s
  int64_t m_tTransitionStart = 0;
  float m_fStartCutoff = 16000.0f;
  float m_fStartVolume = 0.0f;
  uint32_t m_ulLastItems = 0;
  float m_fLastAmounts = 0.0f;
};

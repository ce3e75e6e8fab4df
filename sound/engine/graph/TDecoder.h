// The decoders: the tool above a source that turns its encoded bytes into 16-bit interleaved samples
// at the sample's own rate. Codec 1 is 16-bit little-endian PCM (TPCM), codec 3 IMA ADPCM (TImaAdpcm)
// with its 28-byte stream header; every count a stream carries is checked against the bytes received.
#pragma once

#include "sound/engine/graph/CTool.h"

class TDecoder : public CSingleChildTool {
 public:
  typedef void (*DestroyFunc)(TDecoder** p);
  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override { return format.eSampleType == 2; }
  DestroyFunc m_fnDestroy = nullptr;
};

// A decoder for a codec id (1 PCM, 3 IMA ADPCM, 4 Ogg Vorbis); -1 for any other id.
int32_t Create_TDecoder(TDecoder** out, const _SND_tdstToolFormat& format, uint32_t codec);
void Destroy_TDecoder(TDecoder** p);

class TPCM : public TDecoder {
 public:
  static int32_t Create_TPCM(TPCM** out, const _SND_tdstToolFormat& format);
  static void Destroy_TPCM(TDecoder** p);
  bool SetOutputFormat(const _SND_tdstToolFormat& format) override;
  void SetPos(int32_t time) override;
  float GetPos() const override;
  void Reset() override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  uint32_t m_ulChannelShift = 0;
  uint32_t m_ulPosition = 0;
};

struct _channel_ima_adpcm_state {
  int16_t predictor;
  int8_t stepIndex;
};

enum _eChannelMode : uint32_t { eMono = 0, eStereo = 1 };

// Decodes `frames` frames (mono: two samples a byte, high nibble first; stereo: one frame a byte, left
// in the high nibble), moving the states on.
void adpcm_decoder(const char* in, int16_t* out, int32_t frames, _eChannelMode mode, _channel_ima_adpcm_state* states);

class TImaAdpcm : public TDecoder {
 public:
  static constexpr uint32_t kHeaderSize = 28;
  static constexpr uint32_t kRawFrames = 10;

  static int32_t Create_TImaAdpcm(TImaAdpcm** out, const _SND_tdstToolFormat& format);
  static void Destroy_TImaAdpcm(TDecoder** p);
  ~TImaAdpcm() override;
  bool SetOutputFormat(const _SND_tdstToolFormat& format) override;
  float GetPos() const override;
  void Reset() override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  uint32_t m_ulChannelShift = 0;
  uint32_t m_ulPosition = 0;
  uint32_t m_ulRawFramesLeft = kRawFrames;
  uint32_t m_ulBufferSize = 0;
  uint8_t* m_pBuffer = nullptr;
  _channel_ima_adpcm_state m_astChannel[2] = {};
  _eChannelMode m_eChannelMode = eMono;
  int8_t m_cFinalSampleFlag = 0;
  int16_t m_sFinalSample = 0;
  int16_t m_sPendingSample = 0;
  uint32_t m_bPendingSample = 0;
  uint32_t m_bHeaderRead = 0;
  uint32_t m_bFinishPending = 0;

 private:
  bool ReadHeader(const uint8_t* h);
  void PutFrame(int16_t* out, uint32_t frame, int16_t value) const;
};

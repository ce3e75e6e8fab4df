// The Ogg Vorbis decoder (codec 4): pulls the stream's bytes from its source 512 at a time into libogg,
// frames pages and packets, decodes them with libvorbis's synthesis side and writes the float output as
// 16-bit interleaved samples. It never blocks: a starving source makes it answer "not ready" and resume
// on a later pull, also while the three stream headers are being read. The stream's channel count must
// match the tool's output format, so that the output buffer is never overrun.
#pragma once

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstddef>

#include "sound/engine/graph/TDecoder.h"

// Host: the system's libogg and libvorbis allocate their state from the C heap and take no allocator,
// so only the decoder object itself comes from the sound memory service.
class TOggVorbis : public TDecoder {
 public:
  static constexpr uint32_t kReadSize = 512;
  // The decoder object holds the library's records, which want 8-byte alignment.
  static constexpr uint32_t kObjectAlignment = 8;

  static bool IsOggVorbisSupported() { return true; }
  static int32_t Create_TOggVorbis(TDecoder** out, const _SND_tdstToolFormat& format);
  static void Destroy_TOggVorbis(TDecoder** p);
  ~TOggVorbis() override;

  void SetPos(int32_t time) override;
  float GetPos() const override;
  int32_t GetLatency() override { return 0; }
  void Reset() override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  // Reads the stream headers; true also while they are not all read yet (to be tried again).
  bool InitTool();
  void FreeStreamData();
  bool IsDecoderReady() const { return m_bDecoderReady != 0; }

  uint32_t m_bDecoderReady = 0;
  uint32_t m_bHeadersStarted = 0;
  uint32_t m_bSyncActive = 0;
  uint32_t m_eEndState = 0;   // 0 nothing known, 1 end announced by the source, 2 end passed on
  uint32_t m_eSourceEnd = 0;  // 0 data left, 1 the source has no more bytes, 2 all decoded
  _SND_tdstToolBufferByte m_stByteRequest{kReadSize, nullptr};
  int32_t m_lPcmAvailable = 0;
  uint32_t m_ulPosition = 0;
  uint32_t m_ulBytesRead = 0;
  int32_t m_lPacketState = 0;
  ogg_sync_state m_stSync{};
  ogg_stream_state m_stStream{};
  ogg_page m_stPage{};
  ogg_packet m_stPacket{};
  vorbis_info m_stInfo{};
  vorbis_comment m_stComment{};
  vorbis_dsp_state m_stDsp{};
  vorbis_block m_stBlock{};
  uint32_t m_ulHeaderPackets = 0;
  uint32_t m_bStreamInit = 0;  // the stream, info and comment records are initialised

 private:
  // Reads up to 512 bytes into the sync buffer; returns the source's code, bytes in *got.
  int32_t ReadBytes(uint32_t* got);
  // Writes up to `room` available frames at frame `at`; returns the frames written.
  uint32_t Deliver(int16_t* out, uint32_t at, uint32_t room);
};

// One float sample as 16 bits: scaled by 32767, truncated, clamped.
int16_t OggFloatToS16(float sample);

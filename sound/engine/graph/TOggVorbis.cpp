// Ogg Vorbis decoder (see TOggVorbis.h).
#include "sound/engine/graph/TOggVorbis.h"

#include <algorithm>

int16_t OggFloatToS16(float sample) {
  const float v = sample * 32767.0f;
  // Compared before the conversion: a float outside the integer range (or NaN) must not be cast.
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  if (v != v) return 0;
  return static_cast<int16_t>(static_cast<int32_t>(v));
}

int32_t TOggVorbis::Create_TOggVorbis(TDecoder** out, const _SND_tdstToolFormat& format) {
  if (!IsOggVorbisSupported()) return -1;
  TOggVorbis* tool = nullptr;
  const int32_t r = SndTool::Create(&tool, format, [](TOggVorbis* t) {
    t->m_fnDestroy = &TOggVorbis::Destroy_TOggVorbis;
    return true;
  });
  if (r == 0) *out = tool;
  return r;
}

void TOggVorbis::Destroy_TOggVorbis(TDecoder** p) {
  TOggVorbis* t = static_cast<TOggVorbis*>(*p);
  SndTool::Destroy(&t);
  *p = nullptr;
}

// Every library record is zeroed at construction and by its own clear, so clearing them all is safe
// whatever stage the set-up reached (a set-up stopped half way through keeps no stream or info).
TOggVorbis::~TOggVorbis() { FreeStreamData(); }

void TOggVorbis::FreeStreamData() {
  ogg_stream_clear(&m_stStream);
  ogg_sync_clear(&m_stSync);
  vorbis_block_clear(&m_stBlock);
  vorbis_comment_clear(&m_stComment);
  vorbis_dsp_clear(&m_stDsp);
  vorbis_info_clear(&m_stInfo);
}

void TOggVorbis::SetPos(int32_t) {
  // Seeking inside the stream is not supported: the source goes back to the start only.
  if (m_pChild != nullptr) m_pChild->SetPosByte(0);
}

float TOggVorbis::GetPos() const {
  if (m_eState == eDone) return -2.0f;
  if (m_stOutputFormat.ulFrequency == 0) return -1.0f;
  return static_cast<float>(m_ulPosition) / static_cast<float>(m_stOutputFormat.ulFrequency);
}

void TOggVorbis::Reset() {
  m_pChild = nullptr;
  m_ulNbChildren = 0;
  m_bDecoderReady = m_bHeadersStarted = m_bSyncActive = 0;
  m_eEndState = m_eSourceEnd = 0;
  m_stByteRequest = {kReadSize, nullptr};
  m_lPcmAvailable = 0;
  m_ulBytesRead = 0;
  m_ulPosition = 0;
  m_lPacketState = 0;
  m_ulHeaderPackets = 0;
  CTool::Reset();
  FreeStreamData();
}

int32_t TOggVorbis::ReadBytes(uint32_t* got) {
  *got = 0;
  char* space = ogg_sync_buffer(&m_stSync, kReadSize);
  if (space == nullptr) return SND_TOOL_FAILED;
  m_stByteRequest = {kReadSize, space};
  const int32_t code = m_pChild->GetDataByte(&m_stByteRequest, got, this, 1);
  // A source never delivers more than asked; a broken one is held to the request.
  *got = std::min(*got, kReadSize);
  m_ulBytesRead += *got;
  if (code == SND_TOOL_END_NEAR) m_eEndState = 1;
  if (code == SND_TOOL_END || code == SND_TOOL_DONE) {
    if (m_eEndState == 0) m_eEndState = 2;
    m_eSourceEnd = 1;
  }
  ogg_sync_wrote(&m_stSync, static_cast<long>(*got));
  return code;
}

bool TOggVorbis::InitTool() {
  if (m_pChild == nullptr) return false;
  uint32_t got = 0;
  if (m_bHeadersStarted == 0) {
    if (m_bSyncActive == 0) {
      m_lPcmAvailable = 0;
      m_ulPosition = 0;
      m_lPacketState = 0;
      ogg_sync_init(&m_stSync);
      m_bSyncActive = 1;
    }
    // The first page (the identification header) may take several reads when the source starves or
    // delivers short blocks.
    int pageResult = ogg_sync_pageout(&m_stSync, &m_stPage);
    while (pageResult == 0) {
      const int32_t code = ReadBytes(&got);
      if (code == SND_TOOL_NOT_READY) return true;
      if (code == SND_TOOL_FAILED) return false;
      pageResult = ogg_sync_pageout(&m_stSync, &m_stPage);
      if (pageResult == 0 && (got == 0 || m_eSourceEnd != 0)) return false;
    }
    if (pageResult != 1) return false;
    ogg_stream_init(&m_stStream, ogg_page_serialno(&m_stPage));
    vorbis_info_init(&m_stInfo);
    vorbis_comment_init(&m_stComment);
    if (ogg_stream_pagein(&m_stStream, &m_stPage) < 0) return false;
    if (ogg_stream_packetout(&m_stStream, &m_stPacket) != 1) return false;
    if (vorbis_synthesis_headerin(&m_stInfo, &m_stComment, &m_stPacket) != 0) return false;
    m_ulHeaderPackets = 0;
    m_bHeadersStarted = 1;
  }
  while (m_ulHeaderPackets < 2) {
    const int packet = ogg_stream_packetout(&m_stStream, &m_stPacket);
    if (packet < 0) return false;
    if (packet == 1) {
      if (vorbis_synthesis_headerin(&m_stInfo, &m_stComment, &m_stPacket) != 0) return false;
      ++m_ulHeaderPackets;
      continue;
    }
    const int page = ogg_sync_pageout(&m_stSync, &m_stPage);
    if (page < 0) continue;  // a hole is skipped
    if (page == 1) {
      // A page of another logical stream is refused by the stream state and passed over.
      ogg_stream_pagein(&m_stStream, &m_stPage);
      continue;
    }
    if (m_eSourceEnd != 0) return false;  // the stream ends within its headers
    const int32_t code = ReadBytes(&got);
    if (code == SND_TOOL_NOT_READY) return true;
    if (code == SND_TOOL_FAILED || got == 0) return false;
  }
  // The output buffer is sized by the tool's format: the stream must carry exactly its channels.
  if (m_stInfo.channels < 1 || static_cast<uint32_t>(m_stInfo.channels) != m_stOutputFormat.ulNbChannels) return false;
  if (vorbis_synthesis_init(&m_stDsp, &m_stInfo) != 0) return false;
  if (vorbis_block_init(&m_stDsp, &m_stBlock) != 0) return false;
  m_bDecoderReady = 1;
  m_eState = eRunning;
  m_bSyncActive = 0;
  return true;
}

uint32_t TOggVorbis::Deliver(int16_t* out, uint32_t at, uint32_t room) {
  float** pcm = nullptr;
  const int available = vorbis_synthesis_pcmout(&m_stDsp, &pcm);
  m_lPcmAvailable = available;
  if (available <= 0 || room == 0) return 0;
  const uint32_t n = std::min(static_cast<uint32_t>(available), room);
  const uint32_t channels = m_stOutputFormat.ulNbChannels;
  for (uint32_t c = 0; c < channels; ++c) {
    const float* in = pcm[c];
    int16_t* dst = out + static_cast<size_t>(at) * channels + c;
    for (uint32_t k = 0; k < n; ++k) dst[static_cast<size_t>(k) * channels] = OggFloatToS16(in[k]);
  }
  vorbis_synthesis_read(&m_stDsp, static_cast<int>(n));
  m_ulPosition += n;
  return n;
}

int32_t TOggVorbis::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  *produced = 0;
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  if (m_pChild == nullptr) return SND_TOOL_FAILED;
  if (m_bDecoderReady == 0) {
    if (!InitTool()) {
      m_eState = eDone;
      return SND_TOOL_FAILED;
    }
    if (m_bDecoderReady == 0) return SND_TOOL_NOT_READY;
  }
  int16_t* out = static_cast<int16_t*>(buffer->pData);
  const uint32_t request = buffer->ulNbSamples;
  uint32_t a = Deliver(out, 0, request);
  while (a < request) {
    if (m_eSourceEnd == 2) {
      *produced = a;
      m_eState = eDone;
      return SND_TOOL_END;
    }
    if (m_lPacketState != 1) {
      const int page = ogg_sync_pageout(&m_stSync, &m_stPage);
      if (page < 0) continue;  // a hole is skipped
      if (page == 1) {
        ogg_stream_pagein(&m_stStream, &m_stPage);  // the end-of-stream mark changes nothing here
        m_lPacketState = 1;
        continue;
      }
      if (m_eSourceEnd == 1) {
        m_eSourceEnd = 2;
        continue;
      }
      uint32_t got = 0;
      const int32_t code = ReadBytes(&got);
      if (code == SND_TOOL_FAILED) {
        *produced = a;
        m_eState = eDone;
        return SND_TOOL_FAILED;
      }
      // Starvation, and a source that answers with nothing yet claims more: resumed on a later pull.
      if (code == SND_TOOL_NOT_READY || (got == 0 && m_eSourceEnd == 0)) {
        *produced = a;
        return SND_TOOL_NOT_READY;
      }
      continue;
    }
    const int packet = ogg_stream_packetout(&m_stStream, &m_stPacket);
    if (packet == 0) {
      m_lPacketState = 0;
      continue;
    }
    if (packet < 0) continue;  // a gap in the packet sequence; the rest of the page still counts
    // Corrupt packets (and header packets of a chained stream) are refused and skipped.
    if (vorbis_synthesis(&m_stBlock, &m_stPacket) == 0) vorbis_synthesis_blockin(&m_stDsp, &m_stBlock);
    a += Deliver(out, a, request - a);
  }
  *produced = a;
  if (m_eEndState == 1) {
    m_eEndState = 2;
    return SND_TOOL_END_NEAR;
  }
  return SND_TOOL_OK;
}

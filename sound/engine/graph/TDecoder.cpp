// PCM and IMA ADPCM decoders (see TDecoder.h).
#include "sound/engine/graph/TDecoder.h"

#include <algorithm>

#include "platform/host/bytes.h"
#include "platform/host/ima_adpcm.h"
#include "sound/engine/graph/TOggVorbis.h"

namespace {

// Turns the bytes pulled from a child source into 16-bit interleaved samples, for plain PCM and
// for IMA ADPCM. Create_TDecoder picks the tool by codec id, and the tools made here store their
// own destroy function for Destroy_TDecoder to call. The PCM tool reads straight into the
// requester's buffer and converts in place; the ADPCM tool reads into a buffer of its own, where
// the stream header comes first, then a few raw frames, then the packed nibbles. Step carries the
// predictor and step index from one nibble to the next, so nibbles must be decoded once each and
// in stream order.
int16_t Step(_channel_ima_adpcm_state* s, uint32_t code) {
  // The step is read before the index moves. With a step of 16, code 5 gives (2 * 5 + 1) * 16 >> 3
  // = 22, which is added; code 13 has the same low bits plus the sign bit, so 22 is subtracted.
  const int32_t step = host::kImaStepSizes[s->stepIndex];
  s->stepIndex = static_cast<int8_t>(std::clamp(s->stepIndex + host::kImaIndexMoves[code & 7], 0, 88));
  const int32_t diff = ((2 * static_cast<int32_t>(code & 7) + 1) * step) >> 3;
  const int32_t p = (code & 8) ? s->predictor - diff : s->predictor + diff;
  s->predictor = static_cast<int16_t>(std::clamp(p, -32768, 32767));
  return s->predictor;
}

// Little-endian 16-bit samples, whatever the host, decoded in place (each sample is read before it is
// written over).
void DecodeLe16(const uint8_t* bytes, int16_t* samples, uint32_t count) {
  host::ByteReader r(bytes, size_t{count} * 2);
  for (uint32_t i = 0; i < count; ++i) samples[i] = r.S16();
}

// The 28-byte stream header that opens an IMA ADPCM stream, in its order.
struct ImaAdpcmHeader {
  uint8_t ucFormat;  // kImaAdpcmFormat
  int8_t cStereo;    // 1 stereo, 0 mono
  int16_t sPredictor[2];
  uint8_t ucStepIndex[2];
  int8_t cFinalSampleFlag;  // 1: a last sample follows the data
  int16_t sFinalSample;
};
constexpr uint8_t kImaAdpcmFormat = 5;

// The fields are sparse: format at byte 0, stereo flag at 12, predictor and step index at 16 and
// 20 for the two channels, final sample flag at 24 and its value at 26.
ImaAdpcmHeader ReadImaAdpcmHeader(const uint8_t* h, uint32_t size) {
  host::ByteReader r(h, size);
  ImaAdpcmHeader head{};
  head.ucFormat = r.U8();
  r.Seek(12);
  head.cStereo = r.S8();
  for (int c = 0; c < 2; ++c) {
    r.Seek(16 + 4 * static_cast<size_t>(c));
    head.sPredictor[c] = r.S16();
    head.ucStepIndex[c] = r.U8();
  }
  r.Seek(24);
  head.cFinalSampleFlag = r.S8();
  r.Skip(1);
  head.sFinalSample = r.S16();
  return head;
}

}  // namespace

// The input must hold one byte per stereo frame, or (frames + 1) / 2 bytes for mono. Each call
// starts at a high nibble, so a mono stream continues correctly in a later call only after an even
// count.
void adpcm_decoder(const char* in, int16_t* out, int32_t frames, _eChannelMode mode, _channel_ima_adpcm_state* states) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(in);
  // The states live in locals for the loop, so that each step's result stays in registers.
  if (mode == eStereo) {
    _channel_ima_adpcm_state left = states[0];
    _channel_ima_adpcm_state right = states[1];
    for (int32_t i = 0; i < frames; ++i) {
      out[i * 2] = Step(&left, b[i] >> 4);
      out[i * 2 + 1] = Step(&right, b[i] & 15);
    }
    states[0] = left;
    states[1] = right;
  } else {
    _channel_ima_adpcm_state mono = states[0];
    int32_t i = 0;
    for (; i + 1 < frames; i += 2) {
      out[i] = Step(&mono, b[i / 2] >> 4);
      out[i + 1] = Step(&mono, b[i / 2] & 15);
    }
    // An odd mono count leaves the low nibble of its last byte undecoded, and the state stops
    // before it.
    if (i < frames) out[i] = Step(&mono, b[i / 2] >> 4);
    states[0] = mono;
  }
}

int32_t Create_TDecoder(TDecoder** out, const _SND_tdstToolFormat& format, uint32_t codec) {
  if (codec == 1) return TPCM::Create_TPCM(reinterpret_cast<TPCM**>(out), format);
  if (codec == 3) return TImaAdpcm::Create_TImaAdpcm(reinterpret_cast<TImaAdpcm**>(out), format);
  if (codec == 4) return TOggVorbis::Create_TOggVorbis(out, format);
  return -1;
}

void Destroy_TDecoder(TDecoder** p) {
  // Goes through the stored function because the concrete type is not known here; a null or
  // already cleared pointer is ignored.
  if (p != nullptr && *p != nullptr) (*p)->m_fnDestroy(p);
}

// ---- PCM ----------------------------------------------------------------------------------------

int32_t TPCM::Create_TPCM(TPCM** out, const _SND_tdstToolFormat& format) {
  return SndTool::Create(out, format, [](TPCM* t) {
    t->m_fnDestroy = &TPCM::Destroy_TPCM;
    return true;
  });
}

void TPCM::Destroy_TPCM(TDecoder** p) {
  TPCM* t = static_cast<TPCM*>(*p);
  SndTool::Destroy(&t);
  *p = nullptr;
}

bool TPCM::SetOutputFormat(const _SND_tdstToolFormat& format) {
  if (!CTool::SetOutputFormat(format)) return false;
  // The channel count doubles as the shift from frames to bytes: 1 << 1 = 2 bytes for a mono
  // frame, 1 << 2 = 4 for a stereo one. This holds for one and two channels only.
  m_ulChannelShift = format.ulNbChannels;
  return true;
}

void TPCM::SetPos(int32_t time) {
  // Time is in 16.16 seconds: 1.5 s is 98304, and at 44100 Hz that gives frame 66150. The product
  // exceeds 32 bits, hence the 64-bit operand. The child is then sent to byte 264600 in stereo.
  m_ulPosition = static_cast<uint32_t>((int64_t{time} * m_stOutputFormat.ulFrequency) >> 16);
  if (m_pChild != nullptr) m_pChild->SetPosByte(m_ulPosition << m_ulChannelShift);
}

float TPCM::GetPos() const {
  // Negative values are markers, not times: -2 once the stream is done, -1 while no rate is set.
  if (m_eState == eDone) return -2.0f;
  if (m_stOutputFormat.ulFrequency == 0) return -1.0f;
  return static_cast<float>(m_ulPosition) / static_cast<float>(m_stOutputFormat.ulFrequency);
}

void TPCM::Reset() {
  CTool::Reset();
  m_ulPosition = 0;
}

int32_t TPCM::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  *produced = 0;
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  if (m_pChild == nullptr) return SND_TOOL_FAILED;
  const uint32_t wanted = buffer->ulNbSamples << m_ulChannelShift;
  _SND_tdstToolBufferByte request{wanted, buffer->pData};
  uint32_t got = 0;
  const int32_t code = m_pChild->GetDataByte(&request, &got, this, 1);
  // A source never delivers more than asked; a broken one is held to the request.
  got = std::min(got, wanted);
  // Only whole frames count: 10 bytes of stereo make 2 frames, and the odd 2 bytes are not
  // reported.
  const uint32_t frames = got >> m_ulChannelShift;
  // The data is little-endian whatever the host.
  DecodeLe16(static_cast<const uint8_t*>(buffer->pData), static_cast<int16_t*>(buffer->pData),
             frames * m_stOutputFormat.ulNbChannels);
  // The samples that come with the end are still delivered; it is the next pull that returns
  // SND_TOOL_DONE.
  if (code == SND_TOOL_END) m_eState = eDone;
  m_ulPosition += frames;
  *produced = frames;
  return code;
}

// ---- IMA ADPCM ----------------------------------------------------------------------------------

int32_t TImaAdpcm::Create_TImaAdpcm(TImaAdpcm** out, const _SND_tdstToolFormat& format) {
  return SndTool::Create(out, format, [](TImaAdpcm* t) {
    t->m_fnDestroy = &TImaAdpcm::Destroy_TImaAdpcm;
    // Starting size: 512 bytes for mono, 1024 for stereo. GetDataSample grows the block when a
    // pull needs more, so m_ulBufferSize must match what is really allocated.
    const uint32_t size = (1024u << t->m_stOutputFormat.ulNbChannels) / 4;
    t->m_pBuffer = static_cast<uint8_t*>(SndTool::Alloc(size));
    t->m_ulBufferSize = t->m_pBuffer != nullptr ? size : 0;
    return t->m_pBuffer != nullptr;
  });
}

void TImaAdpcm::Destroy_TImaAdpcm(TDecoder** p) {
  TImaAdpcm* t = static_cast<TImaAdpcm*>(*p);
  SndTool::Destroy(&t);
  *p = nullptr;
}

TImaAdpcm::~TImaAdpcm() {
  if (m_pBuffer != nullptr) SndTool::Free(m_pBuffer);
}

bool TImaAdpcm::SetOutputFormat(const _SND_tdstToolFormat& format) {
  if (!CTool::SetOutputFormat(format)) return false;
  m_ulChannelShift = format.ulNbChannels;
  m_eChannelMode = format.ulNbChannels > 1 ? eStereo : eMono;
  return true;
}

float TImaAdpcm::GetPos() const {
  if (m_eState == eDone) return -2.0f;
  if (m_stOutputFormat.ulFrequency == 0) return -1.0f;
  return static_cast<float>(m_ulPosition) / static_cast<float>(m_stOutputFormat.ulFrequency);
}

// Drops the child and zeroes the channel shift, so a non-empty pull fails until both are set
// again. The buffer is kept, and the channel states are loaded afresh from the next stream's
// header.
void TImaAdpcm::Reset() {
  CTool::Reset();
  m_pChild = nullptr;
  m_ulNbChildren = 0;
  m_ulChannelShift = 0;
  m_ulPosition = 0;
  m_bPendingSample = 0;
  m_bFinishPending = 0;
  m_bHeaderRead = 0;
  m_ulRawFramesLeft = kRawFrames;
}

bool TImaAdpcm::ReadHeader(const uint8_t* h) {
  const ImaAdpcmHeader head = ReadImaAdpcmHeader(h, kHeaderSize);
  if (head.ucFormat != kImaAdpcmFormat) return false;
  if (head.cStereo != (m_eChannelMode == eStereo ? 1 : 0)) return false;
  // A step index outside the table would read past it: such a stream is refused.
  if (head.ucStepIndex[0] > 88 || (m_eChannelMode == eStereo && head.ucStepIndex[1] > 88)) return false;
  m_astChannel[0] = {head.sPredictor[0], static_cast<int8_t>(head.ucStepIndex[0])};
  // For mono the second channel's index was not checked above, so one outside the table is
  // replaced by 0 instead of refusing the stream.
  m_astChannel[1] = {head.sPredictor[1],
                     static_cast<int8_t>(head.ucStepIndex[1] > 88 ? 0 : head.ucStepIndex[1])};
  m_cFinalSampleFlag = head.cFinalSampleFlag;
  m_sFinalSample = head.sFinalSample;
  return true;
}

void TImaAdpcm::PutFrame(int16_t* out, uint32_t frame, int16_t value) const {
  // A single value (the pending or final sample) fills every channel of its frame.
  for (uint32_t c = 0; c < m_stOutputFormat.ulNbChannels; ++c) out[frame * m_stOutputFormat.ulNbChannels + c] = value;
}

int32_t TImaAdpcm::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  *produced = 0;
  if (m_eState == eDone) return SND_TOOL_DONE;
  if (m_eState == ePaused) return SND_TOOL_PAUSED;
  const uint32_t req = buffer->ulNbSamples;
  // An empty pull succeeds before the child is looked at, so it neither reads the header nor
  // changes the state.
  if (req == 0) return SND_TOOL_OK;
  if (m_pChild == nullptr || m_ulChannelShift == 0) return SND_TOOL_FAILED;
  int16_t* out = static_cast<int16_t*>(buffer->pData);
  const uint32_t channels = m_stOutputFormat.ulNbChannels;
  uint32_t n = 0;

  // An earlier pull met the end of the source with samples that did not fit. They are delivered
  // here without asking the child again.
  if (m_bFinishPending) {
    if (m_bPendingSample) {
      PutFrame(out, n++, m_sPendingSample);
      m_bPendingSample = 0;
    }
    if (m_cFinalSampleFlag == 1) {
      // With room for one frame and two samples owed, this pull gives the pending one and returns
      // OK; m_bFinishPending stays set, so the next pull gives the final one with the end code.
      if (n >= req) {
        *produced = n;
        m_ulPosition += n;
        return SND_TOOL_OK;
      }
      PutFrame(out, n++, m_sFinalSample);
    }
    m_eState = eDone;
    m_bFinishPending = 0;
    *produced = n;
    m_ulPosition += n;
    return SND_TOOL_END;
  }

  const uint32_t raw = std::min(req, m_ulRawFramesLeft);
  // What is left for ADPCM once raw frames and the pending sample are served. A first mono pull of
  // 512 frames takes 10 raw and 502 decoded ones: 28 header + 20 raw + 251 packed bytes = 299.
  int64_t e = int64_t{req} - m_ulRawFramesLeft - (m_bPendingSample ? 1 : 0);
  if (e < 0) e = 0;
  bool extra = false;
  // A mono byte holds two samples, so an odd count is rounded up and the surplus sample is kept
  // for the next pull: 503 becomes 504, or 252 bytes.
  if (m_eChannelMode == eMono && (e & 1)) {
    ++e;
    extra = true;
  }
  const uint32_t adpcmWanted = static_cast<uint32_t>((e << m_ulChannelShift) / 4);
  const uint32_t header = m_bHeaderRead ? 0 : kHeaderSize;
  const uint32_t needed = adpcmWanted + (raw << m_ulChannelShift) + header;
  if (needed > m_ulBufferSize) {
    void* block = m_pBuffer;
    if (!SndTool::Grow(&block, &m_ulBufferSize, needed)) {
      m_eState = eDone;
      return SND_TOOL_FAILED;
    }
    m_pBuffer = static_cast<uint8_t*>(block);
  }

  int32_t code = SND_TOOL_OK;
  uint32_t got = 0;
  uint32_t offset = 0;
  // Nothing is needed when a pull of one frame can be met by the pending sample; the child is then
  // not called.
  if (needed > 0) {
    _SND_tdstToolBufferByte request{needed, m_pBuffer};
    code = m_pChild->GetDataByte(&request, &got, this, 1);
    got = std::min(got, needed);
    if (code == SND_TOOL_OK || code == SND_TOOL_END || code == SND_TOOL_END_NEAR) {
      if (!m_bHeaderRead) {
        // A stream shorter than its header, or whose header does not match the chain, is refused.
        if (got < kHeaderSize || !ReadHeader(m_pBuffer)) {
          m_eState = eDone;
          return SND_TOOL_FAILED;
        }
        m_bHeaderRead = 1;
        offset = kHeaderSize;
      }
      const uint32_t rawBytes = std::min(raw << m_ulChannelShift, got - offset);
      const uint32_t rawFrames = rawBytes >> m_ulChannelShift;
      DecodeLe16(m_pBuffer + offset, out + n * channels, rawFrames * channels);
      n += rawFrames;
      m_ulRawFramesLeft -= rawFrames;
      // Moves by the raw length asked for, even if less arrived. Past the end of the received
      // bytes, the test on got below then yields no ADPCM data.
      offset += raw << m_ulChannelShift;
      if (code == SND_TOOL_END) m_eState = eDone;
    } else if (code == SND_TOOL_PAUSED || code == SND_TOOL_DONE || code == SND_TOOL_SILENCE ||
               code == SND_TOOL_END_NO_DATA || code == SND_TOOL_END_NEAR_NO_DATA || code == SND_TOOL_FAILED) {
      m_eState = eDone;
      return code;
    } else {
      // Other codes, such as SND_TOOL_NOT_READY, leave the tool's state alone, so the next pull
      // makes the request again.
      return code;
    }
  }

  if (code == SND_TOOL_OK || code == SND_TOOL_END || code == SND_TOOL_END_NEAR) {
    // The pending sample precedes the newly read nibbles in the stream, so it must go out before
    // them.
    if (m_bPendingSample && n < req) {
      PutFrame(out, n++, m_sPendingSample);
      m_bPendingSample = 0;
    }
    uint32_t adpcmBytes = got > offset ? got - offset : 0;
    if (adpcmBytes > 0) {
      const bool hold = extra && adpcmBytes > 0;
      // The last byte is set aside, since only its first sample is wanted now. It is decoded after
      // the others to keep the state in order.
      if (hold) --adpcmBytes;
      uint32_t frames = (adpcmBytes * 4) >> m_ulChannelShift;
      frames = std::min(frames, req - n);
      // An even count keeps the decoder from stopping in the middle of a byte.
      if (m_eChannelMode == eMono) frames &= ~1u;
      adpcm_decoder(reinterpret_cast<const char*>(m_pBuffer + offset), out + n * channels,
                    static_cast<int32_t>(frames), m_eChannelMode, m_astChannel);
      n += frames;
      if (hold) {
        int16_t two[2];
        adpcm_decoder(reinterpret_cast<const char*>(m_pBuffer + offset + adpcmBytes), two, 2, eMono, m_astChannel);
        if (n < req) {
          out[n++] = two[0];
          m_sPendingSample = two[1];
          m_bPendingSample = 1;
        }
      }
    }
    // The tail order is pending sample, then final sample. If the pending one finds no room, the
    // final one has to wait as well.
    if (code == SND_TOOL_END) {
      bool postponed = false;
      if (m_bPendingSample) {
        if (n < req) {
          PutFrame(out, n++, m_sPendingSample);
          m_bPendingSample = 0;
        } else {
          postponed = true;
        }
      }
      if (m_cFinalSampleFlag == 1 && !postponed) {
        if (n < req) {
          PutFrame(out, n++, m_sFinalSample);
        } else {
          postponed = true;
        }
      } else if (m_cFinalSampleFlag == 1) {
        postponed = true;
      }
      if (postponed) {
        code = SND_TOOL_OK;
        // Undoes the eDone set when the end code arrived; otherwise the next pull would return
        // SND_TOOL_DONE and the postponed samples would be lost.
        m_eState = eRunning;
        m_bFinishPending = 1;
      }
    }
  }
  m_ulPosition += n;
  *produced = n;
  return code;
}

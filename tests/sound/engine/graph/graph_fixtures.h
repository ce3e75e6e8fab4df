// Test tools for the signal graph: a byte source over a vector, a sample source answering scripted
// codes, and the IMA ADPCM test encoder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/engine/graph/CTool.h"
#include "tests/sound/engine/source_tool.h"

namespace graph_test {

// Serves its bytes in order; the pull that reaches the end answers code 4.
class ByteSource : public sound_test::SourceTool {
 public:
  // The first format field is 2 here and 1 in the 16-bit sample formats; TPCM accepts a child with
  // the former and refuses one with the latter.
  explicit ByteSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    m_stOutputFormat = {2, 1, 1, 32000};
  }
  // The end code comes with the last bytes, not after them: 256 bytes pulled by a request for 256
  // answer SND_TOOL_END at once, and the next pull gives 0 bytes and SND_TOOL_DONE.
  int32_t GetDataByte(_SND_tdstToolBufferByte* b, uint32_t* produced, void*, int32_t) override {
    if (m_eState == eDone) {
      *produced = 0;
      return SND_TOOL_DONE;
    }
    const size_t n = std::min<size_t>(b->ulSize, bytes_.size() - pos_);
    std::memcpy(b->pData, bytes_.data() + pos_, n);
    pos_ += n;
    *produced = static_cast<uint32_t>(n);
    if (pos_ == bytes_.size()) {
      m_eState = eDone;
      return SND_TOOL_END;
    }
    return SND_TOOL_OK;
  }
  // Public so that a test can check how many bytes a decoder has read.
  size_t pos_ = 0;

 private:
  std::vector<uint8_t> bytes_;
};

// Answers each pull with the next scripted code, filling `frames` frames (at most the request) of one
// value.
class SampleSource : public sound_test::SourceTool {
 public:
  struct Answer {
    int32_t code;
    uint32_t frames;
  };
  SampleSource(_SND_tdstToolFormat format, int16_t value, std::vector<Answer> answers)
      : value_(value), answers_(std::move(answers)) {
    m_stOutputFormat = format;
  }
  int32_t GetDataSample(_SND_tdstToolBufferSample* b, uint32_t* produced, void*) override {
    // The last answer repeats once the script has run out, so the script must hold at least one.
    const Answer a = next_ < answers_.size() ? answers_[next_++] : answers_.back();
    const uint32_t n = std::min(a.frames, b->ulNbSamples);
    int16_t* out = static_cast<int16_t*>(b->pData);
    // n counts frames, so a stereo answer writes 2 * n values, whatever the code. Samples past
    // them keep what the buffer held.
    for (uint32_t i = 0; i < n * m_stOutputFormat.ulNbChannels; ++i) out[i] = value_;
    *produced = n;
    return a.code;
  }

 private:
  int16_t value_;
  std::vector<Answer> answers_;
  size_t next_ = 0;
};

// Overwrites two bytes that must already exist; -1234 (0xFB2E) is stored as 2E FB.
inline void PutLe16(std::vector<uint8_t>& v, size_t at, int16_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8);
}

// The IMA ADPCM step, as the decoder runs it.
struct ImaState {
  int32_t predictor = 0;
  int32_t index = 0;
};

// Advances the state in place and returns the new sample. The low three bits of the code give the
// size of the move, bit 3 its sign.
inline int16_t ImaStep(ImaState& s, uint32_t code) {
  static const int16_t kStep[89] = {
      7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
      31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
      130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
      544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
      2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
      9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
  static const int32_t kAdj[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  const int32_t step = kStep[s.index];
  // The step is read before the index moves, since a code is scaled by the step its predecessor
  // left. The clamp keeps the index inside the 89 entries.
  s.index = std::clamp(s.index + kAdj[code & 7], 0, 88);
  // At index 20 the step is 50, so code 7 moves the predictor by 15 * 50 >> 3 = 93 and raises the
  // index to 28.
  const int32_t diff = ((2 * static_cast<int32_t>(code & 7) + 1) * step) >> 3;
  s.predictor = std::clamp((code & 8) ? s.predictor - diff : s.predictor + diff, -32768, 32767);
  return static_cast<int16_t>(s.predictor);
}

// An IMA ADPCM stream of interleaved frames: the header, 10 raw frames, the codes (each chosen as the
// one that decodes closest), and the final sample when asked. `decoded` is what a decoder must give.
struct ImaStream {
  std::vector<uint8_t> bytes;
  std::vector<int16_t> decoded;
};

// The input is interleaved and must have one or two channels, as there are two states.
inline ImaStream EncodeIma(const std::vector<int16_t>& in, uint32_t channels, bool finalSample, int16_t finalValue = 0) {
  ImaStream s;
  s.bytes.assign(28, 0);
  s.bytes[0] = 5;
  s.bytes[12] = channels == 2 ? 1 : 0;
  const size_t frames = in.size() / channels;
  ImaState st[2];
  for (uint32_t c = 0; c < channels; ++c) {
    // Coding carries on from the tenth raw frame, the last one before the codes. With 10 frames or
    // fewer no code follows and the predictor stays 0.
    st[c].predictor = frames > 10 ? in[9 * channels + c] : 0;
    st[c].index = 20;
  }
  // The header takes the starting state, so it must be written before the loops below advance it.
  PutLe16(s.bytes, 16, static_cast<int16_t>(st[0].predictor));
  s.bytes[18] = static_cast<uint8_t>(st[0].index);
  if (channels == 2) {
    PutLe16(s.bytes, 20, static_cast<int16_t>(st[1].predictor));
    s.bytes[22] = static_cast<uint8_t>(st[1].index);
  }
  s.bytes[24] = finalSample ? 1 : 0;
  PutLe16(s.bytes, 26, finalValue);
  for (size_t i = 0; i < std::min<size_t>(10, frames) * channels; ++i) {
    s.bytes.push_back(0);
    s.bytes.push_back(0);
    PutLe16(s.bytes, s.bytes.size() - 2, in[i]);
    s.decoded.push_back(in[i]);
  }
  // Tries the 16 codes on copies of the state, then runs the winner on the real one. The encoder
  // thus follows the decoder's state, and rounding errors do not pile up.
  auto best = [](ImaState& state, int16_t target) {
    uint32_t bestCode = 0;
    int32_t bestErr = INT32_MAX;
    for (uint32_t code = 0; code < 16; ++code) {
      ImaState t = state;
      const int32_t err = std::abs(ImaStep(t, code) - target);
      if (err < bestErr) {
        bestErr = err;
        bestCode = code;
      }
    }
    const int16_t out = ImaStep(state, bestCode);
    return std::make_pair(bestCode, out);
  };
  if (channels == 2) {
    for (size_t f = 10; f < frames; ++f) {
      auto l = best(st[0], in[f * 2]);
      auto r = best(st[1], in[f * 2 + 1]);
      // Stereo packs one frame in a byte, left in the high four bits.
      s.bytes.push_back(static_cast<uint8_t>(l.first << 4 | r.first));
      s.decoded.push_back(l.second);
      s.decoded.push_back(r.second);
    }
  } else {
    for (size_t f = 10; f + 1 < frames + 1; f += 2) {
      auto hi = best(st[0], in[f]);
      // Mono packs two frames in a byte. An odd count of coded frames repeats the last input
      // sample, so `decoded` is then one sample longer than the input.
      auto lo = best(st[0], f + 1 < frames ? in[f + 1] : in[f]);
      s.bytes.push_back(static_cast<uint8_t>(hi.first << 4 | lo.first));
      s.decoded.push_back(hi.second);
      s.decoded.push_back(lo.second);
    }
  }
  if (finalSample)
    for (uint32_t c = 0; c < channels; ++c) s.decoded.push_back(finalValue);
  return s;
}

}  // namespace graph_test

// The remote-speaker encoder (WENC): 16-bit samples to 4-bit ADPCM for WPADSendStreamData, two samples
// a byte, the high nibble first. The code is our own adaptive delta scheme (the step size grows after a
// large code and shrinks after a small one); the pad library's speaker sink decodes it back.
#pragma once

#include <cstdint>

// The encoder's state between blocks.
struct WENCInfo {
  int32_t predictor;
  int32_t stepIndex;
};

constexpr uint32_t WENC_FLAG_FIRST = 0;  // the first block of a stream: the state starts afresh
constexpr uint32_t WENC_FLAG_CONT = 1;

// Encodes `samples` (even) samples into samples / 2 bytes; returns the bytes written.
int32_t WENCGetEncodeData(WENCInfo* info, uint32_t flag, const int16_t* pcm, int32_t samples, uint8_t* out);

namespace wenchost {
// Decodes `bytes` bytes (2 samples each) with the decoder state, which moves on; the state starts as
// a zeroed WENCInfo, as the encoder's does.
void Decode(WENCInfo* state, const uint8_t* data, uint32_t bytes, int16_t* out);
}  // namespace wenchost

// The remote-speaker ADPCM, over the tables of the common 4-bit scheme.
#include "platform/pad/wenc.h"

#include "platform/host/ima_adpcm.h"

namespace {

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Applies a code to the state and returns the new sample.
int32_t Step(WENCInfo* s, int32_t code) {
  const int32_t step = host::kImaStepSizes[s->stepIndex];
  // The eighth of a step is added for every code, so that the result falls near the middle of the
  // code's range. With a step of 16, code 5 moves the predictor by 2 + 16 + 4 = 22.
  int32_t delta = step >> 3;
  if (code & 4) delta += step;
  if (code & 2) delta += step >> 1;
  if (code & 1) delta += step >> 2;
  s->predictor = Clamp((code & 8) ? s->predictor - delta : s->predictor + delta, -32768, 32767);
  s->stepIndex = Clamp(s->stepIndex + host::kImaIndexMoves[code & 7], 0, 88);
  return s->predictor;
}

int32_t Encode(WENCInfo* s, int32_t sample) {
  const int32_t step = host::kImaStepSizes[s->stepIndex];
  int32_t diff = sample - s->predictor;
  int32_t code = 0;
  if (diff < 0) {
    code = 8;
    diff = -diff;
  }
  if (diff >= step) {
    code |= 4;
    diff -= step;
  }
  if (diff >= step >> 1) {
    code |= 2;
    diff -= step >> 1;
  }
  if (diff >= step >> 2) code |= 1;
  // Runs the decoder's own step, so the predictor follows what the decoder will hold and rounding
  // errors don't pile up. With step 16 and predictor 0, sample 25 gives code 6 and the predictor
  // becomes 26; the next difference is taken from 26.
  Step(s, code);
  return code;
}

}  // namespace

int32_t WENCGetEncodeData(WENCInfo* info, uint32_t flag, const int16_t* pcm, int32_t samples, uint8_t* out) {
  if (info == nullptr || pcm == nullptr || out == nullptr || samples <= 0) return 0;
  if (flag == WENC_FLAG_FIRST) {
    info->predictor = 0;
    info->stepIndex = 0;
  }
  // A continued block brings the caller's index, which must lie within the step table.
  info->stepIndex = Clamp(info->stepIndex, 0, 88);
  // An odd last sample is left out: 5 samples give 2 bytes.
  const int32_t bytes = samples / 2;
  for (int32_t i = 0; i < bytes; ++i) {
    const int32_t hi = Encode(info, pcm[i * 2]);
    const int32_t lo = Encode(info, pcm[i * 2 + 1]);
    out[i] = static_cast<uint8_t>((hi << 4) | lo);
  }
  return bytes;
}

namespace wenchost {

void Decode(WENCInfo* state, const uint8_t* data, uint32_t bytes, int16_t* out) {
  state->stepIndex = Clamp(state->stepIndex, 0, 88);
  for (uint32_t i = 0; i < bytes; ++i) {
    out[i * 2] = static_cast<int16_t>(Step(state, data[i] >> 4));
    out[i * 2 + 1] = static_cast<int16_t>(Step(state, data[i] & 15));
  }
}

}  // namespace wenchost

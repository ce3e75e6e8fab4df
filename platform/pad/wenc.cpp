// The remote-speaker ADPCM: the step table and the index moves of the common 4-bit scheme.
#include "platform/pad/wenc.h"

namespace {

constexpr int32_t kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int32_t kIndexMove[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Applies a code to the state and returns the new sample.
int32_t Step(WENCInfo* s, int32_t code) {
  const int32_t step = kSteps[s->stepIndex];
  int32_t delta = step >> 3;
  if (code & 4) delta += step;
  if (code & 2) delta += step >> 1;
  if (code & 1) delta += step >> 2;
  s->predictor = Clamp((code & 8) ? s->predictor - delta : s->predictor + delta, -32768, 32767);
  s->stepIndex = Clamp(s->stepIndex + kIndexMove[code & 7], 0, 88);
  return s->predictor;
}

int32_t Encode(WENCInfo* s, int32_t sample) {
  const int32_t step = kSteps[s->stepIndex];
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
  info->stepIndex = Clamp(info->stepIndex, 0, 88);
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

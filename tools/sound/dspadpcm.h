// A DSP-ADPCM encoder: each 14-sample frame takes the predictor and scale that decode closest, with the
// coefficient table that the sample headers written with it carry.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace soundtool::dsp {

// Encodes 16-bit samples into 8-byte frames by trial: for each frame EncodeDsp runs DecodeNibble
// with 8 coefficient pairs and 13 shifts, and keeps the combination with the least squared error.
// Prediction works from decoded samples, not from the input, so the encoder stays in step with a
// decoder. The two history values of the winning trial carry over into the next frame.
// Coefficients are fixed point with 2048 for 1.0, so {4096, -2048} predicts 2 * h1 - h2.
inline constexpr int16_t kCoefs[8][2] = {{0, 0},       {2048, 0},     {0, 2048},     {1024, 1024},
                                  {4096, -2048}, {3584, -1536}, {3072, -1024}, {4608, -2560}};

struct DspEncoded {
  std::vector<uint8_t> bytes;
  std::vector<int16_t> decoded;  // what the decoder gives
};

// Takes the nibble as 0 to 15 and extends its sign, so 15 means -1. The added 1024 is half of 2048
// and makes the shift by 11 round instead of floor.
inline int16_t DecodeNibble(int32_t nib, int32_t p, int32_t sh, int32_t* h1, int32_t* h2) {
  const int32_t sn = nib >= 8 ? nib - 16 : nib;
  int64_t acc = int64_t{sn} * (1 << sh) * 2048 + int64_t{kCoefs[p][0]} * *h1 + int64_t{kCoefs[p][1]} * *h2 + 1024;
  acc >>= 11;
  const int16_t s = static_cast<int16_t>(std::max<int64_t>(-32768, std::min<int64_t>(32767, acc)));
  *h2 = *h1;
  *h1 = s;
  return s;
}

inline DspEncoded EncodeDsp(const std::vector<int16_t>& in) {
  DspEncoded e;
  int32_t h1 = 0, h2 = 0;
  for (size_t f = 0; f < in.size(); f += 14) {
    double best = std::numeric_limits<double>::max();
    std::vector<uint8_t> bestNibbles;
    int32_t bestPs = 0, bh1 = 0, bh2 = 0;
    std::vector<int16_t> bestOut;
    for (int32_t p = 0; p < 8; ++p) {
      for (int32_t sh = 0; sh <= 12; ++sh) {
        int32_t t1 = h1, t2 = h2;
        double err = 0;
        std::vector<uint8_t> nib;
        std::vector<int16_t> outs;
        for (size_t i = f; i < f + 14; ++i) {
          // Zeros fill up the last frame, so 15 samples give two frames and 28 decoded samples.
          const int32_t x = i < in.size() ? in[i] : 0;
          const double pred = (double(kCoefs[p][0]) * t1 + double(kCoefs[p][1]) * t2) / 2048.0;
          int32_t n = static_cast<int32_t>(std::lround((x - pred) / double(1 << sh)));
          n = std::max(-8, std::min(7, n));
          const int16_t s = DecodeNibble(n & 15, p, sh, &t1, &t2);
          err += double(s - x) * double(s - x);
          nib.push_back(static_cast<uint8_t>(n & 15));
          outs.push_back(s);
        }
        if (err < best) {
          best = err;
          bestNibbles = nib;
          bestPs = (p << 4) | sh;
          bh1 = t1;
          bh2 = t2;
          bestOut = outs;
        }
      }
    }
    e.bytes.push_back(static_cast<uint8_t>(bestPs));
    for (size_t i = 0; i < 14; i += 2) e.bytes.push_back(static_cast<uint8_t>(bestNibbles[i] << 4 | bestNibbles[i + 1]));
    e.decoded.insert(e.decoded.end(), bestOut.begin(), bestOut.end());
    h1 = bh1;
    h2 = bh2;
  }
  return e;
}

}  // namespace soundtool::dsp

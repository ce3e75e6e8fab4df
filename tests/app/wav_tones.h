// The level of a tone in a mix the program recorded (TAVELIN_WAV), for the app tests that listen to it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace app_test {

// By quarter second of the mix (16-bit stereo at 32 kHz after its 44-byte header), the level of a tone of
// the frequency in one channel (0 left, 1 right): Goertzel's measure, where full scale is 32768 and a sine
// of amplitude A gives A / 2.
inline std::vector<double> ToneLevelByQuarterSecond(const std::string& mix, double hz, int channel = 0) {
  constexpr size_t kWindow = 8000;
  const double k = 2.0 * std::cos(2.0 * M_PI * hz / 32000.0);
  std::vector<double> windows;
  for (size_t start = 44; start + kWindow * 4 <= mix.size(); start += kWindow * 4) {
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < kWindow; ++i) {
      const size_t at = start + i * 4 + 2 * static_cast<size_t>(channel);
      const auto v =
          static_cast<int16_t>(static_cast<uint8_t>(mix[at]) | static_cast<uint8_t>(mix[at + 1]) << 8);
      const double s0 = v + k * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    windows.push_back(std::sqrt(std::max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / kWindow);
  }
  return windows;
}

}  // namespace app_test

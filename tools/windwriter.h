// Writers of the wind records: a wind source's parameters in each record version (0 to 6) and a static
// current wind's record.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

struct WindSourceDesc {
  float minStrength = 0, maxStrength = 1, amplitudeJitter = 0, waveShape = 0, periodJitter = 0, waveFrequency = 1;
  float halfWidth = 10, halfHeight = 10, noiseAmplitude = 0, noiseFrequency = 1;
  float attenuationStart = 0, reach = 0;  // written from version 1 on
  uint32_t noOcclusion = 0;               // version 5 on
  uint32_t moving = 0;                    // version 6 on
};
std::string WindSourceRecord(uint32_t version, const WindSourceDesc& d);
std::string StaticWindRecord(uint32_t sourceKey);

}  // namespace tools

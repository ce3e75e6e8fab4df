/*
 * Writes wind records as little-endian words, the version first. The layout does not simply grow:
 * versions 1 to 3 carry filler words that version 4 drops, so versions 1 and 6 both take 60 bytes
 * and only the version word tells them apart.
 */
#include "tools/windwriter.h"

#include <cstring>

namespace tools {
namespace {

void U32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void F32(std::string& s, float f) {
  uint32_t v;
  // Copies the float's bits unchanged; a cast would convert the value.
  std::memcpy(&v, &f, 4);
  U32(s, v);
}

}  // namespace

std::string WindSourceRecord(uint32_t version, const WindSourceDesc& d) {
  std::string s;
  U32(s, version);
  for (float f : {d.minStrength, d.maxStrength, d.amplitudeJitter, d.waveShape, d.periodJitter, d.waveFrequency,
                  d.halfWidth, d.halfHeight, d.noiseAmplitude, d.noiseFrequency})
    F32(s, f);
  // Version 0 stops after the ten floats, at 44 bytes.
  if (version >= 1 && version <= 3) {
    U32(s, 0);
    U32(s, 0);
    F32(s, d.attenuationStart);
    F32(s, d.reach);
    if (version >= 2) U32(s, 0);
    if (version == 3) {
      U32(s, 0);
      F32(s, 0);
    }
  } else if (version >= 4) {
    F32(s, d.attenuationStart);
    F32(s, d.reach);
  }
  if (version >= 5) U32(s, d.noOcclusion);
  if (version >= 6) U32(s, d.moving);
  return s;
}

std::string StaticWindRecord(uint32_t sourceKey) {
  std::string s;
  U32(s, 0);
  U32(s, sourceKey);
  return s;
}

}  // namespace tools

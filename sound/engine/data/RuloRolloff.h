// Rolloff curves: the attenuation in dB of a positioned sound at a distance from the listener, read
// from a loaded curve of (distance, dB) points sorted by distance. Flat beyond the last point and
// before the first one; 0 dB for a curve that is not loaded.
#pragma once

#include <cstdint>

struct tdstRollOffPoint {
  float distance;
  float volume;
};

namespace Rulo {
namespace Private {

float ComputeVolumeAttenuationFromRolloff(float distance, uint32_t rolloffId);
// The index i with P[i].distance <= x < P[i + 1].distance, for x within the points.
uint32_t BinarySearch(const tdstRollOffPoint* points, float x, uint32_t first, uint32_t last, uint32_t lastValid);

}  // namespace Private
}  // namespace Rulo

// The sun over the stage, shared by the disc maker, the stage's scripts and the tests: a small glowing
// disc with the engine's sun rays and a flare about it, hung in front of the curtain that the scripts sweep
// to and fro along x, so that it passes behind the pillar at x 3.2 as the camera sees it; the flare's depth
// test reads the frame's depth.
#pragma once

#include <cmath>
#include <cstdint>

namespace demo {

// The sweep: x = kSunX + kSunSweep cos(2 pi frame / kSunPeriod) at a fixed depth and height, slow enough
// (under 0.04 a frame) for the flare's movement check.
constexpr float kSunX = 4.0f, kSunSweep = 1.5f, kSunY = -16.0f, kSunZ = 2.5f;
constexpr uint32_t kSunPeriod = 240;
inline float SunX(uint32_t frame) {
  return kSunX + kSunSweep * std::cos(6.2831853f * static_cast<float>(frame % kSunPeriod) /
                                      static_cast<float>(kSunPeriod));
}
// The x span over which the pillar at x 3.2 stands between the stage's camera and the sun's centre.
constexpr float kSunHiddenFrom = 3.3f, kSunHiddenTo = 5.0f;

// The flare: half-size before the depth division, fade time in seconds, and its colour (red in the low
// byte: a warm yellow).
constexpr float kSunFlareSize = 2.5f, kSunFlareFade = 0.25f;
constexpr uint32_t kSunFlareColour = 0xFF80E0FFu;
// The sun's rays, in the same byte order: a paler gold.
constexpr uint32_t kSunRayColour = 0xFFA0E8FFu;
// The scripts report the flare every this many frames.
constexpr uint32_t kSunReportEvery = 2;

}  // namespace demo

// The boxes both broad-phase benchmarks move: static boxes scattered over a floor and dynamic boxes that
// wander over it, each frame a small step along a fixed direction that turns back at the floor's edges.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench_boxes {

constexpr float kFloor = 240.0f;
constexpr float kHeight = 16.0f;

struct Box {
  float centre[3];
  float half;
  float velocity[3];
};

// A fixed linear congruential sequence, so that both benchmarks get the same boxes.
inline float Next(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return static_cast<float>(*state >> 8) / 16777216.0f;
}

inline std::vector<Box> Make(uint32_t count, bool moving, uint32_t seed) {
  std::vector<Box> boxes(count);
  uint32_t s = seed;
  for (Box& b : boxes) {
    b.centre[0] = Next(&s) * kFloor;
    b.centre[1] = Next(&s) * kFloor;
    b.centre[2] = Next(&s) * kHeight;
    b.half = 0.5f + Next(&s) * 1.5f;
    for (float& v : b.velocity) v = moving ? (Next(&s) - 0.5f) * 0.2f : 0.0f;
  }
  return boxes;
}

inline void Step(std::vector<Box>* boxes) {
  const float top[3] = {kFloor, kFloor, kHeight};
  for (Box& b : *boxes) {
    for (int k = 0; k < 3; ++k) {
      b.centre[k] += b.velocity[k];
      if (b.centre[k] < 0.0f || b.centre[k] > top[k]) b.velocity[k] = -b.velocity[k];
    }
  }
}

}  // namespace bench_boxes

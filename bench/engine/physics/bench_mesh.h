// The ray-cast benchmarks' scene, shared by our cast and its Bullet anchor: a bumpy floor of 10,000
// triangles (50 x 100 cells of 2 x 2 units, two triangles a cell, counter-clockwise seen from above) and a
// fixed set of rays from above it, tilted at random, each 60 units long.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace bench_mesh {

constexpr uint32_t kAcross = 50, kDown = 100;
constexpr float kCell = 2.0f, kRayLength = 60.0f;

struct Mesh {
  std::vector<float> points;     // x, y, z per point
  std::vector<uint16_t> indices;  // three per triangle
};

inline Mesh Make() {
  Mesh m;
  for (uint32_t j = 0; j <= kDown; ++j)
    for (uint32_t i = 0; i <= kAcross; ++i) {
      const float x = kCell * static_cast<float>(i), y = kCell * static_cast<float>(j);
      m.points.insert(m.points.end(), {x, y, 1.5f * std::sin(0.3f * x) * std::cos(0.2f * y)});
    }
  for (uint32_t j = 0; j < kDown; ++j)
    for (uint32_t i = 0; i < kAcross; ++i) {
      const auto a = static_cast<uint16_t>(j * (kAcross + 1) + i), b = static_cast<uint16_t>(a + 1),
                 c = static_cast<uint16_t>(a + kAcross + 1), d = static_cast<uint16_t>(c + 1);
      m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
    }
  return m;
}

struct Ray {
  float origin[3];
  float direction[3];  // unit
};

inline std::vector<Ray> Rays(uint32_t count) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> x(0.0f, kCell * kAcross), y(0.0f, kCell * kDown), tilt(-0.6f, 0.6f);
  std::vector<Ray> rays;
  for (uint32_t k = 0; k < count; ++k) {
    Ray r{{x(rng), y(rng), 10.0f}, {tilt(rng), tilt(rng), -1.0f}};
    const float n = std::sqrt(r.direction[0] * r.direction[0] + r.direction[1] * r.direction[1] + 1.0f);
    for (float& c : r.direction) c /= n;
    rays.push_back(r);
  }
  return rays;
}

}  // namespace bench_mesh

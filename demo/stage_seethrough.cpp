#include "demo/stage_seethrough.h"

#include <cmath>
#include <string>

#include "demo/stage_disc.h"
#include "tools/materialwriter.h"
#include "tools/mdfwriter.h"
#include "tools/meshwriter/meshwriter.h"
#include "tools/texturewriter.h"
#include "tools/worldwriter.h"

namespace demo {

namespace {

constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000, kExtended = 0x2000;
constexpr uint32_t kFlagMesh = 0x3D00A100, kFlagMaterial = 0x3D00A101, kFlagTexture = 0x3D00A102,
                   kFlag = 0x3D00A103;
constexpr uint32_t kVeilMesh = 0x3D00A110, kVeilMaterial = 0x3D00A111, kVeilTexture = 0x3D00A112,
                   kVeil = 0x3D00A113;

// The flag's cloth: its field in the flag's colour, a gold star in the middle, a white stripe along the
// top and the bottom, and a pale sleeve at the hoist (the last column, which the pole also takes).
std::string FlagTexture(uint32_t key) {
  constexpr uint32_t field =
      0xFF000000u | uint32_t{kFlagRgb[0]} << 16 | uint32_t{kFlagRgb[1]} << 8 | kFlagRgb[2];
  return StageTexture(key, [](int x, int y) -> uint32_t {
    if (x == 15) return 0xFFD8D8D0u;
    if (y <= 1 || y >= 14) return 0xFFF8F8F8u;
    // A five-pointed star about the middle: its radius swings between the points and the notches.
    const float dx = static_cast<float>(x) - 7.0f, dy = static_cast<float>(y) - 7.5f;
    const float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
    const float edge = 2.0f + 1.6f * std::pow(std::fabs(std::cos(2.5f * a)), 3.0f);
    return r < edge ? 0xFFFFC820u : field;
  });
}

// The see-through pillar's glass: aqua, with paler streaks running up it.
std::string GlassTexture(uint32_t key) {
  return StageTexture(key, [](int x, int y) -> uint32_t {
    const bool streak = x % 5 == 1 || (x + y / 3) % 7 == 0;
    const bool rim = y == 0 || y == 15;
    return rim ? 0xFF8CF5FFu : streak ? 0xFF50F0FFu : 0xFF00D2F5u;
  });
}

// The flag: a grid of cols x rows quads in the x-z plane facing the camera (+y), its pole at x = width
// (towards the dancer). The vertex alphas grow from 0 at the pole to 255 at the free edge: the wave weighs
// each vertex by them.
std::string FlagMesh(int cols, int rows, float width, float height) {
  tools::GeometryDesc g;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) {
      const float u = static_cast<float>(c) / static_cast<float>(cols),
                  v = static_cast<float>(r) / static_cast<float>(rows);
      g.vertices.positions.push_back({u * width, 0, v * height});
      g.vertices.normals.push_back({0, 1, 0});
      g.vertices.uv0.push_back({u, v});
      g.vertices.colours.push_back((static_cast<uint32_t>((1.0f - u) * 255.0f) << 24) | 0xFFFFFFu);
    }
  std::vector<uint16_t> triangles;
  // The pole beside the hoist, from the floor to above the cloth: a thin six-sided post whose vertex
  // alphas of 0 keep it still under the wave, in the sleeve's texel.
  constexpr int kSides = 6;
  constexpr float kPoleRadius = 0.035f, kPoleBottom = -2.6f;
  const float poleX = width + kPoleRadius;
  const auto pole = static_cast<uint16_t>(g.vertices.positions.size());
  for (int k = 0; k <= kSides; ++k) {
    const float a = 6.2831853f * static_cast<float>(k) / kSides;
    const float c = std::cos(a), s = std::sin(a);
    for (float z : {kPoleBottom, height + 0.1f}) {
      g.vertices.positions.push_back({poleX + kPoleRadius * c, kPoleRadius * s, z});
      g.vertices.normals.push_back({c, s, 0});
      g.vertices.uv0.push_back({15.5f / 16.0f, 8.5f / 16.0f});
      g.vertices.colours.push_back(0x00FFFFFFu);
    }
  }
  for (int k = 0; k < kSides; ++k) {
    const auto a = static_cast<uint16_t>(pole + 2 * k), b = static_cast<uint16_t>(a + 1),
               c = static_cast<uint16_t>(a + 2), d = static_cast<uint16_t>(a + 3);
    triangles.insert(triangles.end(), {a, c, b, b, c, d});
  }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const auto a = static_cast<uint16_t>(r * (cols + 1) + c), b = static_cast<uint16_t>(a + 1),
                 d = static_cast<uint16_t>(a + cols + 1), e = static_cast<uint16_t>(d + 1);
      // Counter-clockwise seen from +y, and again the other way so that both sides show.
      triangles.insert(triangles.end(), {a, e, b, a, d, e, a, b, e, a, e, d});
    }
  tools::ElementDesc element;
  element.indices = tools::TriangleList(triangles, 1 | 2 | 4 | 8);
  g.elements = {element};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

// A round column of radius `radius` and height `height` standing on its base: a plinth and a capital a
// little wider than its shaft, each a ring of `kRound` sides, and a top.
std::string ColumnMesh(float radius, float height) {
  constexpr int kRound = 16;
  tools::GeometryDesc g;
  std::vector<uint16_t> triangles;
  // A band of the column between z0 and z1 with radii r0 and r1, the texture's rows v0 to v1.
  auto band = [&](float z0, float z1, float r0, float r1, float v0, float v1) {
    const auto base = static_cast<uint16_t>(g.vertices.positions.size());
    const float slope = (r0 - r1) / (z1 - z0);
    for (int k = 0; k <= kRound; ++k) {
      const float a = 6.2831853f * static_cast<float>(k) / kRound, c = std::cos(a), s = std::sin(a);
      const float n = 1.0f / std::sqrt(1.0f + slope * slope);
      for (int end = 0; end < 2; ++end) {
        const float r = end == 0 ? r0 : r1;
        g.vertices.positions.push_back({r * c, r * s, end == 0 ? z0 : z1});
        g.vertices.normals.push_back({c * n, s * n, slope * n});
        g.vertices.uv0.push_back({static_cast<float>(k) / kRound * 2.0f, end == 0 ? v0 : v1});
        g.vertices.colours.push_back(0xFFFFFFFF);
      }
    }
    for (int k = 0; k < kRound; ++k) {
      const auto a = static_cast<uint16_t>(base + 2 * k), b = static_cast<uint16_t>(a + 1),
                 c = static_cast<uint16_t>(a + 2), d = static_cast<uint16_t>(a + 3);
      triangles.insert(triangles.end(), {a, c, b, b, c, d});
    }
  };
  const float wide = radius * 1.3f, foot = 0.15f;
  band(0, foot, wide, wide, 0.97f, 0.9f);
  band(foot, foot + 0.05f, wide, radius, 0.9f, 0.88f);
  band(foot + 0.05f, height - foot - 0.05f, radius, radius * 0.92f, 0.88f, 0.12f);
  band(height - foot - 0.05f, height - foot, radius * 0.92f, wide, 0.12f, 0.1f);
  band(height - foot, height, wide, wide, 0.1f, 0.03f);
  // The top, a fan about its centre.
  const auto centre = static_cast<uint16_t>(g.vertices.positions.size());
  g.vertices.positions.push_back({0, 0, height});
  g.vertices.normals.push_back({0, 0, 1});
  g.vertices.uv0.push_back({0.5f, 0.5f});
  g.vertices.colours.push_back(0xFFFFFFFF);
  for (int k = 0; k < kRound; ++k) {
    const float a = 6.2831853f * static_cast<float>(k) / kRound;
    g.vertices.positions.push_back({wide * std::cos(a), wide * std::sin(a), height});
    g.vertices.normals.push_back({0, 0, 1});
    g.vertices.uv0.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    g.vertices.colours.push_back(0xFFFFFFFF);
  }
  for (int k = 0; k < kRound; ++k)
    triangles.insert(triangles.end(), {centre, static_cast<uint16_t>(centre + 1 + k),
                                       static_cast<uint16_t>(centre + 1 + (k + 1) % kRound)});
  tools::ElementDesc element;
  element.indices = tools::TriangleList(triangles, 1 | 2 | 4 | 8);
  g.elements = {element};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

tools::ObjectDesc Decor(const char* name, uint32_t mesh, uint32_t material, tools::Vec at, tools::Vec lo,
                        tools::Vec hi, std::string modifiers) {
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial | kExtended;
  o.name = name;
  o.global = tools::Mat::Translation(at.x, at.y, at.z);
  o.initial = o.global;
  o.bvMin = lo;
  o.bvMax = hi;
  o.visual.geometry = mesh;
  o.visual.material = material;
  o.visual.flags = (o.visual.flags | 0x20) & ~0x40u;  // lit by the world's lights
  o.modifiers = std::move(modifiers);
  return o;
}

}  // namespace

std::vector<uint32_t> AddStageFlagAndVeil(tools::Level* level) {
  // The flag: 1.4 by 0.8 right of the dancer as the camera sees it, above its shoulder, its pole on the
  // side nearer the dancer. It moves towards and away from
  // the camera by sines along its width and height, travelling at 6 radians a second.
  level->AddRaw(kFlagMesh, FlagMesh(8, 4, 1.4f, 0.8f));
  level->AddRaw(kFlagMaterial, StageMaterial(kFlagTexture));
  level->AddRaw(kFlagTexture, FlagTexture(kFlagTexture));
  tools::MdfWaveDesc wave;
  wave.version = 32;
  wave.flags = 0x2 | 0x8 | 0x10 | 0x400;  // along y, two sines, weighted by alpha, fading with distance
  wave.amplitude = {0.25f, 0.25f, 1, 1};
  wave.frequency = {3, 3, 1, 1};
  wave.speed = {0.2f, 0.2f, 1, 1};
  level->AddObject(
      kFlag, Decor("Flag", kFlagMesh, kFlagMaterial, {-3.5f, -8, 0.6f}, {0, -0.3f, -2.6f}, {1.5f, 0.3f, 0.9f},
                   tools::MdfChain({{1, 0, 8, tools::MdfWavePayload(wave)}})));

  // The pillar: a short column on the floor halfway to the dancer, slightly to its left as the camera sees
  // it. While it stands between the dancer and the camera it fades to a fifth of its alpha, at one unit a
  // second.
  const tools::Vec lo{-0.33f, -0.33f, 0}, hi{0.33f, 0.33f, 2.0f};
  level->AddRaw(kVeilMesh, ColumnMesh(0.25f, hi.z));
  level->AddRaw(kVeilMaterial, StageMaterial(kVeilTexture));
  level->AddRaw(kVeilTexture, GlassTexture(kVeilTexture));
  tools::MdfAlphaOccluderDesc occluder;
  occluder.minAlpha = 0.2f;
  occluder.fadeSpeed = 1.0f;
  level->AddObject(kVeil, Decor("SeeThroughPillar", kVeilMesh, kVeilMaterial, {-0.7f, -4.5f, -2}, lo, hi,
                                tools::MdfChain({{53, 0, 8, tools::MdfAlphaOccluderPayload(occluder)}})));
  return {kFlag, kVeil};
}

}  // namespace demo

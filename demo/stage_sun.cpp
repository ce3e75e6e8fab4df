#include "demo/stage_sun.h"

#include <cmath>
#include <string>
#include <vector>

#include "demo/scripts/DemoSun.h"
#include "demo/stage_disc.h"
#include "tools/materialwriter.h"
#include "tools/meshwriter/meshwriter.h"

namespace demo {

namespace {

constexpr uint32_t kSunMesh = 0x3D000E00, kSunMaterial = 0x3D000E01, kSunTexture = 0x3D000E02;
constexpr uint32_t kSunGlowMaterial = 0x3D000E03, kSunRayMaterial = 0x3D000E04, kSunRayTexture = 0x3D000E05;
constexpr uint32_t kSunObject = 0x3D000E10;
constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000;
// The core's radius, and how far behind the object's centre it hangs: the flare's depth test reads the
// depth under the centre, and the core itself (which writes no depth) stays clear of it all the same.
constexpr float kRadius = 0.3f, kBehind = 0.25f;
constexpr int kRim = 20;

// The sun's core: a disc facing the camera (+y), a fan about its centre, drawn in the glow material.
std::string SunMesh() {
  tools::GeometryDesc g;
  g.vertices.positions.push_back({0, -kBehind, 0});
  g.vertices.uv0.push_back({0.5f, 0.5f});
  for (int i = 0; i < kRim; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kRim;
    g.vertices.positions.push_back({kRadius * std::cos(a), -kBehind, kRadius * std::sin(a)});
    g.vertices.uv0.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (size_t i = 0; i < g.vertices.positions.size(); ++i) {
    g.vertices.normals.push_back({0, 1, 0});
    g.vertices.colours.push_back(0xFFFFFFFF);
  }
  std::vector<uint16_t> triangles;
  for (int i = 0; i < kRim; ++i) {
    const auto a = static_cast<uint16_t>(1 + i), b = static_cast<uint16_t>(1 + (i + 1) % kRim);
    // Both faces: the camera sees the disc from +y.
    triangles.insert(triangles.end(), {0, b, a, 0, a, b});
  }
  tools::ElementDesc e;
  e.indices = tools::TriangleList(triangles, 1 | 2 | 4 | 8);
  g.elements = {e};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

// A level added to the frame, writing no depth, over `texture`.
std::string AddedMaterial(uint32_t texture) {
  tools::MultiTextureDesc m;
  m.color = 0xFFFFFFFF;
  tools::MatLevel added;
  added.flags = (4u << 16) | 0x200;
  added.uvU = added.uvV = 0x3F800000;
  added.textureKey = texture;
  m.levels = {added};
  return tools::GraphicObjectFile(5, 11, tools::MultiTextureRecord(m, tools::DataForm::kBinary));
}

}  // namespace

uint32_t AddStageSun(tools::Level* level) {
  level->AddRaw(kSunMesh, SunMesh());
  // The glow: warm white at the centre falling off to black (adding nothing) at the rim. The core and the
  // flare draw with it.
  level->AddRaw(kSunTexture, StageTexture(kSunTexture, [](int x, int y) -> uint32_t {
                  const float dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
                  const float d = std::sqrt(dx * dx + dy * dy) / 7.5f;
                  if (d >= 1.0f) return 0xFF000000u;
                  const float v = (1.0f - d) * (1.0f - d);
                  const auto r = static_cast<uint32_t>(255.0f * std::sqrt(v)),
                             g = static_cast<uint32_t>(235.0f * v), b = static_cast<uint32_t>(170.0f * v * v);
                  return 0xFF000000u | (r << 16) | (g << 8) | b;
                }));
  // The rays' light: bright where a ray starts (v 0) and along its middle (u 0.5), fading to nothing at
  // its far end and its sides.
  level->AddRaw(kSunRayTexture, StageTexture(kSunRayTexture, [](int x, int y) -> uint32_t {
                  const float along = 1.0f - static_cast<float>(y) / 15.0f;
                  const float across = 1.0f - std::fabs(static_cast<float>(x) - 7.5f) / 7.5f;
                  const float v = along * along * across;
                  const auto r = static_cast<uint32_t>(255.0f * v), g = static_cast<uint32_t>(215.0f * v),
                             b = static_cast<uint32_t>(120.0f * v);
                  return 0xFF000000u | (r << 16) | (g << 8) | b;
                }));
  level->AddRaw(kSunGlowMaterial, AddedMaterial(kSunTexture));
  level->AddRaw(kSunRayMaterial, AddedMaterial(kSunRayTexture));
  // The object's material: the glow (the core's, sub-material 0) and the rays' (1), which the scripts lend
  // to the sun's effects.
  const std::string multi =
      tools::GraphicObjectFile(4, 11, tools::MultiMaterialRecord({kSunGlowMaterial, kSunRayMaterial}));
  level->AddFile(kSunMaterial, multi, multi, {{kSunGlowMaterial}, {kSunRayMaterial}});
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial;
  o.name = "Sun";
  o.global = tools::Mat::Translation(SunX(0), kSunY, kSunZ);
  o.initial = o.global;
  o.bvMin = {-kRadius, -2 * kBehind, -kRadius};
  o.bvMax = {kRadius, 0, kRadius};
  o.visual.geometry = kSunMesh;
  o.visual.material = kSunMaterial;
  level->AddObject(kSunObject, o);
  return kSunObject;
}

}  // namespace demo

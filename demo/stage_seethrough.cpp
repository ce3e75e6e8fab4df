#include "demo/stage_seethrough.h"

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

// A 16 x 16 texture of one opaque colour.
std::string Plain(uint32_t key, const uint8_t rgb[3]) {
  const uint32_t bgra = 0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
  return StageTexture(key, [bgra](int, int) { return bgra; });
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

// A square column from lo to hi: its four sides and its top.
std::string ColumnMesh(tools::Vec lo, tools::Vec hi) {
  tools::GeometryDesc g;
  std::vector<uint16_t> triangles;
  auto face = [&](tools::Vec p0, tools::Vec p1, tools::Vec p2, tools::Vec p3, tools::Vec n) {
    const auto base = static_cast<uint16_t>(g.vertices.positions.size());
    const tools::UV uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    int i = 0;
    for (const tools::Vec& p : {p0, p1, p2, p3}) {
      g.vertices.positions.push_back(p);
      g.vertices.normals.push_back(n);
      g.vertices.uv0.push_back(uv[i++]);
      g.vertices.colours.push_back(0xFFFFFFFF);
    }
    triangles.insert(triangles.end(),
                     {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                      static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
  };
  face({lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {-1, 0, 0});
  face({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {1, 0, 0});
  face({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {0, -1, 0});
  face({hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {0, 1, 0});
  face({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 0, 1});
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
  level->AddRaw(kFlagTexture, Plain(kFlagTexture, kFlagRgb));
  tools::MdfWaveDesc wave;
  wave.version = 32;
  wave.flags = 0x2 | 0x8 | 0x10 | 0x400;  // along y, two sines, weighted by alpha, fading with distance
  wave.amplitude = {0.25f, 0.25f, 1, 1};
  wave.frequency = {3, 3, 1, 1};
  wave.speed = {0.2f, 0.2f, 1, 1};
  level->AddObject(
      kFlag, Decor("Flag", kFlagMesh, kFlagMaterial, {-3.5f, -8, 0.6f}, {0, -0.3f, 0}, {1.4f, 0.3f, 0.8f},
                   tools::MdfChain({{1, 0, 8, tools::MdfWavePayload(wave)}})));

  // The pillar: a short column on the floor halfway to the dancer, slightly to its left as the camera sees
  // it. While it stands between the dancer and the camera it fades to a fifth of its alpha, at one unit a
  // second.
  const tools::Vec lo{-0.25f, -0.25f, 0}, hi{0.25f, 0.25f, 2.0f};
  level->AddRaw(kVeilMesh, ColumnMesh(lo, hi));
  level->AddRaw(kVeilMaterial, StageMaterial(kVeilTexture));
  level->AddRaw(kVeilTexture, Plain(kVeilTexture, kVeilPillarRgb));
  tools::MdfAlphaOccluderDesc occluder;
  occluder.minAlpha = 0.2f;
  occluder.fadeSpeed = 1.0f;
  level->AddObject(kVeil, Decor("SeeThroughPillar", kVeilMesh, kVeilMaterial, {-0.7f, -4.5f, -2}, lo, hi,
                                tools::MdfChain({{53, 0, 8, tools::MdfAlphaOccluderPayload(occluder)}})));
  return {kFlag, kVeil};
}

}  // namespace demo

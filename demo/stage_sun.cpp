#include "demo/stage_sun.h"

#include <string>
#include <vector>

#include "demo/scripts/DemoSun.h"
#include "demo/stage_disc.h"
#include "tools/meshwriter/meshwriter.h"

namespace demo {

namespace {

constexpr uint32_t kSunMesh = 0x3D000E00, kSunMaterial = 0x3D000E01, kSunTexture = 0x3D000E02;
constexpr uint32_t kSunObject = 0x3D000E10;
constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000;
// Half the square's side, and how far behind the object's centre it hangs: the flare's depth test reads
// the depth under the centre, and the square itself must not hide it.
constexpr float kHalf = 0.25f, kBehind = 0.25f;

std::string SunMesh() {
  tools::GeometryDesc g;
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : corners) {
    g.vertices.positions.push_back({c[0] * kHalf, -kBehind, c[1] * kHalf});
    g.vertices.normals.push_back({0, 1, 0});
    g.vertices.uv0.push_back({(c[0] + 1) / 2, (c[1] + 1) / 2});
    g.vertices.colours.push_back(0xFFFFFFFF);
  }
  // Counter-clockwise seen from the camera (+y), and the back face for good measure.
  const std::vector<uint16_t> triangles = {0, 2, 1, 0, 3, 2, 0, 1, 2, 0, 2, 3};
  tools::ElementDesc e;
  e.indices = tools::TriangleList(triangles, 1 | 2 | 4 | 8);
  g.elements = {e};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

}  // namespace

uint32_t AddStageSun(tools::Level* level) {
  level->AddRaw(kSunMesh, SunMesh());
  level->AddRaw(kSunMaterial, StageMaterial(kSunTexture));
  level->AddRaw(kSunTexture, StageTexture(kSunTexture, [](int, int) -> uint32_t { return 0xFF60D0FFu; }));
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial;
  o.name = "Sun";
  o.global = tools::Mat::Translation(SunX(0), kSunY, kSunZ);
  o.initial = o.global;
  o.bvMin = {-kHalf, -2 * kBehind, -kHalf};
  o.bvMax = {kHalf, 0, kHalf};
  o.visual.geometry = kSunMesh;
  o.visual.material = kSunMaterial;
  level->AddObject(kSunObject, o);
  return kSunObject;
}

}  // namespace demo

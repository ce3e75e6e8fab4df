#include "demo/stage_ball.h"

#include <cmath>
#include <vector>

#include "demo/stage_disc.h"
#include "demo/stage_scripts.h"
#include "tools/colwriter.h"
#include "tools/meshwriter/meshwriter.h"

namespace demo {

namespace {

constexpr uint32_t kBallMesh = 0x3D000D00, kBallMaterial = 0x3D000D01, kBallTexture = 0x3D000D02;
constexpr uint32_t kBallColSet = 0x3D000D03, kBallColInstance = 0x3D000D04, kBallCob = 0x3D000D05;
constexpr uint32_t kBallColMap = 0x3D000D06, kBall = kBallObjectKey;
// Visual flag: the object receives texture projections.
constexpr uint32_t kVisuReceivesProjection = 0x40000;
// The object's parts: base, visual, initial matrix, dynamics, extended, collision map and instance.
constexpr uint32_t kIdentity = 0x1000 | 0x4000 | 0x10000 | 0x4 | 0x2000 | 0x100 | 0x200;
// Broad phase, and a detection list kept by the object loader.
constexpr uint32_t kControl = 0x80 | 0x100000;
// A zone tested against the collision maps of others; a collision object that moves.
constexpr uint8_t kZdm = 0x01, kMovingCob = 0x04;

}  // namespace

// A sphere of `rings` bands and `segments` slices about the origin, the texture wrapped once around it.
std::string StageBallMesh(float r, int rings, int segments) {
  tools::GeometryDesc g;
  for (int i = 0; i <= rings; ++i) {
    const float theta = 3.14159265f * static_cast<float>(i) / static_cast<float>(rings);
    for (int j = 0; j <= segments; ++j) {
      const float phi = 2.0f * 3.14159265f * static_cast<float>(j) / static_cast<float>(segments);
      const tools::Vec n{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
      g.vertices.positions.push_back({r * n.x, r * n.y, r * n.z});
      g.vertices.normals.push_back(n);
      g.vertices.uv0.push_back({static_cast<float>(j) / static_cast<float>(segments),
                                static_cast<float>(i) / static_cast<float>(rings)});
      g.vertices.colours.push_back(0xFFFFFFFF);
    }
  }
  std::vector<uint16_t> triangles;
  const int row = segments + 1;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const auto a = static_cast<uint16_t>(i * row + j), b = static_cast<uint16_t>(a + 1),
                 c = static_cast<uint16_t>(a + row), d = static_cast<uint16_t>(c + 1);
      // Counter-clockwise seen from outside.
      triangles.insert(triangles.end(), {a, c, b, b, c, d});
    }
  tools::ElementDesc e;
  e.indices = tools::TriangleList(triangles, 1 | 2 | 4 | 8);
  g.elements = {e};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

void AddStageBallCollision(tools::Level* level, uint32_t setKey, uint32_t cobKey, float r, const char* name) {
  tools::ColSetDesc set;
  tools::ColZoneDesc zone;
  zone.flags = kZdm;
  zone.shape.type = 2;
  zone.shape.a = {0, 0, 0};
  zone.shape.radius = r;
  zone.name = name;
  set.zones = {zone};
  set.slots[0] = 0;
  tools::AddColSet(level, setKey, set);
  tools::ColObjectDesc cob;
  cob.type = 2;
  cob.flags = kMovingCob;
  cob.shape.a = {0, 0, 0};
  cob.shape.radius = r;
  tools::AddColObject(level, cobKey, cob);
}

uint32_t AddStageBall(tools::Level* level) {
  level->AddRaw(kBallMesh, StageBallMesh(kBallRadius, 6, 10));
  level->AddRaw(kBallMaterial, StageMaterial(kBallTexture));
  // Bands of sunflower yellow and white.
  level->AddRaw(kBallTexture, StageTexture(kBallTexture, [](int x, int) -> uint32_t {
                  return (x / 4) % 2 == 0 ? 0xFF20C0F0u : 0xFFF0F0F0u;
                }));
  // One zone, the ball's own sphere, that collides with the decor's maps; its map the same sphere.
  AddStageBallCollision(level, kBallColSet, kBallCob, kBallRadius, "Ball");
  tools::ColInstanceDesc instance;
  instance.set = kBallColSet;
  instance.keyOnly = true;
  tools::AddColInstance(level, kBallColInstance, instance);
  tools::ColMapDesc map;
  map.single = true;
  map.cobs = {kBallCob};
  tools::AddColMap(level, kBallColMap, map);

  tools::ObjectDesc o;
  o.identity = kIdentity;
  o.control = kControl;
  o.name = "Ball";
  o.global = tools::Mat::Translation(kBallX, kBallY, kBallZ);
  o.initial = o.global;
  o.bvMin = {-kBallRadius, -kBallRadius, -kBallRadius};
  o.bvMax = {kBallRadius, kBallRadius, kBallRadius};
  o.visual.geometry = kBallMesh;
  o.visual.material = kBallMaterial;
  // Lit by the world's lights, and under the spot and the dancers' shadows as it rolls among them
  // (receiving texture projections).
  o.visual.flags = (o.visual.flags | 0x20 | kVisuReceivesProjection) & ~0x40u;
  o.colInstance = kBallColInstance;
  o.colMap = kBallColMap;
  GiveBallScript(level, &o);
  level->AddObject(kBall, o);
  return kBall;
}

void AddDancerStance(tools::ColSetDesc* set, tools::ObjectDesc* dancer) {
  constexpr float kFoot = 0.3f;
  // The collision step lifts a zone out of the floor to 1e-5 above it: the footing's bottom sits that much
  // above the dancer's origin, so that the dancer comes to rest with its origin on the floor.
  constexpr float kSkin = 1e-5f;
  tools::ColZoneDesc footing;
  footing.flags = kZdm;
  footing.shape.type = 2;
  footing.shape.a = {0, 0, kFoot + kSkin};
  footing.shape.radius = kFoot;
  footing.name = "Footing";
  const auto index = static_cast<uint8_t>(set->zones.size());
  set->zones.push_back(footing);
  for (uint8_t& slot : set->slots)
    if (slot == 255) {
      slot = index;
      break;
    }
  dancer->control |= kControl;
  // Its box reaches a little below its feet, so that the floor's box overlaps it in the broad phase.
  dancer->bvMin.z = std::fmin(dancer->bvMin.z, -0.05f);
}

}  // namespace demo

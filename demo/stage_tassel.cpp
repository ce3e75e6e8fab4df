#include "demo/stage_tassel.h"

#include <vector>

#include "demo/scripts/DemoKeys.h"
#include "tools/mdfwriter.h"
#include "tools/meshwriter/meshwriter.h"

namespace demo {

namespace {

constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000, kExtended = 0x2000;
constexpr uint32_t kHierarchy = 0x400000;
constexpr uint32_t kTasselMesh = 0x3D000A40, kTassel = 0x3D000A41, kTasselTie = 0x3D000A42;
// The dancer's checker material: the tassel is of the same cloth.
constexpr uint32_t kDancerMaterial = 0x3D000601;
// Where the cord is tied, in the dancer's space: at the side of its hips; the cord is 0.6 long.
constexpr tools::Vec kTie{0.68f, 0.0f, 2.0f};
constexpr float kCord = 0.6f;

// A box from lo to hi, its faces wound counter-clockwise seen from outside.
void AddBox(tools::GeometryDesc* g, std::vector<uint16_t>* triangles, tools::Vec lo, tools::Vec hi) {
  const float low[3] = {lo.x, lo.y, lo.z}, high[3] = {hi.x, hi.y, hi.z};
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      const auto base = static_cast<uint16_t>(g->vertices.positions.size());
      const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (const auto& c : corners) {
        float p[3], n[3] = {0, 0, 0};
        p[axis] = side == 0 ? high[axis] : low[axis];
        p[u] = c[0] != 0 ? high[u] : low[u];
        p[v] = c[1] != 0 ? high[v] : low[v];
        n[axis] = side == 0 ? 1.0f : -1.0f;
        g->vertices.positions.push_back({p[0], p[1], p[2]});
        g->vertices.normals.push_back({n[0], n[1], n[2]});
        g->vertices.uv0.push_back({c[0], c[1]});
        g->vertices.colours.push_back(0xFFFFFFFF);
      }
      const uint16_t a = base, b = static_cast<uint16_t>(base + 1), c = static_cast<uint16_t>(base + 2),
                     d = static_cast<uint16_t>(base + 3);
      if (side == 0)
        triangles->insert(triangles->end(), {a, b, c, a, c, d});
      else
        triangles->insert(triangles->end(), {a, c, b, a, d, c});
    }
}

// The cord from the knot up to the tie, along the tassel's Z axis, and the knot at its foot.
std::string TasselMesh() {
  tools::GeometryDesc g;
  std::vector<uint16_t> triangles;
  AddBox(&g, &triangles, {-0.04f, -0.04f, 0.0f}, {0.04f, 0.04f, kCord});
  AddBox(&g, &triangles, {-0.12f, -0.12f, -0.22f}, {0.12f, 0.12f, 0.0f});
  tools::ElementDesc e;
  e.indices = tools::TriangleList(triangles, 1 | 2 | 4 | 8);
  g.elements = {e};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

}  // namespace

std::vector<uint32_t> AddStageTassel(tools::Level* level, uint32_t father, int32_t dancer) {
  const auto K = [dancer](uint32_t key) { return DancerKey(key, dancer); };
  const float px = kDancerPlaces[dancer][0], py = kDancerPlaces[dancer][1];
  // The knot where the cord is tied, an object of its own under the dancer: the dangling bone turns the
  // tassel toward its father's place.
  tools::ObjectDesc tie;
  tie.identity = kBase | kInitial | kHierarchy;
  tie.name = "TasselTie";
  if (dancer != 0) tie.control = kWaitingDancerControl;
  tie.father = father;
  tie.local = tools::Mat::Translation(kTie.x, kTie.y, kTie.z);
  tie.initial = tie.local;
  tie.global = tools::Mat::Translation(px + kTie.x, py + kTie.y, -2.0f + kTie.z);
  level->AddObject(K(kTasselTie), tie);

  level->AddRaw(K(kTasselMesh), TasselMesh());
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial | kExtended | kHierarchy;
  o.name = "Tassel";
  if (dancer != 0) o.control = kWaitingDancerControl;
  o.father = K(kTasselTie);
  // At rest the tassel stands out from the hip, a third of the way to level, its cord (its Z axis) pointing
  // back at the tie; gravity brings it down and the dancer's turns swing it.
  tools::Mat rest;
  const float c = 0.866f, s = 0.5f;
  rest.m = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, s * kCord, 0, -c * kCord, 1};
  rest.type = 0x2 | 0x4;
  o.local = rest;
  o.initial = rest;
  o.global = rest;
  o.global.m[13] += py + kTie.y;
  o.global.m[12] += px + kTie.x;
  o.global.m[14] += -2.0f + kTie.z;
  o.bvMin = {-0.15f, -0.15f, -0.25f};
  o.bvMax = {0.15f, 0.15f, kCord};
  o.visual.geometry = K(kTasselMesh);
  o.visual.material = K(kDancerMaterial);
  o.visual.flags = (o.visual.flags | 0x20) & ~0x40u;
  tools::MdfRotCDesc d;
  d.gravity = {0, 0, -10};
  d.binary = true;
  o.modifiers = tools::MdfChain({{22, 0, 8, tools::MdfRotCPayload(d)}});
  level->AddObject(K(kTassel), o);
  return {K(kTasselTie), K(kTassel)};
}

}  // namespace demo

#include "demo/stage_grass.h"

#include <cmath>
#include <string>

#include "demo/stage_disc.h"
#include "graphics/effects/GrassField.h"
#include "tools/grasswriter.h"
#include "tools/meshwriter/meshwriter.h"

namespace demo {

namespace {

constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000;
constexpr uint32_t kBladeMesh = 0x3D000B80, kBladeMaterial = 0x3D000B81, kBladeTexture = 0x3D000B82;
constexpr uint32_t kBlade = 0x3D000B83, kGrassField = kStageGrassField, kGrass = 0x3D000B85;
// The ring, in the field's space: centred on the floor's middle, from 4 to 5.2 units out.
constexpr float kCentre = kStageGrassHalf, kInner = 4.0f, kOuter = 5.2f;
constexpr float kPatch = 1.0f;

// A blade: a thin triangle 0.08 wide at its foot and 1 tall, both faces.
std::string BladeMesh() {
  tools::GeometryDesc g;
  for (const auto& p : {tools::Vec{-0.04f, 0, 0}, tools::Vec{0.04f, 0, 0}, tools::Vec{0, 0, 1}}) {
    g.vertices.positions.push_back({p.x, p.y, p.z});
    g.vertices.normals.push_back({0, -1, 0});
    g.vertices.uv0.push_back({0.5f, p.z});
    g.vertices.colours.push_back(0xFFFFFFFF);
  }
  tools::ElementDesc e;
  e.indices = tools::TriangleList({0, 1, 2, 0, 2, 1}, 1 | 2 | 4 | 8);
  g.elements = {e};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

// Each patch of the ring's grid that the ring crosses: cells whose centre is in the ring grow blades of
// slot 0 at full density. Samples: the ground 0.02 above the floor, green from 50 at the inside to 63 at
// the outside, a little red and blue, size 40 to 63 by position.
std::vector<tools::GrassPatchDesc> RingPatches() {
  std::vector<tools::GrassPatchDesc> patches;
  const int n = static_cast<int>(2.0f * kCentre / kPatch);
  for (int py = 0; py < n; ++py)
    for (int px = 0; px < n; ++px) {
      const float min[3] = {kPatch * static_cast<float>(px), kPatch * static_cast<float>(py), 0};
      const float max[3] = {min[0] + kPatch, min[1] + kPatch, 0.5f};
      tools::GrassPatchDesc p = tools::UniformGrassPatch(min, max, 0, 0, 0);
      bool any = false;
      for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
          const float x = min[0] + kPatch * (static_cast<float>(i) + 0.5f) / 16.0f - kCentre;
          const float y = min[1] + kPatch * (static_cast<float>(j) + 0.5f) / 16.0f - kCentre;
          const float r = std::sqrt(x * x + y * y);
          const bool in = r >= kInner && r <= kOuter;
          p.cells[i][j][1] = in ? 0xF1 : 0x00;
          any = any || in;
        }
      if (!any) continue;
      for (int i = 0; i < 17; ++i)
        for (int j = 0; j < 17; ++j) {
          const float x = min[0] + kPatch * static_cast<float>(i) / 16.0f - kCentre;
          const float y = min[1] + kPatch * static_cast<float>(j) / 16.0f - kCentre;
          const float out =
              std::fmin(std::fmax((std::sqrt(x * x + y * y) - kInner) / (kOuter - kInner), 0.0f), 1.0f);
          const uint32_t green = 50u + static_cast<uint32_t>(13.0f * out);
          const uint32_t size =
              40u + static_cast<uint32_t>(23.0f * (0.5f + 0.5f * std::sin(3.0f * x + 2.0f * y)));
          p.samples[i][j] = 4u | (green << 6) | (3u << 12) | (size << 18) | (10u << 24);
        }
      patches.push_back(p);
    }
  return patches;
}

std::string GrassField() {
  tools::GrassFieldDesc d;
  d.prebuilt = true;  // the disc's binary load streams carry no editor samples
  d.slots[0].key = kBlade;
  d.slots[0].flags = GRA_Cul_Slot_SizeChannel;
  d.slots[0].width = 1.0f;
  d.slots[0].height = 0.45f;
  d.swaySpeed = 2.5f;
  d.windRate = 6.0f;
  // Sixty blades a patch up close, fewer further away.
  d.levels = {{14, 60}, {22, 30}, {34, 12}};
  d.patches = RingPatches();
  d.nodes = tools::GrassNodesOver(d.patches);
  return tools::WriteGrassGraphicObject(d);
}

}  // namespace

std::vector<uint32_t> AddStageGrass(tools::Level* level) {
  level->AddRaw(kBladeMesh, BladeMesh());
  level->AddRaw(kBladeTexture, StageTexture(kBladeTexture, [](int, int y) -> uint32_t {
                  // Lighter towards the tip.
                  const auto v = static_cast<uint32_t>(150 + 6 * y);
                  return 0xFF000000u | (v << 16) | (v << 8) | v;
                }));
  level->AddRaw(kBladeMaterial, StageMaterial(kBladeTexture, 0x1 | 0x2));
  level->AddRaw(kGrassField, GrassField());
  tools::ObjectDesc blade;
  blade.identity = kBase | kVisual | kInitial;
  blade.name = "GrassBlade";
  blade.global = tools::Mat::Translation(0, -11, -50);
  blade.initial = blade.global;
  blade.bvMin = {-0.04f, -0.01f, 0};
  blade.bvMax = {0.04f, 0.01f, 1};
  blade.visual.geometry = kBladeMesh;
  blade.visual.material = kBladeMaterial;
  blade.visual.flags &= ~0x20u;  // unlit: the blades keep their colours
  level->AddObject(kBlade, blade);
  // The field's origin is its object's position moved by its volume's minimum x and y: the floor's middle
  // less the ring's centre.
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial;
  o.name = "GrassRing";
  o.global = tools::Mat::Translation(0, -11, -2);
  o.initial = o.global;
  o.bvMin = {-kCentre, -kCentre, 0};
  o.bvMax = {kCentre, kCentre, 0.6f};
  o.visual.geometry = kGrassField;
  o.visual.flags &= ~0x20u;
  level->AddObject(kGrass, o);
  return {kBlade, kGrass};
}

}  // namespace demo

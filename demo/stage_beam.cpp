#include "demo/stage_beam.h"

#include <string>
#include <vector>

#include "engine/modifiers/MDFmodifier_BeamGen.h"
#include "graphics/kit/MATstruct.h"
#include "tools/materialwriter.h"
#include "tools/mdfwriter.h"
#include "tools/meshwriter/meshwriter.h"
#include "tools/texturewriter.h"

namespace demo {

namespace {

constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000, kExtended = 0x2000;
constexpr uint32_t kLampMesh = kStageLampMesh, kLampMaterial = kStageLampMaterial, kLampTexture = 0x3D000562;
constexpr uint32_t kLamp = 0x3D000563;
const tools::Vec kLampLo{-0.6f, -0.3f, 0}, kLampHi{0.6f, 0.3f, 1};

// The lamp's top face (vertices 0 to 3) and bottom face (4 to 7): the generator's start and end patches.
std::string LampMesh() {
  tools::GeometryDesc g;
  std::vector<uint16_t> triangles;
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? kLampHi.z : kLampLo.z;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const auto base = static_cast<uint16_t>(g.vertices.positions.size());
    for (const auto& c : corners) {
      g.vertices.positions.push_back(
          {c[0] != 0 ? kLampHi.x : kLampLo.x, c[1] != 0 ? kLampHi.y : kLampLo.y, z});
      g.vertices.normals.push_back({0, 0, side == 0 ? 1.0f : -1.0f});
      g.vertices.uv0.push_back({c[0], c[1]});
      g.vertices.colours.push_back(0xFFFFFFFF);
    }
    const uint16_t a = base, b = static_cast<uint16_t>(base + 1), c = static_cast<uint16_t>(base + 2),
                   d = static_cast<uint16_t>(base + 3);
    if (side == 0)
      triangles.insert(triangles.end(), {a, b, c, a, c, d});
    else
      triangles.insert(triangles.end(), {a, c, b, a, d, c});
  }
  tools::ElementDesc e;
  e.indices = tools::TriangleList(triangles, 1 | 2 | 4 | 8);
  g.elements = {e};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

// A soft warm disc, 16 x 16 TGA, black outside it: added to the frame, it lights only inside.
std::string LampTexture() {
  std::string pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const float dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
      const float d = (dx * dx + dy * dy) / 56.0f;
      const uint32_t v = d >= 1.0f ? 0u : static_cast<uint32_t>(200.0f * (1.0f - d));
      const uint32_t bgra = 0xFF000000u | (v << 16) | ((v * 7 / 8) << 8) | (v * 5 / 8);
      for (int s = 0; s < 32; s += 8) pixels += static_cast<char>((bgra >> s) & 0xFF);
    }
  tools::TextureTrailer t;
  t.kind = 1;
  t.format = 0x10;
  return tools::TextureStreamFile(kLampTexture, t, tools::TgaPayload(16, 16, 32, pixels, false));
}

// One additive level over the disc, no depth write, coordinates clamped.
std::string LampMaterial() {
  tools::MultiTextureDesc m;
  m.color = 0xFFFFFFFF;
  m.flags = MAT_Cul_Flag_AcceptOverride;
  tools::MatLevel additive;
  additive.flags = (4u << 16) | MAT_Cul_LF_NoZWrite;
  additive.uvU = additive.uvV = 0x3F800000;
  additive.textureKey = kLampTexture;
  m.levels = {additive};
  return tools::GraphicObjectFile(5, 11, tools::MultiTextureRecord(m, tools::DataForm::kBinary));
}

// Four beams on a 2 x 2 grid, four and a half units long, flickering in length, width and intensity with
// the beam clock; flares facing the camera; warm white at the lamp, fading towards the end.
std::string LampBeams() {
  tools::MdfBeamGenDesc d;
  d.flags = MDF_Cul_BeamGen_Flares | MDF_Cul_BeamGen_FlareFacesCamera | MDF_Cul_BeamGen_TimedWidth |
            MDF_Cul_BeamGen_TimedLength | MDF_Cul_BeamGen_TimedIntensity;
  d.type = 0;
  d.rows = 2;
  d.columns = 2;
  d.params = {4.5f, 0.4f, 0.8f, 0.12f, 0.04f, 1.3f, 0, 0, 0.05f, 0.6f, 0.8f, 0.2f, 1.7f};
  d.startColor = 0xFFFFE0B0u;
  d.endColor = 0x60FFD090u;
  d.flareColor = 0xFFFFF0C0u;
  d.material = kLampMaterial;
  return tools::MdfChain({{23, 0, 8, tools::MdfBeamGenPayload(d)}});
}

}  // namespace

uint32_t AddStageBeamLamp(tools::Level* level) {
  level->AddRaw(kLampMesh, LampMesh());
  level->AddRaw(kLampTexture, LampTexture());
  level->AddRaw(kLampMaterial, LampMaterial());
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial | kExtended;
  o.name = "BeamLamp";
  o.global = tools::Mat::Translation(-1.8f, -12, 1.8f);
  o.initial = o.global;
  o.bvMin = {-2, -2, -5};
  o.bvMax = {2, 2, 1};
  o.visual.geometry = kLampMesh;
  o.visual.material = kLampMaterial;
  o.modifiers = LampBeams();
  o.modifierRefs = {kLampMaterial};
  level->AddObject(kLamp, o);
  return kLamp;
}

}  // namespace demo

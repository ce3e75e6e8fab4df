#include "demo/stage_ribbon.h"

#include <string>
#include <vector>

#include "demo/stage_disc.h"
#include "tools/materialwriter.h"
#include "tools/mdfwriter.h"
#include "tools/meshwriter/meshwriter.h"
#include "tools/texturewriter.h"

namespace demo {

namespace {

constexpr uint32_t kRibbon = 0x3D000900, kRibbonMesh = 0x3D000901, kRibbonMaterial = 0x3D000902,
                   kRibbonTexture = 0x3D000903;
constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000, kExtended = 0x2000;
constexpr uint32_t kGizmos = 0x200000, kHierarchy = 0x400000;
constexpr float kSpacing = 0.18f, kHalfWidth = 0.08f;
// Where the ribbon is tied, in the dancer's space: at the collar, just before the chest (the torso's
// front is y = 0.3, the dancer faces +y).
constexpr float kTieX = 0.22f, kTieY = 0.32f, kTieZ = 2.85f;

// Point i at (0, 0, -i spacing) in the ribbon's space: two vertices across it, both faces, each vertex
// wholly on its point's bone.
std::string RibbonMesh() {
  tools::GeometryDesc g;
  std::vector<uint16_t> triangles;
  std::vector<uint8_t> bones;
  for (int32_t i = 0; i < kRibbonPoints; ++i) {
    const float z = -kSpacing * static_cast<float>(i), v = static_cast<float>(i) / (kRibbonPoints - 1);
    for (float x : {-kHalfWidth, kHalfWidth}) {
      g.vertices.positions.push_back({x, 0, z});
      g.vertices.normals.push_back({0, 1, 0});
      g.vertices.uv0.push_back({x > 0 ? 1.0f : 0.0f, v * 2});
      g.vertices.colours.push_back(0xFFFFFFFF);
      bones.push_back(static_cast<uint8_t>(i));
    }
    if (i == 0) continue;
    const auto a = static_cast<uint16_t>(2 * i - 2), b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + 2),
               d = static_cast<uint16_t>(a + 3);
    triangles.insert(triangles.end(), {a, c, b, b, c, d, a, b, c, b, d, c});
  }
  // The bind matrices take the strip to each bone's rest place; the soft body puts the gizmos there once
  // (the negated bind translations), so the file's gizmos only need to agree.
  g.skinned = true;
  for (int32_t bone = kRibbonPoints - 1; bone >= 0; --bone) {
    tools::SkinList list;
    list.bone = static_cast<uint16_t>(bone);
    list.bind = tools::Mat::Translation(0, 0, kSpacing * static_cast<float>(bone));
    g.skin.lists.push_back(list);
  }
  for (uint32_t bone = 0; bone < static_cast<uint32_t>(kRibbonPoints); ++bone) g.blends.push_back({{bone, 0, 0}, {1.0f, 0.0f, 0.0f}});
  tools::ElementDesc e;
  e.indices = tools::TriangleList(triangles, 1 | 2 | 4 | 8);
  tools::BucketDesc bucket;
  for (uint16_t bone = 0; bone < kRibbonPoints; ++bone) bucket.blends[bone] = bone;
  bucket.indices = tools::TriangleList(triangles, 1 | 2 | 4 | 8 | 32);
  for (uint16_t v : triangles) bucket.indices.matrices.push_back(bones[v]);
  e.buckets = {bucket};
  g.elements = {e};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

// Crimson with a gold stripe down each edge, 16 x 16, 32 bits a pixel.
std::string RibbonTexture(uint32_t key) {
  return StageTexture(key, [](int x, int) { return x < 2 || x > 13 ? 0xFFF0C040u : 0xFFC01830u; });
}

// The soft body: the top point tied, links of the spacing between neighbours, gravity and a little
// flutter. The ribbon hangs through the ordinary hierarchy, so its frame stays where the dancer first
// stood while its tied point follows the dancer: a plane in that frame would not turn with the chest, and
// the ribbon rests against the chest by hanging just before it.
std::string RibbonChain() {
  tools::MdfSoftBodyDesc d = tools::MdfSoftBodyRope(kRibbonPoints, kSpacing);
  d.binary = true;  // the disc holds the pre-built binary streams
  d.windScale = {-1.5f, -0.5f, 0};
  d.maxForce = {1.5f, 0.5f, 0};
  d.maxDisplacement = 0.2f;
  return tools::MdfChain({{18, 0, 8, tools::MdfSoftBodyPayload(d)}});
}

}  // namespace

uint32_t AddStageRibbon(tools::Level* level, uint32_t father, int32_t dancer) {
  const auto K = [dancer](uint32_t key) { return DancerKey(key, dancer); };
  level->AddRaw(K(kRibbonMesh), RibbonMesh());
  level->AddRaw(K(kRibbonMaterial), StageMaterial(K(kRibbonTexture)));
  level->AddRaw(K(kRibbonTexture), RibbonTexture(K(kRibbonTexture)));
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial | kGizmos | kHierarchy | kExtended;
  o.name = "Ribbon";
  if (dancer != 0) o.control = kWaitingDancerControl;
  // A child's matrices in the file are in its father's space.
  o.local = tools::Mat::Translation(kTieX, kTieY, kTieZ);
  o.global = o.initial = o.local;
  o.father = father;
  o.bvMin = {-0.6f, -0.6f, -1.6f};
  o.bvMax = {0.6f, 0.6f, 0.2f};
  o.visual.geometry = K(kRibbonMesh);
  o.visual.material = K(kRibbonMaterial);
  o.visual.flags = (o.visual.flags | 0x20) & ~0x40u;  // lit by the world's lights
  for (int32_t i = 0; i < kRibbonPoints; ++i) o.gizmos.push_back(tools::Mat::Translation(0, 0, -kSpacing * static_cast<float>(i)));
  o.modifiers = RibbonChain();
  level->AddObject(K(kRibbon), o);
  return K(kRibbon);
}

}  // namespace demo

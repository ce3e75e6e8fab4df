// The dancer's shadow and the trails behind its hands: the modifier chain the dancer's object carries.
#include "demo/stage_shadow.h"

#include "demo/scripts/DemoKeys.h"
#include "tools/mdfwriter.h"
#include "tools/texturewriter.h"

namespace demo {

namespace {

constexpr uint32_t kShadowTexture = 0x3D000660;

// A 16 x 16 disc, dark in the middle and white at its rim and beyond, so that the floor it multiplies is
// darkened under the dancer and left as it is around (the projection clamps to the white border).
std::string ShadowTexture(uint32_t key) {
  std::string pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const float dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
      const float d = (dx * dx + dy * dy) / 42.0f;
      const auto v = d >= 1.0f ? 255u : static_cast<uint32_t>(150.0f + 105.0f * d * d);
      const uint32_t bgra = 0xFF000000u | (v << 16) | (v << 8) | v;
      for (int s = 0; s < 32; s += 8) pixels += static_cast<char>((bgra >> s) & 0xFF);
    }
  tools::TextureTrailer t;
  t.kind = 1;  // TGA
  t.format = 0x10;
  return tools::TextureStreamFile(key, t, tools::TgaPayload(16, 16, 32, pixels, false));
}

}  // namespace

bool gb_PlainDancer = false;

std::string DancerShadowAndTrails(tools::Level* level, float armLength, int32_t dancer) {
  if (gb_PlainDancer) return {};
  const uint32_t texture = DancerKey(kShadowTexture, dancer);
  level->AddRaw(texture, ShadowTexture(texture));
  // The disc from a projector above the figure looking down, at full strength within 15 units of the
  // camera and fading out by 25.
  tools::MdfShadowDesc shadow;
  shadow.flags = 0;
  shadow.textureKey = texture;
  // Ribbons from each shoulder to its hand (the arm bones' x axes), smoothed, their points placed in
  // the camera's space already, the texture along them.
  tools::MdfTrailDesc trails;
  trails.flags = 0x1 | 0x2 | 0x20;
  trails.mode = 2;
  trails.bones = {{1, -armLength}, {2, armLength}};
  trails.exponent = 4;
  // The disc's objects are in their binary form, which leaves out the editor's word.
  trails.withEditorWord = false;
  return tools::MdfChain({{6, 0, 8, tools::MdfShadowPayload(shadow)}, {9, 0, 8, tools::MdfTrailPayload(trails)}});
}

}  // namespace demo

// The stage on the demo disc: the dancer, a skeleton moved by its own action kit whose body bone carries a
// skinned and textured figure, and the decor, a floor under the dancer and two pillars beside it, all lit
// by the stage's sun, a curtain behind them whose light is baked into a texture of its own visual, and a
// spot projected onto the floor and the dancer. Each writer adds its files and objects to the level and
// answers the object keys that the stage world's object list takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/scripts/DemoKeys.h"
#include "tools/texturewriter.h"
#include "tools/worldwriter.h"

namespace demo {

// A 16 x 16 texture, 32 bits a pixel (blue, green, red, alpha), each pixel from `pick`.
template <typename Pick>
std::string StageTexture(uint32_t key, Pick pick) {
  std::string pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint32_t bgra = pick(x, y);
      for (int s = 0; s < 32; s += 8) pixels += static_cast<char>((bgra >> s) & 0xFF);
    }
  tools::TextureTrailer t;
  t.kind = 1;  // TGA
  t.format = 0x10;
  return tools::TextureStreamFile(key, t, tools::TgaPayload(16, 16, 32, pixels, false));
}
// One level in the texture's coordinates, white, with the level flags given (by default repeated in both
// directions, opaque, lit).
std::string StageMaterial(uint32_t texture, uint32_t levelFlags = 0x1 | 0x2);
// A box mesh from lo to hi, the texture repeated `repeat` times along each side, with the faces `faces`
// picks (bit 2 * axis for the positive side, the next bit for the negative one), its one element drawn
// with sub-material `material`.
std::string BoxMesh(tools::Vec lo, tools::Vec hi, float repeat, uint32_t faces = 0x3F, int32_t material = 0);

// Dancer `dancer` (0 to kDancerCount - 1, DemoKeys.h) at its place, with its files under its own keys; the
// dancers but the first load hidden and inactive. Each set-up function of a dancer's parts takes its index.
// The dancer is an animated object with its skeleton, shape and an action kit of an idle, an action per
// move and the step into a move, which the scripts play, and its character effects; its body bone carries
// the skinned figure, the dissolve of its texture and the trails.
uint32_t AddStageDancer(tools::Level* level, int32_t dancer);
// The decor, with the first dancer's sparkles.
std::vector<uint32_t> AddStageDecor(tools::Level* level);
// A spotlight projected from above the dancer: a texture projector whose record lists the floor, with the
// floor's triangles as its receiving subset, and that also falls on the dancer as it is drawn. The object
// list takes it after the floor.
uint32_t AddStageSpot(tools::Level* level);

}  // namespace demo

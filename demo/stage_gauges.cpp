#include "demo/stage_gauges.h"

#include <algorithm>
#include <string>
#include <vector>

#include "demo/scripts/DemoGauges.h"
#include "demo/stage_disc.h"
#include "tools/materialwriter.h"
#include "tools/meshwriter/dancermesh.h"
#include "tools/texturewriter.h"
#include "tools/worldwriter.h"

namespace demo {

namespace {

constexpr uint32_t kGaugesMaterial = 0x3D00F000, kFirstMaterial = 0x3D00F100, kFirstTexture = 0x3D00F200;
constexpr uint32_t kGauges = 0x3D00F010;
constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000;

// A small font of 5 x 7 cells, a row a byte (bit 4 the left column): the digits and P.
constexpr uint8_t kDigitCells[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
constexpr uint8_t kP[7] = {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10};

// Whether the cell of `glyph` covers texel (x, y) of a glyph drawn from (left, top), each cell one texel
// wide, its seven rows spread over `rows` texels.
bool Covers(const uint8_t glyph[7], int left, int top, int rows, int x, int y) {
  const int cx = x - left;
  if (cx < 0 || cx >= 5 || y < top || y >= top + rows) return false;
  return (glyph[(y - top) * 7 / rows] >> (4 - cx) & 1) != 0;
}
// Whether a texel next to (x, y) is covered: the glyph's dark outline.
bool Borders(const uint8_t glyph[7], int left, int top, int rows, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (Covers(glyph, left, top, rows, x + dx, y + dy)) return true;
  return false;
}

// A TGA texture of w x h texels (blue, green, red, alpha), each from `pick`; the picture's top row first.
template <typename Pick>
std::string Texture(uint32_t key, int w, int h, Pick pick) {
  std::string pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t bgra = pick(x, h - 1 - y);
      for (int s = 0; s < 32; s += 8) pixels += static_cast<char>((bgra >> s) & 0xFF);
    }
  tools::TextureTrailer t;
  t.kind = 1;  // TGA
  t.format = 0x10;
  return tools::TextureStreamFile(
      key, t, tools::TgaPayload(static_cast<uint16_t>(w), static_cast<uint16_t>(h), 32, pixels, false));
}

// Blended by its alpha, writing no depth, its coordinates clamped.
std::string GaugeMaterial(uint32_t texture) {
  tools::MultiTextureDesc m;
  m.color = 0xFFFFFFFF;
  tools::MatLevel level;
  level.flags = (1u << 16) | 0x200;
  level.uvU = level.uvV = 0x3F800000;
  level.textureKey = texture;
  m.levels = {level};
  return tools::GraphicObjectFile(5, 11, tools::MultiTextureRecord(m, tools::DataForm::kBinary));
}

uint32_t Bgra(uint32_t rgb, uint32_t alpha) { return alpha << 24 | rgb; }

// Player p's panel: a dark pane in a pale frame two texels wide, "P" and the player's number in the
// player's colour, and the slot of the bar with a mark at each quarter.
std::string Panel(uint32_t key, int32_t p) {
  const uint32_t colour = tools::DancerPlayerColours(p).shirt;
  return Texture(key, kGaugePanelWidth, kGaugePanelHeight, [&](int x, int y) -> uint32_t {
    const int w = kGaugePanelWidth, h = kGaugePanelHeight;
    const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
    if (edge < 2) return Bgra(0xF0F0E8, 0xFF);
    if (edge == 2) return Bgra(0x202030, 0xFF);
    const uint8_t* number = kDigitCells[p + 1];
    if (Covers(kP, 4, 3, 10, x, y) || Covers(number, 10, 3, 10, x, y)) return Bgra(colour, 0xFF);
    if (Borders(kP, 4, 3, 10, x, y) || Borders(number, 10, 3, 10, x, y)) return Bgra(0x000000, 0xFF);
    const int from = static_cast<int>(kGaugeBarFrom * w), to = static_cast<int>(kGaugeBarTo * w);
    if (x >= from && x < to && y >= 4 && y < h - 4) {
      const int quarter = (to - from) / 4;
      if ((x - from) % quarter == 0 && x != from) return Bgra(0x8080A0, 0xFF);
      return Bgra(0x101018, 0xFF);
    }
    return Bgra(0x182040, 0xE0);
  });
}

// Player p's filling: the player's colour, lighter towards the top.
std::string Fill(uint32_t key, int32_t p) {
  const uint32_t colour = tools::DancerPlayerColours(p).shirt;
  return Texture(key, 16, 16, [colour](int, int y) -> uint32_t {
    const float lift = static_cast<float>(15 - y) / 15.0f * 0.25f;
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
      const float c = static_cast<float>((colour >> s) & 0xFF);
      out |= static_cast<uint32_t>(c + (255.0f - c) * lift) << s;
    }
    return out;
  });
}

// A digit, white with a dark outline on nothing; or nothing at all.
std::string Digit(uint32_t key, int32_t d) {
  return Texture(key, 8, 16, [d](int x, int y) -> uint32_t {
    if (d < 0) return 0;
    if (Covers(kDigitCells[d], 1, 1, 14, x, y)) return Bgra(0xFFFFFF, 0xFF);
    if (Borders(kDigitCells[d], 1, 1, 14, x, y)) return Bgra(0x000000, 0xE0);
    return 0;
  });
}

}  // namespace

uint32_t AddStageGauges(tools::Level* level) {
  std::vector<uint32_t> materials;
  std::vector<tools::FileRef> refs;
  for (int32_t i = 0; i < kGaugeMaterialCount; ++i) {
    const uint32_t material = kFirstMaterial + static_cast<uint32_t>(i),
                   texture = kFirstTexture + static_cast<uint32_t>(i);
    if (i < kGaugeFillMaterial)
      level->AddRaw(texture, Panel(texture, i - kGaugePanelMaterial));
    else if (i < kGaugeDigitMaterial)
      level->AddRaw(texture, Fill(texture, i - kGaugeFillMaterial));
    else
      level->AddRaw(texture, Digit(texture, i < kGaugeBlankMaterial ? i - kGaugeDigitMaterial : -1));
    level->AddRaw(material, GaugeMaterial(texture));
    materials.push_back(material);
    refs.push_back({material});
  }
  const std::string multi = tools::GraphicObjectFile(4, 11, tools::MultiMaterialRecord(materials));
  level->AddFile(kGaugesMaterial, multi, multi, refs);
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial;
  o.name = "Gauges";
  o.global = tools::Mat::Translation(kGaugesAt[0], kGaugesAt[1], kGaugesAt[2]);
  o.initial = o.global;
  o.bvMin = {-0.1f, -0.1f, -0.1f};
  o.bvMax = {0.1f, 0.1f, 0.1f};
  o.visual.material = kGaugesMaterial;
  level->AddObject(kGauges, o);
  return kGauges;
}

}  // namespace demo

// Decoding of the console's tiled texture formats and colour tables: tiles hand-made from each
// format's layout, read back texel by texel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"

namespace {

// Feeds hand-made tiles to GXHostDecodeTexture and compares single texels of the result. Decode
// fills the given bytes up to a whole texture, passes the colour table if there is one, and
// returns the texels row by row. The decoder writes its RGBA bytes straight into an array of this
// struct, so it must stay four bytes in the order r, g, b, a. Unknown formats are tried on the
// decoder directly, because Decode expects success.
struct Texel {
  uint8_t r, g, b, a;
  bool operator==(const Texel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::vector<Texel> Decode(const std::vector<uint8_t>& bytes, uint32_t w, uint32_t h, uint32_t fmt,
                          const std::vector<uint16_t>& tlut = {}, uint32_t tlutFmt = GX_TL_RGB565) {
  std::vector<uint8_t> data(bytes);
  // Pads with zeros to the full tiled size, so a case need only list its leading bytes and the
  // decoder never reads past the data.
  data.resize(GXGetTexBufferSize(static_cast<uint16_t>(w), static_cast<uint16_t>(h), fmt, GX_FALSE, 0));
  std::vector<Texel> out(w * h);
  EXPECT_TRUE(GXHostDecodeTexture(data.data(), w, h, fmt, tlut.empty() ? nullptr : tlut.data(), tlutFmt,
                                  static_cast<uint32_t>(tlut.size()),
                                  reinterpret_cast<uint8_t*>(out.data())));
  return out;
}

TEST(GXTexture, EachFormatDecodesItsTileLayout) {
  // Narrow channels are widened to 8 bits. IA4 0x3C has alpha 3 x 17 = 51 and intensity 12 x 17 =
  // 204; RGB5A3 0x3F00 has its top bit clear, so alpha is 3 of 7, or 109. CMPR index byte 0x1B
  // picks colours 0, 1, 2, 3 from left to right. With the first colour the larger, colour 2 is two
  // thirds of the first and one third of the second; otherwise it is their mean and colour 3 is
  // transparent.
  struct Case {
    const char* what;
    uint32_t fmt, w, h;
    std::vector<uint8_t> bytes;
    uint32_t x, y;
    Texel want;
  } cases[] = {
      {"I4 high nibble first", GX_TF_I4, 8, 8, {0x1F}, 1, 0, {255, 255, 255, 255}},
      {"I4 second texel row", GX_TF_I4, 8, 8, {0, 0, 0, 0, 0x20}, 0, 1, {34, 34, 34, 34}},
      {"I8", GX_TF_I8, 8, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0x7B}, 0, 1, {0x7B, 0x7B, 0x7B, 0x7B}},
      {"IA4 alpha high", GX_TF_IA4, 8, 4, {0x3C}, 0, 0, {204, 204, 204, 51}},
      {"IA8 alpha first", GX_TF_IA8, 4, 4, {0x40, 0x90}, 0, 0, {0x90, 0x90, 0x90, 0x40}},
      {"RGB565", GX_TF_RGB565, 4, 4, {0xF8, 0x00, 0x07, 0xE0}, 1, 0, {0, 255, 0, 255}},
      {"RGB565 second tile", GX_TF_RGB565, 8, 4, std::vector<uint8_t>(32, 0), 4, 0, {0, 0, 0, 255}},
      {"RGB5A3 opaque", GX_TF_RGB5A3, 4, 4, {0xFC, 0x00}, 0, 0, {255, 0, 0, 255}},
      {"RGB5A3 with alpha", GX_TF_RGB5A3, 4, 4, {0x3F, 0x00}, 0, 0, {255, 0, 0, 109}},
      {"RGBA8 halves", GX_TF_RGBA8, 4, 4, {0x11, 0x22}, 0, 0, {0x22, 0, 0, 0x11}},
      {"CMPR four colours", GX_TF_CMPR, 8, 8, {0xF8, 0x00, 0x00, 0x1F, 0x1B}, 2, 0, {170, 0, 85, 255}},
      {"CMPR transparent", GX_TF_CMPR, 8, 8, {0x00, 0x1F, 0xF8, 0x00, 0x1B}, 3, 0, {0, 0, 0, 0}},
      {"CMPR mean", GX_TF_CMPR, 8, 8, {0x00, 0x1F, 0xF8, 0x00, 0x1B}, 2, 0, {127, 0, 127, 255}},
      {"CMPR second block",
       GX_TF_CMPR,
       8,
       8,
       {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
       4,
       0,
       {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    // RGBA8 keeps alpha and red pairs in the first 32 bytes of a tile, green and blue in the next
    // 32. The vector must grow before bytes 32 and 33 are written, and the label here must match
    // the one in the table.
    if (std::strcmp(c.what, "RGBA8 halves") == 0) {
      bytes.resize(64);
      bytes[32] = 0x00, bytes[33] = 0x00;
    }
    const std::vector<Texel> t = Decode(bytes, c.w, c.h, c.fmt);
    // The result is in plain row order, not tiles: the I8 case at x 0, y 1 reads element 1 x 8 + 0
    // = 8.
    EXPECT_EQ(t[c.y * c.w + c.x], c.want) << c.what;
  }
}

TEST(GXTexture, ColourIndexFormatsReadTheirTable) {
  // Black, red, green and blue in RGB565, given as host integers rather than big-endian bytes.
  const std::vector<uint16_t> tlut = {0x0000, 0xF800, 0x07E0, 0x001F};
  // The high nibble is the first texel: 0x23 gives entry 2, green, then entry 3, blue.
  EXPECT_EQ(Decode({0x23}, 8, 8, GX_TF_CI4, tlut)[0], (Texel{0, 255, 0, 255}));
  EXPECT_EQ(Decode({0x23}, 8, 8, GX_TF_CI4, tlut)[1], (Texel{0, 0, 255, 255}));
  EXPECT_EQ(Decode({0x01}, 8, 4, GX_TF_CI8, tlut)[0], (Texel{255, 0, 0, 255}));
  // CI14 indices are two bytes, high byte first, so 0x00 0x03 is entry 3.
  EXPECT_EQ(Decode({0x00, 0x03}, 4, 4, GX_TF_CI14, tlut)[0], (Texel{0, 0, 255, 255}));
  // An index past the table reads transparent black.
  EXPECT_EQ(Decode({0x09}, 8, 4, GX_TF_CI8, tlut)[0], (Texel{0, 0, 0, 0}));
  // An IA8 entry has alpha in its high byte, 0x80 = 128, and intensity in its low byte.
  const std::vector<uint16_t> ia = {0x80FF};
  EXPECT_EQ(Decode({0x00}, 8, 4, GX_TF_CI8, ia, GX_TL_IA8)[0], (Texel{255, 255, 255, 128}));
  // The clear top bit selects the form with alpha, and alpha 7 of 7 widens to 255.
  const std::vector<uint16_t> a3 = {0x7FFF};
  EXPECT_EQ(Decode({0x00}, 8, 4, GX_TF_CI8, a3, GX_TL_RGB5A3)[0], (Texel{255, 255, 255, 255}));
}

TEST(GXTexture, UnknownFormatsAreRefused) {
  uint8_t texel[64] = {};
  uint8_t out[4 * 16];
  EXPECT_FALSE(GXHostDecodeTexture(texel, 4, 4, 0x7, nullptr, 0, 0, out));
  EXPECT_FALSE(GXHostDecodeTexture(texel, 4, 4, 0xFF, nullptr, 0, 0, out));
}

}  // namespace

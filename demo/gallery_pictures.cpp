// The far wing's pictures: eight panels hung on the hall's wall, four each side of the doorway, each
// painted in a texture file of its own kind, as a game's artists deliver them: a BMP picture, a raw
// picture with a palette of 256 colours and one with a palette of 16, the console's own OTX pictures in
// 8-bit and 4-bit indices with their palettes and in compressed 4x4 blocks, a run-length TGA, and an
// animated texture that steps through three frames. Each picture shows two colours in a checker of four
// squares (the animated one a single colour a frame), so that a frame tells whether its file was read and
// sent to the display right.
#include "demo/gallery_pictures.h"

#include <string>

#include "demo/gallery_placed.h"
#include "demo/scripts/DemoWing.h"
#include "demo/stage_disc.h"
#include "tools/texturewriter.h"

namespace demo {

namespace {

constexpr uint32_t kLit = 0x20;
constexpr uint32_t kPanelMesh = 0x3D00A860;
// Each picture's texture, material (the next key) and object; palettes and pixel files after them.
constexpr uint32_t kTextures = 0x3D00A870, kObjects = 0x3D00A890;
constexpr uint32_t kRaw8 = 0x3D00A8A0, kPalette256 = 0x3D00A8A1, kRaw4 = 0x3D00A8A2, kPalette16 = 0x3D00A8A3;
constexpr uint32_t kOtxPalette256 = 0x3D00A8A4, kOtxPalette16 = 0x3D00A8A5;
constexpr uint32_t kFrames = 0x3D00A8B0;  // the animated picture's three frames
constexpr int kSize = 16;
// Trailer kinds and format codes.
constexpr uint8_t kTga = 1, kBmp = 2, kRaw = 6, kRawPalette = 7, kAnimated = 9, kOtx = 10;
constexpr uint8_t k32 = 0x10, k24 = 0x20, k8 = 0x40, k4 = 0x50;

// Which of the picture's two colours a texel takes: a checker of four 8 x 8 squares.
int Square(int x, int y) { return ((x / 8) + (y / 8)) % 2; }

tools::TextureTrailer Trailer(uint8_t kind, uint8_t format) {
  tools::TextureTrailer t;
  t.kind = kind;
  t.format = format;
  t.width = kSize;
  t.height = kSize;
  return t;
}

std::string Stream(uint32_t key, uint8_t kind, uint8_t format, const std::string& payload) {
  return tools::TextureStreamFile(key, Trailer(kind, format), payload);
}

// A palette file as the archive's load streams hold it: its key, then its bytes.
std::string PaletteStream(uint32_t key, const std::vector<uint32_t>& colours, uint32_t bytesPerColour) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((key >> (8 * i)) & 0xFF);
  return s + tools::PaletteFile(colours, bytesPerColour);
}

// Pixels of the checker, `bytes` bytes a texel from the colour (0xAARRGGBB) as blue, green, red, alpha.
std::string Direct(const uint32_t colours[2], int bytes) {
  std::string p;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      for (int b = 0; b < bytes; ++b) p += static_cast<char>((colours[Square(x, y)] >> (8 * b)) & 0xFF);
  return p;
}

// Indices of the checker into a palette whose entries `first` and `second` hold the two colours: a byte a
// texel, or two texels a byte, the first in the high nibble.
std::string Indexed(int bits, uint8_t first, uint8_t second) {
  std::string p;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; x += bits == 8 ? 1 : 2) {
      const uint8_t a = Square(x, y) == 0 ? first : second;
      const uint8_t b = Square(x + 1, y) == 0 ? first : second;
      p += static_cast<char>(bits == 8 ? a : (a << 4) | b);
    }
  return p;
}

// A palette of `count` entries, a dim grey everywhere but the two colours at `first` and `second`.
std::vector<uint32_t> Palette(int count, uint8_t first, uint8_t second, const uint32_t colours[2]) {
  std::vector<uint32_t> p(count, 0xFF202020u);
  p[first] = colours[0];
  p[second] = colours[1];
  return p;
}

// The checker in 4x4 blocks of 8 bytes: each block one colour, both its end colours that colour (RGB565,
// little-endian) and every index 0.
std::string Blocks(const uint16_t colours[2]) {
  std::string p;
  for (int by = 0; by < kSize / 4; ++by)
    for (int bx = 0; bx < kSize / 4; ++bx) {
      const uint16_t c = colours[Square(4 * bx, 4 * by)];
      for (int i = 0; i < 2; ++i) p += static_cast<char>(c & 0xFF), p += static_cast<char>(c >> 8);
      p += std::string(4, '\0');
    }
  return p;
}

// An OTX header of the picture's size in the format, with its palette's key (formats 1 and 2).
tools::OtxHeader Otx(uint32_t format, uint32_t palette) {
  tools::OtxHeader h;
  h.format = format;
  h.width = h.height = kSize;
  h.paletteKey = palette;
  return h;
}

}  // namespace

std::vector<uint32_t> AddGalleryPictures(tools::Level* level) {
  const tools::Vec lo{-kPictureHalf, -0.025f, -kPictureHalf}, hi{kPictureHalf, 0.025f, kPictureHalf};
  level->AddRaw(kPanelMesh, BoxMesh(lo, hi, 1));
  for (int i = 0; i < kPictures; ++i) {
    const uint32_t key = kTextures + 2 * static_cast<uint32_t>(i);
    const uint32_t* c = kPictureColours[i];
    std::string file;
    switch (i) {
      case kPictureBmp:
        file = Stream(key, kBmp, k24, tools::BmpPayload(kSize, kSize, 24, Direct(c, 3)));
        break;
      case kPictureRaw256:
        level->AddRaw(kRaw8, Stream(kRaw8, kRaw, k8, Indexed(8, 3, 200)));
        level->AddRaw(kPalette256, PaletteStream(kPalette256, Palette(256, 3, 200, c), 4));
        file = Stream(key, kRawPalette, k8, tools::RawPalettePayload(kRaw8, kPalette256));
        break;
      case kPictureRaw16:
        level->AddRaw(kRaw4, Stream(kRaw4, kRaw, k4, Indexed(4, 5, 12)));
        level->AddRaw(kPalette16, PaletteStream(kPalette16, Palette(16, 5, 12, c), 3));
        file = Stream(key, kRawPalette, k4, tools::RawPalettePayload(kRaw4, kPalette16));
        break;
      case kPictureAnimated: {
        std::vector<tools::AnimFrame> frames;
        for (uint32_t f = 0; f < 3; ++f) {
          const uint32_t solid[2] = {kPictureFrames[f], kPictureFrames[f]};
          level->AddRaw(kFrames + f, Stream(kFrames + f, kTga, k32,
                                            tools::TgaPayload(kSize, kSize, 32, Direct(solid, 4), false)));
          frames.push_back({kFrames + f, kPictureFrameTicks});
        }
        file = Stream(key, kAnimated, k32, tools::AnimatedPayload(0, frames, true));
        break;
      }
      case kPictureOtx256:
        level->AddRaw(kOtxPalette256, PaletteStream(kOtxPalette256, Palette(256, 17, 99, c), 3));
        file = Stream(key, kOtx, k8, tools::OtxPayload(Otx(1, kOtxPalette256), Indexed(8, 17, 99)));
        break;
      case kPictureOtx16:
        level->AddRaw(kOtxPalette16, PaletteStream(kOtxPalette16, Palette(16, 9, 2, c), 4));
        file = Stream(key, kOtx, k4, tools::OtxPayload(Otx(2, kOtxPalette16), Indexed(4, 9, 2)));
        break;
      case kPictureBlocks:
        file = Stream(key, kOtx, k32, tools::OtxPayload(Otx(5, 0), Blocks(kPictureBlockColours)));
        break;
      default: {
        const std::string pixels = Direct(c, 4);
        file = Stream(key, kTga, k32, tools::TgaPayload(kSize, kSize, 32, pixels, true));
        break;
      }
    }
    level->AddRaw(key, file);
    level->AddRaw(key + 1, StageMaterial(key));
  }
  std::vector<uint32_t> keys;
  for (int i = 0; i < kPictures; ++i) {
    tools::ObjectDesc o =
        Placed("WingPicture", kWingX + kPictureX[i % 4], kPictureY, kPictureZ[i / 4], lo, hi);
    o.visual.geometry = kPanelMesh;
    o.visual.material = kTextures + 2 * static_cast<uint32_t>(i) + 1;
    o.visual.flags &= ~kLit;
    level->AddObject(kObjects + static_cast<uint32_t>(i), o);
    keys.push_back(kObjects + static_cast<uint32_t>(i));
  }
  return keys;
}

}  // namespace demo

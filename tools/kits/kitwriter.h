// Writers of minimal files for the two kit stand-ins: movies ("FWS", or "CWS" with zlib) and the
// project's video container. Tests and the demo disc make their fixtures with them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kitwriter {

// A solid rectangle defined and placed on the first frame (twips); with `bitmapId`, filled with that
// external image (a clipped bitmap fill) instead of its colour; with `gradient`, a linear gradient from
// its colour to the end colour; without `filled`, no fill at all. A non-zero `lineWidth` outlines it in
// the line colour. A `clipDepth` places it as a mask up to that depth; a `blendMode` places it with the
// third placement tag in that blend mode.
struct MovieShape {
  uint16_t id = 1;
  int32_t left = 0, top = 0, right = 200, bottom = 200;
  uint8_t red = 255, green = 0, blue = 0;
  uint16_t depth = 1;
  int32_t x = 0, y = 0;  // the placement's translation
  uint16_t bitmapId = 0;
  bool filled = true;
  bool gradient = false;
  uint8_t endRed = 0, endGreen = 0, endBlue = 0;
  uint16_t lineWidth = 0;
  uint8_t lineRed = 0, lineGreen = 0, lineBlue = 0;
  uint16_t clipDepth = 0;
  uint8_t blendMode = 0;
};

// An image the movie takes from a file outside it, in the movie stand-in's own tag (code 1002).
struct MovieImage {
  uint16_t id = 200;
  uint16_t width = 0, height = 0;
  std::string fileName;
};

// A text field (edit text) defined and placed on the first frame (twips).
struct MovieText {
  uint16_t id = 10;
  int32_t left = 0, top = 0, right = 2000, bottom = 400;
  uint16_t fontHeight = 240;
  uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  uint8_t align = 0;  // 0 left, 1 right, 2 centre
  bool wordWrap = false;
  std::string variable;
  std::string text;  // written (with the has-text flag) when not empty
  uint16_t depth = 2;
  int32_t x = 0, y = 0;
};

// A bitmap font, in the movie stand-in's own font tag (code 1001): the glyphs' picture (8-bit coverage,
// rows from the top) and each glyph's place in it, by code point.
struct MovieFontGlyph {
  uint32_t code = 0;
  uint16_t x = 0, y = 0;
  uint8_t width = 0, height = 0;
  int8_t left = 0, top = 0;
  uint16_t advance16 = 0;
};
struct MovieFont {
  uint16_t id = 100;
  std::string name;
  uint16_t pixelHeight = 0, ascent = 0, descent = 0, width = 0, height = 0;
  std::vector<MovieFontGlyph> glyphs;
  std::vector<uint8_t> picture;
};

struct MovieDesc {
  uint8_t version = 8;
  bool compressed = false;
  uint32_t widthTwips = 640 * 20, heightTwips = 448 * 20;
  uint16_t frameRate88 = 25 * 256;  // frames a second in 8.8 fixed point
  uint16_t frameCount = 1;
  bool hasBackground = false;
  uint8_t red = 0, green = 0, blue = 0;
  uint32_t showFrames = 1;  // show-frame tags written before the end tag
  std::vector<MovieShape> shapes;
  std::vector<MovieText> texts;    // written after the shapes
  std::vector<MovieFont> fonts;    // written before the shapes
  std::vector<MovieImage> images;  // written before the shapes
  // JPEG images inside the movie (tag 21: the character id, then the JPEG's bytes), before the shapes.
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> jpegs;
};

// A movie with its header, an optional background tag, show-frame tags and the end tag.
std::vector<uint8_t> WriteMovie(const MovieDesc& desc);

struct VideoDesc {
  uint32_t width = 16, height = 8, frames = 4;
  uint32_t rateNumerator = 25, rateDenominator = 1;
  uint32_t sampleRate = 0, channels = 0;
  uint32_t samplesPerFrame = 0;
  uint32_t toneHz = 0;  // non-zero: the PCM is a sine of this frequency instead
};

// The value of each plane byte: Y = frame + x + y, Cb = 128 + frame, Cr = 64 + frame (mod 256); PCM
// sample i of frame f is f * 1000 + i (per channel, the same), or the tone's sine when toneHz is set.
uint8_t VideoLuma(uint32_t frame, uint32_t x, uint32_t y);
uint8_t VideoCb(uint32_t frame);
uint8_t VideoCr(uint32_t frame);
std::vector<uint8_t> WriteVideo(const VideoDesc& desc);

}  // namespace kitwriter

namespace kitwriter {
// A baseline JPEG of an RGB image (rows of width × 3 bytes); empty on failure.
std::vector<uint8_t> WriteJpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                               int quality = 95);
}  // namespace kitwriter

namespace kitwriter {

// A Flash package: the valid flag, the directory (64-byte names, sizes, offsets into the data area) and the
// entries' bytes one after the other.
struct PackageEntry {
  std::string name;
  std::vector<uint8_t> data;
};
std::vector<uint8_t> WriteFlashPackage(const std::vector<PackageEntry>& entries, int32_t valid = 1);

// A compressed container ("CLIP") of a movie with its images; each image's data is zlib-compressed unless
// `compressed` is given.
struct ClipImage {
  std::string name;
  std::vector<uint8_t> data;
  uint32_t width = 4, height = 4;
  std::vector<uint8_t> compressed;  // written as it stands when not empty
};
std::vector<uint8_t> WriteClipContainer(uint32_t version, const std::vector<ClipImage>& images,
                                        const std::vector<uint8_t>& movie, uint32_t skippedWords = 0);

// An RGB picture (rows of width x 3 bytes, both sides multiples of 4) as DXT1 compressed-texture data, the
// form a container carries its images in: 4 x 4 blocks row by row, each two RGB565 end colours
// (little-endian) and a byte of 2-bit indices per row, its first texel in the low bits.
std::vector<uint8_t> WriteDxt1(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb);

// The HOME menu stand-in's layout archive: "HBML", version 1, its texts (UTF-8) and its font.
std::vector<uint8_t> WriteHomeLayout(const std::vector<std::string>& texts, const MovieFont& font);

// A text package: each entry a key and one translation per language (UTF-16 with terminators).
struct TextEntry {
  std::u16string key;
  std::vector<std::u16string> texts;
};
std::vector<uint8_t> WriteTextPackage(int32_t languages, const std::vector<TextEntry>& entries);

}  // namespace kitwriter

// A font baked into one picture for the kit stand-ins, which draw text as textured glyphs: the glyphs of
// the code points asked for, each from the first face that has it, rendered with FreeType at one pixel
// height and packed in rows on a picture of 8-bit coverage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fonttool {

struct AtlasGlyph {
  uint32_t code;
  uint16_t x, y;          // its picture's top left in the atlas
  uint8_t width, height;  // of its picture
  int8_t left, top;       // the picture's left edge and top row from the pen, y up
  uint16_t advance16;     // to the next pen position, in sixteenths of a pixel
};

struct Atlas {
  uint16_t pixelHeight = 0, ascent = 0, descent = 0;
  uint16_t width = 0, height = 0;
  std::vector<AtlasGlyph> glyphs;  // by code point, ascending
  std::vector<uint8_t> picture;    // width x height, rows from the top
};

// Bakes the code points (each once, any order) from the faces in order; a code point no face has is left
// out. False (with `error`) when a face cannot be opened or the glyphs do not fit 1024 x 1024.
bool BakeAtlas(const std::vector<std::string>& faces, std::vector<uint32_t> codes, uint16_t pixelHeight,
               Atlas* atlas, std::string* error);

// The code points of Latin-1 that print (32 to 126 and 161 to 255).
std::vector<uint32_t> Latin1Codes();

}  // namespace fonttool

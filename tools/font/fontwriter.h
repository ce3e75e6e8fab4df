// A font for the engine's text objects, drawn by the tool itself: the Latin-1 letters (codes 32 to 255)
// in cells of 8 x 16 pixels on a 128 x 256 sheet, 16 cells a row. Printable ASCII are the host's 5 x 7
// dots; the accented letters are their base letter with the accent drawn above it (the cedilla below),
// and the few signs the texts use (inverted marks, guillemets, degree, multiplication and division
// signs, the sharp s) are drawn of their own. Written as the two files the kit reads for a font: a
// texture whose trailer carries the font flag and the key of its descriptor, and the "FONTDESC" file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/texturewriter.h"

namespace fonttool {

constexpr uint32_t kCellWidth = 8, kCellHeight = 16, kCellsPerRow = 16;
constexpr uint32_t kSheetWidth = kCellWidth * kCellsPerRow, kSheetHeight = 256;
constexpr uint32_t kFirstCode = 32, kLastCode = 255;
// A code no text uses (DEL) holds a solid cell, for the frames drawn behind strings.
constexpr uint32_t kSolidCode = 0x7F;

struct Sheet {
  // Coverage of each pixel, rows from the top of the picture: 1 where a dot is drawn.
  std::vector<uint8_t> dots;
  std::vector<tools::FontGlyph> glyphs;  // one per code 32 to 255, in texture coordinates
  bool Dot(uint32_t x, uint32_t y) const {
    return x < kSheetWidth && y < kSheetHeight && dots[y * kSheetWidth + x] != 0;
  }
};

// The cell of a code: its left column and top row in the picture.
uint32_t CellLeft(uint32_t code);
uint32_t CellTop(uint32_t code);

Sheet DrawLatin1();

// The texture file in load-stream form under `key`: a 32-bit TGA (white, the dots opaque, the rest
// transparent; rows bottom first, so v grows upwards) with the font flag and `descriptorKey`. A glyph's
// "top" v is its cell's lower edge and its "bottom" v the upper one, as the text draw places them.
std::string FontTexture(uint32_t key, uint32_t descriptorKey, const Sheet& sheet);
// The descriptor: every code's cell, without metrics.
std::string FontDescriptor(const Sheet& sheet);

}  // namespace fonttool

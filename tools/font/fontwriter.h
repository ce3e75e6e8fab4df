// The fonts of the engine's text objects, baked with FreeType from the disc's typefaces: the Latin-1
// letters (codes 32 to 255) of a monospaced face in cells of 16 x 32 pixels on a 256 x 512 sheet, 16 cells
// a row, and pages of wide letters (the Japanese the texts use), each letter drawn across two cells that
// a text puts side by side. Written as the two files the kit reads for a font: a texture whose trailer
// carries the font flag and the key of its descriptor, and the "FONTDESC" file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/texturewriter.h"

namespace fonttool {

constexpr uint32_t kCellWidth = 16, kCellHeight = 32, kCellsPerRow = 16;
constexpr uint32_t kSheetWidth = kCellWidth * kCellsPerRow, kSheetHeight = 512;
constexpr uint32_t kFirstCode = 32, kLastCode = 255;
// A code no text uses (DEL) holds a solid cell, for the frames drawn behind strings.
constexpr uint32_t kSolidCode = 0x7F;
// A wide page's letters: the two halves of wide letter i are codes kFirstWideCode + 2i and the one after.
constexpr uint32_t kFirstWideCode = 0x80, kWideLettersPerPage = (kLastCode + 1 - kFirstWideCode) / 2;

struct Sheet {
  // Coverage of each pixel (0 to 255), rows from the top of the picture.
  std::vector<uint8_t> coverage;
  std::vector<tools::FontGlyph> glyphs;  // one per code 32 to 255, in texture coordinates
  // Where the font is opaque once alpha-tested at half coverage, as the text material draws it.
  bool Dot(uint32_t x, uint32_t y) const {
    return x < kSheetWidth && y < kSheetHeight && coverage[y * kSheetWidth + x] >= 0x80;
  }
};

// The cell of a code: its left column and top row in the picture.
uint32_t CellLeft(uint32_t code);
uint32_t CellTop(uint32_t code);

// The Latin-1 page, from the monospaced face; false (with `error`) when the face cannot be read.
bool BakeLatin1(Sheet* sheet, std::string* error);
// A page of wide letters (at most kWideLettersPerPage), from the Japanese face; a letter the face lacks
// stays empty.
bool BakeWide(const std::u16string& letters, Sheet* sheet, std::string* error);

// The texture file in load-stream form under `key`: a 32-bit TGA (white, the coverage as alpha; rows
// bottom first, so v grows upwards) with the font flag and `descriptorKey`. A glyph's "top" v is its
// cell's lower edge and its "bottom" v the upper one, as the text draw places them.
std::string FontTexture(uint32_t key, uint32_t descriptorKey, const Sheet& sheet);
// The descriptor: every code's cell, without metrics.
std::string FontDescriptor(const Sheet& sheet);

}  // namespace fonttool

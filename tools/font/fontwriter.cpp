#include "tools/font/fontwriter.h"

#include "tools/font/ftface.h"

namespace fonttool {

namespace {

// The Latin face at 24 pixels to the em: a letter's advance is about 14 pixels, and its accents, tails and
// descenders fit the 32 rows of its cell with the baseline on row 25.
constexpr uint32_t kLatinPixels = 24, kLatinBaseline = 25;
// The wide face fills two cells (32 x 32) at 28 pixels to the em, on the same baseline as the Latin one.
constexpr uint32_t kWidePixels = 28, kWideBaseline = 26;

// Copies a rendered glyph into the sheet with its pen at (penX, baseline) of the box at (left, top) of
// `width` columns; what falls outside the box is cut.
void Blit(Sheet* s, const RenderedGlyph& g, int32_t penX, int32_t baseline, uint32_t left, uint32_t top,
          uint32_t width) {
  for (uint32_t y = 0; y < g.height; ++y)
    for (uint32_t x = 0; x < g.width; ++x) {
      const int32_t cx = penX + g.left + static_cast<int32_t>(x);
      const int32_t cy = baseline - g.top + static_cast<int32_t>(y);
      if (cx < 0 || cy < 0 || cx >= static_cast<int32_t>(width) || cy >= static_cast<int32_t>(kCellHeight))
        continue;
      uint8_t& to =
          s->coverage[(top + static_cast<uint32_t>(cy)) * kSheetWidth + left + static_cast<uint32_t>(cx)];
      const uint8_t c = g.coverage[static_cast<size_t>(y) * g.width + x];
      if (c > to) to = c;
    }
}

void Start(Sheet* s) {
  s->coverage.assign(static_cast<size_t>(kSheetWidth) * kSheetHeight, 0);
  s->glyphs.clear();
  s->glyphs.reserve(kLastCode - kFirstCode + 1);
  for (uint32_t code = kFirstCode; code <= kLastCode; ++code) {
    // v grows upwards from the picture's bottom row, and the text draw puts a glyph's "bottom" v on its
    // letter's top edge and its "top" v on the lower one: the cell's top row has the larger v, "bottom".
    const float left = static_cast<float>(CellLeft(code)) / kSheetWidth;
    const float right = static_cast<float>(CellLeft(code) + kCellWidth) / kSheetWidth;
    const float upper = 1.0f - static_cast<float>(CellTop(code)) / kSheetHeight;
    const float lower = 1.0f - static_cast<float>(CellTop(code) + kCellHeight) / kSheetHeight;
    s->glyphs.push_back({code, left, lower, right, upper});
  }
}

}  // namespace

uint32_t CellLeft(uint32_t code) { return ((code - kFirstCode) % kCellsPerRow) * kCellWidth; }
uint32_t CellTop(uint32_t code) { return ((code - kFirstCode) / kCellsPerRow) * kCellHeight; }

bool BakeLatin1(Sheet* s, std::string* error) {
  Face face;
  if (!face.Open(kMonoFace, kLatinPixels, error)) return false;
  Start(s);
  for (uint32_t code = kFirstCode; code <= kLastCode; ++code) {
    if (code == kSolidCode) {
      // The solid cell: the backing quad text objects draw behind a string.
      for (uint32_t y = 0; y < kCellHeight; ++y)
        for (uint32_t x = 0; x < kCellWidth; ++x)
          s->coverage[(CellTop(code) + y) * kSheetWidth + CellLeft(code) + x] = 0xFF;
      continue;
    }
    // Control codes and the no-break space stay empty.
    if (code > kSolidCode && code <= 0xA0) continue;
    RenderedGlyph g;
    if (!face.Render(code, &g)) continue;
    // Centred on its cell by its advance.
    const int32_t pen = static_cast<int32_t>((static_cast<float>(kCellWidth) - g.advance) / 2.0f + 0.5f);
    Blit(s, g, pen, kLatinBaseline, CellLeft(code), CellTop(code), kCellWidth);
  }
  return true;
}

bool BakeWide(const std::u16string& letters, Sheet* s, std::string* error) {
  Face face;
  if (!face.Open(kJapaneseFace, kWidePixels, error)) return false;
  Start(s);
  for (size_t i = 0; i < letters.size() && i < kWideLettersPerPage; ++i) {
    RenderedGlyph g;
    if (!face.Render(letters[i], &g)) continue;
    const uint32_t code = kFirstWideCode + 2 * static_cast<uint32_t>(i);
    const int32_t pen = static_cast<int32_t>((2.0f * kCellWidth - g.advance) / 2.0f + 0.5f);
    // The two cells of a pair lie side by side on the sheet (an even code starts a pair of a row).
    Blit(s, g, pen, kWideBaseline, CellLeft(code), CellTop(code), 2 * kCellWidth);
  }
  return true;
}

std::string FontTexture(uint32_t key, uint32_t descriptorKey, const Sheet& sheet) {
  std::string pixels;
  pixels.reserve(static_cast<size_t>(kSheetWidth) * kSheetHeight * 4);
  // A TGA stores its bottom row first; the kit takes the rows in that order, the first at v = 0.
  for (uint32_t row = kSheetHeight; row-- > 0;)
    for (uint32_t x = 0; x < kSheetWidth; ++x) {
      pixels.append(3, static_cast<char>(0xFF));  // blue, green, red
      pixels += static_cast<char>(sheet.coverage[static_cast<size_t>(row) * kSheetWidth + x]);
    }
  tools::TextureTrailer t;
  t.kind = 1;  // TGA
  t.format = 0x10;
  t.flags = 0x40;  // a font
  t.width = static_cast<uint16_t>(kSheetWidth);
  t.height = static_cast<uint16_t>(kSheetHeight);
  t.fontDesc = descriptorKey;
  return tools::TextureStreamFile(key, t, tools::TgaPayload(kSheetWidth, kSheetHeight, 32, pixels, true));
}

std::string FontDescriptor(const Sheet& sheet) { return tools::FontDescriptorFile(sheet.glyphs, {}, false); }

}  // namespace fonttool

/*
 * Bakes glyphs from several font faces into one coverage picture with a table of where each one
 * lies. It works in two passes: the first renders each code point and gives it a place in rows,
 * keeping the coverage aside, and the second copies the coverage once the rows have fixed the
 * picture's height. The table and the kept glyphs grow together, so one index serves both.
 */
#include "tools/font/atlas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "tools/font/ftface.h"

namespace fonttool {

std::vector<uint32_t> Latin1Codes() {
  std::vector<uint32_t> codes;
  for (uint32_t c = 32; c <= 126; ++c) codes.push_back(c);
  for (uint32_t c = 161; c <= 255; ++c) codes.push_back(c);
  return codes;
}

// The atlas is cleared first and filled along the way, so after a false return it can hold glyphs
// but no picture.
bool BakeAtlas(const std::vector<std::string>& faces, std::vector<uint32_t> codes, uint16_t pixelHeight,
               Atlas* atlas, std::string* error) {
  *atlas = Atlas();
  std::vector<std::unique_ptr<Face>> opened;
  for (const std::string& path : faces) {
    opened.push_back(std::make_unique<Face>());
    if (!opened.back()->Open(path, pixelHeight, error)) return false;
  }
  if (opened.empty()) {
    *error = "no face to bake";
    return false;
  }
  // unique removes only neighbouring duplicates, so the sort must come first; it also puts the
  // glyph table in ascending order.
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  atlas->pixelHeight = pixelHeight;
  // Line metrics come from the first face alone, whichever face supplies a glyph.
  atlas->ascent = static_cast<uint16_t>(std::lround(opened[0]->Ascender()));
  atlas->descent = static_cast<uint16_t>(std::lround(opened[0]->Descender()));
  atlas->width = 512;
  // Rows of glyphs, a pixel apart so that filtering never bleeds one into the next.
  std::vector<RenderedGlyph> rendered;
  uint32_t x = 1, y = 1, rowHeight = 0;
  for (uint32_t code : codes) {
    RenderedGlyph g;
    bool found = false;
    // A face that has the code but fails to render it passes it on to the next.
    for (const auto& face : opened)
      if (face->Has(code) && face->Render(code, &g)) {
        found = true;
        break;
      }
    if (!found) continue;
    // The table keeps sizes in 8 unsigned bits and offsets in 8 signed ones; a glyph beyond them
    // is left out without an error.
    if (g.width > 255 || g.height > 255 || g.left < -128 || g.left > 127 || g.top < -128 || g.top > 127)
      continue;
    // At x = 500 a glyph 11 wide fits (500 + 11 + 1 = 512), while one 12 wide starts a new row.
    if (x + g.width + 1 > atlas->width) x = 1, y += rowHeight + 1, rowHeight = 0;
    AtlasGlyph a{code,
                 static_cast<uint16_t>(x),
                 static_cast<uint16_t>(y),
                 static_cast<uint8_t>(g.width),
                 static_cast<uint8_t>(g.height),
                 static_cast<int8_t>(g.left),
                 static_cast<int8_t>(g.top),
                 static_cast<uint16_t>(std::lround(g.advance * 16.0f))};
    atlas->glyphs.push_back(a);
    x += g.width + 1;
    rowHeight = std::max(rowHeight, g.height);
    rendered.push_back(std::move(g));
  }
  // Doubles until the last row and its border pixel fit: y = 100 with a row of 20 needs 121,
  // giving 128.
  uint32_t height = 16;
  while (height < y + rowHeight + 1) height *= 2;
  if (height > 1024) {
    *error = "the glyphs do not fit a picture of 1024 x 1024";
    return false;
  }
  atlas->height = static_cast<uint16_t>(height);
  // Zero fill leaves the gaps between glyphs without coverage.
  atlas->picture.assign(static_cast<size_t>(atlas->width) * height, 0);
  for (size_t i = 0; i < rendered.size(); ++i) {
    const AtlasGlyph& a = atlas->glyphs[i];
    for (uint32_t gy = 0; gy < a.height; ++gy)
      for (uint32_t gx = 0; gx < a.width; ++gx)
        atlas->picture[static_cast<size_t>(a.y + gy) * atlas->width + a.x + gx] =
            rendered[i].coverage[static_cast<size_t>(gy) * a.width + gx];
  }
  return true;
}

}  // namespace fonttool

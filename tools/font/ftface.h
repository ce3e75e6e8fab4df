// A typeface rendered with FreeType, for the tools that bake the disc's fonts: each glyph as 8-bit
// coverage at one pixel height, with the metrics to place it on a baseline. The disc's faces come from
// Debian's font packages (fonts-dejavu-core for Latin letters, fonts-droid-fallback for Japanese).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fonttool {

constexpr const char* kMonoFace = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
constexpr const char* kSansFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kJapaneseFace = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

struct RenderedGlyph {
  uint32_t width = 0, height = 0;  // of the coverage picture, rows from the top
  int32_t left = 0, top = 0;       // the picture's left edge and top row from the pen, y up
  float advance = 0;               // pixels to the next pen position
  std::vector<uint8_t> coverage;   // width x height, 0 to 255
};

class Face {
 public:
  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face();

  // Opens the font file at `pixelHeight` pixels to the em; false (with `error` set) when it cannot.
  bool Open(const std::string& path, uint32_t pixelHeight, std::string* error);
  // Whether the face has a glyph of its own for the code point.
  bool Has(uint32_t code) const;
  // The glyph of a code point, anti-aliased; false when the face has none.
  bool Render(uint32_t code, RenderedGlyph* out) const;
  // Pixels above and below the baseline of the face's tallest letters (both positive).
  float Ascender() const { return ascender_; }
  float Descender() const { return descender_; }

 private:
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  float ascender_ = 0, descender_ = 0;
};

}  // namespace fonttool

/*
 * Turns code points of one typeface into 8-bit coverage pictures with placement metrics, through
 * FreeType. Open comes first: it stores the library and face handles that Has and Render work on
 * and that the destructor releases. Without a face both simply answer false.
 */
#include "tools/font/ftface.h"

#include <ft2build.h>
#include <freetype/freetype.h>

namespace fonttool {

// The face goes before the library, because FT_Done_FreeType also destroys the faces still open in
// it.
Face::~Face() {
  if (face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool Face::Open(const std::string& path, uint32_t pixelHeight, std::string* error) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    *error = "FreeType does not start";
    return false;
  }
  // Stored at once, so the destructor frees it even if a later step fails.
  library_ = library;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    *error = "cannot open the font " + path + " (its Debian package is missing?)";
    return false;
  }
  face_ = face;
  if (FT_Set_Pixel_Sizes(face, 0, pixelHeight) != 0) {
    *error = "the font " + path + " has no size of " + std::to_string(pixelHeight) + " pixels";
    return false;
  }
  // FreeType gives these in 64ths of a pixel, the descender negative below the baseline: -384
  // becomes 6.0.
  ascender_ = static_cast<float>(face->size->metrics.ascender) / 64.0f;
  descender_ = -static_cast<float>(face->size->metrics.descender) / 64.0f;
  return true;
}

bool Face::Has(uint32_t code) const {
  return face_ != nullptr && FT_Get_Char_Index(static_cast<FT_Face>(face_), code) != 0;
}

bool Face::Render(uint32_t code, RenderedGlyph* out) const {
  *out = RenderedGlyph();
  auto face = static_cast<FT_Face>(face_);
  if (face == nullptr) return false;
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
    return false;
  const FT_Bitmap& b = face->glyph->bitmap;
  out->width = b.width;
  out->height = b.rows;
  out->left = face->glyph->bitmap_left;
  out->top = face->glyph->bitmap_top;
  out->advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
  out->coverage.resize(static_cast<size_t>(b.width) * b.rows);
  // Rows in FreeType's bitmap are `pitch` bytes apart, which can differ from the width; the copy
  // is packed.
  for (uint32_t y = 0; y < b.rows; ++y)
    for (uint32_t x = 0; x < b.width; ++x)
      out->coverage[static_cast<size_t>(y) * b.width + x] = b.buffer[static_cast<ptrdiff_t>(y) * b.pitch + x];
  return true;
}

}  // namespace fonttool

// Images (with the JPEG decoder), image infos, the default image creator, matrices, colour transforms,
// image resizing, fonts and the render configuration.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <cmath>
#include <csetjmp>
#include <cstring>

#include "platform/flash/gfx.h"

// ---- Images --------------------------------------------------------------------------------------------

GImage* GImage::CreateImage(ImageFormat format, unsigned width, unsigned height) {
  // Bytes per pixel; a format not listed here, Image_DXT1 among them, gets 0 and is refused below.
  unsigned bpp = format == Image_ARGB_8888                                             ? 4
                 : format == Image_RGB_888                                             ? 3
                 : (format == Image_L_8 || format == Image_A_8 || format == Image_P_8) ? 1
                                                                                       : 0;
  // With sides capped at 16384 the largest image is 16384 x 4 x 16384 = 2^30 bytes, so Pitch and
  // DataSize cannot overflow 32 bits.
  if (!bpp || width == 0 || height == 0 || width > 16384 || height > 16384) return nullptr;
  GImage* image = new GImage;
  if (!image) return nullptr;
  image->Format = format;
  image->Width = width;
  image->Height = height;
  image->Pitch = width * bpp;
  image->DataSize = image->Pitch * height;
  image->pData = static_cast<uint8_t*>(GMemory::Alloc(image->DataSize));
  if (!image->pData) {
    image->Release();
    return nullptr;
  }
  return image;
}

GImage::~GImage() { GMemory::Free(pData); }

// Finds a level by adding up the sizes of the levels before it, which lie back to back from pData.
// On failure it returns null and leaves the outputs unwritten; width and height must be non-null,
// size may be null. For an 8 x 8 image of 4 bytes a pixel, level 1 starts at 256 and is 4 x 4, 64
// bytes.
uint8_t* GImageBase::GetMipMapLevelData(unsigned level, unsigned* width, unsigned* height,
                                        unsigned* size) const {
  unsigned w = Width, h = Height, offset = 0;
  const bool block = Format == Image_DXT1;
  auto levelSize = [&](unsigned lw, unsigned lh) {
    // DXT1 stores 4 x 4 blocks of 8 bytes and partial blocks round up, so a 1 x 1 level still
    // takes 8 bytes.
    if (block) return ((lw + 3) / 4) * ((lh + 3) / 4) * 8;
    return Width ? Pitch / Width * lw * lh : 0;
  };
  if (!pData || level >= MipMapCount) return nullptr;
  for (unsigned i = 0; i < level; ++i) {
    offset += levelSize(w, h);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  unsigned bytes = levelSize(w, h);
  // Written as a subtraction, after offset is known to be within DataSize, so the sum cannot wrap.
  if (offset > DataSize || bytes > DataSize - offset) return nullptr;
  *width = w;
  *height = h;
  if (size) *size = bytes;
  return pData + offset;
}

namespace {

// The manager must stay the first member: libjpeg hands back only a pointer to it, and JpegFail
// casts that to the whole struct to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// Bounds the decoded RGB pixels at 4096 x 4096 x 3 = 50,331,648 bytes.
constexpr JDIMENSION kMaxJpegSide = 4096;

void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// Swallows warnings and trace messages, so data that libjpeg can recover from still yields an
// image and nothing is printed.
void JpegQuiet(j_common_ptr, int) {}

}  // namespace

// libjpeg reports damage through its error exit, which here jumps back out of the decoder; nothing
// with a destructor lives between setjmp and the jump.
GImage* GImage::ReadJpeg(const void* data, size_t size) {
  if (!data || size == 0 || size > 0x7FFFFFFF) return nullptr;
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  // Volatile because it is assigned after setjmp and read after the jump; an ordinary local would
  // have an indeterminate value there and the image could leak or be released wrongly.
  GImage* volatile image = nullptr;
  // Must be armed before the first libjpeg call that can fail, since JpegFail jumps here from any
  // depth.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    if (image) image->Release();
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  // Host: an image larger than any texture the console can hold is refused before its pixels are
  // allocated (a damaged header can declare 65,535 x 65,535).
  if (info.image_width > kMaxJpegSide || info.image_height > kMaxJpegSide) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  // Has to come after jpeg_read_header, which sets the default output colour space, and before
  // jpeg_start_decompress, which fixes it.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  // The rows below are Pitch = width x 3 bytes, so any other component count would not match them.
  if (info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  image = CreateImage(Image_RGB_888, info.output_width, info.output_height);
  if (!image) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  while (info.output_scanline < info.output_height) {
    // output_scanline counts the rows already delivered, so it is also the index of the next one;
    // jpeg_read_scanlines advances it.
    JSAMPROW row = image->pData + size_t(info.output_scanline) * image->Pitch;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return image;
}

// Takes its own reference, so the caller still has to release the one it holds. releaseImage makes
// GetTexture drop the pixels once a texture has been made from them.
GImageInfo::GImageInfo(GImage* image, bool releaseImage)
    : m_pImage(image),
      m_Width(image ? image->Width : 0),
      m_Height(image ? image->Height : 0),
      m_bReleaseImage(releaseImage) {
  if (m_pImage) m_pImage->AddRef();
}

GImageInfo::~GImageInfo() {
  if (m_pTexture) {
    // Unregister first: others may hold the texture after this release, and it must not keep a
    // pointer to a destroyed handler.
    m_pTexture->RemoveChangeHandler(this);
    m_pTexture->Release();
  }
  if (m_pImage) m_pImage->Release();
}

// Creates the texture on the first call that has both a renderer and an image, and returns that
// same one afterwards, whatever renderer is passed. A failed attempt stores nothing, so a later
// call tries again. The pointer is returned without an added reference.
GTexture* GImageInfo::GetTexture(GRenderer* renderer) {
  if (m_pTexture || !renderer || !m_pImage) return m_pTexture;
  GTexture* texture = renderer->CreateTexture();
  if (!texture) return nullptr;
  if (!texture->InitTexture(m_pImage)) {
    texture->Release();
    return nullptr;
  }
  m_pTexture = texture;
  m_pTexture->AddChangeHandler(this);
  if (m_bReleaseImage) {
    m_pImage->Release();
    m_pImage = nullptr;
  }
  return m_pTexture;
}

// Needs the image to be still held; after GetTexture has dropped it under m_bReleaseImage, this
// returns false.
bool GImageInfo::Recreate(GRenderer*) { return m_pTexture && m_pImage && m_pTexture->InitTexture(m_pImage); }

GImageInfoBase* GFxImageCreator::CreateImage(const GFxImageCreateInfo& info) {
  // The caller's image is kept after the texture is made (false), so Recreate can fill the texture
  // from it again.
  if (info.Type == GFxImageCreateInfo::Input_Image)
    return info.pImage ? new GImageInfo(info.pImage, false) : nullptr;
  if (info.Type != GFxImageCreateInfo::Input_File || !info.pFileOpener || !info.pFileName) return nullptr;
  GFile* file = info.pFileOpener->OpenFile(info.pFileName);
  if (!file) return nullptr;
  GImageInfoBase* result = nullptr;
  int length = file->IsValid() ? file->GetLength() : 0;
  uint8_t* bytes = length > 0 ? static_cast<uint8_t*>(GMemory::Alloc(size_t(length))) : nullptr;
  if (bytes) {
    int got = file->Read(bytes, length);
    // Decodes the bytes actually read, which may be fewer than the stated length.
    GImage* image = got > 0 ? GImage::ReadJpeg(bytes, size_t(got)) : nullptr;
    if (image) {
      result = new GImageInfo(image, true);
      // The info holds its own reference by now; dropping this one lets GetTexture free the
      // pixels.
      image->Release();
    }
    GMemory::Free(bytes);
  }
  file->Close();
  file->Release();
  return result;
}

// ---- Matrices and colour transforms --------------------------------------------------------------------

void GMatrix2D::SetIdentity() {
  M_[0][0] = 1, M_[0][1] = 0, M_[0][2] = 0;
  M_[1][0] = 0, M_[1][1] = 1, M_[1][2] = 0;
}

namespace {
GMatrix2D Multiply(const GMatrix2D& a, const GMatrix2D& b) {  // a × b: b applies first
  GMatrix2D r;
  for (int i = 0; i < 2; ++i) {
    r.M_[i][0] = a.M_[i][0] * b.M_[0][0] + a.M_[i][1] * b.M_[1][0];
    r.M_[i][1] = a.M_[i][0] * b.M_[0][1] + a.M_[i][1] * b.M_[1][1];
    // The third row is taken as 0 0 1, so only this column picks up a's own translation.
    r.M_[i][2] = a.M_[i][0] * b.M_[0][2] + a.M_[i][1] * b.M_[1][2] + a.M_[i][2];
  }
  return r;
}
}  // namespace

// m acts before the existing transform: scaling by 2 with a prepended shift of 5 takes x = 1 to (1
// + 5) x 2 = 12.
GMatrix2D& GMatrix2D::Prepend(const GMatrix2D& m) { return *this = Multiply(*this, m); }
// m acts after the existing transform: the same scaling with the shift appended takes x = 1 to 1 x
// 2 + 5 = 7.
GMatrix2D& GMatrix2D::Append(const GMatrix2D& m) { return *this = Multiply(m, *this); }

void GMatrix2D::Transform(float* x, float* y) const {
  // Both results are computed before either is stored, because ty still needs the old x.
  float tx = M_[0][0] * *x + M_[0][1] * *y + M_[0][2];
  float ty = M_[1][0] * *x + M_[1][1] * *y + M_[1][2];
  *x = tx;
  *y = ty;
}

GMatrix2D GMatrix2D::Translation(float x, float y) {
  GMatrix2D m;
  m.M_[0][2] = x;
  m.M_[1][2] = y;
  return m;
}

GMatrix2D GMatrix2D::Scaling(float sx, float sy) {
  GMatrix2D m;
  m.M_[0][0] = sx;
  m.M_[1][1] = sy;
  return m;
}

void GRenderer::Cxform::SetIdentity() {
  for (auto& channel : M_) channel[0] = 1, channel[1] = 0;
}

// Each channel is multiplied, offset in 0 to 255 units, then clamped and truncated: 200 x 1.5 + 10
// = 310 becomes 255. The clamp must precede the cast, as converting an out-of-range float to
// uint8_t is undefined.
GColor GRenderer::Cxform::Transform(GColor c) const {
  auto apply = [&](int channel, uint8_t v) {
    float f = float(v) * M_[channel][0] + M_[channel][1];
    return uint8_t(f <= 0 ? 0 : f >= 255 ? 255 : f);
  };
  return GColor(apply(R, c.GetRed()), apply(G, c.GetGreen()), apply(B, c.GetBlue()), apply(A, c.GetAlpha()));
}

// Averages the box of source pixels that each destination pixel covers. Pitches are in bytes and
// may exceed the row size; bad sizes or null buffers return false with nothing written.
bool GRenderer::ResizeImage(uint8_t* dst, int dstWidth, int dstHeight, int dstPitch, const uint8_t* src,
                            int srcWidth, int srcHeight, int srcPitch, ResizeImageType type) {
  const int inBpp = type == ResizeRgbaToRgba ? 4 : type == ResizeGray ? 1 : 3;
  const int outBpp = type == ResizeRgbToRgb ? 3 : type == ResizeGray ? 1 : 4;
  if (!dst || !src || dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 ||
      dstPitch < dstWidth * outBpp || srcPitch < srcWidth * inBpp)
    return false;
  for (int y = 0; y < dstHeight; ++y) {
    const int y0 = int(int64_t(y) * srcHeight / dstHeight);
    int y1 = int(int64_t(y + 1) * srcHeight / dstHeight);
    // When enlarging, a box can be empty; it is widened to one source pixel, which repeats the
    // nearest one and keeps n from being 0. y0 is below srcHeight, so this stays inside the image.
    if (y1 <= y0) y1 = y0 + 1;
    for (int x = 0; x < dstWidth; ++x) {
      // Neighbouring boxes share their edges, so shrinking skips no column: 5 columns to 2 gives
      // 0-1 and 2-4. The 64-bit product avoids overflow.
      const int x0 = int(int64_t(x) * srcWidth / dstWidth);
      int x1 = int(int64_t(x + 1) * srcWidth / dstWidth);
      if (x1 <= x0) x1 = x0 + 1;
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < inBpp; ++c)
            sum[c] += src[size_t(sy) * size_t(srcPitch) + size_t(sx) * inBpp + c];
      const uint32_t n = uint32_t((y1 - y0) * (x1 - x0));
      uint8_t* out = dst + size_t(y) * size_t(dstPitch) + size_t(x) * outBpp;
      // Adding n / 2 rounds to nearest. A channel the source lacks, the alpha of RGB to RGBA,
      // becomes 255.
      for (int c = 0; c < outBpp; ++c) out[c] = c < inBpp ? uint8_t((sum[c] + n / 2) / n) : 255;
    }
  }
  return true;
}

// ---- Fonts and the render configuration ----------------------------------------------------------------

GFxFontMap::~GFxFontMap() {
  // The entries were built by placement new in raw memory, so their destructors are run by hand
  // before the block is freed.
  for (unsigned i = 0; i < m_Count; ++i) m_pEntries[i].~Entry();
  GMemory::Free(m_pEntries);
}

bool GFxFontMap::MapFont(const char* fontName, const char* newFontName, MapFontFlags flags,
                         float scaleFactor) {
  // The first mapping of a name stays: mapping it again returns false and changes nothing.
  if (!fontName || !newFontName || GetFontMapping(fontName)) return false;
  if (m_Count == m_Capacity) {
    unsigned capacity = m_Capacity ? m_Capacity * 2 : 4;
    Entry* grown = static_cast<Entry*>(GMemory::Alloc(sizeof(Entry) * capacity));
    if (!grown) return false;
    // Entries move bytewise (their strings are a pointer and a length): no string is copied.
    if (m_Count) std::memcpy(static_cast<void*>(grown), m_pEntries, sizeof(Entry) * m_Count);
    // Frees the old block without running destructors, since the strings now belong to the moved
    // entries.
    GMemory::Free(m_pEntries);
    m_pEntries = grown;
    m_Capacity = capacity;
  }
  new (&m_pEntries[m_Count++]) Entry{GFxString(fontName), GFxString(newFontName), flags, scaleFactor};
  return true;
}

// Matches the exact name, case included. On a miss, or a null name, it returns null and leaves
// flags and scale untouched. The returned text belongs to the map's entry.
const char* GFxFontMap::GetFontMapping(const char* fontName, MapFontFlags* flags, float* scale) const {
  for (unsigned i = 0; fontName && i < m_Count; ++i) {
    if (std::strcmp(m_pEntries[i].Name.ToCStr(), fontName) == 0) {
      if (flags) *flags = m_pEntries[i].Flags;
      if (scale) *scale = m_pEntries[i].Scale;
      return m_pEntries[i].Font.ToCStr();
    }
  }
  return nullptr;
}

GFxFontLib::~GFxFontLib() {
  for (unsigned i = 0; i < m_Count; ++i)
    if (m_pFonts[i]) m_pFonts[i]->Release();
  GMemory::Free(m_pFonts);
}

void GFxFontLib::AddFontsFrom(GFxMovieDef* def, bool) {
  if (!def) return;
  if (m_Count == m_Capacity) {
    unsigned capacity = m_Capacity ? m_Capacity * 2 : 4;
    GFxBitmapFont** grown =
        static_cast<GFxBitmapFont**>(GMemory::Realloc(m_pFonts, sizeof(GFxBitmapFont*) * capacity));
    // A failed Realloc leaves the old array valid, so the library keeps what it had and the movie
    // is not added.
    if (!grown) return;
    m_pFonts = grown;
    m_Capacity = capacity;
  }
  // A movie without a bitmap font still takes a slot, holding null, which is why the loops over
  // m_pFonts test each pointer.
  GFxBitmapFont* font = const_cast<GFxBitmapFont*>(def->GetBitmapFont());
  if (font) font->AddRef();
  m_pFonts[m_Count++] = font;
}

const GFxBitmapFont* GFxFontLib::FirstBitmapFont() const {
  for (unsigned i = 0; i < m_Count; ++i)
    if (m_pFonts[i]) return m_pFonts[i];
  return nullptr;
}

// Fonts are searched in the order they were added, so the earliest one with the code wins. *glyph
// is written on both outcomes, and neither pointer carries an added reference.
const GFxBitmapFont* GFxFontLib::FindGlyph(uint32_t code, const GFxBitmapGlyph** glyph) const {
  for (unsigned i = 0; i < m_Count; ++i) {
    const GFxBitmapFont* font = m_pFonts[i];
    if (const GFxBitmapGlyph* g = font ? font->Find(code) : nullptr) {
      *glyph = g;
      return font;
    }
  }
  *glyph = nullptr;
  return nullptr;
}

GFxRenderConfig::~GFxRenderConfig() {
  if (m_pRenderer) m_pRenderer->Release();
}

void GFxRenderConfig::SetRenderer(GRenderer* renderer) {
  // AddRef comes before Release so that setting the renderer already held cannot destroy it in
  // between.
  if (renderer) renderer->AddRef();
  if (m_pRenderer) m_pRenderer->Release();
  m_pRenderer = renderer;
}

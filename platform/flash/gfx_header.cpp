// The movie header reader: signature, version, stated length, stage rectangle, frame rate and count,
// then the tag list walked to its end for the background colour. Compressed movies are inflated with
// zlib through the kit allocator into a buffer that grows only as output arrives.
#include <zlib.h>

#include <cstring>

#include "platform/flash/gfx.h"
#include "platform/host/bytes.h"

namespace {

voidpf ZAlloc(voidpf, uInt items, uInt size) {
  if (size != 0 && items > SIZE_MAX / size) return Z_NULL;
  return GMemory::Alloc(size_t(items) * size);
}
void ZFree(voidpf, voidpf p) { GMemory::Free(p); }

// Inflates src into a GMemory block of exactly `expected` bytes; null unless the stream ends there.
uint8_t* Inflate(const uint8_t* src, size_t size, size_t expected) {
  if (expected == 0) return nullptr;
  z_stream zs{};
  zs.zalloc = ZAlloc;
  zs.zfree = ZFree;
  if (inflateInit(&zs) != Z_OK) return nullptr;
  size_t capacity = expected < 4096 ? expected : 4096;
  uint8_t* out = static_cast<uint8_t*>(GMemory::Alloc(capacity));
  size_t produced = 0;
  int rc = Z_OK;
  zs.next_in = const_cast<Bytef*>(src);
  zs.avail_in = uInt(size > UINT32_MAX ? UINT32_MAX : size);
  while (out) {
    if (produced == capacity) {
      if (capacity == expected) break;  // more output than stated
      size_t grown = capacity * 2 > expected ? expected : capacity * 2;
      uint8_t* bigger = static_cast<uint8_t*>(GMemory::Realloc(out, grown));
      if (!bigger) {
        GMemory::Free(out);
        out = nullptr;
        break;
      }
      out = bigger;
      capacity = grown;
    }
    zs.next_out = out + produced;
    zs.avail_out = uInt(capacity - produced);
    rc = inflate(&zs, Z_NO_FLUSH);
    produced = capacity - zs.avail_out;
    if (rc != Z_OK) break;
  }
  inflateEnd(&zs);
  if (out && (rc != Z_STREAM_END || produced != expected)) {
    GMemory::Free(out);
    out = nullptr;
  }
  return out;
}

// Bit reader over the stage rectangle.
struct BitReader {
  host::ByteReader& r;
  uint32_t byte = 0;
  int left = 0;
  uint32_t Bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      if (left == 0) {
        byte = r.U8();
        left = 8;
      }
      v = (v << 1) | ((byte >> --left) & 1);
    }
    return v;
  }
  int32_t Signed(int n) {
    if (n == 0) return 0;
    uint32_t v = Bits(n);
    if (n < 32 && (v & (1u << (n - 1)))) v |= ~0u << n;
    return int32_t(v);
  }
};

struct ShapeDef {
  uint16_t Id;
  GRectF Bounds;
  GColor Color;
  uint16_t BitmapId;
  bool Filled, Gradient, HasLine;
  GColor GradientEnd, LineColor;
};

GRectF ReadRect(host::ByteReader& r) {
  BitReader bits{r};
  int n = int(bits.Bits(5));
  GRectF rect;
  rect.Left = float(bits.Signed(n));
  rect.Right = float(bits.Signed(n));
  rect.Top = float(bits.Signed(n));
  rect.Bottom = float(bits.Signed(n));
  return rect;
}

// Steps over a matrix record (its own bytes).
void SkipMatrix(host::ByteReader& r) {
  BitReader bits{r};
  for (int part = 0; part < 2; ++part)
    if (bits.Bits(1)) {
      const int n = int(bits.Bits(5));
      bits.Bits(n);
      bits.Bits(n);
    }
  const int n = int(bits.Bits(5));
  bits.Bits(n);
  bits.Bits(n);
}

GColor ReadColor(host::ByteReader& r, bool alpha) {
  const uint8_t red = r.U8(), green = r.U8(), blue = r.U8();
  return GColor(red, green, blue, alpha ? r.U8() : 255);
}

// A shape definition: its id, bounds, first fill style (solid: RGB, or RGBA from the third version on; a
// clipped bitmap, its id; a linear gradient, its first and last colours) and first line style's colour.
// The fill styles after the first are read while they are of those kinds; after one of another kind the
// line styles are not looked for. A shape whose first fill is of another kind, or with neither fill nor
// line, is not kept.
bool ReadShape(host::ByteReader r, uint16_t code, ShapeDef* shape) {
  shape->Id = r.U16();
  shape->Bounds = ReadRect(r);
  shape->BitmapId = 0;
  shape->Filled = shape->Gradient = shape->HasLine = false;
  shape->Color = GColor(255, 255, 255, 255);
  const bool alpha = code == 32;
  unsigned count = r.U8();
  if (count == 0xFF && code != 2) count = r.U16();
  bool lines = true;
  for (unsigned i = 0; i < count && lines && r.ok(); ++i) {
    const uint8_t fill = r.U8();
    if (fill == 0x00) {
      const GColor c = ReadColor(r, alpha);
      if (i == 0) shape->Color = c;
    } else if (fill == 0x41) {
      const uint16_t id = r.U16();
      SkipMatrix(r);
      if (i == 0) shape->BitmapId = id;
      if (i == 0 && id == 0) return false;
    } else if (fill == 0x10) {
      SkipMatrix(r);
      const unsigned n = r.U8() & 15u;
      if (n == 0) return false;
      GColor first, last;
      for (unsigned k = 0; k < n; ++k) {
        r.U8();  // ratio
        last = ReadColor(r, alpha);
        if (k == 0) first = last;
      }
      if (i == 0) shape->Color = first, shape->GradientEnd = last, shape->Gradient = true;
    } else if (i == 0) {
      return false;
    } else {
      lines = false;
    }
    if (i == 0) shape->Filled = true;
  }
  if (lines) {
    unsigned lineCount = r.U8();
    if (lineCount == 0xFF && code != 2) lineCount = r.U16();
    if (lineCount != 0 && r.ok()) {
      r.U16();  // width: the stand-in draws one pixel
      shape->LineColor = ReadColor(r, alpha);
      shape->HasLine = true;
    }
  }
  return r.ok() && (shape->Filled || shape->HasLine);
}

struct TextDef {
  uint16_t Id;
  GFxPlacedText Field;  // bounds in the definition's own space
};

// Copies a zero-terminated string of the tag into out (cut to fit); false when the tag ends first.
bool ReadString(host::ByteReader& r, char* out, size_t size) {
  size_t n = 0;
  for (;;) {
    const uint8_t c = r.U8();
    if (r.failed()) return false;
    if (c == 0) break;
    if (n + 1 < size) out[n++] = char(c);
  }
  out[n] = 0;
  return true;
}

// An edit-text definition: bounds, font height, colour, alignment, variable name and initial text.
bool ReadEditText(host::ByteReader r, TextDef* def) {
  def->Id = r.U16();
  GFxPlacedText& f = def->Field;
  f = GFxPlacedText();
  f.Bounds = ReadRect(r);
  const uint8_t flags1 = r.U8(), flags2 = r.U8();
  f.WordWrap = (flags1 & 0x40) != 0;
  if (flags1 & 0x01) r.U16();  // font id: every font is the host's
  if (flags2 & 0x80) {         // font class name
    char name[2];
    if (!ReadString(r, name, sizeof name)) return false;
  }
  if (flags1 & 0x01) f.FontHeight = float(r.U16());
  if (flags1 & 0x04) {
    uint8_t red = r.U8(), green = r.U8(), blue = r.U8(), alpha = r.U8();
    f.Color = GColor(red, green, blue, alpha);
  }
  if (flags1 & 0x02) r.U16();  // maximum length
  if (flags2 & 0x20) {
    f.Alignment = r.U8();
    r.Skip(8);  // margins, indent and leading
  }
  if (!ReadString(r, f.Variable, sizeof f.Variable)) return false;
  if ((flags1 & 0x80) && !ReadString(r, f.InitialText, sizeof f.InitialText)) return false;
  return r.ok();
}

struct PlaceInfo {
  unsigned Depth = 0;
  uint16_t Id = 0;
  GMatrix2D Matrix;
  unsigned ClipDepth = 0, BlendMode = 0;
};

// Steps over a colour transform with alpha (its own bytes).
void SkipCxform(host::ByteReader& r) {
  BitReader bits{r};
  const bool add = bits.Bits(1) != 0, mult = bits.Bits(1) != 0;
  const int n = int(bits.Bits(4));
  for (int i = 0; i < 4 * (int(add) + int(mult)); ++i) bits.Bits(n);
}

// A placement with a character (the second placement tag, 26, or the third, 70, without filters): its
// depth, id, the matrix's scale and translation, its clip depth and (third tag) its blend mode.
bool ReadPlace(host::ByteReader r, uint16_t code, PlaceInfo* place) {
  const uint8_t flags = r.U8();
  const uint8_t flags2 = code == 70 ? r.U8() : 0;
  place->Depth = r.U16();
  if (flags2 & 0x08) {  // class name
    char name[2];
    if (!ReadString(r, name, sizeof name)) return false;
  }
  if (!(flags & 0x02) || (flags2 & 0x01)) return false;
  place->Id = r.U16();
  GMatrix2D* m = &place->Matrix;
  m->SetIdentity();
  if (flags & 0x04) {
    BitReader bits{r};
    if (bits.Bits(1)) {
      int n = int(bits.Bits(5));
      m->M_[0][0] = float(bits.Signed(n)) / 65536.0f;
      m->M_[1][1] = float(bits.Signed(n)) / 65536.0f;
    }
    if (bits.Bits(1)) {
      int n = int(bits.Bits(5));
      bits.Signed(n);  // rotation and skew: the stand-in draws the bounds unrotated
      bits.Signed(n);
    }
    int n = int(bits.Bits(5));
    m->M_[0][2] = float(bits.Signed(n));
    m->M_[1][2] = float(bits.Signed(n));
  }
  if (flags & 0x08) SkipCxform(r);
  if (flags & 0x10) r.U16();  // ratio
  if (flags & 0x20) {         // name
    char name[2];
    if (!ReadString(r, name, sizeof name)) return false;
  }
  if (flags & 0x40) place->ClipDepth = r.U16();
  if (flags2 & 0x02) place->BlendMode = r.U8();
  return r.ok();
}

GRectF PlaceRect(const GRectF& b, const GMatrix2D& m) {
  float x0 = b.Left, y0 = b.Top, x1 = b.Right, y1 = b.Bottom;
  m.Transform(&x0, &y0);
  m.Transform(&x1, &y1);
  return GRectF{x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0};
}

// Puts an entry into a list kept by depth: an entry at the same depth is replaced; a full list keeps what
// it has.
template <typename T>
void PutByDepth(T* list, unsigned* count, unsigned max, const T& entry) {
  unsigned at = 0;
  while (at < *count && list[at].Depth < entry.Depth) ++at;
  if (at < *count && list[at].Depth == entry.Depth) {
    list[at] = entry;
    return;
  }
  if (*count == max) return;
  for (unsigned i = *count; i > at; --i) list[i] = list[i - 1];
  list[at] = entry;
  ++*count;
}

template <typename T>
void RemoveDepth(T* list, unsigned* count, unsigned depth) {
  for (unsigned i = 0; i < *count; ++i) {
    if (list[i].Depth != depth) continue;
    for (unsigned j = i + 1; j < *count; ++j) list[j - 1] = list[j];
    --*count;
    return;
  }
}

void Place(GFxMovieHeader* h, const ShapeDef* defs, unsigned defCount, const TextDef* texts,
           unsigned textCount, const PlaceInfo& place) {
  const unsigned depth = place.Depth;
  const uint16_t id = place.Id;
  const GMatrix2D& m = place.Matrix;
  for (unsigned i = 0; i < defCount; ++i) {
    if (defs[i].Id != id) continue;
    GFxPlacedShape placed;
    placed.Depth = depth;
    placed.Color = defs[i].Color;
    placed.BitmapId = defs[i].BitmapId;
    placed.Filled = defs[i].Filled;
    placed.Gradient = defs[i].Gradient;
    placed.GradientEnd = defs[i].GradientEnd;
    placed.HasLine = defs[i].HasLine;
    placed.LineColor = defs[i].LineColor;
    placed.ClipDepth = place.ClipDepth;
    placed.BlendMode = place.BlendMode;
    placed.Bounds = PlaceRect(defs[i].Bounds, m);
    RemoveDepth(h->Texts, &h->TextCount, depth);
    PutByDepth(h->Shapes, &h->ShapeCount, unsigned(GFxMovieHeader::MaxShapes), placed);
    return;
  }
  for (unsigned i = 0; i < textCount; ++i) {
    if (texts[i].Id != id) continue;
    GFxPlacedText placed = texts[i].Field;
    placed.Depth = depth;
    placed.Bounds = PlaceRect(placed.Bounds, m);
    const float scale = m.M_[1][1] < 0 ? -m.M_[1][1] : m.M_[1][1];
    placed.FontHeight *= scale;
    RemoveDepth(h->Shapes, &h->ShapeCount, depth);
    PutByDepth(h->Texts, &h->TextCount, unsigned(GFxMovieHeader::MaxTexts), placed);
    return;
  }
}

bool ReadBody(host::ByteReader& r, GFxMovieHeader* h) {
  ShapeDef defs[GFxMovieHeader::MaxShapes];
  unsigned defCount = 0;
  TextDef texts[GFxMovieHeader::MaxTexts];
  unsigned textCount = 0;
  bool firstFrame = true;
  BitReader bits{r};
  int n = int(bits.Bits(5));
  int32_t xmin = bits.Signed(n), xmax = bits.Signed(n), ymin = bits.Signed(n), ymax = bits.Signed(n);
  uint16_t rate = r.U16();
  h->FrameCount = r.U16();
  // A frame whose right (bottom) edge lies left of (above) its left (top) edge is damage, not a movie.
  if (r.failed() || rate == 0 || xmax < xmin || ymax < ymin) return false;
  h->FrameRate = float(rate) / 256.0f;
  h->Width = float(int64_t(xmax) - xmin) / 20.0f;
  h->Height = float(int64_t(ymax) - ymin) / 20.0f;
  while (!r.AtEnd()) {
    uint16_t code = r.U16();
    uint32_t length = code & 0x3F;
    if (length == 0x3F) length = r.U32();
    if (r.failed() || length > r.remaining()) return false;
    code >>= 6;
    if (code == 0) return true;  // end tag
    host::ByteReader tag(r.cursor(), length);
    if (code == 1) firstFrame = false;  // show frame
    if (firstFrame && (code == 2 || code == 22 || code == 32) && defCount < GFxMovieHeader::MaxShapes &&
        ReadShape(tag, code, &defs[defCount]))
      ++defCount;
    if (firstFrame && code == 37 && textCount < GFxMovieHeader::MaxTexts &&
        ReadEditText(tag, &texts[textCount]))
      ++textCount;
    PlaceInfo place;
    if (firstFrame && (code == 26 || code == 70) && ReadPlace(tag, code, &place))
      Place(h, defs, defCount, texts, textCount, place);
    if (code == GFx_BitmapFontTag) h->HasBitmapFont = true;
    if (firstFrame && code == 21 && !h->Compressed && length > 2 &&
        h->ImageCount < GFxMovieHeader::MaxImages) {
      GFxExternalImage& image = h->Images[h->ImageCount];
      image = GFxExternalImage();
      image.Id = tag.U16();
      image.Jpeg = true;
      image.JpegOffset = 8 + r.offset() + 2;  // the file's 8 header bytes, then the body's
      image.JpegSize = length - 2;
      if (image.Id != 0) ++h->ImageCount;
    }
    if (firstFrame && code == GFx_ExternalImageTag && h->ImageCount < GFxMovieHeader::MaxImages) {
      GFxExternalImage& image = h->Images[h->ImageCount];
      image.Id = tag.U16();
      image.Width = tag.U16();
      image.Height = tag.U16();
      if (ReadString(tag, image.FileName, sizeof image.FileName) && tag.ok() && image.Id != 0)
        ++h->ImageCount;
    }
    if (code == 9 && !h->HasBackground && length >= 3) {  // background colour, RGB
      size_t at = r.offset();
      uint8_t red = r.U8(), green = r.U8(), blue = r.U8();
      h->Background = GColor(red, green, blue, 255);
      h->HasBackground = true;
      r.Seek(at);
    }
    r.Skip(length);
  }
  return r.ok();
}

// Walks the tag list of a movie body (after the stage rectangle, frame rate and count) to the first tag of
// `wanted`; its body, or an empty reader (failed) when there is none or the list is damaged.
bool FindTag(host::ByteReader& r, uint16_t wanted, host::ByteReader* found) {
  BitReader bits{r};
  int n = int(bits.Bits(5));
  for (int i = 0; i < 4; ++i) bits.Signed(n);
  r.U16();
  r.U16();
  while (!r.AtEnd() && r.ok()) {
    uint16_t code = r.U16();
    uint32_t length = code & 0x3F;
    if (length == 0x3F) length = r.U32();
    if (r.failed() || length > r.remaining()) return false;
    code >>= 6;
    if (code == 0) return false;
    if (code == wanted) {
      *found = host::ByteReader(r.cursor(), length);
      return true;
    }
    r.Skip(length);
  }
  return false;
}

}  // namespace

GFxBitmapFont::~GFxBitmapFont() {
  GMemory::Free(pGlyphs);
  if (m_pInfo) m_pInfo->Release();
}

const GFxBitmapGlyph* GFxBitmapFont::Find(uint32_t code) const {
  unsigned lo = 0, hi = GlyphCount;
  while (lo < hi) {
    const unsigned mid = (lo + hi) / 2;
    if (pGlyphs[mid].Code < code)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < GlyphCount && pGlyphs[lo].Code == code ? &pGlyphs[lo] : nullptr;
}

GFxBitmapFont* GFx_ReadBitmapFont(const void* tag, size_t size) {
  host::ByteReader r(tag, size);
  r.U16();  // font id
  char name[64];
  if (!ReadString(r, name, sizeof name)) return nullptr;
  const unsigned pixelHeight = r.U16(), ascent = r.U16(), descent = r.U16();
  const unsigned width = r.U16(), height = r.U16(), count = r.U16();
  if (r.failed() || pixelHeight == 0 || width == 0 || height == 0 || width > 1024 || height > 1024 ||
      size_t(count) * 14 > r.remaining())
    return nullptr;
  GFxBitmapFont* font = new GFxBitmapFont();
  if (!font) return nullptr;
  font->Name = GFxString(name);
  font->PixelHeight = pixelHeight, font->Ascent = ascent, font->Descent = descent;
  font->Width = width, font->Height = height;
  font->pGlyphs =
      count ? static_cast<GFxBitmapGlyph*>(GMemory::Alloc(sizeof(GFxBitmapGlyph) * count)) : nullptr;
  bool ok = count == 0 || font->pGlyphs != nullptr;
  for (unsigned i = 0; ok && i < count; ++i) {
    GFxBitmapGlyph& g = font->pGlyphs[i];
    g.Code = r.U32();
    g.X = r.U16(), g.Y = r.U16();
    g.Width = r.U8(), g.Height = r.U8();
    g.Left = int8_t(r.U8()), g.Top = int8_t(r.U8());
    g.Advance16 = r.U16();
    ok = r.ok() && unsigned(g.X) + g.Width <= width && unsigned(g.Y) + g.Height <= height &&
         (i == 0 || g.Code > font->pGlyphs[i - 1].Code);
    font->GlyphCount = i + 1;
  }
  const uint32_t compressed = r.U32();
  ok = ok && r.ok() && compressed <= r.remaining();
  GImage* picture = ok ? GImage::CreateImage(GImageBase::Image_A_8, width, height) : nullptr;
  uint8_t* pixels = picture ? Inflate(r.cursor(), compressed, size_t(width) * height) : nullptr;
  if (pixels && picture->Pitch == width && picture->DataSize == width * height) {
    std::memcpy(picture->pData, pixels, size_t(width) * height);
    font->m_pInfo = new GImageInfo(picture, true);
  }
  GMemory::Free(pixels);
  if (picture) picture->Release();
  if (!font->m_pInfo) {
    font->Release();
    return nullptr;
  }
  return font;
}

GFxBitmapFont* GFx_ReadMovieFont(const void* data, size_t size) {
  host::ByteReader r(data, size);
  uint8_t sig[3] = {r.U8(), r.U8(), r.U8()};
  r.U8();
  const uint32_t length = r.U32();
  if (r.failed() || sig[1] != 'W' || sig[2] != 'S' || (sig[0] != 'F' && sig[0] != 'C') || length < 8)
    return nullptr;
  const size_t bodySize = length - 8;
  uint8_t* inflated = nullptr;
  host::ByteReader body;
  if (sig[0] == 'F') {
    if (bodySize > r.remaining()) return nullptr;
    body = host::ByteReader(r.cursor(), bodySize);
  } else {
    inflated = Inflate(r.cursor(), r.remaining(), bodySize);
    if (!inflated) return nullptr;
    body = host::ByteReader(inflated, bodySize);
  }
  host::ByteReader tag;
  GFxBitmapFont* font =
      FindTag(body, GFx_BitmapFontTag, &tag) ? GFx_ReadBitmapFont(tag.cursor(), tag.remaining()) : nullptr;
  GMemory::Free(inflated);
  return font;
}

bool GFx_ReadMovieHeader(const void* data, size_t size, GFxMovieHeader* header) {
  *header = GFxMovieHeader();
  host::ByteReader r(data, size);
  uint8_t sig[3] = {r.U8(), r.U8(), r.U8()};
  header->Version = r.U8();
  header->FileLength = r.U32();
  if (r.failed() || sig[1] != 'W' || sig[2] != 'S' || (sig[0] != 'F' && sig[0] != 'C')) return false;
  if (header->FileLength < 8) return false;
  header->Compressed = sig[0] == 'C';
  size_t bodySize = header->FileLength - 8;
  if (!header->Compressed) {
    // The bytes after the stated length (padding some tools add) are not the movie's.
    if (bodySize > r.remaining()) return false;
    host::ByteReader body(r.cursor(), bodySize);
    return ReadBody(body, header);
  }
  uint8_t* body = Inflate(r.cursor(), r.remaining(), bodySize);
  if (!body) return false;
  host::ByteReader br(body, bodySize);
  bool ok = ReadBody(br, header);
  GMemory::Free(body);
  return ok;
}

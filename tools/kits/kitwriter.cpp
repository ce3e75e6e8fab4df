// Minimal movie and video container writers.
#include "tools/kits/kitwriter.h"

#include <zlib.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace kitwriter {

namespace {

void U16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void U32(std::vector<uint8_t>& out, uint32_t v) {
  U16(out, v & 0xFFFF);
  U16(out, v >> 16);
}

// Packs values into bytes from the highest bit down, appending each full byte to `out`. While a
// partial byte is pending, nothing else may append to the same vector, so callers end each bit run
// with Flush before they write whole bytes again.
struct BitWriter {
  std::vector<uint8_t>& out;
  uint32_t byte = 0;
  int used = 0;
  void Bits(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      byte = (byte << 1) | ((v >> i) & 1);
      if (++used == 8) Flush();
    }
  }
  void Flush() {
    if (used == 0) return;
    // The unused low bits become zero: the five bits 01001 alone are written as 0x48. On a byte
    // boundary Flush adds nothing, so an extra call does no harm.
    out.push_back(uint8_t(byte << (8 - used)));
    byte = 0;
    used = 0;
  }
};

void Tag(std::vector<uint8_t>& out, uint16_t code, const std::vector<uint8_t>& body) {
  // The tag's code sits above a six-bit length. A length field of 0x3F announces a 32-bit length
  // after it, so a body of exactly 63 bytes already needs the long form. Code 9 with 3 bytes gives
  // 0x0243, stored as 43 02.
  if (body.size() < 0x3F) {
    U16(out, uint32_t(code << 6) | uint32_t(body.size()));
  } else {
    U16(out, uint32_t(code << 6) | 0x3F);
    U32(out, uint32_t(body.size()));
  }
  out.insert(out.end(), body.begin(), body.end());
}

// A font's metrics, glyphs and zlib picture, as the movie font tag and the HOME layout carry them.
void FontBody(std::vector<uint8_t>& b, const MovieFont& f) {
  for (uint16_t v : {f.pixelHeight, f.ascent, f.descent, f.width, f.height, uint16_t(f.glyphs.size())})
    U16(b, v);
  for (const MovieFontGlyph& g : f.glyphs) {
    U32(b, g.code);
    U16(b, g.x);
    U16(b, g.y);
    b.push_back(g.width);
    b.push_back(g.height);
    b.push_back(uint8_t(g.left));
    b.push_back(uint8_t(g.top));
    U16(b, g.advance16);
  }
  uLongf packed = compressBound(uLong(f.picture.size()));
  std::vector<uint8_t> z(packed);
  // compress takes the buffer's capacity in `packed` and leaves the real size there. On failure
  // the size becomes 0, so the font still has its length word but no picture bytes.
  if (compress(z.data(), &packed, f.picture.data(), uLong(f.picture.size())) != Z_OK) packed = 0;
  U32(b, uint32_t(packed));
  b.insert(b.end(), z.begin(), z.begin() + long(packed));
}

void Font(std::vector<uint8_t>& out, const MovieFont& f) {
  std::vector<uint8_t> b;
  U16(b, f.id);
  b.insert(b.end(), f.name.begin(), f.name.end());
  b.push_back(0);
  FontBody(b, f);
  Tag(out, 1001, b);
}

// Finds the smallest two's complement width that holds all the values, at least 1 and at most 31.
// A negative value is inverted first, so that only its significant bits count: 200 and -256 both
// need 9 bits, while -1 needs 1.
int SignedBits(std::initializer_list<int32_t> values) {
  int bits = 1;
  for (int32_t v : values) {
    uint32_t magnitude = v < 0 ? ~uint32_t(v) : uint32_t(v);
    while (bits < 31 && (magnitude >> (bits - 1)) != 0) ++bits;
  }
  return bits;
}

void Rect(std::vector<uint8_t>& out, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  const int bits = SignedBits({x0, x1, y0, y1});
  BitWriter w{out};
  w.Bits(uint32_t(bits), 5);
  // Bits takes just the low `bits` bits, so a negative coordinate goes out in two's complement
  // without special treatment.
  for (int32_t v : {x0, x1, y0, y1}) w.Bits(uint32_t(v), bits);
  w.Flush();
}

void Place(std::vector<uint8_t>& out, uint16_t depth, uint16_t id, int32_t x, int32_t y,
           uint16_t clipDepth = 0, uint8_t blendMode = 0) {
  // The flags promise a character id and a matrix, plus a clip depth where one is given. The
  // optional fields must follow in the order below: clip depth after the matrix, blend mode last.
  std::vector<uint8_t> place = {uint8_t(0x06 | (clipDepth != 0 ? 0x40 : 0))};
  if (blendMode != 0) place.push_back(0x02);  // the third tag's second flags: a blend mode
  U16(place, depth);
  U16(place, id);
  const int bits = SignedBits({x, y});
  BitWriter w{place};
  w.Bits(0, 1);  // no scale
  w.Bits(0, 1);  // no rotation
  w.Bits(uint32_t(bits), 5);
  w.Bits(uint32_t(x), bits);
  w.Bits(uint32_t(y), bits);
  w.Flush();
  if (clipDepth != 0) U16(place, clipDepth);
  if (blendMode != 0) place.push_back(blendMode);
  Tag(out, blendMode != 0 ? 70 : 26, place);
}

void Text(std::vector<uint8_t>& out, const MovieText& text) {
  std::vector<uint8_t> define;
  U16(define, text.id);
  Rect(define, text.left, text.right, text.top, text.bottom);
  // The constant bits announce the colour and the font, and the second byte announces the layout
  // block. Each announced field has to be written below, and the initial text only when bit 0x80
  // is set, or a reader would lose its place.
  const uint8_t flags1 = uint8_t((text.text.empty() ? 0 : 0x80) | (text.wordWrap ? 0x40 : 0) | 0x04 | 0x01);
  define.insert(define.end(), {flags1, 0x20});
  U16(define, 1);  // font id
  U16(define, text.fontHeight);
  define.insert(define.end(), {text.red, text.green, text.blue, text.alpha, text.align});
  for (int i = 0; i < 4; ++i) U16(define, 0);  // margins, indent, leading
  define.insert(define.end(), text.variable.begin(), text.variable.end());
  define.push_back(0);
  if (!text.text.empty()) {
    define.insert(define.end(), text.text.begin(), text.text.end());
    define.push_back(0);
  }
  Tag(out, 37, define);
  Place(out, text.depth, text.id, text.x, text.y);
}

void Image(std::vector<uint8_t>& out, const MovieImage& image) {
  std::vector<uint8_t> b;
  U16(b, image.id);
  U16(b, image.width);
  U16(b, image.height);
  b.insert(b.end(), image.fileName.begin(), image.fileName.end());
  b.push_back(0);
  Tag(out, 1002, b);
}

void Shape(std::vector<uint8_t>& out, const MovieShape& shape) {
  std::vector<uint8_t> define;
  U16(define, shape.id);
  Rect(define, shape.left, shape.right, shape.top, shape.bottom);
  // Matrices are empty (no scale, no rotation, no translation).
  define.push_back(shape.filled ? 1 : 0);
  if (shape.filled && shape.bitmapId != 0) {
    // 0x41 is the clipped bitmap fill. The zero byte after the id is a whole empty matrix: two
    // clear flags, a five-bit width of 0 and one padding bit.
    define.push_back(0x41);
    U16(define, shape.bitmapId);
    define.push_back(0x00);
  } else if (shape.filled && shape.gradient) {
    // A linear gradient with an empty matrix and two stops, the shape's colour at ratio 0 and the
    // end colour at ratio 255.
    define.insert(define.end(), {0x10, 0x00, 2, 0, shape.red, shape.green, shape.blue, 255, shape.endRed,
                                 shape.endGreen, shape.endBlue});
  } else if (shape.filled) {
    define.insert(define.end(), {0x00, shape.red, shape.green, shape.blue});
  }
  if (shape.lineWidth != 0) {
    define.push_back(1);
    U16(define, shape.lineWidth);
    // 0x11 gives fill and line indices one bit each, and the final 0 is the end record. No edge
    // records are written, so the rectangle's extent is carried by the bounds alone.
    define.insert(define.end(), {shape.lineRed, shape.lineGreen, shape.lineBlue, 0x11, 0});
  } else {
    define.insert(define.end(), {0, 0x10, 0});
  }
  Tag(out, 2, define);
  Place(out, shape.depth, shape.id, shape.x, shape.y, shape.clipDepth, shape.blendMode);
}

}  // namespace

std::vector<uint8_t> WriteMovie(const MovieDesc& desc) {
  std::vector<uint8_t> body;
  // One width serves all four header fields, so the larger side decides it. The default 12800
  // twips need 14 bits of magnitude, hence 15 with the sign bit.
  const uint32_t biggest = desc.widthTwips > desc.heightTwips ? desc.widthTwips : desc.heightTwips;
  int bits = 1;  // signed fields: one bit more than the magnitude needs
  while (bits < 31 && (biggest >> (bits - 1)) != 0) ++bits;
  BitWriter w{body};
  w.Bits(uint32_t(bits), 5);
  w.Bits(0, bits);
  w.Bits(desc.widthTwips, bits);
  w.Bits(0, bits);
  w.Bits(desc.heightTwips, bits);
  w.Flush();
  U16(body, desc.frameRate88);
  U16(body, desc.frameCount);
  if (desc.hasBackground) Tag(body, 9, {desc.red, desc.green, desc.blue});
  // Fonts and pictures come before the shapes and texts, so that a reader working front to back
  // has already met a bitmap when a shape's fill names its id.
  for (const MovieFont& font : desc.fonts) Font(body, font);
  for (const MovieImage& image : desc.images) Image(body, image);
  for (const auto& [id, jpeg] : desc.jpegs) {
    std::vector<uint8_t> b;
    U16(b, id);
    b.insert(b.end(), jpeg.begin(), jpeg.end());
    Tag(body, 21, b);
  }
  for (const MovieShape& shape : desc.shapes) Shape(body, shape);
  for (const MovieText& text : desc.texts) Text(body, text);
  for (uint32_t i = 0; i < desc.showFrames; ++i) Tag(body, 1, {});
  Tag(body, 0, {});

  std::vector<uint8_t> out = {uint8_t(desc.compressed ? 'C' : 'F'), 'W', 'S', desc.version};
  // The length covers the 8 header bytes and the body before compression, so it is the same for
  // both forms.
  U32(out, uint32_t(8 + body.size()));
  if (!desc.compressed) {
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
  uLongf packed = compressBound(uLong(body.size()));
  std::vector<uint8_t> z(packed);
  // Unlike a font picture that fails to pack, a failure here gives up the whole movie and returns
  // an empty vector.
  if (compress(z.data(), &packed, body.data(), uLong(body.size())) != Z_OK) return {};
  out.insert(out.end(), z.begin(), z.begin() + long(packed));
  return out;
}

uint8_t VideoLuma(uint32_t frame, uint32_t x, uint32_t y) { return uint8_t(frame + x + y); }
uint8_t VideoCb(uint32_t frame) { return uint8_t(128 + frame); }
uint8_t VideoCr(uint32_t frame) { return uint8_t(64 + frame); }

std::vector<uint8_t> WriteVideo(const VideoDesc& desc) {
  std::vector<uint8_t> out = {'T', 'V', 'I', 'D'};
  for (uint32_t v : {1u, desc.width, desc.height, desc.frames, desc.rateNumerator, desc.rateDenominator,
                     desc.sampleRate, desc.channels})
    U32(out, v);
  // Chroma planes are halved both ways and rounded up, so an odd side keeps its last column or
  // row: a width of 5 gives 3.
  const uint32_t cw = (desc.width + 1) / 2, ch = (desc.height + 1) / 2;
  for (uint32_t f = 0; f < desc.frames; ++f) {
    // The audio's byte count stands ahead of the picture planes, but the samples themselves follow
    // the planes.
    U32(out, desc.samplesPerFrame * desc.channels * 2);
    for (uint32_t y = 0; y < desc.height; ++y)
      for (uint32_t x = 0; x < desc.width; ++x) out.push_back(VideoLuma(f, x, y));
    out.insert(out.end(), size_t(cw) * ch, VideoCb(f));
    out.insert(out.end(), size_t(cw) * ch, VideoCr(f));
    for (uint32_t i = 0; i < desc.samplesPerFrame; ++i) {
      // The ramp wraps in 16 bits: sample 0 of frame 33 would be 33000 and is stored as -32536.
      int16_t sample = int16_t(f * 1000 + i);
      if (desc.toneHz != 0) {
        // Time is counted from the start of the video rather than of the frame, so the sine runs
        // on without a jump at frame borders.
        const double t = double(f * desc.samplesPerFrame + i) / double(desc.sampleRate);
        sample = int16_t(std::lround(6000.0 * std::sin(2.0 * 3.141592653589793 * desc.toneHz * t)));
      }
      for (uint32_t c = 0; c < desc.channels; ++c) U16(out, uint16_t(sample));
    }
  }
  return out;
}

}  // namespace kitwriter

#include <cstddef>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace kitwriter {

std::vector<uint8_t> WriteJpeg(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb,
                               int quality) {
  // A larger buffer is accepted and its surplus ignored; a smaller one would let the row pointers
  // below run past its end.
  if (width == 0 || height == 0 || rgb.size() < size_t(width) * height * 3) return {};
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // TRUE limits the quantisation tables to baseline range, even at very low quality.
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (info.next_scanline < height) {
    JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + size_t(info.next_scanline) * width * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  // The memory destination allocated this buffer, and destroying the compressor does not release
  // it. It must be freed here, after the copy into `out`.
  std::free(buffer);
  return out;
}

}  // namespace kitwriter

namespace kitwriter {

std::vector<uint8_t> WriteFlashPackage(const std::vector<PackageEntry>& entries, int32_t valid) {
  std::vector<uint8_t> out;
  U32(out, uint32_t(valid));
  U32(out, uint32_t(entries.size()));
  uint32_t offset = 0;
  for (const PackageEntry& e : entries) {
    std::string name = e.name;
    // A name of 64 bytes or more fills the field and has no terminator.
    name.resize(64, '\0');
    out.insert(out.end(), name.begin(), name.end());
    U32(out, uint32_t(e.data.size()));
    // Offsets count from the start of the data area, not of the file: entries of 10 and 6 bytes
    // get 0 and 10. The second loop must therefore keep the directory's order and add no padding.
    U32(out, offset);
    offset += uint32_t(e.data.size());
  }
  for (const PackageEntry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

std::vector<uint8_t> WriteClipContainer(uint32_t version, const std::vector<ClipImage>& images,
                                        const std::vector<uint8_t>& movie, uint32_t skippedWords) {
  std::vector<uint8_t> out = {'C', 'L', 'I', 'P'};
  U32(out, version);
  U32(out, uint32_t(movie.size()));
  U32(out, uint32_t(images.size()));
  // Version 3 puts its extra word before the skipped-word count that version 2 introduced, so both
  // tests run for version 3 and their order matters.
  if (version >= 3) U32(out, 0);
  if (version >= 2) {
    U32(out, skippedWords);
    for (uint32_t i = 0; i < skippedWords; ++i) U32(out, i);
  }
  for (const ClipImage& image : images) {
    std::string name = image.name;
    name.resize(64, '\0');
    out.insert(out.end(), name.begin(), name.end());
    U32(out, uint32_t(image.data.size()));
    U32(out, image.width);
    U32(out, image.height);
    out.insert(out.end(), 1024, 0);
    std::vector<uint8_t> packed = image.compressed;
    // Bytes given ready-made go out untouched, while the size written above still comes from
    // `data`, so the two can be made to disagree.
    if (packed.empty() && !image.data.empty()) {
      uLongf n = compressBound(uLong(image.data.size()));
      packed.resize(n);
      compress(packed.data(), &n, image.data.data(), uLong(image.data.size()));
      // compress has replaced the upper bound in `n` with the real size; without this cut the
      // unused tail would be stored too.
      packed.resize(n);
    }
    U32(out, uint32_t(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  out.insert(out.end(), movie.begin(), movie.end());
  return out;
}

namespace {

// Drops the low bits of each channel without rounding: 255, 128, 0 becomes 0xFC00.
uint16_t Rgb565(const uint8_t* p) { return uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3); }

void Expand565(uint16_t c, int out[3]) {
  // Multiplying before dividing keeps the full range, so 31 maps to 255 and 16 to 131.
  out[0] = ((c >> 11) & 31) * 255 / 31;
  out[1] = ((c >> 5) & 63) * 255 / 63;
  out[2] = (c & 31) * 255 / 31;
}

// One 4 x 4 block: its darkest and brightest colours as the ends, each texel the nearest of the four.
void DxtBlock(std::vector<uint8_t>& out, uint32_t width, const std::vector<uint8_t>& rgb, uint32_t x0,
              uint32_t y0) {
  uint16_t hi = 0, lo = 0xFFFF;
  // These starting sums lie outside the range of any texel, so the first one sets both ends. On a
  // tie the earlier texel stays.
  int hiSum = -1, loSum = 1 << 30;
  for (uint32_t y = y0; y < y0 + 4; ++y)
    for (uint32_t x = x0; x < x0 + 4; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      const int sum = p[0] + p[1] + p[2];
      if (sum > hiSum) hiSum = sum, hi = Rgb565(p);
      if (sum < loSum) loSum = sum, lo = Rgb565(p);
    }
  // DXT1 selects its four-colour mode by the first end being numerically greater, which need not
  // agree with brightness. Pure green (0x07E0, sum 255) is brighter than a red of 200 (0xC800) yet
  // smaller as a number, so the ends are swapped.
  if (hi < lo) std::swap(hi, lo);
  int palette[4][3];
  Expand565(hi, palette[0]);
  Expand565(lo, palette[1]);
  for (int c = 0; c < 3; ++c) {
    // Equal ends select the other mode, where index 3 means black or transparent. Filling the
    // whole palette with one colour makes every distance tie, and the strict comparison below then
    // keeps index 0.
    palette[2][c] = hi > lo ? (2 * palette[0][c] + palette[1][c]) / 3 : palette[0][c];
    palette[3][c] = hi > lo ? (palette[0][c] + 2 * palette[1][c]) / 3 : palette[0][c];
  }
  U16(out, hi);
  U16(out, lo);
  for (uint32_t y = y0; y < y0 + 4; ++y) {
    uint32_t row = 0;
    for (uint32_t x = x0; x < x0 + 4; ++x) {
      const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      int best = 0, bestDistance = 1 << 30;
      for (int i = 0; i < 4; ++i) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d += (p[c] - palette[i][c]) * (p[c] - palette[i][c]);
        if (d < bestDistance) bestDistance = d, best = i;
      }
      row |= uint32_t(best) << (2 * (x - x0));
    }
    out.push_back(uint8_t(row));
  }
}

}  // namespace

std::vector<uint8_t> WriteDxt1(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> out;
  // DxtBlock reads full 4 x 4 blocks without bounds checks and relies on this test. A picture that
  // fails it yields an empty result.
  if (width % 4 != 0 || height % 4 != 0 || rgb.size() != size_t(width) * height * 3) return out;
  for (uint32_t y = 0; y < height; y += 4)
    for (uint32_t x = 0; x < width; x += 4) DxtBlock(out, width, rgb, x, y);
  return out;
}

std::vector<uint8_t> WriteHomeLayout(const std::vector<std::string>& texts, const MovieFont& font) {
  std::vector<uint8_t> b = {'H', 'B', 'M', 'L'};
  U32(b, 1);
  U16(b, uint32_t(texts.size()));
  for (const std::string& t : texts) {
    // Texts carry a 16-bit length in bytes and no terminator, so multi-byte UTF-8 characters count
    // more than once.
    U16(b, uint32_t(t.size()));
    b.insert(b.end(), t.begin(), t.end());
  }
  FontBody(b, font);
  return b;
}

std::vector<uint8_t> WriteTextPackage(int32_t languages, const std::vector<TextEntry>& entries) {
  std::vector<uint8_t> out;
  U32(out, uint32_t(languages));
  U32(out, uint32_t(entries.size()));
  auto string = [&](const std::u16string& s) {
    // The length is in bytes and includes the terminator: a two-character string gives 6, and an
    // empty one gives 2.
    U16(out, uint32_t((s.size() + 1) * 2));
    for (char16_t c : s) U16(out, c);
    U16(out, 0);
  };
  for (const TextEntry& e : entries) {
    string(e.key);
    // Every entry must hold exactly `languages` strings, as nothing in it states their number.
    // Missing translations are written as empty strings and surplus ones are left out.
    for (int32_t l = 0; l < languages; ++l) string(size_t(l) < e.texts.size() ? e.texts[size_t(l)] : u"");
  }
  return out;
}

}  // namespace kitwriter

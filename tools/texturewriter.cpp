/*
 * Assembles texture files and their payloads as byte strings in memory, with no state kept between
 * calls. A payload builder makes the image part, which TextureFile or TextureStreamFile then joins
 * to the trailer. Multi-byte fields are little-endian, except for four-byte palette colours.
 * Dimensions, formats and pixel lengths are written as given and not checked against each other,
 * so the caller must keep them consistent.
 */
#include "tools/texturewriter.h"

#include "platform/host/bytes.h"
#include "tools/bigwriter.h"

namespace tools {

// The fields add up to 32 bytes with no padding, so their order and widths are the layout itself.
std::string TrailerBytes(const TextureTrailer& t) {
  host::ByteBuffer b;
  b.U32LE(t.mark);
  b.U16LE(t.flags);
  b.U8(t.kind);
  b.U8(t.format);
  b.U16LE(t.width);
  b.U16LE(t.height);
  b.U32LE(t.kept);
  b.U32LE(t.fontDesc);
  b.U32LE(t.magic0);
  b.U32LE(t.magic1);
  b.U32LE(t.magic2);
  return b.data();
}

// Here the trailer comes last, after the payload. Only kind 10 gets a header in front.
std::string TextureFile(const TextureTrailer& t, std::string_view payload) {
  std::string s = t.kind == 10 ? InFileHeader(1) : std::string();
  s.append(payload);
  s.append(TrailerBytes(t));
  return s;
}

// The stream form puts the trailer before the payload, behind the key, and adds no header even for
// kind 10.
std::string TextureStreamFile(uint32_t key, const TextureTrailer& t, std::string_view payload) {
  host::ByteBuffer b;
  b.U32LE(key);
  std::string s = b.data();
  s.append(TrailerBytes(t));
  s.append(payload);
  return s;
}

std::string TgaPayload(uint16_t width, uint16_t height, uint8_t bpp, std::string_view pixels, bool rle,
                       uint16_t mapLength, uint8_t mapBits, std::string_view colourMap) {
  host::ByteBuffer b;
  b.U8(0);                        // no identification field
  b.U8(mapLength != 0 ? 1 : 0);   // colour map type
  b.U8(rle ? 10 : 2);             // image type
  b.U16LE(0);                     // first map entry
  b.U16LE(mapLength);
  b.U8(mapBits);
  b.U16LE(0);
  b.U16LE(0);
  b.U16LE(width);
  b.U16LE(height);
  b.U8(bpp);
  b.U8(0);
  b.Str(colourMap);
  // Rounding up gives whole bytes per pixel: 15 bits make 2 bytes.
  b.Str(rle ? TgaRle(pixels, (bpp + 7u) / 8u) : std::string(pixels));
  return b.data();
}

// Greedy run-length packing: the pixels A A A B C C, one byte each, become 82 A, 00 B, 81 C.
// `pixelBytes` must not be zero, and bytes after the last whole pixel are dropped.
std::string TgaRle(std::string_view pixels, uint32_t pixelBytes) {
  std::string out;
  const size_t n = pixels.size() / pixelBytes;
  auto px = [&](size_t i) { return pixels.substr(i * pixelBytes, pixelBytes); };
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && px(i + run) == px(i)) ++run;
    if (run >= 2) {
      // The top bit marks a run and the low seven bits hold the count less one, hence the limit of
      // 128 pixels.
      out.push_back(static_cast<char>(0x80 | (run - 1)));
      out.append(px(i));
      i += run;
      continue;
    }
    // A literal stops before a pixel that equals its successor, so that the pair opens the next
    // run.
    size_t lit = 1;
    while (i + lit < n && lit < 128 && !(i + lit + 1 < n && px(i + lit) == px(i + lit + 1))) ++lit;
    out.push_back(static_cast<char>(lit - 1));
    out.append(pixels.substr(i * pixelBytes, lit * pixelBytes));
    i += lit;
  }
  return out;
}

std::string BmpPayload(uint32_t width, uint32_t height, uint16_t bpp, std::string_view pixels) {
  host::ByteBuffer b;
  b.Str("BM");
  // 54 is the 14-byte file header plus the 40-byte info header; the pixels follow directly, so
  // rows must arrive already padded to four bytes.
  b.U32LE(static_cast<uint32_t>(54 + pixels.size()));
  b.U32LE(0);
  b.U32LE(54);
  b.U32LE(40);
  b.U32LE(width);
  b.U32LE(height);
  b.U16LE(1);
  b.U16LE(bpp);
  b.U32LE(0);
  b.U32LE(static_cast<uint32_t>(pixels.size()));
  b.U32LE(2835);
  b.U32LE(2835);
  b.U32LE(0);
  b.U32LE(0);
  b.Str(pixels);
  return b.data();
}

// Sums the base image and `levels` further levels. Format 5 at 16x16 with 2 levels gives 128 + 32
// + 32 = 192, as a side of 8 or less is not halved again.
uint32_t OtxLevelBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t levels) {
  static constexpr uint8_t kBpp[13] = {32, 8, 4, 8, 8, 4, 8, 8, 4, 4, 8, 4, 4};
  // Must precede the table lookup, which has entries for formats 0 to 12 only.
  if (format > 12) return 0;
  uint64_t total;
  double perPixel;
  if (format == 5 || format == 12) {
    total = static_cast<uint64_t>(width / 4) * (height / 4) * 8;
    perPixel = 0.5;
  } else if (format == 6 || format == 7) {
    total = static_cast<uint64_t>(width / 4) * (height / 4) * 16;
    perPixel = 1.0;
  } else {
    total = static_cast<uint64_t>(width) * height * kBpp[format] / 8;
    perPixel = format == 0 ? 4.0 : kBpp[format] / 8.0;
  }
  uint64_t w = width, h = height;
  for (uint32_t i = 0; i < levels; ++i) {
    if (w > 8) w /= 2;
    if (h > 8) h /= 2;
    total = static_cast<uint64_t>(static_cast<double>(total) + static_cast<double>(w * h) * perPixel);
  }
  return static_cast<uint32_t>(total);
}

// Version 0 is the version word alone. The optional fields shift what follows them, so a reader
// needs version and format to find the pixels.
std::string OtxPayload(const OtxHeader& h, std::string_view pixels) {
  host::ByteBuffer b;
  b.U32LE(h.version);
  if (h.version == 0) return b.data();
  b.U32LE(h.format);
  b.U32LE(h.width);
  b.U32LE(h.height);
  b.U32LE(h.levels);
  if (h.version >= 3) b.F32LE(h.lod);
  if (h.format == 1 || h.format == 2) b.U32LE(h.paletteKey);
  b.Str(pixels);
  if (h.version >= 2) b.U32LE(h.trailing);
  return b.data();
}

std::string RawPalettePayload(uint32_t raw, uint32_t palette) {
  host::ByteBuffer b;
  b.U32LE(raw);
  b.U32LE(palette);
  return b.data();
}

std::string RawPalettePayload(uint32_t raw, uint32_t palette, uint32_t alternative) {
  host::ByteBuffer b;
  b.U32LE(raw);
  b.U32LE(palette);
  b.U32LE(alternative);
  return b.data();
}

std::string ProceduralPayload(uint16_t flags, uint16_t width, uint16_t height, uint16_t type,
                              std::string_view extra) {
  host::ByteBuffer b;
  // A constant: it does not grow with `extra`.
  b.U32LE(12);
  b.U16LE(flags);
  b.U16LE(width);
  b.U16LE(height);
  b.U16LE(type);
  b.Str(extra);
  return b.data();
}

// Two frames take 24 bytes, or 19 in the stream form, which leaves out the padding. The count is
// one byte, so pass at most 255 frames.
std::string AnimatedPayload(uint16_t value, const std::vector<AnimFrame>& frames, bool streamForm) {
  host::ByteBuffer b;
  b.U32LE(0);
  b.U16LE(value);
  b.U8(static_cast<uint8_t>(frames.size()));
  if (!streamForm) b.U8(0);
  for (const AnimFrame& f : frames) {
    b.U32LE(f.key);
    b.U16LE(f.duration);
    if (!streamForm) b.U16LE(0);
  }
  return b.data();
}

std::string SpriteGenPayload(const SpriteGenDesc& d) {
  host::ByteBuffer b;
  b.U32LE(d.id0);
  b.U32LE(d.id1);
  b.U32LE(d.textureKey);
  b.U16LE(d.flags);
  // Only the low 16 bits of the id are kept.
  b.U16LE(static_cast<uint16_t>(d.textureId));
  b.F32LE(d.size);
  b.F32LE(d.normalOffset);
  b.U32LE(d.reserved0);
  b.F32LE(d.jitter);
  b.F32LE(d.sizeJitter);
  b.F32LE(d.distanceFactor);
  b.F32LE(d.maxStretch);
  b.U32LE(d.bumpKey);
  b.U32LE(d.bumpMap);
  b.F32LE(d.reserved1);
  b.F32LE(d.normalJitter);
  b.U32LE(d.reserved2);
  return b.data();
}

// 0x11223344 is written as 44 33 22 with three bytes per colour, and as 11 22 33 44 with any other
// value.
std::string PaletteFile(const std::vector<uint32_t>& colours, uint32_t bytesPerColour, uint32_t size) {
  std::string s;
  for (uint32_t c : colours) {
    if (bytesPerColour == 3) {
      s.push_back(static_cast<char>(c));
      s.push_back(static_cast<char>(c >> 8));
      s.push_back(static_cast<char>(c >> 16));
    } else {
      for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(c >> shift));
    }
  }
  // `size` is a minimum: shorter data is zero-filled, longer data is never cut.
  if (s.size() < size) s.resize(size, '\0');
  return s;
}

std::string FontDescriptorFile(const std::vector<FontGlyph>& glyphs, const std::vector<FontMetric>& metrics,
                               bool withMetrics) {
  host::ByteBuffer b;
  b.Str("FONTDESC");
  b.U32LE(withMetrics ? 1 : 0);
  for (const FontGlyph& g : glyphs) {
    b.U32LE(g.code);
    b.F32LE(g.left);
    b.F32LE(g.top);
    b.F32LE(g.right);
    b.F32LE(g.bottom);
  }
  // Ends the glyph list in the place of a code, so no glyph may use this value.
  b.U32LE(0xFFFFFFFFu);
  if (withMetrics) {
    for (const FontMetric& m : metrics) {
      b.U32LE(m.code);
      b.F32LE(m.first);
      b.F32LE(m.second);
    }
  }
  // Written even without metrics, so two end marks then stand together.
  b.U32LE(0xFFFFFFFFu);
  return b.data();
}

}  // namespace tools

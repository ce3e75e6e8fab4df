/*
 * Writes pictures as one big-endian TPL file in a single forward pass. All offsets are worked out
 * from the picture count and sizes before the parts they point to are written, so the table, the
 * headers and the texels have to keep the same picture order and the exact sizes assumed.
 */
#include "tools/tplwriter.h"

#include "platform/host/bytes.h"

namespace tools {

namespace {

constexpr uint32_t kVersion = 0x0020AF30;
constexpr uint32_t kRgb5a3 = 5;
constexpr uint32_t kHeaderBytes = 64;

}  // namespace

uint16_t TplRgb5a3(uint32_t rgba) {
  const uint32_t r = rgba >> 24, g = (rgba >> 16) & 0xFF, b = (rgba >> 8) & 0xFF, a = rgba & 0xFF;
  // From 0xE0 up the three alpha bits would all be set, so the pixel counts as opaque and bit 15
  // marks the five-bit form. 0xFF8000FF gives 0xFE00; with alpha 0x80 it gives 0x4F80.
  if (a >= 0xE0) return static_cast<uint16_t>(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
  return static_cast<uint16_t>((a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
}

// A zero width or height also gives an empty string, while an empty list gives the 12-byte header
// alone.
std::string TplFile(const std::vector<TplPicture>& pictures) {
  for (const TplPicture& p : pictures)
    if (p.width == 0 || p.height == 0 || p.width % 4 != 0 || p.height % 4 != 0 ||
        p.pixels.size() != static_cast<size_t>(p.width) * p.height)
      return {};
  const auto count = static_cast<uint32_t>(pictures.size());
  host::ByteBuffer b;
  b.U32BE(kVersion);
  b.U32BE(count);
  b.U32BE(12);
  // With two pictures the table ends at 28, the headers lie at 28 and 92, and the texels start at
  // 156.
  const uint32_t headers = 12 + 8 * count;
  for (uint32_t i = 0; i < count; ++i) {
    b.U32BE(headers + kHeaderBytes * i);
    b.U32BE(0);  // no colour table
  }
  uint32_t texels = headers + kHeaderBytes * count;
  for (const TplPicture& p : pictures) {
    // Height goes before width.
    b.U16BE(p.height);
    b.U16BE(p.width);
    b.U32BE(kRgb5a3);
    b.U32BE(texels);
    for (int k = 0; k < 4; ++k) b.U32BE(k < 2 ? 0 : 1);  // wrap s and t clamped, linear filters
    b.U32BE(0);                                          // LOD bias
    for (int k = 0; k < 4; ++k) b.U8(0);                 // edge LOD, min and max LOD, unpacked
    for (int k = 0; k < 28; ++k) b.U8(0);                // to the next header
    texels += 2u * p.width * p.height;
  }
  for (const TplPicture& p : pictures)
    for (uint32_t ty = 0; ty < p.height; ty += 4)
      for (uint32_t tx = 0; tx < p.width; tx += 4)
        for (uint32_t y = ty; y < ty + 4; ++y)
          for (uint32_t x = tx; x < tx + 4; ++x) b.U16BE(TplRgb5a3(p.pixels[static_cast<size_t>(y) * p.width + x]));
  return b.data();
}

}  // namespace tools

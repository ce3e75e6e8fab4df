// Makes small TPL files for tests: textures of a given size and format whose texels are a byte pattern.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/host/bytes.h"

namespace tpl_writer {

struct Texture {
  uint16_t width;
  uint16_t height;
  uint32_t format;
  uint8_t fill;  // texel byte i is fill + i
};

inline std::string Make(const std::vector<Texture>& textures) {
  host::ByteBuffer b;
  const uint32_t count = static_cast<uint32_t>(textures.size());
  b.U32BE(0x0020AF30);
  b.U32BE(count);
  b.U32BE(12);
  const uint32_t headers = 12 + 8 * count;
  for (uint32_t i = 0; i < count; ++i) {
    b.U32BE(headers + 64 * i);
    b.U32BE(0);
  }
  uint32_t texels = headers + 64 * count;
  std::vector<uint32_t> sizes;
  for (const Texture& t : textures) {
    const uint32_t size = GXGetTexBufferSize(t.width, t.height, t.format, GX_FALSE, 0);
    b.U16BE(t.height);
    b.U16BE(t.width);
    b.U32BE(t.format);
    b.U32BE(texels);
    for (int k = 0; k < 4; ++k) b.U32BE(0);  // wrap and filters
    b.U32BE(0);                              // LOD bias
    b.U32BE(0);                              // edge LOD, min LOD, max LOD, unpacked
    for (int k = 0; k < 28; ++k) b.U8(0);    // to the next 64-byte header
    texels += size;
    sizes.push_back(size);
  }
  for (size_t i = 0; i < textures.size(); ++i)
    for (uint32_t k = 0; k < sizes[i]; ++k) b.U8(static_cast<uint8_t>(textures[i].fill + k));
  return b.data();
}

// The banner image and icon the save manager expects: 192x64 and 48x48 in RGB5A3.
inline std::string BannerIcons() {
  return Make({{192, 64, GX_TF_RGB5A3, 0x11}, {48, 48, GX_TF_RGB5A3, 0x77}});
}

}  // namespace tpl_writer

// A writer of TPL texture files (the format the strap screens and the save banner read): big-endian,
// a header, a table of descriptors, a 64-byte header per texture and the texels, in GX's 4 x 4 tiles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// A picture of `width` x `height` pixels (both multiples of 4), row by row from the top, each pixel
// 0xRRGGBBAA.
struct TplPicture {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint32_t> pixels;
};

// The pixel as RGB5A3: opaque pixels keep five bits a channel, the others three bits of alpha and four
// a channel.
uint16_t TplRgb5a3(uint32_t rgba);

// A TPL file holding the pictures in RGB5A3; empty when a picture's size is not a multiple of 4 or its
// pixels do not match its size.
std::string TplFile(const std::vector<TplPicture>& pictures);

}  // namespace tools

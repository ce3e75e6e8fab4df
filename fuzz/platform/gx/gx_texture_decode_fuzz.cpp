// Decodes mutated texel data in the format, size and colour table the first bytes give.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint32_t fmt = data[0];
  // Up to 64 x 64: every block layout and edge shows at that size, and larger outputs only cost time.
  const uint32_t w = 1 + ((data[1] | ((data[2] & 1) << 8)) & 63);
  const uint32_t h = 1 + ((data[3] | ((data[4] & 1) << 8)) & 63);
  const uint32_t tlutFmt = data[5] % 3;
  const uint32_t bytes =
      GXGetTexBufferSize(static_cast<uint16_t>(w), static_cast<uint16_t>(h), fmt, GX_FALSE, 0);
  std::vector<uint8_t> texels(bytes + 1, 0);
  std::memcpy(texels.data(), data + 6, size - 6 < bytes ? size - 6 : bytes);
  std::vector<uint16_t> tlut(16, 0x8421);
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  GXHostDecodeTexture(texels.data(), w, h, fmt, tlut.data(), tlutFmt, static_cast<uint32_t>(tlut.size()),
                      out.data());
  return 0;
}

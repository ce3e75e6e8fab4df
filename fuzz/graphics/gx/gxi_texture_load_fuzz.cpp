// Loads a texture whose description the first bytes give (size, depth, format, levels, mask split) over
// the rest as pixel data, then a palette from the same bytes, and makes the texture colour-indexed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/gx/GXItexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  static bool ready = GXI_l_Texture_Init(nullptr, 4, 0) == 1;
  if (!ready) return 0;
  const uint16_t w = static_cast<uint16_t>(data[0] | (data[1] & 3) << 8);
  const uint16_t h = static_cast<uint16_t>(data[2] | (data[3] & 3) << 8);
  const uint8_t depths[4] = {4, 8, 32, 16};
  const uint8_t bpp = depths[data[4] & 3];
  const uint8_t format = (data[4] & 4) ? GXI_Cuc_SourceDXT1 : 0;
  const uint8_t levels = data[5] & 7;
  const float bias = (data[5] & 8) ? -2.0f : 0.0f;
  std::vector<uint8_t> pixels(data + 9, data + size);
  const size_t split = pixels.size() * data[6] / 256;
  GXI_tdst_TextureDesc d = {w, h, bpp, format, levels, bias, pixels.data(), static_cast<uint32_t>(split),
                            (data[7] & 1) ? pixels.data() + split : nullptr, static_cast<uint32_t>(pixels.size() - split)};
  GXI_Texture_Load(nullptr, &d, data[8] & 3);
  const GXI_tdst_Palette pal = {static_cast<uint32_t>(data[7] >> 1), pixels.data(), static_cast<uint32_t>(pixels.size() / 4)};
  GXI_Palette_Load(nullptr, &pal, data[8] >> 4);
  GXI_Set_Texture_Palette(nullptr, (data[8] >> 2) & 3, data[8] & 3, data[8] >> 4, -1);
  GXI_SetAnimatedTexture((data[8] >> 2) & 3, data[8] & 3);
  GXI_Texture_Unload(nullptr, (data[7] >> 3) & 3);
  return 0;
}

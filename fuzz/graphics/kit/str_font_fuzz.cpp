// Reads a mutated font descriptor file into a font entry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/kit/STRfont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> bytes(data, data + size);
  STR_tdst_FontDesc_ entry = {};
  STR_b_LoadFontDescriptorBuffer(&entry, bytes.data(), static_cast<uint32_t>(bytes.size()));
  return 0;
}

// Loads a mutated Flash texture modifier payload and makes its texture.
#include <cstddef>
#include <cstdint>

#include "ui/MDF_FlashTex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MDF_FlashTex modifier(nullptr, nullptr);
  if (modifier.Load(data, uint32_t(size)) != 0) modifier.Reinit();
  return 0;
}

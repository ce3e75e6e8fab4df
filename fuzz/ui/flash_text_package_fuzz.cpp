// Reads a mutated text package for each language and looks its first key up.
#include <cstddef>
#include <cstdint>

#include "ui/FlashLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  for (uint32_t language = 0; language < 3; ++language) {
    auto* config = new FontConfig();
    FontConfig_ReadTextPackage(data, uint32_t(size), language, config);
    char16_t out[64];
    config->GetTranslationItem(u"ID_PLAY", out, 64);
    config->Release();
  }
  return 0;
}

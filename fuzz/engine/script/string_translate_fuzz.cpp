// A script string with text identifiers translated into a wide string; the input must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/script/AI.h"
#include "engine/script/AIfunctions_ui.h"

namespace {

// Answers by the key's length: a translation that fills the whole capacity, one that does not fit, or none.
void Translate(const char16_t* key, char16_t* out, uint32_t capacity) {
  uint32_t n = 0;
  while (key[n] != 0) ++n;
  if (n % 3 == 0) {
    for (uint32_t i = 0; i < capacity; ++i) out[i] = u'T';
  } else if (n % 3 == 1) {
    for (uint32_t i = 0; i < n && i < capacity; ++i) out[i] = key[i];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The interface manager's forwards, with and without the font configuration's translation.
  static const AI_tdst_InterfaceForwards_ kWith = [] {
    AI_tdst_InterfaceForwards_ f = AI_gst_ManagerInterfaceForwards;
    f.pfn_GetTranslationItem = &Translate;
    return f;
  }();
  static const AI_tdst_InterfaceForwards_ kWithout = [] {
    AI_tdst_InterfaceForwards_ f = AI_gst_ManagerInterfaceForwards;
    f.pfn_GetTranslationItem = nullptr;
    return f;
  }();
  AI_SetInterfaceForwards((size % 2) != 0 ? &kWith : &kWithout);
  std::vector<char> text(data, data + size);
  text.push_back(0);
  const std::vector<char> before = text;
  AI_STRING_Translate(text.data());
  if (text != before) std::abort();
  AI_FreeGPPFlashStrings();
  return 0;
}

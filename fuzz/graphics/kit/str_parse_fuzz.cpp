// Parses a mutated text (escape codes and all) into a text object's letters, lays the string out and
// checks that the letter count a text needs is the count it gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/kit/STRstruct.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // cut at the first zero
  static STR_tdst_Struct_* object = STR_pst_Create(256);
  if (object == nullptr) return 0;
  STR_tdst_Letter_ letters[512];
  const int32_t needed = STR_l_GetStringLength(text.c_str());
  const int32_t parsed = STR_ParseString(object, letters, text.c_str(), 512, 0.05f, 0.05f, 0xFFFFFFFFu);
  if (needed <= 512 && parsed != needed) std::abort();
  STR_SetStringOf(object, nullptr, static_cast<int32_t>(size % 64), text.c_str());
  STR_InsertStringOf(object, nullptr, static_cast<int32_t>(size % 64), -1, text.c_str());
  STR_InsertStringOf(object, nullptr, 0, 1, text.c_str());
  return 0;
}

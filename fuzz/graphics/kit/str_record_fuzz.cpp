// Reads a 2D-text graphic-object record (its letter count) from the bytes after the first, whose low bit
// says whether the load stream's binary form is read; the text object made is then freed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/LOAread.h"
#include "graphics/kit/STRstruct.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t speed = LOA_gb_SpeedMode;
  LOA_gb_SpeedMode = data[0] & 1;
  std::vector<char> record(data + 1, data + size);
  char* cursor = record.data();
  GRO_tdst_Struct_ header{};
  STR_tdst_Struct_* text = STR_p_CreateFromBuffer(&header, &cursor, record.data() + record.size(), nullptr, 0);
  if (cursor < record.data() || cursor > record.data() + record.size()) __builtin_trap();
  if (text != nullptr) {
    // Every letter the record asked for is there to write.
    for (uint32_t i = 0; i < text->ul_NbLetters; ++i) text->dst_Letter[i] = STR_tdst_Letter_{};
    STR_Free(text);
  }
  LOA_ClearReadError();
  LOA_gb_SpeedMode = speed;
  return 0;
}

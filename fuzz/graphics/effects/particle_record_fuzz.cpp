// Reads a mutated particle generator record: the first byte is the header version, the rest the record's
// body; the loader's pending object references are resolved (no archive knows the keys) and the
// definition is released.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "graphics/effects/PAGstruct.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    LOA_InitModule();
    return true;
  }();
  (void)once;
  if (size < 1) return 0;
  std::vector<char> record(data + 1, data + size);
  char* cursor = record.data();
  const char* end = record.data() + record.size();
  auto* s = static_cast<PAG_tdst_Struct_*>(PAG_p_CreateFromBuffer(nullptr, &cursor, end, nullptr, data[0]));
  if (cursor < record.data() || cursor > end) __builtin_trap();
  if (s == nullptr) return 0;
  if (s->l_Capacity < 0 || s->l_Capacity > PAG_Cl_MaxCapacity || s->l_NbSlots != 1) __builtin_trap();
  LOA_Resolve();
  for (const PAG_tdst_TimebaseProperty& p : s->ast_Timebase) {
    if (p.uw_NbKeys != 0 && p.pst_Keys == nullptr) __builtin_trap();
    volatile float v = p.Evalutate(0.5f, 1);
    (void)v;
  }
  PAG_Free(s);
  LOA_ClearReadError();
  return 0;
}

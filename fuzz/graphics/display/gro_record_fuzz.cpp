// Reads a graphic-object record (the 8-byte header, then the type's content: a light, a camera or an
// unknown type) from the bytes after the first, whose low bit says whether the load stream's binary form
// is read; the object is then released.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/LOAHandle.h"
#include "engine/base/LOAread.h"
#include "graphics/display/GRO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t speed = LOA_gb_SpeedMode;
  const int32_t mode = BIG_gi_ReadMode;
  LOA_gb_SpeedMode = data[0] & 1;
  BIG_gi_ReadMode = (data[0] & 1) != 0 ? 2 : 0;
  std::vector<char> record(data + 1, data + size);
  char* cursor = record.data();
  void* made = GRO_p_CreateFromBuffer(&cursor, record.data() + record.size(), nullptr);
  if (cursor < record.data() || cursor > record.data() + record.size()) __builtin_trap();
  GRO_Release(static_cast<GRO_tdst_Struct_*>(made));
  LOA_ClearReadError();
  LOA_gb_SpeedMode = speed;
  BIG_gi_ReadMode = mode;
  if (LOA_g_HandleManager.GetHandleCount() != 0) __builtin_trap();
  return 0;
}

// Reads the input as a collision set file and frees it.
#include "collision_fuzz.h"
#include "engine/physics/COL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return col_fuzz::Run(data, size, [](const char* file, uint32_t length) {
    COL_FreeColSet(COL_pst_LoadColSet(file, length));
  });
}

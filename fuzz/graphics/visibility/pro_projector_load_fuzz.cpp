// Projector and texture-projector records read from the archive: the first byte picks the type and the
// record version, the rest is the record after its graphic-object header.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/LOAread.h"
#include "graphics/visibility/PROprojector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  LOA_SetIsSwapperActive(1);
  const uint32_t version = data[0] & 3u;
  std::vector<char> record(data + 1, data + size);
  char* at = record.data();
  const char* end = record.data() + record.size();
  GRO_tdst_Struct_ header{};
  void* p = PRO_p_Projector_CreateFromBuffer(&header, &at, end, nullptr, version);
  if (p != nullptr) {
    if (at < record.data() || at > end) __builtin_trap();
    PRO_Projector_Free(p);
  }
  return 0;
}

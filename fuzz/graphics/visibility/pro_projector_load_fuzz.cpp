// Projector and texture-projector records read from the archive: the first byte picks the type (bit 2:
// texture projector) and the record version (bits 0-1), the rest is the record after its graphic-object
// header. Receiver subsets are read by a stand-in that takes a length word and skips that many bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/LOAread.h"
#include "graphics/visibility/PROprojector.h"
#include "graphics/visibility/PROtextureProjector.h"
#include "graphics/visibility/VIShooks.h"

namespace {

void* LoadSubset(char** cursor, const char* end) {
  if (end - *cursor < 4) return nullptr;
  uint32_t n;
  std::memcpy(&n, *cursor, 4);
  if (n > static_cast<uint32_t>(end - *cursor - 4)) return nullptr;
  *cursor += 4 + n;
  return new char(0);
}

void FreeSubset(void* subset) { delete static_cast<char*>(subset); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static VIS_tdst_Hooks_ hooks = [] {
    VIS_tdst_Hooks_ h{};
    h.pfn_LoadIndexBuffer = &LoadSubset;
    h.pfn_FreeIndexBuffer = &FreeSubset;
    return h;
  }();
  VIS_SetHooks(&hooks);
  const uint32_t version = data[0] & 3u;
  const bool texture = (data[0] & 4u) != 0;
  std::vector<char> record(data + 1, data + size);
  char* at = record.data();
  const char* end = record.data() + record.size();
  GRO_tdst_Struct_ header{};
  void* p = texture ? PRO_p_TextureProjector_CreateFromBuffer(&header, &at, end, nullptr, version)
                    : PRO_p_Projector_CreateFromBuffer(&header, &at, end, nullptr, version);
  if (p != nullptr) {
    if (at < record.data() || at > end) __builtin_trap();
    if (texture)
      PRO_TextureProjector_Free(p);
    else
      PRO_Projector_Free(p);
  }
  return 0;
}

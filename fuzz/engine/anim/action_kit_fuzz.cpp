// Action-kit files: the keys of the kit's actions; the first byte chooses the form (0 text data, 1 binary
// data). A parsed kit is read through and freed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/anim/ACTcompute.h"
#include "framework/MEMdyn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool binary = (data[0] & 1) != 0;
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  ACT_st_ActionKit_* kit = ACT_pst_ParseActionKit(file.data(), static_cast<uint32_t>(file.size()), binary);
  if (kit == nullptr) return 0;
  volatile uintptr_t sink = kit->uw_NumberOfActions;
  for (uint32_t i = 0; i < kit->uw_NumberOfActions; ++i)
    sink = sink + reinterpret_cast<uintptr_t>(kit->dpst_Actions[i]);
  (void)sink;
  _MEM_Free(kit);
  return 0;
}

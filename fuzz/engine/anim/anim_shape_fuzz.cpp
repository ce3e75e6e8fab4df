// Shape files: a count and (bone, script canal, visual index) entries; every byte string is parsed and
// a shape it gives is read through.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/anim/ANI.h"
#include "engine/base/LOAread.h"
#include "framework/MEMdyn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  ANI_tdst_Shape_* shape = ANI_pst_ParseShape(file.data(), file.data() + file.size());
  if (shape != nullptr) {
    volatile uint32_t sink = shape->uw_Count;
    for (uint32_t i = 0; i < ANI_C_MaxBones; ++i) sink = sink + shape->auc_AICanal[i] + shape->auc_Visu[i];
    (void)sink;
    _MEM_Free(shape);
  }
  return 0;
}

// A script model file read by its loader.
#include "engine/script/AIload.h"
#include "script_loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return script_fuzz::Run(data, size, AI_ul_CallbackLoadModel,
                          [](uintptr_t r) { AI_FreeModel(reinterpret_cast<AI_tdst_Model_*>(r), 0); });
}

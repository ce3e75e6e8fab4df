// A script instance file read by its loader.
#include "engine/script/AIload.h"
#include "script_loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return script_fuzz::Run(data, size, AI_ul_CallbackLoadInstance,
                          [](uintptr_t r) { AI_FreeInstance(reinterpret_cast<AI_tdst_Instance_*>(r), 0); });
}

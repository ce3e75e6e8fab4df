// A script function file (".ofc") read by its loader.
#include "engine/script/AIload.h"
#include "script_loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return script_fuzz::Run(data, size, AI_ul_CallbackLoadFunction, [](uintptr_t r) {
    auto* f = reinterpret_cast<AI_tdst_Function_*>(r);
    AI_ResolveFctRef(f->pst_Nodes, f->ul_NbNodes, nullptr, 0);
    AI_FreeFunction(f);
  });
}

// A model's trigger table read by its loader.
#include "engine/script/AIload.h"
#include "script_loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return script_fuzz::Run(data, size, AI_ul_CallbackLoadAITT, [](uintptr_t) {});
}

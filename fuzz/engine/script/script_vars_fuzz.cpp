// A variable description file (".ova") read by its loader, its initial values then resolved.
#include "engine/script/AIload.h"
#include "script_loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return script_fuzz::Run(data, size, AI_ul_CallbackLoadVars, [](uintptr_t r) {
    auto* des = reinterpret_cast<AI_tdst_VarDes_*>(r);
    AI_ResolveVarRef(nullptr, des->pc_Init, des->ul_InitSize, des->pst_EditorInfos, des->pst_VarInfos,
                     des->ul_NbVars, 1);
    AI_FreeVarDes(des);
  });
}

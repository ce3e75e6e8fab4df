// The universe's list of model keys read by the model manager, with the models it names resolved (a key
// of the list itself loads the list's bytes as a model) and freed by the manager's shut-down.
#include "engine/script/AIModelManager.h"
#include "script_loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return script_fuzz::Run(
      data, size,
      [](uint32_t key) -> uintptr_t {
        CAIModelManager manager;
        CAIModelManager::m_pInstance = &manager;
        CAIModelManager::StaticLoadCallback_KeyList(key);
        LOA_Resolve();
        manager.Shutdown();
        CAIModelManager::m_pInstance = nullptr;
        return 0;
      },
      [](uintptr_t) {});
}

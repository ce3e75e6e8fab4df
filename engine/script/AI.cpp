// Least form of the script runtime: the module keeps no scripts yet; the hypervisor steps worlds through
// the engine shell's world step, which the shell hands over in the hook table.
#include "engine/script/AI.h"

namespace {

const AI_tdst_EngineHooks_* s_pEngineHooks = nullptr;

}  // namespace

void AI_SetEngineHooks(const AI_tdst_EngineHooks_* hooks) { s_pEngineHooks = hooks; }

AI_tdpfn_GetModelCallbacks AI_gpfn_GetModelCallbacks = nullptr;
int32_t g_bCaughtExceptionInAI = 0;
std::vector<char*>* g_WatchStrings = nullptr;
std::vector<char*>* g_AllStrings = nullptr;
int32_t g_bWatchStrings = 0;

void AI_InitModule() {}
void AI_CloseModule() {}
void AI_RunInstance(AI_tdst_Instance_*) {}
void AI_MainCall(WOR_tdst_World_*) {}
int32_t AI_ExecCallbackAll(WOR_tdst_World_*, int32_t) { return 0; }
int32_t AI_ExecCallback(OBJ_tdst_GameObject_*, int32_t, int32_t) { return 0; }
void AI_FreeGPPFlashStrings() {}
void AI_Reset() {}
void AI_ReinitUniverse() {}
void AI_UpdateDynAIStackAfterword() {}
void GarbageCollectAITimers(float) {}

void AIObjectManager::Initialize() {}
void AIObjectManager::Tick() {}
void AIObjectManager::Reset() {}
void AIObjectManager::Shutdown() {}

AIHypervisor::VirtualHypervisor* AIHypervisor::sm_pInstance = nullptr;

void AIHypervisor::VirtualHypervisor::Tick(WOR_tdst_World_* world) {
  if (s_pEngineHooks != nullptr && s_pEngineHooks->pfn_OneWorldEngineCall != nullptr)
    s_pEngineHooks->pfn_OneWorldEngineCall(world);
}
void AIHypervisor::VirtualHypervisor::Init() {
  if (s_pEngineHooks != nullptr && s_pEngineHooks->pfn_RunAICallback != nullptr)
    s_pEngineHooks->pfn_RunAICallback();
}

void AIHypervisor::Initialize() {
  if (sm_pInstance == nullptr) sm_pInstance = new VirtualHypervisor;
}
AIHypervisor::VirtualHypervisor* AIHypervisor::Instance() { return sm_pInstance; }
void AIHypervisor::Shutdown() {
  delete sm_pInstance;
  sm_pInstance = nullptr;
}

CAIModelManager* CAIModelManager::m_pInstance = nullptr;
void CAIModelManager::Load() {}
void CAIModelManager::Shutdown() {
  m_Models.clear();
  m_Keys.clear();
}

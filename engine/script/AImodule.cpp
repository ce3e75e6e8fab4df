// The script module's start and stop: the factory data, the identifier link, the posted messages, the
// references between objects and the model callback query of the engine object tables.
#include "engine/script/AI.h"
#include "engine/script/AImsg.h"
#include "engine/script/AIref.h"
#include "engine/script/FactoryData.h"

namespace {

// The model callback table that the engine object tables read.
const AI_tdst_ModelCallbacks_* ModelCallbacksOf(const AI_tdst_Instance_* instance) {
  thread_local AI_tdst_ModelCallbacks_ table;
  const AI_tdst_Model_* model = instance != nullptr ? instance->pst_Model : nullptr;
  if (model == nullptr || model->pst_VarDes == nullptr) return nullptr;
  table.ul_Nb = model->pst_VarDes->ul_NbCallbacks;
  table.dpfn_Callbacks = reinterpret_cast<void* const*>(model->pst_VarDes->ppst_Callbacks);
  return &table;
}

}  // namespace

void AI_InitModule() {
  FactoryDataManagement::Manager::GetInstance()->Initialize();
  AI_ResolveEnums();
  AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
  AI_CreatePostedMessages();
  AI_ReferenceManager_Init();
  AI_gpfn_GetModelCallbacks = &ModelCallbacksOf;
}

void AI_CloseModule() {
  AI_ReferenceManager_Shutdown();
  AI_DestroyPostedMessages();
  FactoryDataManagement::Manager::GetInstance()->Shutdown();
  AI_gpfn_GetModelCallbacks = nullptr;
}

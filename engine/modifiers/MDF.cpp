#include "engine/modifiers/MDF.h"

void MDF_Modifier_Init() {}
void MDF_MainApplyGen(TAB_tdst_PFtable_*) {}
void MDF_MainUnApplyGen(TAB_tdst_PFtable_*) {}
void MDF_ApplyAllGaoInEngineCall(WOR_tdst_World_*) {}
void GAO_ModifierBeamGen_DrawAllBeams() {}

GAO_ModifierAlphaOccluderManager* GAO_ModifierAlphaOccluderManager::sm_pInstance = nullptr;

void GAO_ModifierAlphaOccluderManager::Create() {
  if (sm_pInstance == nullptr) sm_pInstance = new GAO_ModifierAlphaOccluderManager;
}

void GAO_ModifierAlphaOccluderManager::Destroy() {
  delete sm_pInstance;
  sm_pInstance = nullptr;
}

uint32_t MDF_ul_Modifier_Load(MDF_Modifier** chain, char*, const char*, int32_t, OBJ_tdst_GameObject_*) {
  if (chain != nullptr) *chain = nullptr;
  return 0;
}
void AUDIO_ModifierSound_Stop(MDF_Modifier*) {}
void MDF_Pause(OBJ_tdst_GameObject_*, int32_t) {}
void MDF_UnPause(OBJ_tdst_GameObject_*, int32_t) {}

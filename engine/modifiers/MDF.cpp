#include "engine/modifiers/MDF.h"

uint32_t g_ulFrameCounter = 0;

int32_t GAO_ModifierXMEN_DRAW_ALL() {
  ++g_ulFrameCounter;
  return 0;
}

GAO_ModifierAlphaOccluderManager* GAO_ModifierAlphaOccluderManager::sm_pInstance = nullptr;

void GAO_ModifierAlphaOccluderManager::Create() {
  if (sm_pInstance == nullptr) sm_pInstance = new GAO_ModifierAlphaOccluderManager;
}

void GAO_ModifierAlphaOccluderManager::Destroy() {
  delete sm_pInstance;
  sm_pInstance = nullptr;
}

namespace {
int32_t g_alphaOccludersEnabled = 1;
}  // namespace
void GAO_ModifierAlphaOccluder_SetGlobalEnable(int32_t on) { g_alphaOccludersEnabled = on; }
int32_t GAO_ModifierAlphaOccluder_GetGlobalEnable() { return g_alphaOccludersEnabled; }

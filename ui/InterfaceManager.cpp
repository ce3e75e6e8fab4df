#include "ui/InterfaceManager.h"

CInterfaceManager* CInterfaceManager::m_pInstance = nullptr;

namespace {
CGFxHelper g_GFxHelper;
}
CGFxHelper* g_pGFxHelper = &g_GFxHelper;

void CInterfaceManager::Tick(float, float, int32_t) {}

int32_t CInterfaceManager::Render2Texture(void*) { return 0; }

void CInterfaceManager::ClearClips(int32_t) {}

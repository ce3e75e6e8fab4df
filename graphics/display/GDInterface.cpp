#include "graphics/display/GDInterface.h"

#include "engine/shell/ResetManager.h"
#include "engine/shell/WiiHomeButton.h"

GDInterface* GDInterface::pst_Instance = nullptr;
GDInterface* GDI_pst_GlobalDD = nullptr;

void GDInterface::InitModule() {}
void GDInterface::CloseModule() {}

void GDInterface::AttachDisplay(void*) { pst_Instance = this; }

void GDInterface::BeforeDisplay() {}

void GDInterface::AfterDisplay() {
  HBM_Loop();
  if ((ul_RenderFlags & Cul_RF_SkipFlipOnce) != 0) {
    ul_RenderFlags &= ~Cul_RF_SkipFlipOnce;
    return;
  }
  CHECK_MediaError();
  Flip();
  ++ul_FrameCounter;
}

void GDInterface::Clear(uint32_t flags, uint32_t colour) {
  ul_LastClearFlags = flags;
  ul_LastClearColor = colour;
}

void GDInterface::AttachWorld(WOR_tdst_World_* world) { pst_World = world; }

void PRO_CloseModule() {}

namespace VisibilityManagement {
VisibilityManager* VisibilityManager::GetInstance() {
  static VisibilityManager instance;
  return &instance;
}
void VisibilityManager::Initialize() { m_bInitialized = true; }
void VisibilityManager::Shutdown() { m_bInitialized = false; }
}  // namespace VisibilityManagement

DrawListManager* DrawListManager::sm_pInstance = nullptr;

DrawListManager* DrawListManager::CreateInstance() {
  if (sm_pInstance == nullptr) sm_pInstance = new DrawListManager;
  return sm_pInstance;
}

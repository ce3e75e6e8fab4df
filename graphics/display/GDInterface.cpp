#include "graphics/display/GDInterface.h"

#include "engine/base/LOAref.h"
#include "graphics/display/GDInterface_testing.h"

namespace {

const GDI_tdst_ShellHooks_* s_pShellHooks = nullptr;
gdi_testing::AttachObserver s_AttachObserver = nullptr;

}  // namespace

void gdi_testing::SetAttachObserver(AttachObserver observer) { s_AttachObserver = observer; }

void GDI_SetShellHooks(const GDI_tdst_ShellHooks_* hooks) { s_pShellHooks = hooks; }

GDInterface* GDInterface::pst_Instance = nullptr;
GDInterface* GDI_pst_GlobalDD = nullptr;

void GDInterface::InitModule() {}
void GDInterface::CloseModule() {}

void GDInterface::AttachDisplay(void*) { pst_Instance = this; }

void GDInterface::BeforeDisplay() {}

void GDInterface::AfterDisplay() {
  if (s_pShellHooks != nullptr && s_pShellHooks->pfn_HomeMenuLoop != nullptr)
    s_pShellHooks->pfn_HomeMenuLoop();
  if ((ul_RenderFlags & Cul_RF_SkipFlipOnce) != 0) {
    ul_RenderFlags &= ~Cul_RF_SkipFlipOnce;
    return;
  }
  LOA_MediaErrorWait();
  Flip();
  ++ul_FrameCounter;
}

void GDInterface::Clear(uint32_t flags, uint32_t colour) {
  ul_LastClearFlags = flags;
  ul_LastClearColor = colour;
}

void GDInterface::AttachWorld(WOR_tdst_World_* world) {
  pst_World = world;
  if (s_AttachObserver != nullptr) s_AttachObserver(this, world);
}

DrawListManager* DrawListManager::sm_pInstance = nullptr;

DrawListManager* DrawListManager::CreateInstance() {
  if (sm_pInstance == nullptr) sm_pInstance = new DrawListManager;
  return sm_pInstance;
}

// The tool extension (see ToolExt.h).
#include "sound/engine/play/ToolExt.h"

namespace {
ToolExt* g_pToolExt = nullptr;
}  // namespace

ToolExt::ToolExt() { SetAudioModeTool(1); }

ToolExt::~ToolExt() {
  DestroyMixer();
  if (g_pToolExt == this) g_pToolExt = nullptr;
}

int32_t ToolExt::InitMixer(const _SND_tdstToolFormat& format) {
  if (m_bFailed != 0) return 0;
  DestroyMixer();
  return TAdder::Create_TAdder(&m_pMasterMixer, format) == 0 ? 1 : 0;
}

void ToolExt::DestroyMixer() { TAdder::Destroy_TAdder(&m_pMasterMixer); }

int32_t ToolExt::SetAudioModeTool(int32_t mode) {
  if (mode == 3) {
    m_eAudioMode = 3;
    m_ePositionFormat = SND_ePositionAngle;
    return 1;
  }
  m_eAudioMode = 1;
  m_ePositionFormat = SND_ePositionPan;
  return mode == 1 ? 1 : 0;
}

ToolExt* SND_GetToolExt() { return g_pToolExt; }
void SND_SetToolExt(ToolExt* ext) { g_pToolExt = ext; }

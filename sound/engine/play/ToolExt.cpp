// The tool and client-buffer extensions (see ToolExt.h).
#include "sound/engine/play/ToolExt.h"

#include <new>

#include "sound/engine/effects/TEffectChain.h"
#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/play/CPath.h"

namespace {
// Keeps the one registered tool extension and client-buffer extension in two plain pointers, which
// are not owned here. Client buffers form a doubly linked list whose records each tie a path to
// its child id in the tool extension's master mixer. InsertBuffer therefore needs a mixer made by
// InitMixer first, and DeleteBuffer undoes its work in reverse. The buffer calls made by id hold
// the tool lock while they look up and use a record.
ToolExt* g_pToolExt = nullptr;
ClientBufferExt* g_pClientBufferExt = nullptr;
}  // namespace

ToolExt::ToolExt() {
  SetAudioModeTool(1);
  // The test stops at the first failure, so the effect chain is not created when registering the
  // effects failed.
  if (CRULOPrivateEffects::RegisterEffects() < 0 || TEffectChain::CreateEffectChain() < 0) m_bFailed = 1;
}

ToolExt::~ToolExt() {
  DestroyMixer();
  TEffectChain::DestroyEffectChain();
  CRULOPrivateEffects::UnregisterEffects();
  if (g_pToolExt == this) g_pToolExt = nullptr;
}

int32_t ToolExt::InitMixer(const _SND_tdstToolFormat& format) {
  if (m_bFailed != 0) return 0;
  // Any earlier mixer is destroyed first, so a second call replaces it, and child ids taken from
  // the old one no longer mean anything.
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
  // The fallback is stored before the mode is judged: mode 2 leaves mode 1 with pan positions and
  // still returns 0.
  m_eAudioMode = 1;
  m_ePositionFormat = SND_ePositionPan;
  return mode == 1 ? 1 : 0;
}

int32_t ToolExt::LoadSilenceResource(const _tdstBlockResourceMem* res) {
  return res != nullptr && SndRes::Type(res) == SND_C_RES_SILENCE ? 1 : 0;
}

ToolExt* SND_GetToolExt() { return g_pToolExt; }
void SND_SetToolExt(ToolExt* ext) { g_pToolExt = ext; }

// ---- Client buffers ---------------------------------------------------------------------------------

ClientBufferExt::~ClientBufferExt() {
  DeleteAllBuffers();
  if (g_pClientBufferExt == this) g_pClientBufferExt = nullptr;
}

void ClientBufferExt::DeleteAllBuffers() {
  while (m_pHead != nullptr) DeleteBuffer(m_pHead->lBufferId);
}

_BUFFER* ClientBufferExt::GetBuffer(int32_t id) const {
  for (_BUFFER* b = m_pHead; b != nullptr; b = b->pNext)
    if (b->lBufferId == id) return b;
  return nullptr;
}

bool ClientBufferExt::InsertBuffer(int32_t id, CPath* path) {
  SndToolAutoLock lock;
  const ToolExt* tools = SND_GetToolExt();
  TAdder* mixer = tools != nullptr ? tools->GetMasterMixer() : nullptr;
  if (path == nullptr || mixer == nullptr || GetBuffer(id) != nullptr) return false;
  // The record is allocated before the path is connected, so running out of memory leaves no child
  // to take back out of the mixer.
  auto* buffer = static_cast<_BUFFER*>(SndTool::Alloc(sizeof(_BUFFER)));
  if (buffer == nullptr) return false;
  const int32_t child = mixer->AddChild(path->GetLastTool(0));
  if (child == -1) {
    SndTool::Free(buffer);
    return false;
  }
  *buffer = {path, child, id, nullptr, m_pTail, this};
  if (m_pTail != nullptr) {
    m_pTail->pNext = buffer;
  } else {
    m_pHead = buffer;
  }
  m_pTail = buffer;
  ++m_ulCount;
  return true;
}

bool ClientBufferExt::DisConnectBufferPath(_BUFFER* buffer) {
  const ToolExt* tools = SND_GetToolExt();
  TAdder* mixer = tools != nullptr ? tools->GetMasterMixer() : nullptr;
  if (buffer == nullptr || mixer == nullptr) return false;
  return mixer->RemoveChild(buffer->lChildId);
}

void ClientBufferExt::DeleteBuffer(int32_t id) {
  SndToolAutoLock lock;
  _BUFFER* buffer = GetBuffer(id);
  if (buffer == nullptr) return;
  // The mixer holds the path's last tool as a child, so the path is disconnected before it is
  // destroyed. The result is ignored: with no mixer the path is still destroyed and the record
  // freed.
  DisConnectBufferPath(buffer);
  Destroy_Path(&buffer->pPath);
  if (buffer->pPrevious != nullptr) {
    buffer->pPrevious->pNext = buffer->pNext;
  } else {
    m_pHead = buffer->pNext;
  }
  if (buffer->pNext != nullptr) {
    buffer->pNext->pPrevious = buffer->pPrevious;
  } else {
    m_pTail = buffer->pPrevious;
  }
  --m_ulCount;
  SndTool::Free(buffer);
}

void ClientBufferExt::SetParamBuffer(int32_t id, _SoundParam* param, const RULOFXCHAININFO& chain) {
  SndToolAutoLock lock;
  _BUFFER* buffer = GetBuffer(id);
  if (buffer == nullptr || param == nullptr) return;
  buffer->pPath->SetPublicSndParam(param, 0);
  buffer->pPath->SetUserEffectParams(chain, 0);
  // Occlusion and obstruction come from inside the same parameter block, while the effect chain is
  // passed separately.
  buffer->pPath->SetOccObstParams(&param->stOccObst);
}

float ClientBufferExt::GetPosBuffer(int32_t id) {
  SndToolAutoLock lock;
  _BUFFER* buffer = GetBuffer(id);
  return buffer != nullptr ? buffer->pPath->GetPos() : -1.0f;
}

ClientBufferExt* SND_GetClientBufferExt() { return g_pClientBufferExt; }
void SND_SetClientBufferExt(ClientBufferExt* ext) { g_pClientBufferExt = ext; }

// The sound manager over the renderer, the master mixer and the play layer's manager voices.
#include "sound/engine/output/SndManager.h"

#include <new>

#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/output/RWii.h"
#include "sound/engine/output/RuloToolLock.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace {

SndManager* g_pManager = nullptr;
Rulo::Private::ManagerVoiceHooks g_hooks;

}  // namespace

SndManager* SndManager::Instance() {
  if (g_pManager == nullptr) {
    void* memory = RuloExt::Memory::Alloc(sizeof(SndManager), 4);
    if (memory == nullptr) return nullptr;
    g_pManager = new (memory) SndManager();
  }
  return g_pManager;
}

SndManager* SndManager::InstanceIfCreated() { return g_pManager; }

void SndManager::DestroyInstance() {
  if (g_pManager == nullptr) return;
  g_pManager->~SndManager();
  RuloExt::Memory::Free(g_pManager, 4);
  g_pManager = nullptr;
}

void SndManager::SetManagerVoiceHooks(const Rulo::Private::ManagerVoiceHooks& hooks) { g_hooks = hooks; }

namespace {

// What data loading asks of the output: the tool lock around its changes, and the project's engine
// configuration.
void LockToolsForData() { EnterCriticalSectionTool_(); }
void UnlockToolsForData() { QuitCriticalSectionTool_(); }
int32_t PostInitForData() { return g_pManager != nullptr ? g_pManager->PostInitEngineConf() : 0; }
void PostDesInitForData() {
  if (g_pManager != nullptr) g_pManager->PostDesInitEngineConf();
}

}  // namespace

SndManager::~SndManager() { Desinit(); }

bool SndManager::Init(const _SND_tdstToolFormat& format, _SND_tdstInitStruct* init) {
  ToolLockGuard guard;
  if (m_pRenderer != nullptr) return true;
  if (Create_RWii(&m_pRenderer, format, init) == 0) return false;
  Rulo::Private::DataLoadHooks& data = Rulo::Private::GetDataLoadHooks();
  data.toolLock = LockToolsForData;
  data.toolUnlock = UnlockToolsForData;
  data.postInitEngineConf = PostInitForData;
  data.postDesInitEngineConf = PostDesInitForData;
  if (TAdder::Create_TAdder(&m_pMasterMixer, format) != 0) return false;
  return m_pRenderer->AddChild(m_pMasterMixer) != -1;
}

void SndManager::Desinit() {
  ToolLockGuard guard;
  if (m_pRenderer == nullptr) {
    TAdder::Destroy_TAdder(&m_pMasterMixer);
    return;
  }
  if (m_pRenderer->GetChild() != nullptr) m_pRenderer->RemoveChild(m_pRenderer->GetChildID());
  Rulo::Private::DataLoadHooks& data = Rulo::Private::GetDataLoadHooks();
  if (data.toolLock == LockToolsForData) {
    data.toolLock = nullptr;
    data.toolUnlock = nullptr;
    data.postInitEngineConf = nullptr;
    data.postDesInitEngineConf = nullptr;
  }
  Destroy_RWii(&m_pRenderer);
  TAdder::Destroy_TAdder(&m_pMasterMixer);
}

bool SndManager::IsAudioModeSupported(_SND_tdeAudioMode mode) const {
  ToolLockGuard guard;
  return m_pRenderer != nullptr && m_pRenderer->IsHardwareAudioModeSupported(mode);
}

void* SndManager::Play(uint32_t resourceIndex, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet) {
  ToolLockGuard guard;
  if (g_hooks.create == nullptr || g_hooks.play == nullptr) return nullptr;
  void* voice = g_hooks.create(resourceIndex, param, priority, dropWhenQuiet);
  if (voice == nullptr) return nullptr;
  if (g_hooks.play(voice, param)) return voice;
  if (g_hooks.deleteVoice != nullptr) g_hooks.deleteVoice(voice);
  return nullptr;
}

uint32_t SndManager::GetMaxAudibleVoices() const { return m_pRenderer != nullptr ? m_pRenderer->GetMaxAudibleVoices() : 0; }

void SndManager::Synchro() {
  ToolLockGuard guard;
  if (m_pRenderer != nullptr) m_pRenderer->Synchro();
}

void SndManager::Stop(void* voice) {
  ToolLockGuard guard;
  if (voice == nullptr) return;
  if (g_hooks.stop != nullptr) g_hooks.stop(voice);
  if (g_hooks.deleteVoice != nullptr) g_hooks.deleteVoice(voice);
}

void SndManager::Pause(void* voice) const {
  ToolLockGuard guard;
  if (voice != nullptr && g_hooks.pause != nullptr) g_hooks.pause(voice);
}

void SndManager::Resume(void* voice) const {
  ToolLockGuard guard;
  if (voice != nullptr && g_hooks.resume != nullptr) g_hooks.resume(voice);
}

float SndManager::GetPos(void* voice) const {
  ToolLockGuard guard;
  return voice != nullptr && g_hooks.getPos != nullptr ? g_hooks.getPos(voice) : -1.0f;
}

bool SndManager::TestIsPlaying(void* voice) {
  ToolLockGuard guard;
  if (voice == nullptr || g_hooks.testIsPlaying == nullptr) return false;
  if (g_hooks.testIsPlaying(voice)) return true;
  if (g_hooks.deleteVoice != nullptr) g_hooks.deleteVoice(voice);
  return false;
}

bool SndManager::SetParam(void* voice, _SoundParam* param) {
  ToolLockGuard guard;
  if (voice == nullptr || g_hooks.setParam == nullptr) return false;
  if (g_hooks.setParam(voice, param)) return true;
  if (g_hooks.deleteVoice != nullptr) g_hooks.deleteVoice(voice);
  return false;
}

bool SndManager::SetDynamicVoice(void* voice, int32_t dynamic) {
  if (voice != nullptr && g_hooks.setDynamic != nullptr) g_hooks.setDynamic(voice, dynamic);
  return true;
}

void SndManager::SetEffect(uint32_t effect) const {
  ToolLockGuard guard;
  if (m_pRenderer != nullptr) m_pRenderer->SetEffect(effect);
}

uint32_t SndManager::GetResourceNbHardwareVoice(const _tdstSampleResourceMem& resource) const {
  ToolLockGuard guard;
  if (m_pRenderer == nullptr || resource.stHead.ulType != 1) return 0;
  return m_pRenderer->GetNbRequiredHardwareVoices(resource.ulNbChannels, resource.eCodec);
}

bool SndManager::LoadSampleResource(const _tdstBlockResourceDisk* disk, _tdstSampleResourceMem* mem, char* extra,
                                    char* data, uint32_t dataSize) const {
  return m_pRenderer != nullptr && m_pRenderer->LoadSampleResource(disk, mem, extra, data, dataSize);
}

void SndManager::UnloadResource(_tdstSampleResourceMem* mem) const {
  if (mem == nullptr) return;
  if (mem->stHead.ulType == 1 && m_pRenderer != nullptr) m_pRenderer->UnLoadSampleResource(mem);
  mem->stHead.ulType = 0;
}

float SndManager::GetRendererLatency() const { return m_pRenderer != nullptr ? m_pRenderer->GetLatency() : 0.0f; }

int32_t SndManager::PostInitEngineConf() {
  ToolLockGuard guard;
  if (m_pRenderer == nullptr) return 0;
  return m_pRenderer->PostInitEngineConf() ? 1 : 0;
}

void SndManager::PostDesInitEngineConf() const {
  ToolLockGuard guard;
  if (m_pRenderer != nullptr) m_pRenderer->PostDesInitEngineConf();
}

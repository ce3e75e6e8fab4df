#include "engine/audio/AudioManager.h"

#include "engine/audio/AudioManager_testing.h"

namespace {
audio_testing::MessageObserver g_messageObserver = nullptr;
}  // namespace

void audio_testing::SetMessageObserver(MessageObserver observer) { g_messageObserver = observer; }

CAudioManager* CAudioManager::ms_pInstance = nullptr;
uint8_t CAudioManager::ms_bSoundEnabled = 1;
uint8_t CAudioManager::ms_bVerbose = 0;
uint8_t CAudioManager::ms_bVerboseAllSamples = 0;
uint8_t CAudioManager::ms_bAtomicLoading = 0;

void CAudioManager::Start() {
  if (ms_bSoundEnabled != 0) m_bStarted = true;
}

void CAudioManager::Load() {}

void CAudioManager::Stop() { m_bStarted = false; }

void CAudioManager::Update(int32_t) {}

void CAudioManager::UpdateSoundEngine() {}

int32_t CAudioManager::SendMessage(uint32_t message, uint32_t id, OBJ_tdst_GameObject_* object, uint32_t,
                                   void*) {
  if (g_messageObserver != nullptr) g_messageObserver(message, id, object);
  return m_bStarted ? 1 : 0;
}

CSpecialAudioProperties CSpecialAudioProperties::ms_Instance;

uint32_t CSpecialAudioProperties::LoadSoundRolloff(void** rolloff, char*, const char*) {
  if (rolloff != nullptr) *rolloff = nullptr;
  return 0;
}

void CSpecialAudioProperties::FreeSoundRolloff(void** rolloff) {
  if (rolloff != nullptr) *rolloff = nullptr;
}

#include "engine/audio/AudioManager.h"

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

int32_t CAudioManager::SendMessage(uint32_t, uint32_t, OBJ_tdst_GameObject_*, uint32_t, void*) {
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

/*
 * Reads a list of model keys from the archive, queues one load per key and later answers lookups
 * by key. Two parallel vectors hold the result: entry i of one is the key, entry i of the other
 * the model that the loader fills in. LoadModels must have resolved the references before
 * RequestModel can give out models.
 */
#include "engine/script/AIModelManager.h"

#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/script/AI.h"
#include "engine/script/AIload.h"

CAIModelManager* CAIModelManager::m_pInstance = nullptr;

void CAIModelManager::LoadModels() {
  BFManager* manager = BFManager::GetInstance();
  const bool speed = LOA_gb_SpeedMode != 0 && manager != nullptr;
  if (speed) manager->BeginSpeedMode(BinFileAIModelsKey);
  // The list is read each time (not entered in the key map): a second load queues every model again.
  _LOA_MakeFileRef(BinFileAIModelsKey, nullptr, &CAIModelManager::StaticLoadCallback_KeyList,
                   LOA_C_MustExist | LOA_C_NotAddPtr);
  // The key list and the models it queues are loaded here, so this has to run before speed mode
  // ends.
  LOA_Resolve();
  if (speed) manager->EndSpeedMode();
}

uintptr_t CAIModelManager::StaticLoadCallback_KeyList(uint32_t key) {
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  if (archive == nullptr || m_pInstance == nullptr) return 0;
  uint32_t length = 0;
  char* data = archive->ReadFileTmp(key, &length, true, false);
  if (data == nullptr) return 0;
  // Four bytes make a key, and a remainder is ignored: 10 bytes give 2 keys.
  return static_cast<uintptr_t>(m_pInstance->LoadCallback_KeyList(data, data + length, length / 4));
}

int32_t CAIModelManager::LoadCallback_KeyList(const char* data, const char* end, uint32_t count) {
  v_Keys.reserve(count);
  // The loader is handed addresses of elements of v_Models below. Reserving first keeps push_back
  // from moving them while the loop runs.
  v_Models.reserve(count);
  char* cursor = const_cast<char*>(data);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t key = _LOA_ReadULong(&cursor, end);
    // On a second load the entries exist already, and their slots are filled again instead of the
    // lists growing.
    if (v_Keys.size() < i + 1) {
      v_Keys.push_back(key);
      v_Models.push_back(nullptr);
    }
    _LOA_MakeFileRef(key, reinterpret_cast<uintptr_t*>(&v_Models[i]), AI_ul_CallbackLoadModel,
                     LOA_C_MustExist, AI_CheckModelRef);
  }
  return 1;
}

void CAIModelManager::RequestModel(uint32_t key, AI_tdst_Model_** model) const {
  for (size_t i = 0; i < v_Keys.size(); ++i)
    if (v_Keys[i] == key) {
      *model = v_Models[i];
      return;
    }
}

void CAIModelManager::Shutdown() {
  // A key listed twice shares one model (the loader reads a key once): each model is freed once.
  for (size_t i = 0; i < v_Models.size(); ++i) {
    bool seen = false;
    // With models A, B, A, the third entry matches the first and is skipped.
    for (size_t j = 0; j < i && !seen; ++j) seen = v_Models[j] == v_Models[i];
    if (!seen) AI_FreeModel(v_Models[i], 0);
  }
  v_Keys.clear();
  v_Models.clear();
}

// The script model manager: loads, once per universe, every script model that the universe uses from the
// list of model keys in the archive, and hands models to instances by key.
#pragma once

#include <cstdint>
#include <vector>

struct AI_tdst_Model_;

#include "engine/base/BIGfat.h"  // BinFileAIModelsKey: the archive file that lists the universe's model keys

class CAIModelManager {
 public:
  static CAIModelManager* m_pInstance;
  static CAIModelManager* GetInstance() { return m_pInstance; }

  void Load() { LoadModels(); }
  void LoadModels();
  static uintptr_t StaticLoadCallback_KeyList(uint32_t key);
  int32_t LoadCallback_KeyList(const char* data, const char* end, uint32_t count);
  // Stores the model listed first under the key; leaves `model` unchanged when the key is not listed.
  void RequestModel(uint32_t key, AI_tdst_Model_** model) const;
  void ReleaseModel(AI_tdst_Model_*) {}
  void Shutdown();

  const std::vector<uint32_t>& Keys() const { return v_Keys; }
  const std::vector<AI_tdst_Model_*>& Models() const { return v_Models; }

 private:
  std::vector<uint32_t> v_Keys;
  std::vector<AI_tdst_Model_*> v_Models;
};

// A saved message block ("MOIA") rebuilt into the object message queues, then delivered and cleared.
#include <cstddef>
#include <cstdint>

#include "engine/script/AIObjectManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  AIObjectManager::Initialize();
  AIObjectManager* m = AIObjectManager::GetInstance();
  m->AddObject(10, nullptr);
  m->LoadContent(data, static_cast<uint32_t>(size));
  AIObjectManager::Tick();
  AIObjectManager::Reset();
  AIObjectManager::Shutdown();
  return 0;
}

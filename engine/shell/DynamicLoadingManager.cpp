#include "engine/shell/DynamicLoadingManager.h"

#include "engine/shell/cLoader_Helper.h"

namespace DynamicLoading {

void Manager::InitializeInstance() {}
void Manager::ShutdownInstance() {}
// Each frame the main thread runs the collector's budget and lets the loader take its turn.
void Manager::Tick() {
  if (gpLoader == nullptr) return;
  gpLoader->DoGarbageCollect();
  gpLoader->SyncLoader();
}

void Manager::ResetCurrentPortal() {}

}  // namespace DynamicLoading

#include "engine/shell/DynamicLoadingManager.h"

namespace DynamicLoading {

void Manager::InitializeInstance() {}
void Manager::ShutdownInstance() {}
void Manager::Tick() {}

void Manager::ResetCurrentPortal() {}

}  // namespace DynamicLoading

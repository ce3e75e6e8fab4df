#include "engine/shell/WiiHomeButton.h"

namespace {
uint32_t s_ulLockCount = 0;
}  // namespace

void HBM_InitModule() {}
void HBM_Loop() {}
bool HBM_IsMenuOpen() { return false; }
void HBM_LockHomeMenu() { ++s_ulLockCount; }
void HBM_UnlockHomeMenu() {
  if (s_ulLockCount != 0) --s_ulLockCount;
}
uint32_t HBM_GetLockCount() { return s_ulLockCount; }

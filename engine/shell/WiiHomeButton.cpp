#include "engine/shell/WiiHomeButton.h"

void HBM_InitModule() {}
void HBM_Loop() {}
bool HBM_IsMenuOpen() { return false; }

// The game's side of the HOME Button Menu. Least form: the menu never opens.
#pragma once

#include <cstdint>

// Loads the menu's resources; once per start/stop cycle.
void HBM_InitModule();
// The per-frame service, run by the display device's after-display step.
void HBM_Loop();
// True while the menu is open.
bool HBM_IsMenuOpen();
// The lock count rises by 1; the menu cannot open while it is above 0.
void HBM_LockHomeMenu();
// The lock count falls by 1 when it is above 0.
void HBM_UnlockHomeMenu();
uint32_t HBM_GetLockCount();

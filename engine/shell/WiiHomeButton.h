// The game's side of the HOME Button Menu. Least form: the menu never opens.
#pragma once

// Loads the menu's resources; once per start/stop cycle.
void HBM_InitModule();
// The per-frame service, run by the display device's after-display step.
void HBM_Loop();
// True while the menu is open.
bool HBM_IsMenuOpen();

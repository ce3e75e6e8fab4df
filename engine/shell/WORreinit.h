// World and object reinitialisation. Least form: the global reinitialisation puts back the shared effect
// state, and a freshly loaded world gets its first initialisation.
#pragma once

#include <cstdint>

struct WOR_tdst_World_;

// Reinitialises every world (the global reinitialisation).
void ENG_Reinit();
// Reinitialises one world in the given mode.
void ENG_ReinitOneWorld(WOR_tdst_World_* world, int32_t mode);
// First initialisation of a loaded world: collision reports cleared, waypoint link lengths.
void ENG_InitOneWorld(WOR_tdst_World_* world);

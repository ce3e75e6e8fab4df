// World and object reinitialisation. Least form: no world holds objects yet, so there is nothing to
// put back beyond the shared effect state.
#pragma once

#include <cstdint>

struct WOR_tdst_World_;

// Reinitialises every world (the global reinitialisation).
void ENG_Reinit();
// Reinitialises one world in the given mode.
void ENG_ReinitOneWorld(WOR_tdst_World_* world, int32_t mode);

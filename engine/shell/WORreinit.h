// World and object reinitialisation: a level restarts without reloading, every world and object put back
// as it was loaded and the objects generated since removed.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

// Reinitialises every world (the global reinitialisation).
void ENG_Reinit();
// Reinitialises one world in the given mode.
void ENG_ReinitOneWorld(WOR_tdst_World_* world, int32_t mode);
// First initialisation of a loaded world: collision reports cleared, waypoint link lengths, grids.
void ENG_InitOneWorld(WOR_tdst_World_* world);
// Removes the world's generated objects; with reinitOthers the others are reinitialised first (mode 20:
// only those blocked from activation, which stay blocked).
void ENG_DestroyAllGeneratedGAOs(WOR_tdst_World_* world, int32_t reinitOthers, int32_t mode);
// Puts one object back to its loaded state (mode 13 keeps its base state).
void ENG_ReinitOneObject(OBJ_tdst_GameObject_* object, int32_t mode);

// 1 while a world is being reinitialised.
extern int32_t ENG_gb_ReinitInProgress;

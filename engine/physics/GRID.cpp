#include "engine/physics/GRID.h"

int32_t GRID_gi_Current = 0;
int32_t GRID_gi_Dest = 0;

uint32_t GRID_ul_GridCount(const void*) { return 0; }
void GRID_AddAll(void*) {}
// The grid group is not read yet, so nothing was allocated for it: the world only forgets it.
void GRI_DestroyAllGrids(void** grids) {
  if (grids != nullptr) *grids = nullptr;
}
void GRI_Reinit(void*) {}

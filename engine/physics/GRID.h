// The world grids that the shell calls. Least form: a world's grid group is
// recorded by the world file but not read, so there are never grids to add, destroy or reinitialise.
#pragma once

#include <cstdint>

#include "engine/physics/COL.h"

struct MATH_tdst_Vector_;
struct MATH_tdst_Matrix_;

// Current and destination grid indices, cleared by a world reinitialisation.
extern int32_t GRID_gi_Current;
extern int32_t GRID_gi_Dest;

// The number of grids of a world's grid group.
uint32_t GRID_ul_GridCount(const void* grids);
void GRID_AddAll(void* grids);
void GRI_DestroyAllGrids(void** grids);
void GRI_Reinit(void* grid);

// An object's removal from a world's collision reports.
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;
void COL_Report_RemoveGAOFromReport(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);

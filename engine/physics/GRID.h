// World grids: a world's grid group lists grids, each a two-dimensional map of byte cells stored as square
// blocks of run-length-coded cells. Grids are registered when their world is merged, their cells are
// decompressed into a window at registration and at every world (re)initialisation, and they are destroyed
// with their world.
#pragma once

#include <cstdint>

#include "engine/physics/COL.h"

struct MATH_tdst_Vector_;
struct MATH_tdst_Matrix_;

constexpr uint32_t GRID_Cul_EmptyBlock = 0xFFFFFFFFu;
constexpr uint32_t GRID_Cul_MaxGrids = 100;
// Host: the most cells a grid's window may hold; a larger grid file is refused.
constexpr uint64_t GRID_Cul_MaxWindowCells = uint64_t{1} << 22;

struct GRID_tdst_World_ {
  uint32_t* pul_BlockTable;       // offset of each block in the compressed data, row by row
  uint8_t** ppuc_Replacements;    // one coded block per block of the whole grid, null when none
  uint8_t* puc_Compressed;        // the compressed cell file (host: after its length word, see below)
  uint8_t* puc_Cells;             // one byte per cell of the window, row-major
  uint32_t* pul_CellRecords;      // three zeroed words per window cell
  float af_Placement[5];          // the two first placement values, the level, the two last
  int16_t w_BlocksAcross, w_BlocksDown;
  int16_t w_WindowAcross, w_WindowDown;
  int16_t w_WindowOffsetAcross, w_WindowOffsetDown;
  uint8_t uc_BlockSize;
};

struct GRID_tdst_AllGrids_ {
  GRID_tdst_World_** ppst_Grids;
  uint32_t ul_Num;
};

// The registry of the grids of the merged worlds.
extern GRID_tdst_World_* GRID_gapst_AllGrids[GRID_Cul_MaxGrids];
extern uint8_t GRID_guc_AllGrids_Count;
// Current and destination grid indices, cleared by a world reinitialisation; the current one also when a
// grid is loaded.
extern int32_t GRID_gi_Current;
extern int32_t GRID_gi_Dest;

// Parsers of the three files (null for a damaged file, with a log message). The group and the grid record
// deferred references to what they name.
GRID_tdst_AllGrids_* GRID_pst_LoadGridGroup(const char* data, uint32_t length);
GRID_tdst_World_* GRID_pst_LoadWorldGrid(const char* data, uint32_t length);
// A copy of the compressed cell file; a missing or empty file gives one zero word. Host: the buffer opens
// with a native u32 holding the file's length, so that no run is read beyond it; offsets count from the
// file's first byte, after that word.
uint8_t* GRID_puc_LoadCompressed(const char* data, uint32_t length);

// Load callbacks.
uintptr_t GRID_ul_GridGroupCallback(uint32_t key);
uintptr_t GRID_ul_CallbackWorldGrid(uint32_t key);
uintptr_t GRID_ul_CallbackCompressedGrid(uint32_t key);

// The number of grids of a group (null gives 0).
uint32_t GRID_ul_GridCount(const void* grids);
// Appends the grid to the registry; a grid beyond the registry's room is not registered.
void GRID_Add(GRID_tdst_World_* grid);
// GRID_Add and GRI_Reinit of every grid of the group.
void GRID_AddAll(void* grids);
// Removes the grid from the registry (the last entry takes its place) and destroys it when asked; nothing
// happens for a grid that is not registered.
void GRID_Del(GRID_tdst_World_* grid, int32_t destroy);
// Unregisters and destroys every grid of the group, frees the group and clears the caller's pointer.
void GRI_DestroyAllGrids(void** grids);
void GRI_Destroy(GRID_tdst_World_* grid);
// Frees the block replacements, puts the window at the first block and decompresses it.
void GRI_Reinit(void* grid);
void GRI_UnCompressReal(GRID_tdst_World_* grid, int32_t across, int32_t down);
// Decodes block (i, j) into `destination`. For the grid's own window, (i, j) is taken from the window
// offset within the whole grid of `blocksPerRow` by `blocksPerColumn` blocks; for another destination it
// is the block i + j x blocksPerRow of a destination of that many blocks. False for a damaged block,
// whose cells are then left 0 from the damage on.
bool GRI_UnCompress(GRID_tdst_World_* grid, uint8_t* destination, int32_t i, int32_t j, int32_t blocksPerRow,
                    int32_t blocksPerColumn, int32_t blockSize);

// An object's removal from a world's collision reports.
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;
void COL_Report_RemoveGAOFromReport(OBJ_tdst_GameObject_* object, WOR_tdst_World_* world);

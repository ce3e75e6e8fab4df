// The stage world's grid, as the world's merge registered it: once the stage runs, the scripts look up what
// its cells hold under the dancer, at the pillars, on the grass ring and off the floor, and say so.
#include "engine/physics/GRID.h"

#include <cstdint>

#include "demo/scripts/DemoGrid.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

// The cell of the window under (x, y), or -1 outside it.
int32_t CellAt(const GRID_tdst_World_* g, float x, float y) {
  const int32_t across = g->w_WindowAcross * g->uc_BlockSize, down = g->w_WindowDown * g->uc_BlockSize;
  const float cell = g->af_Placement[3];
  if (g->puc_Cells == nullptr || !(cell > 0.0f)) return -1;
  const auto i = static_cast<int32_t>((x - g->af_Placement[0]) / cell);
  const auto j = static_cast<int32_t>((y - g->af_Placement[1]) / cell);
  if (x < g->af_Placement[0] || y < g->af_Placement[1] || i >= across || j >= down) return -1;
  return g->puc_Cells[j * across + i];
}

}  // namespace

void ReportStageGrid() {
  // The stage's world was merged into the universe: its grids are in the registry of merged grids.
  if (GRID_guc_AllGrids_Count == 0 || GRID_gapst_AllGrids[0] == nullptr) {
    OSReport("demo: the stage's world has no grid\n");
    return;
  }
  const GRID_tdst_World_* g = GRID_gapst_AllGrids[0];
  OSReport(
      "demo: the stage's grid: %u of them, %d by %d cells; under the dancer %d, at the pillars %d and %d, "
      "on the grass ring %d, off the floor %d\n",
      static_cast<unsigned>(GRID_guc_AllGrids_Count), g->w_WindowAcross * g->uc_BlockSize,
      g->w_WindowDown * g->uc_BlockSize, CellAt(g, 0.0f, -9.0f), CellAt(g, -3.2f, -13.0f),
      CellAt(g, 3.2f, -13.0f), CellAt(g, 0.0f, -13.6f), CellAt(g, -7.8f, -18.8f));
}

}  // namespace demo

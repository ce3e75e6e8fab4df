/*
 * Samples the stage's floor at the centre of each grid cell, sorts what stands there into a code
 * and stores the codes block by block. The cells, the grid and the group are then added in that
 * order, each later one naming the one before by its key. The group's key goes back to the caller.
 */
#include "demo/stage_grid.h"

#include <cmath>
#include <string>
#include <vector>

#include "demo/scripts/DemoGrid.h"
#include "demo/stage_ball.h"
#include "tools/gridwriter.h"

namespace demo {

namespace {

constexpr uint32_t kGroup = 0x3D00B700, kGrid = 0x3D00B701, kCells = 0x3D00B702;
// The floor's square about the stage's middle, the dancer's place and the grass ring about it.
constexpr float kFloorHalf = 7.0f, kFloorY = -11.0f, kDancerY = -9.0f;
constexpr float kRingIn = 4.0f, kRingOut = 5.2f;

// What stands on the cell whose centre is at (x, y).
uint8_t Cell(float x, float y) {
  // The order of the tests decides overlaps: off the floor gives 0 even inside the ring, which
  // reaches y = -9 + 5.2 = -3.8 while the floor ends at -4, and a pillar wins over grass.
  if (std::fabs(x) > kFloorHalf || std::fabs(y - kFloorY) > kFloorHalf) return 0;
  for (const float px : {-kPillarX, kPillarX})
    if (std::fabs(x - px) <= kPillarHalf && std::fabs(y - kPillarY) <= kPillarHalf) return kGridPillar;
  const float d = std::hypot(x, y - kDancerY);
  return d >= kRingIn && d <= kRingOut ? kGridGrass : kGridFloor;
}

}  // namespace

uint32_t AddStageGrid(tools::Level* level) {
  std::vector<std::vector<uint8_t>> blocks;
  for (int bj = 0; bj < kGridBlocks; ++bj)
    for (int bi = 0; bi < kGridBlocks; ++bi) {
      std::vector<uint8_t> cells;
      for (int r = 0; r < kGridBlockSize; ++r)
        for (int c = 0; c < kGridBlockSize; ++c) {
          // The half puts the sample at the cell's centre: column 0 of block 1 lies kGridBlockSize
          // + 0.5 cells from kGridX.
          const float x = kGridX + kGridCell * (static_cast<float>(bi * kGridBlockSize + c) + 0.5f);
          const float y = kGridY + kGridCell * (static_cast<float>(bj * kGridBlockSize + r) + 0.5f);
          cells.push_back(Cell(x, y));
        }
      blocks.push_back(cells);
    }
  std::vector<const std::vector<uint8_t>*> coded;
  // Pointers are taken only once blocks is full, as its growth could move the elements.
  for (const std::vector<uint8_t>& b : blocks) coded.push_back(&b);
  std::vector<uint32_t> offsets;
  // Fills offsets, which the grid's block table needs below.
  level->AddRaw(kCells, tools::CompressedGridFile(coded, &offsets));
  tools::GridDesc grid;
  grid.compressedKey = kCells;
  grid.level = -2.0f;  // the floor's top
  grid.placement[0] = kGridX;
  grid.placement[1] = kGridY;
  grid.placement[2] = kGridCell;
  grid.placement[3] = kGridCell;
  grid.blocksAcross = grid.blocksDown = kGridBlocks;
  grid.windowAcross = grid.windowDown = kGridBlocks;
  grid.blockSize = kGridBlockSize;
  grid.blockTable = offsets;
  level->AddFile(kGrid, tools::WorldGridFile(grid, tools::DataForm::kScript),
                 tools::WorldGridFile(grid, tools::DataForm::kBinary), {{kCells}});
  const std::string group = tools::GridGroupFile({{kGrid, ".gri"}});
  level->AddFile(kGroup, group, group, {{kGrid}});
  return kGroup;
}

}  // namespace demo

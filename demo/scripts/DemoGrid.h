// The stage world's grid: a map of the stage's floor, a cell a unit square, kGridBlocks x kGridBlocks
// blocks of kGridBlockSize cells a side from (kGridX, kGridY), all of it in the window. What a cell holds:
// shared by the disc maker and the scripts.
#pragma once

#include <cstdint>

namespace demo {

constexpr int32_t kGridBlocks = 2, kGridBlockSize = 8, kGridCells = kGridBlocks * kGridBlockSize;
constexpr float kGridX = -8.0f, kGridY = -19.0f, kGridCell = 1.0f;
// Bare floor, the grass ring about the dancer, a pillar.
constexpr uint8_t kGridFloor = 1, kGridGrass = 2, kGridPillar = 3;

// The stage world's grid as the world loaded it; the scripts say what it holds.
void ReportStageGrid();

}  // namespace demo

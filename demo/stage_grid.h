// The stage world's grid (demo/scripts/DemoGrid.h): a map of the stage's floor in cells of a unit, what
// stands on each (bare floor, the grass ring, the pillars), stored as run-length-coded blocks.
#pragma once

#include <cstdint>

#include "tools/worldwriter.h"

namespace demo {

// Adds the grid group, its grid and the grid's cells; answers the group's key for the world.
uint32_t AddStageGrid(tools::Level* level);

}  // namespace demo

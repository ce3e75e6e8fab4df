// The gallery's far wing (demo/scripts/DemoWing.h has its layout): its rooms, their walls and what stands
// in them, and the sectorisation elements that tell the visibility tree which is which.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// Adds the wing's files and objects; answers their object keys for the stage world's list, the sectors
// before the doors that name them.
std::vector<uint32_t> AddGalleryWing(tools::Level* level);

}  // namespace demo

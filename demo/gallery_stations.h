// The gallery's stations (a brazier, a lamp, a planter and two posts), the owners of the effects its
// scripts hang along the back of the ring: where they stand is in DemoGallery.h.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// Adds the stations' files and objects, and the mobiles above them (the halo follows the walker's key);
// answers their object keys for the stage world's list.
std::vector<uint32_t> AddGalleryStations(tools::Level* level, uint32_t walker);

}  // namespace demo

// The gallery's physics station (demo/scripts/DemoPhysics.h): a bowl on a pedestal beyond the grass, whose
// own surface is its collision mesh, and three striped balls held above it, each a dynamics object whose
// collision zone is a sphere and whose map is the same sphere, moving, for the others to meet. The
// gallery's scripts (GalleryPhysics.cpp) drop them when it opens.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// Adds the station's files and objects; answers the object keys for the stage world's list.
std::vector<uint32_t> AddGalleryPhysics(tools::Level* level);

}  // namespace demo

// The gallery's physics station (demo/scripts/DemoPhysics.h): a bowl on a pedestal beyond the grass, whose
// own surface is its collision mesh, and three striped balls held above it, each a dynamics object whose
// collision zone is a sphere and whose map is the same sphere, moving, for the others to meet. The
// gallery's scripts (GalleryPhysics.cpp) drop them when it opens. About the pedestal, a waypoint network
// that a little runner walks.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// The stage world's waypoint networks: the runner's round.
constexpr uint32_t kGalleryPhysicsNetworks = 0x3D00E040;

// Adds the gallery's annex, a world holding the feeder's hopper; answers its key for the gallery's world
// list.
uint32_t AddGalleryAnnex(tools::Level* level);

// Adds the station's files and objects; answers the object keys for the stage world's list.
std::vector<uint32_t> AddGalleryPhysics(tools::Level* level);

}  // namespace demo

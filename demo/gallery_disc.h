// The gallery of effects on the demo disc: a second scene that the menu offers, set in the stage's world
// far to the right of the stage, out of its view. A ring of grass (the stage's field) that a walker crosses
// (its disturber parts the blades about it) and a wind source bends, a column that fades as the view comes
// near it (an alpha fade), a reverb zone over the gallery's left half and the floor they stand on, and the
// stations and mobiles along the back of the ring (gallery_stations.h); the scripts (Gallery.cpp,
// GalleryStations.cpp) move the view and the walker and hang the effects on the walker and the stations.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// With it set the walker has no disturber (the grass stands still about it) and the gallery no reverb
// zone: for the tests, whose frames and mixes of the two discs differ only by what those do.
extern bool gb_PlainGallery;

// Adds the gallery's files and objects; answers the object keys for the stage world's list.
std::vector<uint32_t> AddGallery(tools::Level* level);

}  // namespace demo

// The gallery of effects on the demo disc: a second scene that the menu offers, set in the stage's world
// far to the right of the stage, out of its view. A square of grass that a walker crosses (its disturber
// parts the blades about it), a column that fades as the view comes near it (an alpha fade) and the
// floor they stand on; the scripts (Gallery.cpp) move the view and the walker and hang the walker's
// ripple and trail on it.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// With it set the walker has no disturber and the grass stands still about it: for the tests, whose
// frames of the two discs differ only by what the disturber does.
extern bool gb_StillGrass;

// Adds the gallery's files and objects; answers the object keys for the stage world's list.
std::vector<uint32_t> AddGallery(tools::Level* level);

}  // namespace demo

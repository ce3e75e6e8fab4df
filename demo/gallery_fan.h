// The gallery's fan (demo/scripts/DemoFan.h): a little striped figure beyond the walker's turn, with its
// decision file (its rules, its moves and its mind) and its personality.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// Adds the fan's files, its object and its wand's; answers the objects' keys for the stage world's list.
std::vector<uint32_t> AddGalleryFan(tools::Level* level);

}  // namespace demo

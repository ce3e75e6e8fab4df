// The gallery's fan (demo/scripts/DemoFan.h): a little striped figure beyond the walker's turn, with its
// decision file (its rules, its moves and its mind) and its personality.
#pragma once

#include <cstdint>

#include "tools/worldwriter.h"

namespace demo {

// Adds the fan's files and its object; answers the object's key for the stage world's list.
uint32_t AddGalleryFan(tools::Level* level);

}  // namespace demo

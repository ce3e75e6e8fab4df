// The gallery's clock room (DemoEffects.h says where it stands): a floor, a back wall with a lamp on it,
// the screen that slides between the view and the lamp, and the fountain's basin.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// Adds the room's files and objects; answers their object keys for the stage world's list.
std::vector<uint32_t> AddGalleryClockRoom(tools::Level* level);

}  // namespace demo

// The gallery's sound studio (DemoStudio.h says where it stands): its mixing desk and the desk's sound
// bank.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// Adds the desk's bank file and object; answers its object key for the stage world's list.
std::vector<uint32_t> AddGalleryStudio(tools::Level* level);

}  // namespace demo

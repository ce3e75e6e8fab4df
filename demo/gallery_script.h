// The gallery's puppet theatre (DemoTheatre.h says where it stands): its boards, backdrop, puppets, chorus,
// curtain and wardrobe, and the prompter's track of cues.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// Adds the theatre's files and objects; answers their object keys for the stage world's list.
std::vector<uint32_t> AddGalleryTheatre(tools::Level* level);

}  // namespace demo

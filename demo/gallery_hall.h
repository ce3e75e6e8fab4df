// The gallery's second hall (DemoHall.h says where it stands): two rooms of coloured pillars with an
// ambiance zone each, the doorway between them, the orb at the far end whose ambiance pocket lights the
// screen up about it, a lamp fanning explicit beams down over the near room, and the hidden marker the
// scripts keep at the view.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// Adds the hall's files and objects; answers their object keys for the stage world's list.
std::vector<uint32_t> AddGalleryHall(tools::Level* level);

}  // namespace demo

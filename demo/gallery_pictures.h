// The far wing's pictures on the hall's wall (demo/scripts/DemoWing.h has where they hang and their
// colours), each in a texture file of its own kind.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// Adds the pictures' files and objects; answers their object keys for the stage world's list.
std::vector<uint32_t> AddGalleryPictures(tools::Level* level);

}  // namespace demo

// The gallery's passage (DemoWorld.h says where it stands): the corridor, its doorway and the guide in the
// stage's world, and the far room behind the doorway in a world of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// Adds the corridor's files and objects; answers their object keys for the stage world's list.
std::vector<uint32_t> AddGalleryPassage(tools::Level* level);
// Adds the far room's world (kPassageWorldKey) with its objects; answers its key.
uint32_t AddGalleryPassageWorld(tools::Level* level);

}  // namespace demo

// The gallery's workshop (DemoMods.h says where it stands): a trolley on a rail with a chain of lazy beads
// and a collar between the lower two hanging from it, and a lamp on a spring beside them, before a back
// wall over a floor.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// Adds the workshop's files and objects; answers their object keys for the stage world's list.
std::vector<uint32_t> AddGalleryMods(tools::Level* level);
// The bench in the workshop's second bay (gallery_mods_bench.cpp), which AddGalleryMods adds.
std::vector<uint32_t> AddGalleryModsBench(tools::Level* level);

}  // namespace demo

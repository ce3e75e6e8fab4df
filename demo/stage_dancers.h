// The stage's dancers but the first: each with its skeleton and actions, tassel and ribbon, made by the same
// per-dancer set-up functions as the first, at its own place and under its own keys. They load hidden and
// inactive; the dance script shows each while its remote is connected. The disc holds no particle objects of
// theirs (sparkles, glow): a particle object draws the particles' shared random numbers as it joins the
// world, hidden or not, which would change the first dancer's stage. The dance script gives each copies of
// the first dancer's as it comes on the stage and takes them away as it leaves.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// The object keys of dancers 1 to kDancerCount - 1 and their parts, for the stage world's object list
// (after everything of the first dancer's, so that the first keeps its place in the world).
std::vector<uint32_t> AddStageOtherDancers(tools::Level* level);

}  // namespace demo

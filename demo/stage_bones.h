// Bones of the dancer's rig that follow its arms by themselves: a collar bone between the arms, turned
// halfway between them by a procedural bone, and a tail of two links hanging from it that trails behind
// as it turns (a snake chain whose head is the collar). The rig has no visual of its own, so they move
// no drawn point; they are the rig's fourth to sixth bones.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// Adds the three bones' objects and answers their keys, in skeleton order after the rig's first three.
std::vector<uint32_t> AddStageRigBones(tools::Level* level);

}  // namespace demo

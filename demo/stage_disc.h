// The stage on the demo disc: the dancer, a skinned and textured figure whose arms are bones of their own
// (the demo's scripts move it), and the decor, a floor under the dancer and two pillars beside it, all lit
// by the stage's sun. Each writer adds its files and objects to the level and answers the object keys that
// the stage world's object list takes.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

uint32_t AddStageDancer(tools::Level* level);
std::vector<uint32_t> AddStageDecor(tools::Level* level);

}  // namespace demo

// The stage's decor on the demo disc: a floor under the dancer and two pillars beside it, textured and lit
// by the stage's sun. Each writer adds its files and objects to the level and answers the object keys that
// the stage world's object list takes.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

std::vector<uint32_t> AddStageDecor(tools::Level* level);

}  // namespace demo

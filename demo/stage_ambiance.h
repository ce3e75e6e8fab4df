// The stage's ambiance: a zone around the camera's place in front of the stage, whose colorize filter
// tints the screen's post-effects while the camera stands inside it.
#pragma once

#include <cstdint>

#include "tools/worldwriter.h"

namespace demo {

// Adds the zone's object to the level and answers its key, for the stage world's object list.
uint32_t AddStageAmbiance(tools::Level* level);

}  // namespace demo

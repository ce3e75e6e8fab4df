// The stage's audio zone: a sphere about the first dancer's place. While the listener stands in it (the
// dance's script puts the listener on the first dancer for the song) the stage hums, its crowd sounds and
// its two speakers play; all stop when the listener leaves.
#pragma once

#include <cstdint>

#include "tools/worldwriter.h"

namespace demo {

// Adds the zone's object to the level and answers its key, for the stage world's object list.
uint32_t AddStageSoundZone(tools::Level* level);

}  // namespace demo

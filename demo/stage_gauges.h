// The score gauges' object (demo/scripts/DemoGauges.h): a hidden object of the stage whose multi-material
// holds the gauges' textures, each player's panel (a frame, the player's number and the marks of the bar)
// and filling in the player's colour, and the digits of the score.
#pragma once

#include <cstdint>

namespace tools {
class Level;
}  // namespace tools

namespace demo {

// Adds the object with its files; answers its key, for the stage world's object list.
uint32_t AddStageGauges(tools::Level* level);

}  // namespace demo

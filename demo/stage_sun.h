// The sun over the stage (demo/scripts/DemoSun.h): a small glowing disc facing the camera, whose centre
// the scripts move and hang the engine's sun rays and the sun's flare on, in its glow and ray materials.
#pragma once

#include <cstdint>

namespace tools {
class Level;
}  // namespace tools

namespace demo {

// The sun's mesh, material and texture and its object, at the sweep's start; answers the object's key for
// the stage world's list.
uint32_t AddStageSun(tools::Level* level);

}  // namespace demo

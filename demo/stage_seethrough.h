// Two things on the stage that change how they look as they are drawn: a flag to the right of the dancer
// that waves (a small mesh with a wave modifier, held still at its pole by its vertex alphas), and a short
// pillar between the camera and the dancer that turns see-through while it hides the dancer (an alpha
// occluder). The flag is a cloth with a star on a pole, the pillar a round glass column; the flag's field
// and the glass are of colours nothing else on the stage has, so that frames show them apart.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {
class Level;
}  // namespace tools

namespace demo {

// The hues of the flag's field and of the pillar's glass (red, green, blue): the channels that stand out.
constexpr uint8_t kFlagRgb[3] = {0xFF, 0x00, 0xFF};
constexpr uint8_t kVeilPillarRgb[3] = {0x00, 0xFF, 0xFF};

// Adds the flag and the pillar with their files; the object keys for the stage world's object list.
std::vector<uint32_t> AddStageFlagAndVeil(tools::Level* level);

}  // namespace demo

// A ring of grass on the stage's floor around the dancer: a grass field whose square patches cover the
// ring, each cell inside it thick with blades (one thin two-sided triangle each, bright green from the
// field's samples, darker towards the ring's inside), which sway and lean with the field's wind.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// The stage's grass field (a graphic object): other objects on the disc draw it too, 12 units square
// about their place (their volume from -kStageGrassHalf to kStageGrassHalf in x and y).
constexpr uint32_t kStageGrassField = 0x3D000B84;
constexpr float kStageGrassHalf = 6.0f;

// Adds the field, its blade object, their mesh, material and texture; answers the keys of the blade
// (far below the stage, out of every view: the world loads it, the field draws it) and of the field for
// the stage's list.
std::vector<uint32_t> AddStageGrass(tools::Level* level);

}  // namespace demo

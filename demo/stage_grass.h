// A ring of grass on the stage's floor around the dancer: a grass field whose square patches cover the
// ring, each cell inside it thick with blades (one thin two-sided triangle each, bright green from the
// field's samples, darker towards the ring's inside), which sway and lean with the field's wind.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

// The blade object the stage's field grows: other fields on the disc grow it too.
constexpr uint32_t kStageGrassBlade = 0x3D000B83;

// Adds the field, its blade object, their mesh, material and texture; answers the keys of the blade
// (far below the stage, out of every view: the world loads it, the field draws it) and of the field for
// the stage's list.
std::vector<uint32_t> AddStageGrass(tools::Level* level);

}  // namespace demo

// A lamp over the stage: a small box whose beam generator sends four soft, flickering light beams down
// from its top face through its bottom one, with a flare where each leaves the lamp. The world render draws
// them after the transparent objects.
#pragma once

#include <cstdint>

#include "tools/worldwriter.h"

namespace demo {

// The lamp's mesh (its top and bottom faces span the generator's patches) and its additive material,
// which the gallery's hall hangs its own lamps with.
constexpr uint32_t kStageLampMesh = 0x3D000560, kStageLampMaterial = 0x3D000561;

// Adds the lamp's mesh, material, texture and object; answers the object's key for the stage's list.
uint32_t AddStageBeamLamp(tools::Level* level);

}  // namespace demo

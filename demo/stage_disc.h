// The stage on the demo disc: the dancer, a skinned and textured figure whose arms are bones of their own
// (moved by its rig's actions), and the decor, a floor under the dancer and two pillars beside it, all lit
// by the stage's sun, a curtain behind them whose light is baked into a texture of its own visual, and a
// spot projected onto the floor and the dancer. Each writer adds its files and objects to the level and
// answers the object keys that the stage world's object list takes.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/worldwriter.h"

namespace demo {

uint32_t AddStageDancer(tools::Level* level);
// The dancer's rig: an animated object with the dancer's skeleton, its shape and an action kit of an idle,
// an action per move and the step into a move, which the scripts play and give to the dancer's bones.
uint32_t AddStageDancerRig(tools::Level* level);
std::vector<uint32_t> AddStageDecor(tools::Level* level);
// A spotlight projected from above the dancer: a texture projector whose record lists the floor, with the
// floor's triangles as its receiving subset, and that also falls on the dancer as it is drawn. The object
// list takes it after the floor.
uint32_t AddStageSpot(tools::Level* level);

}  // namespace demo

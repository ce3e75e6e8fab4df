// The dancer's shadow on the floor and the trails that follow its hands: a projected shadow (the figure's
// silhouette, drawn into its texture every frame), on the dancer's object, and a ribbon from each
// shoulder to its hand (arms of that length along their bones' x axes), on its body bone, whose visual's
// material the ribbons take.
#pragma once

#include <string>

#include "tools/worldwriter.h"

namespace demo {
// Each a modifier chain; empty when the disc is made without them (make_demo_disc's "--plain-dancer",
// for the frame test that compares the stage with and without them).
std::string DancerShadow(tools::Level* level, int32_t dancer);
std::string DancerTrails(tools::Level* level, float armLength, int32_t dancer);
extern bool gb_PlainDancer;
}  // namespace demo
